#include "ui/shell/startup.hpp"

#include <unistd.h>

#include <cstdlib>

#include "core/base/app_info.hpp"
#include "core/base/errors.hpp"
#include "core/base/exception_type.hpp"
#include "core/base/logging.hpp"
#include "core/i18n/i18n.hpp"
#include "core/i18n/language_switch.hpp"
#include "core/project/app_config.hpp"
#include "core/samples/demos.hpp"
#include "ui/shell/window_setup.hpp"
#include "ui/widgets/message.hpp"

namespace ui::startup {

std::unique_ptr<app::App> make_app(tk::Toplevel root) { return std::make_unique<app::App>(std::move(root)); }

std::string describe(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return core::current_exception_type() + ": " + e.what();
  } catch (...) {
    return core::current_exception_type();
  }
}

void report_error(std::exception_ptr error) {
  const std::string detail = describe(error);
  // A refusal meant for the user (a change not made, a file not read) is handled by telling it:
  // it is logged as that, and only anything else as an error.
  try {
    std::rethrow_exception(error);
  } catch (const core::UserError& e) {
    core::logging::get("pelantro")->info("Told the user: {}", e.message_key);
  } catch (...) {
    core::logging::get("pelantro")->error("Unhandled error: {}", detail);
  }
  tk::Interp* interp = tk::Interp::instance();
  std::string title(core::app_info::APP_NAME);
  // An error meant for the user says what it is in the user's words, under its own title where
  // it has one; any other is unexpected.
  std::string message;
  try {
    std::rethrow_exception(error);
  } catch (const core::UserError& e) {
    message = core::i18n::t(e.message_key, e.params);
    if (const std::string key = e.message_key + "_title"; core::i18n::has(key)) title = core::i18n::t(key);
  } catch (...) {
    message = core::i18n::t("error.unexpected", {{"detail", detail}});
  }
  if (interp == nullptr) {
    // No window system: only the test hook can answer.
    if (widgets::message::responder) widgets::message::responder(title, message, {"ok"});
    return;
  }
  widgets::message::inform(interp->root(), title, message, core::i18n::t("dialog.ok"));
}

int run(const AppFactory& factory) {
  // Declared outside the try block so that a failure of the start-up is still shown in a box.
  std::unique_ptr<tk::Interp> interp_holder;
  std::unique_ptr<app::App> main_window;
  try {
    window_setup::prepare();
    core::logging::set_level(spdlog::level::info);
    core::language_switch::set_language(core::app_config::get("language").get<std::string>());
    // The demos panel shows the first demo's figures from the start: its workbook is built and read
    // on a thread of its own while the interpreter and the window are made, then the others.
    auto demo_figures = std::make_unique<core::demos::FiguresReader>();
    demo_figures->request_all(core::i18n::current_language());
    tk::Interp::Settings settings;
    settings.show_root = false;
    interp_holder = std::make_unique<tk::Interp>(settings);
    tk::Interp& interp = *interp_holder;
    interp.remove_shortcut_clashes();
    tk::Toplevel root = window_setup::create_root(
        interp, core::i18n::t("app.window_title", {{"app", std::string(core::app_info::PRODUCT_NAME)}}));
    interp.set_error_handler(&report_error);
    main_window = factory(root);
    main_window->window_state = window_setup::show_maximized(root);
    app::App* window = main_window.get();
    interp.after(OFFER_DELAY_MS, [window] { window->offer_recovery(); });
    // The reader goes on with the other demos' figures while the user looks at the window.
    window->read_demos_ahead(std::move(demo_figures));
    window->make_screens_ahead();
    interp.mainloop();
    if (main_window->recovery && main_window->recovery->writing()) {
      // The keeper's bounded stop left a recovery write running: end here, without running the
      // destructors under that thread.
      core::logging::get("pelantro")->flush();
      std::fflush(stderr);
      ::_exit(EXIT_SUCCESS);
    }
    main_window.reset();
    return EXIT_SUCCESS;
  } catch (...) {
    main_window.reset();
    report_error(std::current_exception());
    return 1;
  }
}

}  // namespace ui::startup
