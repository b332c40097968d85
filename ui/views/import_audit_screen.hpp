#pragma once
// The import-audit page as the main window's school-setup screen: the window stands behind the
// page's host (file actions, entity routing, the solver), and the page counts as in view while the
// school-setup tab is current.
#include "ui/shell/app.hpp"

namespace ui::views {

// The screen-table entry that makes the page.
app::ScreenFactory import_audit_screen();

}  // namespace ui::views
