// The availability grid without a display: geometry, editing, hover texts, marks and drawing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "core/base/text.hpp"
#include "core/i18n/i18n.hpp"
#include "ui/look/colors.hpp"
#include "ui/look/palette.hpp"
#include "ui/widgets/availability_grid_logic.hpp"

namespace availability_grid_logic_test {

using namespace ui::widgets::availability_grid;
using core::i18n::t;
using ui::palette::TOKENS;

core::Ref<core::Period> period(std::string id, bool is_break = false, std::string label = {}) {
  return core::make_ref(core::Period{.id = std::move(id), .order = 0, .label = std::move(label),
                                     .start_time = "08:00", .end_time = "08:45", .is_break = is_break});
}

// Six teaching periods and two breaks: P1 P2 P3 R1 P4 P5 R2 P6, numbered 1 to 6.
Rows six_and_two() {
  return {{period("P1"), period("P2"), period("P3"), period("R1", true), period("P4"), period("P5"),
           period("R2", true, "Lunch"), period("P6")},
          {{"P1", 1}, {"P2", 2}, {"P3", 3}, {"P4", 4}, {"P5", 5}, {"P6", 6}}};
}

const std::vector<std::string> WEEK{"mon", "tue", "wed", "thu", "fri"};

Slot s(const char* day, const char* p) { return {day, p}; }

struct Recorder {
  std::vector<SlotTexts> changes;
  std::vector<std::vector<Slot>> reasons;
  std::vector<std::optional<Slot>> selects;
  std::vector<std::pair<Slot, int>> picks;
  int redraws = 0;
  std::vector<int> heights;
};

// Text widths: `per_point` pixels a code point (or the fixed `fixed` when set); lines 12 high.
struct Metrics {
  int per_point = 7;
  int fixed = -1;
  int small = -1;  // a fixed width for the role "small" only
};

Fonts fonts(const Metrics& m = {}) {
  return {[m](std::string_view role, std::string_view text) {
            if (m.fixed >= 0) return m.fixed;
            if (m.small >= 0 && role == "small") return m.small;
            return m.per_point * static_cast<int>(core::text::length(text));
          },
          [](std::string_view) { return 12; }};
}

GridModel make(Recorder& r, const Metrics& m = {}, bool reasons = true, bool describe = false) {
  Callbacks cb;
  cb.on_change = [&r](const SlotTexts& b) { r.changes.push_back(b); };
  if (reasons) cb.on_reason = [&r](const std::vector<Slot>& slots) { r.reasons.push_back(slots); };
  cb.on_select = [&r](const std::optional<Slot>& slot) { r.selects.push_back(slot); };
  cb.on_pick = [&r](const Slot& slot, int part) { r.picks.emplace_back(slot, part); };
  if (describe) cb.describe = [](const Slot& start) { return "about " + start.day + " " + start.period; };
  return GridModel(cb, fonts(m), ui::widgets::availability_grid::Host{[&r] { ++r.redraws; }, [&r](int h) { r.heights.push_back(h); }});
}

class AvailabilityGridModel : public ::testing::Test {
 protected:
  void SetUp() override { core::i18n::set_language("en"); }
};

std::vector<Item> with_tag(const std::vector<Item>& items, std::string_view tag) {
  std::vector<Item> out;
  for (const auto& i : items)
    if (i.tag == tag) out.push_back(i);
  return out;
}

// The centre of a slot's box.
std::pair<double, double> centre(const GridModel& g, const Slot& slot) {
  const Box b = g.cell_box(slot.day, slot.period);
  return {(b.x0 + b.x1) / 2, (b.y0 + b.y1) / 2};
}

TEST_F(AvailabilityGridModel, RowHeightsFollowTheCanvasHeight) {
  Recorder r;
  GridModel g = make(r);
  g.set_data(WEEK, six_and_two(), {});
  EXPECT_EQ(g.wanted_height(), 119);
  EXPECT_EQ(r.heights, std::vector<int>{119});
  EXPECT_EQ(g.row_px(), 15);
  auto spans = g.row_spans();
  EXPECT_EQ(spans[0], std::make_pair(20, 15));
  EXPECT_EQ(spans[3], std::make_pair(65, 4));  // the first break
  EXPECT_EQ(spans.back().first + spans.back().second, 118);

  g.size.height = 300;
  EXPECT_EQ(g.row_px(), 43);
  EXPECT_EQ(g.row_spans()[3].second, 8);

  Periods one{period("P1")};
  for (int i = 0; i < 10; ++i) one.push_back(period("R" + std::to_string(i), true));
  g.size.height = 1;
  g.set_data(WEEK, {one}, {});
  EXPECT_EQ(g.wanted_height(), 76);
  EXPECT_EQ(g.row_px(), 18);
  spans = g.row_spans();
  EXPECT_EQ(spans.back().first + spans.back().second, 78);  // past the canvas: nothing corrects it

  g.set_data(WEEK, {}, {});
  EXPECT_EQ(g.wanted_height(), 21);
  EXPECT_EQ(g.label_width(), 90);
  EXPECT_TRUE(g.row_spans().empty());
}

// Holding the keyboard's focus, in either mode and with or without days to show, the grid draws a
// ring round all it shows in the text colour, last, over the cells; without the focus none.
TEST_F(AvailabilityGridModel, TheFocusShowsAsARingRoundTheGrid) {
  Recorder r;
  GridModel g = make(r);
  g.size.width = 600;
  g.size.height = 200;
  for (const bool filled : {true, false}) {
    g.set_data(WEEK, filled ? six_and_two() : ui::widgets::availability_grid::Rows{}, {});
    for (const std::string_view mode : {ui::widgets::availability_grid::VIEW, ui::widgets::availability_grid::EDIT}) {
      SCOPED_TRACE(std::string(filled ? "a week, " : "no periods, ") + std::string(mode));
      g.set_mode(mode);
      EXPECT_TRUE(with_tag(g.draw_items(false), "focus").empty());
      const auto items = g.draw_items(true);
      const auto ring = with_tag(items, "focus");
      ASSERT_EQ(ring.size(), 1u);
      EXPECT_EQ(items.back(), ring.front());
      EXPECT_EQ(ring.front().type, "rectangle");
      EXPECT_EQ(ring.front().option("-outline"), TOKENS.text);
      EXPECT_EQ(ring.front().coords[0], 0);
      EXPECT_EQ(ring.front().coords[1], 0);
      EXPECT_GT(ring.front().coords[2], 100);
      EXPECT_GT(ring.front().coords[3], 20);
    }
  }
}

TEST_F(AvailabilityGridModel, HitTestingOverColumnsRowsAndHeaders) {
  Recorder r;
  GridModel g = make(r, {.fixed = 120});
  g.set_data(WEEK, six_and_two(), {});
  g.size.width = 600;
  EXPECT_EQ(g.label_width(), 134);
  EXPECT_EQ(g.columns(), std::make_pair(134, 93.0));
  const double y = 25;  // inside P1
  struct Case {
    double x, y;
    Hit hit;
  };
  const Case cases[] = {
      {134, y, {"cell", "mon", "P1"}},
      {133.9, y, {"period", std::nullopt, "P1"}},
      {227, y, {"cell", "tue", "P1"}},
      {226.9, y, {"cell", "mon", "P1"}},
      {150, 35, {"cell", "mon", "P2"}},  // the bottom edge of P1 belongs to P2
      {150, 66, {"cell", "mon", "R1"}},  // a break row is hit like any other
      {150, 5, {"day", "mon", std::nullopt}},
      {10, 5, {"none"}},
      {599, y, {"none"}},    // right of the last day
      {150, 500, {"none"}},  // below the last row
  };
  for (const auto& c : cases) EXPECT_EQ(g.hit(c.x, c.y), c.hit) << c.x << "," << c.y;
  EXPECT_EQ(g.cell_box("tue", "P2", 1), (Box{227, 35, 320, 50}));
  EXPECT_EQ(g.cell_box("tue", "P6", 4), (Box{227, 103, 320, 118}));  // past the last row
  EXPECT_THROW(g.cell_box("sun", "P1"), std::out_of_range);

  // A canvas no wider than the label column has no day to hit, and no part to divide.
  g.size.width = 100;
  g.size.configured_width = 100;
  g.set_data(WEEK, six_and_two(), {}, {}, {{s("mon", "P1"), GridCell{{{"A"}, {"B"}}}}});
  EXPECT_EQ(g.hit(150, y), Hit{"none"});
  EXPECT_EQ(g.hit(50, y), (Hit{"period", std::nullopt, "P1"}));
  EXPECT_EQ(g.pick_at(s("mon", "P1"), 150), std::nullopt);

  // No days: the label column still answers.
  g.set_data({}, six_and_two(), {});
  EXPECT_EQ(g.hit(50, y), (Hit{"period", std::nullopt, "P1"}));
  EXPECT_EQ(g.hit(300, 5), Hit{"none"});
}

TEST_F(AvailabilityGridModel, PartsAreEqualStripsOfTheWholeLesson) {
  Recorder r;
  GridModel g = make(r, {.fixed = 120});
  g.size.width = 600;
  const GridCell one{{{"A"}}};
  const GridCell five{{{"A"}, {"B"}, {"C"}, {"D"}, {"E"}}, 2};
  g.set_data(WEEK, six_and_two(), {}, {}, {{s("mon", "P1"), one}, {s("tue", "P1"), five}});
  EXPECT_EQ(g.pick_at(s("mon", "P1"), 200), (Pick{s("mon", "P1"), 0}));
  // tue spans x 227..320 in three strips of 31.
  struct Case {
    double x;
    int part;
  };
  for (const Case c : {Case{100, 0}, Case{227, 0}, Case{258.5, 1}, Case{290, 2}, Case{319, 2}, Case{900, 2}})
    EXPECT_EQ(g.pick_at(s("tue", "P2"), c.x), (Pick{s("tue", "P1"), c.part})) << c.x;  // the second row too
  EXPECT_EQ(g.pick_at(s("wed", "P1"), 400), std::nullopt);                            // no lesson
}

// Lessons whose periods overlap on a day stand side by side, each over its own rows, whether they
// start together or apart; a lane freed is taken again, and lessons that do not overlap keep the
// whole column.
TEST_F(AvailabilityGridModel, OverlappingLessonsShareTheColumnInLanes) {
  Recorder r;
  GridModel g = make(r, {.fixed = 40});
  g.size.width = 600;
  const auto part = [](const char* text, int span) {
    CellPart p{text};
    p.span = span;
    return p;
  };
  struct Drawn {
    Slot start;
    int part;
    const char* first;
    int rows, lane, lanes;
  };
  struct Case {
    const char* name;
    Cells cells;
    std::vector<Drawn> drawn;
  };
  const Case cases[] = {
      {"one starts inside another",
       {{s("tue", "P1"), GridCell{{part("A", 2)}, 2}}, {s("tue", "P2"), GridCell{{part("B", 2)}, 2}}},
       {{s("tue", "P1"), 0, "P1", 2, 0, 2}, {s("tue", "P2"), 0, "P2", 2, 1, 2}}},
      {"same start, own lengths",
       {{s("mon", "P1"), GridCell{{part("A", 1), part("B", 3)}, 3}}},
       {{s("mon", "P1"), 0, "P1", 1, 0, 2}, {s("mon", "P1"), 1, "P1", 3, 1, 2}}},
      {"a freed lane is taken again",
       {{s("mon", "P1"), GridCell{{part("A", 3), part("B", 1)}, 3}}, {s("mon", "P2"), GridCell{{part("C", 1)}}}},
       {{s("mon", "P1"), 0, "P1", 3, 0, 2}, {s("mon", "P1"), 1, "P1", 1, 1, 2}, {s("mon", "P2"), 0, "P2", 1, 1, 2}}},
      {"one after another, and on other days",
       {{s("mon", "P1"), GridCell{{part("A", 1)}}}, {s("mon", "P2"), GridCell{{part("B", 2)}, 2}},
        {s("tue", "P2"), GridCell{{{"C"}}, 2}}},
       {{s("mon", "P1"), 0, "P1", 1, 0, 1}, {s("mon", "P2"), 0, "P2", 2, 0, 1}, {s("tue", "P2"), 0, "P2", 2, 0, 1}}},
      {"over a break",
       {{s("wed", "P3"), GridCell{{part("A", 3)}, 3}}, {s("wed", "P4"), GridCell{{part("B", 1)}}}},
       {{s("wed", "P3"), 0, "P3", 3, 0, 2}, {s("wed", "P4"), 0, "P4", 1, 1, 2}}},
  };
  for (const Case& c : cases) {
    g.set_data(WEEK, six_and_two(), {}, {}, c.cells);
    const auto items = g.draw_items(false);
    const auto lessons = with_tag(items, "lesson");
    ASSERT_EQ(lessons.size(), c.drawn.size()) << c.name;
    for (std::size_t i = 0; i < c.drawn.size(); ++i) {
      const Drawn& d = c.drawn[i];
      const Box column = g.cell_box(d.start.day, d.first, d.rows);
      const double width = (column.x1 - column.x0) / d.lanes;
      const Box want{column.x0 + d.lane * width, column.y0, column.x0 + (d.lane + 1) * width, column.y1};
      EXPECT_EQ(g.part_box(d.start, d.part), want) << c.name << " " << i;
      EXPECT_EQ(lessons[i].coords, (std::vector<double>{want.x0, want.y0, want.x1, want.y1})) << c.name << " " << i;
      // The part answers a press anywhere in its own box.
      EXPECT_EQ(g.pick_at({d.start.day, d.first}, want.x0 + 1), (Pick{d.start, d.part})) << c.name << " " << i;
    }
  }

  // More lanes than are drawn: the part left out is counted where its cell starts.
  g.set_data(WEEK, six_and_two(), {}, {},
             {{s("thu", "P1"), GridCell{{part("A", 2), part("B", 2), part("C", 2)}, 2}},
              {s("thu", "P2"), GridCell{{part("D", 1)}}}});
  const auto items = g.draw_items(false);
  EXPECT_EQ(with_tag(items, "lesson").size(), 3u);
  EXPECT_EQ(g.part_box(s("thu", "P2"), 0), std::nullopt);
  const auto more = std::find_if(items.begin(), items.end(), [](const Item& i) {
    return i.option("-text") == t("availability.more", {{"count", 1}});
  });
  ASSERT_NE(more, items.end());
  EXPECT_EQ(more->coords[1], g.cell_box("thu", "P2").y0 + 2);
}

// Side by side lessons are picked, described, selected and highlighted one by one.
TEST_F(AvailabilityGridModel, SideBySideLessonsArePickedOneByOne) {
  Recorder d;
  GridModel g = make(d, {.fixed = 40}, true, true);
  g.size.width = 600;
  CellPart a{"A"}, b{"B"};
  a.span = b.span = 2;
  g.set_data(WEEK, six_and_two(), {}, {}, {{s("tue", "P1"), GridCell{{a}, 2}}, {s("tue", "P2"), GridCell{{b}, 2}}});
  g.set_mode(VIEW);
  const Box left = *g.part_box(s("tue", "P1"), 0), right = *g.part_box(s("tue", "P2"), 0);
  const double y = (right.y0 + left.y1) / 2;  // the row both cover
  EXPECT_EQ(g.motion_text(left.x0 + 2, y), "about tue P1");
  EXPECT_EQ(g.motion_text(right.x1 - 2, y), "about tue P2");
  g.press(left.x0 + 2, y);
  EXPECT_EQ(g.selected(), s("tue", "P1"));
  g.press(right.x1 - 2, y);
  EXPECT_EQ(g.selected(), s("tue", "P2"));
  EXPECT_EQ(d.picks, (std::vector<std::pair<Slot, int>>{{s("tue", "P1"), 0}, {s("tue", "P2"), 0}}));
  // The selection outlines the lesson picked, the glow the part asked for.
  g.set_highlight({{s("tue", "P1"), {0}}});
  const auto items = g.draw_items(false);
  const auto selection = with_tag(items, "selection");
  ASSERT_EQ(selection.size(), 1u);
  EXPECT_EQ(selection[0].coords, (std::vector<double>{right.x0 + 1, right.y0 + 1, right.x1 - 1, right.y1 - 1}));
  const auto glow = with_tag(items, "glow");
  ASSERT_EQ(glow.size(), 2u);
  EXPECT_EQ(glow[0].coords, (std::vector<double>{left.x0 + 1, left.y0 + 1, left.x1 - 1, left.y1 - 1}));
  // A slot only one of them covers is that one's.
  EXPECT_EQ(g.start_of(s("tue", "P3")), s("tue", "P2"));
  EXPECT_EQ(g.start_of(s("tue", "P2")), s("tue", "P2"));
}

TEST_F(AvailabilityGridModel, CutDropsWholeCodePointsAndTrailingBlanks) {
  const auto by_point = [](std::string_view s) { return 7 * static_cast<int>(core::text::length(s)); };
  const auto by_byte = [](std::string_view s) { return 7 * static_cast<int>(s.size()); };
  struct Case {
    std::string text;
    int room;
    bool bytes;
    std::string expected;
  };
  const Case cases[] = {
      {"abc", 21, false, "abc"},                         // an exact fit stays whole
      {" abc ", 35, false, " abc "},                     // not even stripped
      {"abcdef", 35, false, "abcd…"},
      {"abcdef", 5, false, ""},                          // no room for the ellipsis
      {"ab \u00a0cd", 35, false, "ab…"},                 // blank and no-break space stripped
      {"a\u00f1\U0001F600b", 50, true, "a\u00f1…"},     // never inside a code point
      {"   xyz", 28, false, "…"},
  };
  for (const auto& c : cases) {
    const std::string got = GridModel::cut(c.text, c.bytes ? std::function<int(std::string_view)>(by_byte) : by_point,
                                           c.room);
    EXPECT_EQ(got, c.expected) << c.text << " / " << c.room;
    EXPECT_TRUE(core::text::is_valid_utf8(got));
  }
}

// A teaching row shows the number its owner gives it (the school day numbers a level's own periods
// among that level's, not by their place in the week), or its id when it has none.
TEST_F(AvailabilityGridModel, RowLabelsNumberTeachingPeriodsAndNameBreaks) {
  Recorder r;
  GridModel g = make(r, {.per_point = 1});
  Rows rows = six_and_two();
  rows.periods.push_back(period("X", true));
  rows.numbers = {{"P1", 1}, {"P2", 2}, {"P3", 3}, {"P4", 3}, {"P5", 4}};
  g.set_data(WEEK, rows, {});
  const auto label = [](const std::string& name) {
    return t("availability.period_label", {{"name", name}, {"start", "08:00"}, {"end", "08:45"}});
  };
  const std::vector<std::pair<std::size_t, std::string>> cases{
      {4, label(t("school_day.short", {{"number", 3}}))},
      {5, label(t("school_day.short", {{"number", 4}}))},
      {7, label("P6")},
      {6, label("Lunch")},
      {8, label(t("matrix.break_label"))},
  };
  std::vector<std::string> drawn;
  for (const Item& item : g.draw_items(false))
    if (item.tag == "label") drawn.push_back(item.option("-text"));
  for (const auto& [row, text] : cases) {
    SCOPED_TRACE(rows.periods[row]->id);
    EXPECT_EQ(g.period_text(*rows.periods[row]), text);
    if (!rows.periods[row]->is_break) {
      EXPECT_NE(std::find(drawn.begin(), drawn.end(), text), drawn.end());
    }
  }
}

TEST_F(AvailabilityGridModel, SetDataCopiesCoversAndDropsWhatIsGone) {
  Recorder r;
  GridModel g = make(r);
  SlotTexts blocked{{s("mon", "P1"), "x"}};
  const Cells cells{{s("mon", "P3"), GridCell{{{"A"}}, 2}},   // covers the break below it
                    {s("tue", "P5"), GridCell{{{"B"}}, 5}},   // runs past the end: P5 R2 P6
                    {s("tue", "P6"), GridCell{{{"C"}}}},      // later: wins P6
                    {s("wed", "Z9"), GridCell{{{"D"}}}},      // not a period: covers nothing
                    {s("thu", "P1"), GridCell{{{"E"}}, 0}}};  // span 0 counts as 1
  g.set_data(WEEK, six_and_two(), blocked, {s("fri", "P1")}, cells, {{s("wed", "P2"), "Closed: school"}});
  blocked.insert_or_assign(s("tue", "P1"), "");
  EXPECT_EQ(g.blocked().size(), 1u);
  EXPECT_EQ(g.start_of(s("mon", "R1")), s("mon", "P3"));
  EXPECT_EQ(g.start_of(s("mon", "P4")), s("mon", "P4"));
  EXPECT_EQ(g.start_of(s("tue", "R2")), s("tue", "P5"));
  EXPECT_EQ(g.start_of(s("tue", "P6")), s("tue", "P6"));
  EXPECT_EQ(g.start_of(s("thu", "P1")), s("thu", "P1"));
  EXPECT_EQ(g.start_of(s("thu", "P2")), s("thu", "P2"));
  EXPECT_EQ(g.in_use().size(), 6u);  // mon P3 R1, tue P5 R2 P6, thu P1
  EXPECT_TRUE(g.locked().count(s("wed", "P2")));
  EXPECT_FALSE(g.is_editable(s("wed", "P2")));
  EXPECT_FALSE(g.is_editable(s("fri", "P1")));
  EXPECT_FALSE(g.is_editable(s("mon", "R1")));
  EXPECT_TRUE(g.is_editable(s("mon", "P3")));  // lessons do not lock
  EXPECT_EQ(g.editable().size(), 5u * 6 - 2);

  // A focus that becomes locked, and a selection whose period goes, are dropped; a break stays.
  g.set_mode(EDIT);
  g.move_focus(0, 0);
  EXPECT_EQ(g.focus(), s("mon", "P1"));
  g.set_mode(VIEW);
  g.select(s("thu", "R2"));
  g.set_data(WEEK, six_and_two(), {}, {s("mon", "P1")});
  EXPECT_EQ(g.focus(), std::nullopt);
  EXPECT_EQ(g.selected(), s("thu", "R2"));
  Rows fewer = six_and_two();
  fewer.periods.erase(fewer.periods.begin() + 6);
  g.set_data(WEEK, fewer, {});
  EXPECT_EQ(g.selected(), std::nullopt);

  g.set_mode("paint");
  EXPECT_EQ(g.mode(), VIEW);
  g.enabled = false;
  g.set_mode(EDIT);
  EXPECT_EQ(g.cursor(), "");
  g.enabled = true;
  EXPECT_EQ(g.cursor(), "");  // only set_mode follows `enabled`
  g.set_mode(EDIT);
  EXPECT_EQ(g.cursor(), "hand2");
}

// An edit-mode grid of the week and its clickable points.
class AvailabilityGridEditing : public AvailabilityGridModel {
 protected:
  void SetUp() override {
    AvailabilityGridModel::SetUp();
    g.size.width = 600;
    g.set_data(WEEK, six_and_two(), {{s("fri", "P1"), "course"}}, {s("wed", "P1")});
    g.set_mode(EDIT);
  }
  void press(const Slot& slot) {
    const auto [x, y] = centre(g, slot);
    g.press(x, y);
  }
  void drag(const Slot& slot) {
    const auto [x, y] = centre(g, slot);
    g.drag(x, y);
  }
  void right(const Slot& slot) {
    const auto [x, y] = centre(g, slot);
    g.right_click(x, y);
  }
  Recorder r;
  GridModel g = make(r, {.fixed = 120});
};

TEST_F(AvailabilityGridEditing, AStrokePaintsOnceAndReportsAtRelease) {
  press(s("mon", "P1"));
  for (const char* day : {"tue", "wed", "thu", "fri", "thu"}) drag(s(day, "P1"));  // wed locked, fri blocked
  drag(s("mon", "P2"));
  drag(s("mon", "R1"));
  g.drag(10, 5);  // outside: the stroke goes on
  EXPECT_TRUE(r.changes.empty());
  EXPECT_EQ(g.painting(), true);
  g.release();
  ASSERT_EQ(r.changes.size(), 1u);
  const std::vector<Slot> range{s("mon", "P1"), s("tue", "P1"), s("thu", "P1"), s("mon", "P2")};
  EXPECT_EQ(g.last_range(), range);
  EXPECT_EQ(r.changes[0].at(s("fri", "P1")), "course");
  int empty = 0;
  for (const auto& [slot, reason] : r.changes[0]) empty += reason.empty();
  EXPECT_EQ(empty, 4);
  EXPECT_EQ(g.focus(), s("mon", "P1"));
  g.release();  // a second release reports nothing
  EXPECT_EQ(r.changes.size(), 1u);

  // A stroke from a blocked cell frees, and leaves last_range empty.
  press(s("fri", "P1"));
  drag(s("tue", "P1"));
  drag(s("tue", "P2"));  // free: left alone
  g.release();
  ASSERT_EQ(r.changes.size(), 2u);
  EXPECT_FALSE(g.blocked().contains(s("fri", "P1")));
  EXPECT_FALSE(g.blocked().contains(s("tue", "P2")));
  EXPECT_TRUE(g.last_range().empty());

  // Presses on locked and break cells start nothing and keep the focus.
  for (const Slot& from : {s("wed", "P1"), s("tue", "R1")}) {
    press(from);
    drag(s("thu", "P4"));
    g.release();
  }
  EXPECT_EQ(r.changes.size(), 2u);
  EXPECT_EQ(g.focus(), s("fri", "P1"));

  // set_data between press and release ends the stroke silently.
  press(s("thu", "P4"));
  g.set_data(WEEK, six_and_two(), g.blocked());
  drag(s("thu", "P5"));
  g.release();
  EXPECT_EQ(r.changes.size(), 2u);
}

// A cancelled stroke leaves the week as it found it, reasons and all, and its release reports
// nothing; one that only passed over cells it could not change also redraws nothing.
TEST_F(AvailabilityGridEditing, ACancelledStrokePutsEveryCellBackAndReportsNothing) {
  const SlotTexts before = g.blocked();
  for (const Slot& from : {s("mon", "P1"), s("fri", "P1")}) {  // painting, then freeing "course"
    press(from);
    drag(s("thu", "P1"));
    drag(s("mon", "P2"));
    ASSERT_NE(g.blocked(), before) << from.day;
    g.cancel_stroke();
    EXPECT_EQ(g.blocked(), before) << from.day;
    EXPECT_EQ(g.painting(), std::nullopt) << from.day;
    drag(s("tue", "P1"));  // the rest of the gesture paints nothing
    g.release();
    EXPECT_EQ(g.blocked(), before) << from.day;
  }
  EXPECT_TRUE(r.changes.empty());
  g.cancel_stroke();  // none running
  EXPECT_EQ(g.blocked(), before);
}

TEST_F(AvailabilityGridEditing, HeadersBlockWhenAnyIsFreeAndFreeWhenAllAreBlocked) {
  g.set_reason({s("fri", "P1")}, "r");
  r.changes.clear();
  g.set_data(WEEK, six_and_two(), {{s("mon", "P2"), "keep"}}, {s("mon", "P4")});
  g.press(150, 5);  // the Monday header
  ASSERT_EQ(r.changes.size(), 1u);
  EXPECT_EQ(g.blocked().at(s("mon", "P2")), "keep");
  const std::vector<Slot> fresh{s("mon", "P1"), s("mon", "P3"), s("mon", "P5"), s("mon", "P6")};
  EXPECT_EQ(g.last_range(), fresh);
  EXPECT_EQ(g.blocked().size(), 5u);
  g.press(150, 5);
  ASSERT_EQ(r.changes.size(), 2u);
  EXPECT_TRUE(g.blocked().empty());
  EXPECT_TRUE(g.last_range().empty());

  g.press(50, 66);  // the label of a break row
  EXPECT_EQ(r.changes.size(), 2u);
  g.press(50, 25);  // the label of P1: every day but locked ones
  EXPECT_EQ(g.last_range().size(), 5u);

  g.enabled = false;
  g.press(150, 5);
  g.toggle_focused();
  EXPECT_EQ(r.changes.size(), 3u);
  g.enabled = true;
  g.set_mode(VIEW);
  g.press(150, 5);
  EXPECT_EQ(r.changes.size(), 3u);
}

TEST_F(AvailabilityGridEditing, ReasonsAskForTheLastRangeOrOneSlot) {
  press(s("mon", "P1"));
  drag(s("tue", "P1"));
  g.release();
  right(s("tue", "P1"));
  right(s("fri", "P1"));
  right(s("thu", "P1"));  // free: nothing
  ASSERT_EQ(r.reasons.size(), 2u);
  EXPECT_EQ(r.reasons[0], (std::vector<Slot>{s("mon", "P1"), s("tue", "P1")}));
  EXPECT_EQ(r.reasons[1], std::vector<Slot>{s("fri", "P1")});

  g.set_reason({s("thu", "P1"), s("thu", "P2")}, "none blocked");
  EXPECT_EQ(r.changes.size(), 2u);  // told all the same
  EXPECT_EQ(r.changes.back(), g.blocked());
  g.set_reason(r.reasons[0], "  trip ");
  EXPECT_EQ(g.blocked().at(s("tue", "P1")), "  trip ");

  g.edit_reason(g.focus());  // F2 on the focused slot of the range
  EXPECT_EQ(r.reasons.back().size(), 2u);
  g.set_mode(VIEW);
  right(s("fri", "P1"));
  g.enabled = false;
  g.set_mode(EDIT);
  right(s("fri", "P1"));
  EXPECT_EQ(r.reasons.size(), 3u);

  Recorder quiet;
  GridModel none = make(quiet, {}, false);
  none.set_data(WEEK, six_and_two(), {{s("mon", "P1"), ""}});
  none.set_mode(EDIT);
  none.edit_reason(s("mon", "P1"));  // no on_reason: nothing to ask
  EXPECT_TRUE(quiet.reasons.empty());
}

// A reload of the same week keeps the painted range; forget_marks (another entity's week next)
// drops the range, the selection and the focus, and a stroke under way reports nothing.
TEST_F(AvailabilityGridEditing, MarksStayOverAReloadAndGoWithForgetMarks) {
  press(s("mon", "P1"));
  drag(s("mon", "P2"));
  drag(s("mon", "P3"));
  g.release();
  const std::vector<Slot> range{s("mon", "P1"), s("mon", "P2"), s("mon", "P3")};
  g.set_data(WEEK, six_and_two(), g.blocked(), {s("wed", "P1")});
  ASSERT_EQ(g.last_range(), range);
  right(s("mon", "P2"));
  ASSERT_EQ(r.reasons.size(), 1u);
  EXPECT_EQ(r.reasons[0], range);

  g.forget_marks();
  g.set_data(WEEK, six_and_two(), {{s("mon", "P2"), "other"}, {s("mon", "P3"), ""}});
  EXPECT_TRUE(g.last_range().empty());
  EXPECT_EQ(g.focus(), std::nullopt);
  right(s("mon", "P2"));
  ASSERT_EQ(r.reasons.size(), 2u);
  EXPECT_EQ(r.reasons[1], std::vector<Slot>{s("mon", "P2")});

  const auto changes = r.changes.size();
  press(s("tue", "P1"));
  drag(s("tue", "P2"));
  g.forget_marks();
  g.release();
  EXPECT_EQ(g.painting(), std::nullopt);
  EXPECT_EQ(r.changes.size(), changes);

  g.set_mode(VIEW);
  g.select(s("thu", "P2"));
  g.forget_marks();
  EXPECT_EQ(g.selected(), std::nullopt);
}

// A reload that puts a lesson over the selected slot selects that lesson from its start; one that
// takes the lesson away leaves the slot selected.
TEST_F(AvailabilityGridEditing, AReloadMovesTheSelectionToTheLessonOverIt) {
  g.set_mode(VIEW);
  g.select(s("tue", "P3"));
  const Cells doubled{{s("tue", "P2"), GridCell{{{"A"}}, 2}}};
  g.set_data(WEEK, six_and_two(), {}, {}, doubled);
  EXPECT_EQ(g.selected(), s("tue", "P2"));
  const Cells moved{{s("tue", "P1"), GridCell{{{"A"}}, 2}}};
  g.set_data(WEEK, six_and_two(), {}, {}, moved);
  EXPECT_EQ(g.selected(), s("tue", "P1"));
  g.set_data(WEEK, six_and_two(), {});
  EXPECT_EQ(g.selected(), s("tue", "P1"));
}

TEST_F(AvailabilityGridEditing, ArrowsPlaceThenWrapAndSpaceToggles) {
  g.set_data(WEEK, six_and_two(), {}, {s("mon", "P1")});
  g.move_focus(1, 0);  // the first only places
  EXPECT_EQ(g.focus(), s("tue", "P1"));
  struct Step {
    int dx, dy;
    Slot focus;
  };
  const Step steps[] = {
      {-1, 0, s("fri", "P1")},  // wraps, skipping the locked Monday
      {1, 0, s("tue", "P1")},   {0, -1, s("tue", "P6")},
      {0, -1, s("tue", "P5")},  // over the break
      {0, -1, s("tue", "P4")},  {0, 1, s("tue", "P5")},
  };
  for (const auto& st : steps) {
    g.move_focus(st.dx, st.dy);
    EXPECT_EQ(g.focus(), st.focus) << st.dx << "," << st.dy;
  }
  g.toggle_focused();
  EXPECT_TRUE(g.blocked().contains(s("tue", "P5")));
  EXPECT_EQ(g.last_range(), std::vector<Slot>{s("tue", "P5")});
  g.toggle_focused();
  EXPECT_FALSE(g.blocked().contains(s("tue", "P5")));
  EXPECT_TRUE(g.last_range().empty());
  EXPECT_EQ(r.changes.size(), 2u);

  // The only editable slot of its row keeps the focus.
  g.set_data({"mon"}, {{period("P1"), period("P2")}}, {}, {s("mon", "P2")});
  g.move_focus(0, 0);
  g.move_focus(0, 1);
  EXPECT_EQ(g.focus(), s("mon", "P1"));
}

TEST_F(AvailabilityGridEditing, ViewModeSelectsLessonsAndPicksParts) {
  const Cells cells{{s("mon", "P2"), GridCell{{{"A"}, {"B"}}, 2}}};
  g.set_data(WEEK, six_and_two(), {}, {s("wed", "P2")}, cells);
  g.set_mode(VIEW);
  const Box b = g.cell_box("mon", "P2", 2);
  g.press(b.x1 - 2, b.y1 - 2);  // the second row, right part
  EXPECT_EQ(g.selected(), s("mon", "P2"));
  ASSERT_EQ(r.picks.size(), 1u);
  EXPECT_EQ(r.picks[0], std::make_pair(s("mon", "P2"), 1));
  EXPECT_EQ(r.selects.back(), s("mon", "P2"));

  g.move_focus(0, 1);
  EXPECT_EQ(g.selected(), s("mon", "P4"));  // from the lesson's last row, over the break
  g.move_focus(0, -1);
  EXPECT_EQ(g.selected(), s("mon", "P2"));  // back on the lesson's start
  g.move_focus(1, 0);
  g.move_focus(1, 0);
  EXPECT_EQ(g.selected(), s("wed", "P2"));  // view mode does not skip locked slots
  EXPECT_EQ(r.picks.size(), 1u);

  const auto selects = r.selects.size();
  g.clear_selection();
  EXPECT_EQ(g.selected(), std::nullopt);
  EXPECT_EQ(r.selects.size(), selects);
  g.press(150, 5);  // a header does nothing in view mode
  EXPECT_EQ(r.selects.size(), selects);
}

TEST_F(AvailabilityGridModel, HoverTexts) {
  Recorder r;
  GridModel g = make(r, {.fixed = 120});
  g.size.width = 600;
  const Cells cells{{s("mon", "P1"), GridCell{{{"A"}}, 2}}};
  g.set_data(WEEK, six_and_two(), {{s("tue", "P1"), ""}, {s("tue", "P2"), "trip"}, {s("tue", "R1"), ""}}, {}, cells,
             {{s("wed", "P1"), "Closed: a: b"}, {s("wed", "P2"), "plain"}});
  EXPECT_EQ(g.tooltip_text(s("wed", "P1")), "Closed: a: b");
  EXPECT_EQ(g.closed_label(s("wed", "P1")), "a: b");
  EXPECT_EQ(g.closed_label(s("wed", "P2")), "plain");
  EXPECT_EQ(g.tooltip_text(s("thu", "P1")), "");
  EXPECT_EQ(g.tooltip_text(s("mon", "P2")), "");  // a lesson without describe nor block
  EXPECT_EQ(g.tooltip_text(s("tue", "P1")), t("availability.blocked"));
  EXPECT_EQ(g.tooltip_text(s("tue", "P2")), t("availability.blocked_reason", {{"reason", "trip"}}));
  const auto break_tip = t("availability.break_tip", {{"name", t("matrix.break_label")}, {"start", "08:00"},
                                                      {"end", "08:45"}});
  EXPECT_EQ(g.motion_text(300, 66), break_tip);  // a blocked break cell
  EXPECT_EQ(g.motion_text(50, 66), break_tip);   // its label
  EXPECT_EQ(g.motion_text(50, 25), "");          // a teaching label
  EXPECT_EQ(g.motion_text(150, 5), "");

  Recorder d;
  GridModel described = make(d, {.fixed = 120}, true, true);
  described.size.width = 600;
  described.set_data(WEEK, six_and_two(), {{s("tue", "P2"), "trip"}}, {}, cells);
  EXPECT_EQ(described.tooltip_text(s("mon", "P2")), "about mon P1");
  EXPECT_EQ(described.tooltip_text(s("tue", "P2")), "about tue P2");
}

TEST_F(AvailabilityGridModel, HighlightComparesByValue) {
  Recorder r;
  GridModel g = make(r);
  g.set_data(WEEK, six_and_two(), {});
  const int base = r.redraws;
  g.set_highlight({{s("mon", "P1"), {0, 1}}, {s("tue", "P1"), {2}}});
  EXPECT_EQ(r.redraws, base + 1);
  g.set_highlight({{s("tue", "P1"), {2}}, {s("mon", "P1"), {1, 0}}});
  EXPECT_EQ(r.redraws, base + 1);
  g.set_highlight({});
  EXPECT_EQ(r.redraws, base + 2);
  EXPECT_TRUE(g.highlight().empty());
}

// ---- drawing ------------------------------------------------------------------------------------

class AvailabilityGridDrawing : public AvailabilityGridModel {
 protected:
  void SetUp() override {
    AvailabilityGridModel::SetUp();
    g.size.width = 600;
    const Cells cells{{s("mon", "P1"), GridCell{{{"Math", "7A", "#1E88E5"}, {"Art"}, {"Bio"}, {"Chem"}, {"Drama"}}, 2, true}},
                      {s("thu", "P1"), GridCell{{{"Lang", "", std::string()}}}}};
    g.set_data(WEEK, six_and_two(),
               {{s("tue", "P1"), ""}, {s("tue", "P2"), "trip"}, {s("wed", "P1"), ""}, {s("mon", "P2"), ""}},
               {s("wed", "P1")}, cells, {{s("fri", "P1"), "Closed: holiday"}});
    g.set_highlight({{s("mon", "P1"), {1}}, {s("sun", "P1"), {0}}, {s("tue", "P3"), {0}}});
    g.set_flashing({{"mon", "P1", 2}, {"sat", "P1", 1}});
    g.select(s("mon", "P2"));
  }
  Recorder r;
  GridModel g = make(r, {.fixed = 40});
};

TEST_F(AvailabilityGridDrawing, LayersComeInTheirOrder) {
  const auto items = g.draw_items(false);
  const auto first = [&](std::string_view tag) {
    return std::find_if(items.begin(), items.end(), [&](const Item& i) { return i.tag == tag; }) - items.begin();
  };
  const auto last = [&](std::string_view tag) {
    return items.rend() - std::find_if(items.rbegin(), items.rend(), [&](const Item& i) { return i.tag == tag; }) - 1;
  };
  const std::vector<std::string_view> order{"cell", "separator", "lesson", "cross", "glow", "flash", "selection"};
  for (std::size_t i = 0; i + 1 < order.size(); ++i) EXPECT_LT(last(order[i]), first(order[i + 1])) << order[i];
  EXPECT_LT(last("closed"), first("separator"));
  EXPECT_LT(last("label"), first("separator"));
  EXPECT_EQ(items[0].type, "rectangle");  // the header band
  EXPECT_EQ(items[0].option("-fill"), TOKENS.surface_alt);
  EXPECT_EQ(items[1].option("-text"), t("day_header.mon"));

  EXPECT_EQ(with_tag(items, "glow").size(), 2u);  // the missing slots draw nothing
  EXPECT_EQ(with_tag(items, "flash").size(), 2u);
  EXPECT_TRUE(with_tag(items, "tick").empty());
  const auto selection = with_tag(items, "selection");
  ASSERT_EQ(selection.size(), 1u);
  const Box lesson = g.cell_box("mon", "P1", 2);  // mon P2 lies inside the two-row lesson
  EXPECT_EQ(selection[0].coords, (std::vector<double>{lesson.x0 + 1, lesson.y0 + 1, lesson.x1 - 1, lesson.y1 - 1}));
  EXPECT_EQ(selection[0].option("-outline"), TOKENS.primary);
}

TEST_F(AvailabilityGridDrawing, CellStatesAndMarkers) {
  const auto fill_of = [&](const std::vector<Item>& items, const Slot& slot) {
    const Box b = g.cell_box(slot.day, slot.period);
    const std::vector<double> want{b.x0, b.y0, b.x1, b.y1};
    for (const auto& i : items) {
      bool same = i.tag == "cell" && i.coords.size() == 4;
      for (std::size_t k = 0; same && k < 4; ++k) same = std::abs(i.coords[k] - want[k]) < 1e-9;
      if (same) return i.option("-fill");
    }
    return std::string("none");
  };
  const std::string shade = ui::colors::blend(TOKENS.bg, TOKENS.border, 0.55);
  auto items = g.draw_items(false);
  EXPECT_EQ(fill_of(items, s("tue", "P1")), ui::colors::blend(TOKENS.bg, TOKENS.danger, 0.2));
  EXPECT_EQ(fill_of(items, s("thu", "P2")), TOKENS.bg);
  EXPECT_EQ(fill_of(items, s("wed", "P1")), shade);  // blocked and locked
  EXPECT_EQ(fill_of(items, s("fri", "P1")), shade);
  EXPECT_EQ(fill_of(items, s("mon", "R1")), shade);
  // Crosses: tue P1, tue P2 and mon P2 (under the lesson, moved right); none on the locked wed P1.
  EXPECT_EQ(with_tag(items, "cross").size(), 6u);
  const auto dots = std::count_if(items.begin(), items.end(), [](const Item& i) { return i.type == "oval"; });
  EXPECT_EQ(dots, 1);
  const auto closed = with_tag(items, "closed");
  ASSERT_EQ(closed.size(), 1u);
  EXPECT_EQ(closed[0].option("-text"), "holiday");

  g.set_mode(EDIT);
  items = g.draw_items(false);
  EXPECT_EQ(fill_of(items, s("tue", "P1")), ui::colors::blend(TOKENS.bg, TOKENS.danger, 0.3));
  EXPECT_EQ(fill_of(items, s("thu", "P2")), ui::colors::blend(TOKENS.bg, TOKENS.success, 0.14));
  // One tick per free editable slot: 30 teaching slots, less 2 locked, less 3 blocked.
  EXPECT_EQ(with_tag(items, "tick").size(), 25u);
  EXPECT_TRUE(with_tag(items, "glow").empty());
  EXPECT_TRUE(with_tag(items, "flash").empty());
  EXPECT_TRUE(with_tag(items, "selection").empty());  // no focus, and the canvas is not focused
  g.move_focus(0, 0);
  EXPECT_TRUE(with_tag(g.draw_items(false), "selection").empty());
  const auto focused = with_tag(g.draw_items(true), "selection");
  ASSERT_EQ(focused.size(), 1u);
  EXPECT_EQ(focused[0].option("-outline"), TOKENS.text);

  g.set_mode(VIEW);  // both marks were kept
  items = g.draw_items(false);
  EXPECT_EQ(with_tag(items, "glow").size(), 2u);
  EXPECT_EQ(with_tag(items, "flash").size(), 2u);
  g.end_flash(true);
  EXPECT_TRUE(with_tag(g.draw_items(false), "flash").empty());
}

TEST_F(AvailabilityGridDrawing, LessonCells) {
  const auto items = g.draw_items(false);
  const auto lessons = with_tag(items, "lesson");
  ASSERT_EQ(lessons.size(), 4u);  // three parts of five, and one
  EXPECT_EQ(lessons[0].option("-fill"), ui::colors::blend(TOKENS.bg, "#1E88E5", 0.42));
  EXPECT_EQ(lessons[3].option("-fill"), ui::colors::blend(TOKENS.bg, TOKENS.neutral(), 0.42));
  const Box box = g.cell_box("mon", "P1", 2);
  EXPECT_DOUBLE_EQ(lessons[1].coords[0], box.x0 + (box.x1 - box.x0) / 3);

  const auto texts = with_tag(items, "lesson_text");
  // Two lines for Math (a 30-pixel lesson with a secondary text), one each for the rest.
  ASSERT_EQ(texts.size(), 5u);
  EXPECT_EQ(texts[0].font, "small_bold");
  EXPECT_EQ(texts[1].font, "small");
  EXPECT_EQ(texts[0].option("-fill"), ui::colors::text_color_for(ui::colors::blend(TOKENS.bg, "#1E88E5", 0.42)));
  const auto more = std::find_if(items.begin(), items.end(), [](const Item& i) {
    return i.option("-text") == t("availability.more", {{"count", 2}});
  });
  ASSERT_NE(more, items.end());
  EXPECT_EQ(more->option("-anchor"), "ne");
  const auto split = std::find_if(items.begin(), items.end(), [](const Item& i) { return i.tag == "split"; });
  ASSERT_NE(split, items.end());
  EXPECT_EQ(split - more, 1);  // the mark over the count, last of the cell
  EXPECT_EQ(split->type, "polygon");
  EXPECT_EQ(split->option("-fill"), TOKENS.accent);
}

TEST_F(AvailabilityGridModel, OneLineTextsKeepOrDropTheSecondary) {
  struct Case {
    int per_point;
    bool full_names;
    int small;  // the plain small font's width of any text
    std::string expected, font;
  };
  // One row of 15 pixels; a day column of (600 - 90 - 1) / 5 = 101.8: room 101.8 - 3 - 4, 94 whole pixels.
  const std::string whole = t("availability.cell_line", {{"text", "Math"}, {"secondary", "Group 7A"}});
  const Case cases[] = {
      {1, false, 40, whole, "small_bold"},
      {10, false, 200, "Math", "small_bold"},
      {10, true, 200, core::text::rstrip(core::text::left(whole, 8)) + "…", "small_bold"},
      {10, true, 40, whole, "small"},  // whole in the plain small font
  };
  for (const auto& c : cases) {
    Recorder r;
    GridModel g = make(r, {.per_point = c.per_point, .small = c.small});
    g.full_names = c.full_names;
    g.set_data(WEEK, six_and_two(), {}, {}, {{s("mon", "P1"), GridCell{{{"Math", "Group 7A", "#22C55E"}}}}});
    // The same day columns whatever the width of the period labels.
    g.size.width = 600 + g.label_width() - 90;
    const auto texts = with_tag(g.draw_items(false), "lesson_text");
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].option("-text"), c.expected) << c.per_point << c.full_names << c.small;
    EXPECT_EQ(texts[0].font, c.font) << c.per_point << c.full_names << c.small;
  }
}

