/*
 * Supplies the layout values and the colour rule that turn the navigation bar into pills; drawing
 * and events stay in `NavBar`.
 */
#include "ui/widgets/pill_tabs.hpp"

#include "ui/look/theme.hpp"

namespace ui::widgets {

using theme::TOKENS;

// Static, as is the colour rule: both are handed to the base constructor, before the PillTabs part
// exists.
NavBarLayout PillTabs::pill_layout() {
  NavBarLayout layout;
  layout.font_role = "body_bold";
  layout.icon_size = 18;
  layout.pad_x = 18;
  layout.pad_y = 9;
  layout.gap = 8;
  layout.expand = false;
  layout.bordered = true;
  layout.separators = false;
  layout.dot_room = false;
  return layout;
}

TabColors PillTabs::pill_colors(const NavBar& bar, const std::string& tab, bool hover) {
  if (!bar.is_enabled(tab)) return {TOKENS.surface, TOKENS.border, TOKENS.border};
  if (bar.selected() == tab) return {TOKENS.primary, TOKENS.on_primary(), TOKENS.primary};
  if (hover) return {TOKENS.hover(), TOKENS.text, TOKENS.primary};
  return {TOKENS.surface, TOKENS.text, TOKENS.border};
}

}  // namespace ui::widgets
