#pragma once
// The school-day screen's decisions, without the display: the rows it shows (the stored day or an
// unsaved draft that cannot be written) and their problems, the one road by which the screen
// writes (a cell's new value, a whole day, the question before lessons or blocks are lost, the
// project's data edit), the project's notifications, undo and redo, the texts of rows, levels and
// closed periods, the level choice, the preview's arguments, the problems foot, the recess-scheme
// and level-group queries, and the status checks; whole days generated, taken from a template or
// copied from another level, the switch between shared and per-level recesses, and the level
// groups with their own recesses and periods. The Tk view executes what it decides through a Port
// and draws from its queries.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/base/ordered_map.hpp"
#include "core/catalog/school_day.hpp"
#include "core/project/project.hpp"
#include "ui/views/school_day/day_preview_logic.hpp"
#include "ui/views/school_day/generate_periods_logic.hpp"
#include "ui/views/school_day/level_groups_logic.hpp"

namespace ui::views::school_day {

using core::Level;
using core::school_day::Change;
using core::school_day::Draft;
using core::school_day::Levels;
using core::school_day::Problem;
using core::school_day::RecessMap;
using generate_periods::Setting;
using level_groups::Grouping;
using RawEdits = std::vector<core::workbook_fixes::RawEdit>;
// The second step of a chained write: its edits, computed on the workbook as re-read after the first.
using Follow = std::function<RawEdits(const core::excel_io::LoadResult&)>;

// Column keys of the period table.
inline constexpr std::string_view NAME = "name";
inline constexpr std::string_view START = "start";
inline constexpr std::string_view END = "end";
inline constexpr std::string_view MINUTES = "minutes";
inline constexpr std::string_view BREAK = "break";
inline constexpr std::string_view LEVELS = "levels";
// The problem of a row whose typed time does not read.
inline constexpr std::string_view BAD_TIME = "bad_time";
// The level choice's value for the day of all levels.
inline constexpr std::string_view ALL_LEVELS = "all";

// Row index -> the column (START or END) whose typed time does not read, in the order marked.
using Marks = core::OrderedMap<int, std::string>;
// Row index (-1: the whole day) -> its problem: the model's first, then the unreadable times.
using Problems = core::OrderedMap<int, Problem>;

// What the screen does beyond its own state; the view implements it, tests fake it.
class Port {
 public:
  virtual ~Port() = default;
  // The question before an edit that loses placed lessons, availability or blocks; true: go on.
  virtual bool confirm(const std::string& message) = 0;
  // The workbook changed on disk: ask the user what to do about it.
  virtual void changed_outside() = 0;
  // A data edit took effect (the main window reports displaced lessons).
  virtual void after_data_edit() = 0;
  // A message for the user (an edit refused for a reason worth telling).
  virtual void inform(const std::string& text) = 0;
  // Redraw the table, foot and preview from rows() and problems().
  virtual void fill() = 0;
  // Rebuild the whole screen.
  virtual void reload() = 0;
  // The project changed under the screen: rebuild it now, or, while it is hidden, when it shows.
  virtual void project_changed() { reload(); }
  // The data's undo history changed alone (a save ends it): set the undo and redo controls by it
  // at once, shown or not.
  virtual void history_changed() { reload(); }
  // The generate-periods dialog, prefilled with `setting`: the accepted setting, none when cancelled.
  virtual std::optional<Setting> ask_generate(const std::string& title, const Setting& setting,
                                              const generate_periods::Preview& preview);
  // The level-groups dialog over the levels with `current` preselected: the grouping chosen, none
  // when cancelled.
  virtual std::optional<Grouping> ask_groups(const Levels& levels, const Grouping& current);
  // The window's gate before a dialog reads the day: true once what is typed on every screen went
  // in, false (the reason told) when something typed stands in the way.
  virtual bool pass_gate() { return true; }
};

// An entry of the template menu and of the copy menu: its label and what it stands for.
struct TemplateEntry {
  std::string label;
  core::school_day::Template day;
};
struct CopyEntry {
  std::string label;
  Level level;
};

// The foot under the table: the day's summary, and the first problem (or the scheme note).
struct Foot {
  std::string summary;
  std::string problem;
  bool image = false;  // the error image beside the problem line
  std::string color;   // token name of the problem line: "danger" or "text_muted"
  bool operator==(const Foot&) const = default;
};

// The level choice: (value, label) options, the value selected, whether it shows at all.
struct LevelChoice {
  std::vector<std::pair<std::string, std::string>> options;
  std::string value;
  bool shown = false;
  bool operator==(const LevelChoice&) const = default;
};

// What DayPreview::show is handed.
struct PreviewArgs {
  std::vector<Draft> rows;
  Levels levels;
  std::vector<int> problems;  // row indexes only, in the problems' order
  day_preview::ClosedMap closed;
  std::optional<int> selected;
  std::optional<Level> focus;
  RecessMap recess;
};

// The recess-scheme widgets: the shared check box (its value, whether it may be clicked and its
// tip), the note above the group editors, the groups button, and which of table and group
// editors shows.
struct SchemeState {
  bool shared = true;
  bool check_enabled = false;
  std::string check_tip;
  std::string info;
  bool groups_enabled = false;
  bool operator==(const SchemeState&) const = default;
};

// One status-bar check: its text and whether it passes; `unchecked` when there is nothing to check
// yet (no teaching period), neither passed nor failed.
struct Check {
  std::string text;
  bool passed = false;
  bool unchecked = false;
  bool operator==(const Check&) const = default;
};
using StatusCheck = std::function<Check()>;

// What a reload sets on the screen's controls. The buttons that depend on the chosen level see the
// level the rebuilt choice leaves (a level that has gone is dropped first).
struct ReloadPlan {
  std::string blocked;                   // why the day may not be edited, "" when it may
  std::vector<std::string> school_days;  // the ticked day boxes
  bool days = false;                     // the day boxes may be clicked
  bool add_remove = false;
  bool generate_template = false;
  LevelChoice choice;
  bool copy = false;
  bool undo = false, redo = false;  // whatever the blocked reason
  SchemeState scheme;
  bool operator==(const ReloadPlan&) const = default;
};

// One line of the period table: its item ("r" and the row's index in the whole day), the name in
// the tree column, the values of the data columns, and its look.
struct Line {
  int index = 0;
  std::string item;
  std::string name;
  std::vector<std::string> values;  // start, end, minutes, break (always empty), levels
  // Each value's shorter forms, longest first, for a column too narrow for it: the levels by
  // their short names.
  std::vector<std::vector<std::string>> shorter;
  bool error = false;               // the row has a problem: tag "error" and the error image
  bool is_break = false;            // tag "break" when it has no problem
  bool operator==(const Line&) const = default;
};

// The item of the row at `index`, and the index of an item ("r12" -> 12; none for anything else).
std::string item_of(int index);
std::optional<int> index_of(std::string_view item);

// The editable columns, in the order Tab walks through a row.
inline constexpr std::array<std::string_view, 4> EDITABLE{NAME, START, END, MINUTES};
bool is_editable(std::string_view column);

// A cell to edit: a row index and one of EDITABLE.
struct Cell {
  int index = 0;
  std::string_view column;
  bool operator==(const Cell&) const = default;
};

// A rectangle in the table's coordinates: x, y, width, height.
struct Rect {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const Rect&) const = default;
};
// Where a field label goes over a cell whose box the table reports (none: not visible), in a table
// `tree_height` high: inset 2 pixels on each side (the name column also `mark_room` pixels right,
// the part of its cell the row's problem mark takes), no lower than 2 pixels above the table's
// bottom; none (unmapped) when the day may not be edited or less than px(14) of room is left below
// the row's top.
std::optional<Rect> field_rect(const std::optional<Rect>& box, int tree_height, bool name_column, bool editable,
                               int mark_room = 0);
