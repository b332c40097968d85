#pragma once
// The file commands of the main window over the open project: open, new timetable, template, save,
// save as, save a copy, close, demos and backup restore, each a short flow of questions that
// refuses while the solver runs, asks before unsaved work is lost, turns the project's typed errors
// into one error dialog and reports success in a toast. Every command answers true when it was
// carried out and false when it was refused, cancelled or failed (a failure already shown).
//
// Screen logic: the questions, file dialogs, toasts and the language question go through `Port`,
// which the program implements with its dialogs (ui/controllers/file_actions_port) and tests with a script.
#include <chrono>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/params.hpp"
#include "core/project/project.hpp"
#include "ui/dialogs/base_file_logic.hpp"
#include "ui/views/host/typing_gate_logic.hpp"

namespace ui::file_actions {

// ---- answers of the questions ----
inline constexpr std::string_view SAVE = "save";
inline constexpr std::string_view DISCARD = "discard";
inline constexpr std::string_view CANCEL = "cancel";
inline constexpr std::string_view RELOAD = "reload";
inline constexpr std::string_view SAVE_COPY = "save_copy";
inline constexpr std::string_view REPLACE = "replace";
inline constexpr std::string_view IMPORT = "import";
inline constexpr std::string_view OPEN = "open";
inline constexpr std::string_view LATER = "later";

// ---- what the base lists actions tell their listeners (the step-by-step guide) ----
inline constexpr std::string_view DOWNLOADED = "downloaded";
inline constexpr std::string_view IMPORTED = "imported";

// One button of a question: its answer, text and theme style keyword.
struct Button {
  std::string answer;
  std::string label;
  std::string style;
};

// One entry of a file dialog's type list.
struct FileType {
  std::string label;
  std::string pattern;  // "*.pelantro.xlsx"
  bool operator==(const FileType&) const = default;
};

// What an open or save dialog is given.
struct FileRequest {
  std::string title;
  std::vector<FileType> types;
  std::string default_extension{};
  std::string initial_dir{};   // "" for none
  std::string initial_file{};  // "" for none
};

// What the flows need of the screen. Every call is modal: it returns once the user has answered.
class Port {
 public:
  virtual ~Port() = default;
  // The answer of the pressed button, or none when the question was closed without one.
  virtual std::optional<std::string> ask(const std::string& title, const std::string& message,
                                         const std::vector<Button>& buttons,
                                         const std::optional<std::string>& default_answer) = 0;
  virtual void inform(const std::string& title, const std::string& message, const std::string& button) = 0;
  // The picked path, "" when the dialog was cancelled.
  virtual std::string ask_open(const FileRequest& request) = 0;
  virtual std::string ask_save(const FileRequest& request) = 0;
  virtual void toast(const std::string& text, std::string_view level) = 0;
  // The language question before a template is written: a catalogue language code, or none.
  virtual std::optional<std::string> ask_language(const std::string& title) = 0;
  // Whether a base lists workbook carries the project's current lists: true, false, or none to stop.
  virtual std::optional<bool> ask_download(bool can_include) = 0;
  // The import preview: the plan accepted, or none.
  virtual std::optional<core::base_file::ImportPlan> ask_import(const core::base_file::ImportPlan& plan,
                                                                const std::string& file_name,
                                                                const dialogs::base_file::Replan& replan,
                                                                const std::optional<std::string>& first) = 0;
  // Runs `fn` once after `ms` milliseconds on the GUI thread.
  virtual void after(int ms, std::function<void()> fn) = 0;
  // Runs `work`, which touches nothing the screens show, and returns once it is done, rethrowing
  // what it threw. The window's port runs it on a thread of its own while the window goes on
  // repainting; by default it simply runs here.
  virtual void run_aside(const std::function<void()>& work) { work(); }
  // Holds the user's input to the window until the returned hold goes, then serves it in order
  // (nothing is held by default).
  virtual std::shared_ptr<void> hold_input() { return nullptr; }
};

// How often a save written on its own thread is looked at.
inline constexpr int SAVE_POLL_MS = 2;

// ---- dialog hooks: when set, they answer in place of the system file dialog ----
// (suggested folder, suggested file name) -> the chosen path, or none for a cancelled dialog.
using SaveHook = std::function<std::optional<std::filesystem::path>(const std::filesystem::path& folder,
                                                                    const std::string& name)>;
// Stands in for the save dialog of a timetable workbook (copy question and backup restore).
inline SaveHook save_as_hook;
// Stands in for the save dialog of a base lists workbook.
inline SaveHook save_base_as;
// Stands in for the open dialog of a base lists workbook.
inline std::function<std::optional<std::filesystem::path>()> pick_base;

// A picked save target as a timetable workbook path: none for an empty pick; the timetable suffix is
// added, and when that names another existing file the user is asked before it is replaced (none
// unless the answer is Replace).
std::optional<std::filesystem::path> as_timetable(Port& port, const std::optional<std::string>& picked);

// The school name of a new timetable from its file name: the stem with "_" read as blanks and white
// space collapsed ("My_School  2026.pelantro.xlsx" -> "My School 2026").
std::string school_name_of(const std::filesystem::path& path);

class FileActions {
 public:
  FileActions(Port& port, core::project::Project& project);
  FileActions(const FileActions&) = delete;
  FileActions& operator=(const FileActions&) = delete;

