#pragma once
// The rules view behind the tab's screen, for the tests and benchmarks that drive it in a whole
// window. The window itself reaches the screen only through its routing targets.
#include "ui/views/host/screen.hpp"

namespace ui::views {

class RulesView;

// The view behind a screen made by rules_screen(); null for another screen or once the view is
// gone.
RulesView* rules_view_of(Screen* screen);

}  // namespace ui::views
