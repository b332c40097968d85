#pragma once
// The grades and classes screen as the School setup area's "grades_classes" sub-view: its adapter
// to the main window, which also passes on the area's requests that only this screen answers
// (focusing a class row, assigning teachers).
#include "ui/views/host/setup_subview.hpp"

namespace ui::views {

// The sub-view table entry of the grades and classes screen.
SubviewFactory grades_classes_subview();

}  // namespace ui::views
