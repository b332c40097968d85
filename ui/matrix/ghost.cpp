/*
 * Puts up, moves and takes down one small undecorated Tk window that trails the pointer. A drag
 * starts with show, which replaces any earlier window and records size, anchor and pointer
 * position; move then only repositions it, and hide or the destructor ends it. Every placement
 * goes through geometry, which reads those stored values together with the click-through result,
 * so they must be set before it is called.
 */
#include "ui/matrix/ghost.hpp"

#include <exception>

#include "core/base/logging.hpp"
#include "platform/click_through.hpp"
#include "ui/look/colors.hpp"
#include "ui/look/palette.hpp"
#include "ui/look/theme.hpp"
#include "ui/matrix/ghost_logic.hpp"
#include "ui/tk/widgets.hpp"

namespace ui::matrix {

using theme::TOKENS;

GhostWindow::GhostWindow(tk::Widget owner) : owner_(std::move(owner)) {}

GhostWindow::~GhostWindow() {
  try {
    hide();
  } catch (...) {  // the interpreter may be gone already
  }
}

bool GhostWindow::shown() const { return window_.has_value(); }

std::string GhostWindow::geometry(double x_root, double y_root) const {
  return ghost_logic::geometry(x_root, y_root, size.first, size.second, anchor_, click_through, palette::scale());
}

void GhostWindow::show(const std::string& chip_text, const std::string& color, int width, int height,
                       int anchor_width, double x_root, double y_root) {
  // One window at a time: the earlier one is destroyed before window_ takes the new handle.
  hide();
  tk::Interp& in = owner_.interp();
  window_ = tk::Toplevel::create(owner_);
  const tk::Toplevel& w = *window_;
  // Kept unmapped while it is configured, so it doesn't flash up with a border or at a default
  // place.
  w.withdraw();
  w.set_overrideredirect(true);
  w.set_topmost(true);
  bool hidden = false;
  try {
    // An owner window at alpha 0 gets a ghost at alpha 0 too; if the attribute can't be read, the
    // ghost stays visible.
    hidden = in.call({"wm", "attributes", owner_.toplevel().path(), "-alpha"}).to_double() == 0.0;
  } catch (const tk::Error&) {
  }
  if (hidden) in.call({"wm", "attributes", w.path(), "-alpha", 0.0});
  const tk::Canvas canvas = tk::Canvas::create(w, {{"-width", width},
                                                   {"-height", height},
                                                   {"-bg", color},
                                                   {"-bd", 0},
                                                   {"-highlightthickness", ghost_logic::BORDER},
                                                   {"-highlightbackground", TOKENS.primary}});
  canvas.pack();
  canvas.create_text(width / 2.0, height / 2.0, chip_text,
                     {{"-font", theme::font("badge").name()}, {"-fill", colors::text_color_for(color)}});
  size = {width, height};
  text = chip_text;
  anchor_ = anchor_width;
  at = {x_root, y_root};
  // Placed before it is mapped, still by the click-through result of the previous show, as this
  // window's own isn't known yet.
  w.set_geometry(geometry(x_root, y_root));
  w.deiconify();
  in.update_idletasks();
  click_through = make_click_through(w, hidden);
  // Placed again because the result just obtained decides between centring on the pointer and
  // standing beside it.
  w.set_geometry(geometry(x_root, y_root));
}

// False, whether from a refusal or an exception, only makes geometry use the offset placement; the
// drag goes on.
bool GhostWindow::make_click_through(const tk::Toplevel& window, bool) {
  try {
    if (platform::make_click_through(window.interp().display(), window.frame_id())) return true;
    core::logging::get("ui.matrix.ghost")->debug("Click-through ghost not available: no input shapes");
    return false;
  } catch (const std::exception& e) {
    core::logging::get("ui.matrix.ghost")->debug("Click-through ghost not available: {}", e.what());
    return false;
  }
}

void GhostWindow::move(double x_root, double y_root) {
  if (!window_) return;
  at = {x_root, y_root};
  window_->set_geometry(geometry(x_root, y_root));
}

std::pair<int, int> GhostWindow::position() const {
  if (!window_) return {0, 0};
  window_->interp().update_idletasks();
  return {window_->rootx(), window_->rooty()};
}

void GhostWindow::hide() {
  if (!window_) return;
  const tk::Toplevel w = *window_;
  // Cleared before the destroy, so shown() and move() already see no ghost while the window goes,
  // even if destroy throws.
  window_.reset();
  w.destroy();
}

}  // namespace ui::matrix
