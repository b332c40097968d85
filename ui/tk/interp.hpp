#pragma once
// The Tk interpreter of the program: one per process, used on the GUI thread only. Every Tk command
// goes through `call` with one value per argument; no script text is ever composed from data. C++
// callbacks are reached through one dispatch command and are owned by a widget (cleaned up when it is
// destroyed) or by the interpreter.
#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "ui/tk/obj.hpp"

struct Tcl_Interp;
struct _XDisplay;

namespace ui::tk {

class Interp;
class Toplevel;
class Widget;

// What an event handler tells Tk: go on with the next binding tags, or stop here (Tk's "break").
enum class Flow { Continue, Break };

// Whether a new binding replaces the earlier ones of its tag and sequence, or runs after them.
enum class Bind { Replace, Add };

// One Tk event as handlers receive it. Fields Tk does not give for an event are 0 or empty.
struct Event {
  std::string widget;   // path of the widget the event is for (%W)
  int x = 0, y = 0;     // pointer position in the widget (%x %y)
  int x_root = 0, y_root = 0;  // pointer position on the screen (%X %Y)
  int delta = 0;        // wheel: +120 per notch up, -120 down (%D; Button-4/5 give ±120)
  int width = 0, height = 0;   // new size on <Configure> (%w %h)
  int button = 0;       // mouse button (%b)
  unsigned state = 0;   // modifier and button mask (%s)
  std::string keysym;   // key name, "Return", "a" (%K)
  int keycode = 0;      // (%k)
  std::string text;     // the character a key press types, if any (%A)
  std::string data;     // the -data of a generated virtual event, or the detail field (%d)
  std::int64_t time = 0;  // the server's time stamp of a key or button event, in ms (%t)
};

// Modifier bits of Event::state.
inline constexpr unsigned SHIFT_MASK = 1u << 0;
inline constexpr unsigned CONTROL_MASK = 1u << 2;

using EventHandler = std::function<Flow(const Event&)>;
using Command = std::function<void()>;
using ArgsCommand = std::function<void(std::span<const Obj>)>;
// A command whose result Tk uses (a -validatecommand, a scroll protocol answer).
using ValueCommand = std::function<Obj(std::span<const Obj>)>;
// Receives every exception that escapes a callback or timer, and Tcl's background errors.
using ErrorHandler = std::function<void(std::exception_ptr)>;

namespace detail {
struct Callback;
struct TimerRecord;
struct Watch;
}  // namespace detail

// A pending `after` or `after idle` call. Copies refer to the same timer; a timer of a widget is
// cancelled when the widget is destroyed. A default-constructed Timer is never pending.
class Timer {
 public:
  Timer() = default;
  // Cancels the call if it has not run yet; does nothing otherwise.
  void cancel();
  bool pending() const { return !record_.expired(); }

 private:
  friend class Interp;
  explicit Timer(std::weak_ptr<detail::TimerRecord> record) : record_(std::move(record)) {}
  std::weak_ptr<detail::TimerRecord> record_;
};

// Base of the C++ objects that stand behind a widget (kit widgets, screens). An object adopted by the
// interpreter for a widget lives until that widget is destroyed.
class Object {
 public:
  virtual ~Object() = default;
};

// Options of `event generate`.
struct EventOptions {
  std::optional<int> x{}, y{};            // -x -y, in the widget
  std::optional<int> x_root{}, y_root{};  // -rootx -rooty
  std::optional<int> button{};          // -button
  std::optional<int> delta{};           // -delta
  std::optional<unsigned> state{};      // -state
  std::optional<std::string> keysym{};  // -keysym
  std::optional<std::string> data{};    // -data, delivered as Event::data
  std::optional<std::int64_t> time{};   // -time
  bool warp = false;                  // -warp 1: move the pointer to x/y first
  std::string when = "now";           // -when: "now", "tail", "head" or "mark"
};

class Interp {
 public:
  struct Settings {
    std::string class_name = "Pelantro";  // WM_CLASS of the root window and the option-database class
    std::string app_name = "pelantro";
    bool show_root = true;                // false: the root window starts withdrawn
  };

