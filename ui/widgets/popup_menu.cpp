/*
 * Lays a menu out afresh at each posting: it clears the column breaks, measures the entries in one
 * column, sets the breaks that the work area's height calls for, then posts the menu.
 */
#include "ui/widgets/popup_menu.hpp"

#include <vector>

#include "platform/monitors.hpp"
#include "ui/widgets/placement.hpp"

namespace ui::widgets {

void popup_menu(const tk::Menu& menu, int x, int y) {
  const int count = menu.entry_count();
  for (int i = 0; i < count; ++i)
    if (menu.call("type", {i}).str() != "tearoff") menu.entryconfigure(i, {{"-columnbreak", 0}});
  const std::vector<platform::Monitor> monitors = platform::monitors(menu.interp().display());
  if (count > 0 && !monitors.empty()) {
    // The entries' heights as Tk lays them out in one column, inside the menu's border.
    menu.interp().update_idletasks();
    const auto top_of = [&](int i) { return static_cast<int>(menu.call("yposition", {i}).to_int()); };
    const int border = top_of(0);
    std::vector<int> heights;
    // An entry's height is the distance to the next top, the last one's to the bottom border: tops
    // 2 and 24 with a requested height of 48 give 22 and 22.
    for (int i = 0; i < count; ++i)
      heights.push_back((i + 1 < count ? top_of(i + 1) : menu.reqheight() - border) - top_of(i));
    const platform::Monitor area = widgets::monitor_near(monitors, widgets::Box{x, y, 1, 1});
    for (const std::size_t i : widgets::column_breaks(heights, area.height() - 2 * border))
      menu.entryconfigure(static_cast<int>(i), {{"-columnbreak", 1}});
  }
  menu.popup(x, y);
}

}  // namespace ui::widgets