// A lesson's text too wide for its cell takes its short form where that fits whole; a closed
// slot's reason shows only whole, on two lines where the row is high enough, else in the tip alone.
TEST_F(AvailabilityGridModel, TooWideTextsTakeTheirShortFormTwoLinesOrTheTip) {
  // Day columns of 102 pixels: a lesson's room 95, a reason's 94.
  struct Case {
    int canvas_height;
    std::string lesson, reason;
  };
  const Case cases[] = {
      {119, "3 sect.", ""},                 // rows of 15 pixels: one line
      {300, "3 sect.", "Early\ndismissal"},  // rows of 43 pixels: two lines of 12
  };
  for (const auto& c : cases) {
    Recorder r;
    GridModel g = make(r, {.per_point = 10});
    CellPart part{"3 sections"};
    part.short_text = "3 sect.";
    g.set_data(WEEK, six_and_two(), {}, {}, {{s("mon", "P1"), GridCell{{part}}}},
               {{s("tue", "P1"), "Early dismissal"}, {s("wed", "P1"), "Holiday"}});
    g.size.width = g.label_width() + 1 + 5 * 102;
    g.size.height = c.canvas_height;
    const auto items = g.draw_items(false);
    const auto texts = with_tag(items, "lesson_text");
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].option("-text"), c.lesson) << c.canvas_height;
    std::vector<std::string> reasons;
    for (const Item& i : with_tag(items, "closed")) reasons.push_back(i.option("-text"));
    std::vector<std::string> expected{"Holiday"};
    if (!c.reason.empty()) expected.insert(expected.begin(), c.reason);
    EXPECT_EQ(reasons, expected) << c.canvas_height;
    EXPECT_EQ(g.tooltip_text(s("tue", "P1")), "Early dismissal");
  }
}

