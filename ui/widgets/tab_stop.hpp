#pragma once
// A click target that is no button (a link drawn as a label) made a Tab stop like one: a
// one-pixel ring in the theme's focus colour while it holds the focus, drawn in room taken from its
// padding so that it keeps its size, and Space or Return runs its command.
#include <functional>
#include <string_view>

#include "ui/tk/tk.hpp"

namespace ui::widgets {

// `bg`: the colour round the label, which the ring shows while the label does not hold the focus.
void make_tab_stop(const tk::Widget& label, std::string_view bg, std::function<void()> command);

// A frame round a widget that takes the focus but draws no sign of it (a table, a list drawn on a
// canvas): its one-pixel ring (given one when it has none) turns the theme's focus colour while
// `holder` holds the focus, and is `bg` otherwise, also while the focus is on another widget inside
// the frame, so that the ring tells the holder alone.
void ring_while_focused(const tk::Widget& frame, const tk::Widget& holder, std::string_view bg);

// Enables or disables a button that shows the pointing hand: the hand only while a click on it
// does something, so that a disabled one neither looks clickable nor stands out of Tab's way.
void set_hand_enabled(const tk::Widget& button, bool enabled);

}  // namespace ui::widgets