  // Starts Tcl and Tk (ttk included) on the calling thread, which becomes the GUI thread.
  // Throws Error when there is no display or when an interpreter already exists.
  Interp();
  explicit Interp(const Settings& settings);
  ~Interp();
  Interp(const Interp&) = delete;
  Interp& operator=(const Interp&) = delete;

  // The interpreter of the process, or nullptr before it is created / after it is gone.
  static Interp* instance();

  // Runs one Tk command: the first value is the command name, each further value one argument.
  // Throws Error with Tk's message when the command fails.
  Obj call(std::span<const Obj> words);
  Obj call(std::initializer_list<Obj> words) { return call(std::span<const Obj>(words.begin(), words.size())); }
  std::string call_str(std::initializer_list<Obj> words) { return call(words).str(); }

  Toplevel root();
  // A new, unused widget path under `parent` (".w7", ".w3.w8").
  std::string new_path(std::string_view parent = ".");

  // ---- callbacks -------------------------------------------------------------------------
  // A script value that runs `fn` when Tk evaluates it (for -command, -yscrollcommand, protocols).
  // The callback belongs to `owner` (a widget path: removed when it is destroyed) or, with an
  // empty owner, to the interpreter until `release` is called.
  Obj command(Command fn, std::string_view owner = {});
  Obj command(ArgsCommand fn, std::string_view owner = {});
  Obj command(ValueCommand fn, std::string_view owner = {});
  // Removes the callback behind a script value made by `command`. Unknown values are ignored.
  void release(const Obj& script);
  std::size_t callback_count() const { return callbacks_.size(); }
  std::size_t timer_count() const { return timers_.size(); }

  // Binds an event sequence on a binding tag: a widget path, a class name ("Text") or "all".
  // Callbacks of a widget tag belong to the widget; replaced bindings release their callbacks.
  void bind(std::string_view tag, std::string_view sequence, EventHandler handler, Bind mode = Bind::Replace);
  template <class F>
    requires std::is_void_v<std::invoke_result_t<F&, const Event&>>
  void bind(std::string_view tag, std::string_view sequence, F fn, Bind mode = Bind::Replace) {
    bind(tag, sequence, EventHandler([fn = std::move(fn)](const Event& e) mutable {
           fn(e);
           return Flow::Continue;
         }),
         mode);
  }
  void unbind(std::string_view tag, std::string_view sequence);
  // The wheel on every platform: <MouseWheel>, and on X11 <Button-4>/<Button-5> as delta ±120.
  void bind_wheel(std::string_view tag, EventHandler handler, Bind mode = Bind::Replace);

  // Removes a class binding (such as Text's Control-o, which inserts a line on X11).
  void remove_class_binding(std::string_view class_name, std::string_view sequence);
  // Takes the X11 editing bindings that clash with the program's shortcuts off every widget class:
  // Ctrl+Y pasting, Ctrl+F moving the cursor, Ctrl+O opening a line, Ctrl+T transposing; Ctrl+A
  // selects all instead of going to the line start.
  void remove_shortcut_clashes();

  // ---- virtual events --------------------------------------------------------------------
  void event_add(std::string_view virtual_event, std::initializer_list<std::string_view> sequences);
  void event_delete(std::string_view virtual_event, std::string_view sequence);
  std::vector<std::string> event_sequences(std::string_view virtual_event);

  // ---- timers ----------------------------------------------------------------------------
  // Runs `fn` once after `ms` milliseconds (or when the loop is next idle). A non-empty `owner`
  // widget cancels the timer when it is destroyed.
  Timer after(int ms, Command fn, std::string_view owner = {});
  Timer after_idle(Command fn, std::string_view owner = {});
  // Whether a call of `after_idle`, or of `after` for at most `longest`, has not run yet: work
  // deferred by a short delay (a layout pass, a debounce) is still to come. Slower timers (a pulse,
  // a hover tip's delay) do not count.
  bool short_timer_pending(std::chrono::milliseconds longest) const;

