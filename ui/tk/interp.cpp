/*
 * Runs the process's Tcl/Tk interpreter and carries control from Tk back into C++ handlers. A
 * handler is stored under a number, and Tk is given a short script that names the dispatch command
 * and that number; when Tk evaluates it, the number is looked up and the handler runs, its
 * exceptions ending in report(). Callbacks, timers, bindings and adopted objects are filed under
 * the path of the widget that owns them, and go together when that window's DestroyNotify arrives.
 * Commands are evaluated on the thread that built the interpreter, which run_aside keeps turning
 * events while a worker computes. Teardown destroys the windows first, while the tables their
 * destruction reaches into still stand.
 */
#include "ui/tk/interp.hpp"

#include <tcl.h>
#include <tk.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>

#include "core/base/logging.hpp"
#include "ui/tk/error_guards.hpp"
#include "ui/tk/input_context.hpp"
#include "ui/tk/tcl_detail.hpp"
#include "ui/tk/widget.hpp"

namespace ui::tk {

namespace detail {

// One registered handler; `kind` tells which of the four functions is filled in. `owner` is the
// path of the widget it dies with; with an empty owner it stays until it is released or the
// interpreter ends.
struct Callback {
  enum class Kind { Command, Args, Value, Event };
  Kind kind = Kind::Command;
  std::string owner;
  Command command;
  ArgsCommand args;
  ValueCommand value;
  EventHandler event;
  int fixed_delta = 0;  // X11 wheel buttons: the delta to report instead of %D
};

// A pending timer or idle call. Tcl holds a bare pointer to the record, so the entry in `timers_`
// must stay until the call has fired or been cancelled. `token` is set for timers alone: an idle
// call is cancelled by its function and record pointer.
struct TimerRecord {
  Interp* interp = nullptr;
  std::uint64_t id = 0;
  bool idle = false;
  int ms = 0;
  Tcl_TimerToken token = nullptr;
  Command fn;
  std::string owner;
};

// Client data of the structure handler that watch() puts on a window. It carries its own copy of
// the path, since Tk passes the handler nothing but this pointer and the event.
struct Watch {
  Interp* interp;
  std::string path;
};

}  // namespace detail

namespace {

// First word of every script that add_callback makes; release() compares against it to tell these
// scripts from any other.
constexpr const char* DISPATCH = "::pelantro::cb";

// Tcl 8.6 holds a character beyond the Basic Multilingual Plane (an emoji, a flag's letters) as
// two, a pair of surrogates, and Tk's entries count, move and delete by those halves: the cursor
// stops between them, and a Backspace or a Delete there leaves half a character, which shows as a
// box and is no text. After each binding of an entry's class has run, the cursor goes on past a
// pair it stopped in, the way it moved, and a half left alone beside the cursor goes with the one
// deleted; an entry the focus left with its view on a second half shows its text from the start.
constexpr const char* WHOLE_PAIRS = R"tcl(
namespace eval ::pelantro {}
proc ::pelantro::half {s i} {
  if {$i < 0 || $i >= [string length $s]} { return "" }
  scan [string index $s $i] %c c
  if {$c >= 0xD800 && $c <= 0xDBFF} { return high }
  if {$c >= 0xDC00 && $c <= 0xDFFF} { return low }
  return ""
}
proc ::pelantro::pairs {w} {
  variable pair_at
  catch {
    set s [$w get]
    set i [$w index insert]
    if {[half $s [expr {$i - 1}]] eq "high" && [half $s $i] ne "low"} {
      $w delete [expr {$i - 1}]
      set s [$w get]
      set i [$w index insert]
    }
    if {[half $s $i] eq "low" && [half $s [expr {$i - 1}]] ne "high"} {
      $w delete $i
      set s [$w get]
    }
    if {[half $s $i] eq "low" && [half $s [expr {$i - 1}]] eq "high"} {
      set before [expr {[info exists pair_at($w)] ? $pair_at($w) : $i}]
      $w icursor [expr {$before < $i ? $i + 1 : $i - 1}]
      set i [$w index insert]
    }
    set pair_at($w) $i
  }
}
# A view that starts on the second half of a pair draws it as a box and pushes the text after it a
# box further, past the entry's end: an entry left with its view there shows its text from the start.
proc ::pelantro::at_rest {w} {
  catch {
    if {[focus] ne $w && [half [$w get] [$w index @0]] eq "low"} { $w xview 0 }
  }
}
foreach class {Entry TEntry TCombobox TSpinbox} {
  foreach sequence [bind $class] { bind $class $sequence "+::pelantro::pairs %W" }
  bind $class <FocusOut> {+after idle [list ::pelantro::at_rest %W]}
  bind $class <Destroy> {+unset -nocomplain ::pelantro::pair_at(%W)}
}
)tcl";
constexpr const char* BGERROR = "::pelantro::bgerror";

// Set once Tk has started and cleared at the very end of the destructor. While it is set a second
// Interp is refused.
Interp* g_instance = nullptr;

// The %-fields every binding script asks Tk for, in the order Event is filled.
constexpr const char* EVENT_FIELDS[] = {"%W", "%x", "%y", "%X", "%Y", "%D", "%w", "%h",
                                        "%b", "%s", "%K", "%k", "%A", "%d", "%t"};
// parse_event reads the fields by position, 0 to 14 for the fifteen listed, so a field added to
// the table or moved in it has to be changed there as well.
constexpr int EVENT_FIELD_COUNT = sizeof(EVENT_FIELDS) / sizeof(EVENT_FIELDS[0]);

// Reads one substituted number. The null interpreter keeps a failed conversion from leaving a
// message in the result.
int field_int(Tcl_Obj* obj) {
  Tcl_WideInt value = 0;
  if (Tcl_GetWideIntFromObj(nullptr, obj, &value) != TCL_OK) return 0;  // "??": not in this event
  return static_cast<int>(value);
}

std::string field_text(Tcl_Obj* obj) {
  std::string s = Obj::ref(obj).str();
  return s == "??" ? std::string() : s;
}

// Expects `objv` to start at the first field, so the caller skips the command's name and the
// callback's number. A list that is too short gives an Event with its default values.
Event parse_event(int objc, Tcl_Obj* const objv[]) {
  Event e;
  if (objc < EVENT_FIELD_COUNT) return e;
  e.widget = field_text(objv[0]);
  e.x = field_int(objv[1]);
  e.y = field_int(objv[2]);
  e.x_root = field_int(objv[3]);
  e.y_root = field_int(objv[4]);
  e.delta = field_int(objv[5]);
  e.width = field_int(objv[6]);
  e.height = field_int(objv[7]);
  e.button = field_int(objv[8]);
  e.state = static_cast<unsigned>(field_int(objv[9]));
  e.keysym = field_text(objv[10]);
  e.keycode = field_int(objv[11]);
  e.text = field_text(objv[12]);
  e.data = field_text(objv[13]);
  // Read apart from the other numbers because X times are unsigned 32-bit milliseconds: 3000000000
  // would come out of field_int as -1294967296.
  Tcl_WideInt time = 0;
  if (Tcl_GetWideIntFromObj(nullptr, objv[14], &time) == TCL_OK) e.time = time;
  return e;
}

// Copies the message and the error code out of the interpreter, so it has to run before anything
// resets the result or evaluates another command.
Error error_from(Tcl_Interp* interp) {
  std::string message = Obj::ref(Tcl_GetObjResult(interp)).str();
  std::string code;
  Tcl_Obj* code_obj = Tcl_GetVar2Ex(interp, "errorCode", nullptr, TCL_GLOBAL_ONLY);
  if (code_obj) code = Obj::ref(code_obj).str();
  return Error(message, code);
}

// Declared ahead of its body, which needs Interp::Dispatch, while idle_proc just below already
// calls it.
void timer_proc(ClientData data);

// Idle calls are registered and cancelled under this function's address, so both places must name
// this one and not timer_proc.
void idle_proc(ClientData data) { timer_proc(data); }

// Does nothing by itself: its firing counts as an event, which brings a blocked Tcl_DoOneEvent
// back to wait_until.
void wake_proc(ClientData) {}

}  // namespace

