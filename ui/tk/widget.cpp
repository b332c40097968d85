#include "ui/tk/widget.hpp"

#include <tcl.h>
#include <tk.h>

#include <algorithm>
#include <array>

#include "ui/tk/photo.hpp"
#include "ui/tk/tcl_detail.hpp"

namespace ui::tk {

namespace {

const char* side_name(Side s) {
  switch (s) {
    case Side::Top: return "top";
    case Side::Bottom: return "bottom";
    case Side::Left: return "left";
    case Side::Right: return "right";
  }
  return "top";
}

const char* fill_name(Fill f) {
  switch (f) {
    case Fill::Neither: return "none";
    case Fill::X: return "x";
    case Fill::Y: return "y";
    case Fill::Both: return "both";
  }
  return "none";
}

Obj pad(const Pad& p) { return Obj::list({p.before, p.after}); }

// The options of Tk's own widgets that take a colour.
bool takes_color(std::string_view option) {
  static constexpr std::array<std::string_view, 16> NAMES{
      "-background",        "-foreground",         "-bg",                "-fg",
      "-highlightbackground", "-highlightcolor",   "-selectbackground",  "-selectforeground",
      "-insertbackground",  "-activebackground",   "-activeforeground",  "-disabledforeground",
      "-disabledbackground", "-readonlybackground", "-troughcolor",      "-inactiveselectbackground"};
  return std::find(NAMES.begin(), NAMES.end(), option) != NAMES.end();
}

void hold_colors(Interp& in, Options options) {
  for (const Option& o : options)
    if (takes_color(o.name)) in.hold_color(o.value.str());
}

}  // namespace

Widget Widget::create(const Widget& parent, std::string_view command, Options options) {
  Interp& in = parent.interp();
  std::string path = in.new_path(parent.path_for_call());
  std::vector<Obj> words{command, path};
  for (const Option& o : options) {
    words.emplace_back(o.name);
    words.push_back(o.value);
  }
  hold_colors(in, options);
  in.call(std::span<const Obj>(words));
  detail::realize_if_hidden(in.raw(), path);
  return Widget(in, path);
}

Interp& Widget::interp() const {
  if (!interp_) throw Error("null widget handle");
  return *interp_;
}

bool Widget::exists() const {
  if (!interp_ || Interp::instance() != interp_) return false;
  try {
    return interp_->exists(path_);
  } catch (const Error&) {
    return false;
  }
}

const std::string& Widget::path_for_call() const {
  if (!interp_) throw Error("null widget handle");
  if (!interp_->exists(path_)) throw Error("widget \"" + path_ + "\" has been destroyed", "TK LOOKUP WINDOW " + path_);
  return path_;
}

Obj Widget::call(std::string_view subcommand, std::initializer_list<Obj> args) const {
  return call(subcommand, std::span<const Obj>(args.begin(), args.size()));
}

Obj Widget::call(std::string_view subcommand, std::span<const Obj> args) const {
  std::vector<Obj> words{Obj(path_for_call()), Obj(subcommand)};
  words.insert(words.end(), args.begin(), args.end());
  return interp().call(std::span<const Obj>(words));
}

void Widget::configure(Options options) const {
  hold_colors(interp(), options);
  std::vector<Obj> args;
  for (const Option& o : options) {
    args.emplace_back(o.name);
    args.push_back(o.value);
  }
  call("configure", std::span<const Obj>(args));
}

void Widget::configure(std::string_view option, const Obj& value) const {
  if (takes_color(option)) interp().hold_color(value.str());
  call("configure", {option, value});
}

Obj Widget::cget(std::string_view option) const { return call("cget", {option}); }

bool Widget::configure_changed(Options options) const {
  std::vector<Obj> args;
  for (const Option& o : options) {
    if (cget(o.name).str() == o.value.str()) continue;
    if (takes_color(o.name)) interp().hold_color(o.value.str());
    args.emplace_back(o.name);
    args.push_back(o.value);
  }
  if (args.empty()) return false;
  call("configure", std::span<const Obj>(args));
  return true;
}

namespace {
template <class Fn>
void replace_command(const Widget& w, Fn fn, std::string_view option) {
  Interp& in = w.interp();
  Obj old = w.cget(option);
  Obj script = in.command(std::move(fn), w.path());
  try {
    w.configure(option, script);
  } catch (...) {
    in.release(script);
    throw;
  }
  in.release(old);
}
}  // namespace

void Widget::set_command(Command fn, std::string_view option) const { replace_command(*this, std::move(fn), option); }
void Widget::set_command(ArgsCommand fn, std::string_view option) const { replace_command(*this, std::move(fn), option); }
void Widget::set_command(ValueCommand fn, std::string_view option) const { replace_command(*this, std::move(fn), option); }

void Widget::set_state(std::string_view state) const { configure("-state", state); }

bool Widget::instate(std::string_view state_spec) const {
  return call("instate", {state_spec}).to_bool();
}

void Widget::bind(std::string_view sequence, EventHandler handler, Bind mode) const {
  interp().bind(path_for_call(), sequence, std::move(handler), mode);
}

void Widget::unbind(std::string_view sequence) const { interp().unbind(path_for_call(), sequence); }

void Widget::bind_wheel(EventHandler handler, Bind mode) const {
  interp().bind_wheel(path_for_call(), std::move(handler), mode);
}

std::vector<std::string> Widget::bindtags() const { return interp().call({"bindtags", path_for_call()}).to_strings(); }

void Widget::set_bindtags(const std::vector<std::string>& tags) const {
  interp().call({"bindtags", path_for_call(), Obj::list_of(tags)});
}

void Widget::event_generate(std::string_view sequence, const EventOptions& o) const {
  std::vector<Obj> words{"event", "generate", path_for_call(), sequence};
  auto add = [&](const char* name, const Obj& value) {
    words.emplace_back(name);
    words.push_back(value);
  };
  if (o.x) add("-x", *o.x);
  if (o.y) add("-y", *o.y);
  if (o.x_root) add("-rootx", *o.x_root);
  if (o.y_root) add("-rooty", *o.y_root);
  if (o.button) add("-button", *o.button);
  if (o.delta) add("-delta", *o.delta);
  if (o.state) add("-state", static_cast<long long>(*o.state));
  if (o.keysym) add("-keysym", *o.keysym);
  if (o.data) add("-data", *o.data);
  if (o.time) add("-time", static_cast<long long>(*o.time));
  if (o.warp) add("-warp", 1);
  if (o.when != "now") add("-when", o.when);
  interp().call(std::span<const Obj>(words));
}

Timer Widget::after(int ms, Command fn) const { return interp().after(ms, std::move(fn), path_for_call()); }
Timer Widget::after_idle(Command fn) const { return interp().after_idle(std::move(fn), path_for_call()); }

void Widget::pack(const PackOptions& o) const {
  std::vector<Obj> words{"pack", path_for_call(), "-side", side_name(o.side), "-fill", fill_name(o.fill),
                         "-expand", o.expand, "-padx", pad(o.padx), "-pady", pad(o.pady),
                         "-ipadx", o.ipadx, "-ipady", o.ipady};
  if (!o.anchor.empty()) {
    words.emplace_back("-anchor");
    words.emplace_back(o.anchor);
  }
  if (o.before) {
    words.emplace_back("-before");
    words.emplace_back(o.before->path_for_call());
  }
  if (o.after) {
    words.emplace_back("-after");
    words.emplace_back(o.after->path_for_call());
  }
  interp().call(std::span<const Obj>(words));
}

void Widget::pack_forget() const { interp().call({"pack", "forget", path_for_call()}); }

int Widget::pack_padding(std::string_view option) const {
  if (interp().call({"winfo", "manager", path()}).str() != "pack") return 0;
  const auto info = interp().call({"pack", "info", path()}).to_strings();
  int total = 0;
  for (std::size_t k = 0; k + 1 < info.size(); k += 2)
    if (info[k] == option) {
      const auto parts = Obj(info[k + 1]).to_strings();
      for (const std::string& part : parts) total += std::stoi(part) * (parts.size() == 1 ? 2 : 1);
    }
  return total;
}

void Widget::grid(const GridOptions& o) const {
  std::vector<Obj> words{"grid", path_for_call(), "-row", o.row, "-column", o.column, "-rowspan", o.rowspan,
                         "-columnspan", o.columnspan, "-padx", pad(o.padx), "-pady", pad(o.pady),
                         "-ipadx", o.ipadx, "-ipady", o.ipady, "-sticky", o.sticky};
  interp().call(std::span<const Obj>(words));
}

void Widget::grid_forget() const { interp().call({"grid", "forget", path_for_call()}); }

void Widget::place(const PlaceOptions& o) const {
  std::vector<Obj> words{"place", path_for_call()};
  auto add = [&](const char* name, const Obj& value) {
    words.emplace_back(name);
    words.push_back(value);
  };
  if (o.x) add("-x", *o.x);
  if (o.y) add("-y", *o.y);
  if (o.width) add("-width", *o.width);
  if (o.height) add("-height", *o.height);
  if (o.relx) add("-relx", *o.relx);
  if (o.rely) add("-rely", *o.rely);
  if (o.relwidth) add("-relwidth", *o.relwidth);
  if (o.relheight) add("-relheight", *o.relheight);
  if (!o.anchor.empty()) add("-anchor", o.anchor);
  interp().call(std::span<const Obj>(words));
}

void Widget::place_forget() const { interp().call({"place", "forget", path_for_call()}); }

void Widget::grid_columnconfigure(int column, const GridWeight& w) const {
  interp().call({"grid", "columnconfigure", path_for_call(), column, "-weight", w.weight, "-minsize", w.minsize,
                 "-uniform", w.uniform});
}

void Widget::grid_rowconfigure(int row, const GridWeight& w) const {
  interp().call({"grid", "rowconfigure", path_for_call(), row, "-weight", w.weight, "-minsize", w.minsize,
                 "-uniform", w.uniform});
}

void Widget::pack_propagate(bool on) const { interp().call({"pack", "propagate", path_for_call(), on}); }
void Widget::grid_propagate(bool on) const { interp().call({"grid", "propagate", path_for_call(), on}); }

namespace {
int winfo_int(const Widget& w, const char* what, const std::string& path) {
  return static_cast<int>(w.interp().call({"winfo", what, path}).to_int());
}
}  // namespace

int Widget::width() const { return winfo_int(*this, "width", path_for_call()); }
int Widget::height() const { return winfo_int(*this, "height", path_for_call()); }
int Widget::reqwidth() const { return winfo_int(*this, "reqwidth", path_for_call()); }
int Widget::reqheight() const { return winfo_int(*this, "reqheight", path_for_call()); }
int Widget::x() const { return winfo_int(*this, "x", path_for_call()); }
int Widget::y() const { return winfo_int(*this, "y", path_for_call()); }
int Widget::rootx() const { return winfo_int(*this, "rootx", path_for_call()); }
int Widget::rooty() const { return winfo_int(*this, "rooty", path_for_call()); }
int Widget::screenwidth() const { return winfo_int(*this, "screenwidth", path_for_call()); }
int Widget::screenheight() const { return winfo_int(*this, "screenheight", path_for_call()); }
bool Widget::viewable() const { return interp().call({"winfo", "viewable", path_for_call()}).to_bool(); }
bool Widget::ismapped() const { return interp().call({"winfo", "ismapped", path_for_call()}).to_bool(); }
bool Widget::managed() const { return !interp().call({"winfo", "manager", path_for_call()}).str().empty(); }
std::string Widget::winfo_class() const { return interp().call({"winfo", "class", path_for_call()}).str(); }

// Widget::move_resize is in interp.cpp, beside the other calls of Tk's own interface.

void Widget::make_windows() const {
  // `winfo id` makes a window's X window (and its ancestors') without mapping it. Top-level
  // windows among the descendants (menus, pop-ups) keep to their own way.
  static const char* const walk =
      "{w} {set todo [list $w]; while {[llength $todo]} {set w [lindex $todo end];"
      " set todo [lrange $todo 0 end-1]; winfo id $w;"
      " foreach c [winfo children $w] {if {[winfo toplevel $c] ne $c} {lappend todo $c}}}}";
  interp().call({"apply", walk, path_for_call()});
}

unsigned long Widget::window_id() const {
  return static_cast<unsigned long>(interp().call({"winfo", "id", path_for_call()}).to_int());
}

std::pair<int, int> Widget::pointerxy() const {
  auto xy = interp().call({"winfo", "pointerxy", path_for_call()}).to_list();
  if (xy.size() != 2) throw Error("unexpected pointer position");
  return {static_cast<int>(xy[0].to_int()), static_cast<int>(xy[1].to_int())};
}

Widget Widget::parent() const {
  std::string p = interp().call({"winfo", "parent", path_for_call()}).str();
  return p.empty() ? Widget() : Widget(interp(), p);
}

Widget Widget::toplevel() const { return Widget(interp(), interp().call({"winfo", "toplevel", path_for_call()}).str()); }

std::vector<Widget> Widget::children() const {
  std::vector<Widget> out;
  for (auto& p : interp().call({"winfo", "children", path_for_call()}).to_strings()) out.emplace_back(interp(), p);
  return out;
}

double Widget::fpixels(const Obj& distance) const {
  return interp().call({"winfo", "fpixels", path_for_call(), distance}).to_double();
}

int Widget::pixels(const Obj& distance) const {
  return static_cast<int>(interp().call({"winfo", "pixels", path_for_call(), distance}).to_int());
}

void Widget::focus_set() const { interp().call({"focus", path_for_call()}); }
void Widget::focus_force() const { interp().call({"focus", "-force", path_for_call()}); }
void Widget::raise() const { interp().call({"raise", path_for_call()}); }
void Widget::lower() const { interp().call({"lower", path_for_call()}); }
void Widget::lower_below(const Widget& sibling) const {
  interp().call({"lower", path_for_call(), sibling.path_for_call()});
}

void Widget::destroy() const {
  if (!exists()) return;
  interp().call({"destroy", path_});
}

bool Widget::wait_viewable(std::chrono::milliseconds timeout) const {
  path_for_call();
  return interp().wait_until([this] { return !exists() || viewable(); }, timeout) && exists();
}

void Widget::grab_set(std::chrono::milliseconds timeout) const {
  if (!viewable() && !wait_viewable(timeout))
    throw Error("grab failed: window \"" + path_ + "\" did not become viewable");
  interp().call({"grab", "set", path_for_call()});
}

void Widget::grab_release() const { interp().call({"grab", "release", path_for_call()}); }

void Widget::wait_window() const {
  Interp& in = interp();
  path_for_call();
  in.wait_until([this] { return !exists(); }, std::chrono::hours(24 * 365));
}

// ---- Toplevel ---------------------------------------------------------------------------------

Toplevel Toplevel::create(const Widget& parent, Options options) {
  return Toplevel(Widget::create(parent, "toplevel", options));
}

namespace {

// Tk 8.6 writes a window's title into its _NET_WM_NAME as Tcl keeps text, where a character beyond
// the Basic Multilingual Plane (an emoji) is a pair of surrogates of three bytes each: not UTF-8,
// and the window manager draws it garbled. Such a title is written there again in UTF-8, on the
// wrapper window Tk names for the manager (the parent of the toplevel's own), each time the
// toplevel maps (Tk writes its own form when it first maps the window).
bool beyond_bmp(std::string_view utf8) {
  return std::any_of(utf8.begin(), utf8.end(), [](char c) { return static_cast<unsigned char>(c) >= 0xF0; });
}

void write_wm_name(Tk_Window window, std::string_view utf8) {
  if (!window || !Tk_WindowId(window)) return;
  Display* display = Tk_Display(window);
  ::Window root = 0, parent = 0, *children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(display, Tk_WindowId(window), &root, &parent, &children, &count)) return;
  if (children) XFree(children);
  if (!parent || parent == root) return;
  XChangeProperty(display, parent, XInternAtom(display, "_NET_WM_NAME", False),
                  XInternAtom(display, "UTF8_STRING", False), 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(utf8.data()), static_cast<int>(utf8.size()));
}

void rewrite_wm_name_on_map(ClientData data, XEvent* event) {
  if (event->type != MapNotify) return;
  auto* tcl = static_cast<Tcl_Interp*>(data);
  const Tk_Window window = Tk_IdToWindow(event->xany.display, event->xany.window);
  if (!window || !Tk_IsTopLevel(window)) return;
  // The map may come while a command runs (inside an `update`): its result and error stay as they were.
  const Tcl_InterpState state = Tcl_SaveInterpState(tcl, TCL_OK);
  Tcl_Obj* words[] = {Tcl_NewStringObj("wm", -1), Tcl_NewStringObj("title", -1),
                      Tcl_NewStringObj(Tk_PathName(window), -1)};
  for (Tcl_Obj* word : words) Tcl_IncrRefCount(word);
  if (Tcl_EvalObjv(tcl, 3, words, TCL_EVAL_GLOBAL) == TCL_OK) {
    int length = 0;
    const char* bytes = Tcl_GetStringFromObj(Tcl_GetObjResult(tcl), &length);
    const std::string title = from_tcl_text(std::string_view(bytes, static_cast<std::size_t>(length)));
    if (beyond_bmp(title)) write_wm_name(window, title);
  }
  for (Tcl_Obj* word : words) Tcl_DecrRefCount(word);
  Tcl_RestoreInterpState(tcl, state);
}

}  // namespace

