// The main window's decisions that need no display: which tabs stay enabled without a project, the
// keyboard shortcut table, the file menu's entries and states, the shortened recent-file labels,
// the export lock, the status bar's own checks and state, and the steps of closing the window.
// ui/shell/app applies them to Tk.
#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/project/project.hpp"
#include "ui/views/host/navigation.hpp"
#include "ui/widgets/status_bar_logic.hpp"

namespace ui::app_logic {

// The tabs the navigation bar keeps enabled while no project is open.
inline constexpr std::array<std::string_view, 3> ALWAYS_ENABLED{views::navigation::DASHBOARD, views::navigation::SCHOOL_SETUP,
                                                                views::navigation::HELP};

bool tab_enabled(std::string_view tab, bool project_open);

// The screens locked while no project is open: every tab but the dashboard and help, in tab order.
bool is_gated(std::string_view tab);

// ---- keyboard shortcuts ------------------------------------------------------------------------
enum class Command { SelectTab, Open, Save, HelpSearch, RunSolver, StopSolver, MatrixKey, MatrixView };

struct Shortcut {
  std::string sequence;  // the Tk event sequence
  bool add = false;      // kept beside earlier application-wide bindings ("+") instead of replacing them
  Command command = Command::SelectTab;
  std::string argument;  // tab id, edit key name or matrix view key; empty when the command takes none
  bool operator==(const Shortcut&) const = default;
};

// Every shortcut of the main window, in the order it is registered.
const std::vector<Shortcut>& shortcuts();

// The tab whose screen handles an edit key ("undo", "redo", "pin", "unassign") while `current_tab`
// is shown; no value when that tab has no edit keys.
std::optional<std::string> edit_key_tab(std::string_view current_tab);

// ---- file menu ---------------------------------------------------------------------------------
enum class MenuKind { Command, Cascade, Separator };
enum class MenuAction { None, Open, New, Demos, Save, SaveAs, Close };

struct MenuEntry {
  MenuKind kind = MenuKind::Separator;
  std::string label_key;
  std::string accelerator;
  std::string state;  // "normal" or "disabled"; empty for separators
  MenuAction action = MenuAction::None;
  bool operator==(const MenuEntry&) const = default;
};

// The entries of the file menu as they are built at one opening (the cascade holds the recent list).
std::vector<MenuEntry> file_menu(bool project_open, bool solving, bool has_recent);

// A recent workbook's label in at most `room` pixels of the menu's font (`measure`): the whole
// path where it fits, else the file's name whole after the end of its folder ("…/Horarios/" and
// the name), else the end of the name.
std::string recent_label(const std::filesystem::path& path, const std::function<int(std::string_view)>& measure,
                         int room);

// ---- export lock -------------------------------------------------------------------------------
// The export screen is locked while the open project has a schedule state, no block placed and no
// solver run going.
bool export_locked(bool has_state, bool has_timetable, bool solving);

enum class ExportLockAction { None, Lock, Unlock };
ExportLockAction export_lock_action(bool locked_now, bool locked_before);

// ---- closing -----------------------------------------------------------------------------------
// How long a close waits for a solver run to end before it ends the run through the controller's
// bounded shutdown, and the period of its retries.
inline constexpr int CLOSE_RETRY_MS = 100;
inline constexpr double CLOSE_WAIT_S = 10.0;

enum class CloseStep {
  StopAndRetry,  // ask the run to stop and try again in CLOSE_RETRY_MS
  Shutdown,      // the run did not end in time: end it through the bounded shutdown, then go on
  Proceed,       // no run: ask about unsaved work, save the geometry, stop the keeper, destroy
};

// `waited_s`: seconds since the first close request of this close met the running solver.
CloseStep close_step(bool solving, double waited_s);

// ---- after a change of the school -------------------------------------------------------------

// What a change of the school took off the timetable, in the toast that follows it: the blocks of
// classes it deleted apart from those that no longer fit; the empty text when it took off none.
std::string displaced_text(const core::project::Project& project);

// ---- the status bar ----------------------------------------------------------------------------

// The checks the status bar shows while the screen on view gives none of its own: the teachers, the
// sections and the timetable. A count of none and a school with nothing to place are neither ticked
// nor warned of. None while no project is open.
std::vector<widgets::status_bar::Check> project_checks(const core::project::Project& project);
// The state word's state: SOLVING during a run, else UNSAVED while there are changes since the last
// save or opening (none once undo has brought the saved state back), else READY.
std::string_view status_state(const core::project::Project& project);

// The lengths of the project's one list of data changes, done and undone, with the newest change
// of each: told apart before and after a change, they say whether that change took one back or
// made it again.
struct UndoMark {
  std::size_t done = 0;
  std::size_t undone = 0;
  std::optional<core::project::DataBatch> last_done{};
  std::optional<core::project::DataBatch> last_undone{};
  bool operator==(const UndoMark& other) const;
};
UndoMark undo_mark(const core::project::Project& project);
// What the status bar says of a change of the data that took the newest one back ("Undone: a
// change to Teachers") or made the last undone one again, whichever screen it was made on; none for
// any other change.
std::optional<std::string> undo_note(const core::project::Project& project, const UndoMark& before);

}  // namespace ui::app_logic