// ---- the dispatch command -----------------------------------------------------------------

struct Interp::Dispatch {
  // The objects adopted for `path` and for every widget above it.
  static std::vector<std::shared_ptr<Object>> keep_alive(const Interp& self, std::string_view path) {
    // Walks up the path one name at a time. An empty path, for a callback without an owner, gives
    // an empty list; widgets with no adopted object are passed over.
    std::vector<std::shared_ptr<Object>> owners;
    while (!path.empty()) {
      auto o = self.owners_.find(std::string(path));
      if (o != self.owners_.end()) owners.push_back(o->second);
      if (path == ".") break;
      // ".a.b.c" becomes ".a.b", then ".a"; there the last dot is at 0, so the next step is "."
      // and the walk ends after it.
      const auto dot = path.rfind('.');
      path = dot == 0 || dot == std::string_view::npos ? std::string_view(".") : path.substr(0, dot);
    }
    return owners;
  }

  // Where Tk enters C++ for each script made by add_callback. objv[1] is the callback's number and
  // what follows is whatever Tk substituted or appended. A number that cannot be read is a Tcl
  // error, while an unknown one is passed over quietly.
  static int callback(ClientData data, Tcl_Interp* tcl, int objc, Tcl_Obj* const objv[]) {
    auto* self = static_cast<Interp*>(data);
    Tcl_WideInt id = 0;
    if (objc < 2 || Tcl_GetWideIntFromObj(nullptr, objv[1], &id) != TCL_OK) {
      Tcl_SetObjResult(tcl, Obj("bad callback").get());
      return TCL_ERROR;
    }
    auto it = self->callbacks_.find(static_cast<std::uint64_t>(id));
    if (it == self->callbacks_.end()) return TCL_OK;  // released while Tk still held the script
    // Keep the callback alive while it runs, and the objects of its widget and of every widget
    // above it: a handler on a part of a compound widget may destroy the whole widget.
    std::shared_ptr<detail::Callback> cb = it->second;
    // Both locals must outlive the call below: the handler may destroy its widget, and forget()
    // then drops the table entries that would otherwise be the last references.
    const auto owners = keep_alive(*self, cb->owner);
    int code = TCL_OK;
    try {
      switch (cb->kind) {
        case detail::Callback::Kind::Command:
          cb->command();
          break;
        case detail::Callback::Kind::Args:
        // The two kinds take the same arguments and differ in the answer: Value hands its result
        // back to Tcl as the result of the script, Args leaves none.
        case detail::Callback::Kind::Value: {
          std::vector<Obj> args;
          for (int i = 2; i < objc; ++i) args.push_back(Obj::ref(objv[i]));
          if (cb->kind == detail::Callback::Kind::Args) {
            cb->args(args);
          } else {
            Obj result = cb->value(args);
            Tcl_SetObjResult(tcl, result.get());
          }
          break;
        }
        case detail::Callback::Kind::Event: {
          Event e = parse_event(objc - 2, objv + 2);
          // A press of button 4 or 5 carries no %D, so parse_event gives a delta of 0, and the
          // value stored by bind_wheel (120 or -120) takes its place. A fixed delta of 0 means the
          // event's own is kept.
          if (cb->fixed_delta) e.delta = cb->fixed_delta;
          // TCL_BREAK makes Tk skip the scripts of the remaining binding tags for this event, as
          // `break` does in a script.
          if (cb->event(e) == Flow::Break) code = TCL_BREAK;
          break;
        }
      }
    } catch (...) {
      // An exception must not unwind through Tcl's C frames, so it ends here. TCL_OK is returned
      // because the error has now been reported; TCL_ERROR would make Tk report it again through
      // bgerror.
      self->report(std::current_exception());
      Tcl_ResetResult(tcl);
      code = TCL_OK;
    }
    return code;
  }

  // Tcl calls this with the message and the return options of an error that no caller caught, such
  // as one in a script's `after`. It goes to the same report() as a C++ exception, with the code
  // taken from the options.
  static int bgerror(ClientData data, Tcl_Interp* tcl, int objc, Tcl_Obj* const objv[]) {
    auto* self = static_cast<Interp*>(data);
    std::string message = objc > 1 ? Obj::ref(objv[1]).str() : std::string("background error");
    std::string code;
    if (objc > 2) {
      Tcl_Obj* value = nullptr;
      Tcl_Obj* key = Tcl_NewStringObj("-errorcode", -1);
      // A new Tcl object starts with no references, so one is held across the lookup and given
      // back after. `value` belongs to the dictionary and is copied into a string at once.
      Tcl_IncrRefCount(key);
      if (Tcl_DictObjGet(nullptr, objv[2], key, &value) == TCL_OK && value) code = Obj::ref(value).str();
      Tcl_DecrRefCount(key);
    }
    self->report(std::make_exception_ptr(Error(message, code)));
    Tcl_ResetResult(tcl);
    return TCL_OK;
  }

  // StructureNotifyMask also brings moves, resizes and mappings; the destruction is what leads to
  // forget().
  static void structure(ClientData data, XEvent* event) {
    if (event->type != DestroyNotify) return;
    auto* watch = static_cast<detail::Watch*>(data);
    Interp* interp = watch->interp;
    std::string path = watch->path;  // `forget` frees the watch
    interp->forget(path);
  }

  // Runs for timers and idle calls alike. The record leaves the tables before its function runs,
  // so a function that cancels its own timer finds nothing to cancel, and one that asks for a new
  // timer gets a record of its own.
  static void timer(ClientData data) {
    auto* record = static_cast<detail::TimerRecord*>(data);
    Interp* self = record->interp;
    auto it = self->timers_.find(record->id);
    if (it == self->timers_.end()) return;
    // Keeps the record, and with it the running function and its captures, once the table entry is
    // erased.
    std::shared_ptr<detail::TimerRecord> keep = it->second;
    const auto owners = keep_alive(*self, keep->owner);
    self->timers_.erase(it);
    if (!keep->owner.empty()) {
      auto owned = self->owned_timers_.find(keep->owner);
      if (owned != self->owned_timers_.end()) std::erase(owned->second, keep->id);
    }
    try {
      keep->fn();
    } catch (...) {
      self->report(std::current_exception());
    }
  }
};

