#include "ui/widgets/modal.hpp"

#include <optional>

#include "platform/monitors.hpp"
#include "ui/widgets/placement.hpp"
#include "ui/look/theme_layer.hpp"
#include "ui/look/title_bar.hpp"

namespace ui::dialogs {

Modal::Modal(const tk::Widget& parent, std::string_view title)
    : parent_(parent), window_(theme_layer::themed_toplevel(parent)) {
  window_.set_title(title);
  window_.set_transient(parent.toplevel());
  window_.set_resizable(false, false);
  // Hidden until `show` has placed it: the dialog never flashes at a default position.
  window_.withdraw();
  title_bar::apply_dark(window_);
  body_ = theme_layer::themed(window_, "ttk::frame", "", {{"-padding", BODY_PADDING}});
  body_.pack({.fill = tk::Fill::Both, .expand = true});
  // On the toplevel itself, so that it fires whichever widget of the dialog has the focus.
  window_.bind("<Escape>", [this](const tk::Event&) { destroy(); });
}

void Modal::show() {
  tk::Interp& interp = window_.interp();
  // A dialog opened from another dialog takes the grab from it. The outer one gets it back once
  // this window is gone, or the windows under both would take input while the outer one is open.
  const std::optional<tk::Widget> outer = interp.grab_current();
  const auto give_back = [&] {
    if (!outer || *outer == window_ || window_.exists() || !outer->exists() || !outer->viewable()) return;
    try {
      outer->grab_set();
    } catch (const tk::Error&) {
      // The outer window went away meanwhile: there is nothing left to give the grab back to.
    }
  };
  interp.update_idletasks();
  const Box parent{parent_.rootx(), parent_.rooty(), parent_.width(), parent_.height()};
  const Position at =
      place_dialog(parent, window_.reqwidth(), window_.reqheight(), platform::monitors(interp.display()));
  window_.set_geometry(geometry_text(at));
  window_.deiconify();
  // Events run while the window comes up; a handler may already have closed it.
  if (!window_.exists()) return give_back();
  try {
    window_.grab_set();
  } catch (const tk::Error&) {
    if (!window_.exists()) return give_back();
    throw;
  }
  if (!window_.exists()) return give_back();
  if (focus_on_show_ && focus_on_show_->exists())
    focus_on_show_->focus_set();
  else
    window_.focus_set();
  window_.wait_window();
  give_back();
}

bool input_grabbed(tk::Interp& interp) { return interp.grab_current().has_value(); }

void bind_shortcut(tk::Interp& interp, std::string_view sequence, tk::EventHandler handler) {
  tk::Interp* in = &interp;
  interp.bind("all", sequence,
              tk::EventHandler([in, handler = std::move(handler)](const tk::Event& e) {
                if (input_grabbed(*in)) return tk::Flow::Continue;
                return handler(e);
              }),
              tk::Bind::Add);
}

}  // namespace ui::dialogs
