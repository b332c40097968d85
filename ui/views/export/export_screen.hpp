#pragma once
// The Export tab in the main window's screen table: the screen that the tab raises, the target of
// `show_export`, and the host through which the tab asks the window for the current tab and the
// school form.
#include <memory>
#include <string_view>

#include "ui/views/export/export_controller.hpp"
#include "ui/views/host/screen_host.hpp"

namespace ui::views {

class ExportView;

// The factory of the "export" entry of the screen table: the screen runs its exports through the
// window's export controller.
ScreenFactory export_screen(export_controller::ExportController& controller);

// The view behind a screen made by make_export_screen (nullptr for another screen).
ExportView* export_view_of(Screen* screen);

}  // namespace ui::views
