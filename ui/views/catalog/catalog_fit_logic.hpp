#pragma once
// The display-free rules behind a catalog screen's roster and panel titles: the widths the columns
// are fitted to, the room of a cell and the cutting of a text that does not fit, the horizontal
// bar, the room a header leaves its title, what the pointer shows over the roster, the inspector
// title of a selection and the selected rows. Widths are screen pixels; a Measure gives a text's
// width in the font concerned.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/views/catalog/catalog_logic.hpp"
#include "ui/widgets/elide.hpp"

namespace ui::views::catalog_fit {

using catalog::Col;
using widgets::Measure;

// Design lengths of the fitting (scaled through px where used).
inline constexpr int TEXT_PAD = 16;     // added to a column's widest text
inline constexpr int FIRST_EXTRA = 24;  // the first column's indent, on top of its image
inline constexpr int CELL_INSET = 12;   // a cell's text has its column's width less this
inline constexpr int TITLE_INSET = 28;  // a panel title's inset in its header
inline constexpr int ACTIONS_GAP = 12;  // before the header's buttons, when they are wider than...
inline constexpr int ACTIONS_MIN = 4;   // ...this
inline constexpr int INSPECTOR_ICON = 34;
inline constexpr int TITLE_LEAST = 160;  // the least room a title keeps beside its header's buttons
inline constexpr std::string_view RESIZE_CURSOR = "sb_h_double_arrow";

// "#0" followed by the COLUMNS keys: the column of each cell index.
std::vector<std::string> column_keys(const std::vector<Col>& columns);
// The column that takes the spare width: "#0" when FIRST stretches, else the first stretching
// column, else "#0".
std::string stretch_target(const Col& first, const std::vector<Col>& columns);

// What the roster fit needs of the screen.
struct FitInput {
  std::vector<std::string> keys;  // column_keys
  std::vector<int> minwidths;     // each column's current minimum
  const std::map<std::string, std::vector<std::string>>* full = nullptr;
  const std::map<std::string, int>* image_widths = nullptr;
  const std::map<std::string, int>* user_widths = nullptr;
  std::string stretch;  // stretch_target
  int tree_width = 0;
};
// The widest a column's text makes it, in design pixels (wider than any screen shows).
inline constexpr int MAX_COLUMN = 2000;
// Each column's target width, in `keys` order; none while the tree is not laid out (width <= 1).
// A column the user sized keeps that width; the others get their widest text (at most
// px(MAX_COLUMN)) plus px(16) (the first column also px(24) and the row's image), never less than
// their minimum. Spare width goes to the stretch column unless the user sized it. Where the
// targets are wider than the table and the user did not size the stretch column, every column
// stays in view: the stretch column narrows first, down to a third of the table (or its minimum
// and px(16)); then the other columns the user did not size, in proportion to what each holds above
// its own minimum; then the stretch column down to its minimum. The texts they no longer hold are
// cut, their tips naming them; columns the user sized never narrow, and only where the minimums are
// wider than the table does it scroll.
std::optional<std::vector<int>> fit_targets(const FitInput& in, const Measure& body);

// A heading fit: the minimum becomes the heading's width plus px(pad); the width only ever grows.
struct HeadingFit {
  int minwidth = 0;
  std::optional<int> width{};  // set when the column must widen
};
HeadingFit fit_heading(std::string_view heading, int current_width, int heading_pad, const Measure& bold);

// The room for a cell's text: its column's width less px(12); at index 0 also less px(24) and the
// row's image width.
int room_for(int column_width, std::size_t index, int image_width);
// The text as shown in `room`: whole when it fits, else cut one code point at a time until it fits
// with the ellipsis, trailing blanks dropped, the ellipsis added (the ellipsis alone when nothing
// fits; an empty text only when the room is below zero).
std::string clip(std::string_view text, int room, const Measure& measure, std::string_view ellipsis);

// The horizontal bar: show it, hide it, or leave it.
enum class BarChange { Keep, Show, Hide };
BarChange x_bar_change(bool needed, bool shown);

// The horizontal padding a pack -padx value stands for, from its list elements: one number counts
// on both sides, several are added, none is 0. Each is read as a decimal number and truncated
// toward zero; a part that is no finite number counts 0.
int padding_total(const std::vector<std::string>& parts);

// A title cut to the room its header leaves: `used` is the width of the header's packed buttons
// with their padding, `icon` the width kept for an icon. The full text while the header is not
// laid out (width <= 1) or leaves no room.
std::string fit_header_title(std::string_view full, int header_width, int used, int icon, const Measure& h2,
                             std::string_view ellipsis);
// Whether `full` shows whole beside buttons `used` px wide (as fit_header_title counts the room);
// true while the header is not laid out.
bool header_title_fits(std::string_view full, int header_width, int used, int icon, const Measure& h2);
// Whether a header's buttons go on a line of their own, whatever its title says: when they would
// leave a title less than `least` px beside them (a longer title is cut there); false while the
// header is not laid out.
bool header_actions_below(int header_width, int used, int icon, int least);

// The column of `identify column`'s answer ("#N", N counting displayed columns from 0) among
// `keys`; none for any other answer or a number out of range.
std::optional<std::string> column_at(std::string_view identified, const std::vector<std::string>& keys);
// The keys the roster displays: "#0" and the COLUMNS keys not in `hidden`.
std::vector<std::string> displayed_keys(const std::vector<Col>& columns, const std::vector<std::string>& hidden);

// The full text of a cell ("" for a column the row has no text for, or an unknown one).
std::string full_text(const std::vector<std::string>& full, std::string_view column, const std::vector<Col>& columns);

// What a pointer motion over the roster shows.
struct MotionPlan {
  std::string cursor;  // "" or RESIZE_CURSOR
  std::string tip;     // empty: hide the tip
  bool operator==(const MotionPlan&) const = default;
};
struct MotionInput {
  std::string region;  // identify region: "heading", "separator", "cell", "tree", "nothing"
  std::string row;     // identify row ("" where none)
  std::string column;  // identify column ("#N")
};
struct MotionHooks {
  std::function<std::string(const std::string& row, const std::string& key)> cell_tooltip;
  std::function<std::string(const std::string& key)> column_name;
  // The row's full texts, or none when the last fill has none for it.
  std::function<const std::vector<std::string>*(const std::string& row)> full;
  // The line of a hidden column: "catalog.hidden_cell" with name and value.
  std::function<std::string(const std::string& name, const std::string& value)> hidden_line;
};
MotionPlan motion_plan(const MotionInput& in, const catalog::CatalogSettings& settings, const MotionHooks& hooks);

// The inspector title for several selected entities, or for one: its name when it has one, else its
// id; any other number of ids the screen's ".selected_count" text.
std::string center_target_text(const std::vector<std::string>& ids, const std::vector<catalog::Entity>& entities,
                               std::string_view name);

// The selected rows: on a multi-selection screen the tree's selected rows still held, when any;
// else the selected id alone, or none.
std::vector<std::string> selected_ids(bool multi, const std::vector<std::string>& held_selection,
                                      const std::optional<std::string>& selected_id);

}  // namespace ui::views::catalog_fit
