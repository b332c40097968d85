#include "ui/views/class_editing/pick_list_logic.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/look/palette.hpp"

namespace pick_list_logic_test {

namespace pl = ui::views::pick_list;
using pl::CanvasItem;
using pl::PickOption;
using Kind = pl::CanvasItem::Kind;

// Every character 7 pixels wide.
int seven(std::string_view s) { return static_cast<int>(s.size()) * 7; }

TEST(PickOptions, StatesGiveColourAndMark) {
  struct Case {
    std::string state;
    std::string colour;
    std::optional<pl::IconSpec> icon;
  };
  // States are matched exactly, case included, so "FULL" is no state at all and is shown as plain
  // text. Only "full" and "over" carry an icon.
  const Case cases[] = {
      {"full", "success", pl::IconSpec{"check-circle", "success"}},
      {"over", "warning", pl::IconSpec{"alert-triangle", "warning"}},
      {"muted", "text_muted", std::nullopt},
      {"separator", "text_muted", std::nullopt},
      {"", "text", std::nullopt},
      {"FULL", "text", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pl::state_colour(c.state), c.colour) << c.state;
    EXPECT_EQ(pl::state_icon(c.state), c.icon) << c.state;
  }
  EXPECT_EQ(PickOption({"a", "A"}), PickOption({"a", "A", "", "", ""}));
  // The tip takes part in the comparison, so options that differ in nothing else still count as
  // changed.
  EXPECT_NE(PickOption({"a", "A", "", "x"}), PickOption({"a", "A", "", "y"}));
  // An option without a value and one with an empty value are two different choices.
  EXPECT_NE(PickOption({std::nullopt, "A"}), PickOption({"", "A"}));
}

TEST(PickListModel, ShowsTheChosenOptionByState) {
  struct Case {
    const char* what;
    pl::Options options;
    pl::Value value;
    bool enabled;
    pl::FieldDisplay shown;
  };
  const pl::IconSpec check{"check-circle", "success"}, alert{"alert-triangle", "warning"};
  // The chosen option's state decides the look, but being disabled overrules it: the icon goes and
  // the text is muted. A value that matches no option shows the fallback text, and with equal
  // values the first option wins. The second row shows the short name replacing the label with its
  // figures.
  const Case cases[] = {
      {"plain", {{"a", "Ana"}}, "a", true, {std::nullopt, "text", "Ana"}},
      {"full", {{"a", "Ana (20/20)", "full", "", "Ana"}}, "a", true, {check, "success", "Ana"}},
      {"over", {{"a", "Ana", "over"}}, "a", true, {alert, "warning", "Ana"}},
      {"muted", {{"a", "Ana", "muted"}}, "a", true, {std::nullopt, "text_muted", "Ana"}},
      {"disabled full", {{"a", "Ana", "full"}}, "a", false, {std::nullopt, "text_muted", "Ana"}},
      {"unknown value", {{"a", "Ana", "full"}}, "zz", true, {std::nullopt, "text_muted", "fallback"}},
      {"none matches none", {{"a", "Ana"}, {std::nullopt, "Nobody"}}, std::nullopt, true, {std::nullopt, "text", "Nobody"}},
      {"first of equal values", {{"a", "First"}, {"a", "Second"}}, "a", true, {std::nullopt, "text", "First"}},
  };
  for (const Case& c : cases) {
    pl::PickListModel m;
    m.set_options(c.options, c.value, "fallback");
    m.set_enabled(c.enabled);
    EXPECT_EQ(m.display(), c.shown) << c.what;
  }
  // Before any options are set there is no choice to point to, and the text is empty rather than
  // an error.
  pl::PickListModel fresh;
  EXPECT_EQ(fresh.value(), std::nullopt);
  EXPECT_EQ(fresh.chosen(), nullptr);
  EXPECT_EQ(fresh.get(), "");
}

TEST(PickListModel, ChooseRefusesWhatCannotBeChosen) {
  pl::PickListModel m;
  const pl::Options given{{"a", "A"}, {"sep", "Others", "separator"}, {"m", "M", "muted"}};
  m.set_options(given, "a");
  EXPECT_FALSE(m.choose("zz"));
  // The separator does have a value of its own, so finding a match is not enough; its state must
  // be checked too.
  EXPECT_FALSE(m.choose("sep"));
  // A refused choice leaves the earlier value in place.
  EXPECT_EQ(m.value(), "a");
  EXPECT_TRUE(m.choose("m"));  // a muted option is chosen like any other
  EXPECT_TRUE(m.choose("m"));  // the current value again: the owner hears of it again
  m.set_enabled(false);
  EXPECT_FALSE(m.choose("a"));
  EXPECT_EQ(m.value(), "m");

  pl::Options copy = m.options();
  copy[0].label = "changed";
  // Changing the copy must not reach the rows that the model shows.
  EXPECT_EQ(m.items()[0].label, "A");
}

TEST(PickListModel, AnOptionShowsTheBreaksAndTabsOfItsNameAsBlanks) {
  pl::PickListModel m;
  m.set_options({{"a", "Ana\nRuiz", "", "line one\nline two", "A.\tR."}, {"b", "Luis\r\nPaz"}}, "a", "no\none");
  EXPECT_EQ(m.items()[0].label, "Ana Ruiz");
  // A Windows line end is two characters but gives a single blank.
  EXPECT_EQ(m.items()[1].label, "Luis Paz");
  EXPECT_EQ(m.get(), "A. R.");
  EXPECT_EQ(m.items()[0].tip, "line one\nline two");  // a tip has lines of its own
  m.set_options({{"a", "Ana"}}, std::nullopt, "no\none");
  // The fallback text is cleaned in the same way as the names, since it stands on the same single
  // line.
  EXPECT_EQ(m.get(), "no one");
}

TEST(PickListModel, TipLinesLeaveOutWhatIsEmpty) {
  pl::PickListModel m;
  m.set_options({{"a", "Ana Long Name", "", "20 of 22 periods"}}, "a");
  // The first argument is the text as it fits in the field. It equals the full name here, so the
  // tip does not repeat it.
  EXPECT_EQ(m.tip("Ana Long Name", ""), "20 of 22 periods");
  // The name was cut, so the tip starts with it in full, followed by the field's own tip and then
  // the option's.
  EXPECT_EQ(m.tip("Ana L…", "Teacher of the class"), "Ana Long Name\nTeacher of the class\n20 of 22 periods");
  m.set_options({{"a", "Ana"}}, "a");
  EXPECT_EQ(m.tip("Ana", ""), "");
}

TEST(PickListModel, FitsTheTextToTheLabel) {
  const double scale = 1.0;
  EXPECT_EQ(pl::fit_text("Mathematics", seven, 1, scale, "…"), "Mathematics");        // not laid out yet
  // 14 pixels of the width are kept free around the text. The 77 that remain are exactly 11
  // letters of 7, and an exact fit is not cut.
  EXPECT_EQ(pl::fit_text("Mathematics", seven, 14 + 77, scale, "…"), "Mathematics");  // fits exactly
  // 49 pixels remain. The ellipsis is three bytes in UTF-8 and so measures 21 here, which leaves
  // 28 for the four letters of "Math".
  EXPECT_EQ(pl::fit_text("Math ematics", seven, 14 + 49, scale, "…"), "Math…");       // no space before it
  // Not even the ellipsis fits in 2 pixels, yet it is still shown, so the field never looks empty.
  EXPECT_EQ(pl::fit_text("Mathematics", seven, 14 + 2, scale, "…"), "…");
}

TEST(PickListPopup, RowAtFloorsTheCanvasY) {
  for (double scale : {1.0, 1.25}) {
    const int r = pl::row_height(scale);
    // 26 at 1.25 is 32.5, which becomes 32.
    EXPECT_EQ(r, scale == 1.0 ? 26 : 32);
    // -5 must give -1: plain integer division would round towards zero and report row 0 for a
    // pointer above the list. A y of three rows' height is just past the last row and gives -1 as
    // well.
    const std::pair<double, int> cases[] = {{-5, -1}, {0, 0}, {r - 1, 0}, {r, 1}, {3.0 * r, -1}};
    for (const auto& [y, row] : cases) EXPECT_EQ(pl::row_at(y, r, 3), row) << "scale " << scale << " y " << y;
  }
}

TEST(PickListPopup, MoveSkipsSeparatorsWithoutWrapping) {
  const std::string S(pl::SEPARATOR);
  const pl::Options rows{{"s0", "Head", S}, {"a", "A"}, {"b", "B", "muted"}, {"s1", "Mid", S}, {"c", "C"}, {"s2", "Tail", S}};
  struct Case {
    int hot, step, expected;
  };
  const Case cases[] = {
      {-1, 1, 1},   // from no row, Down skips the leading separator
      {-1, -1, 0},  // Up stays on row 0, a separator
      {1, -1, 0},   // only separators before: the end row is the separator
      {1, 1, 2},    // muted rows are not skipped
      {2, 1, 4},    // over a separator
      {4, 1, 5},    // only separators after: stops on the last row
      {5, 1, 5},    // no wrap at the end
      {9, -1, 4},   // a stale hot row beyond the rows
  };
  // A separator is skipped while a selectable row lies beyond it. From 2 a step down passes the
  // separator at 3 and lands on 4; from 4 only the separator at 5 is left, so it stops there,
  // which brings a closing heading into view.
  for (const Case& c : cases) EXPECT_EQ(pl::move(c.hot, c.step, rows), c.expected) << c.hot << " " << c.step;
  const pl::Options plain{{"a", "A"}, {"b", "B"}};
  EXPECT_EQ(pl::move(0, -1, plain), 0);
  EXPECT_EQ(pl::move(1, 1, plain), 1);
}

TEST(PickListPopup, SeeFractionCentresLongLists) {
  // A quarter of 20 rows is 5, so the list starts seven rows above row 12. Row 3 has fewer than
  // seven rows before it and is held at the top.
  EXPECT_EQ(pl::see_fraction(12, 20), 0.25);
  EXPECT_EQ(pl::see_fraction(3, 20), 0.0);
  EXPECT_EQ(pl::see_fraction(-1, 20), std::nullopt);
  // With 14 rows or fewer there is no scrolling to do, whichever row is current.
  EXPECT_EQ(pl::see_fraction(13, 14), std::nullopt);
  EXPECT_EQ(pl::see_fraction(0, 3), std::nullopt);
}

TEST(PickListPopup, WidthAndPlace) {
  // At 1.25: px(22) = 28 and px(30) = 38, two roundings.
  EXPECT_EQ(pl::popup_width(100, 50, 1.25), 100 + 28 + 38);
  EXPECT_EQ(pl::popup_width(100, 300, 1.25), 300);
  // 100 + 22 + 30, the same sum as above without scaling. The field's own width counts only when
  // it is larger, as with the 300 above.
  EXPECT_EQ(pl::popup_width(100, 50, 1.0), 152);

  // A popup 300 high under a field that ends at 230 reaches 530 and fits. Under the field at 1040
  // it would reach 1370, so it goes above, to 1040 - 300 = 740. In the small window that sum gives
  // -150, which is raised to the window's top at 100.
  const pl::ScreenRect window{0, 0, 1920, 1080};
  // Room below: just under the field.
  EXPECT_EQ(pl::popup_origin({100, 200, 180, 30}, 300, window, 1080), (pl::Point{100, 230}));
  // 40 px above the screen's bottom: the popup ends at the field's top.
  EXPECT_EQ(pl::popup_origin({100, 1040, 180, 30}, 300, window, 1080), (pl::Point{100, 740}));
  // Never above the window's top, even when it then covers the field.
  EXPECT_EQ(pl::popup_origin({100, 150, 180, 30}, 300, {0, 100, 800, 200}, 1080), (pl::Point{100, 100}));
  // The right and bottom edges are exclusive: 10 + 100 = 110 is already outside, while 59 is the
  // last y inside a box that ends at 60.
  EXPECT_TRUE(pl::is_outside({10, 10, 100, 50}, 110, 20));
  EXPECT_FALSE(pl::is_outside({10, 10, 100, 50}, 10, 59));
  EXPECT_TRUE(pl::is_outside({10, 10, 100, 50}, 50, 9));
}

TEST(PickListPopup, DrawItemsRowByRow) {
  const pl::Options rows{{"a", "Ana", "full"}, {"s", "Others", "separator"}, {"b", "Ben"}};
  const auto items = pl::draw_items(rows, 2, "a", 200, 1.0, seven);
  // Items are painted in this order, so a background comes before its text, and the separator's
  // line before the box that covers its middle. Rows are 26 high, which puts their centres at 13,
  // 39 and 65. The box for "Others" is 6 letters of 7 plus 12, from 16 to 70. Ben has no icon but
  // starts at 30 like Ana, so the names line up.
  const std::vector<CanvasItem> expected{
      {Kind::Rect, {0, 0, 200, 26}, "selection"},
      {Kind::Image, {8, 13}, "", "", "", pl::IconSpec{"check-circle", "success"}, "w"},
      {Kind::Text, {30, 13}, "success", "body_bold", "Ana", std::nullopt, "w"},
      {Kind::Line, {8, 39, 192, 39}, "border"},
      {Kind::Rect, {16, 28, 16 + 42 + 12, 50}, "surface_alt"},
      {Kind::Text, {22, 39}, "text_muted", "small_bold", "Others", std::nullopt, "w"},
      {Kind::Rect, {0, 52, 200, 78}, "hover"},
      {Kind::Text, {30, 65}, "text", "body", "Ben", std::nullopt, "w"},
  };
  EXPECT_EQ(items, expected);
  // Hover wins over selection; a stale hot row highlights nothing; a hot separator has no highlight.
  EXPECT_EQ(pl::draw_items(rows, 0, "a", 200, 1.0, seven)[0].colour, "hover");
  // Row 7 does not exist and no value is chosen, so neither kind of highlight may appear.
  const auto stale = pl::draw_items(rows, 7, std::nullopt, 200, 1.0, seven);
  for (const CanvasItem& item : stale) EXPECT_FALSE(item.colour == "hover" || item.colour == "selection");
  // Equal counts show that a hot separator adds no background item.
  EXPECT_EQ(pl::draw_items(rows, 1, std::nullopt, 200, 1.0, seven).size(), stale.size());
  // The label column at 1.25 is one scaling of 8 + 14 + 8.
  EXPECT_EQ(pl::draw_items({{"b", "Ben"}}, -1, std::nullopt, 200, 1.25, seven)[0].coords[0], 38);
}

}  // namespace pick_list_logic_test
