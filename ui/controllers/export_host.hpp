#pragma once
// The export controller's host on Tk: the root window's timer, the program's message dialogs over
// the root (their responder hook kept) and the main window's toast. The main window builds its
// export controller with it.
#include "ui/tk/tk.hpp"
#include "ui/controllers/export_controller.hpp"
#include "ui/widgets/toast.hpp"

namespace ui::export_host {

// The toast must outlive the controller that uses the host.
export_controller::ExportHost make(const tk::Widget& root, widgets::Toast& toast);

}  // namespace ui::export_host