namespace {
void timer_proc(ClientData data) { Interp::Dispatch::timer(data); }
}  // namespace

// ---- Timer ------------------------------------------------------------------------------------

void Timer::cancel() {
  // The handle holds a weak reference, so cancelling after the timer has fired or been cancelled
  // does nothing. While its function runs the lock still succeeds, but cancel_timer no longer
  // finds the number.
  if (auto record = record_.lock()) record->interp->cancel_timer(record->id);
  record_.reset();
}

// ---- start and end ----------------------------------------------------------------------------

Interp::Interp() : Interp(Settings{}) {}

// The steps depend on their order: argv is set before Tk_Init reads it, the commands exist before
// scripts name them, and the class bindings are extended after Tk has made them.
Interp::Interp(const Settings& settings) {
  if (g_instance) throw Error("a Tk interpreter already exists in this process");
  detail::ensure_tcl_library();
  thread_ = std::this_thread::get_id();
  interp_ = Tcl_CreateInterp();
  // Keeps the interpreter's memory valid until the matching Tcl_Release, even after
  // Tcl_DeleteInterp has been called on it.
  Tcl_Preserve(interp_);
  try {
    if (Tcl_Init(interp_) != TCL_OK) throw error_from(interp_);
    // Tk reads the class and the application name from argv while it starts.
    Obj argv = Obj::list({"-class", settings.class_name, "-name", settings.app_name});
    Tcl_SetVar2Ex(interp_, "argv", nullptr, argv.get(), TCL_GLOBAL_ONLY);
    // The count of the words in argv: two options with a value each.
    Tcl_SetVar2Ex(interp_, "argc", nullptr, Obj(4).get(), TCL_GLOBAL_ONLY);
    Tcl_SetVar2Ex(interp_, "argv0", nullptr, Obj(settings.app_name).get(), TCL_GLOBAL_ONLY);
    if (Tk_Init(interp_) != TCL_OK) throw error_from(interp_);
  } catch (...) {
    // No destructor runs for an object whose constructor threw, so the interpreter is given back
    // here before the error goes on.
    Tcl_DeleteInterp(interp_);
    Tcl_Release(interp_);
    interp_ = nullptr;
    throw;
  }
  // Both answers are ignored: where either cannot be installed, Tk keeps its usual behaviour and
  // the rest works the same.
  detail::defer_input_contexts(interp_);
  detail::sweep_error_guards(interp_);
  Tcl_CreateObjCommand(interp_, DISPATCH, &Dispatch::callback, this, nullptr);
  Tcl_CreateObjCommand(interp_, BGERROR, &Dispatch::bgerror, this, nullptr);
  g_instance = this;
  // From here on, errors in the background reach report() instead of Tk's own error dialog.
  call({"interp", "bgerror", "", BGERROR});
  // The script goes through the sequences bound on the entry classes at this moment, so it needs
  // Tk_Init to have made them; a class sequence bound later does not get the correction for split
  // pairs.
  call({"eval", WHOLE_PAIRS});
  // Deleting `send` also withdraws the application from the display's registry, so other clients on
  // the display cannot send it scripts.
  Tcl_DeleteCommand(interp_, "send");
  if (!settings.show_root) call({"wm", "withdraw", "."});
  // Tk asks for white and black each time an image is first shown in a window, and lets them go
  // at once: held, those are found without asking the server.
  hold_color("white");
  hold_color("black");
  // Lets callbacks, timers and objects owned by the root go through forget() when the root window
  // is destroyed.
  watch(".");
}

Interp::~Interp() {
  // Its event handler would go on queuing idle calls on this object while the windows come down.
  focus_watch_.reset();
  closing_ = true;
  // Colours are given back while there is still a main window; a null entry is a name Tk could not
  // resolve.
  if (Tk_MainWindow(interp_))
    for (const auto& [name, color] : held_colors_)
      if (color) Tk_FreeColor(static_cast<XColor*>(color));
  held_colors_.clear();
  try {
    // The root may already be gone, closed by the user. Otherwise its destruction sends
    // DestroyNotify for each watched window, and forget() then needs the tables that are cleared
    // further down.
    if (Tk_MainWindow(interp_) && exists(".")) call({"destroy", "."});
  } catch (...) {
  }
  // What is left are the calls whose owner did not take them along, such as those without an
  // owner. Tcl still points at their records, so they are cancelled before the table frees them.
  for (auto& [id, record] : timers_) {
    if (record->idle)
      Tcl_CancelIdleCall(&idle_proc, record.get());
    else if (record->token)
      Tcl_DeleteTimerHandler(record->token);
  }
  timers_.clear();
  owned_timers_.clear();
  owners_.clear();
  attributes_.clear();
  callbacks_.clear();
  owned_callbacks_.clear();
  bindings_.clear();
  watched_.clear();
  detail::stop_sweeping_error_guards();
  Tcl_DeleteInterp(interp_);
  Tcl_Release(interp_);
  detail::stop_deferring_input_contexts();
  // Cleared last because destructors consult it: a Font captured by a callback may go while the
  // tables are emptied, and one that outlives this object finds null here and leaves Tk alone.
  g_instance = nullptr;
}

Interp* Interp::instance() { return g_instance; }

// Throws once the main window is gone, so code that can run after that, such as update(), tests
// for the window first.
_XDisplay* Interp::display() const {
  Tk_Window main = Tk_MainWindow(interp_);
  if (!main) throw Error("the Tk main window is gone");
  return Tk_Display(main);
}

// A Tcl interpreter belongs to the thread that created it; the constructor recorded which one that
// was.
void Interp::check_thread() const {
  if (std::this_thread::get_id() != thread_) throw Error("Tk used outside the GUI thread");
}

// Evaluates the words as they stand, without parsing: text with spaces, brackets or dollar signs
// stays one argument and needs no quoting. An error in Tcl becomes an Error that carries its
// errorCode.
Obj Interp::call(std::span<const Obj> words) {
  check_thread();
  if (words.empty()) throw Error("empty Tk command");
  std::vector<Tcl_Obj*> objv;
  objv.reserve(words.size());
  // These pointers are borrowed, so the caller's words must stay alive until the evaluation
  // returns.
  for (const Obj& w : words) objv.push_back(w.get());
  // Evaluated at global level, so that a call made from inside a running Tcl procedure does not
  // see that procedure's local variables.
  int code = Tcl_EvalObjv(interp_, static_cast<int>(objv.size()), objv.data(), TCL_EVAL_GLOBAL);
  if (code == TCL_ERROR) {
    Error e = error_from(interp_);
    Tcl_ResetResult(interp_);
    throw e;
  }
  // Taken before the reset, which empties the interpreter's result. The reset keeps this result
  // from passing as that of a script whose callback made the call.
  Obj result = Obj::ref(Tcl_GetObjResult(interp_));
  Tcl_ResetResult(interp_);
  return result;
}

