#pragma once
// The rules tab without the display: its tables (fixed rules, global limits, default values), the
// gate that closes its editing controls, the state of every control after a refresh, the reading
// of a typed limit and of a weight scale, the notes and tooltips of the limits, what the blocked
// slots grid shows of a scope and how many placed blocks a new set of blocked slots would displace,
// the summary of a test run, and `RulesModel`, which carries out the tab's edits (limits, weights,
// restoring the defaults, blocked slots, undo and redo keys) and starts and stops test runs, with
// the re-entrancy guards the view shares with it.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/base/ordered_map.hpp"
#include "core/catalog/catalog_edits.hpp"
#include "core/project/project.hpp"
#include "ui/widgets/availability_grid_logic.hpp"
#include "ui/widgets/choice_logic.hpp"

namespace ui::views::rules_logic {

// ---- tables ----------------------------------------------------------------------------------

// The hard rules that always hold, one locked line each.
inline constexpr std::array<std::string_view, 5> FIXED_RULES{"teacher", "room", "section", "availability", "double"};

// A school-wide limit: its rule-setting key, its range, the teacher's own field for the same limit
// (empty when teachers have none) and whether it may be left empty (no limit).
struct Limit {
  std::string_view key;
  std::int64_t lowest;
  std::int64_t highest;
  std::string_view teacher_field;
  bool may_be_empty;
};
inline constexpr std::array<Limit, 4> LIMITS{{
    {"global_max_periods_day", 1, 12, "max_periods_day", false},
    {"global_max_gaps_day", 0, 6, "max_gaps_day", false},
    {"global_max_consecutive_gaps", 1, 6, "max_consecutive_gaps", true},
    {"global_max_section_gaps", 0, 6, "", true},
}};
// The limits that count as defaults (and that restoring the defaults sets); the optional limits
// have no entry.
inline constexpr std::array<std::pair<std::string_view, std::int64_t>, 2> LIMIT_DEFAULTS{
    {{"global_max_periods_day", core::DEFAULT_MAX_PERIODS_DAY}, {"global_max_gaps_day", core::DEFAULT_MAX_GAPS_DAY}}};

// The scope of the school-wide blocked slots.
inline constexpr std::string_view SCHOOL = "school";
// Layout, in design pixels: the left column's width, a weight scale's length, the space between
// panels; a weight value label's width in characters.
inline constexpr int LEFT_WIDTH = 540;
inline constexpr int SCALE_WIDTH = 120;
inline constexpr int VALUE_CHARS = 10;
inline constexpr int PANEL_GAP = 8;

// The row of a limit key; nullptr for another key.
const Limit* limit_row(std::string_view key);
// "weight_" and the rule id.
std::string weight_key(std::string_view rule);

// ---- the gate --------------------------------------------------------------------------------

// Why the tab may not edit, tested in this order.
enum class Gate { OPEN, NO_FILE, NO_SHEET, SOLVING };
Gate gate(const core::project::Project& project);
// The gate's text: the window's `needs_file_reason` for NO_FILE, the catalogue's otherwise ("" when open).
std::string gate_text(Gate gate, const std::string& needs_file_reason);

// ---- scopes ----------------------------------------------------------------------------------

// The levels that have at least one section, in the order Level declares them.
std::vector<core::Level> levels(const core::SchoolData* data);
// The school scope, then one option per level of `levels`, with their translated labels.
widgets::ChoiceOptions scope_options(const core::SchoolData* data);
// `scope` when an option has it, else the school scope.
std::string scope_or_school(const std::string& scope, const widgets::ChoiceOptions& options);
// The level of a scope: none for the school scope (or a text that names no level).
std::optional<core::Level> scope_level(std::string_view scope);

// ---- blocked slots ---------------------------------------------------------------------------

using Blocked = core::catalog_edits::Blocked;
namespace ag = widgets::availability_grid;

// What the grid shows of one scope: the school days, the periods in display order (breaks included)
// with the school day's numbers, the scope's own blocked slots with their reasons, and, for a level, the slots of the periods that
// do not apply to it (locked) and the slots closed for the whole school with their texts (closed).
struct GridInputs {
  std::vector<std::string> days;
  ag::Periods periods;
  ag::PeriodNumbers numbers;
  ag::SlotTexts blocked;
  ag::SlotSet locked;
  ag::SlotTexts closed;
};
GridInputs grid_inputs(const core::SchoolData& data, std::optional<core::Level> level);

// Between the grid's slots and the stored form, in the same order.
Blocked to_blocked(const ag::SlotTexts& slots);
ag::SlotTexts to_slot_texts(const Blocked& blocked);
// Whether two sets hold the same slots with the same reasons, in any order.
bool same_blocks(const Blocked& a, const Blocked& b);

// How many placed blocks would lose their slot if the scope's own blocked slots (`own`) became
// `blocked`: only the slots not blocked yet count, reasons play no part. A placement counts when
// its lesson (the block id before its last "#") and that lesson's section exist, the section is of
// `level` (any section for none), it is not one of `displaced` (the very record) and a period it
// covers from its start, in display order, lies on an added slot; each block counts once. The maps
// by id are built only when a slot was added.
std::int64_t displaced_by(const core::SchoolData& data, std::optional<core::Level> level, const Blocked& own,
                          const Blocked& blocked, const std::vector<core::Ref<core::Placement>>& placements,
                          const std::vector<core::Ref<core::Placement>>& displaced);
// The same over the project's current timetable; 0 without a schedule state.
std::int64_t displaced_by(const core::project::Project& project, std::optional<core::Level> level,
                          const Blocked& blocked);

// The question asked before blocked slots displace `count` placed blocks: cancel (the default) or
// block.
struct BlocksQuestion {
  struct Button {
    std::string answer;
    std::string label;
    std::string style;
  };
  std::string title;
  std::string message;
  std::vector<Button> buttons;
  std::string default_answer;
};
BlocksQuestion blocks_question(std::int64_t count);
inline constexpr std::string_view BLOCK_ANSWER = "block";

// ---- the test run ----------------------------------------------------------------------------

// What the test run's summary reads. `trial` is the last finished test run's solution (null for
// none); the project's figures are read only when it has a timetable.
struct TrialFacts {
  bool open = false;
  bool running = false;
  std::string solver_blocked_reason;
  bool failed = false;
  const core::project::Solution* trial = nullptr;
  bool has_timetable = false;
  std::int64_t placed_blocks = 0;
  std::int64_t total_blocks = 0;
  double quality = 0.0;
};
// The first that applies: "" without a project; the running text; the solver's blocked reason as it
// is; the failed text; the idle text; the result line, with the current timetable's line under it
// when the project has one. Qualities with one decimal.
std::string trial_summary(const TrialFacts& facts);

// ---- limits ----------------------------------------------------------------------------------

// A typed limit: a value to store, no limit (an empty text where allowed), or refused.
struct LimitInput {
  enum Kind { VALUE, NONE, REFUSED } kind = REFUSED;
  std::int64_t value = 0;
  bool operator==(const LimitInput&) const = default;
};
// Strips Unicode blanks; then decimal digits of any script only (leading zeros allowed), inside the
// row's range. Signs, points, inner blanks and digit-like characters are refused; so is a number
// too long for any range.
LimitInput parse_limit(std::string_view text, const Limit& row);
// What is wrong with a text parse_limit refuses, translated: out of range (digits, after a minus
// sign or not, outside the row's range), no number (any other text, an empty one included).
std::string limit_problem(std::string_view text, const Limit& row);

// The note beside a limit: how many teachers have their own value ("" without an open project;
// the empty-limit hint for the section gaps, whose teachers have no field).
std::string limit_note(const core::project::Project& project, std::string_view key);
// The tooltip of a limit's label, box and note.
std::string limit_tooltip(std::string_view key);
// Whether the four weights and the limits of LIMIT_DEFAULTS hold their defaults (an open project).
bool at_defaults(const core::project::Project& project);

// ---- weights ---------------------------------------------------------------------------------

// A scale's position as a whole number, halves to the even neighbour (42.5 -> 42, 43.5 -> 44); not
// clamped. NaN counts 0 and the infinities saturate.
std::int64_t round_weight(double position);
// A committed weight: rounded, then clamped to 0..100.
std::int64_t commit_value(double position);
// "low" up to 33, "medium" up to 66, "high" above.
std::string_view importance(std::int64_t weight);
// The value label of a weight: the number with its importance word.
std::string weight_text(std::int64_t weight);
// What restoring the defaults hands to the project, in order: the four weights, then the two limits.
core::OrderedMap<std::string, std::optional<std::int64_t>> restore_defaults_values();

// ---- refreshing ------------------------------------------------------------------------------

struct LimitState {
  std::string key;
  std::string text;  // the stored value in decimal, "" for none or without a project
  bool enabled = false;
  std::string note;
};
struct WeightState {
  std::string rule;
  std::int64_t weight = 0;
  std::string text;
  bool enabled = false;
};
// Every control of the tab after a refresh.
struct RulesState {
  Gate gate = Gate::NO_FILE;
  bool enabled = false;  // the gate is open
  std::vector<LimitState> limits;
  std::vector<WeightState> weights;
  bool defaults_enabled = false;
  widgets::ChoiceOptions scope_options;
  std::string scope;
  bool scope_enabled = false;
  std::optional<GridInputs> grid;  // none without school data
  bool grid_enabled = false;
  std::string trial_key;  // "constraints.trial.button" or "constraints.trial.stop"
  bool trial_enabled = false;
  std::string trial_text;
  bool trial_muted = true;  // no test run result to show
};
// What the tab reads of the main window and of itself besides the project.
struct RulesInputs {
  std::string needs_file_reason;
  std::string solver_blocked_reason;
  std::string scope = std::string(SCHOOL);
  bool trial_running = false;
  bool trial_failed = false;
  const core::project::Solution* trial = nullptr;
};
RulesState rules_state(const core::project::Project& project, const RulesInputs& inputs);
// The summary's facts: the inputs' test run with the project's timetable figures.
TrialFacts trial_facts(const core::project::Project& project, const RulesInputs& inputs);

// What a project notification asks of the tab: forget the scope and the last test run (a file was
// opened, created or closed), and refresh (file, data, meta, solver or solution changes).
struct ProjectReaction {
  bool reset = false;
  bool reload = false;
  bool operator==(const ProjectReaction&) const = default;
};
ProjectReaction on_project(const core::project::Changes& changes);

// ---- keys ------------------------------------------------------------------------------------

enum class KeyAction { NONE, UNDO, REDO };
// "undo" and "redo" act unless the focus is in a text field (its Tk class is Entry, TEntry,
// TSpinbox or Text), which keeps its own editing keys; every other key does nothing.
KeyAction key_action(std::string_view key, std::string_view focus_class);

// X11 repeats a held key as release-and-press pairs with one time stamp: a release waits until the
// events queued with it have run, and a press of the same key at the same time cancels it, so only
// the final release of a held key commits.
class ReleaseFilter {
 public:
  // A release: it commits unless a matching press follows (`repeated`).
  void release(int keycode, std::int64_t time);
  // A press: true when it repeats the pending release, which then commits nothing.
  bool press(int keycode, std::int64_t time);
  // Whether the pending release still commits; clears it.
  bool take();

