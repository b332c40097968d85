#include "ui/tk/screenshot.hpp"

#include <tcl.h>
#include <tk.h>

#include <utility>

#include "platform/screen.hpp"

namespace ui::tk {

core::image::Rgba capture(const Widget& window) {
  Interp& interp = window.interp();
  if (!window.exists()) throw Error("widget \"" + window.path() + "\" has been destroyed");
  // Let Tk finish its drawing: geometry and redisplay run as idle calls, expose events arrive
  // from the server after it has mapped the window.
  interp.update();
  Tk_Window main = Tk_MainWindow(interp.raw());
  Display* display = Tk_Display(main);
  XSync(display, False);
  interp.update();
  if (!window.viewable()) throw Error("window \"" + window.path() + "\" is not on screen");
  platform::Capture shot =
      platform::capture_screen(display, window.rootx(), window.rooty(), window.width(), window.height());
  core::image::Rgba out;
  out.width = shot.width;
  out.height = shot.height;
  out.pixels = std::move(shot.rgba);
  return out;
}

void capture_png(const Widget& window, const std::filesystem::path& path) {
  core::image::write_png(path, capture(window), core::image::PNG_QUICK);
}

}  // namespace ui::tk
