#pragma once
// The timetable screen without its widgets: which of its states the grid area shows, how it follows
// the project's changes, every log line it writes, the selection, undo and redo, the run control,
// the height fitting and the rows each view shows. The Tk screen (ui/views/timetable/timetable)
// carries out what this decides through a Surface and reaches the main window through a Host.
// Display-free.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "core/base/params.hpp"
#include "core/project/project.hpp"
#include "core/solver/constraints.hpp"
#include "core/solver/history.hpp"
#include "core/solver/manual_edit.hpp"
#include "core/solver/problem.hpp"
#include "core/solver/solver.hpp"
#include "ui/matrix/inspector_logic.hpp"
#include "ui/matrix/shelf_logic.hpp"
#include "ui/matrix/view_logic.hpp"
#include "ui/views/host/solver_run_logic.hpp"

namespace ui::views::timetable_logic {

using ui::matrix::view_logic::GridModel;
using ui::matrix::view_logic::Visible;

inline constexpr int COMPACT_BELOW = 640;  // design pixels
// The displaced blocks the log lists one by one; more get one line that lists them on a click.
inline constexpr std::int64_t DISPLACED_LISTED = 3;
// The view of a log line's target that stands for a list of displaced blocks (its key names which).
inline constexpr std::string_view DISPLACED_LIST = "displaced";
inline constexpr int MIN_HEIGHT = 200;     // lower screen heights are ignored
// Indexed by the compact flag (false = normal, true = compact).
inline constexpr int BOTTOM_HEIGHT[2] = {180, 118};
inline constexpr int LOG_LINES[2] = {6, 3};
inline constexpr int SHELF_ROWS[2] = {2, 1};
inline constexpr int PAD = 10;
inline constexpr int GAP = 8;
inline constexpr std::string_view MATRIX_TAB = "matrix";
inline constexpr std::string_view CONFLICT_KEYS[3] = {"solver.log.gap_conflict", "solver.log.run_conflict",
                                                      "solver.log.section_conflict"};

// The widget classes that keep the keys typed while they have the focus.
inline constexpr std::string_view TEXT_CLASSES[4] = {"Entry", "TEntry", "TCombobox", "Text"};

// The grid title key of each view.
std::string_view title_key(std::string_view view);
// The resource kind in which a view asks for drop targets.
core::problem::ResourceKind interaction_scope(std::string_view view);

// Where a log line leads: (view, entity key, day key, period id; the period may be empty).
struct Target {
  std::string view;
  std::string key;
  std::string day;
  std::string period_id;
  bool operator==(const Target&) const = default;
};

// One line for the screen's log console: a catalogue key, its level, its named parameters and the
// target a click on it follows.
struct LogLine {
  std::string key;
  std::string level;
  core::Params params{};
  std::optional<Target> target{};
  bool operator==(const LogLine&) const = default;
};

// What a row of the chip's context menu runs.
enum class MenuCommand { NONE, TOGGLE_PIN, MOVE, UNASSIGN, SHOW_TEACHER, SHOW_ROOM, EDIT_LESSON };

// One row of the chip's context menu: a separator, or a command with its key (its label is the text
// of "matrix.menu." + key), its state ("normal" or "disabled") and its accelerator text.
struct MenuRow {
  bool separator = false;
  std::string key{};
  std::string state{};
  MenuCommand command = MenuCommand::NONE;
  std::string accelerator{};
  bool operator==(const MenuRow&) const = default;
};

// The eight rows of the context menu of a chip, for the editability and the chip's pin.
std::vector<MenuRow> menu_rows(bool editable, bool pinned);

// What the move-to dialog is asked with.
struct MoveRequest {
  std::string title;
  std::vector<std::string> days;
  std::vector<core::Ref<core::Period>> periods;  // ordered, breaks included
  core::manual_edit::Targets targets;
  std::optional<core::manual_edit::SlotKey> current;
};

// The services of the main window the screen uses.
class Delegate {
 public:
  virtual ~Delegate() = default;
  // Why a run cannot start now; empty when it can.
  virtual std::string solver_blocked_reason() = 0;
  virtual void run_solver() = 0;
  virtual void stop_solver() = 0;
  // The solver controller is stopping its run.
  virtual bool stopping() = 0;
  // The tab in front, none before the window shows one.
  virtual std::optional<std::string> current_tab() = 0;
  // Shows the class (its key) of the section in its grade's class plan; false when it cannot.
  virtual bool show_class(const std::string& /*section_id*/, const std::string& /*class_key*/) { return false; }
  // A short message over the window ("OK", "WARN"); none by default.
  virtual void toast(const std::string& /*text*/, std::string_view /*level*/) {}
};

// The run button, its hint and the progress widgets in one of their five states.
struct RunControl {
  std::string text_key;
  std::string style;
  bool enabled = true;
  bool hint_shown = true;  // false: the progress bar and its text are shown instead
  std::string hint;
  std::string hint_tip;  // the whole reason where `hint` is its short form, else ""
  bool operator==(const RunControl&) const = default;
};

// The figures of one fitting; none when the height was ignored.
struct Fit {
  std::optional<bool> mode_changed_to;  // the new compact flag when it flipped
  int bottom_height = 0;
  int shelf_rows = 0;
  int log_lines = 0;
  std::optional<int> grid_height;  // the height handed to the grid, none without one
};

// The grid area's content after a reload.
enum class Area { EMPTY, GRID };

// What the screen's widgets do for the presenter. Every call has a do-nothing default.
class Surface {
 public:
  virtual ~Surface() = default;
  virtual void log(const LogLine& /*line*/) {}
  virtual void clear_log() {}
  // The empty-state message with its key; the grid, when there is one, is unpacked.
  virtual void show_empty(std::string_view /*key*/) {}
  // Creates the grid the first time (wiring it), else gives it the model; then packs it.
  // The grid for the model; given the height the grid is to fill, its rows fit it from the first drawing.
  virtual void show_grid(const GridModel& /*model*/, std::optional<int> /*available_height*/) {}
  // Redraws only the cells that differ from the model shown.
  virtual void apply_model(const GridModel& /*model*/) {}
  virtual void set_shelf_items(const std::vector<ui::matrix::shelf_logic::ShelfItem>& /*items*/,
                               ui::matrix::shelf_logic::Held /*what*/) {}
  virtual void set_filter_text(const std::string& /*key*/, std::optional<std::int64_t> /*count*/) {}
  virtual void cancel_interaction() {}
  // The grid's selection outline and related outlines.
  virtual void select(const std::optional<std::string>& /*block_id*/, const std::set<std::string>& /*related*/) {}
  // The grid draws its own selection again.
  virtual void redraw_selection() {}
  virtual void refresh_inspector() {}
  virtual void set_history(bool /*undo*/, bool /*redo*/) {}
  virtual void set_run_control(const RunControl& /*control*/) {}
  virtual void set_progress(double /*fraction*/, const std::string& /*text*/) {}
  // The panel shown over an empty grid, with a run button in the toolbar's state (`control`).
  virtual void set_ungenerated(bool /*shown*/, const RunControl& /*control*/) {}
  virtual void apply_mode(bool /*compact*/, int /*bottom_height*/, int /*shelf_rows*/, int /*log_lines*/) {}
  virtual void fit_rows(int /*available*/) {}
  // The view switch shows the view (without running its change action).
  virtual void set_switch(std::string_view /*view*/) {}
  // Outlines the cell and scrolls it into view; false when the entity has no row.
  virtual bool highlight(const std::string& /*key*/, const std::string& /*day*/, const std::string& /*period_id*/) {
    return false;
  }
  // Makes ahead, for a few milliseconds, what drawing the model will need; true once nothing is left.
  virtual bool prepare(const std::shared_ptr<const GridModel>& /*model*/) { return true; }
  // Runs `work` on a later turn of the event loop, once the window has answered what is waiting.
  virtual void later(std::function<void()> /*work*/) {}
  // The toolbar's requested height in pixels.
  virtual int toolbar_height() { return 0; }
  // The move-to dialog's answer; none when cancelled.
  virtual std::optional<core::manual_edit::SlotKey> ask_move(const MoveRequest& /*request*/) { return std::nullopt; }
  // Refills the context menu with the rows and pops it up at the screen point unless x_root < 0.
  virtual void fill_menu(const std::vector<MenuRow>& /*rows*/, int /*x_root*/, int /*y_root*/) {}
  // The widget class of the widget with the keyboard focus; empty when none has it.
  virtual std::string focus_class() { return {}; }
};

// A set of gap conflicts: (kind, resource id, day key).
using ConflictDays = std::set<std::tuple<std::string, std::string, std::string>>;

class TimetablePresenter {
 public:
  TimetablePresenter(core::project::Project& project, Delegate& host, Surface& surface);
  TimetablePresenter(const TimetablePresenter&) = delete;
  TimetablePresenter& operator=(const TimetablePresenter&) = delete;

