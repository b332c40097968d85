/*
 * Speaks to the window manager about a toplevel's frame, leaving to the platform layer what
 * depends on the desktop.
 */
#include "ui/look/title_bar.hpp"

#include <exception>
#include <string>
#include <vector>

#include "core/base/logging.hpp"
#include "platform/window_theme.hpp"

namespace ui::title_bar {

void apply_dark(const tk::Toplevel& window) {
  try {
    window.interp().update_idletasks();
    platform::request_dark_frame(window.interp().display(), window.frame_id());
  } catch (const std::exception& e) {
    core::logging::get("ui.window_setup")->debug("Dark title bar not available: {}", e.what());
  }
}

void mark_dialog(const tk::Toplevel& window) {
  const std::vector<std::string> types = platform::dialog_window_types(window.interp().display());
  // With no type to declare, the window's attributes stay as they are.
  if (types.empty()) return;
  window.interp().call({"wm", "attributes", window.path(), "-type", tk::Obj::list_of(types)});
}

}  // namespace ui::title_bar
