#pragma once
// The export controller's seams on Tk: the root window's timer, the program's message dialogs over
// the root (their responder hook kept) and the main window's toast. The main window builds its
// export controller with it.
#include "ui/controllers/export_controller.hpp"
#include "ui/tk/tk.hpp"
#include "ui/widgets/toast.hpp"

namespace ui::export_seams {

// The toast must outlive the controller that uses the host.
export_controller::Seams make(const tk::Widget& root, widgets::Toast& toast);

}  // namespace ui::export_seams
