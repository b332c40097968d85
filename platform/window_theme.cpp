#include "platform/window_theme.hpp"

#include <stdexcept>

#ifdef PELANTRO_HAVE_X11
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#endif

namespace platform {

#ifdef PELANTRO_HAVE_X11

void request_dark_frame(_XDisplay* display, unsigned long window) {
  if (!display || !window) throw std::runtime_error("no window to mark dark");
  Atom variant = XInternAtom(display, "_GTK_THEME_VARIANT", False);
  Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  if (variant == None || utf8 == None) throw std::runtime_error("the display has no atoms for a dark frame");
  static const unsigned char DARK[] = "dark";
  XChangeProperty(display, static_cast<Window>(window), variant, utf8, 8, PropModeReplace, DARK, 4);
  XFlush(display);
}

#else

void request_dark_frame(_XDisplay*, unsigned long) { throw std::runtime_error("built without X11"); }

#endif

}  // namespace platform
