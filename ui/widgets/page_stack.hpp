// Pages stacked in one cell of a frame's grid, of which one shows: the main window's screens, the
// school setup's sub-views. Only the page that shows is in the grid, and mapped; the others are
// taken out of it, which unmaps them and all they hold, yet keep their X windows and the cell's
// size, so that a change to one is laid out but not drawn, and it shows at once at the right size.
#pragma once

#include "ui/tk/tk.hpp"

namespace ui::page_stack {

// Puts `page` in row 0, column 0 of its parent's grid (if it is not there yet), over the others.
void show(const tk::Widget& page);
// Takes `page` out of the grid. A field inside it that has the focus would keep it, unmapped, with
// its text neither committed nor shown: the focus goes to `focus_to` first (a window that stays
// mapped: Tk gives no focus to one that is not), and the field's focus-out commits it.
void hide(const tk::Widget& page, const tk::Widget& focus_to);
// Gives a page out of the grid its X windows and the cell's size (`width` by `height`), so that it
// hears its size changes and is laid out while hidden. A page in the grid, or one already at that
// size, is left as it is.
void size_hidden(const tk::Widget& page, int width, int height);

}  // namespace ui::page_stack
