#pragma once
// The School setup tab in the main window's screen table: the area of pills over the sub-views,
// each made by its adapter's factory.
#include "ui/views/host/screen.hpp"

namespace ui::views {

// The factory of the "school_setup" entry of the screen table.
ScreenFactory setup_screen();

}  // namespace ui::views
