#pragma once
// The recess groups editor without the display: the title of a level group's box and, line by line,
// what its table shows (the whole-day row, the name, the text colour, the length, the recess box).
#include <array>
#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/catalog/school_day.hpp"

namespace ui::views::period_groups {

using core::school_day::Draft;
using core::school_day::Levels;
using core::school_day::RecessMap;

// Column keys of the group table, shared with the school day's own table.
inline constexpr std::string_view NAME = "name";
inline constexpr std::string_view START = "start";
inline constexpr std::string_view END = "end";
inline constexpr std::string_view MINUTES = "minutes";
inline constexpr std::string_view BREAK = "break";

// The table's columns with their least widths in design pixels; a last column takes the rest.
struct ColumnWidth {
  std::string_view key;
  int width;
};
inline constexpr std::array<ColumnWidth, 5> WIDTHS{{{NAME, 190}, {START, 70}, {END, 70}, {MINUTES, 50}, {BREAK, 70}}};

// One line of a group's table.
struct Line {
  std::size_t index = 0;  // the row's position in the whole day
  std::string name;
  std::string color;  // token name: "danger", "text_muted" or "text"
  std::string start, end;
  std::string minutes;     // empty for a row with a problem or a time that does not read
  bool has_check = false;  // teaching periods get a recess box
  bool checked = false;    // the period is one of the group's recesses
  std::string period_id;   // what the recess box hands on ("" for a row without id)
  bool operator==(const Line&) const = default;
};

// The names of the group's levels in the group's order, joined by the list separator.
std::string title(const Levels& group);

// The lines of the group's day: the rows of its first level in level order, by start then end.
// An automatic label is named by the number it carries, as everywhere else (a row without label
// by its place among the group's periods); a recess line is muted and named as a break, unless its
// label is one of the school's own. A row in `problems`, or one whose times do not
// read, is shown in the danger colour without its length. An empty group has no lines.
std::vector<Line> lines(const std::vector<Draft>& rows, const RecessMap& recess, const Levels& group,
                        const std::set<int>& problems);

}  // namespace ui::views::period_groups
