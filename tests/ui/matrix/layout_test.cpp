// The timetable grid's geometry: scaling, stretching, columns, boxes and hit columns (no display).
#include <gtest/gtest.h>

#include "ui/matrix/layout.hpp"

namespace layout_test {

using namespace ui::matrix::layout;

// Checks the grid's pixel arithmetic by building GridLayout values straight from day names,
// periods and option values, then comparing the results with figures worked out by hand. The
// unscaled lengths behind those figures are 40 for a teaching period, 6 for a break, 6 between
// days and 48 for a row. The week and period lists below are shared, so changing one moves the
// expected numbers in more than one test.
core::Ref<core::Period> period(std::string id, bool is_break = false) {
  return core::make_ref(core::Period{.id = id, .order = 0, .label = "", .start_time = "", .end_time = "", .is_break = is_break});
}

const std::vector<std::string> WEEK{"mon", "tue", "wed", "thu", "fri"};
const std::vector<core::Ref<core::Period>> SEVEN{period("p1"), period("p2"), period("p3"), period("r", true),
                                                period("p4"), period("p5"), period("p6")};
const std::vector<core::Ref<core::Period>> FOUR{period("p1"), period("p2"), period("b", true), period("p3")};

TEST(MatrixLayout, StretchesTeachingColumnsToTheAvailableWidth) {
  // The natural width is 5 * (6 * 40 + 6) + 4 * 6 = 1254, which leaves 46 pixels for 30 teaching
  // columns: one each, and the other 16 go one apiece to the first columns.
  const GridLayout wide(WEEK, SEVEN, 10, {.available_width = 1300});
  EXPECT_EQ(wide.period_width, 41);
  EXPECT_EQ(wide.total_width, 1300);
  int teaching = 0;
  for (const auto& c : wide.columns) {
    if (c.is_recess) {
      EXPECT_EQ(c.width, 6);
      continue;
    }
    EXPECT_EQ(c.width, teaching < 16 ? 42 : 41) << c.day << " " << c.period_id;
    ++teaching;
  }
  EXPECT_EQ(teaching, 30);
  // Both widths are below the natural 1254, so the columns keep their 40 pixels and the grid
  // outgrows the room instead of shrinking.
  for (int width : {0, 1000}) {
    const GridLayout natural(WEEK, SEVEN, 10, {.available_width = width});
    EXPECT_EQ(natural.period_width, 40);
    EXPECT_EQ(natural.total_width, 1254);
  }
  // Only breaks: nothing stretches; no days: nothing at all.
  const GridLayout breaks(WEEK, {period("a", true), period("b", true)}, 1, {.available_width = 900});
  EXPECT_EQ(breaks.total_width, 5 * 12 + 4 * 6);
  EXPECT_FALSE(breaks.columns[0].number);
  const GridLayout empty({}, SEVEN, 3);
  EXPECT_TRUE(empty.columns.empty() && empty.day_spans.empty());
  EXPECT_EQ(empty.total_width, 0);
  // Height follows the row count alone, so three rows keep their height without a single column.
  EXPECT_EQ(empty.total_height, 3 * 48);
}

TEST(MatrixLayout, ColumnsBoxesAndNumbersOfTwoDays) {
  const GridLayout g({"mon", "tue"}, FOUR, 3);
  struct Case {
    const char* day;
    const char* period;
    int index, x, width;
    std::optional<int> number;
  };
  // Breaks take an index and room but no number, and numbering restarts each day. Tuesday starts
  // at 126 + 6 = 132, so its p3 sits at 132 + 86 = 218 with index 7 and number 3.
  const Case cases[] = {{"mon", "p1", 0, 0, 40, 1},   {"mon", "p2", 1, 40, 40, 2},   {"mon", "b", 2, 80, 6, std::nullopt},
                        {"mon", "p3", 3, 86, 40, 3},  {"tue", "p1", 4, 132, 40, 1},  {"tue", "p3", 7, 218, 40, 3}};
  for (const auto& c : cases) {
    const Column& col = g.column(c.day, c.period);
    EXPECT_EQ(col, (Column{c.index, c.day, c.period, c.x, c.width, !c.number, c.number})) << c.day << c.period;
  }
  EXPECT_EQ(g.day_spans, (std::vector<DaySpan>{{"mon", 0, 126}, {"tue", 132, 126}}));
  EXPECT_EQ(g.total_width, 258);
  EXPECT_EQ(g.next_column(g.column("mon", "p3")), nullptr);
  EXPECT_EQ(g.next_column(g.column("mon", "p2"))->period_id, "b");
  EXPECT_THROW(g.column("wed", "p1"), std::out_of_range);
  EXPECT_EQ(g.find_column("mon", "zz"), nullptr);

  EXPECT_EQ(g.cell_box(2, "mon", "p1", 2), (Box{0, 96, 80, 144}));
  EXPECT_EQ(g.badge_box(2, "mon", "p1", 2), (Box{2, 98, 78, 142}));
  // A span counts columns, breaks included: two from p2 cover p2 and the break, 40 + 40 + 6 = 86.
  // From p3 the day ends first, so the box stops at 126.
  EXPECT_EQ(g.cell_box(0, "mon", "p2", 2), (Box{40, 0, 86, 48}));
  EXPECT_EQ(g.cell_box(0, "mon", "p3", 2), (Box{86, 0, 126, 48}));
  for (int span : {1, 0, -2}) EXPECT_EQ(g.cell_box(1, "tue", "p2", span), (Box{172, 48, 212, 96})) << span;
  EXPECT_THROW(g.cell_box(0, "sun", "p1"), std::out_of_range);

  struct At {
    double x;
    const char* period;  // nullptr: none
    const char* day;
  };
  // A column owns its left edge but not its right one, so 39.9 is p1 and 40 is p2. A break can be
  // hit; the gap from 126 up to 132 cannot.
  const At hits[] = {{0, "p1", "mon"},  {39.9, "p1", "mon"}, {40, "p2", "mon"}, {83, "b", "mon"},
                     {126, nullptr, ""}, {131, nullptr, ""},  {132, "p1", "tue"}, {-1, nullptr, ""},
                     {258, nullptr, ""}};
  for (const auto& h : hits) {
    const Column* c = g.column_at(h.x);
    if (!h.period) {
      EXPECT_EQ(c, nullptr) << h.x;
    } else {
      ASSERT_NE(c, nullptr) << h.x;
      EXPECT_EQ(c->period_id, h.period) << h.x;
      EXPECT_EQ(c->day, h.day) << h.x;
    }
  }
}

TEST(MatrixLayout, ScalesEveryLengthOnceHalfToEven) {
  const GridLayout g({"mon", "tue"}, FOUR, 2, {.scale = 1.25});
  EXPECT_EQ(g.columns[0].width, 50);
  EXPECT_EQ(g.columns[2].width, 8);
  EXPECT_EQ(g.day_spans[1].x - (g.day_spans[0].x + g.day_spans[0].width), 8);
  EXPECT_EQ(g.row_height, 60);
  EXPECT_EQ(g.day_header_height, 32);  // 32.5
  EXPECT_EQ(g.period_header_height, 25);
  // The sum of the rounded parts, 32 + 25. Scaling the joined 46 instead would give 57.5 and round
  // to 58, out of step with the two header rows.
  EXPECT_EQ(g.header_height, 57);
  EXPECT_EQ(g.title_width, 95);
  EXPECT_EQ(g.left_width, 95);
  EXPECT_EQ(g.badge_inset, 2);  // 2.5
  EXPECT_EQ(g.badge_radius, 8);  // 7.5
  EXPECT_EQ(g.total_height, 120);

  // The factors multiply to 0.01, which would round these lengths to zero; one pixel is the least
  // a length can be.
  const GridLayout tiny({"mon"}, FOUR, 1, {.scale = 0.1, .zoom = 0.1});
  EXPECT_EQ(tiny.badge_inset, 1);
  EXPECT_EQ(tiny.columns[2].width, 1);
  const GridLayout zoomed({"mon"}, FOUR, 1, {.zoom = 2.0, .row_height = 34});
  EXPECT_EQ(zoomed.row_height, 68);
  EXPECT_EQ(scaled(2.5, 1.0), 2);
  EXPECT_EQ(scaled(0.2, 1.0), 1);

  // Equal inputs give equal layouts; another width or row height does not.
  EXPECT_EQ(GridLayout(WEEK, SEVEN, 4), GridLayout(WEEK, SEVEN, 4, {.available_width = 1000}));
  // 1300 exceeds the natural 1254 and stretches the columns, whereas the 1000 above leaves them as
  // they are.
  EXPECT_FALSE(GridLayout(WEEK, SEVEN, 4) == GridLayout(WEEK, SEVEN, 4, {.available_width = 1300}));
  EXPECT_FALSE(GridLayout(WEEK, SEVEN, 4) == GridLayout(WEEK, SEVEN, 4, {.row_height = 34}));
}

}  // namespace layout_test
