#include "ui/widgets/modal.hpp"

#include <optional>
#include <set>
#include <string>
#include <utility>

#include "core/base/text.hpp"
#include "platform/monitors.hpp"
#include "ui/look/theme_layer.hpp"
#include "ui/look/title_bar.hpp"
#include "ui/widgets/placement.hpp"
#include "ui/widgets/window_path_logic.hpp"

namespace ui::widgets {

namespace {

// The windows of the dialogs being shown, by path.
std::set<std::string>& shown_dialogs() {
  static std::set<std::string> paths;
  return paths;
}

// Kept on the root window: whether the application-wide focus keeper is bound.
struct FocusKeeper {
  bool bound = false;
};

// Gives the keyboard back to the dialog that holds the grab when the focus went outside it.
void keep_focus(tk::Interp& interp, const std::string& focused) {
  const std::optional<tk::Widget> grab = interp.grab_current();
  if (!grab || !shown_dialogs().count(grab->path()) || path_within(focused, grab->path())) return;
  const std::string dialog = grab->path();
  interp.after_idle([dialog] {
    tk::Interp* in = tk::Interp::instance();
    if (!in || !shown_dialogs().count(dialog)) return;
    const std::optional<tk::Widget> now = in->grab_current();
    if (!now || now->path() != dialog || !now->viewable()) return;
    const std::string last = in->call({"focus", "-lastfor", dialog}).str();
    in->call({"focus", "-force", last.empty() ? dialog : last});
  });
}

// Gives the keyboard back to the dialog that holds the grab when the display gave it to another
// window of this program. A click on the main window, which the grab refuses, makes a window
// manager give that window the keyboard; Tk pays no heed to a focus on a window the grab excludes
// (keep_focus hears of none) and its keys would go nowhere. A window of another program keeps it.
void reclaim_keyboard() {
  tk::Interp* in = tk::Interp::instance();
  if (!in) return;
  const std::optional<tk::Widget> grab = in->grab_current();
  if (!grab || !shown_dialogs().count(grab->path()) || !grab->viewable()) return;
  const std::string dialog = grab->path();
  const std::optional<tk::Widget> keyboard = in->input_focus_toplevel();
  if (!keyboard) return;
  const std::optional<tk::Widget> focus = in->focus();
  if (path_within(keyboard->path(), dialog) && focus && path_within(focus->path(), dialog)) return;
  const std::string last = in->call({"focus", "-lastfor", dialog}).str();
  in->call({"focus", "-force", last.empty() ? dialog : last});
}

void bind_focus_keeper(tk::Interp& interp) {
  auto& keeper = interp.attribute<FocusKeeper>(".");
  if (keeper.bound) return;
  tk::Interp* in = &interp;
  interp.bind("all", "<FocusIn>", tk::EventHandler([in](const tk::Event& e) {
                keep_focus(*in, e.widget);
                return tk::Flow::Continue;
              }),
              tk::Bind::Add);
  interp.on_input_focus(reclaim_keyboard);
  keeper.bound = true;
}

}  // namespace

Modal::Modal(const tk::Widget& parent, std::string_view title)
    : parent_(parent), window_(theme_layer::themed_toplevel(parent)) {
  // A window's title is one line: a name in it with a line break or a tab shows a blank there, not
  // a box.
  window_.set_title(core::text::one_line(title));
  window_.set_transient(parent.toplevel());
  window_.set_resizable(false, false);
  title_bar::mark_dialog(window_);
  // Hidden until `show` has placed it: the dialog never flashes at a default position.
  window_.withdraw();
  title_bar::apply_dark(window_);
  body_ = theme_layer::themed(window_, "ttk::frame", "", {{"-padding", BODY_PADDING}});
  body_.pack({.fill = tk::Fill::Both, .expand = true});
  // On the toplevel itself, so that it fires whichever widget of the dialog has the focus.
  window_.bind("<Escape>", [this](const tk::Event&) { destroy(); });
  for (const char* key : {"<Return>", "<KP_Enter>"})
    window_.bind(key, [this](const tk::Event&) { press_default(); });
}

void Modal::set_default(const tk::Widget& button) {
  if (default_ && default_->exists() && *default_ != button) default_->configure("-default", "normal");
  default_ = button;
  button.configure("-default", "active");
  if (!focus_on_show_) focus_on_show(button);
}

void Modal::press_default() const {
  if (!default_ || !default_->exists()) return;
  if (const std::optional<tk::Widget> focus = window_.interp().focus(); focus && focus->winfo_class() == "Text") return;
  // A disabled button ignores the invocation.
  default_->call("invoke");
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
  // Forced: the application may not hold the keyboard at this moment (the second click of a
  // double click went to the main window), and a question must take it as it shows.
  if (focus_on_show_ && focus_on_show_->exists())
    focus_on_show_->focus_force();
  else
    window_.focus_force();
  bind_focus_keeper(interp);
  const std::string path = window_.path();
  shown_dialogs().insert(path);
  try {
    window_.wait_window();
  } catch (...) {
    shown_dialogs().erase(path);
    throw;
  }
  shown_dialogs().erase(path);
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

}  // namespace ui::widgets
