#pragma once
// The guide strip without the display: the records that pass between the guide and its strip, the
// plan of what the strip shows for a step (open or folded), the geometry of the step dots with
// their hit spans and hover rule, and the wrap lengths of the long texts. ui/views/guide/guide_strip
// executes them on Tk.
#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ui::views::guide_strip {

// Dot states.
inline constexpr std::string_view DONE = "done";
inline constexpr std::string_view CURRENT = "current";
inline constexpr std::string_view TODO = "todo";

// Lengths in design pixels.
inline constexpr int TAVI_OPEN = 56;    // the mascot's height in the open strip
inline constexpr int TAVI_FOLDED = 26;  // and in the folded strip
inline constexpr int DOT = 10;          // a done or to-do dot
inline constexpr int DOT_CURRENT = 14;  // the current dot; the dots' canvas is DOT_CURRENT + 2 high
inline constexpr int DOT_GAP = 6;
inline constexpr int MIN_WRAP = 240;        // the least wrap length of the step text
inline constexpr int MIN_EXTRA_WRAP = 400;  // and of the missing text (or the note) over the buttons

// One action of the current step: a compact button, or a text link.
struct Action {
  std::string id;                      // handed to Callbacks::action
  std::string text;                    // translated
  std::string style = "info-outline";  // the button's style keyword (not used by a link)
  bool enabled = true;                 // (not used by a link)
  std::string tip{};                   // "" for no tooltip
  bool link = false;
};

// One dot per step, in step order.
struct Dot {
  std::string key;    // the step; handed to Callbacks::jump
  std::string state;  // DONE, CURRENT, anything else is drawn as TODO
  std::string tip;
};

// Everything the strip shows for one step, texts translated.
struct StripView {
  std::string pose;  // the mascot's pose word
  std::string counter;
  std::string name;
  std::string text;        // the explanation, open only
  std::string short_text;  // the one-line summary, folded only
  std::string missing{};   // what the step still lacks
  std::string note{};      // shown in place of an empty `missing`, open only
  std::vector<Dot> dots{};
  std::vector<Action> actions{};
  bool can_back = true;
  bool can_next = false;
  std::string next_text{};  // "" for the standard text
  std::string next_tip{};   // "" for no tooltip
};

// What the strip calls; all six are required.
struct Callbacks {
  std::function<void()> back;
  std::function<void()> next;
  std::function<void()> exit;
  std::function<void(const std::string& step)> jump;
  std::function<void(const std::string& action_id)> action;
  std::function<void(bool folded)> fold;
};
// Throws std::invalid_argument naming the first callback that is missing.
void require_complete(const Callbacks& callbacks);

// ---- showing a step --------------------------------------------------------------------------------

// The rows of the strip, top to bottom: of the text column, but the extra row, which stands over
// the button area.
inline constexpr std::string_view ROW_HEAD = "head";  // counter, name, dots
inline constexpr std::string_view ROW_TEXT = "text";
inline constexpr std::string_view ROW_EXTRA = "extra";  // icon and the missing text or the note
inline constexpr std::string_view ROW_LINE = "line";    // the folded line
inline constexpr std::string_view ROW_LINE_MISSING = "line_missing";

// The widgets of the button area, left to right.
inline constexpr std::string_view STEP_BUTTONS = "step_buttons";
inline constexpr std::string_view BACK = "back";
inline constexpr std::string_view NEXT = "next";
inline constexpr std::string_view EXIT = "exit";
inline constexpr std::string_view FOLD = "fold";

struct Extra {
  std::string text;
  std::string color;  // a colour role: "warning" for missing, "text_muted" for a note
  std::string icon;   // "alert-triangle" or "info"
  bool operator==(const Extra&) const = default;
};

struct ShowPlan {
  std::string pose;
  int mascot_height = TAVI_OPEN;  // design pixels
  std::vector<std::string_view> rows;
  std::string line_text{};        // folded: the line; open: ""
  std::optional<Extra> extra{};   // open only
  std::vector<Action> actions{};  // open only
  std::string back_text, next_text, exit_text;
  bool back_enabled = true, next_enabled = false;
  std::string fold_icon;  // "chevron-down" folded, "chevron-up" open
  std::vector<std::string_view> buttons;
};

inline constexpr int ICON_SIZE = 14;  // the extra row's icon and the fold button's

// What `show(view, folded)` lays out; texts go through the catalogues now.
ShowPlan plan_show(const StripView& view, bool folded);

// The catalogue key of the fold button's tooltip.
std::string_view fold_tip_key(bool folded);

// ---- the step dots ------------------------------------------------------------------------------------

struct DotItem {
  std::size_t dot = 0;         // index into the dots; the items' tag
  bool oval = true;            // false: the check mark's line
  std::vector<double> coords;  // the box, or the line's points
  std::string fill;            // colour roles
  std::string outline;         // "" for the line
  int width = 0;               // 0: Tk's default outline
  bool operator==(const DotItem&) const = default;
};

struct DotSpan {
  int left = 0, right = 0;  // hit span [left, right) in canvas pixels
  bool operator==(const DotSpan&) const = default;
};

struct DotLayout {
  std::vector<DotItem> items;
  std::vector<DotSpan> spans;  // one per dot
  int width = 1;               // the canvas's width
  int height = 0;              // the canvas's height
};

DotLayout layout_dots(std::span<const Dot> dots, double scale);

// The dot whose span holds x (the first, left inclusive, right exclusive).
std::optional<std::size_t> dot_at(std::span<const DotSpan> spans, int x);

// The dots' tooltip as the pointer moves: moving within one dot changes nothing; onto another dot
// the tip is hidden and scheduled with that dot's text; off the dots it is hidden.
struct DotHover {
  struct Cmd {
    bool hide = false;
    bool schedule = false;
    bool operator==(const Cmd&) const = default;
  };
  std::optional<std::string> under{};  // the key of the dot last found under the pointer

  Cmd on_motion(const std::optional<std::string>& key);
  Cmd on_leave();
};

// ---- wrapping --------------------------------------------------------------------------------------------

// The step text's wrap length in a text column `width` pixels wide; none while the column is not
// laid out (width 1 or less).
std::optional<int> text_wrap_length(int width, double scale);
// The extra text's wrap length over a row of actions and buttons that leaves it `width` pixels:
// that width, at least MIN_EXTRA_WRAP.
int extra_wrap_length(int width, double scale);

}  // namespace ui::views::guide_strip
