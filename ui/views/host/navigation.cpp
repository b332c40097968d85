/*
 * Answers lookups on the top-level tabs: their colour roles and whether an id is one.
 */
#include "ui/views/host/navigation.hpp"

#include <algorithm>

namespace ui::views::navigation {

const std::map<std::string, std::string>& tab_colors() {
  // Built once on the first call, so the returned reference stays valid between calls.
  static const std::map<std::string, std::string> colors{
      {std::string(DASHBOARD), "primary"}, {std::string(SCHOOL_SETUP), "accent"},
      {std::string(CONSTRAINTS), "caution"}, {std::string(MATRIX), "teal"},
      {std::string(EXPORT), "rose"},       {std::string(HELP), "brand_sun"},
  };
  return colors;
}

// The match is exact: "school_setup" passes, the sub-tab id "school" does not.
bool is_tab(std::string_view id) {
  return std::any_of(LEVEL1_TABS.begin(), LEVEL1_TABS.end(),
                     [id](const auto& tab) { return tab.first == id; });
}

}  // namespace ui::views::navigation
