#pragma once
// Setting up top-level windows for the desktop.
#include "ui/tk/tk.hpp"

namespace ui::window_setup {

// Asks the window manager for a dark title bar on `window` (the root or a dialog, shown or still
// withdrawn). Where the desktop cannot do it, the window keeps the system's caption: the failure
// is logged at debug level and nothing is raised.
void apply_dark_title_bar(const tk::Toplevel& window);

}  // namespace ui::window_setup
