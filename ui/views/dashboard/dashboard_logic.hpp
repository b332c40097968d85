#pragma once
// The dashboard without the display: which log lines a project change writes, what the three step
// cards and four figure cards show, the health panel's figures and rows, the free-periods rows,
// which activity entries are shown and how, and how many log lines fit in the height. Texts go
// through the translation functions handed in; nothing here keeps state between calls.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/base/params.hpp"
#include "core/project/project.hpp"
#include "core/school/models.hpp"
#include "core/solver/timetable_view.hpp"
#include "ui/widgets/donut_chart_logic.hpp"

namespace ui::views::dashboard {

inline constexpr std::size_t MAX_ACTIVITY = 10;
inline constexpr double HIGH_QUALITY = 90.0;
inline constexpr double MEDIUM_QUALITY = 75.0;
inline constexpr std::array<int, 4> LOG_LINES{7, 5, 4, 3};
inline constexpr int MIN_FIT_HEIGHT = 200;
inline constexpr int TALL_VIEW = 760;
inline constexpr int ACTIVITY_ROWS = 2;
inline constexpr int WARNING_ROWS = 2;
inline constexpr std::array<std::string_view, 3> STEPS{"load", "review", "solve"};
// The solver's log lines that the dashboard's console copies.
inline constexpr std::array<std::string_view, 5> SOLVER_LOG_KEYS{
    "solver.log.prepared", "solver.log.finished", "solver.log.timeout", "solver.log.cancelled", "solver.log.run_info"};

// The translation functions: `t` renders a key, `tn` the "_one" or "_other" form of it by a count,
// which joins the parameters as `count`.
struct Texts {
  std::function<std::string(std::string_view key, const core::Params& params)> t;
  std::function<std::string(std::string_view key, std::int64_t count, const core::Params& params)> tn;
};
// The catalogues of the interface language (core::i18n).
Texts catalogue_texts();

// What the dashboard reads of the project, taken at one moment.
struct ProjectView {
  bool open = false;
  std::optional<std::string> demo;
  std::optional<std::string> file_name;  // last component of the path
  bool has_report = false;
  std::int64_t health = 0, errors = 0, warnings = 0;
  bool has_state = false;
  bool solving = false;
  bool dirty = false;
  std::int64_t error_count = 0;
  std::string status = std::string(core::project::TIMETABLE_NONE);
  std::int64_t placed_blocks = 0, total_blocks = 0, total_periods = 0, placed_periods = 0;
  double coverage = 0.0;
  std::optional<double> quality;
  const core::SchoolData* data = nullptr;
  std::vector<core::timetable_view::GapWarning> warnings_list;  // gap warnings of the schedule state
  std::vector<core::project::ActivityEntry> activity;