  // Called after a new timetable was created.
  std::function<void()> on_new;
  // Called when the user answers Discard, before the unsaved work is dropped.
  std::function<void()> on_discard;
  // Commits what is being typed in the window (an open cell editor, a field not yet left) before a
  // save and before unsaved work may go: the reason a value was refused or is held unstored, "" when
  // nothing stands in the way. A reason stops the command, told in a toast.
  std::function<std::string()> commit_pending;
  // Runs a step the gate held once the handler under way is done (default: at once).
  std::function<void(std::function<void()>)> defer;
  // Called once with whether the desktop's program took the file (false: the opener ended with a
  // failure); never when the opener is still running once it is no longer collected.
  using Opened = std::function<void(bool ok)>;
  // Hands a written file to the desktop's default program and reports later through `done`
  // (default: the platform's opener, its child collected from a timer). Throws std::system_error
  // when it cannot start.
  std::function<void(const std::filesystem::path&, Opened done)> opener;

  // Listeners of the base lists actions, called with DOWNLOADED or IMPORTED after a download or an
  // import, in the order they came; each stays while its token is held.
  using BaseListener = std::function<void(std::string_view flag)>;
  using BaseToken = std::shared_ptr<const BaseListener>;
  [[nodiscard]] BaseToken on_base(BaseListener listener);

  // The type lists of the timetable file dialogs, in the interface language.
  std::vector<FileType> file_types() const;
  // The one error dialog of the file commands: the key's text with its parameters.
  void error(std::string_view key, const core::Params& params = {});

