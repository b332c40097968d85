#pragma once
// Where the main window opens and what it remembers at close: the displays' work areas (from the
// platform layer), the minimum size a display can hold, the default geometry, fitting a geometry
// into a work area, Tk's geometry text, and the settings "window_geometry", "window_zoomed" and
// "window_monitor". Display-free: the window itself is reached through a WindowHost.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/monitors.hpp"

namespace ui::window_state {

using platform::Monitor;
using platform::monitor_of;
using platform::sorted;

// The share of a work area that a window without a usable remembered geometry takes.
inline constexpr double DEFAULT_FRACTION = 0.8;
// The room the window manager's frame and title bar take around a geometry (not scaled).
inline constexpr int FRAME_X = 16;
inline constexpr int FRAME_Y = 39;

// (width, height)
using Size = std::pair<int, int>;

// A window geometry in desktop pixels: the size, then the top-left corner (which may be negative).
struct Geometry {
  int width = 0;
  int height = 0;
  int x = 0;
  int y = 0;
  bool operator==(const Geometry&) const = default;
};

// The first monitor whose work area holds the geometry's centre.
std::optional<Monitor> monitor_of(const std::vector<Monitor>& found, const Geometry& geometry);
// The wanted minimum lowered to what the display holds with the window's frame.
Size minimum_size(const Monitor& monitor, Size wanted);
// DEFAULT_FRACTION of the work area (never below `min_size`), centred, fitted.
Geometry default_geometry(const Monitor& monitor, Size min_size);
// The geometry kept within the work area less the frame: no larger than it, no smaller than
// `min_size`, moved inside it (centred first when `center`). The minimum size and the left and top
// edges win when not everything fits.
Geometry fit(const Monitor& monitor, const Geometry& geometry, Size min_size, bool center = false);
// "WxH+X+Y" (X and Y may carry a minus after the plus; one line feed may end the text), or nothing.
std::optional<Geometry> parse(std::string_view text);
// The geometry as Tk's geometry text.
std::string geometry_text(const Geometry& geometry);

// What the window opens at, from the settings and the displays found (primary first): the
// geometry, whether it is maximised, and the chosen display.
struct Plan {
  Geometry geometry;
  bool zoomed = true;
  Monitor monitor;
};
Plan planned(const std::vector<Monitor>& found, Size min_size);

// The window that a WindowState serves (the root window, through Tk, in the program).
class WindowHost {
 public:
  virtual ~WindowHost() = default;
  // The displays with their work areas, primary first; never empty.
  virtual std::vector<Monitor> monitors() = 0;
  // "normal", "zoomed" (maximised), "iconic" or "withdrawn".
  virtual std::string state() = 0;
  virtual std::string geometry() = 0;
  virtual void set_geometry(const std::string& geometry) = 0;
  virtual void set_minsize(Size size) = 0;
  virtual void update_idletasks() = 0;
  virtual void show_zoomed() = 0;
  virtual void deiconify() = 0;
  // Calls `fn` on every configure event of the window or of a widget inside it, telling whether
  // the event is the window's own; added beside any other handler.
  virtual void on_configure(std::function<void(bool own)> fn) = 0;
};

// The window's remembered geometry: placed and sized at construction, kept current while it is in
// the normal state, written to the settings at close.
class WindowState {
 public:
  WindowState(std::shared_ptr<WindowHost> host, Size min_size);
  WindowState(const WindowState&) = delete;
  WindowState& operator=(const WindowState&) = delete;
  // Shows the window, maximised when the plan said so.
  void show();
  // Writes the three settings; an operating-system or window error is logged and swallowed.
  void save();

  bool zoomed() const { return zoomed_; }
  Size min_size() const { return min_size_; }
  const std::string& normal() const { return normal_; }

 private:
  void remember(bool own);
  std::shared_ptr<WindowHost> host_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  bool zoomed_ = true;
  Size min_size_;
  std::string normal_;
};

}  // namespace ui::window_state
