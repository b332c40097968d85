#pragma once
// The day preview without the display: which rows are drawn and in which order, the word wrap of
// the column heads, the whole drawing as a list of canvas items (colours as token names, fonts as
// roles), the hit test, the closed-period text of a box and what the pointer's tip says.
//
// Lengths are screen pixels: the drawing passes its design lengths through the `px` it is given.
#include <array>
#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/catalog/school_day.hpp"

namespace ui::views::day_preview {

using core::Level;
using core::school_day::Draft;

inline constexpr int AXIS = 46;  // width of the time axis at the left
inline constexpr int GAP = 6;    // between two level columns
inline constexpr int HEAD = 22;  // least height of the column heads

// (period id, level value or "*") -> why that period is closed, one or more lines.
using ClosedMap = std::map<std::pair<std::string, std::string>, std::string>;
// A level -> the ids of the periods that are that level's own recesses.
using RecessSets = std::map<Level, std::set<std::string>>;
// A column: one level, or none for the column of all levels.
using Column = std::optional<Level>;

// The width of a text in pixels, in one font.
using Measure = std::function<int(std::string_view)>;
struct Metrics {
  int linespace = 0;
  Measure measure;
};
// Design pixels to screen pixels.
using Px = std::function<int(double)>;

// What the preview was last shown: the rows in table order (a row's position is its row index),
// the columns left to right (never empty: one empty column for all levels), the row indexes with
// problems, the closed periods, the selected row, the level in focus and each level's recesses.
struct State {
  std::vector<Draft> rows;
  std::vector<Column> columns{Column{}};
  std::set<int> problems;
  ClosedMap closed;
  std::optional<int> selected;
  std::optional<Level> focus;
  RecessSets recess;
};

// A drawable row: its index, the row, its start and end in minutes after midnight.
struct Readable {
  int index = 0;
  Draft row;
  int start = 0;
  int end = 0;
};

// The rows whose start and end are written exactly as parse_time writes them, sorted by (start,
// end) and otherwise in table order.
std::vector<Readable> readable(const std::vector<Draft>& rows);

// Greedy word wrap at every run of white space: a word joins the line while the line, a blank and
// the word measure at most `width`; no word is ever broken. A blank text gives one empty line.
std::vector<std::string> wrapped(std::string_view text, const Measure& measure, double width);

// The vertical time scale of the canvas: minutes after midnight to pixels, piecewise linear
// between the times the day's rows start and end.
struct Scale {
  std::vector<int> minutes;  // the breakpoints, ascending, at least two
  std::vector<double> ys;    // the pixel of each breakpoint
  bool met = true;           // whether every span got the height it needs
  double at(int minute) const;
};

// A span of the day that wants some height on the canvas: a box and its label's lines, or the gap
// between two time labels.
struct Span {
  int from = 0;
  int to = 0;
  double need = 0;
};

// The scale from `top` to `bottom` over the breakpoints: as even as the spans allow, every span
// at least as tall as it needs, the time a span needs beyond its even share taken from the rest of
// the day. Where even the spans' needs alone are taller than the room, the even scale, not met (a
// box then too short for its label leaves the label to its tip).
Scale fit_scale(std::vector<int> breakpoints, const std::vector<Span>& spans, double top, double bottom);

// One canvas item. Colours are token names ("border", "text_muted"); an empty outline draws none.
struct Item {
  std::string type;  // "rectangle", "text", "polygon"
  std::vector<double> coords;
  std::string fill{};
  std::string outline{};
  int width = 0;  // outline width
  std::string text{};
  std::string font{};  // role
  std::string anchor{};
  std::string justify{};
  double wrap = 0;  // the canvas's wrap width of a text; 0: none
  bool operator==(const Item&) const = default;
};

using Rect = std::array<int, 4>;  // left, top, right, bottom, truncated toward zero

struct Box {
  Rect rect;
  int row = 0;
  Column level;
  bool operator==(const Box&) const = default;
};

struct Head {
  Rect rect;
  Column level;
  bool operator==(const Head&) const = default;
};

struct Layout {
  std::vector<Item> items;
  std::vector<Box> boxes;  // drawing order
  std::vector<Head> heads;
  std::map<std::pair<Column, int>, int> numbers;  // (column, row index) -> period number shown
  std::string foot;
};

// The whole drawing of a W × H canvas. Nothing (and an empty foot) when W <= 1 or no row reads.
Layout layout(const State& state, int width, int height, const Metrics& small, const Metrics& bold, const Px& px);

// A column's name: the level's name, or the text for all levels.
std::string column_name(const Column& level);
// The name of a row wherever the school day lists it: its label as stored when it holds anything
// but blanks, else the break text for a break and the new-period text for a teaching row.
std::string row_name(const Draft& row);
// The reasons a period is closed in one column: the whole school's first, then the level's, the
// non-empty ones on lines of their own.
std::string closed_text(const ClosedMap& closed, const std::optional<std::string>& period_id, const Column& level);
// (row index, column) of the first box holding the point, edges included.
std::optional<std::pair<int, Column>> at(const std::vector<Box>& boxes, double x, double y);
// The rectangle of the first box of a row.
std::optional<Rect> box_of(const std::vector<Box>& boxes, int row);
// What the pointer's tip shows at a point: the level tip over a level's head, the row's name,
// times and closed text over a box; none (hide the tip) anywhere else.
std::optional<std::string> hover(const State& state, const Layout& drawn, double x, double y);

}  // namespace ui::views::day_preview
