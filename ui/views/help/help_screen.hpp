#pragma once
// The Help tab in the main window's screen table: the help centre, the target of Ctrl+F's search
// and the way from its about page to the window's settings dialog.
#include "ui/views/host/screen.hpp"

namespace ui::views {

// The factory of the "help" entry of the screen table.
ScreenFactory help_screen();

}  // namespace ui::views
