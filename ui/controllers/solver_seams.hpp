#pragma once
// The program's side of the solver controller: its poll timer is a Tk timer of the main window,
// its questions and its error message are the message dialogs over that window, its messages go
// to the window's toast, and a failing listener reaches the interpreter's error hook.
#include "ui/controllers/solver_controller.hpp"
#include "ui/tk/tk.hpp"
#include "ui/widgets/toast.hpp"

namespace ui::solver_seams {

// The seams for a controller of the window `root` (whose destruction cancels a pending poll) and
// its toast (which must outlive the controller).
solver_controller::Seams make(const tk::Widget& root, widgets::Toast& toast);

}  // namespace ui::solver_seams
