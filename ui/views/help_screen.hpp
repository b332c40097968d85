#pragma once
// The Help tab in the main window's screen table: the help centre, the target of Ctrl+F's search
// and the way from its about page to the window's settings dialog.
#include <memory>
#include <string_view>

#include "ui/shell/app.hpp"

namespace ui::views {

class HelpView;

// The factory of the "help" entry of the screen table.
std::unique_ptr<app::Screen> make_help_screen(const tk::Widget& content, app::App& app, std::string_view tab,
                                              std::string_view icon);

// The view behind a screen made by make_help_screen (nullptr for another screen).
HelpView* help_view_of(app::Screen* screen);

}  // namespace ui::views