 private:
  std::optional<std::pair<int, std::int64_t>> pending_;
  bool cancelled_ = false;
};

// ---- the edits -------------------------------------------------------------------------------

// What the tab asks of the main window.
class RulesDelegate {
 public:
  virtual ~RulesDelegate() = default;
  virtual std::string needs_file_reason() const = 0;
  virtual std::string solver_blocked_reason() const = 0;
  // After a change the project accepted: warns of displaced placements.
  virtual void after_data_edit() = 0;
  // The workbook changed on disk: asks what to do and does it.
  virtual void changed_outside() = 0;
  // Starts a test run whose result (null after an error) goes to `done`; false when refused.
  virtual bool start_trial(std::function<void(const core::project::Solution* solution)> done) = 0;
  virtual void stop_solver() = 0;
  // Whether the tab shows now; a run's start and end while it does not are drawn when it shows next.
  virtual bool rules_in_view() const { return true; }
  // What is typed on every screen goes in first, through the window's gate: false when something
  // typed stands in the way (told there), and the tab's change is not made.
  virtual bool pass_gate() { return true; }
};

class RulesModel {
 public:
  RulesModel(core::project::Project& project, RulesDelegate& host) : project_(project), host_(host) {}

  core::project::Project& project() const { return project_; }
  // "" when the tab may edit, else why not.
  std::string blocked_reason() const;
  RulesState state() const;
  // Reacts to a notification (forgetting the scope and the test run on a file change); true when
  // the tab must refresh now. A run's start or end while the tab does not show is kept for its
  // next showing.
  bool notified(const core::project::Changes& changes);
  // The tab shows: true when a change it has not drawn yet needs a refresh (once).
  bool shown() { return std::exchange(refresh_owed, false); }
  // A change the tab has not drawn yet; a refresh clears it.
  bool refresh_owed = false;