  // ---- views and rebuilds
  const std::string& current_view() const { return view_; }
  // Switches to a known view other than the current one (cancel, reload without the shelf).
  void set_view(std::string_view view);
  void on_view_selected(std::string_view view);
  // Rebuilds the grid model and the grid from the project; refills the shelf when asked.
  void reload(bool shelf = true);
  Area area() const { return area_; }
  const std::string& empty_key() const { return empty_key_; }
  bool has_grid() const { return has_grid_; }
  const GridModel& model() const { return *model_; }
  // The model shown, shared with the grid that draws it.
  const std::shared_ptr<const GridModel>& shared_model() const { return model_; }
  GridModel build_model() const;
  // A view's model (the current one by default) with its rows as they are chosen: the one built
  // since the school or its timetable last changed, else built now and kept (one per view).
  const GridModel& view_model(std::string_view view = {});
  std::shared_ptr<const GridModel> shared_view_model(std::string_view view = {});
  // Builds the model of one view not yet built, or has the surface make ahead a part of what
  // drawing a built one needs, and asks the surface to come back later for the next; false when
  // every view has its model and all it needs.
  bool build_ahead();
  // False, with nothing changed, without a grid or an open project.
  bool show_cell(std::string_view view, const std::string& key, const std::string& day, const std::string& period_id);

