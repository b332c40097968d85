#pragma once
// The Help tab in the main window's screen table: the help centre, the target of Ctrl+F's search
// and the way from its about page to the window's settings dialog.
#include <memory>
#include <string_view>

#include "ui/views/host/screen_host.hpp"

namespace ui::views {

class HelpView;

// The factory of the "help" entry of the screen table.
std::unique_ptr<Screen> make_help_screen(const tk::Widget& content, ScreenHost& host, std::string_view tab,
                                         std::string_view icon);

// The view behind a screen made by make_help_screen (nullptr for another screen).
HelpView* help_view_of(Screen* screen);

}  // namespace ui::views