  bool has_timetable() const { return placed_blocks > 0; }
};
ProjectView view_of(const core::project::Project& project);

// ---- log lines of a project change -----------------------------------------------------------------

// The six figures a data edit must change to be logged; quality as its one-decimal text.
struct Figures {
  std::int64_t health = 0, errors = 0, warnings = 0, placed = 0, total = 0;
  std::optional<std::string> quality;
  bool operator==(const Figures&) const = default;
};
// None while no project is open.
std::optional<Figures> figures(const ProjectView& project);

struct LogLine {
  std::string key;
  std::string level;
  core::Params params;
  bool operator==(const LogLine&) const = default;
};

struct LogPlan {
  bool clear = false;  // empty the console (and reset the per-file state) first
  std::vector<LogLine> lines;
  std::optional<Figures> logged;  // the figures to remember
};

// The lines a notification with these change kinds writes, given the figures last remembered.
LogPlan plan_log(const std::set<std::string>& changes, const ProjectView& project,
                 const std::optional<Figures>& logged);

// Whether a notification redraws now (the dashboard is the current tab, or none is yet) rather
// than marking the dashboard stale.
bool redraws_now(const std::optional<std::string>& current_tab);

// ---- the step cards ----------------------------------------------------------------------------------

// What a click on a card or its link does.
enum class StepAction { NONE, OPEN_DIALOG, NEW_TIMETABLE, OFFER_GUIDE, SHOW_IMPORT_AUDIT, RUN_SOLVER, SELECT_MATRIX, SHOW_SHELF };

struct StepsInput {
  ProjectView project;
  std::string missing;  // the main window's reason that needs a file ("" while one is open)
  std::string blocked;  // the main window's reason the solver cannot run ("" when it can)
  std::string sentence;  // the one-line state of the timetable
  std::string empty;     // what to enter first while the school has nothing to place ("" once it has)
  std::string empty_short;  // the same in a few words
  bool result_unseen = false;
  bool solve_running = false;  // the solve card shows a run
};

struct StepView {
  bool enabled = true;
  std::string reason;
  std::string title;
  std::string tip;
  std::string state;  // a step card state
  std::string subtitle;
  std::string link;  // "" hides it
  StepAction link_action = StepAction::NONE;
  bool generate = false;
  bool left_alone = false;  // the solve card while it shows a run: nothing of it changes
  bool operator==(const StepView&) const = default;
};

// The three cards in STEPS order.
std::vector<StepView> steps(const StepsInput& input, const Texts& texts);
// What a click on the card of a step does.
StepAction action_for(std::string_view step, bool open, std::string_view status);
// The percentage of a run's progress, halves to even.
std::int64_t percent(double fraction);
bool copies_solver_log(std::string_view key);

// ---- the figure cards -------------------------------------------------------------------------------

struct KpiView {
  std::string value;
  std::string caption;
  std::string short_caption;          // "" none
  std::string caption_break;          // where a short caption too wide may break onto lines; "" nowhere
  std::string caption_color;          // a TOKENS role, "" the card's default
  std::optional<std::string> accent;  // a TOKENS role; none leaves it
  std::optional<std::string> link;    // "" hides it; none leaves it
  std::optional<double> progress;     // none hides the bar
  bool progress_set = false;          // whether the bar is touched at all
  bool operator==(const KpiView&) const = default;
};

// lessons, teachers, sections, quality.
std::vector<KpiView> kpis(const ProjectView& project, const Texts& texts);
// "high", "medium" or "low", on the raw quality.
std::string_view quality_band(double quality);
// Sections per level, levels in order of first occurrence.
std::vector<std::pair<core::Level, std::int64_t>> sections_by_level(const core::SchoolData& data);
// Teachers with at least one lesson (main or aux) and those without.
std::pair<std::int64_t, std::int64_t> teachers_used_idle(const core::SchoolData& data);

// ---- the health panel ---------------------------------------------------------------------------------

struct HealthRow {
  std::int64_t number;
  std::string tone;  // TOKENS role of the number
  bool conflict;     // shows the conflict tag
  std::string view;  // matrix view the link opens
  std::string title;
  std::string detail;
  core::timetable_view::GapWarning warning;
};

struct Health {
  bool timetable = false;
  std::string conflicts, soft;  // the two figures
  std::string conflict_dot, soft_dot;
  std::vector<widgets::Segment> segments;
  std::string center_value, center_caption, center_color;
  std::string heading, count;  // the list head; "" when hidden
  std::vector<HealthRow> rows;
};

// The text of a gap warning of a teacher's or a section's day: the gaps against the limit when they
// pass it, else the gaps alone (a plain warning of a day within its limit).
std::string gap_warning_text(const core::timetable_view::GapWarning& warning, const Texts& texts);
// The panel with a timetable (gap warnings) or without one (no figures; the head then comes from
// the free-periods list). At most `capacity` rows.
Health health(const ProjectView& project, std::int64_t capacity, const Texts& texts);

struct FreeRow {
  std::int64_t position;
  std::string section_id;
  std::string title;
  std::string hint;
};
// The sections with free periods, at most `capacity` of them, and the head texts ("" when none).
struct FreeList {
  std::vector<FreeRow> rows;
  std::int64_t total = 0;
  std::string heading, count;
};
FreeList free_rows(const core::SchoolData* data, std::int64_t capacity, const Texts& texts);

// Rows of a list area `height` pixels high (at least 1).
std::int64_t capacity(int height, int row_height);

// ---- the activity panel -------------------------------------------------------------------------------

// The entries not hidden by the clear mark (the sequence number of the newest entry at the clear;
// 0 hides nothing), of which the last MAX_ACTIVITY, oldest first.
std::vector<core::project::ActivityEntry> visible_activity(const std::vector<core::project::ActivityEntry>& entries,
                                                           std::uint64_t mark);
// The clear mark for the log as it stands.
std::uint64_t clear_mark(const std::vector<core::project::ActivityEntry>& entries);

// The parameters plus, for each one named "x_key", "x" = t of its value.
core::Params shown(const core::Params& params, const Texts& texts);

struct ActivityRow {
  std::string time, tooltip;
  std::string icon;
  std::string chip;
  std::string chip_color;  // TOKENS role
  std::string text, detail;
};
ActivityRow activity_row(const core::project::ActivityEntry& entry, const Texts& texts);
// The rows drawn for a capacity: the last `capacity` visible entries.
std::vector<ActivityRow> activity_rows(const std::vector<core::project::ActivityEntry>& visible, std::int64_t capacity,
                                       const Texts& texts);

// Rows of the activity frame: (height − px(8)) / row height, at least 1.
std::int64_t activity_capacity(int height, int inner, int row_height);
// The empty state's hint wrap length for a frame width.
int hint_wrap(int width);

// ---- fitting the height -------------------------------------------------------------------------------

struct FitInput {
  int available = 0;
  std::pair<int, int> size;  // (view width, available)
  bool user_toggled = false;
  int around = 0;               // required height minus the taller column
  int base = 0;                 // the left column without the console's body
  int right = 0;                // the taller of the health panel and the demos panel
  std::array<int, 4> bodies{};  // the console's body height for each of LOG_LINES
  std::optional<std::pair<int, int>> fit_for;
  int floor = 0;
};
struct FitResult {
  bool changed = false;      // false: nothing to do
  std::optional<int> lines;  // lines to show, none when folded
  int floor = 0;
  std::optional<std::pair<int, int>> fit_for;
  bool operator==(const FitResult&) const = default;
};
FitResult plan_fit(const FitInput& input, int min_height);

}  // namespace ui::views::dashboard
