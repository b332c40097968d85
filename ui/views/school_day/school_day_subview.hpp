#pragma once
// The school-day screen as the School setup area's "school_day" sub-view: its adapter, which makes
// the screen and answers its host (SchoolDayDelegate) from the main window.
#include "ui/views/host/setup_subview.hpp"

namespace ui::views {

// The sub-view table entry of the school-day screen.
SubviewFactory school_day_subview();

}  // namespace ui::views