void Toplevel::set_title(std::string_view title) const {
  interp().call({"wm", "title", path_for_call(), title});
  if (!beyond_bmp(title)) return;
  Tcl_Interp* tcl = interp().raw();
  const Tk_Window window = Tk_NameToWindow(tcl, path().c_str(), Tk_MainWindow(tcl));
  if (!window) return;
  Tk_CreateEventHandler(window, StructureNotifyMask, rewrite_wm_name_on_map, tcl);
  if (Tk_IsMapped(window)) write_wm_name(window, title);
}
std::string Toplevel::title() const { return interp().call({"wm", "title", path_for_call()}).str(); }
void Toplevel::set_geometry(std::string_view g) const { interp().call({"wm", "geometry", path_for_call(), g}); }
std::string Toplevel::geometry() const { return interp().call({"wm", "geometry", path_for_call()}).str(); }
void Toplevel::set_minsize(int w, int h) const { interp().call({"wm", "minsize", path_for_call(), w, h}); }
void Toplevel::set_resizable(bool w, bool h) const { interp().call({"wm", "resizable", path_for_call(), w, h}); }
void Toplevel::set_transient(const Widget& master) const {
  interp().call({"wm", "transient", path_for_call(), master.path()});
}
void Toplevel::withdraw() const { interp().call({"wm", "withdraw", path_for_call()}); }
void Toplevel::deiconify() const { interp().call({"wm", "deiconify", path_for_call()}); }
void Toplevel::iconify() const { interp().call({"wm", "iconify", path_for_call()}); }
std::string Toplevel::state() const { return interp().call({"wm", "state", path_for_call()}).str(); }
void Toplevel::set_overrideredirect(bool on) const { interp().call({"wm", "overrideredirect", path_for_call(), on}); }
void Toplevel::set_topmost(bool on) const { interp().call({"wm", "attributes", path_for_call(), "-topmost", on}); }
void Toplevel::set_zoomed(bool on) const { interp().call({"wm", "attributes", path_for_call(), "-zoomed", on}); }
bool Toplevel::zoomed() const { return interp().call({"wm", "attributes", path_for_call(), "-zoomed"}).to_bool(); }

unsigned long Toplevel::frame_id() const {
  // Tk answers with a hexadecimal id ("0x1a00007").
  std::string id = interp().call({"wm", "frame", path_for_call()}).str();
  try {
    return std::stoul(id, nullptr, 0);
  } catch (const std::exception&) {
    throw Error("unexpected window id \"" + id + "\"");
  }
}

void Toplevel::set_protocol(std::string_view protocol, Command fn) const {
  Interp& in = interp();
  Obj old = in.call({"wm", "protocol", path_for_call(), protocol});
  Obj script = in.command(std::move(fn), path());
  in.call({"wm", "protocol", path(), protocol, script});
  in.release(old);
}

void Toplevel::set_iconphoto(const std::vector<TkPhoto>& photos, bool default_for_all) const {
  std::vector<Obj> words{"wm", "iconphoto", path_for_call()};
  if (default_for_all) words.emplace_back("-default");
  for (const TkPhoto& p : photos) words.emplace_back(p.name());
  interp().call(std::span<const Obj>(words));
}

}  // namespace ui::tk
