#pragma once
// The dashboard as the main window's first tab: the screen that holds the dashboard's view and
// answers its questions from the window (tab, file actions, solver run, routing).
#include "ui/views/host/screen.hpp"

namespace ui::views {

// The factory of the "dashboard" entry of the screen table.
ScreenFactory dashboard_screen();

}  // namespace ui::views
