#pragma once
// The rules tab in the main window's screen table: the window stands behind the tab's host (its
// reasons, the displacement warning, the changed-file question), and the screen holds the tab's
// project listener for as long as it lives.
#include <memory>
#include <string_view>

#include "ui/views/host/screen_host.hpp"

namespace ui::views {

class RulesView;

// The factory of the "constraints" entry of the screen table.
std::unique_ptr<Screen> make_rules_screen(const tk::Widget& content, ScreenHost& host, std::string_view tab,
                                          std::string_view icon);

// The view behind a screen made by make_rules_screen (nullptr for another screen or once the
// view is gone).
RulesView* rules_view_of(Screen* screen);

}  // namespace ui::views
