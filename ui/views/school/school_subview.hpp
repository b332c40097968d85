#pragma once
// The school form as the School setup area's "school" sub-view: its adapter, which makes the form
// and answers its host (SchoolDelegate) from the main window.
#include "ui/views/host/setup_subview.hpp"

namespace ui::views {

// The sub-view table entry of the school form.
SubviewFactory school_subview();

}  // namespace ui::views
