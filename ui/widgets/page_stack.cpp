/*
 * Swaps pages through Tk's grid manager: whether a page is managed tells if it shows, and sizing
 * by hand is left to pages out of the grid.
 */
#include "ui/widgets/page_stack.hpp"

#include <string>

namespace ui::page_stack {

void show(const tk::Widget& page) {
  if (!page.managed()) page.grid({.row = 0, .column = 0, .sticky = "nsew"});
  page.raise();
}

void hide(const tk::Widget& page, const tk::Widget& focus_to) {
  if (!page.managed()) return;
  tk::Interp& interp = page.interp();
  const std::string focused = interp.call({"focus"}).str();
  // The closing dot keeps a sibling out: with the page ".a.p", ".a.p.entry" is inside and
  // ".a.page" is not.
  const std::string inside = page.path() + ".";
  if (focused == page.path() || focused.compare(0, inside.size(), inside) == 0)
    interp.call({"focus", focus_to.path()});
  interp.call({"grid", "remove", page.path()});
}

void size_hidden(const tk::Widget& page, int width, int height) {
  if (width <= 1 && height <= 1) return;
  if (!page.exists() || page.managed()) return;
  if (page.width() == width && page.height() == height && page.x() == 0 && page.y() == 0) return;
  page.make_windows();
  page.move_resize(0, 0, width, height);
}

}  // namespace ui::page_stack
