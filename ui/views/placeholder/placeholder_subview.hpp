#pragma once
// The placeholder page as the sub-view of a School setup sub-tab that has no screen of its own
// (the area's default for every sub-tab).
#include <string>

#include "ui/views/host/setup_subview.hpp"

namespace ui::views {

// A factory that shows the placeholder page of `subtab`, titled "setup.<subtab>".
SubviewFactory placeholder_subview(std::string subtab, std::string icon);

}  // namespace ui::views
