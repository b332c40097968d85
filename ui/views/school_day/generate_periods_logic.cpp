/*
 * Turns the texts of the dialog's fields into a Setting and decides what one refresh shows for it.
 * `refresh` drives the work: `read_setting` parses the fields, by-level recess lengths and the
 * total from `day_rows` are checked next, and a setting that passes goes to the caller's preview.
 * `next_after` stands apart and works on raw texts. Nothing is kept between calls.
 */
#include "ui/views/school_day/generate_periods_logic.hpp"

#include <algorithm>
#include <limits>
#include <set>

#include "core/base/slot_mask.hpp"
#include "core/base/text.hpp"
#include "core/i18n/i18n.hpp"

namespace ui::views::generate_periods {

using core::i18n::t;

namespace {

// A whole number that fits the setting's fields (minutes, counts, periods).
std::optional<int> read_setting_field(std::string_view text) {
  const auto value = read_whole(text);
  // Checked before the cast, which would wrap a larger number silently: "4294967297" would come
  // out as 1.
  if (!value || *value < std::numeric_limits<int>::min() || *value > std::numeric_limits<int>::max())
    return std::nullopt;
  return static_cast<int>(*value);
}

}  // namespace

std::optional<std::int64_t> read_whole(std::string_view text) {
  // The shared reader also takes "1_0"; a field of this dialog does not.
  if (text.find('_') != std::string_view::npos) return std::nullopt;
  return core::text::parse_int(text);
}

std::optional<Setting> read_setting(const Fields& fields) {
  const auto start = core::school_day::parse_time(fields.start);
  const auto length = read_setting_field(fields.length);
  const auto count = read_setting_field(fields.count);
  if (!length || !count) return std::nullopt;
  Setting out;
  // A new Setting already holds one default recess; without the clear it would be added to those
  // typed, and a dialog with no rows could not mean "no recess".
  out.recesses.clear();
  for (const RowFields& row : fields.rows) {
    const auto after = read_setting_field(row.after);
    const auto minutes = read_setting_field(row.length);
    if (!after || !minutes || *minutes <= 0) return std::nullopt;
    out.recesses.push_back(Recess{*after, *minutes, row.lunch, row.by_level});
  }
  if (!start || *length <= 0 || *count <= 0) return std::nullopt;
  out.start = *start;
  out.length = *length;
  out.count = *count;
  return out;
}

int next_after(const std::vector<std::string>& afters) {
  std::optional<int> largest;
  for (const std::string& text : afters) {
    // At most 9 digits keeps the value to 999999999, so neither `stoi` nor the + 2 below can
    // overflow.
    if (text.empty() || text.size() > 9 || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
      continue;
    const int value = std::stoi(text);
    largest = std::max(largest.value_or(value), value);
  }
  // Afters "2", "x" and "6" give 8.
  return largest ? *largest + 2 : 4;
}

std::int64_t day_rows(const Setting& setting) {
  std::set<int> between;
  // A count of 8 with recesses after 4, 4 and 8 gives 9 rows: the set keeps 4 once, and 8 is the
  // end of the day. The sum is taken in 64 bits because the count may be close to the largest int.
  for (const Recess& r : setting.recesses)
    if (r.after >= 1 && r.after < setting.count) between.insert(r.after);
  return static_cast<std::int64_t>(setting.count) + static_cast<std::int64_t>(between.size());
}

Refresh refresh(const Fields& fields, const Preview& preview) {
  Refresh out;
  const auto setting = read_setting(fields);
  if (!setting) {
    out.summary = t("generate.unreadable");
    return out;
  }
  for (const Recess& r : setting->recesses)
    if (r.by_level && r.length != setting->length) {
      out.summary = t("generate.by_level_length", {{"minutes", static_cast<std::int64_t>(setting->length)}});
      return out;
    }
  // A typed count is read as typed: a day beyond the timetable's rows is refused before anything
  // is generated, however large the count.
  const std::int64_t rows = day_rows(*setting);
  if (rows > core::MAX_DAY_ROWS) {
    out.summary = t("problem.too_many_day_rows", {{"rows", rows}, {"max", static_cast<std::int64_t>(core::MAX_DAY_ROWS)}});
    return out;
  }
  auto [summary, warning] = preview(*setting);
  out.previewed = true;
  // Must be read before the summary is moved out on the next line.
  out.ok = !summary.empty();
  out.summary = std::move(summary);
  out.warning = std::move(warning);
  return out;
}

}  // namespace ui::views::generate_periods
