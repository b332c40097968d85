#pragma once
// What the message boxes decide without a display: how much of a long message they show, and how
// tall the message may stand on the work area before the rest of it scrolls.
#include <optional>
#include <string>
#include <string_view>

namespace ui::widgets::message {

// The lines a message box shows at most, its "…and N more" line included.
inline constexpr int MAX_LINES = 20;
// Design pixels kept beside the dialog's own height on the work area: the window manager's title
// bar and frame.
inline constexpr int FRAME_ALLOWANCE = 40;
// The least height of a message that scrolls, in design pixels.
inline constexpr int MIN_SCROLL_HEIGHT = 60;

// `message` with at most `max_lines` lines (split at line feeds): a longer one keeps its first
// max_lines - 1 lines and ends with "dialog.more" {count}, the number of lines left out. A
// `max_lines` below 2 counts as 2.
std::string cut_lines(std::string_view message, int max_lines = MAX_LINES);

// The height the message area is given when its `natural` height does not fit a work area
// `work_height` pixels tall beside `chrome` pixels of the rest of the dialog (paddings, buttons,
// the window's frame): that room, at least `floor`; none when the message fits as it is.
std::optional<int> scroll_height(int natural, int work_height, int chrome, int floor);

}  // namespace ui::widgets::message
