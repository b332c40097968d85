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

}  // namespace ui::widgets
