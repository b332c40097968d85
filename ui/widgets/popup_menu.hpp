#pragma once
// Posting a popup menu at a point of the screen: a menu with more entries than the height of the
// work area there holds goes on in further columns (Tk itself never scrolls a menu, so the
// entries below the screen's edge could not be reached).
#include "ui/tk/tk.hpp"

namespace ui::widgets {

// Breaks `menu` into columns that fit the height of the work area holding (x, y), or the nearest
// one, and posts it there.
void popup_menu(const tk::Menu& menu, int x, int y);

}  // namespace ui::widgets
