/*
 * Turns stored settings, the open project and the backup listing into the texts and rows a
 * settings dialog shows, and turns typed text back into values to store. Both number boxes go
 * through one reader and one note builder, so the value shown, the note beside it and the value
 * saved follow the same reading and bounds. Text that does not read becomes an empty optional,
 * which callers answer with the value in force or by storing nothing. The functions keep no state
 * between calls; displayed wording comes from the message catalogue under fixed keys.
 */
#include "ui/views/settings/settings_logic.hpp"

#include <algorithm>
#include <system_error>

#include "core/base/numbers.hpp"
#include "core/base/text.hpp"
#include "core/base/write_errors.hpp"
#include "core/catalog/catalog_edits.hpp"
#include "core/exporter/packages.hpp"
#include "core/i18n/date_format.hpp"
#include "core/i18n/i18n.hpp"
#include "core/solver/solver.hpp"
#include "core/workbook/file_kinds.hpp"

namespace ui::views::settings_logic {

namespace {

namespace pj = core::project;
using core::i18n::t;

// Far above every bound used here: a longer number saturates without being added up.
constexpr std::int64_t SATURATED = 1'000'000'000;

// A value of another type, null included, becomes "" because the typed read is reached only for a
// string.
std::string text_of(const core::app_config::Value& value) {
  return value.is_string() ? value.get<std::string>() : std::string();
}

// Decimal digits of any script only; saturating. None when empty or anything else is there.
std::optional<std::int64_t> digits_value(const std::u32string& digits) {
  if (digits.empty()) return std::nullopt;
  std::int64_t value = 0;
  for (const char32_t c : digits) {
    if (!core::text::is_decimal_digit(c)) return std::nullopt;
    // Capping at every digit keeps the sum within about ten times the cap, so 64 bits cannot
    // overflow however long the text is.
    value = std::min(SATURATED, value * 10 + core::text::digit_value(c));
  }
  return value;
}

}  // namespace

std::string_view mode_of(std::string_view sensitivity) {
  for (const auto& [choice, mode] : MODE_OF)
    if (choice == sensitivity) return mode;
  return "normal";
}

// Reads the same table as mode_of in the other direction: "exhaustive" gives "thorough".
std::string_view sensitivity_of(std::string_view mode) {
  for (const auto& [choice, stored] : MODE_OF)
    if (stored == mode) return choice;
  return "normal";
}

FirstValues first_values() {
  const auto stored = core::app_config::get_many({"language", "export_folder", "solver_mode", "solver_timeout_s"});
  FirstValues v;
  v.language = text_of(stored["language"]);
  v.export_folder = text_of(stored["export_folder"]);
  v.sensitivity = std::string(sensitivity_of(text_of(stored["solver_mode"])));
  const auto& timeout = stored["solver_timeout_s"];
  // A stored limit that is not an integer shows as 120; an integer is shown as stored, without
  // clamping.
  v.timeout = timeout.is_number_integer() ? std::to_string(timeout.get<std::int64_t>()) : std::to_string(120);
  return v;
}

// Each line gets its own leading break, so the folder starts below the sentence; the width of "."
// is taken off beforehand so that the full stop still fits after the last line.
std::string export_folder_hint(const widgets::Measure& measure, int width) {
  std::string lines;
  // The sentence's full stop follows the last line.
  for (const std::string& line :
       widgets::path_lines(core::exporter::packages::default_folder().string(), measure, width - measure(".")))
    lines += "\n" + line;
  return core::i18n::t("settings.general.export_folder_hint", {{"folder", lines}});
}

namespace {

// The time limit or the attempts as typed, before they are held in their ranges: both boxes read a
// sign alike, a minus giving a number below their least.
std::optional<std::int64_t> read_number(std::string_view text) {
  std::u32string chars = core::text::decode(core::text::strip(text));
  bool negative = false;
  // Only one sign is taken, after the outer blanks are gone: "+-5", "- 5" and a lone "-" then fail
  // in digits_value.
  if (!chars.empty() && (chars.front() == U'+' || chars.front() == U'-')) {
    negative = chars.front() == U'-';
    chars.erase(chars.begin());
  }
  const auto value = digits_value(chars);
  if (!value) return std::nullopt;
  return negative ? -*value : *value;
}

// Compares the stripped text with the value used, then explains the difference. With bounds 10 and
// 3600, "5" against "10" gives the raised note and "9999" against "3600" the lowered one. The
// unread case must come before the bound checks, which dereference the number.
std::string number_note(std::string_view typed, std::string_view used, std::optional<std::int64_t> read,
                        std::int64_t least, std::int64_t most) {
  const std::string shown = core::text::strip(typed);
  if (shown == used) return {};
  if (!read) return core::i18n::t("settings.solver.unread", {{"typed", shown}, {"used", std::string(used)}});
  if (*read < least) return core::i18n::t("settings.solver.raised", {{"typed", shown}, {"used", least}});
  if (*read > most) return core::i18n::t("settings.solver.lowered", {{"typed", shown}, {"used", most}});
  return {};  // the same number written otherwise ("090", digits of another script)
}

}  // namespace

// Clamping follows the reading, so "-5" is a number and gives 10, while "abc" gives none.
std::optional<std::int64_t> parse_timeout(std::string_view text) {
  const auto value = read_number(text);
  if (!value) return std::nullopt;
  return std::clamp(*value, TIMEOUT_MIN, TIMEOUT_MAX);
}

std::optional<std::int64_t> parse_attempts(std::string_view text) {
  const auto value = read_number(text);
  if (!value) return std::nullopt;
  return std::clamp<std::int64_t>(*value, 1, core::MAX_SOLVER_ATTEMPTS);
}

std::string timeout_note(std::string_view typed, std::string_view used) {
  return number_note(typed, used, read_number(typed), TIMEOUT_MIN, TIMEOUT_MAX);
}

std::string attempts_note(std::string_view typed, std::string_view used) {
  return number_note(typed, used, read_number(typed), 1, core::MAX_SOLVER_ATTEMPTS);
}

// The kept text is returned as it is, neither parsed nor clamped.
std::string timeout_used(std::string_view text, std::string_view kept) {
  if (const auto seconds = parse_timeout(text)) return std::to_string(*seconds);
  return std::string(kept);
}

std::string attempts_used(std::string_view text, std::int64_t kept) {
  return std::to_string(parse_attempts(text).value_or(kept));
}

// No selection and an unchanged selection both give none, so save_values leaves the language key
// out in either case.
std::optional<std::string> changed_language(const std::optional<std::string>& language, std::string_view stored_language) {
  if (!language || *language == stored_language) return std::nullopt;
  return language;
}

core::app_config::Value save_values(std::string_view sensitivity, std::string_view export_folder,
                                    std::string_view timeout, const std::optional<std::string>& language,
                                    std::string_view stored_language) {
  core::app_config::Value values = core::app_config::Value::object();
  values["solver_mode"] = std::string(mode_of(sensitivity));
  values["export_folder"] = core::text::strip(export_folder);
  // An unreadable limit adds no key at all, rather than a default that would pass for the user's
  // choice.
  if (const auto seconds = parse_timeout(timeout)) values["solver_timeout_s"] = *seconds;
  if (const auto code = changed_language(language, stored_language)) values["language"] = *code;
  return values;
}

std::string store_failed(const std::exception& error, const std::optional<std::filesystem::path>& file) {
  namespace we = core::write_errors;
  if (file) {
    // The cast also matches filesystem errors, which derive from system_error. An error without a
    // known kind falls through to the general message.
    if (const auto* system = dynamic_cast<const std::system_error*>(&error))
      if (const auto kind = we::kind_of(system->code())) {
        const we::WriteError keyed(*kind, *file);
        return t(keyed.message_key, keyed.params);
      }
  }
  return t("settings.save_failed", {{"path", file ? file->string() : std::string()}});
}

// ---- attempts ----------------------------------------------------------------------------------

Attempts attempts(const pj::Project* project) {
  Attempts a;
  if (project == nullptr || !project->is_open() || project->data() == nullptr) return a;
  // Clamped as typed text is, so the box never starts with a number that parse_attempts would
  // change.
  a.shown = std::clamp<std::int64_t>(core::solver::attempts_of(*project->data()), 1, core::MAX_SOLVER_ATTEMPTS);
  a.editable = !project->solving();
  return a;
}

std::optional<std::vector<pj::RawEdit>> attempts_edit(const pj::Project* project, std::string_view text,
                                                      std::int64_t was) {
  // This test also covers a null project, so it has to stay ahead of the dereferences below.
  if (!attempts(project).editable) return std::nullopt;
  const auto value = parse_attempts(text);
  // The comparison uses the clamped number: if the box opened at the maximum, typing a larger one
  // yields no edit.
  if (!value || *value == was) return std::nullopt;
  return core::catalog_edits::set_config(*project->result(), "solver_attempts", core::FieldValue(*value),
                                         project->aliases());
}

// ---- texts -------------------------------------------------------------------------------------

std::string group3(std::int64_t value) {
  const bool negative = value < 0;
  std::string digits = std::to_string(value);
  // The sign is cut from the text instead of negating the value, which would overflow for the
  // smallest 64-bit integer.
  if (negative) digits.erase(0, 1);
  std::string out;
  // The first group takes the one or two digits left over, or three when none are: 1500000 has
  // seven digits, so "1" comes first, then "500" and "000".
  const std::size_t first = digits.size() % 3 == 0 ? 3 : digits.size() % 3;
  out = digits.substr(0, first);
  // A missing key renders as "[key]": the comma stays.
  std::string mark = t("format.group_mark");
  if (mark.empty() || mark.front() == '[') mark = ",";
  for (std::size_t i = first; i < digits.size(); i += 3) out += mark + digits.substr(i, 3);
  return negative ? "-" + out : out;
}

std::string mode_tooltip(std::string_view sensitivity) {
  const std::int64_t iterations = core::solver::mode_iterations(mode_of(sensitivity));
  return t("settings.solver.iterations_tip", {{"count", t("format.thousands", {{"value", group3(iterations)}})}});
}

// ---- periods page ------------------------------------------------------------------------------

std::vector<std::array<std::string, 5>> period_rows(const core::SchoolData& data) {
  std::vector<std::array<std::string, 5>> rows;
  for (const auto& p : data.ordered_periods()) {
    std::string label = p->label;
    if (label.empty() && p->is_break) label = t("matrix.break_label");
    rows.push_back({std::to_string(p->order), label, p->start_time, p->end_time,
                    t(p->is_break ? "settings.periods.kind_recess" : "settings.periods.kind_lesson")});
  }
  return rows;
}

std::string days_text(const core::SchoolConfig& config) {
  std::string out;
  const std::string separator = t("settings.periods.day_separator");
  for (std::size_t i = 0; i < config.school_days.size(); ++i) {
    if (i > 0) out += separator;
    out += t("day." + config.school_days[i]);
  }
  return out;
}

// ---- backups page ------------------------------------------------------------------------------

std::int64_t size_kb(std::uintmax_t bytes) {
  // Halves go to the even neighbour: 2560 bytes are 2.5 and give 2, 3584 are 3.5 and give 4. An
  // empty file still shows as 1.
  const double kb = core::numbers::round_half_even(static_cast<double>(bytes) / 1024.0);
  return std::max<std::int64_t>(1, static_cast<std::int64_t>(kb));
}

std::optional<std::string> backups_filter(const pj::Project* project) {
  if (project == nullptr || !project->is_open()) return std::nullopt;
  const auto path = project->path();
  // A project can be open without a path; it then has no stem to put first.
  if (!path) return std::nullopt;
  return core::file_kinds::stem(path->filename().string());
}

std::vector<core::backups::Backup> backups_listed(std::vector<core::backups::Backup> listing,
                                                  const std::optional<std::string>& first) {
  if (!first) return listing;
  const std::string folded = core::text::casefold(*first);
  // The partition must be stable to keep the listing's order within both parts: for "a", the
  // workbooks A, b, a come out as A, a, b.
  std::stable_partition(listing.begin(), listing.end(), [&folded](const core::backups::Backup& b) {
    return core::text::casefold(b.workbook) == folded;
  });
  return listing;
}

std::vector<BackupRow> backup_rows(const std::vector<core::backups::Backup>& listing) {
  std::vector<BackupRow> rows;
  for (const auto& b : listing) {
    // Date and time are cut from one converted value, so the two cells cannot disagree. Cells
    // follow the order of BACKUP_COLUMNS.
    const auto when = core::date_format::date_time(b.when);
    const std::string date_text = core::date_format::format("%Y-%m-%d", when);
    const std::string time_text = core::date_format::format("%H:%M", when);
    rows.push_back({b.path,
                    {b.workbook, date_text, time_text, t("settings.backups.backup_kb", {{"size", size_kb(b.size)}})}});
  }
  return rows;
}

}  // namespace ui::views::settings_logic
