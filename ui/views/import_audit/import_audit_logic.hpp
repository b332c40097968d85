#pragma once
// The import-audit page without the display: the toolbar's states, the health card, the counters,
// the solver note, the findings listed, whether all is clean and whether the capacity figures are
// blocked; the log lines a project change or a fix writes; the three workbook cards; and the
// arithmetic of the page's layout (which arrangement, how high the bottom area, which shape the
// capacity summary takes). Texts come from the catalogues of the interface language.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/base/params.hpp"
#include "core/project/project.hpp"
#include "core/workbook/audit_types.hpp"
#include "core/workbook/excel_aliases.hpp"
#include "ui/views/host/timetable_state_logic.hpp"
#include "ui/widgets/donut_chart_logic.hpp"

namespace ui::views::import_audit {

inline constexpr int LOG_LINES = 3;
inline constexpr int COMPACT_ROWS = 3;
// The finding that tells the workbook's language: never listed nor counted.
inline constexpr std::string_view HIDDEN_CODE = "AUD-I04";
// More findings than this put the table above a bottom area pinned to the page's foot.
inline constexpr int MIN_TABLE_ROWS = 8;
inline constexpr int MAX_SUMMARY_ROWS = 40;

// The toolbar's buttons in packing order (save and rerun on the right side).
inline constexpr std::array<std::string_view, 6> BUTTONS{"template", "load", "base_download", "base_import",
                                                         "save", "rerun"};
// The counters' severities and the colour roles of their dots.
inline constexpr std::array<std::pair<std::string_view, std::string_view>, 3> COUNTERS{
    {{"error", "danger"}, {"warning", "warning"}, {"info", "primary"}}};

// ---- findings --------------------------------------------------------------------------------------

// The report's findings without the hidden one, in order; none gives none.
std::vector<core::audit_types::AuditIssue> shown_issues(const core::audit_types::AuditReport* report);
// The information findings among those shown.
std::int64_t shown_infos(const core::audit_types::AuditReport* report);
// Whether the capacity figures stay away: no report, or any finding (the hidden one included) is
// structural.
bool figures_blocked(const core::audit_types::AuditReport* report);
// Whether the report still holds a finding equal to `issue`.
bool holds(const core::audit_types::AuditReport* report, const core::audit_types::AuditIssue& issue);
// Whether the report holds a finding at the same place as `issue`: code, sheet, row and column.
bool still_reported(const core::audit_types::AuditReport* report, const core::audit_types::AuditIssue& issue);

// ---- the page ----------------------------------------------------------------------------------------

// A button's state after a redraw: none leaves the state (or the style) as it is.
struct ButtonState {
  std::string_view name;
  std::optional<bool> enabled;
  std::optional<std::string> style;
  bool operator==(const ButtonState&) const = default;
};
std::array<ButtonState, 6> buttons(bool open, bool solving, bool dirty);

struct Counter {
  std::string_view severity;
  std::int64_t count = 0;
  std::string text;
};

struct PageModel {
  std::array<ButtonState, 6> buttons;
  bool table_enabled = true;
  std::vector<widgets::Segment> segments;  // the health ring
  std::string center_value, center_caption, center_color;
  std::array<Counter, 3> counters;
  std::string note, note_color;  // the solver note
  std::vector<core::audit_types::AuditIssue> listed;
  std::string triage_count;  // "" while no project is open
  bool clean = false;        // a report without errors or warnings
  std::string empty;         // what to enter first while the school has nothing to place, else ""
  bool blocked = true;       // the capacity figures stay away
};
// The page over a report (none while no project is open or before its first audit).
PageModel page(bool open, bool solving, bool dirty, const core::audit_types::AuditReport* report);
PageModel page(const core::project::Project& project);

// ---- the log -----------------------------------------------------------------------------------------

struct LogLine {
  std::string key;
  std::string level;
  core::Params params;
  bool operator==(const LogLine&) const = default;
};
struct LogPlan {
  bool clear = false;  // empty the console first
  std::vector<LogLine> lines;
};
// What a notification with these change kinds writes.
// `file` names the open project's file, in the line `file_key` says how it came (opened, created,
// saved under a new name…); `report` is none while no project is open. A school with nothing to
// place is logged without a health figure.
LogPlan plan_log(const core::project::Changes& changes, bool open, const std::string& file,
                 const core::audit_types::AuditReport* report, bool nothing_to_place = false,
                 std::string_view file_key = "activity.file_loaded");
// The line of that key for the activity log of a project: the way its newest workbook came.
std::string_view file_line(const std::vector<core::project::ActivityEntry>& activity);
LogPlan plan_log(const core::project::Changes& changes, const core::project::Project& project);
// The line a fix writes: "fixed" when it was applied and the finding is gone, "still_open" when the
// new report holds one at the same place, "not_fixed" when nothing was applied. The first two carry
// the finding's message as "message_key" with its parameters under "message.<name>", for the log
// to render in the language it shows.
LogLine fix_line(const core::audit_types::AuditIssue& issue, bool applied, const core::audit_types::AuditReport* after);

// The page's fix of a finding: nothing while a solver runs; "not_fixed" when the present report no
// longer holds the finding (it may come from an older reading, its row since moved); else the
// project's fix as one undoable data batch and the line of its outcome. A workbook changed on disk
// meanwhile throws core::project::WorkbookChangedError, with nothing logged.
std::optional<LogLine> apply_fix(core::project::Project& project, const core::audit_types::AuditIssue& issue,
                                 const core::audit_types::Value& value = {});

// ---- the workbook cards --------------------------------------------------------------------------------

inline constexpr std::string_view SHEET_FOUND = "found";
inline constexpr std::string_view SHEET_MISSING = "missing";
inline constexpr std::string_view SHEET_NO_FILE = "no_file";
// In the workbook, but without what a timetable needs of it (no period, no row of its list).
inline constexpr std::string_view SHEET_EMPTY = "empty";

struct SheetCell {
  std::string key;
  std::string state;  // SHEET_FOUND, SHEET_EMPTY, SHEET_MISSING or SHEET_NO_FILE
  std::string name;   // the sheet's display name
  std::string icon, icon_color, name_color;
  std::string tooltip;
  int row = 0, column = 0;  // its place in the 4 x 2 grid
};

struct Cards {
  std::array<std::string, 4> file_lines;
  std::vector<SheetCell> sheets;  // DATA_SHEETS order
  std::string embedded_title;     // the timetable card's title
  std::string embedded_status;    // the timetable's state (timetable_state::status)
  std::string embedded_color;     // the border's colour role
  std::string embedded_first_color;
  std::array<std::string, 4> embedded_lines;
  bool generate_wanted = false;
};
Cards cards(const core::project::Project& project, const core::excel_aliases::ExcelAliases& aliases);

// The one-line state of the project's timetable, and its placed-blocks line under `key` (with
// "_periods" when blocks and periods differ).
using ui::views::timetable_state::placed;
using ui::views::timetable_state::sentence;

// ---- layout ------------------------------------------------------------------------------------------

// The arrangement for a number of findings shown, keyed so that an equal key packs nothing again.
using LayoutKey = std::pair<int, bool>;
struct ArrangePlan {
  LayoutKey key;
  bool many = false;
  bool bottom_propagates = true;   // grid propagation of the bottom area
  std::optional<int> tree_height;  // rows; none leaves the table unpacked
  bool table_expands = false;
  bool clean_block = false;     // the all-clear block packed
  int clean_pady_top = 0;       // its top padding in pixels
  bool bottom_at_foot = false;  // packed at the page's bottom (else below the table, expanding)
};
std::optional<ArrangePlan> arrange_plan(int issues, bool clean, const std::optional<LayoutKey>& previous);

// What the fitting reads of the live widgets, in pixels.
struct Measures {
  int page_width = 0, page_height = 0;
  int table_y = 0;
  int issues = 0;  // findings in the table
  bool many = false;
  int bottom_height = 0;      // the bottom area's present height
  int bottom_configured = 0;  // its configured height
  int log_header_width = 0, log_header_height = 0;
  int log_minsize = 0;  // the log column's present minimum size
  int capacity_width = 0;
  int chrome = 0, row = 0;  // the capacity summary's chrome and row heights
  int table_row = 0;        // the triage table's row height; 0: a row of one line
};
struct FitResult {
  int log_minsize = 0;
  bool log_minsize_changed = false;
  int bottom_height = 0;
  bool bottom_height_changed = false;
  int rows = 0;  // rows of the summary, before clamping
  bool compact = false, tabbed = false;
  int shape_rows = 0;
};
FitResult fit(const Measures& m);

}  // namespace ui::views::import_audit
