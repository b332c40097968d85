#pragma once
// The pick list without its window: the option record and its states, the field's value, fallback
// and enabled state with what the field shows, and the popup's arithmetic (size, place, hit test,
// keyboard movement, scrolling) and its rows as a list of canvas items. Display-free;
// ui/views/class_editing/pick_list is the Tk field and popup that carry it out.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ui/widgets/elide.hpp"

namespace ui::views::pick_list {

// Option states. Any other text (the empty one included) is a plain option.
inline constexpr std::string_view FULL = "full";
inline constexpr std::string_view OVER = "over";
inline constexpr std::string_view MUTED = "muted";
inline constexpr std::string_view SEPARATOR = "separator";

// Sizes in design pixels: a popup row, the most rows shown at once, the side padding of a row.
inline constexpr int ROW = 26;
inline constexpr int MAX_ROWS = 14;
inline constexpr int PAD = 8;
// The state marks of the field and the rows, and of the legend lines.
inline constexpr int ICON_SIZE = 14;
inline constexpr int LEGEND_ICON_SIZE = 12;

// What the owner gets back from a list; none is a value of its own.
using Value = std::optional<std::string>;

// One row of a pick list. `short_text` (`short` is a C++ keyword) is what the field shows
// in place of `label` when it is not empty; the popup always shows `label`.
struct PickOption {
  Value value;
  std::string label;
  std::string state{};
  std::string tip{};
  std::string short_text{};
  bool operator==(const PickOption&) const = default;
};
using Options = std::vector<PickOption>;

// Legend lines under the popup's rows: (state, text already translated).
using Legend = std::vector<std::pair<std::string, std::string>>;

// An icon of the theme's icon set, tinted with a palette role.
struct IconSpec {
  std::string name;
  std::string role;
  bool operator==(const IconSpec&) const = default;
};

// The palette role of a state: success, warning, text_muted (muted and separator), else text.
std::string state_colour(std::string_view state);
// The mark of a state: check-circle for FULL, alert-triangle for OVER, each in its state's colour;
// none for every other state.
std::optional<IconSpec> state_icon(std::string_view state);

// ---- the field --------------------------------------------------------------------------------

// What the field shows: the state mark (none: the mark is taken out of the layout), the text's
// palette role and the whole text (the field cuts it to its width).
struct FieldDisplay {
  std::optional<IconSpec> mark;
  std::string colour;
  std::string text;
  bool operator==(const FieldDisplay&) const = default;
};

class PickListModel {
 public:
  // Replaces the options with a copy; the value is kept only when some option has it (else none);
  // `text` is the fallback shown when no option is chosen. Never a change the owner hears of.
  void set_options(Options options, const Value& value = std::nullopt, std::string text = {});
  // A copy of the options.
  Options options() const { return items_; }
  const Options& items() const { return items_; }
  const Value& value() const { return value_; }
  const std::string& fallback() const { return text_; }
  bool enabled() const { return enabled_; }
  void set_enabled(bool enabled) { enabled_ = enabled; }

  // The first option whose value equals the current value (none may match none), or null.
  const PickOption* chosen() const;
  // The chosen option's short text, else its label; the fallback without a chosen option.
  std::string get() const;
  // Takes the first option with `value`: false, changing nothing, for a value no option has, a
  // separator and a disabled field; true otherwise, also for the current value (the owner's
  // change callback runs on every true).
  bool choose(const Value& value);
  // Whether `choose` would take the value.
  bool can_choose(const Value& value) const;

  // The mark and colour of the chosen option's state while enabled; muted and without a mark when
  // disabled or when nothing is chosen.
  FieldDisplay display() const;
  // The field's tooltip: the whole text when the field shows it cut (`shown` differs), the owner's
  // line, and the chosen option's tip, the empty ones left out, one per line.
  std::string tip(const std::string& shown, const std::string& owner_line) const;

 private:
  Options items_;
  Value value_;
  std::string text_;
  bool enabled_ = true;
};

// The field's text cut to its label: the usable width is the label's width less px(14); a label
// without usable width (not laid out yet) or a text that fits gives the text unchanged, else the
// longest beginning that fits with the ellipsis, trailing white space removed.
std::string fit_text(std::string_view text, const widgets::Measure& measure, int label_width, double scale,
                     std::string_view ellipsis);

// ---- the popup --------------------------------------------------------------------------------

// Row height at a scale.
int row_height(double scale);
// The popup's width: the widest label + px(22) + px(2 × PAD + 14), at least the field's width.
int popup_width(int widest_label, int field_width, double scale);
// Rows shown at once.
int visible_rows(int count);

// A rectangle on the screen.
struct ScreenRect {
  int x = 0, y = 0, width = 0, height = 0;
};
struct Point {
  int x = 0, y = 0;
  bool operator==(const Point&) const = default;
};
// Where the popup of height `height` opens: below the field, or, when it would pass the bottom
// limit (the smaller of the screen's height and the bottom of the field's window), above it, its
// top never above the window's top. x is always the field's left edge.
Point popup_origin(const ScreenRect& field, int height, const ScreenRect& window, int screen_height);
// The row at a canvas y (floor division by the row height), or -1 outside the rows.
int row_at(double canvas_y, int row_height, int count);
// The hot row after an arrow key (step -1 or +1): moves at most `count` times, clamped to the
// list, stopping at the first row that is not a separator. No wrap; from -1 both keys start at 0.
int move(int hot, int step, const Options& rows);
// The view's top fraction that shows row `index` as the eighth line; none when nothing scrolls
// (index < 0 or at most MAX_ROWS rows).
std::optional<double> see_fraction(int index, int count);
// Whether a press at a screen point falls outside a window's rectangle.
bool is_outside(const ScreenRect& window, int x_root, int y_root);
// The first row whose value is `value`, or -1.
int index_of(const Options& rows, const Value& value);

// One canvas item of the popup's list. Colours and fonts are palette and font roles.
struct CanvasItem {
  enum class Kind { Line, Rect, Image, Text };
  Kind kind = Kind::Rect;
  std::vector<double> coords;
  std::string colour{};  // line and text colour, rectangle fill
  std::string font{};
  std::string text{};
  std::optional<IconSpec> icon{};
  std::string anchor{};
  bool operator==(const CanvasItem&) const = default;
};
// Every row of the list in order (a full redraw): a separator as a rule with its heading blanked
// behind it; any other row as its background (hover for the hot row, else selection for the
// chosen one), its state mark and its label (bold when chosen). `measure_small_bold` measures a
// separator heading in the "small_bold" font. A hot row outside the rows highlights nothing.
std::vector<CanvasItem> draw_items(const Options& rows, int hot, const Value& value, int width, double scale,
                                   const widgets::Measure& measure_small_bold);

}  // namespace ui::views::pick_list
