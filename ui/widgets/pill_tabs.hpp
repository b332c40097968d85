#pragma once
// Sub-tabs as separate bordered pills of natural width with a gap between them: the navigation
// bar with its own layout settings and colours (pills in the surface colour on the bar's
// background). Made with tk::make<PillTabs>(...).
#include "ui/widgets/nav_bar.hpp"

namespace ui::widgets {

class PillTabs : public NavBar {
 public:
  static NavBarLayout pill_layout();
  // Disabled, else selected, else hovered, else resting; resting pills use the surface colour.
  static TabColors pill_colors(const NavBar& bar, const std::string& tab, bool hover);

  PillTabs(const tk::Widget& parent, Tabs tabs, OnSelect on_select, std::map<std::string, std::string> colors = {})
      : NavBar(parent, std::move(tabs), std::move(on_select), std::move(colors), pill_layout(), &PillTabs::pill_colors) {}
};

}  // namespace ui::widgets
