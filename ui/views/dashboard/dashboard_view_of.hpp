#pragma once
// The dashboard's view behind the tab's screen, for the tests and benchmarks that drive it in a
// whole window. The window itself reaches the screen only through its routing targets.
#include "ui/views/host/screen.hpp"

namespace ui::views {

class DashboardView;

// The view behind a screen made by dashboard_screen(); null for any other screen.
DashboardView* dashboard_view_of(Screen* screen);

}  // namespace ui::views
