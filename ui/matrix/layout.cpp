/*
 * Lays the timetable out from left to right once, in the constructor, and then answers lookups
 * from the stored result. Each design length is scaled and rounded on its own, spare width is
 * shared among the teaching columns, and a running x places the columns day by day. The slot index
 * filled on the way leads from a day and period to a column, and the cell and chip boxes are built
 * on that lookup.
 */
#include "ui/matrix/layout.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "core/base/numbers.hpp"

namespace ui::matrix::layout {

namespace {

// The newline keeps the two parts apart: without it "a" with "bc" and "ab" with "c" would give the
// same key.
std::string slot_key(std::string_view day, std::string_view period_id) {
  std::string key(day);
  key += '\n';
  key += period_id;
  return key;
}

}  // namespace

// A half goes to the even neighbour: 26 at 1.25 is 32.5 and gives 32. NaN and both infinities give
// 1, and the cap keeps the cast to int in range.
int scaled(double value, double factor) {
  const double v = core::numbers::round_half_even(value * factor);
  if (!std::isfinite(v) || v < 1) return 1;
  if (v > 1e9) return 1000000000;
  return static_cast<int>(v);
}

GridLayout::GridLayout(const std::vector<std::string>& days, const std::vector<core::Ref<core::Period>>& periods,
                       int rows, const Options& options) {
  const double factor = options.scale * options.zoom;
  row_count = rows;
  row_height = scaled(options.row_height, factor);
  day_header_height = scaled(DAY_HEADER_HEIGHT, factor);
  period_header_height = scaled(PERIOD_HEADER_HEIGHT, factor);
  header_height = day_header_height + period_header_height;
  title_width = scaled(TITLE_COLUMN_WIDTH, factor);
  left_width = title_width;
  badge_inset = scaled(BADGE_INSET, factor);
  badge_radius = scaled(BADGE_RADIUS, factor);
  const int period = scaled(PERIOD_WIDTH, factor);
  const int recess = scaled(RECESS_WIDTH, factor);
  const int gap = scaled(DAY_GAP, factor);

  // Recesses take no share of the spare width; with no teaching period or no day the count is 0,
  // which the divisions below must avoid.
  const long long teaching_per_day =
      std::count_if(periods.begin(), periods.end(), [](const auto& p) { return !p->is_break; });
  const long long count = teaching_per_day * static_cast<long long>(days.size());
  long long day_width = 0;
  for (const auto& p : periods) day_width += p->is_break ? recess : period;
  const long long natural =
      static_cast<long long>(days.size()) * day_width + std::max<long long>(0, static_cast<long long>(days.size()) - 1) * gap;
  // One day of three 40-pixel periods and a 6-pixel recess needs 126; with 130 available the extra
  // is 4, so period_width becomes 41 and 1 pixel remains. A narrower space never shrinks the
  // columns.
  const long long extra = count > 0 ? std::max<long long>(0, options.available_width - natural) : 0;
  period_width = static_cast<int>(period + (count > 0 ? extra / count : 0));
  long long remainder = count > 0 ? extra % count : 0;

  int x = 0;
  for (std::size_t i = 0; i < days.size(); ++i) {
    if (i > 0) x += gap;
    const int start = x;
    int number = 0;
    for (const auto& p : periods) {
      int width = recess;
      if (!p->is_break) {
        // The leftover pixels go one each to the leftmost teaching columns, here 42, 41 and 41, so
        // a column's own width may exceed period_width.
        width = remainder > 0 ? period_width + 1 : period_width;
        --remainder;
        ++number;
      }
      const int index = static_cast<int>(columns.size());
      columns.push_back(Column{index, days[i], p->id, x, width, p->is_break,
                               p->is_break ? std::nullopt : std::optional<int>(number)});
      // The index must equal the column's position in the vector, as find_column and next_column
      // rely on it.
      by_slot_.insert_or_assign(slot_key(days[i], p->id), index);
      x += width;
    }
    day_spans.push_back(DaySpan{days[i], start, x - start});
  }
  total_width = x;
  total_height = row_count * row_height;
}

const Column* GridLayout::find_column(std::string_view day, std::string_view period_id) const {
  auto it = by_slot_.find(slot_key(day, period_id));
  return it == by_slot_.end() ? nullptr : &columns[static_cast<std::size_t>(it->second)];
}

const Column& GridLayout::column(std::string_view day, std::string_view period_id) const {
  if (const Column* c = find_column(day, period_id)) return *c;
  throw std::out_of_range("no grid column for " + std::string(day) + " " + std::string(period_id));
}

const Column* GridLayout::next_column(const Column& column) const {
  const std::size_t next = static_cast<std::size_t>(column.index) + 1;
  if (next >= columns.size() || columns[next].day != column.day) return nullptr;
  return &columns[next];
}

const Column* GridLayout::column_at(double canvas_x) const {
  for (const auto& c : columns)
    if (c.x <= canvas_x && canvas_x < c.x + c.width) return &c;
  return nullptr;
}

Box GridLayout::cell_box(int row, std::string_view day, std::string_view period_id, int span) const {
  const Column& first = column(day, period_id);
  const Column* last = &first;
  // A recess counts as one cell of the span; a span below 1 still gives one cell.
  for (int i = 1; i < span; ++i) {
    const Column* next = next_column(*last);
    if (!next) break;
    last = next;
  }
  const int y0 = row_y(row);
  return Box{first.x, y0, last->x + last->width, y0 + row_height};
}

Box GridLayout::badge_box(int row, std::string_view day, std::string_view period_id, int span) const {
  Box b = cell_box(row, day, period_id, span);
  return Box{b.x0 + badge_inset, b.y0 + badge_inset, b.x1 - badge_inset, b.y1 - badge_inset};
}

// The fields left out follow from the compared ones, such as total_height from the row count and
// height.
bool GridLayout::operator==(const GridLayout& o) const {
  return row_count == o.row_count && row_height == o.row_height && day_header_height == o.day_header_height &&
         period_header_height == o.period_header_height && title_width == o.title_width &&
         badge_inset == o.badge_inset && badge_radius == o.badge_radius && period_width == o.period_width &&
         total_width == o.total_width && columns == o.columns && day_spans == o.day_spans;
}

}  // namespace ui::matrix::layout