// One form of a count through the grid: where one text needs its short form, every text that has
// one shows it, even where its long form would fit.
TEST_F(AvailabilityGridModel, ShortFormsGoThroughTheWholeGrid) {
  const auto shown = [&](std::vector<std::pair<std::string, std::string>> forms) {
    Recorder r;
    GridModel g = make(r, {.per_point = 10});
    Cells cells;
    const char* days[] = {"mon", "tue", "wed"};
    for (std::size_t i = 0; i < forms.size(); ++i) {
      CellPart part{forms[i].first};
      part.short_text = forms[i].second;
      cells.insert_or_assign(s(days[i], "P1"), GridCell{{part}});
    }
    g.set_data(WEEK, six_and_two(), {}, {}, cells);
    g.size.width = g.label_width() + 1 + 5 * 102;  // a lesson's room: 95 pixels
    g.size.height = 119;
    std::vector<std::string> texts;
    for (const Item& i : with_tag(g.draw_items(false), "lesson_text")) texts.push_back(i.option("-text"));
    std::sort(texts.begin(), texts.end());
    return texts;
  };
  using Texts = std::vector<std::string>;
  EXPECT_EQ(shown({{"7 secc", "7 s."}, {"12 secciones", "12 secc."}}), (Texts{"12 secc.", "7 s."}));
  EXPECT_EQ(shown({{"7 secc", "7 s."}, {"9 secc", "9 s."}}), (Texts{"7 secc", "9 secc"}));
}

