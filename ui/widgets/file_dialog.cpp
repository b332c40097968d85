#include "ui/widgets/file_dialog.hpp"

#include <exception>
#include <filesystem>
#include <functional>
#include <regex>
#include <span>
#include <string>
#include <system_error>
#include <vector>

#include "core/base/logging.hpp"
#include "core/i18n/i18n.hpp"
#include "platform/folders.hpp"
#include "platform/monitors.hpp"
#include "ui/look/title_bar.hpp"
#include "ui/widgets/message.hpp"
#include "ui/widgets/placement.hpp"

namespace ui::widgets::file_dialog {

namespace {

namespace fs = std::filesystem;

bool is_folder(const fs::path& path) {
  std::error_code ec;
  return !path.empty() && fs::is_directory(path, ec);
}

// Whether `path` is Tk's file or folder chooser (one window per parent, which Tk keeps).
bool is_chooser(tk::Interp& interp, const std::string& path) {
  if (interp.call_str({"winfo", "exists", path}) != "1") return false;
  const std::string window_class = interp.call_str({"winfo", "class", path});
  return window_class == "TkFDialog" || window_class == "TkChooseDir";
}

// Whether `path` is a window of Tk's own file or folder chooser: the chooser itself, or the warning
// or question it asks over itself (a name that does not exist, a file to be replaced).
bool is_chooser_window(tk::Interp& interp, const std::string& path) {
  if (is_chooser(interp, path)) return true;
  const std::string suffix = ".__tk__messagebox";
  return path.size() > suffix.size() && path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0 &&
         is_chooser(interp, path.substr(0, path.size() - suffix.size()));
}

// Tk's chooser on X11 is a window of Tk's own making, kept withdrawn between uses, that does not go
// through the program's dialog base. Tk places and maps it (and each question it asks) in
// ::tk::PlaceWindow and then gives it the grab and the keyboard in ::tk::SetFocusGrab; while one of
// these dialogs is asked, both are watched. Before the placing, the window is declared a dialog in
// the way the running window manager frames one without minimise and maximise buttons, and the
// chooser transient for the asking window, so that the manager sees both when the window asks to be
// mapped. Once placed it is kept inside the asking window's work area (Tk keeps it only on the
// screen, panels included), and once Tk gave its field the keyboard, the keyboard is forced there:
// the application may not hold it at that moment.
class ChooserFrame {
 public:
  explicit ChooserFrame(const tk::Widget& parent) : interp_(parent.interp()), owner_(parent.toplevel()) {
    if (interp_.call_str({"tk", "windowingsystem"}) != "x11") return;
    watch(PLACE, "enter", [this](const std::vector<std::string>& call) { before_placing(call); });
    watch(PLACE, "leave", [this](const std::vector<std::string>& call) { after_placing(call); });
    watch(FOCUS, "leave", [this](const std::vector<std::string>& call) { after_focusing(call); });
  }
  ~ChooserFrame() {
    for (const Trace& trace : traces_) {
      try {
        interp_.call({"trace", "remove", "execution", trace.command, trace.when, trace.script});
      } catch (const tk::Error&) {
        // Tk's procedure went away with the interpreter: there is no trace left to remove.
      }
      interp_.release(trace.script);
    }
  }
  ChooserFrame(const ChooserFrame&) = delete;
  ChooserFrame& operator=(const ChooserFrame&) = delete;

 private:
  static constexpr const char* PLACE = "::tk::PlaceWindow";  // window ?place? ?anchor?
  static constexpr const char* FOCUS = "::tk::SetFocusGrab";  // grab ?focus?

  struct Trace {
    const char* command;
    const char* when;
    tk::Obj script;
  };

  // Runs `fn` with the traced call's words when `command` is called for a chooser window. A failure
  // is logged and never fails Tk's call: the chooser then only lacks that part of its frame.
  void watch(const char* command, const char* when, std::function<void(const std::vector<std::string>&)> fn) {
    const tk::Obj script = interp_.command(tk::ArgsCommand([this, fn = std::move(fn)](std::span<const tk::Obj> words) {
      try {
        if (words.empty() || !owner_.exists()) return;
        const std::vector<std::string> call = words[0].to_strings();
        if (call.size() >= 2 && is_chooser_window(interp_, call[1])) fn(call);
      } catch (const std::exception& e) {
        core::logging::get("ui.widgets.file_dialog")->warn("Could not frame the file chooser: {}", e.what());
      }
    }));
    try {
      interp_.call({"trace", "add", "execution", command, when, script});
    } catch (const tk::Error& e) {
      // A Tk without that procedure: its chooser comes up as Tk frames it.
      core::logging::get("ui.widgets.file_dialog")->warn("Could not watch {}: {}", command, e.what());
      interp_.release(script);
      return;
    }
    traces_.push_back({command, when, script});
  }

