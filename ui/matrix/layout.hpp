#pragma once
// The pixel geometry of the timetable grid: one column per (day, period) slot, narrow recess
// columns for breaks, a gap between days, the row height, the header and title sizes and the chip
// inset and radius, with teaching columns stretched to fill an available width. Immutable once
// built; draws nothing. Display-free.
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/school/models.hpp"

namespace ui::matrix::layout {

// Design pixels, before scaling.
inline constexpr int PERIOD_WIDTH = 40;
inline constexpr int RECESS_WIDTH = 6;
inline constexpr int DAY_GAP = 6;
inline constexpr int ROW_HEIGHT = 48;
inline constexpr int MIN_ROW_HEIGHT = 34;  // the smallest height the grid fits its rows to
inline constexpr int DAY_HEADER_HEIGHT = 26;
inline constexpr int PERIOD_HEADER_HEIGHT = 20;
inline constexpr int TITLE_COLUMN_WIDTH = 76;
inline constexpr int BADGE_INSET = 2;
inline constexpr int BADGE_RADIUS = 6;

struct Column {
  int index;
  std::string day;
  std::string period_id;
  int x;
  int width;
  bool is_recess;
  std::optional<int> number;  // ordinal among the day's teaching periods, from 1; none for a recess
  bool operator==(const Column&) const = default;
};

struct DaySpan {
  std::string day;
  int x;
  int width;
  bool operator==(const DaySpan&) const = default;
};

// A box of whole pixels: left, top, right and bottom edges.
struct Box {
  int x0, y0, x1, y1;
  bool operator==(const Box&) const = default;
};

class GridLayout {
 public:
  struct Options {
    double scale = 1.0;
    double zoom = 1.0;
    double row_height = ROW_HEIGHT;  // design pixels
    int available_width = 0;         // real pixels; 0: no stretching
  };
  GridLayout(const std::vector<std::string>& days, const std::vector<core::Ref<core::Period>>& periods,
             int row_count, const Options& options);
  GridLayout(const std::vector<std::string>& days, const std::vector<core::Ref<core::Period>>& periods,
             int row_count)
      : GridLayout(days, periods, row_count, Options{}) {}

  int row_count;
  int row_height;
  int day_header_height;
  int period_header_height;
  int header_height;
  int title_width;
  int left_width;
  int badge_inset;
  int badge_radius;
  int period_width;
  int total_width;
  int total_height;
  std::vector<Column> columns;
  std::vector<DaySpan> day_spans;

  // The column of a slot; throws std::out_of_range for a slot the layout does not have.
  const Column& column(std::string_view day, std::string_view period_id) const;
  // The slot's column, or none.
  const Column* find_column(std::string_view day, std::string_view period_id) const;
  // The next column of the same day, or none.
  const Column* next_column(const Column& column) const;
  // The column with x <= canvas_x < x + width, none left of the first, in a day gap or beyond.
  const Column* column_at(double canvas_x) const;
  int row_y(int row) const { return row * row_height; }
  // The box of `span` cells from the slot on (stopping at the day's last column).
  Box cell_box(int row, std::string_view day, std::string_view period_id, int span = 1) const;
  // The chip box inside that cell box.
  Box badge_box(int row, std::string_view day, std::string_view period_id, int span = 1) const;

  // Equal geometry: the same lengths and columns.
  bool operator==(const GridLayout& other) const;

 private:
  std::unordered_map<std::string, int> by_slot_;  // day + "\n" + period id -> column index
};

// A design length at scale × zoom: max(1, round half to even of v × (scale × zoom)).
int scaled(double value, double factor);

}  // namespace ui::matrix::layout
