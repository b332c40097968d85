#pragma once
// The help centre's view behind the tab's screen, for the tests and benchmarks that drive it in a
// whole window. The window itself reaches the screen only through its routing targets.
#include "ui/views/host/screen.hpp"

namespace ui::views {

class HelpView;

// The view behind a screen made by help_screen(); null for another screen.
HelpView* help_view_of(Screen* screen);

}  // namespace ui::views
