/*
 * Requests a dark window frame and turns a standard exception into a debug message.
 */
#include "ui/window_setup.hpp"

#include <exception>

#include "core/logging.hpp"
#include "platform/window_theme.hpp"

namespace ui::window_setup {

void apply_dark_title_bar(const tk::Toplevel& window) {
  try {
    // Tk defers window work to idle time, so it is flushed before the frame id is read.
    window.interp().update_idletasks();
    platform::request_dark_frame(window.interp().display(), window.frame_id());
  } catch (const std::exception& e) {
    core::logging::get("ui.window_setup")->debug("Dark title bar not available: {}", e.what());
  }
}

}  // namespace ui::window_setup