  // ---- project changes
  void on_project(const core::project::Changes& changes);
  void on_show();
  void after_edit();
  ConflictDays conflict_days() const;
  bool stale() const { return stale_; }
  // Whether the shelf waits for the timetable's next showing to be filled.
  bool shelf_stale() const { return shelf_stale_; }

  // ---- log lines
  void on_solver_log(const core::solver::SolverEvent& event);
  void on_solver_progress(const std::optional<SolverProgress>& progress);
  Target gap_target(const std::string& key, const std::string& day, std::string_view log_key = {}) const;
  LogLine conflict_line(const core::constraints::GapConflict& conflict) const;
  // A click on a line with a target: the cell it names, or the list a summary line stands for.
  void follow_log(const Target& target);
  // The lines of the placements the last data edit displaced: one per block and one with its
  // reason, or for more than DISPLACED_LISTED blocks one line whose click writes them.
  void log_displaced();
  std::vector<LogLine> displaced_lines(const core::Placement& placement,
                                       const std::optional<core::constraints::Violation>& violation) const;
  void log_summary();
  // The summary of the timetable in force, unless an edit of the data left its figures as they were.
  void summarize(bool data_edit);
  void log_action(const core::history::Action& action, bool undone);
  std::string teacher_name(const std::string& teacher_id) const;
  std::string grade_name(const std::string& section_id) const;
  std::string subject_name(const std::string& subject_id) const;
  std::string period_label(const std::string& period_id) const;
  std::string block_label(const std::string& block_id) const;

  // ---- selection and history
  void select_block(const std::optional<std::string>& block_id);
  const std::optional<std::string>& selected_block() const { return selected_; }
  std::optional<ui::matrix::view_logic::BadgeSpec> selected_badge() const;
  bool undo();
  bool redo();
  void refresh_history();
  // The selected chip's day and the times from its first to its last period; none without a chip.
  std::optional<ui::matrix::inspector_logic::Where> inspector_place() const;

