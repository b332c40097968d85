#pragma once
// Asking the window manager for a dark frame around a window.

struct _XDisplay;

namespace platform {

// Sets the window's _GTK_THEME_VARIANT property to "dark", which window managers of the GNOME
// family honour by drawing a dark title bar; others ignore it. `window` is the X id of the window
// the manager frames (Tk's wrapper, `wm frame`). Throws std::runtime_error when the property
// cannot be set (or the program was built without X11).
void request_dark_frame(_XDisplay* display, unsigned long window);

}  // namespace platform