// The centre of a break box over its cell, or none (unmapped) unless the whole cell is inside.
std::optional<std::pair<int, int>> check_centre(const std::optional<Rect>& box, int tree_height);
// Whether the table itself leaves a row's editable cells empty, given the row's box as the table
// reports it (none: out of view): empty where field labels lie over them (the labels show the
// texts, so the table neither measures nor draws them on every scroll step), shown where the row
// is in view without labels, and as they are (none) out of view while the day may be edited. While
// it may not, no labels show and every row shows its texts.
std::optional<bool> cells_covered(const std::optional<Rect>& row_box, int tree_height, bool editable);

// What a click on a day box came to.
struct DayToggle {
  bool written = false;
  bool none_left = false;  // the last school day was unticked: tick it again, say why
};

// What a day edit leaves over its new week that fitted the old one: the sections, teachers and
// rooms asked for more periods a week than the week then offers them, and the double lessons
// that then find no two consecutive free periods on any day.
struct Overloads {
  std::int64_t sections = 0, teachers = 0, rooms = 0, doubles = 0;
  bool any() const { return sections > 0 || teachers > 0 || rooms > 0 || doubles > 0; }
  bool operator==(const Overloads&) const = default;
};
Overloads overloads_made(const core::SchoolData& before, const core::SchoolData& after);

