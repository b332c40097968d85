#include "ui/widgets/page_stack.hpp"

#include <string>

namespace ui::page_stack {

namespace {

// Whether size_hidden gave the page's whole tree its X windows.
struct WindowsMade {
  bool value = false;
};

}  // namespace

void show(const tk::Widget& page) {
  if (!page.managed()) page.grid({.row = 0, .column = 0, .sticky = "nsew"});
  page.raise();
}

void hide(const tk::Widget& page, const tk::Widget& focus_to) {
  if (!page.managed()) return;
  tk::Interp& interp = page.interp();
  const std::string focused = interp.call({"focus"}).str();
  const std::string inside = page.path() + ".";
  if (focused == page.path() || focused.compare(0, inside.size(), inside) == 0)
    interp.call({"focus", focus_to.path()});
  interp.call({"grid", "remove", page.path()});
}

void size_hidden(const tk::Widget& page, int width, int height) {
  if (width <= 1 && height <= 1) return;
  if (!page.exists() || page.managed()) return;
  if (page.width() == width && page.height() == height && page.x() == 0 && page.y() == 0) return;
  // Once the page's windows are made, what is made inside it while it is hidden gets its own as it
  // is made (Widget::create): the whole tree is walked only the first time, not at every resize.
  if (bool& made = page.interp().attribute<WindowsMade>(page.path()).value; !made) {
    page.make_windows();
    made = true;
  }
  page.move_resize(0, 0, width, height);
}

}  // namespace ui::page_stack
