// Pelantro: the program's start-up entry. It takes no arguments.
#include <cstdlib>
#include <exception>
#include <string>

#include "core/app_config.hpp"
#include "core/app_info.hpp"
#include "core/language_switch.hpp"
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
void run_gui() {
  ui::tk::Interp interp;
  interp.set_error_handler(&log_unhandled);
  interp.remove_shortcut_clashes();
  ui::tk::Toplevel root = interp.root();
  root.set_title(std::string(core::app_info::PRODUCT_NAME));
  root.configure({{"-background", WINDOW_BACKGROUND}});
  root.set_minsize(640, 400);
  root.set_geometry("1280x720");
  interp.mainloop();
}

void run() {
  core::logging::set_level(spdlog::level::info);
  // The interface language comes first, so that the first window is created in it.
  const auto language = core::app_config::get("language");
  core::language_switch::set_language(language.get<std::string>());
  core::logging::get("pelantro")->info("{} starting", core::app_info::PRODUCT_NAME);
  run_gui();
}

}  // namespace

int main() {
  try {
    run();
  } catch (const std::exception& e) {
    core::logging::get("pelantro")->error("Unhandled error: {}", e.what());
    return 1;
  }
  return EXIT_SUCCESS;
}