  // ---- the event loop --------------------------------------------------------------------
  // Runs events until the root window is destroyed.
  void mainloop();
  // Handles one event (waiting for one when `wait`); false when there was nothing to do.
  bool do_one_event(bool wait = true);
  // Handles every pending event and idle call, and what the display answers to what they asked of
  // it, without waiting otherwise (as Tk's `update`).
  void update();
  // The same without the timers: handles the pending window, file and idle events, then waits for
  // the display to answer every request made so far and handles the events that brings (a window's
  // new size, ...). A test can deliver a burst of events so, with no timer run in between however
  // slowly the machine goes.
  void update_without_timers();
  void update_idletasks();
  // Sends the requests made so far to the display without waiting for it: the server draws them
  // while this thread goes on (Tk sends them only when its buffer fills or it waits).
  void flush_display();
  // Keeps the colour `name` allocated for the interpreter's life. Tk gives a colour that no window
  // or item uses any longer back to the X server, and asks the server for it again, a round trip
  // each, at its next use: the windows' colours, which come back as screens are built and rebuilt,
  // are held once and found at once thereafter. A name Tk refuses is left to the option that
  // carries it, which reports it. At most a few thousand are held; further ones are left to Tk.
  void hold_color(std::string_view name);
  // Runs events until `done` returns true or `timeout` passes; returns the last value of `done`.
  bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds timeout);
  // Runs `work` on a thread of its own and serves the loop here until it is done, then rethrows
  // what it threw. Meanwhile the windows repaint and timers and idle work run, but the user's
  // input (keys, buttons, the wheel, the pointer's moves) and the window manager's requests (a
  // close) are held and handed on, in their order, once the work is done: nothing the user does
  // acts before it. `work` must touch no Tk state. Not re-entrant: a call while another waits is
  // refused with Error.
  void run_aside(const std::function<void()>& work);
  // Whether run_aside is waiting for its work.
  bool running_aside() const { return aside_; }

  // ---- errors ----------------------------------------------------------------------------
  // The hook that every exception escaping a callback reaches, and Tcl's background errors as
  // Error. It runs once per failure; a failure inside the hook itself is only logged.
  void set_error_handler(ErrorHandler handler);
  void report(std::exception_ptr error);

  // ---- clipboard, options, misc ----------------------------------------------------------
  void clipboard_set(std::string_view text);
  // The clipboard's text, or nothing when it holds none.
  std::optional<std::string> clipboard_get();
  // Adds an option-database entry ("*TCombobox*Listbox.background").
  void option_add(std::string_view pattern, const Obj& value, std::string_view priority = "widgetDefault");
  // The widget under a point of the screen, or nothing.
  std::optional<Widget> containing(int x_root, int y_root);
  // The widget that has the keyboard focus, or nothing.
  std::optional<Widget> focus();
  // The window holding the application's grab, or nothing.
  std::optional<Widget> grab_current();
  // The toplevel of this application whose window holds the display's input focus (where the
  // window manager or a forced focus put the keyboard), or nothing when the keyboard is on no
  // window of this application. Asked of the X server: `focus` answers what Tk knows, and Tk pays
  // no heed to the focus given to a window that a grab excludes, whose keys then go nowhere.
  std::optional<Widget> input_focus_toplevel();
  // Runs `changed` at the next idle turn whenever the display gives the keyboard to a window of
  // this application, whether or not Tk takes notice of it (see input_focus_toplevel). One per
  // interpreter: a later call replaces it.
  void on_input_focus(Command changed);
  // Holds the user's input to every window (keys, mouse buttons, pointer motion and crossings, and
  // the window manager's requests such as closing) until the returned hold is let go, then queues
  // what came meanwhile, in its order, to be served as if it came then. Drawing, timers and idle
  // work go on meanwhile. While holds overlap, the input waits for the last of them to go.
  [[nodiscard]] std::shared_ptr<void> hold_input();
  // Tk's scaling (pixels per point) and its inverse helper.
  double scaling();
  void set_scaling(double pixels_per_point);

