#pragma once
// Asking the window manager for a dark frame around a window, and how a dialog declares itself.
#include <string>
#include <string_view>
#include <vector>

struct _XDisplay;

namespace platform {

// Sets the window's _GTK_THEME_VARIANT property to "dark", which window managers of the GNOME
// family honour by drawing a dark title bar; others ignore it. `window` is the X id of the window
// the manager frames (Tk's wrapper, `wm frame`). Throws std::runtime_error when the property
// cannot be set (or the program was built without X11).
void request_dark_frame(_XDisplay* display, unsigned long window);

// The name the running window manager gives itself (_NET_WM_NAME of the window that
// _NET_SUPPORTING_WM_CHECK names on the root); empty when no manager says, or without X11.
std::string window_manager_name(_XDisplay* display);

// The window types (Tk's `wm attributes -type` names, in order of preference) that a fixed-size
// dialog transient for the main window declares under the manager named `manager`, so that its
// frame has no minimise or maximise button: "dialog", which window managers frame that way. Openbox
// draws both buttons on a dialog whatever its hints say (size, Motif hints, modal state) and leaves
// them out only on helper windows, so there it is declared a toolbar first, still a dialog after.
std::vector<std::string> dialog_window_types_for(std::string_view manager);

// The window types for a dialog on `display`, for its running manager; none without X11 (Tk has
// no window types on Windows, where a transient window has no minimise or maximise box anyway).
std::vector<std::string> dialog_window_types(_XDisplay* display);

}  // namespace platform
