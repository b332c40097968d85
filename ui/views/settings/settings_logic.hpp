#pragma once
// The settings dialog without the display: its pages and sensitivity choices, the form's first
// values from the settings store and the project, the reading of the time-limit and attempts
// boxes, the values Save stores (in order), the attempts edit of the open project, the mode
// tooltips, and the rows of the periods and backups tables.
#include <array>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/project/app_config.hpp"
#include "core/project/backups.hpp"
#include "core/project/project.hpp"
#include "ui/widgets/elide.hpp"

namespace ui::views::settings_logic {

// ---- pages and choices -----------------------------------------------------------------------

inline constexpr std::string_view GENERAL = "general";
inline constexpr std::string_view SOLVER = "solver";
inline constexpr std::string_view PERIODS = "periods";
inline constexpr std::string_view BACKUPS = "backups";
inline constexpr std::array<std::string_view, 4> PAGES{GENERAL, SOLVER, PERIODS, BACKUPS};
inline constexpr std::array<std::string_view, 3> SENSITIVITY_MODES{"fast", "normal", "thorough"};
// A sensitivity choice and the solver mode the settings store keeps for it.
inline constexpr std::array<std::pair<std::string_view, std::string_view>, 3> MODE_OF{
    {{"fast", "fast"}, {"normal", "normal"}, {"thorough", "exhaustive"}}};
// Wrap length of subtitles and notes, in design pixels.
inline constexpr int WRAP = 440;
// Time-limit bounds and step (seconds), and the backups a save keeps per workbook.
inline constexpr std::int64_t TIMEOUT_MIN = 10;
inline constexpr std::int64_t TIMEOUT_MAX = 3600;
inline constexpr std::int64_t TIMEOUT_STEP = 10;
inline constexpr std::int64_t BACKUPS_KEPT = 20;

// The stored solver mode of a choice ("normal" for an unknown one).
std::string_view mode_of(std::string_view sensitivity);
// The choice of a stored mode ("normal" for an unknown one).
std::string_view sensitivity_of(std::string_view mode);

// ---- the form ----------------------------------------------------------------------------------

// What the dialog's fields hold when it opens.
struct FirstValues {
  std::string language;       // the stored interface language
  std::string export_folder;  // the stored export folder
  std::string sensitivity;    // the choice of the stored solver mode
  std::string timeout;        // the stored time limit in decimal
  bool operator==(const FirstValues&) const = default;
};
FirstValues first_values();

// The note under the export folder: where an export goes while the folder is left empty, named as
// this desktop's documents folder is. The folder stands on lines of its own, at most `width` pixels
// each, broken only after a path separator (a path has no spaces to wrap at).
std::string export_folder_hint(const widgets::Measure& measure, int width);

// The time-limit text as a whole number: Unicode blanks around it, an optional sign, decimal
// digits of any script; a long number saturates; then clamped to 10..3600. None for anything else
// ("", "90.5", "1e3", a word).
std::optional<std::int64_t> parse_timeout(std::string_view text);
// The attempts text: Unicode blanks around decimal digits of any script only; saturating, then
// clamped to 1..5. None for anything else ("", "-1", "2.0", "²").
std::optional<std::int64_t> parse_attempts(std::string_view text);

// What a number box shows once the user leaves it: the value Save uses, clamped into its range, or
// `kept` (the value in force) for a text that does not read.
std::string timeout_used(std::string_view text, std::string_view kept);
std::string attempts_used(std::string_view text, std::int64_t kept);
// What the note under a number box says once the box is left: why the value it now shows (`used`)
// is not the one typed, with the bound it met; "" when they are the same number.
std::string timeout_note(std::string_view typed, std::string_view used);
std::string attempts_note(std::string_view typed, std::string_view used);

// What Save stores, in this order: solver_mode, export_folder (stripped), solver_timeout_s (only
// when the text reads), language (only when it differs from the stored one). `language` is the
// selected code, none when nothing is selected.
core::app_config::Value save_values(std::string_view sensitivity, std::string_view export_folder,
                                    std::string_view timeout, const std::optional<std::string>& language,
                                    std::string_view stored_language);
// The language Save switches to: the selected code when it differs from the stored one.
std::optional<std::string> changed_language(const std::optional<std::string>& language, std::string_view stored_language);

// The message of a settings file that could not be written (`file`, none when even its path could
// not be made): the keyed text of a known write failure naming the file and its folder, else a
// general one. Never the system's own words.
std::string store_failed(const std::exception& error, const std::optional<std::filesystem::path>& file);

// ---- attempts ----------------------------------------------------------------------------------

// The attempts box: the school's attempts (clamped to 1..5) whenever a workbook is open, during a
// run too, else the default; editable only while the project is open, idle and has data.
struct Attempts {
  std::int64_t shown = core::DEFAULT_SOLVER_ATTEMPTS;
  bool editable = false;
  bool operator==(const Attempts&) const = default;
};
Attempts attempts(const core::project::Project* project);
// The edits that store the attempts text; none when there is nothing to store (no editable
// project, a text that does not read, or the value shown when the dialog opened).
std::optional<std::vector<core::project::RawEdit>> attempts_edit(const core::project::Project* project,
                                                                 std::string_view text, std::int64_t was);

// ---- texts -------------------------------------------------------------------------------------

// Digits in groups of three, separated by the language's group mark: 1500000 -> "1,500,000" in English.
std::string group3(std::int64_t value);
// The tooltip of a sensitivity choice: the iterations of its solver mode.
std::string mode_tooltip(std::string_view sensitivity);

// ---- periods page ------------------------------------------------------------------------------

inline constexpr std::array<std::pair<std::string_view, int>, 5> PERIOD_COLUMNS{
    {{"order", 50}, {"label", 150}, {"start", 80}, {"end", 80}, {"kind", 110}}};
// One row per period in school order, recesses and every level included.
std::vector<std::array<std::string, 5>> period_rows(const core::SchoolData& data);
// The school days' names joined by the separator of the catalogue.
std::string days_text(const core::SchoolConfig& config);

// ---- backups page ------------------------------------------------------------------------------

inline constexpr std::array<std::pair<std::string_view, int>, 4> BACKUP_COLUMNS{
    {{"workbook", 190}, {"date", 90}, {"time", 70}, {"size", 80}}};
struct BackupRow {
  std::filesystem::path path;
  std::array<std::string, 4> cells;  // workbook, date, time, size text
};
// Bytes in KB: halves to the even neighbour, at least 1.
std::int64_t size_kb(std::uintmax_t bytes);
// The open workbook's stem, whose backups the page lists first; none without a project.
std::optional<std::string> backups_filter(const core::project::Project* project);
// The backups of every workbook, as `listing` gives them, with those of the workbook `first`
// (compared ignoring case) ahead of the others, each part in its own order.
std::vector<core::backups::Backup> backups_listed(std::vector<core::backups::Backup> listing,
                                                  const std::optional<std::string>& first);
std::vector<BackupRow> backup_rows(const std::vector<core::backups::Backup>& listing);

}  // namespace ui::views::settings_logic