// (level group, its teaching periods, its recess and break rows).
struct GroupCount {
  Levels group;
  int periods = 0;
  int breaks = 0;
  bool operator==(const GroupCount&) const = default;
};

// The length typed into a minutes cell: trimmed, an optional sign, digits of any script; any
// length above a day saturates at 1440. None for anything else.
std::optional<int> read_length(std::string_view text);

class SchoolDayPresenter {
 public:
  // Subscribes to the project; the subscription ends with the presenter.
  SchoolDayPresenter(core::project::Project& project, Port& port);
  ~SchoolDayPresenter();
  SchoolDayPresenter(const SchoolDayPresenter&) = delete;
  SchoolDayPresenter& operator=(const SchoolDayPresenter&) = delete;

  // ---- state ----
  // The unsaved rows, shown instead of the stored day while set (an empty draft is a draft).
  const std::optional<std::vector<Draft>>& draft() const { return draft_; }
  const Marks& bad() const { return bad_; }
  bool busy() const { return busy_; }
  // The level whose day is shown; none: all levels.
  std::optional<Level> level;
  // The level groups the user chose; none: derived from the day.
  std::optional<std::vector<Levels>> groups;

  // ---- reading the day ----
  // Why the day may not be edited now, or "" (no file, no periods sheet, a solver run).
  std::string blocked_reason() const;
  // The levels that have sections, in level order.
  Levels levels() const;
  // The rows shown: a copy of the draft, else the stored day, else nothing.
  std::vector<Draft> rows() const;
  // The problems of the rows (of rows() when none are given); a marked row is checked as 00:00 to
  // 00:01 for every level and carries BAD_TIME.
  Problems problems(const std::optional<std::vector<Draft>>& rows = std::nullopt) const;

  // ---- what the screen shows ----
  // Reads the project for a reload; rebuilds the level choice (the chosen level may go).
  ReloadPlan reload_plan();
  // The table's lines for the level shown, in day order.
  std::vector<Line> lines(const std::vector<Draft>& rows, const Problems& problems) const;
  // A row's length in minutes as the table shows it: empty for a row marked unreadable, else the
  // end's minutes less the start's (zero or negative as they come).
  std::string minutes_text(const Draft& row, int index) const;
  // The start panel shows over the table while the whole day has no rows and it may be edited.
  bool start_panel_shown(const std::vector<Draft>& rows) const { return rows.empty() && blocked_reason().empty(); }