// The second lines of a room's week (the classes) too wide for their cells: cut so that the
// classes the week shows stay apart, their beginning kept first: the classes of one grade by their
// section ("8th G… A"), classes whose names end alike, side by side in one cell, by their grade or
// their programme ("5.º B…" beside "5.º P…", "10.…" beside "11.…").
TEST_F(AvailabilityGridModel, ClassNamesCutReadApart) {
  const struct {
    std::vector<std::vector<std::string>> cells;  // the classes of each cell, one cell a day
    int column;
    std::vector<std::string> shown;
    std::vector<std::string> codes{};  // the classes' codes, in the order of the cells' classes
  } cases[] = {
      {{{"8th Grade A"}, {"8th Grade B"}, {"11th Grade A"}}, 92, {"8th G\u2026 A", "8th G\u2026 B", "11th Gr\u2026"}},
      {{{"5.\u00ba Bach. A", "5.\u00ba Per. A"}}, 140, {"5.\u00ba B\u2026", "5.\u00ba P\u2026"}},
      {{{"10.\u00ba A"}, {"11.\u00ba A"}}, 52, {"10.\u2026", "11.\u2026"}},
      // Too narrow for the names: their codes, whole or cut apart.
      {{{"11th Sci. A", "11th Acc. A"}}, 104, {"CL5\u2026", "PC5\u2026"}, {"CL5.A", "PC5.A"}},
      {{{"8th Grade A"}, {"8th Grade B"}}, 62, {"8.A", "8.B"}, {"8.A", "8.B"}},
      // No cut keeps the lessons side by side apart from the classes of the other days in their
      // rows: apart from each other, then; where not even that fits, the mark the tip answers.
      {{{"11th Sci. A", "11th Acc. A"}, {"11th Sci. B"}, {"10th Sci. A"}},
       74,
       {"CL\u2026", "PC\u2026", "CL5.B", "CL4.A"},
       {"CL5.A", "PC5.A", "CL5.B", "CL4.A"}},
      {{{"11th Sci. A", "11th Acc. A", "11th Sci. B"}, {"11th Acc. B"}},
       84,
       {"\u2026", "P\u2026", "\u2026B", "PC5.B"},
       {"CL5.A", "PC5.A", "CL5.B", "PC5.B"}},
  };
  for (const auto& c : cases) {
    Recorder r;
    GridModel g = make(r, {.per_point = 10});
    Cells cells;
    std::size_t next_code = 0;
    for (std::size_t i = 0; i < c.cells.size(); ++i) {
      GridCell cell;
      for (const std::string& name : c.cells[i]) {
        CellPart part{"PE", name, "#22C55E"};
        if (next_code < c.codes.size()) part.secondary_short = c.codes[next_code++];
        cell.parts.push_back(part);
      }
      cells.insert_or_assign(s(WEEK[i].c_str(), "P1"), cell);
    }
    g.set_data(WEEK, six_and_two(), {}, {}, cells);
    // Day columns of `column` pixels, rows high enough for two lines.
    g.size.width = g.label_width() + 1 + 5 * c.column;
    g.size.height = 300;
    std::vector<std::string> shown;
    for (const Item& i : with_tag(g.draw_items(false), "lesson_text"))
      if (i.font == "small") shown.push_back(i.option("-text"));
    EXPECT_EQ(shown, c.shown) << c.cells.front().front();
  }
}

