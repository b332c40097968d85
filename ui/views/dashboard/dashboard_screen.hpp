#pragma once
// The dashboard as the main window's first tab: the screen that holds DashboardView and answers its
// questions from the window (tab, file actions, solver run controller, routing).
#include <memory>

#include "ui/views/host/screen_host.hpp"

namespace ui::views {

class DashboardView;

// The dashboard screen in the main window's content area.
std::unique_ptr<Screen> make_dashboard_screen(const tk::Widget& content, ScreenHost& host);

// The view behind a screen made by make_dashboard_screen; null for any other screen.
DashboardView* dashboard_of(Screen* screen);

}  // namespace ui::views
