/*
 * Asks the X server which window manager runs, picks dialog window types to suit it, and marks
 * windows as wanting a dark frame. dialog_window_types() passes the result of
 * window_manager_name() to dialog_window_types_for(), whose choice needs no display. An unknown
 * manager yields an empty name and so the plain "dialog" type; without X11 the type list is empty
 * instead.
 */
#include "platform/window_theme.hpp"

#include <stdexcept>

#ifdef PELANTRO_HAVE_X11
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#endif

namespace platform {

// The name must match exactly, including letter case.
std::vector<std::string> dialog_window_types_for(std::string_view manager) {
  if (manager == "Openbox") return {"toolbar", "dialog"};
  return {"dialog"};
}

#ifdef PELANTRO_HAVE_X11

namespace {

// The single window id a root property holds; None when it is absent or of another shape.
Window window_property(Display* display, Window window, Atom property) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  Window found = None;
  if (XGetWindowProperty(display, window, property, 0, 1, False, XA_WINDOW, &type, &format, &count, &after, &data) ==
          Success &&
      data && type == XA_WINDOW && format == 32 && count == 1)
    found = static_cast<Window>(*reinterpret_cast<unsigned long*>(data));
  // Freed whenever a buffer came back, even if its type or format was refused above.
  if (data) XFree(data);
  return found;
}

// Ignores the BadWindow of a check window that went away between the two reads.
int ignore_error(Display*, XErrorEvent*) { return 0; }

}  // namespace

std::string window_manager_name(_XDisplay* display) {
  if (!display) return {};
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
  const Atom name = XInternAtom(display, "_NET_WM_NAME", False);
  const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  const Window manager = window_property(display, DefaultRootWindow(display), check);
  if (manager == None) return {};
  // Errors of requests sent earlier must arrive while the previous handler is still installed, or
  // they would be swallowed here.
  XSync(display, False);
  const auto previous = XSetErrorHandler(ignore_error);
  std::string text;
  // The check window names itself too: a stale property on the root points at a window that does not.
  if (window_property(display, manager, check) == manager) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // The length counts 32-bit units, so at most 1024 bytes of the name are read.
    if (XGetWindowProperty(display, manager, name, 0, 256, False, utf8, &type, &format, &count, &after, &data) ==
            Success &&
        data && type == utf8 && format == 8)
      text.assign(reinterpret_cast<const char*>(data), count);
    if (data) XFree(data);
  }
  // Waits for errors of the reads above before the previous handler returns; Xlib's default
  // handler would end the process on a late one.
  XSync(display, False);
  XSetErrorHandler(previous);
  return text;
}

std::vector<std::string> dialog_window_types(_XDisplay* display) {
  return dialog_window_types_for(window_manager_name(display));
}

void request_dark_frame(_XDisplay* display, unsigned long window) {
  if (!display || !window) throw std::runtime_error("no window to mark dark");
  Atom variant = XInternAtom(display, "_GTK_THEME_VARIANT", False);
  Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  if (variant == None || utf8 == None) throw std::runtime_error("the display has no atoms for a dark frame");
  static const unsigned char DARK[] = "dark";
  // The length of 4 leaves out the terminating NUL, as the property carries its own size.
  XChangeProperty(display, static_cast<Window>(window), variant, utf8, 8, PropModeReplace, DARK, 4);
  // Sends the request now, without waiting for the server to process it; otherwise it could stay
  // in Xlib's output buffer.
  XFlush(display);
}

#else

void request_dark_frame(_XDisplay*, unsigned long) { throw std::runtime_error("built without X11"); }

std::string window_manager_name(_XDisplay*) { return {}; }

std::vector<std::string> dialog_window_types(_XDisplay*) { return {}; }

#endif

}  // namespace platform
