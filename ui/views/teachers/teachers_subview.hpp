#pragma once
// The teachers screen as the School setup area's "teachers" sub-view: its adapter to the main
// window.
#include "ui/views/host/setup_subview.hpp"

namespace ui::views {

// The sub-view table entry of the teachers screen.
SubviewFactory teachers_subview();

}  // namespace ui::views