  // The one way settings reach the project: refused (false) while loading, while another change is
  // applied, or while the gate is closed; otherwise one undoable batch of the values that differ,
  // and the window's `after_data_edit` when the project changed.
  bool apply_settings(const core::OrderedMap<std::string, std::optional<std::int64_t>>& values);
  // A limit's typed text. `reset_text` is the stored value to show again after a refused text (a
  // project open), none otherwise; `problem` says why the text was refused (empty when it was not).
  struct LimitCommit {
    bool changed = false;
    std::optional<std::string> reset_text;
    std::string problem;
  };
  LimitCommit commit_limit(std::string_view key, std::string_view text);
  // The text of a limit's stored value (empty without a project, or for a value not set).
  std::string stored_limit_text(std::string_view key) const;
  // A scale released at `position`: the whole value it snaps to, and whether the project changed.
  struct WeightCommit {
    std::int64_t value = 0;
    bool changed = false;
  };
  WeightCommit commit_weight(std::string_view rule, double position);
  bool restore_defaults();

  // Writes `blocked` as the whole set of the scope's blocked slots, as one undoable batch. When it
  // would displace placed blocks, `confirm` gets their number and must say yes first.
  enum class BlocksOutcome {
    REFUSED,          // loading, busy or the gate closed
    UNCHANGED,        // the stored slots and reasons already
    CANCELLED,        // the displacement was not confirmed
    NOT_APPLIED,      // the project took no edit
    CHANGED_OUTSIDE,  // the workbook changed on disk; the window has asked what to do
    WRITTEN,
  };
  BlocksOutcome set_blocks(const Blocked& blocked, const std::function<bool(std::int64_t count)>& confirm);

  // The test run button: stops the test run under way (false), refuses while the tab or the solver
  // is blocked, else starts one whose result goes to `done` (true when started).
  bool run_trial(std::function<void(const core::project::Solution* solution)> done);
  // Records a finished test run (null: it failed).
  void trial_done(const core::project::Solution* solution);
  std::string trial_summary() const;
  // What the tab reads of the window and of itself.
  RulesInputs inputs() const;

  // An edit key with the focus in a widget of Tk class `focus_class` ("" for none).
  bool handle_key(std::string_view key, std::string_view focus_class);

  // What is typed on every screen goes in first (the window's gate): false when it stands in the way.
  bool pass_gate() { return host_.pass_gate(); }
  bool loading = false;  // the view writes the project's values into its widgets
  bool busy = false;     // one of the tab's changes is being applied
  bool trial_running = false;
  std::optional<core::project::Solution> trial;  // the last test run's result
  bool trial_failed = false;
  std::string scope = std::string(SCHOOL);

 private:
  core::project::Project& project_;
  RulesDelegate& host_;
};

}  // namespace ui::views::rules_logic
