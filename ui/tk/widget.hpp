#pragma once
// Widget handles: a widget path and its interpreter. Handles are cheap values; Tk owns the windows.
// Every call on a handle whose widget has been destroyed throws Error.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ui/tk/interp.hpp"
#include "ui/tk/obj.hpp"

namespace ui::tk {

enum class Side { Top, Bottom, Left, Right };
// (Not "None": X11 headers define that as a macro.)
enum class Fill { Neither, X, Y, Both };

// Outer or inner spacing on one axis: one value for both sides or a (before, after) pair.
struct Pad {
  int before = 0, after = 0;
  Pad() = default;
  Pad(int both) : before(both), after(both) {}
  Pad(int b, int a) : before(b), after(a) {}
};

struct PackOptions {
  Side side = Side::Top;
  Fill fill = Fill::Neither;
  bool expand = false;
  Pad padx{}, pady{};
  int ipadx = 0, ipady = 0;
  std::string anchor{};  // "n", "nw", ... empty: Tk's default (center)
  const class Widget* before = nullptr;
  const class Widget* after = nullptr;
};

struct GridOptions {
  int row = 0, column = 0;
  int rowspan = 1, columnspan = 1;
  std::string sticky{};  // "nsew" and the like
  Pad padx{}, pady{};
  int ipadx = 0, ipady = 0;
};

struct PlaceOptions {
  std::optional<int> x{}, y{}, width{}, height{};
  std::optional<double> relx{}, rely{}, relwidth{}, relheight{};
  std::string anchor{};
};

// Weight and minimum size of a grid row or column.
struct GridWeight {
  int weight = 0;
  int minsize = 0;
  std::string uniform{};
};

class Widget {
 public:
  Widget() = default;
  Widget(Interp& interp, std::string path) : interp_(&interp), path_(std::move(path)) {}

  // Makes a widget with a Tk class command ("frame", "ttk::button", "canvas") under `parent`.
  static Widget create(const Widget& parent, std::string_view command, Options options = {});

  Interp& interp() const;
  const std::string& path() const { return path_; }
  bool is_null() const { return interp_ == nullptr; }
  // Whether the widget still exists (false for a null handle; never throws).
  bool exists() const;
  bool operator==(const Widget& other) const { return interp_ == other.interp_ && path_ == other.path_; }

  // Runs a subcommand of the widget: path subcommand args...
  Obj call(std::string_view subcommand, std::initializer_list<Obj> args = {}) const;
  Obj call(std::string_view subcommand, std::span<const Obj> args) const;

  // ---- options -------------------------------------------------------------------------------
  void configure(Options options) const;
  void configure(std::string_view option, const Obj& value) const;
  Obj cget(std::string_view option) const;
  std::string cget_str(std::string_view option) const { return cget(option).str(); }
  // Sets only the options whose value differs from the widget's: Tk lays out and redraws a widget
  // after every configure, changed or not. True when any option was set.
  bool configure_changed(Options options) const;
  // Sets a command option ("-command", "-yscrollcommand", "-postcommand") to a C++ callback of this
  // widget; the callback it replaces is released.
  void set_command(Command fn, std::string_view option = "-command") const;
  void set_command(ArgsCommand fn, std::string_view option) const;
  void set_command(ValueCommand fn, std::string_view option) const;
  // Sets -state ("normal", "disabled", "readonly"); ttk widgets take their state flags from it too.
  void set_state(std::string_view state) const;
  // A ttk widget's state test ("disabled", "!disabled pressed").
  bool instate(std::string_view state_spec) const;

  // ---- events --------------------------------------------------------------------------------
  void bind(std::string_view sequence, EventHandler handler, Bind mode = Bind::Replace) const;
  template <class F>
    requires std::is_void_v<std::invoke_result_t<F&, const Event&>>
  void bind(std::string_view sequence, F fn, Bind mode = Bind::Replace) const {
    interp().bind(path_for_call(), sequence, std::move(fn), mode);
  }
  void unbind(std::string_view sequence) const;
  void bind_wheel(EventHandler handler, Bind mode = Bind::Replace) const;
  std::vector<std::string> bindtags() const;
  void set_bindtags(const std::vector<std::string>& tags) const;
  void event_generate(std::string_view sequence, const EventOptions& options = {}) const;

  // ---- timers --------------------------------------------------------------------------------
  // Timers of the widget: cancelled when it is destroyed.
  Timer after(int ms, Command fn) const;
  Timer after_idle(Command fn) const;

