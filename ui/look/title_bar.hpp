#pragma once
// The window manager's frame of the program's top-level windows: a dark title bar where the
// desktop offers one, and the frame of a dialog.
#include "ui/tk/tk.hpp"

namespace ui::title_bar {

// Asks the window manager for a dark title bar on `window` (the root or a dialog, shown or still
// withdrawn). Where the desktop cannot do it, the window keeps the system's caption: the failure
// is logged at debug level and nothing is raised.
void apply_dark(const tk::Toplevel& window);

// Declares `window` (a fixed-size dialog transient for the main window, still withdrawn) a dialog
// to the window manager in the way the running one frames without minimise and maximise buttons.
void mark_dialog(const tk::Toplevel& window);

}  // namespace ui::title_bar
