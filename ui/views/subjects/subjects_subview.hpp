#pragma once
// The subjects screen as the School setup area's "subjects" sub-view: its adapter to the main
// window.
#include "ui/views/host/setup_subview.hpp"

namespace ui::views {

// The sub-view table entry of the subjects screen.
SubviewFactory subjects_subview();

}  // namespace ui::views