Toplevel Interp::root() { return Toplevel(*this, "."); }

// The counter goes up with each path, so a name is not used twice even after its window is gone.
// With the counter at 7, "" and "." give ".w7", and a parent ".w3" gives ".w3.w7".
std::string Interp::new_path(std::string_view parent) {
  std::string path(parent);
  if (path.empty()) path = ".";
  if (path.back() != '.') path += '.';
  path += "w" + std::to_string(next_path_++);
  return path;
}

// ---- callbacks --------------------------------------------------------------------------------

Obj Interp::add_callback(std::shared_ptr<detail::Callback> callback) {
  check_thread();
  std::uint64_t id = next_id_++;
  if (!callback->owner.empty()) {
    // Throws when the owner has no window, before anything has been recorded for it.
    watch(callback->owner);
    owned_callbacks_[callback->owner].push_back(id);
  }
  callbacks_.emplace(id, std::move(callback));
  return Obj::list({DISPATCH, static_cast<long long>(id)});
}

// The returned script goes to Tk as an option's value, such as -command. With an owner the
// function is freed when that widget is destroyed; without one, release() has to be given the
// script.
Obj Interp::command(Command fn, std::string_view owner) {
  auto cb = std::make_shared<detail::Callback>();
  cb->kind = detail::Callback::Kind::Command;
  cb->owner = owner;
  cb->command = std::move(fn);
  return add_callback(std::move(cb));
}

Obj Interp::command(ArgsCommand fn, std::string_view owner) {
  auto cb = std::make_shared<detail::Callback>();
  cb->kind = detail::Callback::Kind::Args;
  cb->owner = owner;
  cb->args = std::move(fn);
  return add_callback(std::move(cb));
}

// For scripts whose result Tk or Tcl uses: what `fn` returns becomes the result of the script.
Obj Interp::command(ValueCommand fn, std::string_view owner) {
  auto cb = std::make_shared<detail::Callback>();
  cb->kind = detail::Callback::Kind::Value;
  cb->owner = owner;
  cb->value = std::move(fn);
  return add_callback(std::move(cb));
}

// An unknown number is ignored, so releasing twice does no harm. A handler that is just running
// may be released too, since callback() holds a reference of its own.
void Interp::release_id(std::uint64_t id) {
  auto it = callbacks_.find(id);
  if (it == callbacks_.end()) return;
  // A reference into the callback's record, so the record is erased after the owner's list has
  // been dealt with.
  const std::string& owner = it->second->owner;
  if (!owner.empty()) {
    auto owned = owned_callbacks_.find(owner);
    if (owned != owned_callbacks_.end()) std::erase(owned->second, id);
  }
  callbacks_.erase(it);
}

// Takes any script and ignores those that are no list or do not begin with the dispatch command.
// Event scripts work as well, because their number is also the second word.
void Interp::release(const Obj& script) {
  std::vector<Obj> words;
  try {
    words = script.to_list();
  } catch (const Error&) {
    return;
  }
  if (words.size() < 2 || words[0].str() != DISPATCH) return;
  try {
    release_id(static_cast<std::uint64_t>(words[1].to_int()));
  } catch (const Error&) {
  }
}

// Appends the %-fields after the number, as in "::pelantro::cb 12 %W %x" and so on to %t. Tk
// replaces each one when the event comes and quotes it to remain one word, so callback() gets 17
// words and parse_event 15.
Obj Interp::event_script(std::shared_ptr<detail::Callback> callback) {
  Obj base = add_callback(std::move(callback));
  std::vector<Obj> words = base.to_list();
  for (const char* field : EVENT_FIELDS) words.emplace_back(field);
  return Obj::list(std::span<const Obj>(words));
}

// Remembers which callbacks stand behind one sequence of one tag, so that they can be freed when
// the binding is replaced or removed. It is called after Tk has accepted the binding: a refused
// one leaves the earlier handlers in place.
void Interp::track_binding(const std::string& owner, const std::string& key, const Obj& script, Bind mode) {
  auto& ids = bindings_[owner][key];
  if (mode == Bind::Replace) {
    for (std::uint64_t old : ids) release_id(old);
    ids.clear();
  }
  auto words = script.to_list();
  // Relies on a script from event_script, whose second word is the callback's number.
  ids.push_back(static_cast<std::uint64_t>(words[1].to_int()));
}

// `words` is the command up to the place of the script, which is added at the end. If Tk refuses
// the command, the new callback is released and the error goes on to the caller.
void Interp::bind_script(std::span<const Obj> words, const std::string& owner, const std::string& key,
                         EventHandler handler, Bind mode) {
  auto cb = std::make_shared<detail::Callback>();
  cb->kind = detail::Callback::Kind::Event;
  cb->owner = owner;
  cb->event = std::move(handler);
  Obj script = event_script(cb);
  std::vector<Obj> full(words.begin(), words.end());
  // "+script" adds the binding after the existing ones; the script stays a real list after the "+".
  full.push_back(mode == Bind::Add ? Obj("+" + script.str()) : script);
  try {
    call(std::span<const Obj>(full));
  } catch (...) {
    release(script);
    throw;
  }
  // Bindings on tags that are no window are filed under a line break, which cannot be a window's
  // path. forget() therefore does not reach them, and they last until they are replaced or
  // unbound.
  track_binding(owner.empty() ? std::string("\n") : owner, key, script, mode);
}

namespace {
// Window paths start with a dot; class names and tags such as "all" do not.
bool is_path(std::string_view tag) { return !tag.empty() && tag.front() == '.'; }
}  // namespace

// The handler is owned by the window when the tag is a path. The key joins tag and sequence with a
// line break, and unbind must build it the same way to find the handler again.
void Interp::bind(std::string_view tag, std::string_view sequence, EventHandler handler, Bind mode) {
  std::string owner = is_path(tag) ? std::string(tag) : std::string();
  std::string key = std::string(tag) + "\n" + std::string(sequence);
  Obj words[] = {"bind", tag, sequence};
  bind_script(words, owner, key, std::move(handler), mode);
}

void Interp::unbind(std::string_view tag, std::string_view sequence) {
  // Tk lets go of the binding first, so no script still points at the callbacks released below.
  // Those added with Bind::Add went with the same binding and are released with it.
  call({"bind", tag, sequence, ""});
  std::string owner = is_path(tag) ? std::string(tag) : std::string("\n");
  auto it = bindings_.find(owner);
  if (it == bindings_.end()) return;
  auto ids = it->second.find(std::string(tag) + "\n" + std::string(sequence));
  if (ids == it->second.end()) return;
  for (std::uint64_t id : ids->second) release_id(id);
  it->second.erase(ids);
}

