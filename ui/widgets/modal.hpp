#pragma once
// The base of every dialog window: a hidden, fixed-size top-level window over a parent, with the
// dark title bar and one padded content frame, `body`, that the derived dialog fills. `show` places
// the window over its parent, takes the application's grab and returns once the window is gone;
// the derived dialog keeps what the user chose in a result of its own, which stays readable.
//
// Dialogs are made with tk::make<Dialog>(...) so that the object lives as long as its window, and
// shown once. Escape and the window's close control destroy the window without a choice; Return
// (and the keypad's Enter) presses the dialog's default button, if it has one. The window is a
// dialog to the window manager (transient for its parent's window, fixed in size: no minimise or
// maximise buttons), and while it is up it keeps the keyboard: when the focus goes to another
// window of the program (a click on the main window that the grab refuses, which a window manager
// answers by focusing that window), it is given back; a window of another program keeps it.
#include <optional>
#include <string_view>

#include "ui/tk/tk.hpp"

namespace ui::widgets {

// The padding of `body` on every side, in pixels (not scaled).
inline constexpr int BODY_PADDING = 24;

class Modal : public tk::Object {
 public:
  Modal(const tk::Widget& parent, std::string_view title);
  Modal(const Modal&) = delete;
  Modal& operator=(const Modal&) = delete;

  const tk::Toplevel& widget() const { return window_; }
  // The content area (a ttk frame) that the derived dialog builds into.
  const tk::Widget& body() const { return body_; }
  const tk::Widget& parent() const { return parent_; }

  // Places the window over its parent (on the parent's work area), shows it, grabs and focuses it,
  // and runs events until it is destroyed. Timers and background polling go on meanwhile; input to
  // the application's other windows is refused.
  void show();
  // Closes the dialog (its result stays as it is).
  void destroy() const { window_.destroy(); }

 protected:
  // The widget that `show` gives the focus to, in place of the window itself: focusing a widget
  // of a window not yet shown has no lasting effect, since showing the window focuses it.
  void focus_on_show(const tk::Widget& widget) { focus_on_show_ = widget; }
  // Makes `button` (a ttk button of the dialog) the default: drawn as such, focused by `show` unless
  // the dialog chose another widget for that, and invoked by Return and Enter wherever the focus is
  // in the dialog, except in a multi-line text (where Return starts a new line) and while the
  // button is disabled.
  void set_default(const tk::Widget& button);

 private:
  void press_default() const;

  tk::Widget parent_;
  tk::Toplevel window_;
  tk::Widget body_;
  std::optional<tk::Widget> focus_on_show_;
  std::optional<tk::Widget> default_;
};

// Whether a modal dialog (or a posted popup menu) holds the application's grab.
bool input_grabbed(tk::Interp& interp);

// Binds an application-wide keyboard shortcut (on the "all" tag, beside other bindings there) that
// does nothing while a modal dialog holds the grab, so that no command of the main window runs
// under an open question.
void bind_shortcut(tk::Interp& interp, std::string_view sequence, tk::EventHandler handler);

}  // namespace ui::widgets
