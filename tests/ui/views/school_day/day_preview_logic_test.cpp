// The day preview's drawing without a display, with fake fonts: every line 12 pixels high, every
// character 6 pixels wide, design pixels unscaled.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/base/text.hpp"
#include "core/i18n/i18n.hpp"
#include "ui/views/school_day/day_preview_logic.hpp"

namespace day_preview_logic_test {

namespace pvl = ui::views::day_preview;
using core::Level;
using core::i18n::t;
using core::school_day::Draft;

int preview_char_width(std::string_view text) { return static_cast<int>(core::text::length(text)) * 6; }

const pvl::Metrics PREVIEW_FONT{12, preview_char_width};
const pvl::Px PREVIEW_PX = [](double v) { return static_cast<int>(v); };

// P1, an unlabelled break, P2, and a row whose start is not written the canonical way.
std::vector<Draft> preview_day() {
  return {
      {"P1", "Period 1", "07:00", "07:40"},
      {"REC_1", "", "07:40", "08:00", true},
      {"P2", "", "08:00", "08:40"},
      {"P3", "Period 3", "7:30", "08:00"},
  };
}

pvl::State preview_state() {
  pvl::State s;
  s.rows = preview_day();
  s.columns = {Level::PRIMARY, Level::LOWER_SECONDARY};
  s.recess = {{Level::LOWER_SECONDARY, {"P2"}}};
  s.problems = {0};
  s.selected = 2;
  s.closed = {{{"P1", "*"}, "Closed on Monday"}};
  return s;
}

const pvl::Box* box_in(const pvl::Layout& l, int row, pvl::Column level) {
  for (const pvl::Box& b : l.boxes)
    if (b.row == row && b.level == level) return &b;
  return nullptr;
}

// The rectangle item drawn for a box (same truncated corners), and whether a closed mark sits in it.
const pvl::Item* rect_in(const pvl::Layout& l, const pvl::Box& b) {
  for (const pvl::Item& item : l.items)
    if (item.type == "rectangle" && static_cast<int>(item.coords[0]) == b.rect[0] &&
        static_cast<int>(item.coords[1]) == b.rect[1] && static_cast<int>(item.coords[2]) == b.rect[2] &&
        static_cast<int>(item.coords[3]) == b.rect[3])
      return &item;
  return nullptr;
}

bool marked_in(const pvl::Layout& l, const pvl::Box& b) {
  return std::any_of(l.items.begin(), l.items.end(), [&](const pvl::Item& item) {
    return item.type == "polygon" && item.coords[2] == b.rect[2] - 1 && static_cast<int>(item.coords[1]) == b.rect[1] + 1;
  });
}

TEST(DayPreviewLayout, DrawsTwoLevelColumnsOnOneTimeScale) {
  const pvl::State state = preview_state();
  const pvl::Layout l = pvl::layout(state, 400, 300, PREVIEW_FONT, PREVIEW_FONT, PREVIEW_PX);

  // C = (400 - 46 - 8 - 6) / 2 = 170; column 1 starts at 46 + 176.
  ASSERT_EQ(l.heads.size(), 2u);
  EXPECT_EQ(l.heads[0].rect, (pvl::Rect{46, 0, 216, 26}));
  EXPECT_EQ(l.heads[1].rect, (pvl::Rect{222, 0, 392, 26}));
  EXPECT_EQ(l.heads[1].level, Level::LOWER_SECONDARY);

  // Six boxes: three rows in each column; the row written "7:30" has none.
  EXPECT_EQ(l.boxes.size(), 6u);
  EXPECT_FALSE(pvl::box_of(l.boxes, 3));

  // P2 is period 2 of primary; in lower secondary it is that level's recess.
  EXPECT_EQ(l.numbers.at({Level::PRIMARY, 2}), 2);
  EXPECT_EQ(l.numbers.count({Level::LOWER_SECONDARY, 2}), 0u);
  EXPECT_EQ(l.numbers.at({Level::LOWER_SECONDARY, 0}), 1);
  const pvl::Box* p2_lower = box_in(l, 2, Level::LOWER_SECONDARY);
  ASSERT_TRUE(p2_lower);
  EXPECT_EQ(rect_in(l, *p2_lower)->fill, "border");
  EXPECT_EQ(rect_in(l, *box_in(l, 2, Level::PRIMARY))->fill, "surface");
  EXPECT_FALSE(marked_in(l, *p2_lower));

  // The row with a problem is outlined in danger, the selected one in primary.
  for (pvl::Column level : {pvl::Column(Level::PRIMARY), pvl::Column(Level::LOWER_SECONDARY)}) {
    const pvl::Item* r0 = rect_in(l, *box_in(l, 0, level));
    EXPECT_EQ(r0->outline, "danger");
    EXPECT_EQ(r0->width, 2);
    EXPECT_TRUE(marked_in(l, *box_in(l, 0, level)));  // the school closes P1
    EXPECT_FALSE(marked_in(l, *box_in(l, 1, level)));
  }
  EXPECT_EQ(rect_in(l, *box_in(l, 2, Level::PRIMARY))->outline, "primary");
  EXPECT_EQ(rect_in(l, *box_in(l, 1, Level::PRIMARY))->outline, "border");
  EXPECT_EQ(rect_in(l, *box_in(l, 1, Level::PRIMARY))->width, 1);

  const std::string ends_primary = t("school_day.preview.ends", {{"level", t("level.primary")}, {"time", "08:40"}});
  const std::string ends_lower = t("school_day.preview.ends", {{"level", t("level.lower_secondary")}, {"time", "08:40"}});
  EXPECT_EQ(l.foot, ends_primary + t("school_day.preview.separator") + ends_lower);
}

TEST(DayPreviewLayout, HitTestsBoxesOnlyAndTakesTheEarlierBoxOnASharedEdge) {
  const pvl::State state = preview_state();
  const pvl::Layout l = pvl::layout(state, 400, 300, PREVIEW_FONT, PREVIEW_FONT, PREVIEW_PX);
  const pvl::Rect r0 = *pvl::box_of(l.boxes, 0);
  const pvl::Rect r1 = box_in(l, 1, Level::PRIMARY)->rect;
  ASSERT_EQ(r0[3], r1[1]);
  EXPECT_EQ(pvl::at(l.boxes, 100, r0[3]), std::make_pair(0, pvl::Column(Level::PRIMARY)));
  EXPECT_EQ(pvl::at(l.boxes, 300, r1[1] + 2), std::make_pair(1, pvl::Column(Level::LOWER_SECONDARY)));
  EXPECT_FALSE(pvl::at(l.boxes, 20, 100));   // the axis
  EXPECT_FALSE(pvl::at(l.boxes, 219, 100));  // between the columns
  EXPECT_FALSE(pvl::at(l.boxes, 100, 10));   // a head
  EXPECT_FALSE(pvl::at(l.boxes, 100, 299));  // below the day

  const pvl::Layout narrow = pvl::layout(state, 1, 300, PREVIEW_FONT, PREVIEW_FONT, PREVIEW_PX);
  EXPECT_TRUE(narrow.items.empty());
  EXPECT_TRUE(narrow.boxes.empty());
  EXPECT_TRUE(narrow.heads.empty());
  EXPECT_EQ(narrow.foot, "");
  EXPECT_FALSE(pvl::hover(state, narrow, 100, 100));
}

TEST(DayPreviewLayout, TimeLabelsSkipCrowdedStartsAndMutedColumnsKeepTheirOutlines) {
  pvl::State state = preview_state();
  state.focus = Level::PRIMARY;
  // Two rows at 07:00 give one start label; 07:40 and 08:00 are far enough apart at this height.
  state.rows.push_back({"P4", "", "07:00", "07:10"});
  const pvl::Layout l = pvl::layout(state, 400, 300, PREVIEW_FONT, PREVIEW_FONT, PREVIEW_PX);
  std::vector<std::string> labels;
  for (const pvl::Item& item : l.items)
    if (item.type == "text" && item.font == "small" && (item.anchor == "ne" || item.anchor == "se"))
      labels.push_back(item.text + "/" + item.anchor);
  EXPECT_EQ(labels, (std::vector<std::string>{"07:00/ne", "07:40/ne", "08:00/ne", "08:40/se"}));

  const pvl::Item* lower = rect_in(l, *box_in(l, 0, Level::LOWER_SECONDARY));
  EXPECT_EQ(lower->fill, "surface_alt");
  EXPECT_EQ(lower->outline, "danger");
  EXPECT_EQ(rect_in(l, *box_in(l, 0, Level::PRIMARY))->fill, "surface");
  // With a focus, the head of every other column is muted.
  std::vector<std::string> head_colors;
  for (const pvl::Item& item : l.items)
    if (item.anchor == "n") head_colors.push_back(item.fill);
  EXPECT_EQ(head_colors, (std::vector<std::string>{"text", "text_muted"}));
}

TEST(DayPreviewLayout, OneColumnForAllLevelsHasNoOwnRecessesAndOnlySchoolClosures) {
  pvl::State state = preview_state();
  state.columns = {pvl::Column{}};
  state.closed[{"P2", "lower_secondary"}] = "Lower secondary is out";
  const pvl::Layout l = pvl::layout(state, 300, 200, PREVIEW_FONT, PREVIEW_FONT, PREVIEW_PX);
  ASSERT_EQ(l.heads.size(), 1u);
  EXPECT_EQ(l.boxes.size(), 3u);
  EXPECT_EQ(l.numbers.at({pvl::Column{}, 2}), 2);
  EXPECT_FALSE(marked_in(l, *box_in(l, 2, pvl::Column{})));
  EXPECT_TRUE(marked_in(l, *box_in(l, 0, pvl::Column{})));
  EXPECT_EQ(l.foot, t("school_day.preview.ends", {{"level", t("school_day.all_levels")}, {"time", "08:40"}}));
  EXPECT_FALSE(pvl::hover(state, l, 100, 5));  // the head of all levels has no tip
}

TEST(DayPreviewLayout, TipsNameTheRowAndItsClosures) {
  const pvl::State state = preview_state();
  const pvl::Layout l = pvl::layout(state, 400, 300, PREVIEW_FONT, PREVIEW_FONT, PREVIEW_PX);
  const auto centre = [&](int row, pvl::Column level) {
    const pvl::Rect r = box_in(l, row, level)->rect;
    return std::make_pair((r[0] + r[2]) / 2.0, (r[1] + r[3]) / 2.0);
  };
  auto [x0, y0] = centre(0, Level::PRIMARY);
  EXPECT_EQ(pvl::hover(state, l, x0, y0),
            t("school_day.preview.tip", {{"name", "Period 1"}, {"start", "07:00"}, {"end", "07:40"}}) +
                "\nClosed on Monday");
  // An unlabelled teaching period is a new period, an unlabelled break a break.
  auto [x2, y2] = centre(2, Level::LOWER_SECONDARY);
  EXPECT_EQ(pvl::hover(state, l, x2, y2),
            t("school_day.preview.tip", {{"name", t("school_day.new_period")}, {"start", "08:00"}, {"end", "08:40"}}));
  auto [x1, y1] = centre(1, Level::PRIMARY);
  EXPECT_EQ(pvl::hover(state, l, x1, y1),
            t("school_day.preview.tip", {{"name", t("matrix.break_label")}, {"start", "07:40"}, {"end", "08:00"}}));
  EXPECT_EQ(pvl::hover(state, l, 300, 10), t("school_day.preview.level_tip"));
  EXPECT_FALSE(pvl::hover(state, l, 20, 100));
}

// A long day of 40-minute periods with a 20-minute period after P3 and a 20-minute break after P7;
// the last periods serve only the upper levels.
std::vector<Draft> long_day() {
  using core::school_day::Levels;
  const Levels upper{Level::LOWER_SECONDARY, Level::UPPER_SECONDARY};
  return {
      {"P1", "", "07:00", "07:40"}, {"P2", "", "07:40", "08:20"}, {"P3", "", "08:20", "09:00"},
      {"P4", "", "09:00", "09:20"}, {"P5", "", "09:20", "10:00"}, {"P6", "", "10:00", "10:40"},
      {"P7", "", "10:40", "11:20"}, {"R1", "", "11:20", "11:40", true}, {"P8", "", "11:40", "12:20", false, upper},
      {"P9", "", "12:20", "13:00", false, upper}, {"P10", "", "13:00", "13:40", false, {Level::UPPER_SECONDARY}},
  };
}

// The text items drawn inside a box, and the time labels of the axis (text/anchor).
std::vector<std::string> texts_in(const pvl::Layout& l, const pvl::Rect& r) {
  std::vector<std::string> out;
  for (const pvl::Item& item : l.items)
    if (item.type == "text" && item.coords[0] > r[0] && item.coords[0] < r[2] && item.coords[1] > r[1] &&
        item.coords[1] < r[3])
      out.push_back(item.text);
  return out;
}
std::vector<std::string> time_labels(const pvl::Layout& l) {
  std::vector<std::string> out;
  for (const pvl::Item& item : l.items)
    if (item.type == "text" && (item.anchor == "ne" || item.anchor == "se")) out.push_back(item.text + "/" + item.anchor);
  return out;
}

// A period is named as the table names it, wherever it stands: by the number of its automatic
// label (a draft's period moved to the start of the day keeps it), else by its own label; only a
// row without label is numbered by its place.
TEST(DayPreviewLayout, PeriodsAreNamedAsTheTableNamesThem) {
  pvl::State state;
  state.rows = {{"P8", "Period 8", "06:00", "06:40"}, {"P1", "Period 1", "07:00", "07:40"},
                {"P2", "Maths hour", "07:40", "08:20"}, {"P3", "", "08:20", "09:00"}};
  const pvl::Layout l = pvl::layout(state, 300, 300, PREVIEW_FONT, PREVIEW_FONT, PREVIEW_PX);
  const std::vector<std::vector<std::string>> expected{{t("school_day.short", {{"number", 8}})},
                                                       {t("school_day.short", {{"number", 1}})},
                                                       {"Maths hour"},
                                                       {t("school_day.short", {{"number", 4}})}};
  for (int row = 0; row < 4; ++row) {
    const auto at = pvl::box_of(l.boxes, row);
    ASSERT_TRUE(at) << row;
    EXPECT_EQ(texts_in(l, *at), expected[static_cast<std::size_t>(row)]) << row;
  }
  EXPECT_EQ(l.numbers.at({pvl::Column{}, 0}), 8);
}

TEST(DayPreviewLayout, AShortPeriodKeepsItsLabelAndEveryStartItsTime) {
  // The even scale gives 20 minutes about 9 pixels here, less than a line of 12: the short rows
  // get a line's height, taken evenly from the others, at one column and at four.
  struct Case {
    const char* what;
    std::vector<pvl::Column> columns;
    int width, height;
  };
  const Case cases[] = {
      {"all levels", {pvl::Column{}}, 300, 240},
      {"four levels", {Level::PREPRIMARY, Level::PRIMARY, Level::LOWER_SECONDARY, Level::UPPER_SECONDARY}, 520, 240},
  };
  for (const Case& c : cases) {
    pvl::State state;
    state.rows = long_day();
    state.columns = c.columns;
    const pvl::Layout l = pvl::layout(state, c.width, c.height, PREVIEW_FONT, PREVIEW_FONT, PREVIEW_PX);
    ASSERT_FALSE(l.boxes.empty()) << c.what;
    for (const pvl::Box& b : l.boxes) {
      const auto numbered = l.numbers.find({b.level, b.row});
      const std::string label = numbered != l.numbers.end() ? t("school_day.short", {{"number", numbered->second}})
                                                            : t("matrix.break_label");
      EXPECT_EQ(texts_in(l, b.rect), std::vector<std::string>{label}) << c.what << " row " << b.row;
      EXPECT_GE(b.rect[3] - b.rect[1], 11) << c.what << " row " << b.row;  // a line, less the truncation
      EXPECT_LE(b.rect[3], c.height - 8) << c.what;
    }
    // P4 is the fourth period in every column, drawn under P3 and above P5.
    for (const pvl::Column& level : c.columns) {
      EXPECT_EQ(l.numbers.at({level, 3}), 4) << c.what;
      EXPECT_EQ(box_in(l, 3, level)->rect[1], box_in(l, 2, level)->rect[3]) << c.what;
      EXPECT_EQ(box_in(l, 4, level)->rect[1], box_in(l, 3, level)->rect[3]) << c.what;
    }
    // The 40-minute periods share the rest evenly.
    const pvl::Column one = c.columns.front();
    const int p1 = box_in(l, 0, one)->rect[3] - box_in(l, 0, one)->rect[1];
    for (int row : {1, 2, 4, 5, 6}) EXPECT_NEAR(box_in(l, row, one)->rect[3] - box_in(l, row, one)->rect[1], p1, 1) << c.what;
    EXPECT_GT(p1, 12) << c.what;
    EXPECT_EQ(time_labels(l), (std::vector<std::string>{"07:00/ne", "07:40/ne", "08:20/ne", "09:00/ne", "09:20/ne",
                                                        "10:00/ne", "10:40/ne", "11:20/ne", "11:40/ne", "12:20/ne",
                                                        "13:00/ne", "13:40/se"}))
        << c.what;
  }
}

TEST(DayPreviewLayout, ADayTooLongForTheCanvasKeepsTheEvenScaleAndTheLabelsInTheTips) {
  pvl::State state;
  state.rows = long_day();
  // 64 pixels for the day: ten lines of 12 do not fit; every box keeps its place on the even scale.
  const pvl::Layout l = pvl::layout(state, 300, 98, PREVIEW_FONT, PREVIEW_FONT, PREVIEW_PX);
  const pvl::Rect p1 = *pvl::box_of(l.boxes, 0), p4 = *pvl::box_of(l.boxes, 3);
  EXPECT_EQ(p1[1], 26);
  EXPECT_EQ(pvl::box_of(l.boxes, 10).value()[3], 90);
  EXPECT_NEAR(p4[3] - p4[1], (p1[3] - p1[1]) / 2.0, 1);
  // Too short for a line: no label drawn, the name one hover away.
  EXPECT_TRUE(texts_in(l, p4).empty());
  EXPECT_EQ(pvl::hover(state, l, (p4[0] + p4[2]) / 2.0, (p4[1] + p4[3]) / 2.0),
            t("school_day.preview.tip", {{"name", t("school_day.new_period")}, {"start", "09:00"}, {"end", "09:20"}}));
}

TEST(DayPreviewScale, SpansGetWhatTheyNeedFromTheEvenShareOfTheRest) {
  // 0..10, 10..20, 20..100 minutes over 100 pixels.
  const pvl::Scale even = pvl::fit_scale({0, 10, 20, 100}, {}, 0, 100);
  EXPECT_TRUE(even.met);
  EXPECT_EQ(even.ys, (std::vector<double>{0, 10, 20, 100}));
  EXPECT_DOUBLE_EQ(even.at(50), 50);
  // The first ten minutes need 30 pixels: 70 left for 90 minutes.
  const pvl::Scale raised = pvl::fit_scale({0, 10, 20, 100}, {{0, 10, 30}}, 0, 100);
  EXPECT_TRUE(raised.met);
  EXPECT_NEAR(raised.ys[1], 30, 1e-6);
  EXPECT_NEAR(raised.ys[2] - raised.ys[1], 70.0 / 9, 1e-6);
  EXPECT_NEAR(raised.ys[3], 100, 1e-6);
  // A span already tall enough changes nothing; needs above the room give the even scale, not met.
  EXPECT_EQ(pvl::fit_scale({0, 10, 20, 100}, {{20, 100, 50}}, 0, 100).ys, even.ys);
  const pvl::Scale over = pvl::fit_scale({0, 10, 20, 100}, {{0, 10, 60}, {10, 20, 60}}, 0, 100);
  EXPECT_FALSE(over.met);
  EXPECT_EQ(over.ys, even.ys);
}

TEST(DayPreviewLayout, ClosedTextJoinsTheSchoolsReasonAndTheLevels) {
  const pvl::ClosedMap closed{{{"P1", "*"}, "School"}, {{"P1", "primary"}, "Primary a\nPrimary b"}, {{"P2", "*"}, ""}};
  EXPECT_EQ(pvl::closed_text(closed, "P1", Level::PRIMARY), "School\nPrimary a\nPrimary b");
  EXPECT_EQ(pvl::closed_text(closed, "P1", pvl::Column{}), "School");
  EXPECT_EQ(pvl::closed_text(closed, "P1", Level::UPPER_SECONDARY), "School");
  EXPECT_EQ(pvl::closed_text(closed, "P2", Level::PRIMARY), "");
  EXPECT_EQ(pvl::closed_text(closed, std::nullopt, Level::PRIMARY), "");
}

TEST(DayPreviewLayout, RowNameKeepsALabelAsStored) {
  EXPECT_EQ(pvl::row_name({"P1", "  Maths hour ", "07:00", "07:40"}), "  Maths hour ");
  EXPECT_EQ(pvl::row_name({"P1", " \u00a0 ", "07:00", "07:40"}), t("school_day.new_period"));
  EXPECT_EQ(pvl::row_name({"R1", "   ", "07:40", "08:00", true}), t("matrix.break_label"));
  EXPECT_EQ(pvl::row_name({"R1", "Lunch", "07:40", "08:00", true}), "Lunch");
}

TEST(DayPreviewText, WrapsWholeWordsAndReadsOnlyCanonicalTimes) {
  struct WrapCase {
    const char* what;
    std::string text;
    double width;
    std::vector<std::string> lines;
  };
  // "ab cd" measures 30 pixels.
  const WrapCase wraps[] = {
      {"exact fit", "ab cd", 30, {"ab cd"}},
      {"one pixel short", "ab cd", 29, {"ab", "cd"}},
      {"fraction above", "ab cd", 30.5, {"ab cd"}},
      {"blank", " \t\n ", 50, {""}},
      {"empty", "", 50, {""}},
      {"runs of blanks", "a  b\nc", 100, {"a b c"}},
      {"word wider than the width", "abcdefgh", 10, {"abcdefgh"}},
      {"long word after a short one", "a abcdefgh b", 30, {"a", "abcdefgh", "b"}},
  };
  for (const WrapCase& c : wraps) EXPECT_EQ(pvl::wrapped(c.text, preview_char_width, c.width), c.lines) << c.what;

  const std::vector<Draft> rows = {
      {"A", "", "08:00", "08:40"}, {"B", "", "07.30", "08:00"}, {"C", "", " 07:30", "08:00"},
      {"D", "", "07:00", "08:00"}, {"E", "", "08:00", "08:40"}, {"F", "", "07:00", "07:30"},
      {"G", "", "07:00", ""},      {"H", "", "09:00", "08:00"},
  };
  std::vector<int> order;
  for (const pvl::Readable& r : pvl::readable(rows)) order.push_back(r.index);
  // By start, then end; A and E are equal and keep the table's order; H ends before it starts.
  EXPECT_EQ(order, (std::vector<int>{5, 3, 0, 4, 7}));
  EXPECT_EQ(pvl::readable(rows).front().start, 420);
  EXPECT_EQ(pvl::readable(rows).front().end, 450);
}

}  // namespace day_preview_logic_test