// On X11 a wheel step arrives as a press of button 4 or 5, so one handler is bound to three
// sequences. The bindings share it through a pointer, and state it keeps is common to all three.
void Interp::bind_wheel(std::string_view tag, EventHandler handler, Bind mode) {
  auto shared = std::make_shared<EventHandler>(std::move(handler));
  bind(tag, "<MouseWheel>", EventHandler([shared](const Event& e) { return (*shared)(e); }), mode);
  std::string owner = is_path(tag) ? std::string(tag) : std::string();
  for (auto [sequence, delta] : {std::pair{"<Button-4>", 120}, std::pair{"<Button-5>", -120}}) {
    auto cb = std::make_shared<detail::Callback>();
    cb->kind = detail::Callback::Kind::Event;
    cb->owner = owner;
    // callback() puts this in place of the missing %D: Button-4 reports 120 and Button-5 reports
    // -120.
    cb->fixed_delta = delta;
    cb->event = [shared](const Event& e) { return (*shared)(e); };
    Obj script = event_script(cb);
    try {
      call({"bind", tag, sequence, mode == Bind::Add ? Obj("+" + script.str()) : script});
    } catch (...) {
      release(script);
      throw;
    }
    // Filed under the same key that bind would use, so unbind(tag, "<Button-4>") finds it. Each of
    // the three sequences has to be unbound by itself.
    track_binding(owner.empty() ? std::string("\n") : owner, std::string(tag) + "\n" + sequence, script, mode);
  }
}

// Meant for the bindings Tk itself puts on a class. It leaves `bindings_` untouched; handlers
// added through bind() are taken off with unbind().
void Interp::remove_class_binding(std::string_view class_name, std::string_view sequence) {
  call({"bind", class_name, sequence, ""});
}

void Interp::remove_shortcut_clashes() {
  // Emacs-style sequences that Tk adds on X11 while tk_strictMotif is off.
  static constexpr std::pair<const char*, const char*> VIRTUAL[] = {
      {"<<Paste>>", "<Control-Key-y>"},          {"<<Paste>>", "<Control-Lock-Key-Y>"},
      {"<<NextChar>>", "<Control-Key-f>"},       {"<<NextChar>>", "<Control-Lock-Key-F>"},
      {"<<SelectNextChar>>", "<Control-Key-F>"}, {"<<SelectNextChar>>", "<Control-Lock-Key-f>"},
      {"<<LineStart>>", "<Control-Key-a>"},      {"<<LineStart>>", "<Control-Lock-Key-A>"},
  };
  // Each key is listed twice because Caps Lock turns the letter's case around: with it on, Control
  // and the Y key give "Y" instead of "y".
  for (auto [virtual_event, sequence] : VIRTUAL) event_delete(virtual_event, sequence);
  // Ctrl+A selects all in every entry and text field, as everywhere else on the desktop.
  event_add("<<SelectAll>>", {"<Control-Key-a>", "<Control-Lock-Key-A>"});
  // These are bound on the classes directly and not through a virtual event: Control-o opens a new
  // line in a text, and Control-t swaps two characters.
  static constexpr std::pair<const char*, const char*> CLASS[] = {
      {"Text", "<Control-Key-o>"},  {"Text", "<Control-Key-t>"},    {"Entry", "<Control-Key-t>"},
      {"Spinbox", "<Control-Key-t>"},
  };
  for (auto [class_name, sequence] : CLASS) remove_class_binding(class_name, sequence);
}

// ---- virtual events ---------------------------------------------------------------------------

void Interp::event_add(std::string_view virtual_event, std::initializer_list<std::string_view> sequences) {
  std::vector<Obj> words{"event", "add", virtual_event};
  for (auto s : sequences) words.emplace_back(s);
  call(std::span<const Obj>(words));
}

void Interp::event_delete(std::string_view virtual_event, std::string_view sequence) {
  call({"event", "delete", virtual_event, sequence});
}

std::vector<std::string> Interp::event_sequences(std::string_view virtual_event) {
  return call({"event", "info", virtual_event}).to_strings();
}

// ---- timers -----------------------------------------------------------------------------------

Timer Interp::after(int ms, Command fn, std::string_view owner) {
  check_thread();
  auto record = std::make_shared<detail::TimerRecord>();
  record->interp = this;
  record->id = next_id_++;
  record->fn = std::move(fn);
  record->owner = owner;
  if (!record->owner.empty()) {
    // Throws when the owner has no window, before Tcl has been given the record.
    watch(record->owner);
    owned_timers_[record->owner].push_back(record->id);
  }
  // A negative delay counts as 0. The delay is kept because short_timer_pending compares it.
  record->ms = std::max(0, ms);
  // Tcl gets a bare pointer. No event is handled before the next line stores the record, so the
  // timer cannot fire without its entry.
  record->token = Tcl_CreateTimerHandler(record->ms, &timer_proc, record.get());
  timers_.emplace(record->id, record);
  return Timer(record);
}

// Like after(), but the call runs once the loop has no other event to handle, and there is no
// token to keep.
Timer Interp::after_idle(Command fn, std::string_view owner) {
  check_thread();
  auto record = std::make_shared<detail::TimerRecord>();
  record->interp = this;
  record->id = next_id_++;
  record->idle = true;
  record->fn = std::move(fn);
  record->owner = owner;
  if (!record->owner.empty()) {
    watch(record->owner);
    owned_timers_[record->owner].push_back(record->id);
  }
  Tcl_DoWhenIdle(&idle_proc, record.get());
  timers_.emplace(record->id, record);
  return Timer(record);
}

// Compares the delay that was asked for, not the time left: with `longest` at 100, a timer of 500
// ms does not count even when it is due in 2 ms. An idle call counts whatever the limit.
bool Interp::short_timer_pending(std::chrono::milliseconds longest) const {
  return std::any_of(timers_.begin(), timers_.end(),
                     [&](const auto& entry) { return entry.second->idle || entry.second->ms <= longest.count(); });
}

void Interp::cancel_timer(std::uint64_t id) {
  auto it = timers_.find(id);
  if (it == timers_.end()) return;
  // A copy, not a reference: the record's owner is still read after the table entry is gone.
  auto record = it->second;
  if (record->idle)
    Tcl_CancelIdleCall(&idle_proc, record.get());
  else
    Tcl_DeleteTimerHandler(record->token);
  timers_.erase(it);
  if (!record->owner.empty()) {
    auto owned = owned_timers_.find(record->owner);
    if (owned != owned_timers_.end()) std::erase(owned->second, id);
  }
}

// ---- event loop -------------------------------------------------------------------------------

void Interp::mainloop() {
  // The loop below sleeps inside Tcl_DoOneEvent between events and ends when the last main window
  // has been destroyed.
  check_thread();
  while (Tk_GetNumMainWindows() > 0) Tcl_DoOneEvent(TCL_ALL_EVENTS);
}

// Tells whether an event was handled. With `wait` false it returns at once when nothing is ready.
bool Interp::do_one_event(bool wait) {
  check_thread();
  return Tcl_DoOneEvent(TCL_ALL_EVENTS | (wait ? 0 : TCL_DONT_WAIT)) != 0;
}

