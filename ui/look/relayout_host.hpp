#pragma once
// The host of a relayout scheduler on a Tk widget: the interpreter's timers and the steady clock.
#include <memory>

#include "ui/look/relayout.hpp"
#include "ui/tk/tk.hpp"

namespace ui::relayout {

std::unique_ptr<Host> widget_host(const tk::Widget& widget);

}  // namespace ui::relayout
