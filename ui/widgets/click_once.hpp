#pragma once
// A button whose action must not run twice for one gesture (adding a row): the later presses of a
// double or triple click, which land where the first one did, neither press nor invoke it. Clicks
// farther apart than Tk's double-click time each invoke it.
#include "ui/tk/tk.hpp"

namespace ui::widgets {

inline void once_per_click(const tk::Widget& button) {
  button.bind("<Double-Button-1>", [](const tk::Event&) { return tk::Flow::Break; }, tk::Bind::Add);
}

}  // namespace ui::widgets
