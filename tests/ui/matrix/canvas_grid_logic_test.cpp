// What the timetable grid draws and answers, without a display.
#include <gtest/gtest.h>

#include "core/base/text.hpp"
#include "core/i18n/i18n.hpp"
#include "ui/look/palette.hpp"
#include "ui/matrix/canvas_grid_logic.hpp"

namespace canvas_grid_logic_test {

using namespace ui::matrix::canvas_grid_logic;
namespace lo = ui::matrix::layout;
using core::i18n::t;
using core::i18n::tn;
using vm::Cell;

// Every period gets order 0 and an empty label, which is what makes period_label fall back: to the
// id for a lesson ("P1") and to the catalogue's break text when is_break is set.
core::Ref<core::Period> period(std::string id, std::string start, std::string end, bool is_break = false) {
  return core::make_ref(
      core::Period{.id = id, .order = 0, .label = "", .start_time = start, .end_time = end, .is_break = is_break});
}

// The tests lean on this sequence: R directly after P3 makes a double placed at P3 spill into the
// break column, and P4 as the last one lets a double there run off the end of the day. Each period
// starts when the one before it ends, so a double at P1 reads 08:00 to 09:30. The vector is shared
// by all tests, so a test that needs a changed period works on a copy.
const std::vector<core::Ref<core::Period>> PERIODS{period("P1", "08:00", "08:45"), period("P2", "08:45", "09:30"),
                                                   period("P3", "09:30", "10:15"), period("R", "10:15", "10:30", true),
                                                   period("P4", "10:30", "11:15")};

// Only the block id and the span vary between chips, so a difference dirty_cells finds between two
// models comes from what the test changed. The span counts columns, starting at the cell the chip
// is stored under.
vm::BadgeSpec chip(std::string block, std::int64_t span = 1) {
  vm::BadgeSpec b{std::move(block), "MAT", "ANA", "#112233"};
  b.span = span;
  return b;
}

// The row count must stay at the 2 the fixture's layout is built with, since hit tests and dirty
// cells address rows 0 and 1 in both.
vm::GridModel two_rows() {
  vm::GridModel m;
  m.rows = {{"S1", "1A"}, {"S2", "2A"}};
  return m;
}

class MatrixGridLogic : public ::testing::Test {
 protected:
  // The expected texts come from t and tn, just like the texts under test, so both sides must read
  // the same language. Setting it before each test also keeps a language left by another test from
  // leaking in.
  void SetUp() override { core::i18n::set_language("en"); }
  lo::GridLayout layout{{"mon", "tue"}, PERIODS, 2};
};

TEST_F(MatrixGridLogic, DayColoursWheelAndRowFitting) {
  EXPECT_EQ(day_header_fill(0), ui::palette::TOKENS.day_band_a);
  EXPECT_EQ(day_header_fill(1), ui::palette::TOKENS.day_band_b);
  // Index 2 gives the colour of index 0 again: body fills alternate from day to day.
  EXPECT_EQ(day_body_fill(0), "#15171C");
  EXPECT_EQ(day_body_fill(1), "#181e26");
  EXPECT_EQ(day_body_fill(2), "#15171C");

  struct Wheel {
    int delta, steps;
  };
  // A full 120 makes one step with the sign turned, so 360 gives -3. Partial turns are cut towards
  // zero: 60 would be -0.5 and gives 0, where rounding down would give -1, and -119 also gives 0.
  for (const Wheel w : {Wheel{120, -1}, Wheel{-120, 1}, Wheel{360, -3}, Wheel{60, 0}, Wheel{-119, 0}})
    EXPECT_EQ(wheel_steps(w.delta), w.steps) << w.delta;

  struct Fit {
    double height;
    std::size_t rows;
    double zoom;
    int expected;
  };
  // The height left after taking off 46 and 10 is shared among the rows and kept within 34 to 48.
  // So (600 - 56) / 12 = 45.3 gives 45, 20 rows would get 27.2 and are held at 34, and 5 rows
  // would get 108.8 and are held at 48. No rows or a zoom of 0 must not divide by zero and give
  // 48. A height of 40 leaves less than nothing and gives 34. The products of 1e300 overflow to
  // plus and minus infinity, which must end at the same two limits.
  const Fit fits[] = {{600, 12, 1, 45}, {600, 20, 1, 34}, {600, 5, 1, 48}, {600, 0, 1, 48}, {40, 12, 1, 34},
                      {600, 12, 0, 48},  {1e300 * 1e300, 3, 1, 48}, {-1e300 * 1e300, 3, 1, 34}};
  for (const auto& f : fits) EXPECT_EQ(fit_row_height(f.height, f.rows, 46, 10, 1.0, f.zoom), f.expected) << f.rows;
}

TEST_F(MatrixGridLogic, HitTests) {
  EXPECT_EQ(cell_at(layout, 2, 0, 0), (Cell{0, "mon", "P1"}));
  // Two rows of 48 px end at 96, so 95.9 is still row 1 while 96 itself is outside: the lower edge
  // is exclusive. A break column answers like any other.
  EXPECT_EQ(cell_at(layout, 2, 125, 95.9), (Cell{1, "mon", "R"}));
  // Just above the first row must be no cell. Converting -0.5 to an integer before the range check
  // would cut it to 0 and wrongly hit row 0.
  EXPECT_EQ(cell_at(layout, 2, 10, -0.5), std::nullopt);
  EXPECT_EQ(cell_at(layout, 2, 10, 96), std::nullopt);
  EXPECT_EQ(cell_at(layout, 2, 170, 10), std::nullopt);  // the gap between the days
  EXPECT_EQ(cell_at(layout, 2, 5000, 10), std::nullopt);

  vm::GridModel m = two_rows();
  m.badges.insert_or_assign(Cell{0, "mon", "P1"}, chip("L#1", 2));
  // A double is stored in badges under its first cell alone. The owner map leads each cell it
  // covers back to the starting period, which is how P2 finds the badge kept at P1; P3 has no
  // entry and so finds nothing.
  const Owner owner{{Cell{0, "mon", "P1"}, "P1"}, {Cell{0, "mon", "P2"}, "P1"}};
  // A fatal assertion, because the next check dereferences the pointer.
  ASSERT_NE(badge_at(m, owner, Cell{0, "mon", "P2"}), nullptr);
  EXPECT_EQ(badge_at(m, owner, Cell{0, "mon", "P2"})->block_id, "L#1");
  EXPECT_EQ(badge_at(m, owner, Cell{0, "mon", "P3"}), nullptr);
}

// dirty_cells compares two models and returns the cells to draw again, or an empty optional when
// the rows themselves changed in a way that cell-by-cell drawing can't cover. An empty set and an
// empty optional therefore mean opposite things: nothing to do, and everything to do.
TEST_F(MatrixGridLogic, DirtyCells) {
  vm::GridModel old = two_rows();
  old.badges.insert_or_assign(Cell{0, "mon", "P1"}, chip("L#1", 2));
  old.badges.insert_or_assign(Cell{1, "tue", "P1"}, chip("L#2"));
  EXPECT_EQ(dirty_cells(old, old, layout)->size(), 0u);

  vm::GridModel moved = old;  // a double from the first column to the third
  moved.badges.erase(Cell{0, "mon", "P1"});
  moved.badges.insert_or_assign(Cell{0, "mon", "P3"}, chip("L#1", 2));
  // Both the cells left and the cells entered are dirty. The span counts columns and not lessons,
  // so a double at P3 covers P3 and the break R, not P4.
  EXPECT_EQ(*dirty_cells(old, moved, layout),
            (std::set<Cell>{{0, "mon", "P1"}, {0, "mon", "P2"}, {0, "mon", "P3"}, {0, "mon", "R"}}));

  vm::GridModel pinned = old;
  pinned.badges.find(Cell{0, "mon", "P1"})->pinned = true;
  // The badge has not moved, yet a change to one of its fields dirties its whole span, P2
  // included.
  EXPECT_EQ(*dirty_cells(old, pinned, layout), (std::set<Cell>{{0, "mon", "P1"}, {0, "mon", "P2"}}));

  vm::GridModel grown = old;
  grown.badges.find(Cell{1, "tue", "P1"})->span = 2;
  // Growing from one column to two must also dirty P2, which the old badge did not cover.
  EXPECT_EQ(dirty_cells(old, grown, layout)->size(), 2u);
  vm::GridModel late = old;  // a double in the day's last column covers one cell
  late.badges.insert_or_assign(Cell{1, "tue", "P4"}, chip("L#3", 2));
  // The span is cut at the end of the day: P4 has no column after it, so the second half yields no
  // cell.
  EXPECT_EQ(*dirty_cells(old, late, layout), (std::set<Cell>{{1, "tue", "P4"}}));

  vm::GridModel marked = old;
  marked.markers.emplace(Cell{1, "mon", "P2"}, true);
  EXPECT_EQ(dirty_cells(old, marked, layout)->size(), 1u);
  vm::GridModel remarked = marked;
  // The marker stays in place and only its value flips, so comparing the keys alone would miss
  // this change.
  remarked.markers[Cell{1, "mon", "P2"}] = false;
  EXPECT_EQ(dirty_cells(marked, remarked, layout)->size(), 1u);

  vm::GridModel retitled = old;
  retitled.rows[0].title = "other";
  retitled.rows[0].info = {{"matrix.row_tip.name", {{"name", "x"}}}};
  // A new title or new row info still allows a partial redraw, whereas a changed lane or a
  // different number of rows gives no set at all.
  EXPECT_TRUE(dirty_cells(old, retitled, layout).has_value());
  vm::GridModel relaned = old;
  relaned.rows[1].lane = 1;
  EXPECT_FALSE(dirty_cells(old, relaned, layout).has_value());
  vm::GridModel fewer = old;
  fewer.rows.pop_back();
  EXPECT_FALSE(dirty_cells(old, fewer, layout).has_value());
}

TEST_F(MatrixGridLogic, Tooltips) {
  vm::GridModel m = two_rows();
  m.rows[1].info = {{"matrix.row_tip.room_type", {{"type_key", "level.primary"}}},
                    {"matrix.row_tip.groups", {{"count", 3}}}};
  // Each info entry becomes one line. An argument named type_key holds a catalogue key, which is
  // translated and handed on as "type", so the reader sees the level's name and not
  // "level.primary".
  EXPECT_EQ(row_tooltip(m, 1), t("matrix.row_tip.room_type", {{"type", t("level.primary")}}) + "\n" +
                                   t("matrix.row_tip.groups", {{"count", 3}}));
  EXPECT_NE(row_tooltip(m, 1).find(t("level.primary")), std::string::npos);
  EXPECT_EQ(row_tooltip(m, 0), "");
  // Indexes on either side of the rows give an empty text rather than an out-of-range access.
  EXPECT_EQ(row_tooltip(m, -1), "");
  EXPECT_EQ(row_tooltip(m, 2), "");

  vm::BadgeSpec b = chip("L#1", 2);
  b.subjects = {"Arte", "Música"};
  b.section = "1A";
  b.teachers = {"Ana"};
  b.rooms = {};
  b.origin = "manual";
  m.badges.insert_or_assign(Cell{0, "mon", "P1"}, b);
  m.closed.emplace(Cell{0, "mon", "P3"}, vm::ClosedCell{"school", "Acto"});
  m.recess.emplace(Cell{1, "mon", "P1"}, vm::RecessCell{"primary", "09:00", "09:15"});
  m.markers.emplace(Cell{1, "tue", "P2"}, true);
  PeriodsById periods;
  for (const auto& p : PERIODS) periods.emplace(p->id, p);
  // Written by hand to match the chip's span of 2, as the tooltip for P2 is found through it.
  const Owner owner{{Cell{0, "mon", "P1"}, "P1"}, {Cell{0, "mon", "P2"}, "P1"}};
  const std::string first = cell_tooltip(m, owner, layout, periods, Cell{0, "mon", "P1"});
  const std::string sep = t("matrix.tooltip.separator");
  // The end time is that of the last period covered: span 2 from P1 ends with P2 at 09:30. An
  // empty room list still gets its line, through the plural form for 0.
  EXPECT_EQ(first, t("matrix.tooltip.subject", {{"subject", "Arte" + sep + "Música"}, {"section", "1A"}}) + "\n" +
                       tn("matrix.tooltip.teacher", 1, {{"teachers", "Ana"}}) + "\n" +
                       tn("matrix.tooltip.room", 0, {{"rooms", ""}}) + "\n" +
                       t("matrix.tooltip.time", {{"day", t("day.mon")}, {"start", "08:00"}, {"end", "09:30"}}) + "\n" +
                       t("matrix.tooltip.state.manual"));
  EXPECT_EQ(cell_tooltip(m, owner, layout, periods, Cell{0, "mon", "P2"}), first);
  // A split class's chip names its group, or on a section's row both groups.
  for (const std::vector<std::string>& groups : {std::vector<std::string>{"Niñas"}, std::vector<std::string>{"G1", "G2"}}) {
    vm::GridModel split = m;
    vm::BadgeSpec half = b;
    half.groups = groups;
    split.badges.insert_or_assign(Cell{0, "mon", "P1"}, half);
    const std::string tip = cell_tooltip(split, owner, layout, periods, Cell{0, "mon", "P1"});
    std::string names = groups[0];
    for (std::size_t i = 1; i < groups.size(); ++i) names += sep + groups[i];
    // Only the first line changes when groups are set, with the number of groups choosing the
    // plural form; the remaining lines must equal those of the undivided chip.
    EXPECT_EQ(tip.substr(0, tip.find('\n')),
              tn("matrix.tooltip.subject_groups", static_cast<std::int64_t>(groups.size()),
                 {{"subject", "Arte" + sep + "Música"}, {"section", "1A"}, {"groups", names}}));
    EXPECT_NE(tip.find(names), std::string::npos) << tip;
    EXPECT_EQ(tip.substr(tip.find('\n')), first.substr(first.find('\n')));
  }
  // The reason's name picks the text: "Acto" gives the named form, while an empty name gives the
  // plain one, as with "level" below.
  EXPECT_EQ(cell_tooltip(m, owner, layout, periods, Cell{0, "mon", "P3"}), closed_text("school", "Acto"));
  EXPECT_EQ(closed_text("school", "Acto"), t("closed.school_named", {{"reason", "Acto"}}));
  EXPECT_EQ(closed_text("level", ""), t("closed.level"));
  EXPECT_EQ(cell_tooltip(m, owner, layout, periods, Cell{1, "mon", "P1"}),
            t("matrix.tooltip.level_recess", {{"level", t("level.primary")}, {"start", "09:00"}, {"end", "09:15"}}));
  EXPECT_EQ(cell_tooltip(m, owner, layout, periods, Cell{1, "tue", "P2"}), t("matrix.tooltip.gap_over"));
  EXPECT_EQ(cell_tooltip(m, owner, layout, periods, Cell{1, "tue", "P3"}), "");

  EXPECT_EQ(period_label(*PERIODS[0]), "P1");
  EXPECT_EQ(period_label(*PERIODS[3]), t("matrix.break_label"));
  // A copy, so that the label set here does not reach the shared PERIODS.
  auto labelled = *PERIODS[0];
  labelled.label = "First";
  EXPECT_EQ(period_tooltip(labelled), t("matrix.period_tooltip", {{"label", "First"}, {"start", "08:00"}, {"end", "08:45"}}));
  // Every text is the catalogue's own.
  for (const std::string& text : {first, closed_text("level", "x"), period_tooltip(*PERIODS[3])})
    EXPECT_EQ(text.find('['), std::string::npos) << text;
}

// A day's name over the part of its columns in view: whole while that part holds it, cut with the
// ellipsis where the grid's edge leaves less, never wider than what shows.
TEST_F(MatrixGridLogic, DayNamesAtTheGridsEdgeAreCutWithTheEllipsis) {
  // Width is counted in code points, not bytes: "Miércoles" is 9 code points and so 90 px, though
  // its UTF-8 form takes 10 bytes.
  const Measure ten = [](std::string_view s) { return 10 * static_cast<int>(core::text::length(s)); };
  struct Case {
    const char* what;
    double view_left, view_right;
    const char* text;
  };
  // "Miércoles" (90 px) over columns 100..300, with 8 px beside it.
  const Case cases[] = {
      {"all in view", 0, 1000, "Miércoles"},
      {"half in view, room enough", 0, 200, "Miércoles"},
      {"the edge leaves 60 px", 0, 160, "Miér…"},
      {"the edge on the left", 250, 1000, "Mié…"},
      {"out of view", 400, 1000, "Miércoles"},
  };
  // The 8 px come off the visible width once. With 60 px in view 52 remain, which hold "Miér…" at
  // 50 px; with 50 in view 42 remain, which hold "Mié…" at 40. Columns wholly out of view keep the
  // full name.
  for (const Case& c : cases) {
    const DayLabel shown = day_label_in_view("Miércoles", "Miércoles", 100, 300, c.view_left, c.view_right, 8, ten, "…");
    EXPECT_EQ(shown.text, c.text) << c.what;
    const double from = std::max(100.0, c.view_left), to = std::min(300.0, c.view_right);
    // With no part of the columns in view there are no edges to hold the name between, so only the
    // text is checked.
    if (to <= from) continue;
    // x is the middle of the name, so half its width on either side must stay in the visible part;
    // the 0.5 px leaves room for rounding.
    const double half = ten(shown.text) / 2.0;
    EXPECT_GE(shown.x - half, from - 0.5) << c.what;
    EXPECT_LE(shown.x + half, to + 0.5) << c.what;
  }
}

TEST_F(MatrixGridLogic, ReasonLabelsAndTitleFonts) {
  const Measure per_code_point = [](std::string_view s) { return static_cast<int>(core::text::length(s)); };
  struct Case {
    const char* text;
    int room;
    const char* ellipsis;
    const char* expected;
  };
  // The ellipsis counts towards the room: 7 leaves 6 letters plus "…". Cutting "Acto cívico" to 6
  // gives "Acto " plus "…", and the space is then dropped. The result may exceed the room, since
  // the ellipsis alone is the shortest a longer text can get: room 2 still gives "...". That floor
  // is what ends the shortening.
  const Case cases[] = {
      {"Assembly", 8, "…", "Assembly"}, {"Assembly", 7, "…", "Assemb…"}, {"Assembly", 4, "…", "Ass…"},
      {"Acto cívico", 6, "…", "Acto…"},  // trailing space dropped
      {"X", 0, "…", "X"},                // one character is never cut
      {"Assembly", 0, "…", "…"},         // stops at the last code point
      {"Assembly", 4, "...", "A..."},    // a longer ellipsis still ends
      {"Assembly", 2, "...", "..."},
  };
  for (const auto& c : cases)
    EXPECT_EQ(reason_label(c.text, c.room, per_code_point, c.ellipsis), c.expected) << c.text << " " << c.room;

  // Three fonts of falling width, so that each title's length decides which is the first to fit 76
  // - 8 = 68 px.
  const auto measure = [](std::string_view role, std::string_view text) {
    const int per = role == "grid_title" ? 10 : role == "body_bold" ? 8 : 7;
    return per * static_cast<int>(core::text::length(text));
  };
  EXPECT_EQ(title_role("ABCDEF", 76, 8, measure), "grid_title");   // 60 <= 68
  EXPECT_EQ(title_role("ABCDEFGH", 76, 8, measure), "body_bold");  // 80 > 68, 64 <= 68
  EXPECT_EQ(title_role("ABCDEFGHI", 76, 8, measure), "small_bold");
  // At 16 * 7 = 112 px not even the smallest font fits, and small_bold is still the answer;
  // title_lines deals with such titles.
  EXPECT_EQ(title_role("ABCDEFGHIJKLMNOP", 76, 8, measure), "small_bold");
  // Too wide even in small_bold (7 a code point, room 68): on two lines, the longer one shortest.
  EXPECT_EQ(title_lines("ABCDEFGHI", 76, 8, measure), "ABCDEFGHI");        // 63 fits
  EXPECT_EQ(title_lines("12th Teach. A", 76, 8, measure), "12th\nTeach. A");  // 91: 28 | 56, not 77 | 7
  EXPECT_EQ(title_lines("Upper sec. B", 76, 8, measure), "Upper\nsec. B");
  EXPECT_EQ(title_lines("ABCDEFGHIJKLMNOP", 76, 8, measure), "ABCDEFGHIJKLMNOP") << "no space to break at";
  // Breaking at the space would leave 17 * 7 = 119 px on the first line, still over 68, so the
  // title stays whole.
  EXPECT_EQ(title_lines("Kindergarten_room Blue", 76, 8, measure), "Kindergarten_room Blue") << "a line too wide";
}

// A slot closed for every row names its reason once, in its topmost row; another reason in the
// same slot, and the same reason in another slot, each name theirs once too.
TEST_F(MatrixGridLogic, AClosedSlotNamesItsReasonOnce) {
  vm::GridModel m;
  for (int row = 0; row < 4; ++row) m.closed[Cell{row, "mon", "P1"}] = {"school", "School event"};
  // This replaces the reason in the middle of the column. Row 3 below it still carries "School
  // event" but must not name it again: what counts is the whole slot, not an unbroken run of rows.
  // The gap between rows 1 and 3 on Tuesday checks the same.
  m.closed[Cell{2, "mon", "P1"}] = {"level", "Activity"};
  m.closed[Cell{1, "tue", "P1"}] = {"school", "School event"};
  m.closed[Cell{3, "tue", "P1"}] = {"school", "School event"};
  const std::set<Cell> expected{Cell{0, "mon", "P1"}, Cell{2, "mon", "P1"}, Cell{1, "tue", "P1"}};
  EXPECT_EQ(reason_cells(m), expected);
  EXPECT_TRUE(reason_cells(vm::GridModel{}).empty());
}

TEST_F(MatrixGridLogic, DrawingPlans) {
  vm::GridModel m;
  // The first two rows are lanes 0 and 1 of one entity. They need two row headers but share a
  // single title.
  m.rows = {{"LAB", "LAB", {}, 0}, {"LAB", "LAB", {}, 1}, {"R1", "A1", {}, 0}};
  const lo::GridLayout g({"mon", "tue"}, PERIODS, 3);
  const auto grid = grid_items(g, m, theme_colors(), 2);
  std::size_t bands = 0, separators = 0, shades = 0, lines = 0;
  for (const auto& item : grid) {
    EXPECT_EQ(item.canvas, Canvas::Body);
    // The second tag tells bands and separators apart, and the plain grid lines are the line items
    // with exactly one tag, so the separator is not counted among them.
    if (item.tags.size() == 2 && item.tags[1].name == "day_band") ++bands;
    if (item.tags.size() == 2 && item.tags[1].name == "day_separator") ++separators;
    if (!item.tags.empty() && item.tags[0].name == "shade") ++shades;
    if (item.type == "line" && item.tags.size() == 1) ++lines;
  }
  EXPECT_EQ(bands, 2u);
  EXPECT_EQ(separators, 1u);
  EXPECT_EQ(shades, 2u);
  EXPECT_EQ(lines, 8u + 2u * 2u);  // column lines, then two row lines per day
  const auto gap = std::find_if(grid.begin(), grid.end(), [](const Item& i) { return i.tags.size() == 2 && i.tags[1].name == "day_separator"; });
  // The separator stands halfway between the right edge of Monday and the left edge of Tuesday.
  EXPECT_EQ(gap->coords[0], (g.day_spans[0].x + g.day_spans[0].width + g.day_spans[1].x) / 2.0);

  const auto headers = header_items(g, m, theme_colors(), 2, [](std::string_view) { return std::string("body_bold"); });
  std::size_t titles = 0, row_headers = 0, numbers = 0;
  for (const auto& item : headers) {
    if (!item.tags.empty() && item.tags[0].name == "row_title") ++titles;
    if (item.canvas == Canvas::Left && !item.tags.empty() && item.tags[0].name == "row_header") ++row_headers;
    if (item.canvas == Canvas::Top && item.type == "text" && item.tags.empty()) ++numbers;
  }
  EXPECT_EQ(titles, 2u);       // one per entity, none for the second lane
  EXPECT_EQ(row_headers, 3u);  // one per row
  // Four lessons on each of two days; the break column gets no such untagged text.
  EXPECT_EQ(numbers, 8u);      // lesson columns only
}

// Pages of other views share the headers: layouts whose rows alone differ draw the same headers,
// and same_headers tells those apart from layouts whose headers differ.
TEST_F(MatrixGridLogic, HeadersAreTheSameForLayoutsThatDifferInTheirRowsAlone) {
  // Items on the left canvas are dropped because they belong to the rows, the one thing allowed to
  // differ here.
  const auto headers = [](const lo::GridLayout& g) {
    std::vector<Item> out;
    for (auto& item : header_items(g, vm::GridModel{}, theme_colors(), 2, [](std::string_view) { return std::string(); }))
      if (item.canvas != Canvas::Left) out.push_back(std::move(item));
    return out;
  };
  const lo::GridLayout base({"mon", "tue"}, PERIODS, 3, {.available_width = 900});
  const lo::GridLayout more_rows({"mon", "tue"}, PERIODS, 40, {.row_height = 34, .available_width = 900});
  const lo::GridLayout wider({"mon", "tue"}, PERIODS, 3, {.available_width = 1200});
  const lo::GridLayout zoomed({"mon", "tue"}, PERIODS, 3, {.zoom = 1.25, .available_width = 900});
  EXPECT_FALSE(base == more_rows);
  EXPECT_TRUE(same_headers(base, more_rows));
  EXPECT_EQ(headers(base), headers(more_rows));
  // The predicate is checked against what is really drawn. If same_headers answered true for
  // either of these, a page would keep headers drawn for another width or zoom.
  for (const lo::GridLayout* other : {&wider, &zoomed}) {
    EXPECT_FALSE(same_headers(base, *other));
    EXPECT_NE(headers(base), headers(*other));
  }
}

TEST_F(MatrixGridLogic, TargetOverlays) {
  EXPECT_EQ(icon_size(48, 1.0), 10);
  EXPECT_EQ(icon_size(34, 1.0), 7);
  // Three of the six entries draw something: "recommended", "blocked" and "swap". The break
  // column, the unknown kind and a day outside the layout must be passed over without an error and
  // without being counted.
  const std::map<std::pair<std::string, std::string>, std::string> kinds{
      {{"mon", "P1"}, "recommended"}, {{"mon", "P2"}, "blocked"}, {{"mon", "R"}, "valid"},
      {{"mon", "P3"}, "unknown"},     {{"tue", "P1"}, "swap"},    {{"sun", "P1"}, "valid"}};
  const auto one = target_items(layout, {0}, kinds, 12, 2, 3);
  EXPECT_EQ(one.count, 3);
  // recommended: fill, check, outline; blocked: fill, outline, square, icon; swap: outline, square, icon
  EXPECT_EQ(one.items.size(), 3u + 4u + 3u);
  // Options are compared by position, so the order in which the fill's options are written matters
  // here.
  EXPECT_EQ(one.items[0].options[2], (std::pair<std::string, std::string>{"-stipple", "gray50"}));
  EXPECT_EQ(one.items[1].type, "line");
  // Six coordinates are three points, the two strokes of the check mark.
  EXPECT_EQ(one.items[1].coords.size(), 6u);
  const auto two = target_items(layout, {0, 1}, kinds, 12, 2, 3);
  // The same three targets are repeated in each row given, so two rows make 6 and an empty set of
  // rows makes none.
  EXPECT_EQ(two.count, 6);
  EXPECT_EQ(target_items(layout, {}, kinds, 12, 2, 3).count, 0);

  // The ghost is a little smaller than the cells it stands for: 44 is 4 px under the row height of
  // 48.
  EXPECT_EQ(ghost_size(layout, 2), (std::pair<int, int>{76, 44}));
  const auto [fx, fy] = highlight_fractions(layout, layout.cell_box(1, "mon", "P2"));
  EXPECT_EQ(*fx, 0.0);
  EXPECT_EQ(*fy, 0.0);
  const auto [gx, gy] = highlight_fractions(layout, layout.cell_box(1, "tue", "P4"));
  // The view is placed 80 px before the target column, as a fraction of the total width. Near the
  // left edge that would fall below zero, so Monday's P2 gives 0.
  EXPECT_DOUBLE_EQ(*gx, (layout.column("tue", "P4").x - 80.0) / layout.total_width);
  EXPECT_DOUBLE_EQ(*gy, 0.0);
}

}  // namespace canvas_grid_logic_test
