#pragma once
// The placeholder page as the screen of a tab that has no screen of its own (the window's default
// for every tab of the table).
#include "ui/views/host/screen.hpp"

namespace ui::views {

// A factory that shows the placeholder page of the tab it is asked for, titled "nav.<tab>".
ScreenFactory placeholder_screen();

}  // namespace ui::views