  // ---- open, save, close ----
  // Asks Save / Discard / Cancel before unsaved work is lost; true when the work may go.
  bool confirm_discard();
  // The question after the workbook changed on disk: Cancel / Reload / Save a copy, saying what the
  // copy will not carry when it can only be made from the school's data. Save as… carries out the
  // project's refused edit (the one that raised the question) before the copy is written; the other
  // answers drop it.
  bool changed_outside();
  // Opens a workbook (asking before unsaved work is lost unless `ask` is false).
  // `activity_key` names what the opening stands for in the activity (a restored backup, recovered work).
  bool open_path(const std::filesystem::path& path, bool ask = true, std::string_view activity_key = "activity.file_loaded");
  // Whether an opening is reading its workbook (the window meanwhile serves its timers); another
  // opening asked for then is refused.
  bool opening() const { return opening_; }
  bool save();
  // The user's Save and Save as: as save and save_as, but the workbook is written and read back
  // on a thread of its own while the window goes on being drawn. The user's input waits meanwhile
  // (Port::hold_input) and is served once the save has ended; the project takes no edit. The
  // outcome is told as save and save_as tell it once it is known, and `done` then hears whether
  // the file was saved. True when the writing began; false when refused, cancelled or failed
  // before (a failure already shown, and `done` not called).
  bool save_in_background(std::function<void(bool saved)> done = {});
  bool save_as_in_background(std::function<void(bool saved)> done = {});
  // Whether a save begun in the background has not ended yet.
  bool saving() const { return background_ != nullptr; }
  // Writes the work into a new file chosen by the user and goes on there.
  bool save_copy();
  bool close();
  // Passes the window's gate (which runs commit_pending) before a command that reads or replaces
  // the document; false, with the reason told, when it stops the command. A command asked for while
  // it runs (its questions serve events) is refused.
  bool settled();
  // The window's one gate: every change of the document and of what a form shows passes it.
  views::TypingGate& gate() { return gate_; }

  // ---- open dialog, new timetable, template ----
  bool open_dialog();
  bool new_timetable();
  bool download_template();
  // The language question, then the save dialog: (path, language) or none.
  std::optional<std::pair<std::filesystem::path, std::string>> ask_new_file(const std::string& title,
                                                                            const std::string& name);

  // ---- demos, save as, backups ----
  bool open_demo(std::string_view demo_id);
  bool save_as();
  // The save dialog of save as and save a copy, with the suggested name and folder.
  std::optional<std::filesystem::path> ask_copy();
  bool restore_backup(const std::filesystem::path& backup);

  // ---- base lists workbook ----
  // The type list of the base lists file dialogs: base lists workbooks, then any workbook.
  std::vector<FileType> base_types() const;
  // Writes a base lists workbook (empty or with the current lists) where the user says and offers
  // to open it; its path, or none when a step was cancelled or writing failed (shown).
  std::optional<std::filesystem::path> download_base();
  // Previews a filled-in base lists workbook (`path`, else one the user picks) and adds the rows of
  // the sheets the user keeps as one undoable data edit; `sheet` is the tab the preview opens on.
  // True only when rows were added.
  bool import_base(const std::optional<std::filesystem::path>& path = std::nullopt,
                   const std::optional<std::string>& sheet = std::nullopt);

 private:
  // Save a copy after the save dialog, with the project's refused edit carried out first (dropped
  // when the dialog is cancelled).
  bool copy_work();
  // A base lists workbook opened as a project: offers to import it instead.
  bool offer_import(const std::filesystem::path& path);
  void tell_base(std::string_view flag);
  // The file name shown for the open project's file.
  std::string file_name() const;
  std::optional<std::string> pick_save(const std::string& title, const std::filesystem::path& folder,
                                       const std::string& name);
  // Reads the workbook through `read` aside, then puts it in place of the open document.
  void open_read(const std::function<core::project::OpenRead()>& read);
  // Whether the project is busy with a solve, a save or an opening: the file commands then refuse.
  bool busy() const { return project_.solving() || project_.saving() || opening_; }
  // Shows why a save in place (`onto` none) or under another name failed, as save and save_as do.
  void save_failed(const std::exception_ptr& failure, const std::optional<std::filesystem::path>& onto);
  bool begin_background(const std::optional<std::filesystem::path>& onto, std::function<void(bool)> done);
  void schedule_poll();
  void poll_background();
  struct Background;

  Port& port_;
  core::project::Project& project_;
  bool opening_ = false;
  bool settling_ = false;
  views::TypingGate gate_;
  std::vector<std::weak_ptr<const BaseListener>> base_listeners_;
  // Held while this object lives: the opener's late report checks it.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
  std::unique_ptr<Background> background_;

 public:
  // Waits for a save still being written; the document then stays as it was before that save.
  ~FileActions();
};

}  // namespace ui::file_actions