  // ---- editing the day ----
  // A period appended where the whole day ends, as long as the chosen level's last teaching period
  // (40 minutes without one), for the chosen level or every level. Rows whose typed time does not
  // read take no part in either rule and keep their marks. True when the day was written.
  bool add_period();
  // Removes the row at `index` (the table's selection), or only takes the chosen level off a row
  // other levels keep; the marks of unreadable times follow their rows.
  bool remove_row(std::optional<int> index);
  // Replaces the chosen level's day (every level's without one) by `rows`, built on the stored day;
  // lessons of replaced periods move to the rows that take their place. Drops any draft.
  // With `follow`, its edits are written with the day's as one chained edit (one undo step).
  // `by_level`: the positions among the new day's periods that `follow` makes recesses of every
  // level in use, which the day's labels then leave out of each level's numbers.
  bool apply_level(const std::vector<Draft>& rows, const std::optional<std::vector<std::string>>& days = std::nullopt,
                   const Follow& follow = {}, const std::vector<int>& by_level = {});
  // The levels ticked in a row's levels menu: stored in level order, or as every level when each
  // present level is ticked. None ticked, or a row that has gone: redrawn, false. The same levels:
  // false, nothing redrawn. The draft's marks are handed on.
  bool set_levels(int index, const Levels& ticked);
  // The day boxes ticked after a click, in any order: the stored day with those school days.
  DayToggle toggle_day(const std::vector<std::string>& ticked);

  // ---- editing in place ----
  // What a cell's field label shows, and what its editor starts with (a row's own label, not its
  // generated name).
  std::string field_text(const Draft& row, int index, std::string_view column) const;
  std::string editor_text(const Draft& row, int index, std::string_view column) const;
  // Where a row is after a commit: found again by its id when it had one, else at `index`.
  int row_again(int index, const std::optional<std::string>& id) const;
  // The cell after a commit of (index, column): the row found again by its id when it had one,
  // then the next row's same column (`down`) or the next column, wrapping from minutes to the
  // next row's name. None past the last row.
  std::optional<Cell> next_cell(int index, std::string_view column, const std::optional<std::string>& id,
                                bool down) const;

  // ---- the one write road ----
  // Sets one cell of one row (NAME, START, END, MINUTES, or BREAK, which ignores the text) and
  // submits the day; true when the workbook was written.
  bool set_value(int index, std::string_view column, const std::optional<std::string>& text);
  // A whole day: held as a draft while it has problems, else turned into workbook edits, asked
  // about when lessons, availability or blocks would be lost, and written as one data edit (chained
  // with `follow`'s edits when given). Every row whose time does not read is marked, whatever the
  // caller's marks say. `recess`: the per-level recesses once `follow` has run, when it changes them.
  bool submit(std::vector<Draft> rows, const std::optional<std::vector<std::string>>& days = std::nullopt,
              const std::optional<Marks>& bad = std::nullopt,
              const std::vector<core::school_day::PeriodMove>& moves = {}, const Follow& follow = {},
              const std::optional<RecessMap>& recess = std::nullopt);
  // The question's message for a change: what leaves the timetable and the data, and what no
  // longer fits the week (see overloads_made); "" when there is nothing to ask about.
  std::string leaving_text(const Change& found) const;
  Overloads overloads_of(const Change& found) const;
  // One data edit of the project, guarded by busy; reloads the screen afterwards.
  bool apply(std::vector<core::workbook_fixes::RawEdit> edits,
             const std::vector<core::school_day::MovedBlock>& moved = {});
  // One chained data edit (`first`, then what `follow` computes after it), guarded by busy until
  // after the changed-file question; reloads the screen afterwards.
  bool apply_chained(RawEdits first, const Follow& follow, const std::vector<core::school_day::MovedBlock>& moved = {});
  // Drops the draft (and redraws) when one is held.
  void discard();
  // Why the rows shown are not what the workbook holds: the foot's problem line for a draft held
  // with problems, "" without one.
  std::string held_problem() const;
  // The cell of the held draft's first row with a problem: the time that does not read, the end
  // of a period that ends before it starts, else the start; none without a draft or such a row.
  std::optional<Cell> fault_cell() const;