  // ---- per-widget C++ state --------------------------------------------------------------
  // Keeps `object` alive until the widget at `path` is destroyed.
  void adopt(const std::string& path, std::shared_ptr<Object> object);
  // The object adopted for `path`, if it is a T.
  template <class T>
  std::shared_ptr<T> owner(const std::string& path) const {
    auto it = owners_.find(path);
    return it == owners_.end() ? nullptr : std::dynamic_pointer_cast<T>(it->second);
  }
  // Per-widget attributes of type T, created on first use and dropped when the widget is destroyed.
  template <class T>
  T& attribute(const std::string& path) {
    watch(path);
    auto& slot = attributes_[path][std::type_index(typeid(T))];
    if (!slot) slot = std::make_shared<T>();
    return *std::static_pointer_cast<T>(slot);
  }
  template <class T>
  T* find_attribute(const std::string& path) const {
    auto it = attributes_.find(path);
    if (it == attributes_.end()) return nullptr;
    auto slot = it->second.find(std::type_index(typeid(T)));
    return slot == it->second.end() ? nullptr : static_cast<T*>(slot->second.get());
  }

  // Whether a widget exists at `path`.
  bool exists(std::string_view path);
  // Starts tracking `path` so that its callbacks, timers and state go when it is destroyed.
  // Throws Error when there is no such widget.
  void watch(const std::string& path);

  Tcl_Interp* raw() const { return interp_; }
  // The X display connection of the main window (for the platform layer's window-system calls).
  _XDisplay* display() const;
  // Internal: the C entry points that Tcl and Tk call (dispatch, timers, destroy notices).
  struct Dispatch;
  // Throws Error unless called on the GUI thread.
  void check_thread() const;

 private:
  friend class Timer;
  friend struct detail::Watch;

  Obj add_callback(std::shared_ptr<detail::Callback> callback);
  void cancel_timer(std::uint64_t id);
  void forget(const std::string& path);
  void track_binding(const std::string& owner, const std::string& key, const Obj& script, Bind mode);
  void release_id(std::uint64_t id);
  Obj event_script(std::shared_ptr<detail::Callback> callback);

 public:
  // For the typed widgets: binds `handler` where Tk takes a binding script (`words` followed by the
  // script, such as {canvas-path bind tag sequence}); the callback belongs to `owner`.
  void bind_script(std::span<const Obj> words, const std::string& owner, const std::string& key,
                   EventHandler handler, Bind mode);

 private:

  Tcl_Interp* interp_ = nullptr;
  std::thread::id thread_;
  bool aside_ = false;  // run_aside is waiting
  std::uint64_t next_id_ = 1;
  std::uint64_t next_path_ = 1;
  ErrorHandler error_handler_;
  bool reporting_ = false;
  bool closing_ = false;
  std::unordered_map<std::uint64_t, std::shared_ptr<detail::Callback>> callbacks_;
  std::unordered_map<std::uint64_t, std::shared_ptr<detail::TimerRecord>> timers_;
  std::unordered_map<std::string, std::vector<std::uint64_t>> owned_callbacks_;
  std::unordered_map<std::string, std::vector<std::uint64_t>> owned_timers_;
  // Callbacks of bindings, so that a replaced binding releases them: tag -> sequence key -> ids.
  std::unordered_map<std::string, std::unordered_map<std::string, std::vector<std::uint64_t>>> bindings_;
  std::unordered_map<std::string, std::unique_ptr<detail::Watch>> watched_;
  std::shared_ptr<void> focus_watch_;  // on_input_focus's handler
  std::unordered_map<std::string, std::shared_ptr<Object>> owners_;
  std::unordered_map<std::string, std::unordered_map<std::type_index, std::shared_ptr<void>>> attributes_;
  std::unordered_map<std::string, void*> held_colors_;  // name -> Tk's XColor, or null when refused
};

}  // namespace ui::tk
