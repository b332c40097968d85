// Pelantro: the program's start-up entry.
#include <exception>
#include <string>

#include "core/app_info.hpp"
#include "core/logging.hpp"
#include "ui/tk/tk.hpp"

namespace {

// The dark background of the main window until the theme is applied over it.
constexpr const char* WINDOW_BACKGROUND = "#0D0D0D";

void log_unhandled(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    core::logging::get("pelantro")->error("Unhandled error: {}", e.what());
  } catch (...) {
    core::logging::get("pelantro")->error("Unhandled error");
  }
}

// Opens the interpreter and the empty main window, then runs the event loop until it closes.
int run_gui() {
  ui::tk::Interp interp;
  interp.set_error_handler(&log_unhandled);
  interp.remove_shortcut_clashes();
  ui::tk::Toplevel root = interp.root();
  root.set_title(std::string(core::app_info::PRODUCT_NAME));
  root.configure({{"-background", WINDOW_BACKGROUND}});
  root.set_minsize(640, 400);
  root.set_geometry("1280x720");
  interp.mainloop();
  return 0;
}

}  // namespace

int main() {
  auto log = core::logging::get("pelantro");
  log->info("{} starting", core::app_info::PRODUCT_NAME);
  try {
    return run_gui();
  } catch (const std::exception& e) {
    log->error("Unhandled error: {}", e.what());
    return 1;
  }
}
