#pragma once
// The display-free side of the generate-periods dialog: the description of a day to generate (a
// Setting), how the dialog's fields read as one, where a new recess row goes, and what one refresh
// of the dialog shows (the summary and warning lines, and whether OK may be pressed).
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/catalog/school_day.hpp"

namespace ui::views::generate_periods {

using core::school_day::Recess;

// The most recess rows the dialog holds.
inline constexpr int MAX_RECESSES = 4;

// A day to generate: the start of the first period ("HH:MM"), the minutes of every period, the
// number of periods and the recesses in the order of the dialog's rows. Every Setting has a
// recess list of its own.
struct Setting {
  std::string start = "07:00";
  int length = 40;
  int count = 8;
  std::vector<Recess> recesses = std::vector<Recess>(1, Recess{4, 20});
  bool operator==(const Setting&) const = default;
};

// What the caller shows under the fields for a setting: (summary, warning). An empty summary
// means there is nothing to generate.
using Preview = std::function<std::pair<std::string, std::string>(const Setting&)>;

// The texts of one recess row and its two marks.
struct RowFields {
  std::string after;
  std::string length;
  bool lunch = false;
  bool by_level = false;
};

// The texts of the dialog's fields.
struct Fields {
  std::string start;
  std::string length;
  std::string count;
  std::vector<RowFields> rows;
};

// A whole number as typed in a field: decimal digits of any script with an optional sign, blanks
// around ignored; none for anything else ("_" included) and beyond 64 bits.
std::optional<std::int64_t> read_whole(std::string_view text);

// The setting the fields describe, or none while a field does not read, the start is no time of
// day, or the period length, the count or a recess length is 0 or less. A recess's `after` is
// taken as it reads.
std::optional<Setting> read_setting(const Fields& fields);

// After which period a new recess row goes: two after the largest `after` written with the
// digits 0 to 9 alone, 4 when there is none.
int next_after(const std::vector<std::string>& afters);

// The rows `generate` makes of a setting: its periods and one recess per distinct `after` that
// falls between two periods. Counted without generating anything.
std::int64_t day_rows(const Setting& setting);

// What one refresh shows.
struct Refresh {
  std::string summary;
  std::string warning;
  bool ok = false;         // OK may be pressed
  bool previewed = false;  // the preview was asked
  bool operator==(const Refresh&) const = default;
};

// Reads the fields and, when they make a day that may be generated, asks the preview: unreadable
// fields show "generate.unreadable"; a by-level recess not as long as a period shows
// "generate.by_level_length"; a day beyond the rows a timetable holds shows
// "problem.too_many_day_rows". OK follows the preview's summary.
Refresh refresh(const Fields& fields, const Preview& preview);

}  // namespace ui::views::generate_periods