TEST_F(AvailabilityGridModel, DegenerateSpansAndSizesDrawCleanly) {
  Recorder r;
  GridModel g = make(r);
  g.size = {1, 1, 1, 1};
  const Cells cells{{s("mon", "P6"), GridCell{{{"A"}, {"B"}}, 0, true}}, {s("tue", "P1"), GridCell{{}, -3, true}}};
  g.set_data(WEEK, six_and_two(), {{s("mon", "P6"), "x"}}, {}, cells);
  g.size = {1, 1, 1, 1};
  g.set_highlight({{s("mon", "P6"), {0, 1}}});
  g.set_flashing({{"mon", "P6", 0}, {"tue", "P1", -1}});
  g.select(s("mon", "P6"));
  const auto items = g.draw_items(false);
  const auto lessons = with_tag(items, "lesson");
  ASSERT_EQ(lessons.size(), 2u);
  const Box one = g.cell_box("mon", "P6", 1);
  EXPECT_EQ(lessons[0].coords[1], one.y0);
  EXPECT_EQ(lessons[0].coords[3], one.y1);
  EXPECT_EQ(g.cell_box("mon", "P6", 0), one);
  EXPECT_EQ(with_tag(items, "split").size(), 2u);  // a cell without parts shows only its mark
  EXPECT_EQ(g.pick_at(s("mon", "P6"), 0), std::nullopt);
  EXPECT_EQ(g.hit(0, 0).kind, "none");
  g.set_mode(EDIT);
  g.move_focus(1, 1);
  EXPECT_FALSE(g.draw_items(true).empty());
}

}  // namespace availability_grid_logic_test