  // ---- editing commands (false: refused, nothing changed)
  bool toggle_pin();
  bool unassign(const std::string& block_id);
  bool unassign_selected();
  // A drop that moved nothing: the reason in the log and in a toast.
  void drop_refused(const std::string& block, const std::string& reason);
  bool move_selected();
  // Shows the selected block's main teacher (teacher view) or its room (any other view) and keeps
  // it selected; false for a block without either.
  bool show_selected_in(std::string_view view);
  // Opens the class of the selected block in the class plan of its grade; false without one.
  bool edit_selected_class();
  // The (key, state) of the command rows; the menu is filled (and shown when x_root >= 0) only for
  // a selected chip.
  std::vector<std::pair<std::string, std::string>> open_menu(int x_root, int y_root);
  bool run_menu(MenuCommand command);
  // A right click on the grid over the chip of `block_id`, or over no chip.
  void on_right_click(const std::optional<std::string>& block_id, int x_root, int y_root);
  // "pin", "unassign", "undo" or "redo"; false, and not run, while a text field has the focus.
  bool handle_key(std::string_view name);
  // What dropping the block on the target does (the move-to dialog's status text).
  std::string describe(const core::manual_edit::Target& target) const;

  // ---- run control
  RunControl run_control();
  void refresh_run_button();
  std::string run_tooltip_key();  // a catalogue key, or empty when the tooltip is the blocked reason
  void on_run_solver();
  bool ungenerated() const;

  // ---- fitting
  Fit fit_height(int height);
  std::optional<int> fit_grid(int height);
  // The height the grid has to fill in a screen `height` high.
  int grid_height(int height);
  std::optional<bool> compact() const { return compact_; }
  int last_height() const { return last_height_; }

  // ---- visible rows
  const Visible& visible_keys(std::string_view view = {}) const;
  void set_visible_keys(const Visible& keys, std::string_view view = {});
  // The filter button's key and, for a filtered view, its count.
  std::pair<std::string, std::optional<std::int64_t>> filter_text() const;

 private:
  void write(LogLine line);
  GridModel build_model(const std::string& view) const;
  void reset_visible();
  std::string view_or_current(std::string_view view) const;

  core::project::Project& project_;
  Delegate& host_;
  Surface& surface_;
  std::string view_ = std::string(ui::matrix::view_logic::BY_GRADE);
  bool stale_ = false;
  bool shelf_stale_ = false;
  // Whether the views not shown may be made ready behind another tab: for a new timetable, likely
  // looked at next, not for a school just opened (its other views wait for the timetable's showing).
  bool ahead_behind_ = false;
  // Fills the shelf with the unplaced blocks as they are now.
  void refill_shelf();
  // Whether the school open has a grid to draw (else the grid area shows an empty state).
  bool grid_to_draw() const;
  std::vector<std::int64_t> summary_;
  // The lines of the displaced blocks each summary line in the log stands for, by the key its
  // target holds; they go with the log's lines.
  std::map<std::string, std::vector<LogLine>, std::less<>> displaced_;
  // The label of every period the file has had since it was opened: a block that a removed period
  // takes off the timetable is told of at that period's label, as the grid showed it.
  std::map<std::string, std::string, std::less<>> period_labels_;
  void remember_periods();
  std::uint64_t displaced_lists_ = 0;
  std::shared_ptr<const GridModel> model_;
  // The models view_model built for the school and timetable as they are now, with the rows each
  // showed; every change that can alter a grid drops them.
  struct BuiltModel {
    Visible visible;
    const core::SchoolData* data = nullptr;
    const core::constraints::ScheduleState* state = nullptr;
    std::vector<core::Ref<core::Placement>> placements;
    std::shared_ptr<const GridModel> model;
    bool prepared = false;  // what drawing it needs is made
  };
  std::vector<BuiltModel> built_;
  // The model built for a view with the rows it shows now, for the school, timetable and placements
  // as they are; null when there is none.
  const BuiltModel* find_built(const std::string& view, const std::vector<core::Ref<core::Placement>>& placements) const;
  BuiltModel* find_built(const std::string& view, const std::vector<core::Ref<core::Placement>>& placements) {
    return const_cast<BuiltModel*>(std::as_const(*this).find_built(view, placements));
  }
  std::vector<std::pair<std::string, Visible>> visible_;
  std::optional<bool> compact_;
  int last_height_ = 0;
  Area area_ = Area::EMPTY;
  std::string empty_key_;
  bool has_grid_ = false;
  std::optional<std::string> selected_;
  bool run_reported_ = false;
  bool redoing_ = false;
  ConflictDays conflicts_;
};

}  // namespace ui::views::timetable_logic