  // ---- whole days: generated, from a template, copied ----
  // The day shown (the chosen level's, else every level's) as the setting that would generate it.
  // A break after n periods is a recess after n, a lunch when its trimmed label is the lunch word
  // of the interface or of the workbook language; breaks before the first period are dropped.
  Setting setting_now() const;
  // Asks for a day (prefilled from the template, else from setting_now) and writes it as the whole
  // day, with the template's school days; by-level recesses are written with it, in one undo step.
  // Refused while blocked or while a level is chosen.
  bool generate_periods(const std::optional<core::school_day::Template>& day = std::nullopt);
  // What the dialog shows under its fields for a setting: (summary, warning). The warning is what
  // writing the day would ask about, or why the week cannot be generated (then without summary).
  std::pair<std::string, std::string> generate_preview(const Setting& setting,
                                                       const std::optional<std::vector<std::string>>& days,
                                                       std::string_view language) const;
  // The template menu's entries, in order; the copy menu's (the other levels present), none while
  // no level is chosen.
  std::vector<TemplateEntry> template_menu() const;
  std::vector<CopyEntry> copy_menu() const;
  // Makes another level's stored day the chosen level's.
  bool copy_from(Level source);

  // ---- the recess scheme ----
  // The shared check box was clicked to `wanted`: joins or splits when it differs from the scheme.
  void scheme_toggled(bool wanted);
  // Breaks become periods that every level in use keeps as its recesses (one undo step).
  bool split_levels();
  // The levels' common recess periods become breaks again; asks first when placed lessons or
  // availability other than the recess blocks themselves would go.
  bool join_levels();

  // ---- level groups ----
  // Asks for a grouping and makes each group's levels share the day and recesses of its first
  // level; true when the regrouped day was written.
  bool choose_groups();
  // Makes a period one of the group's recesses or a teaching period again; a group keeps its last
  // recess (refused, redrawn).
  bool toggle_group_break(const Levels& group, const std::string& period_id);
  // One teaching period more or fewer for the group, from the stored day.
  bool add_to_group(const Levels& group);
  bool remove_from_group(const Levels& group);

  // ---- the project ----
  void on_project(const core::project::Changes& changes);
  bool undo();
  bool redo();

  // ---- texts and the level choice ----
  std::string row_name(const Draft& row) const;
  // The levels a row applies to, by their names or (`short_names`) their short names.
  std::string levels_text(const Draft& row, bool short_names = false) const;
  // Whether removing the row for the chosen level would leave it to other levels.
  bool shared(const Draft& row) const;
  day_preview::ClosedMap closed_periods() const;
  // Drops the chosen level when it is absent or the day has no rows (the start panel sets up the
  // whole day).
  void check_level();
  // Rebuilds the choice from the levels present; the chosen level goes when absent, hidden or the
  // day has no rows.
  LevelChoice refresh_levels();
  // A click on an option ("all" or a level value): drops the draft and rebuilds the screen.
  void choose_level(std::string_view value);
  PreviewArgs preview(std::optional<int> selected, const std::optional<std::vector<Draft>>& rows = std::nullopt,
                      const std::optional<Problems>& problems = std::nullopt) const;

  // ---- the foot ----
  Foot foot(const std::vector<Draft>& rows, const Problems& problems) const;
  std::string problem_text(const std::vector<Draft>& rows, int index, const Problem& problem) const;
  // The table's tip for the row under the pointer (none: no row) and the column there.
  std::optional<std::string> table_tip(std::optional<int> index, std::optional<std::string_view> column) const;

  // ---- recesses and level groups ----
  Levels recess_levels() const;
  RecessMap recess() const;
  bool is_shared() const;
  std::string scheme_blocker() const;
  std::string recess_summary_text() const;
  SchemeState scheme_state(bool editable) const;
  std::vector<Levels> current_groups() const;
  std::vector<GroupCount> group_counts(const std::vector<Draft>& rows) const;
  std::string groups_summary_text(const std::vector<Draft>& rows) const;

  std::vector<StatusCheck> status_checks() const;
  // The rows the preview draws: those of rows() whose times read, in table order.
  std::vector<Draft> drawn_rows() const;

 private:
  bool step(bool forward);
  void after_changed_outside();

  core::project::Project& project_;
  Port& port_;
  std::optional<std::vector<Draft>> draft_;
  Marks bad_;
  bool busy_ = false;
  core::project::Unsubscribe unsubscribe_;
};

}  // namespace ui::views::school_day
