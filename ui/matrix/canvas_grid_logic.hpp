#pragma once
// What the timetable grid widget draws and answers, without a display: the day colours, the items
// of a full drawing per canvas, the cells an edit makes dirty, hit tests, the texts of its
// tooltips, the drop-target overlays, the row fitting and the highlight's scrolling. The widget
// (ui/matrix/canvas_grid) only hands these to Tk.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/school/models.hpp"
#include "ui/matrix/layout.hpp"
#include "ui/matrix/view_logic.hpp"

namespace ui::matrix::canvas_grid_logic {

namespace vm = view_logic;

// The body's layers, bottom to top, and the marks raised above redrawn cells.
inline constexpr std::array<std::string_view, 8> LAYERS{"grid",  "shade",      "hatch",   "marker",
                                                        "badge", "badge_text", "overlay", "highlight"};
inline constexpr std::array<std::string_view, 4> TOP_LAYERS{"highlight", "related", "selection", "target"};
inline constexpr double BODY_BAND = 0.35;

std::string day_header_fill(int index);
std::string day_body_fill(int index);

// Rows (or scroll steps) for a wheel delta: −delta / 120 truncated toward zero.
int wheel_steps(int delta);

// The row height in design pixels that fits `rows` rows (at least one) into `available_height`
// device pixels below the headers and above the horizontal bar, within MIN_ROW_HEIGHT..ROW_HEIGHT.
int fit_row_height(double available_height, std::size_t rows, int header_height, int bar_height, double scale,
                   double zoom);

// The cell under a point of the body canvas: none outside the rows or the columns.
std::optional<vm::Cell> cell_at(const layout::GridLayout& layout, std::size_t row_count, double x, double y);

// The cells an incremental update redraws: every cell a changed chip covers in the old or the new
// model (over the larger span) and every changed marker. None when the rows (keys and lanes) differ.
std::optional<std::set<vm::Cell>> dirty_cells(const vm::GridModel& old, const vm::GridModel& now,
                                              const layout::GridLayout& layout);

// The cells a chip covers from its start, within its day.
std::vector<vm::Cell> covered(const layout::GridLayout& layout, const vm::Cell& start, std::int64_t span);

// ---- texts --------------------------------------------------------------------------------------

// "closed.<scope>" or, with a reason, "closed.<scope>_named".
std::string closed_text(std::string_view scope, std::string_view reason);
// A period's label; for none the break word of a break, else the id.
std::string period_label(const core::Period& period);
std::string period_tooltip(const core::Period& period);
// The tooltip lines of a row; "_key" parameters are translated and passed without the suffix.
std::string row_tooltip(const vm::GridModel& model, int row);

// Start period of the chip covering each covered cell.
using Owner = std::map<vm::Cell, std::string>;
const vm::BadgeSpec* badge_at(const vm::GridModel& model, const Owner& owner, const vm::Cell& cell);
using PeriodsById = std::unordered_map<std::string, core::Ref<core::Period>>;
// The tooltip of a body cell: its chip's five lines, else its recess, closure or gap, else "".
std::string cell_tooltip(const vm::GridModel& model, const Owner& owner, const layout::GridLayout& layout,
                         const PeriodsById& periods, const vm::Cell& cell);

using Measure = std::function<int(std::string_view)>;
// A hatched cell's reason cut to `room` pixels: a base cut from its end with the ellipsis behind
// it at each pass; stops when it fits, at one code point or an empty base. Never endless.
std::string reason_label(std::string_view text, int room, const Measure& measure, std::string_view ellipsis);
// A day's name over its columns, [left, right) in the canvas, of which [view_left, view_right) is in
// view: `label` is the name as it fits its columns whole (reason_label). It stands over the middle
// of the part in view, kept inside its columns; where that part is narrower than the label (the day
// at the grid's edge), the name is cut to it with the ellipsis (`pad` pixels left beside it), never
// cut by the edge. A day wholly out of view keeps its label over the middle of its columns.
struct DayLabel {
  std::string text;
  double x = 0;
};
DayLabel day_label_in_view(std::string_view name, const std::string& label, double left, double right,
                           double view_left, double view_right, int pad, const Measure& measure,
                           std::string_view ellipsis);
// The closed cells that carry their reason as a text: of the cells of one day and period closed
// for the same reason, the one in the topmost row (the others show their hatch alone, the reason
// in their tip).
std::set<vm::Cell> reason_cells(const vm::GridModel& model);
// The font role of a row title: the first of grid_title, body_bold, small_bold in which it fits.
std::string title_role(std::string_view title, int width, int margin,
                       const std::function<int(std::string_view role, std::string_view text)>& measure);
// A row title too wide for its column even in small_bold on two lines, broken at the space that
// keeps the longer line shortest, where both lines fit; else the title as it is.
std::string title_lines(std::string_view title, int width, int margin,
                        const std::function<int(std::string_view role, std::string_view text)>& measure);

// ---- drawing plans ------------------------------------------------------------------------------

enum class Canvas { Corner, Top, Left, Body };

// A tag: a fixed name and up to two indices ("cell", row, column); never text of the data.
struct TagSpec {
  std::string name;
  std::optional<long long> first{};
  std::optional<long long> second{};
  bool operator==(const TagSpec&) const = default;
};

// One canvas item: its type, coordinates, Tk options (font roles as "-font" values of role
// names, resolved by the widget) and tags.
struct Item {
  Canvas canvas;
  std::string type;  // rectangle, line, text, oval
  std::vector<double> coords;
  std::vector<std::pair<std::string, std::string>> options{};
  std::vector<TagSpec> tags{};
  std::string font_role{};
  bool operator==(const Item&) const = default;
};

struct Colors {
  std::string bg, surface, border, text, text_muted;
};
Colors theme_colors();

// The day bands, separators, recess shades, column lines and row lines of the body.
std::vector<Item> grid_items(const layout::GridLayout& layout, const vm::GridModel& model, const Colors& colors,
                             int edge_width);
// Whether the corner and the day and period headers of two layouts are drawn the same (their rows
// aside).
bool same_headers(const layout::GridLayout& a, const layout::GridLayout& b);
// The corner, day and period headers and row titles; texts of the title and days are left empty.
// `title_text_of` gives a row title as it is shown (on two lines where it needs them); none: as it is.
std::vector<Item> header_items(const layout::GridLayout& layout, const vm::GridModel& model, const Colors& colors,
                               int edge_width, const std::function<std::string(std::string_view)>& title_role_of,
                               const std::function<std::string(std::string_view)>& title_text_of = {});

// ---- marks --------------------------------------------------------------------------------------

inline constexpr std::array<std::string_view, 5> TARGET_KINDS{"recommended", "valid", "swap", "replace", "blocked"};
// Icon size in design pixels for the drop-target corner squares.
int icon_size(int row_height, double scale);
struct TargetPlan {
  std::vector<Item> items;  // tag "target"; images as type "image" with the icon's kind as text
  int count = 0;
};
// The overlays of the targets in the given rows: fill, check mark, outline, corner square and icon.
TargetPlan target_items(const layout::GridLayout& layout, const std::vector<int>& rows,
                        const std::map<std::pair<std::string, std::string>, std::string>& kinds, int square,
                        int outline_width, int check_width);
// The ghost's size for a chip.
std::pair<int, int> ghost_size(const layout::GridLayout& layout, std::int64_t span);
// The view fractions that show a highlighted cell with a lead-in.
std::pair<std::optional<double>, std::optional<double>> highlight_fractions(const layout::GridLayout& layout,
                                                                         const layout::Box& box);

}  // namespace ui::matrix::canvas_grid_logic
