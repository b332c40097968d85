#pragma once
// Setting up top-level windows for the desktop: the root window created hidden with the UI scale,
// the theme, its minimum size, icon and title bar, then shown where it was left.
#include <memory>
#include <string>
#include <utility>

#include "ui/shell/window_setup_logic.hpp"
#include "ui/shell/window_state.hpp"
#include "ui/tk/tk.hpp"

namespace ui::window_setup {

// The scaled minimum window size: px of MIN_SIZE (unscaled before the theme is set up).
std::pair<int, int> min_size();

// The UI scale of this desktop: its Xft.dpi (else 96) and the primary display's work area.
double ui_scale(tk::Interp& interp);

// Starts, on a thread of its own, what create_root would otherwise wait for (the window icon's
// pictures), so that it is ready by then; call it first thing, before the interpreter is made.
// The next create_root takes it; without this call create_root starts it itself.
void prepare();

// The interpreter's root window, set up and still hidden: the theme registered and in use, Tk's
// scaling from the UI scale, the title, the theme's fonts at that scale, the scaled minimum size,
// fresh picture caches, the theme's background, the window icon and the dark title bar.
// (DPI awareness and the taskbar identity have nothing to do on this desktop.)
tk::Toplevel create_root(tk::Interp& interp, const std::string& title);

// Places the root where it was left (or at the default geometry), shows it, maximised when it
// was, and returns the state that saves the geometry at close.
std::shared_ptr<window_state::WindowState> show_maximized(const tk::Toplevel& root);

// The window behind a WindowState: a Tk toplevel, with the platform's display list. A maximised
// window is Tk's "zoomed" attribute on this desktop, reported as the state "zoomed".
class TkWindowHost final : public window_state::WindowHost {
 public:
  explicit TkWindowHost(tk::Toplevel window) : window_(std::move(window)) {}
  std::vector<window_state::Monitor> monitors() override;
  std::string state() override;
  std::string geometry() override { return window_.geometry(); }
  void set_geometry(const std::string& geometry) override { window_.set_geometry(geometry); }
  void set_minsize(window_state::Size size) override { window_.set_minsize(size.first, size.second); }
  void update_idletasks() override { window_.interp().update_idletasks(); }
  void show_zoomed() override;
  void deiconify() override { window_.deiconify(); }
  void on_configure(std::function<void(bool own)> fn) override;

 private:
  tk::Toplevel window_;
};

}  // namespace ui::window_setup