  void before_placing(const std::vector<std::string>& call) const {
    const tk::Toplevel window(interp_, call[1]);
    title_bar::mark_dialog(window);
    // Tk makes the chooser's own questions transient for the chooser already.
    if (is_chooser(interp_, call[1])) window.set_transient(owner_);
  }

  void after_placing(const std::vector<std::string>& call) const {
    const tk::Toplevel window(interp_, call[1]);
    static const std::regex GEOMETRY(R"(^\d+x\d+\+(-?\d+)\+(-?\d+)$)");
    const std::string geometry = window.geometry();
    std::smatch found;
    if (!std::regex_match(geometry, found, GEOMETRY)) return;
    const Position placed{std::stoi(found[1].str()), std::stoi(found[2].str())};
    const Box parent{owner_.rootx(), owner_.rooty(), owner_.width(), owner_.height()};
    const Position inside = clamp_into(placed, window.reqwidth(), window.reqheight(),
                                       monitor_near(platform::monitors(interp_.display()), parent));
    if (inside == placed) return;
    // Moved at once, before Tk gives the chooser the keyboard and draws it.
    window.set_geometry(geometry_text(inside));
    interp_.update_idletasks();
  }

  void after_focusing(const std::vector<std::string>& call) const {
    if (call.size() >= 3 && interp_.call_str({"winfo", "exists", call[2]}) == "1")
      interp_.call({"focus", "-force", call[2]});
  }

  tk::Interp& interp_;
  tk::Widget owner_;
  std::vector<Trace> traces_;
};

std::string ask(Kind kind, const tk::Widget& parent, const Request& request) {
  if (picker) return picker(kind, request);
  // Tk's dialogs take their own texts from the message catalogue's locale.
  tk::Interp& interp = parent.interp();
  interp.call({"package", "require", "msgcat"});
  interp.call({"::msgcat::mclocale", core::i18n::current_language()});
  const ChooserFrame frame(parent);
  // Over the asking window as a whole (Tk centres its chooser over the parent it is given), and
  // one chooser per window, which Tk keeps between uses.
  const std::string over = parent.toplevel().path();
  const auto call = [&](const std::string& folder, const std::string& file) {
    std::vector<tk::Obj> words;
    if (kind == Kind::FOLDER) {
      words = {"tk_chooseDirectory", "-parent", over, "-title", request.title, "-mustexist", 0};
    } else {
      std::vector<tk::Obj> types;
      for (const FileType& type : request.types) types.push_back(tk::Obj::list({type.label, type.pattern}));
      words = {kind == Kind::SAVE ? "tk_getSaveFile" : "tk_getOpenFile", "-parent", over,
               "-title", request.title, "-filetypes", tk::Obj::list(std::span<const tk::Obj>(types))};
    }
    if (kind == Kind::SAVE) {
      // The program asks about a file already there itself, in its own words (below).
      words.insert(words.end(), {"-defaultextension", request.default_extension, "-initialfile", file,
                                 "-confirmoverwrite", 0});
    }
    words.insert(words.end(), {"-initialdir", start_folder(folder)});
    return interp.call(std::span<const tk::Obj>(words)).str();
  };
  std::string chosen = call(request.initial_dir, request.initial_file);
  // A name already taken is replaced only when the user says so; otherwise the chooser comes back
  // in the same folder with the same name.
  while (kind == Kind::SAVE && !chosen.empty()) {
    std::error_code error;
    const fs::path path(chosen);
    if (!fs::exists(path, error)) break;
    const auto answer = message::ask(
        parent, core::i18n::t("file.replace_title"),
        core::i18n::t("file.replace_message", {{"file", path.filename().string()}}),
        {{"cancel", core::i18n::t("dialog.cancel"), "secondary"}, {"replace", core::i18n::t("file.replace"), "danger"}},
        "cancel");
    if (answer == "replace") break;
    chosen = call(path.parent_path().string(), path.filename().string());
  }
  if (!chosen.empty()) {
    const fs::path path(chosen);
    last_folder = (kind == Kind::FOLDER ? path : path.parent_path()).string();
  }
  return chosen;
}

}  // namespace

std::string start_folder(const std::string& wanted) {
  if (!wanted.empty()) {
    for (fs::path p = fs::path(wanted).lexically_normal(); p.is_absolute(); p = p.parent_path()) {
      if (is_folder(p)) return p.string();
      if (p == p.parent_path()) break;
    }
  }
  if (is_folder(last_folder)) return last_folder;
  return platform::documents_dir().string();
}

std::string ask_open(const tk::Widget& parent, const Request& request) { return ask(Kind::OPEN, parent, request); }
std::string ask_save(const tk::Widget& parent, const Request& request) { return ask(Kind::SAVE, parent, request); }
std::string ask_folder(const tk::Widget& parent, const Request& request) { return ask(Kind::FOLDER, parent, request); }

}  // namespace ui::widgets::file_dialog
