#pragma once
// The Export tab in the main window's screen table: the screen that the tab raises, the target of
// `show_export`, and the host through which the tab asks the window for the current tab and the
// school form.
#include <memory>
#include <string_view>

#include "ui/shell/app.hpp"

namespace ui::views {

class ExportView;

// The factory of the "export" entry of the screen table.
std::unique_ptr<app::Screen> make_export_screen(const tk::Widget& content, app::App& app, std::string_view tab,
                                                std::string_view icon);

// The view behind a screen made by make_export_screen (nullptr for another screen).
ExportView* export_view_of(app::Screen* screen);

}  // namespace ui::views