  // ---- geometry ------------------------------------------------------------------------------
  void pack(const PackOptions& options = {}) const;
  void pack_forget() const;
  // The pixels a packed widget's -padx or -pady (`option`) adds on both sides together: one number
  // pads both sides, two are the two sides. 0 for a widget the packer does not hold.
  int pack_padding(std::string_view option) const;
  void grid(const GridOptions& options = {}) const;
  void grid_forget() const;
  void place(const PlaceOptions& options) const;
  void place_forget() const;
  void grid_columnconfigure(int column, const GridWeight& weight) const;
  void grid_rowconfigure(int row, const GridWeight& weight) const;
  void pack_propagate(bool on) const;
  void grid_propagate(bool on) const;
  // Moves and sizes a window that no geometry manager holds (one `grid remove`d, say): its own
  // slaves are laid out at that size, mapped or not.
  void move_resize(int x, int y, int width, int height) const;
  // Gives the window and all its descendants their X windows, without mapping any: from then on
  // they hear their size changes (`<Configure>`) and their geometry managers lay them out while
  // they are unmapped.
  void make_windows() const;

  // ---- winfo ---------------------------------------------------------------------------------
  int width() const;
  int height() const;
  int reqwidth() const;
  int reqheight() const;
  int x() const;
  int y() const;
  int rootx() const;
  int rooty() const;
  bool viewable() const;
  bool ismapped() const;
  // Whether a geometry manager (pack, grid, place) holds the widget.
  bool managed() const;
  std::string winfo_class() const;
  Widget parent() const;
  Widget toplevel() const;
  std::vector<Widget> children() const;
  // A screen distance ("1i", "10p", 12) in pixels.
  double fpixels(const Obj& distance) const;
  int pixels(const Obj& distance) const;
  int screenwidth() const;
  int screenheight() const;
  unsigned long window_id() const;
  // The pointer's position on the screen (-1, -1 when it is on another screen).
  std::pair<int, int> pointerxy() const;

  // ---- focus, stacking, life -----------------------------------------------------------------
  void focus_set() const;
  void focus_force() const;
  void raise() const;
  void lower() const;
  // Stacks the widget just below its sibling `sibling`: Tab, which follows the stacking order,
  // reaches it just before that sibling.
  void lower_below(const Widget& sibling) const;
  void destroy() const;

  // ---- modal use -----------------------------------------------------------------------------
  // Takes the application's grab for this window. On X11 a grab fails while the window is not
  // viewable, so it waits (running events) until the window is shown, for at most `timeout`.
  void grab_set(std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;
  void grab_release() const;
  // Runs events until the widget is destroyed (or the program's last window is gone).
  void wait_window() const;
  // Runs events until the widget is viewable; false when `timeout` passed first.
  bool wait_viewable(std::chrono::milliseconds timeout) const;

 protected:
  // The path, after checking that the handle is not null and the widget exists.
  const std::string& path_for_call() const;

 private:
  Interp* interp_ = nullptr;
  std::string path_;
};

// A top-level window (the root "." or a `toplevel`), with the window-manager calls.
class Toplevel : public Widget {
 public:
  Toplevel() = default;
  Toplevel(Interp& interp, std::string path) : Widget(interp, std::move(path)) {}
  explicit Toplevel(const Widget& widget) : Widget(widget) {}
  static Toplevel create(const Widget& parent, Options options = {});

  void set_title(std::string_view title) const;
  std::string title() const;
  void set_geometry(std::string_view geometry) const;  // "800x600+10+20", "+x+y", "WxH"
  std::string geometry() const;
  void set_minsize(int width, int height) const;
  void set_resizable(bool width, bool height) const;
  void set_transient(const Widget& master) const;
  void withdraw() const;
  void deiconify() const;
  void iconify() const;
  std::string state() const;  // "normal", "iconic", "withdrawn"
  void set_overrideredirect(bool on) const;
  void set_topmost(bool on) const;
  // Maximised: on X11 the _NET_WM_STATE hint through `wm attributes -zoomed`. Without a window
  // manager nothing visible happens.
  void set_zoomed(bool on) const;
  bool zoomed() const;
  // The X id of the window that the window manager frames (Tk's wrapper around the toplevel).
  unsigned long frame_id() const;
  // Runs `fn` on a window-manager protocol ("WM_DELETE_WINDOW") instead of Tk's default.
  void set_protocol(std::string_view protocol, Command fn) const;
  // Window icons, largest first (`wm iconphoto -default` when `default_for_all`).
  void set_iconphoto(const std::vector<class TkPhoto>& photos, bool default_for_all = false) const;
};

// Makes a C++ object that stands behind a widget: `T` is constructed with `args`, must derive from
// Object and give its widget through `widget()`; the interpreter keeps it until the widget is
// destroyed. Others hold a weak_ptr or look it up with Interp::owner<T>.
template <class T, class... A>
std::shared_ptr<T> make(A&&... args) {
  auto object = std::make_shared<T>(std::forward<A>(args)...);
  const Widget& w = object->widget();
  w.interp().adopt(w.path(), object);
  return object;
}

}  // namespace ui::tk