void Interp::update() {
  check_thread();
  // As Tk's `update`: what the display sends back for what was asked of it (the focus moved, a
  // window mapped) is handled too, not left for a later turn.
  do {
    // Empties the queue first, so that requests made by the handlers go out before the display is
    // asked to catch up.
    while (Tcl_DoOneEvent(TCL_ALL_EVENTS | TCL_DONT_WAIT)) {
    }
    // XSync waits until the display has carried out every request, which brings the resulting
    // events in; the outer loop repeats until a round finds none. A handler may have closed the
    // main window, and display() would then throw.
    if (Tk_MainWindow(interp_) != nullptr) XSync(display(), False);
  } while (Tcl_DoOneEvent(TCL_ALL_EVENTS | TCL_DONT_WAIT));
}

void Interp::update_without_timers() {
  check_thread();
  // Leaves out timer events, so functions given to after() do not run in here; idle calls, which
  // do the redrawing, still do.
  constexpr int NOT_TIMERS = TCL_WINDOW_EVENTS | TCL_FILE_EVENTS | TCL_IDLE_EVENTS | TCL_DONT_WAIT;
  while (Tcl_DoOneEvent(NOT_TIMERS)) {
  }
  // One round trip, then the events it brought. Unlike update(), it does not go round again for
  // what those events cause.
  XSync(display(), False);
  while (Tcl_DoOneEvent(NOT_TIMERS)) {
  }
}

void Interp::update_idletasks() { call({"update", "idletasks"}); }

void Interp::flush_display() {
  check_thread();
  // XFlush sends the buffered requests without waiting for the display to carry them out, as XSync
  // would.
  if (Tk_Window main = Tk_MainWindow(raw())) XFlush(Tk_Display(main));
}

// Turns the event loop until `done` answers true or the time is up, and returns its last answer.
// `done` is asked before each event, so handlers run between two calls of it.
bool Interp::wait_until(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  check_thread();
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // The time left is cut to whole milliseconds, so less than one counts as none. `done` is asked
    // once more, as the last event may have fulfilled it.
    if (left.count() <= 0) return done();
    // A wake-up timer bounds the wait for the next event.
    Tcl_TimerToken wake = Tcl_CreateTimerHandler(static_cast<int>(std::min<long long>(left.count(), 20)), &wake_proc, nullptr);
    // Returns after 20 ms at the latest, or sooner if less time is left (7 ms left, a 7 ms timer),
    // so a condition that changes without an event is still noticed.
    Tcl_DoOneEvent(TCL_ALL_EVENTS);
    Tcl_DeleteTimerHandler(wake);
  }
  return true;
}

namespace {

// Queued from the worker's thread once it is done, so that the loop waiting for an event wakes.
int wake_event_proc(Tcl_Event*, int) { return 1; }

}  // namespace

// Runs `work` on a thread of its own and returns when it has finished, while this thread keeps
// redrawing and firing timers. Input from the user is held back meanwhile. `work` must not call
// into the interpreter: check_thread throws on that thread.
void Interp::run_aside(const std::function<void()>& work) {
  check_thread();
  // A timer or an idle call fired by the loop below could get here again while the first work is
  // still running.
  if (aside_) throw Error("work is already running aside");
  const Tcl_ThreadId gui = Tcl_GetCurrentThread();
  std::atomic<bool> done{false};
  // Written by the worker before it sets `done` and read here after the join, so it needs no lock.
  std::exception_ptr failure;
  aside_ = true;
  {
    // Lives until the end of this block, after the join, so the held input is queued again once
    // the work is over and before a failure is thrown on.
    const auto held = hold_input();
    std::thread worker([&] {
      try {
        work();
      } catch (...) {
        failure = std::current_exception();
      }
      // Set before the wake-up is queued. The other way round, the loop could use up the event,
      // still read false, and go to sleep with nothing left to wake it.
      done.store(true, std::memory_order_release);
      // Tcl frees a queued event with its own allocator once the handler has returned 1, so it
      // must come from ckalloc.
      auto* wake = static_cast<Tcl_Event*>(static_cast<void*>(ckalloc(sizeof(Tcl_Event))));
      wake->proc = wake_event_proc;
      wake->nextPtr = nullptr;
      Tcl_ThreadQueueEvent(gui, wake, TCL_QUEUE_TAIL);
      // Queuing alone does not wake a thread that sleeps in its notifier.
      Tcl_ThreadAlert(gui);
    });
    // A callback's exception is reported at the dispatch boundary, so the loop itself never throws.
    while (!done.load(std::memory_order_acquire)) Tcl_DoOneEvent(TCL_ALL_EVENTS);
    // `done` is set before the worker's last Tcl calls, so it may still be queuing the wake-up
    // when the loop ends.
    worker.join();
  }
  // Cleared before the rethrow, so that work can be run aside again after one that failed.
  aside_ = false;
  if (failure) std::rethrow_exception(failure);
}

// ---- errors -----------------------------------------------------------------------------------

void Interp::set_error_handler(ErrorHandler handler) { error_handler_ = std::move(handler); }

// Hands an error to the application's handler, or to the log when there is none. What the handler
// throws is logged and goes no further, so the callers in Dispatch can return to Tcl normally.
void Interp::report(std::exception_ptr error) {
  auto log = core::logging::get("ui.tk");
  std::string what = "unknown exception";
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    what = e.what();
  } catch (...) {
  }
  // `reporting_` is set while the handler runs. A handler that turns the event loop can bring up
  // another error, and that one is logged instead of entering the handler again.
  if (!error_handler_ || reporting_) {
    log->error("Unhandled error: {}", what);
    return;
  }
  reporting_ = true;
  try {
    error_handler_(error);
  } catch (const std::exception& e) {
    log->error("Unhandled error: {} (the error handler failed too: {})", what, e.what());
  } catch (...) {
    log->error("Unhandled error: {} (the error handler failed too)", what);
  }
  reporting_ = false;
}

// ---- clipboard and the rest -------------------------------------------------------------------

void Interp::clipboard_set(std::string_view text) {
  // Clearing makes this application the clipboard's owner, which `clipboard append` requires.
  call({"clipboard", "clear"});
  // The "--" ends the options, so a text that starts with "-" is taken as text.
  call({"clipboard", "append", "--", text});
}

// Asks for UTF-8 first and then for Tk's default type, for owners that do not offer it. Nothing is
// returned when both fail, as with an empty clipboard.
std::optional<std::string> Interp::clipboard_get() {
  try {
    return call({"clipboard", "get", "-type", "UTF8_STRING"}).str();
  } catch (const Error&) {
  }
  try {
    return call({"clipboard", "get"}).str();
  } catch (const Error&) {
    return std::nullopt;
  }
}

void Interp::option_add(std::string_view pattern, const Obj& value, std::string_view priority) {
  call({"option", "add", pattern, value, priority});
}

