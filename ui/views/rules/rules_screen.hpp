#pragma once
// The rules tab in the main window's screen table: the window stands behind the tab's delegate (its
// reasons, the displacement warning, the changed-file question), and the screen holds the tab's
// project listener for as long as it lives.
#include "ui/views/host/screen.hpp"

namespace ui::views {

// The factory of the "constraints" entry of the screen table.
ScreenFactory rules_screen();

}  // namespace ui::views
