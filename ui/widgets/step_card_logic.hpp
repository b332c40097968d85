#pragma once
// The step card's look without the display: its states and their icons, and the colours, icon,
// cursor and link state that follow from its state, enabled flag, hover and running flag.
#include <array>
#include <string>
#include <string_view>
#include <utility>

namespace ui::widgets::step_card {

inline constexpr std::string_view PRIMARY = "primary";
inline constexpr std::string_view SUCCESS = "success";
inline constexpr std::string_view DONE = "done";
inline constexpr std::string_view PENDING = "pending";
inline constexpr std::string_view PROBLEM = "problem";
inline constexpr std::string_view ERROR = "error";

// State -> icon name, in state order.
inline constexpr std::array<std::pair<std::string_view, std::string_view>, 6> ICONS{{
    {PRIMARY, "file-spreadsheet"},
    {SUCCESS, "play"},
    {DONE, "check-circle"},
    {PENDING, "minus"},
    {PROBLEM, "alert-triangle"},
    {ERROR, "x-circle"},
}};

// The share of the window background mixed into a disabled filled card's accent.
inline constexpr double DIM = 0.62;

// Whether the state paints the whole card in its accent (PRIMARY, SUCCESS).
bool filled(std::string_view state);
// The state's icon name ("minus" for an unknown state).
std::string_view icon_name(std::string_view state);

struct Look {
  std::string background;  // of every part of the card
  std::string ring;        // the one-pixel border
  std::string text;        // number, title and subtitle
  std::string icon;        // icon name
  std::string icon_color;
  bool icon_shown = true;  // hidden while running
  std::string cursor;      // "hand2" or "" (the default)
  std::string link_state;  // "normal" or "disabled"

  bool operator==(const Look&) const = default;
};

Look look(std::string_view state, bool enabled, bool hover, bool running);

}  // namespace ui::widgets::step_card
