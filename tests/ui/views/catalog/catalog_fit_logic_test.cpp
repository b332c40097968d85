// The roster's fitting, clipping and pointer rules and the panel titles, measured at one pixel per
// code point. The cases follow the roster rules' edge list: spare width, minimums, cutting,
// padding, titles, pointer tips and the inspector title of a selection.
#include "ui/views/catalog/catalog_fit_logic.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/base/text.hpp"
#include "core/i18n/i18n.hpp"
#include "tests/support/support.hpp"
#include "ui/look/palette.hpp"

namespace catalog_fit_logic_test {

using namespace ui::views::catalog_fit;
namespace catalog = ui::views::catalog;
using ui::palette::px;

int one_per_code_point(std::string_view text) { return static_cast<int>(core::text::decode(text).size()); }
const std::string ELLIPSIS = "\u2026";

struct Roster {
  std::vector<Col> columns{{"a", 10}, {"b", 10, true}};
  Col first{"id", 10};
  std::map<std::string, std::vector<std::string>> full{{"r1", {"name", "12345", "xy"}}, {"r2", {"longer name", "1"}}};
  std::map<std::string, int> images{{"r2", 5}};
  std::map<std::string, int> user;

  std::optional<std::vector<int>> fit(int width, std::vector<int> minwidths = {0, 0, 0}) const {
    return fit_targets({.keys = column_keys(columns),
                        .minwidths = std::move(minwidths),
                        .full = &full,
                        .image_widths = &images,
                        .user_widths = &user,
                        .stretch = stretch_target(first, columns),
                        .tree_width = width},
                       one_per_code_point);
  }
};

TEST(CatalogFit, SpareWidthGoesToTheStretchColumnUnlessTheUserSizedIt) {
  Roster r;
  // Natural widths: "#0" 11 + 24 + 5 (image of r2), "a" 5, "b" 2; each + 16.
  const int first = 11 + px(24) + 5 + px(16), a = 5 + px(16), b = 2 + px(16);
  EXPECT_EQ(r.fit(first + a + b + 30), (std::vector<int>{first, a, b + 30}));  // the first stretching column

  r.columns[1].stretch = false;  // none stretches: the first column takes it
  EXPECT_EQ(r.fit(first + a + b + 30), (std::vector<int>{first + 30, a, b}));
  r.first.stretch = true;
  r.columns[1].stretch = true;  // FIRST stretching wins over a later column
  EXPECT_EQ(r.fit(first + a + b + 30), (std::vector<int>{first + 30, a, b}));

  r.user["#0"] = 50;  // dragged: kept, and the spare goes to nobody
  EXPECT_EQ(r.fit(500), (std::vector<int>{50, a, b}));
  // Narrower than the targets: nothing shrinks; a minimum wins over a narrow text.
  EXPECT_EQ(r.fit(10, {0, 0, 60}), (std::vector<int>{50, a, 60}));
  // Not laid out yet: no widths at all.
  EXPECT_EQ(r.fit(1), std::nullopt);

  // No rows: every column its minimum or px(16), the spare still to the stretch column.
  Roster empty;
  empty.full.clear();
  EXPECT_EQ(empty.fit(100, {30, 0, 0}), (std::vector<int>{30, px(16), 100 - 30 - px(16)}));
  // A row with fewer texts than columns adds nothing to the missing ones; no spare.
  Roster short_rows;
  short_rows.full = {{"r1", {"abc"}}};
  const int abc = 3 + px(24) + px(16);
  EXPECT_EQ(short_rows.fit(abc + 2 * px(16)), (std::vector<int>{abc, px(16), px(16)}));
}

// Texts wider than the table keep every column in view: the name column gives way first, down to
// a third of the table; then the others in proportion to what each holds above its minimum; a
// column the user sized keeps its width.
TEST(CatalogFit, TextsWiderThanTheTableKeepEveryColumnInView) {
  Roster r;
  r.first.stretch = true;
  r.full["r1"][0] = std::string(30000, 'n');
  const int a = 5 + px(16), b = 2 + px(16);
  const int wide = px(MAX_COLUMN) + px(24) + px(16);  // the name's column as its text would make it
  const int other = 11 + px(24) + 5 + px(16);          // "longer name" of r2, with its image
  const struct {
    const char* what;
    int width;
    std::vector<int> targets;
  } cases[] = {
      {"a window's table", 1280, {1280 - a - b, a, b}},
      {"a narrow table: the room the others leave", 200, {200 - a - b, a, b}},
      {"too narrow for the other name beside the columns: cut", other + a, {other - b, a, b}},
      {"room enough for the whole name", wide + a + b + 10, {wide + 10, a, b}},
      {"room for the name and one column: the name gives way", wide + a, {wide - b, a, b}},
      {"too narrow for the minimums: it scrolls, each column as its texts ask", 10, {px(16), a, b}},
  };
  for (const auto& c : cases) EXPECT_EQ(r.fit(c.width), c.targets) << c.what;
  // Headings wider than the table: it scrolls anyway, so the name keeps a third of it rather than
  // its heading's width, and the others what their texts ask.
  EXPECT_EQ(r.fit(90, {0, 40, 40}), (std::vector<int>{30, 40, 40}));
  EXPECT_EQ(r.fit(90, {0, 10, 70}), (std::vector<int>{30, a, 70}));
  // Its minimum wins over its share; where the others' minimums do not fit beside it, the table
  // scrolls with each as its texts ask.
  EXPECT_EQ(r.fit(1280, {1250, 0, 0}), (std::vector<int>{1250, a, b}));
  // A column the user sized keeps that width, however long the name.
  r.user["#0"] = 4000;
  EXPECT_EQ(r.fit(1280), (std::vector<int>{4000, a, b}));
  r.user.clear();
  r.user["a"] = 40;
  EXPECT_EQ(r.fit(60, {30, 0, 0}), (std::vector<int>{30, 40, b}));  // scrolls: b as its text asks
  // Wide columns beside a name that keeps a third of the table: they give way in proportion.
  Roster many;
  many.columns = {{"a", 10}, {"b", 10}};
  many.first.stretch = true;
  many.full = {{"r1", {std::string(100 - px(24) - px(16), 'n'), std::string(84 - px(16), 'x'),
                        std::string(44 - px(16), 'y')}}};
  many.images.clear();
  // 228 wide at their texts' widths in 150: the name gives 50, then 68 and 28 above their
  // minimums give 20 and 8.
  EXPECT_EQ(many.fit(150), (std::vector<int>{50, 64, 36}));
}

TEST(CatalogFit, HeadingsWidenAndSetTheirMinimum) {
  EXPECT_EQ(fit_heading("Hours \u25B2", 5, 18, one_per_code_point).minwidth, 7 + px(18));
  EXPECT_EQ(fit_heading("Hours", 5, 18, one_per_code_point).width, 5 + px(18));
  // Never narrowed; the minimum may end below the starting px(40).
  const HeadingFit wide = fit_heading("Id", 200, 18, one_per_code_point);
  EXPECT_EQ(wide.width, std::nullopt);
  EXPECT_EQ(wide.minwidth, 2 + px(18));
}

TEST(CatalogFit, CellsAreCutByCodePoint) {
  struct Case {
    std::string text;
    int room;
    std::string shown;
  };
  const Case cases[] = {
      {"abcdef", 6, "abcdef"},                          // exact fit: whole
      {"abcdef", 5, "abcd" + ELLIPSIS},                 // one pixel less: cut
      {"abc def", 5, "abc" + ELLIPSIS},                 // blanks before the ellipsis go
      {"abc", 0, ELLIPSIS},                             // no room even for the ellipsis
      {"a\u00F1\U0001F600b", 3, "a\u00F1" + ELLIPSIS},  // cut between code points
      {"", 0, ""},                                      // empty stays empty...
      {"", -1, ELLIPSIS},                               // ...unless the room is below zero
  };
  for (const Case& c : cases) EXPECT_EQ(clip(c.text, c.room, one_per_code_point, ELLIPSIS), c.shown) << c.text;

  // The first column loses its indent and image as well.
  EXPECT_EQ(room_for(100, 1, 30), 100 - px(12));
  EXPECT_EQ(room_for(100, 0, 30), 100 - px(12) - px(24) - 30);
  EXPECT_EQ(room_for(100, 0, 0), 100 - px(12) - px(24));

  // Numbers compare by value, a comma as a decimal point: 2,5 and 2.5 sort alike.
  const std::vector<std::string> comma{"x", "2,5"}, point{"x", "2.5"};
  const std::vector<Col> columns{{"hours", 40}};
  EXPECT_EQ(catalog::sort_key(&comma, "r1", "hours", columns).numbers,
            catalog::sort_key(&point, "r2", "hours", columns).numbers);
}

TEST(CatalogFit, BarPaddingAndTitles) {
  EXPECT_EQ(x_bar_change(true, false), BarChange::Show);
  EXPECT_EQ(x_bar_change(false, true), BarChange::Hide);
  EXPECT_EQ(x_bar_change(true, true), BarChange::Keep);
  EXPECT_EQ(x_bar_change(false, false), BarChange::Keep);

  struct Pad {
    std::vector<std::string> parts;
    int total;
  };
  const Pad pads[] = {{{"6"}, 12}, {{"4", "8"}, 12}, {{"3", "5"}, 8}, {{"2.9"}, 4}, {{}, 0},
                      {{"-2.9"}, -4}, {{"nan"}, 0}, {{"inf", "3"}, 3}};
  for (const Pad& p : pads) EXPECT_EQ(padding_total(p.parts), p.total) << ::testing::PrintToString(p.parts);

  // Room = width - used - px(28) - gap (px(12) when used > px(4)) - icon.
  const auto fit = [](std::string_view full, int width, int used, int icon) {
    return fit_header_title(full, width, used, icon, one_per_code_point, ELLIPSIS);
  };
  const std::string title = "Mathematics";  // 11
  const int base = px(28);
  EXPECT_EQ(fit(title, 1, 0, 0), title);          // not laid out
  EXPECT_EQ(fit(title, base + 5, 10, 0), title);  // no room at all (gap counts)
  EXPECT_EQ(fit(title, base + 11, 0, 0), title);  // equal: whole
  EXPECT_EQ(fit(title, base + 10, 0, 0), "Mathemati" + ELLIPSIS);
  EXPECT_EQ(fit(title, base + 1, 0, 0), ELLIPSIS);  // no room for one character
  // Buttons wider than px(4) add a gap of px(12); up to px(4) none.
  EXPECT_EQ(fit(title, base + 10 + (px(4) + 1) + px(12) + 34, px(4) + 1, 34), "Mathemati" + ELLIPSIS);
  EXPECT_EQ(fit(title, base + 10 + px(4), px(4), 0), "Mathemati" + ELLIPSIS);
  EXPECT_EQ(fit("", 500, 0, 0), "");
}

TEST(CatalogFit, PointerTipsAndCursor) {
  EXPECT_EQ(column_at("#0", {"#0", "a"}), "#0");
  EXPECT_EQ(column_at("#1", {"#0", "a"}), "a");
  EXPECT_EQ(column_at("#2", {"#0", "a"}), std::nullopt);
  EXPECT_EQ(column_at("", {"#0"}), std::nullopt);
  EXPECT_EQ(column_at("#x", {"#0"}), std::nullopt);
  EXPECT_EQ(column_at("#-1", {"#0"}), std::nullopt);
  EXPECT_EQ(column_at("#99999999999999999999", {"#0"}), std::nullopt);

  catalog::CatalogSettings s{.COLUMNS = {{"students", 40}, {"email", 40}, {"room", 40}},
                             .WHOLE_HEADINGS = {"students"}};
  std::map<std::string, std::vector<std::string>> full{{"r1", {"Ana", "30", "ana@x", ""}}};
  const MotionHooks hooks{
      .cell_tooltip = [](const std::string& row, const std::string& key) { return row + "/" + key; },
      .column_name = [](const std::string& key) { return "name of " + key; },
      .full = [&](const std::string& row) -> const std::vector<std::string>* {
        auto it = full.find(row);
        return it == full.end() ? nullptr : &it->second;
      },
      .hidden_line = [](const std::string& name, const std::string& value) { return name + " = " + value; }};
  struct Case {
    MotionInput in;
    MotionPlan plan;
  };
  const Case cases[] = {
      {{"separator", "", "#1"}, {std::string(RESIZE_CURSOR), ""}},
      {{"heading", "", "#1"}, {"", "name of students"}},  // a whole-name heading
      {{"heading", "", "#2"}, {"", ""}},                  // any other heading hides the tip
      {{"heading", "", "#0"}, {"", ""}},
      {{"cell", "r1", "#2"}, {"", "r1/email"}},
      {{"cell", "", "#2"}, {"", ""}},    // below the last row
      {{"cell", "r1", "#7"}, {"", ""}},  // no such column
  };
  for (const Case& c : cases) EXPECT_EQ(motion_plan(c.in, s, hooks), c.plan) << c.in.region << " " << c.in.column;

  // Hidden columns: not displayed, so the pointer's numbers skip them; the first cell's tip lists
  // their non-empty texts.
  s.hidden_columns = {"email", "room"};
  EXPECT_EQ(displayed_keys(s.COLUMNS, s.hidden_columns), (std::vector<std::string>{"#0", "students"}));
  const MotionHooks quiet{.cell_tooltip = [](const std::string&, const std::string&) { return std::string(); },
                          .column_name = hooks.column_name,
                          .full = hooks.full,
                          .hidden_line = hooks.hidden_line};
  EXPECT_EQ(motion_plan({"tree", "r1", "#0"}, s, quiet).tip, "Ana\nname of email = ana@x");
  EXPECT_EQ(motion_plan({"tree", "r2", "#0"}, s, quiet).tip, "");  // a row without texts

  // A column the row has no text for has the empty full text.
  EXPECT_EQ(full_text({"Ana"}, "email", s.COLUMNS), "");
  EXPECT_EQ(full_text({"Ana", "30"}, "students", s.COLUMNS), "30");
  EXPECT_EQ(full_text({"Ana"}, "nope", s.COLUMNS), "");
}

TEST(CatalogFit, SelectionTitleAndSelectedRows) {
  test_support::TempDir dir;
  test_support::write_file(dir.path() / "en.json", R"({
  "_meta": {"language_name": "English"},
  "catalog": {"test": {"selected_count_one": "{count} teacher", "selected_count_other": "{count} teachers"}}
})");
  core::i18n::reset_for_tests(dir.path());
  core::i18n::set_language("en");
  const std::vector<catalog::Entity> entities{
      core::make_ref(core::Teacher{.id = "T1", .name = "Ana", .abbreviation = "AN"}),
      core::make_ref(core::Teacher{.id = "T2", .name = "", .abbreviation = "X"}),
      core::make_ref(core::Section{
          .id = "1A", .level = core::Level::PRIMARY, .grade_name = "", .section = "", .homeroom_id = ""})};
  EXPECT_EQ(center_target_text({"T1"}, entities, "test"), "Ana");
  EXPECT_EQ(center_target_text({"T2"}, entities, "test"), "T2");  // empty name
  EXPECT_EQ(center_target_text({"1A"}, entities, "test"), "1A");  // no name at all
  EXPECT_EQ(center_target_text({"T9"}, entities, "test"), "T9");  // no such entity
  EXPECT_EQ(center_target_text({"T1", "T2", "1A"}, entities, "test"), "3 teachers");
  EXPECT_EQ(center_target_text({}, entities, "test"), "0 teachers");
  core::i18n::reset_for_tests();

  EXPECT_EQ(selected_ids(true, {"b", "a"}, "a"), (std::vector<std::string>{"b", "a"}));
  EXPECT_EQ(selected_ids(true, {}, "a"), std::vector<std::string>{"a"});
  EXPECT_EQ(selected_ids(false, {"b", "a"}, "a"), std::vector<std::string>{"a"});
  EXPECT_TRUE(selected_ids(true, {}, std::nullopt).empty());

  // No screen hides roster columns.
  EXPECT_TRUE(catalog::CatalogSettings{}.hidden_columns.empty());
}

}  // namespace catalog_fit_logic_test
