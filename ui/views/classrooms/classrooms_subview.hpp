#pragma once
// The classrooms screen as the School setup area's "classrooms" sub-view: its adapter to the main
// window.
#include "ui/views/host/setup_subview.hpp"

namespace ui::views {

// The sub-view table entry of the classrooms screen.
SubviewFactory classrooms_subview();

}  // namespace ui::views
