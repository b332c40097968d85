// The program's start-up: the log, the interface language, the hidden root window, the main window
// built on it, shown where it was left, the recovery offer shortly after, and the event loop. Every
// error that escapes a GUI callback, or the start-up itself, is logged and shown in one box.
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <string>

#include "ui/shell/app.hpp"
#include "ui/tk/tk.hpp"

namespace ui::startup {

// Builds the main window on the hidden root.
using AppFactory = std::function<std::unique_ptr<app::App>(tk::Toplevel root)>;

// The delay of the recovery offer after the window shows, in milliseconds.
inline constexpr int OFFER_DELAY_MS = 400;

// The default factory: an App with a new, empty project.
std::unique_ptr<app::App> make_app(tk::Toplevel root);

// "TypeName: message" of an error (the type demangled).
std::string describe(std::exception_ptr error);

// Logs "Unhandled error" with the error's type and message, then shows the unexpected-error box.
void report_error(std::exception_ptr error);

// Runs the program until its window closes; the exit status (0, or 1 after a reported error).
int run(const AppFactory& factory = make_app);

}  // namespace ui::startup
