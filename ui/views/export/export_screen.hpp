#pragma once
// The Export tab in the main window's screen table: the screen that the tab raises, the target of
// `show_export`, running its exports through the window's export run and asking the window for the
// current tab and the school form.
#include "ui/views/host/screen.hpp"

namespace ui::views {

// The factory of the "export" entry of the screen table.
ScreenFactory export_screen();

}  // namespace ui::views