std::optional<Widget> Interp::containing(int x_root, int y_root) {
  std::string path = call({"winfo", "containing", x_root, y_root}).str();
  // No path comes back when the point lies over no window of this application.
  if (path.empty()) return std::nullopt;
  return Widget(*this, path);
}

std::optional<Widget> Interp::focus() {
  std::string path = call({"focus"}).str();
  if (path.empty()) return std::nullopt;
  return Widget(*this, path);
}

std::optional<Widget> Interp::grab_current() {
  std::string path = call({"grab", "current"}).str();
  if (path.empty()) return std::nullopt;
  return Widget(*this, path);
}

// Asks the display which window has the keyboard, where focus() gives Tk's own view. Nothing is
// returned when the window belongs to another program.
std::optional<Widget> Interp::input_focus_toplevel() {
  check_thread();
  Display* d = display();
  Window focused = 0;
  int revert = 0;
  XGetInputFocus(d, &focused, &revert);
  // 0 stands for no focus at all and PointerRoot for a focus that follows the pointer; neither is
  // a window that could be looked up.
  if (focused == 0 || focused == PointerRoot) return std::nullopt;
  const auto path_of = [d](Window w) -> std::optional<std::string> {
    Tk_Window window = Tk_IdToWindow(d, w);
    // Tk can know a window that has no path name, so both are checked.
    if (!window || !Tk_PathName(window)) return std::nullopt;
    return std::string(Tk_PathName(window));
  };
  std::optional<std::string> path = path_of(focused);
  if (!path) {
    // The window manager focuses the wrapper that Tk puts around a toplevel's own window.
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    // The window may be another program's, gone by now: the error that brings is dropped.
    Tk_ErrorHandler guard = Tk_CreateErrorHandler(d, -1, -1, -1, nullptr, nullptr);
    const Status listed = XQueryTree(d, focused, &root, &parent, &children, &count);
    // XQueryTree has waited for its reply, so any error it caused has already come to the guard.
    Tk_DeleteErrorHandler(guard);
    if (listed) {
      // The first child with a path is enough, since `winfo toplevel` below leads from it to the
      // toplevel.
      for (unsigned int i = 0; i < count && !path; ++i) path = path_of(children[i]);
    }
    // Xlib allocated the list, so it is given back with XFree.
    if (children) XFree(children);
  }
  if (!path) return std::nullopt;
  return Widget(*this, call({"winfo", "toplevel", *path}).str());
}

namespace {

// Tk's key events on X11 carry, inside the room of an XEvent, the text the key typed (made by the
// input method when the event arrived, allocated with ckalloc and freed by Tk once the event is
// handled) and its key symbol. This is their layout in Tk 8.6.
struct KeyEventText {
  XKeyEvent key;
  char* text;
  int length;
  KeySym keysym;
};
// The structure is laid over the room of an XEvent by a pointer cast, so it must not reach past
// its end.
static_assert(sizeof(KeyEventText) <= sizeof(XEvent));

// Keeps the input events that come while it lives and queues them again when it goes. Tk hands
// every event to the generic handlers before anything else sees it; a handler's 1 stops it there.
// A key's text is kept apart, as Tk frees its own once the handler returns, and handed back in
// memory of Tk's with the event queued again.
class InputHold {
 public:
  explicit InputHold(Tcl_Interp* interp) {
    // Without a main window the atom stays None, and filter() then lets client messages through.
    if (const Tk_Window main = Tk_MainWindow(interp)) protocols_ = Tk_InternAtom(main, "WM_PROTOCOLS");
    Tk_CreateGenericHandler(&InputHold::filter, this);
  }
  ~InputHold() {
    Tk_DeleteGenericHandler(&InputHold::filter, this);
    // Ahead of whatever came in meanwhile and is still queued, in the order they came. A window
    // gone meanwhile makes Tk drop its events.
    for (auto it = held_.rbegin(); it != held_.rend(); ++it) {
      Held& held = *it;
      if (held.text) {
        auto* key = reinterpret_cast<KeyEventText*>(&held.event);
        // One byte more than the text, for the closing zero that c_str() provides.
        key->text = Tcl_Alloc(static_cast<unsigned>(held.text->size() + 1));
        std::memcpy(key->text, held.text->c_str(), held.text->size() + 1);
        key->length = static_cast<int>(held.text->size());
      }
      // Each event goes to the front of the queue, so they are taken from the last to the first:
      // of A, B and C, C goes in first and A last, and the queue then begins A, B, C.
      Tk_QueueWindowEvent(&held.event, TCL_QUEUE_HEAD);
    }
  }
  InputHold(const InputHold&) = delete;
  InputHold& operator=(const InputHold&) = delete;

 private:
  // Keys, buttons, pointer movement and window manager messages are kept; the rest, such as
  // exposures and resizes, goes on to Tk, so windows still redraw while input is held.
  static int filter(ClientData data, XEvent* event) {
    auto* self = static_cast<InputHold*>(data);
    switch (event->type) {
      case KeyPress:
      case KeyRelease:
      case ButtonPress:
      case ButtonRelease:
      case MotionNotify:
      case EnterNotify:
      case LeaveNotify:
        break;
      case ClientMessage:
        // These messages include the request to close a window, which thus waits like a key or a
        // click.
        if (self->protocols_ != None && event->xclient.message_type == self->protocols_) break;
        return 0;
      default:
        return 0;
    }
    Held held{*event, std::nullopt};
    if (event->type == KeyPress || event->type == KeyRelease) {
      auto* key = reinterpret_cast<KeyEventText*>(&held.event);
      // Copied by its length; a negative length counts as 0.
      if (key->text != nullptr) held.text.emplace(key->text, static_cast<std::size_t>(std::max(key->length, 0)));
      // Clears the pointer in the copy alone. The event itself keeps its text, which Tk frees, so
      // the copy must not go on pointing at it.
      key->text = nullptr;
      key->length = 0;
    }
    self->held_.push_back(std::move(held));
    return 1;
  }
  struct Held {
    XEvent event;
    std::optional<std::string> text;
  };
  Atom protocols_ = None;
  std::vector<Held> held_;
};

}  // namespace

// Input is held for as long as any copy of the returned pointer lives, and is queued again when
// the last one goes.
std::shared_ptr<void> Interp::hold_input() { return std::make_shared<InputHold>(interp_); }

namespace {

// Sees every focus event of the application's windows before Tk, which drops some of them.
class FocusWatch {
 public:
  FocusWatch(Interp& interp, Command changed) : interp_(interp), changed_(std::move(changed)) {
    Tk_CreateGenericHandler(&FocusWatch::filter, this);
  }
  ~FocusWatch() { Tk_DeleteGenericHandler(&FocusWatch::filter, this); }
  FocusWatch(const FocusWatch&) = delete;
  FocusWatch& operator=(const FocusWatch&) = delete;

 private:
  static int filter(ClientData data, XEvent* event) {
    auto* self = static_cast<FocusWatch*>(data);
    // These two details report a focus that is merely under the pointer, or one that moved between
    // a window and its own child; the keyboard has not come from outside in either case.
    if (event->type != FocusIn || event->xfocus.detail == NotifyPointer || event->xfocus.detail == NotifyInferior)
      return 0;
    if (!Tk_IdToWindow(event->xfocus.display, event->xfocus.window)) return 0;
    // Put off until the loop is idle, so that Tk has handled the event by the time the function
    // looks at the focus. The 0 returned below leaves the event to Tk.
    self->interp_.after_idle(self->changed_);
    return 0;
  }

  Interp& interp_;
  Command changed_;
};

}  // namespace

void Interp::on_input_focus(Command changed) {
  check_thread();
  // Takes the earlier watcher's event handler away before the new one is added.
  focus_watch_.reset();
  focus_watch_ = std::make_shared<FocusWatch>(*this, std::move(changed));
}

double Interp::scaling() { return call({"tk", "scaling"}).to_double(); }
void Interp::set_scaling(double pixels_per_point) { call({"tk", "scaling", pixels_per_point}); }

// ---- widget state -----------------------------------------------------------------------------

bool Interp::exists(std::string_view path) {
  check_thread();
  Tk_Window main = Tk_MainWindow(interp_);
  if (!main) return false;
  // What `winfo exists` answers, without evaluating a command: every widget call asks this first.
  // A window being destroyed no longer exists.
  const std::string name(path);
  // A failed lookup leaves its message in the interpreter, hence the reset below; otherwise a
  // script in progress could end up with it as its result.
  Tk_Window win = Tk_NameToWindow(interp_, name.c_str(), main);
  if (!win) {
    Tcl_ResetResult(interp_);
    return false;
  }
  return (reinterpret_cast<Tk_FakeWin*>(win)->flags & TK_ALREADY_DEAD) == 0;
}

// Makes sure that forget() runs when the window goes. Calling it again for the same path does
// nothing; a path without a window throws the error Tk itself would give.
void Interp::watch(const std::string& path) {
  check_thread();
  if (watched_.count(path)) return;
  Tk_Window main = Tk_MainWindow(interp_);
  Tk_Window win = main ? Tk_NameToWindow(interp_, path.c_str(), main) : nullptr;
  if (!win) {
    Tcl_ResetResult(interp_);
    throw Error("bad window path name \"" + path + "\"", "TK LOOKUP WINDOW " + path);
  }
  auto watch = std::make_unique<detail::Watch>(detail::Watch{this, path});
  // Tk keeps the bare pointer. The record is held through a unique_ptr, so it stays where it is
  // when the table grows.
  Tk_CreateEventHandler(win, StructureNotifyMask, &Dispatch::structure, watch.get());
  watched_.emplace(path, std::move(watch));
}

// Ties an object's life to the window at `path`. The watch comes first, so a bad path throws
// before the object is stored; an object already there is replaced.
void Interp::adopt(const std::string& path, std::shared_ptr<Object> object) {
  watch(path);
  owners_[path] = std::move(object);
}

// Drops everything filed under a path once its window is destroyed. The widget's name may be used
// again afterwards, so nothing of the old one may stay in the tables.
void Interp::forget(const std::string& path) {
  auto owned = owned_callbacks_.find(path);
  if (owned != owned_callbacks_.end()) {
    for (std::uint64_t id : owned->second) callbacks_.erase(id);
    owned_callbacks_.erase(owned);
  }
  auto timers = owned_timers_.find(path);
  if (timers != owned_timers_.end()) {
    // Taken out of the table first, because cancel_timer erases each number from the owner's list
    // and would change it under the loop.
    std::vector<std::uint64_t> ids = std::move(timers->second);
    owned_timers_.erase(timers);
    for (std::uint64_t id : ids) cancel_timer(id);
  }
  bindings_.erase(path);
  watched_.erase(path);
  // The owner object goes last: its destructor may still look at its attributes.
  std::shared_ptr<Object> owner;
  if (auto it = owners_.find(path); it != owners_.end()) {
    // Moved out before the entry is erased, so that the object's destructor does not run while
    // `owners_` is being changed.
    owner = std::move(it->second);
    owners_.erase(it);
  }
  std::unordered_map<std::type_index, std::shared_ptr<void>> attributes;
  if (auto it = attributes_.find(path); it != attributes_.end()) {
    attributes = std::move(it->second);
    attributes_.erase(it);
  }
  // Done by hand because locals go in reverse order, which would free the attributes before the
  // object. If one of the widget's handlers is running, keep_alive holds another reference and the
  // object goes after the handler returns.
  owner.reset();
}

// Gives a widget its X window early when some container between it and its toplevel is not mapped.
// With every container mapped it does nothing and leaves that to Tk.
void detail::realize_if_hidden(Tcl_Interp* interp, const std::string& path) {
  Tk_Window main = Tk_MainWindow(interp);
  Tk_Window win = main ? Tk_NameToWindow(interp, path.c_str(), main) : nullptr;
  if (win == nullptr) {
    Tcl_ResetResult(interp);
    return;
  }
  if (Tk_IsTopLevel(win) || Tk_WindowId(win) != None) return;
  Tk_Window parent = Tk_Parent(win);
  // The parent must have its own window already; this function does not make the ones above.
  if (parent == nullptr || Tk_WindowId(parent) == None) return;
  // Starts at the parent and stops before the toplevel, so a withdrawn toplevel alone does not
  // count as hidden.
  for (Tk_Window w = parent; !Tk_IsTopLevel(w); w = Tk_Parent(w)) {
    if (!Tk_IsMapped(w)) {
      Tk_MakeWindowExist(win);
      return;
    }
  }
}

// Looks a colour up once and keeps it until the interpreter ends, so that later uses by Tk find it
// allocated. Past the limit, further names are simply not held.
void Interp::hold_color(std::string_view name) {
  constexpr std::size_t MOST_HELD = 4096;
  if (name.empty() || held_colors_.size() >= MOST_HELD) return;
  // The name is entered before the lookup and stays with a null colour if that fails, so a bad
  // name is not tried again.
  auto [it, added] = held_colors_.try_emplace(std::string(name), nullptr);
  if (!added) return;
  check_thread();
  const Tk_Window main = Tk_MainWindow(interp_);
  if (main != nullptr) it->second = Tk_GetColor(interp_, main, Tk_GetUid(it->first.c_str()));
  if (it->second == nullptr) Tcl_ResetResult(interp_);
}

// Places the window through Tk's C interface, without evaluating a command. A window that is gone
// gives the same error, with the same code, as watch() does.
void Widget::move_resize(int x, int y, int width, int height) const {
  const std::string& path = path_for_call();
  Tcl_Interp* raw = interp().raw();
  Tk_Window win = Tk_NameToWindow(raw, path.c_str(), Tk_MainWindow(raw));
  if (win == nullptr) {
    Tcl_ResetResult(raw);
    throw Error("bad window path name \"" + path + "\"", "TK LOOKUP WINDOW " + path);
  }
  Tk_MoveResizeWindow(win, x, y, width, height);
}

}  // namespace ui::tk
