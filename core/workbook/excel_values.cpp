/*
 * Reads raw spreadsheet cells into model values and turns model values back into cell contents. On
 * the way in, a column type or configuration kind picks a reader, which takes the typed forms it
 * knows directly and hands the rest on as text to a strict matcher or a vocabulary table. A
 * refusal travels as a problem code in the result. On the way out, absent and empty values are
 * settled first, then keys are replaced by words of the requested language. No state is kept
 * between calls except a per-thread decoding buffer, which each decoded text overwrites.
 */
#include "core/workbook/excel_values.hpp"

#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>

#include "core/base/numbers.hpp"
#include "core/base/text.hpp"

namespace core::excel_values {

namespace {

using excel_schema::ColumnSpec;
using excel_schema::ColumnType;
using excel_schema::ConfigKeySpec;

Parsed ok(FieldValue value) { return {std::move(value), std::nullopt}; }
Parsed problem(std::string_view code) { return {FieldValue{}, std::string(code)}; }

std::string two(int v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d", v);
  return buf;
}

std::string clock_text(int hour, int minute, int second, int microsecond) {
  char buf[32];
  if (microsecond)
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d.%06d", hour, minute, second, microsecond);
  else
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", hour, minute, second);
  return buf;
}

std::string date_text(int year, int month, int day) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", year, month, day);
  return buf;
}

// Days, then "H:MM:SS" with an optional fraction: "8:30:59", "1 day, 0:00:00", "-1 day, 23:59:00".
std::string duration_text(const xlsx::Duration& d) {
  // Microseconds in a day. The division rounds down, so the rest is never negative and only the
  // day count carries a sign: minus one minute is -60'000'000, which gives days = -1 and a rest of
  // 86'340'000'000, printed as "-1 day, 23:59:00".
  constexpr std::int64_t DAY = 86'400'000'000;
  const std::int64_t days = numbers::floor_div(d.microseconds, DAY);
  std::int64_t rest = d.microseconds - days * DAY;
  const std::int64_t hours = rest / 3'600'000'000;
  rest %= 3'600'000'000;
  const std::int64_t minutes = rest / 60'000'000;
  rest %= 60'000'000;
  std::string out;
  if (days != 0) out = std::to_string(days) + (days == 1 || days == -1 ? " day, " : " days, ");
  char buf[48];
  if (rest % 1'000'000)
    std::snprintf(buf, sizeof buf, "%lld:%02lld:%02lld.%06lld", static_cast<long long>(hours),
                  static_cast<long long>(minutes), static_cast<long long>(rest / 1'000'000),
                  static_cast<long long>(rest % 1'000'000));
  else
    std::snprintf(buf, sizeof buf, "%lld:%02lld:%02lld", static_cast<long long>(hours),
                  static_cast<long long>(minutes), static_cast<long long>(rest / 1'000'000));
  return out + buf;
}

// The digits of a whole-valued double, however large ("1e20" -> "100000000000000000000").
std::string integral_digits(double v) {
  // Also catches negative zero, which "%.0f" would print as "-0".
  if (v == 0) return "0";
  // The largest double has 309 digits before the point, so 400 characters hold it with its sign
  // and terminator.
  char buf[400];
  std::snprintf(buf, sizeof buf, "%.0f", v);
  return buf;
}

// The finite test is needed because infinity equals its own truncation; NaN fails both tests.
bool is_integral(double v) { return std::isfinite(v) && std::trunc(v) == v; }

// The value of a run of decimal digits of any script; nullopt when empty, not digits, or too large.
std::optional<std::int64_t> digits_value(std::u32string_view digits) {
  if (digits.empty()) return std::nullopt;
  std::int64_t value = 0;
  for (const char32_t c : digits) {
    const int d = text::digit_value(c);
    if (d < 0) return std::nullopt;
    // Tested before multiplying, since signed overflow is undefined. The largest value ends in
    // ...5807: with 922337203685477580 collected so far, a 7 still fits, while for an 8 the limit
    // drops to ...579 and the run is refused.
    if (value > (std::numeric_limits<std::int64_t>::max() - d) / 10) return std::nullopt;
    value = value * 10 + d;
  }
  return value;
}

// Counts the digits, of any script, that start at `from`. A start at or past the end gives 0, so
// callers may look one past a separator without a bounds check.
std::size_t digit_run(std::u32string_view s, std::size_t from) {
  std::size_t i = from;
  while (i < s.size() && text::digit_value(s[i]) >= 0) ++i;
  return i - from;
}

// The code points of a text, in a buffer of the thread's that the next call reuses: the readers
// below look at a cell's text once and keep nothing of it.
const std::u32string& code_points(std::string_view utf8) {
  // The returned reference stays valid, but its contents change with the next call on the same
  // thread. A caller must finish with one text before it asks for another.
  thread_local std::u32string buffer;
  bool ascii = true;
  for (const char c : utf8) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  if (!ascii) {
    buffer = text::decode(utf8);
    return buffer;
  }
  // In pure ASCII each byte is one code point, so the bytes are widened in place and the decoder
  // is skipped.
  buffer.resize(utf8.size());
  for (std::size_t i = 0; i < utf8.size(); ++i) buffer[i] = static_cast<unsigned char>(utf8[i]);
  return buffer;
}

// "^[+-]?\d+(?:\.0+)?$" -> the integer; nullopt when the text does not match or does not fit.
std::optional<std::int64_t> integer_text(std::string_view utf8, bool allow_zero_fraction) {
  const std::u32string& s = code_points(utf8);
  std::size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == U'+' || s[i] == U'-')) negative = s[i++] == U'-';
  const std::size_t n = digit_run(s, i);
  if (n == 0) return std::nullopt;
  // Too large a number leaves this empty without returning yet; the test at the end refuses it
  // together with a text that has leftovers.
  const auto magnitude = digits_value(std::u32string_view(s).substr(i, n));
  i += n;
  // Only ASCII zeros may follow the point. "12.0" is consumed whole, "12." and "12.5" stop here
  // with no zero found, and "12.05" takes one zero and then fails the end test because the 5 is
  // left over.
  if (allow_zero_fraction && i < s.size() && s[i] == U'.') {
    std::size_t zeros = 0;
    while (i + 1 + zeros < s.size() && s[i + 1 + zeros] == U'0') ++zeros;
    if (zeros == 0) return std::nullopt;
    i += 1 + zeros;
  }
  if (i != s.size() || !magnitude) return std::nullopt;
  // The magnitude is at most the largest 64-bit value, so the negation cannot overflow. The price
  // is that the smallest 64-bit integer, whose magnitude is one larger, is refused as text.
  return negative ? -*magnitude : *magnitude;
}

// Expects minutes since midnight, 0 to 1439; the callers check or build that range. 510 gives 510
// / 60 = 8 and 510 % 60 = 30, hence "08:30".
std::string time_text(std::int64_t minutes) {
  return two(static_cast<int>(minutes / 60)) + ":" + two(static_cast<int>(minutes % 60));
}

// "^(\d{1,2}):(\d{2})(?::\d{2})?$" with hour < 24 and minute < 60 -> "HH:MM".
std::optional<std::string> time_from_text(std::string_view utf8) {
  const std::u32string& s = code_points(utf8);
  const std::size_t h = digit_run(s, 0);
  if (h < 1 || h > 2 || h >= s.size() || s[h] != U':') return std::nullopt;
  // Asks for at least two digits, not exactly two: in "8:300" the third digit then sits at `end`,
  // where only a colon is accepted, and the text is refused there.
  if (digit_run(s, h + 1) < 2) return std::nullopt;
  std::size_t end = h + 3;
  if (end < s.size()) {
    // Seconds must be two digits that end the text. They are then dropped, so "8:30:59" becomes
    // "08:30".
    if (s[end] != U':' || digit_run(s, end + 1) != 2 || end + 3 != s.size()) return std::nullopt;
  }
  const auto hour = digits_value(std::u32string_view(s).substr(0, h));
  const auto minute = digits_value(std::u32string_view(s).substr(h + 1, 2));
  if (!hour || !minute || *hour >= 24 || *minute >= 60) return std::nullopt;
  return time_text(*hour * 60 + *minute);
}

// One date format: the year with exactly four digits, month and day with one or two, in the order
// and with the separator given; the date must exist.
std::optional<Date> date_in_format(const std::u32string& s, bool year_first, char32_t separator) {
  std::array<std::int64_t, 3> parts{};
  std::size_t i = 0;
  for (int part = 0; part < 3; ++part) {
    if (part > 0) {
      if (i >= s.size() || s[i] != separator) return std::nullopt;
      ++i;
    }
    const std::size_t n = digit_run(s, i);
    const bool is_year = year_first ? part == 0 : part == 2;
    // This length check is also what makes the unchecked dereference below valid: a run of one to
    // four digits is never empty and never overflows.
    if (is_year ? n != 4 : (n < 1 || n > 2)) return std::nullopt;
    parts[part] = *digits_value(std::u32string_view(s).substr(i, n));
    i += n;
  }
  if (i != s.size()) return std::nullopt;
  const auto [y, m, d] = year_first ? std::tuple(parts[0], parts[1], parts[2]) : std::tuple(parts[2], parts[1], parts[0]);
  const std::chrono::year_month_day ymd{std::chrono::year(static_cast<int>(y)),
                                        std::chrono::month(static_cast<unsigned>(m)),
                                        std::chrono::day(static_cast<unsigned>(d))};
  // The calendar check knows month lengths and leap years: 2024-02-29 passes, 2025-02-29 does not.
  // Year 0 needs its own test because std::chrono counts it as a valid year.
  if (y < 1 || !ymd.ok()) return std::nullopt;
  return Date{static_cast<int>(y), static_cast<int>(m), static_cast<int>(d)};
}

// Accepts six hexadecimal digits with at most one leading "#"; a second "#" is left in place and
// fails as a digit. A true result therefore also means the text is not empty, which parse_hex
// relies on.
bool is_hex_text(std::string_view s) {
  if (!s.empty() && s.front() == '#') s.remove_prefix(1);
  if (s.size() != 6) return false;
  for (const char c : s)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
  return true;
}

// Keeps the order of first appearance and drops later duplicates: "b, a, b" ends up as b, a. The
// linear search suits the short lists found in a cell.
void append_unique(std::vector<std::string>& list, std::string item) {
  for (const auto& existing : list)
    if (existing == item) return;
  list.push_back(std::move(item));
}

// A model value written as text (for columns written as text, and list items).
std::string value_text(const FieldValue& value) {
  return std::visit(
      [](const auto& v) -> std::string {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::monostate>) return "";
        else if constexpr (std::is_same_v<T, bool>) return v ? "True" : "False";
        else if constexpr (std::is_same_v<T, std::int64_t>) return std::to_string(v);
        else if constexpr (std::is_same_v<T, double>) return numbers::shortest(v);
        else if constexpr (std::is_same_v<T, std::string>) return v;
        else if constexpr (std::is_same_v<T, Date>) return v.iso();
        else {
          std::string out;
          for (const auto& item : v) out += (out.empty() ? "" : ", ") + item;
          return out;
        }
      },
      value);
}

// Numbers are true unless zero, texts and lists unless empty; a date is true and an absent value
// false. The wording of a text plays no part.
bool truth(const FieldValue& value) {
  return std::visit(
      [](const auto& v) -> bool {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::monostate>) return false;
        else if constexpr (std::is_same_v<T, bool>) return v;
        else if constexpr (std::is_same_v<T, std::int64_t> || std::is_same_v<T, double>) return v != 0;
        else if constexpr (std::is_same_v<T, Date>) return true;
        else return !v.empty();
      },
      value);
}

// A single value becomes a list of one, an absent one an empty list. An empty text would become a
// list holding one empty item, so the format functions clear the cell for it before they get here.
std::vector<std::string> as_list(const FieldValue& value) {
  if (const auto* list = std::get_if<std::vector<std::string>>(&value)) return *list;
  if (std::holds_alternative<std::monostate>(value)) return {};
  return {value_text(value)};
}

// An integer written as a number.
CellValue integer_cell(const FieldValue& value) {
  if (const auto* i = std::get_if<std::int64_t>(&value)) return *i;
  if (const auto* b = std::get_if<bool>(&value)) return std::int64_t{*b ? 1 : 0};
  // The bound lies a little below 2^63 (about 9.223e18), so the conversion is always defined. A
  // fraction is cut off, 2.9 giving 2; NaN, infinity and larger numbers fall through and are
  // written as text.
  if (const auto* d = std::get_if<double>(&value))
    if (std::isfinite(*d) && std::fabs(*d) < 9.2e18) return static_cast<std::int64_t>(std::trunc(*d));
  if (const auto* s = std::get_if<std::string>(&value))
    if (auto i = text::parse_int(*s)) return *i;
  return value_text(value);
}

// A text without the white space at its ends (text::strip), taken as it stands when it has none
// there: an ASCII character that is not a blank at either end, as nearly every cell.
std::string stripped_text(std::string_view s) {
  const auto plain = [](char c) {
    const auto u = static_cast<unsigned char>(c);
    // The blanks are tab to carriage return and 0x1C to space. A byte of 0x80 or more may belong
    // to a Unicode space, so such a text goes to the full strip.
    return u < 0x80 && !(u >= 0x09 && u <= 0x0D) && !(u >= 0x1C && u <= 0x20);
  };
  if (!s.empty() && plain(s.front()) && plain(s.back())) return std::string(s);
  return text::strip(s);
}

// The text form of a raw value, stripped; a text without a copy of its own first.
std::string stripped(const Raw& raw) {
  if (const auto* s = std::get_if<std::string>(&raw)) return stripped_text(*s);
  return stripped_text(text_form(raw));
}

// The same as a view: of the raw value's own text, or of its text form kept in `storage`.
std::string_view stripped_view(const Raw& raw, std::string& storage) {
  if (const auto* s = std::get_if<std::string>(&raw)) return text::strip_view(*s);
  storage = text_form(raw);
  return text::strip_view(storage);
}

}  // namespace

std::string text_form(const Raw& raw) {
  return std::visit(
      [](const auto& v) -> std::string {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::monostate>) return "";
        else if constexpr (std::is_same_v<T, std::string>) return v;
        else if constexpr (std::is_same_v<T, std::int64_t>) return std::to_string(v);
        else if constexpr (std::is_same_v<T, double>) return numbers::shortest(v);
        else if constexpr (std::is_same_v<T, bool>) return v ? "True" : "False";
        else if constexpr (std::is_same_v<T, xlsx::DateTime>)
          return date_text(v.year, v.month, v.day) + " " + clock_text(v.hour, v.minute, v.second, v.microsecond);
        else if constexpr (std::is_same_v<T, xlsx::Time>) return clock_text(v.hour, v.minute, v.second, v.microsecond);
        else if constexpr (std::is_same_v<T, xlsx::Duration>) return duration_text(v);
        else return v.code;  // error value
      },
      raw);
}

bool is_empty(const Raw& raw) {
  if (std::holds_alternative<std::monostate>(raw)) return true;
  const auto* s = std::get_if<std::string>(&raw);
  return s && text::is_blank(*s);
}

std::string parse_text(const Raw& raw) {
  if (is_empty(raw)) return "";
  if (const auto* b = std::get_if<bool>(&raw)) return *b ? "True" : "False";
  // A whole number typed into a text column arrives as a double, and its general text form would
  // be "12.0". Writing its digits gives "12" instead.
  if (const auto* d = std::get_if<double>(&raw))
    if (is_integral(*d)) return integral_digits(*d);
  return stripped(raw);
}

Parsed parse_integer(const Raw& raw) {
  // Truth values are refused outright and never read as 0 or 1.
  if (std::holds_alternative<bool>(raw)) return problem(TYPE);
  if (const auto* i = std::get_if<std::int64_t>(&raw)) return ok(*i);
  if (const auto* d = std::get_if<double>(&raw)) {
    // An integral value beyond 64 bits counts as not an integer.
    if (const auto i = numbers::exact_int(*d)) return ok(*i);
    return problem(TYPE);
  }
  std::string storage;
  // Everything else is judged by its text, so an empty cell, a date or an error value fails the
  // pattern. A zero fraction is allowed so that the text "12.0" reads like the number 12.0.
  if (const auto i = integer_text(stripped_view(raw, storage), true)) return ok(*i);
  return problem(TYPE);
}

Parsed parse_time(const Raw& raw) {
  if (const auto* dt = std::get_if<xlsx::DateTime>(&raw)) return ok(time_text(dt->hour * 60 + dt->minute));
  if (const auto* t = std::get_if<xlsx::Time>(&raw)) return ok(time_text(t->hour * 60 + t->minute));
  if (const auto* d = std::get_if<xlsx::Duration>(&raw)) {
    // Rounding down drops the seconds and keeps negative durations negative: -30 seconds becomes
    // minute -1 and is refused, where plain division would give 0 and pass as midnight. A duration
    // of 8:30:59 gives minute 510, "08:30"; 24 hours gives 1440 and is refused.
    const std::int64_t minutes = numbers::floor_div(d->microseconds, 60'000'000);
    if (minutes < 0 || minutes >= 1440) return problem(TYPE);
    return ok(time_text(minutes));
  }
  if (std::holds_alternative<bool>(raw)) return problem(TYPE);
  if (const auto* f = std::get_if<double>(&raw)) {
    // 0.5 gives 720 minutes, "12:00". A double outside this range goes on to the text match below,
    // which refuses it for lack of a colon.
    if (*f >= 0 && *f < 1) {
      // A fraction of a day, as spreadsheets store times; an exact half minute goes to the even one.
      // From 1439.5/1440 on this rounds to 1440 minutes, which is no time of day.
      const double minutes = numbers::round_half_even(*f * 24 * 60);
      if (minutes >= 1440) return problem(TYPE);
      return ok(time_text(static_cast<std::int64_t>(minutes)));
    }
  }
  std::string storage;
  if (auto t = time_from_text(stripped_view(raw, storage))) return ok(*t);
  return problem(TYPE);
}

Parsed parse_boolean(const Raw& raw, const ExcelAliases& aliases) {
  if (const auto* b = std::get_if<bool>(&raw)) return ok(*b);
  const auto* text = std::get_if<std::string>(&raw);
  std::string written;
  // A whole double is looked up by its digits, so 1.0 is searched as "1", the same as the integer
  // 1. A text is looked up directly and `written` stays empty.
  if (const auto* d = std::get_if<double>(&raw); d && is_integral(*d))
    written = integral_digits(*d);
  else if (!text)
    written = text_form(raw);
  const excel_aliases::Resolved* hit = aliases.enum_table("boolean").find(text ? *text : written);
  if (!hit) return problem(ENUM);
  return ok(hit->key == "true");
}

Parsed parse_enum(const Raw& raw, std::string_view enumeration, const ExcelAliases& aliases) {
  const auto* text = std::get_if<std::string>(&raw);
  const std::string written = text ? std::string() : text_form(raw);
  const excel_aliases::Resolved* hit = aliases.enum_table(enumeration).find(text ? *text : written);
  if (!hit) return problem(ENUM);
  // The result is the table's key, not the word found in the cell, so the same choice written in
  // different languages gives the same value.
  return ok(hit->key);
}

Parsed parse_date(const Raw& raw) {
  if (const auto* dt = std::get_if<xlsx::DateTime>(&raw)) return ok(Date{dt->year, dt->month, dt->day});
  std::string storage;
  const std::u32string& s = code_points(stripped_view(raw, storage));
  // Tried in turn: year-month-day with "-", then day/month/year, then day-month-year. "03/04/2025"
  // is therefore 3 April. The two "-" orders cannot be confused, as the year needs exactly four
  // digits and the day at most two.
  for (const auto& [year_first, separator] : {std::pair{true, U'-'}, std::pair{false, U'/'}, std::pair{false, U'-'}})
    if (auto date = date_in_format(s, year_first, separator)) return ok(*date);
  return problem(TYPE);
}

Parsed parse_hex(const Raw& raw) {
  std::string storage;
  const std::string_view s = stripped_view(raw, storage);
  if (!is_hex_text(s)) return problem(TYPE);
  std::string out = "#";
  // Brings both spellings to one form, a leading "#" and capitals: "ff8800" and "#FF8800" both
  // give "#FF8800".
  for (const char c : s.substr(s.front() == '#' ? 1 : 0))
    out += static_cast<char>(c >= 'a' && c <= 'f' ? c - 'a' + 'A' : c);
  return ok(out);
}

std::vector<std::string> split_list(const Raw& raw) {
  const std::string s = text_form(raw);
  std::vector<std::string> out;
  std::size_t start = 0;
  // Runs one step past the last character so that the end of the text closes the final piece like
  // a separator. "a; b,,c" gives a, b and c. Cutting by bytes is fine in UTF-8, where "," and ";"
  // never occur inside a longer character.
  for (std::size_t i = 0; i <= s.size(); ++i) {
    if (i < s.size() && s[i] != ',' && s[i] != ';') continue;
    std::string piece = text::strip(std::string_view(s).substr(start, i - start));
    if (!piece.empty()) out.push_back(std::move(piece));
    start = i + 1;
  }
  return out;
}

// An empty list in the result means every level. Items are read from left to right, so an unknown
// word ahead of the every-level word refuses the cell, while items after that word are not looked
// at.
Parsed parse_level_list(const Raw& raw, const ExcelAliases& aliases) {
  const auto& table = aliases.enum_table("applies_to");
  std::vector<std::string> levels;
  for (const auto& item : split_list(raw)) {
    const excel_aliases::Resolved* hit = table.find(item);
    if (!hit) return problem(ENUM);
    // The every-level word wins over whatever comes before or after it.
    if (hit->key == excel_schema::ALL_LEVELS) return ok(std::vector<std::string>{});
    append_unique(levels, hit->key);
  }
  // A cell without items must be refused here, because the empty list would otherwise be taken as
  // every level.
  if (levels.empty()) return problem(ENUM);
  return ok(std::move(levels));
}

Parsed parse_day(const Raw& raw, const ExcelAliases& aliases, bool wildcard) {
  std::string storage;
  const std::string_view s = stripped_view(raw, storage);
  // The wildcard is compared before the vocabulary is asked, and is returned as it stands.
  if (wildcard && s == WILDCARD) return ok(std::string(WILDCARD));
  const excel_aliases::Resolved* hit = aliases.enum_table("day").find(s);
  if (!hit) return problem(ENUM);
  return ok(hit->key);
}

Parsed parse_day_list(const Raw& raw, const ExcelAliases& aliases) {
  std::vector<std::string> days;
  for (const auto& item : split_list(raw)) {
    // Items are read with the wildcard switched off, so it gets no special treatment inside a
    // list. The first item that fails decides the problem of the whole cell.
    Parsed day = parse_day(Raw{item}, aliases, false);
    if (day.problem) return day;
    append_unique(days, std::get<std::string>(day.value));
  }
  if (days.empty()) return problem(ENUM);
  return ok(std::move(days));
}

Parsed parse_cell(const ColumnSpec& column, const Raw& raw, const ExcelAliases& aliases) {
  switch (column.type) {
    case ColumnType::INTEGER: {
      Parsed p = parse_integer(raw);
      // Must come before the std::get below, which throws when the refused result holds no
      // integer.
      if (p.problem) return p;
      const std::int64_t v = std::get<std::int64_t>(p.value);
      // Both bounds are inclusive and optional. The number stays in the result next to the
      // problem, so a caller can still see what was written.
      if ((column.minimum && v < *column.minimum) || (column.maximum && v > *column.maximum))
        p.problem = std::string(RANGE);
      return p;
    }
    case ColumnType::TIME: return parse_time(raw);
    case ColumnType::BOOLEAN: return parse_boolean(raw, aliases);
    case ColumnType::ENUM: return parse_enum(raw, column.enum_.value_or(""), aliases);
    case ColumnType::HEX: return parse_hex(raw);
    case ColumnType::LEVEL_LIST: return parse_level_list(raw, aliases);
    case ColumnType::ID_LIST: {
      std::vector<std::string> ids;
      for (auto& item : split_list(raw)) append_unique(ids, std::move(item));
      // No identifiers is a valid answer here, unlike for levels, and is given as an absent value,
      // not as an empty list.
      if (ids.empty()) return ok({});
      return ok(std::move(ids));
    }
    case ColumnType::DAY: return parse_day(raw, aliases, true);
    default: return ok(parse_text(raw));
  }
}

Parsed parse_config(const ConfigKeySpec& spec, const Raw& raw, const ExcelAliases& aliases) {
  if (spec.kind == excel_schema::CONFIG_DAYS) return parse_day_list(raw, aliases);
  if (spec.kind == excel_schema::CONFIG_ENUM) return parse_enum(raw, spec.enum_.value_or(""), aliases);
  if (spec.kind == excel_schema::CONFIG_DATE) return parse_date(raw);
  // Kinds not handled above are read as text; from here on only integers remain.
  if (spec.kind != excel_schema::CONFIG_INTEGER) return ok(parse_text(raw));

  std::optional<std::int64_t> value;
  if (const auto* i = std::get_if<std::int64_t>(&raw)) {
    value = *i;
  } else if (const auto* d = std::get_if<double>(&raw)) {
    // Truncated, and refused when that changed the value (2.5), like a text with a fraction.
    value = numbers::exact_int(*d);
  } else if (!std::holds_alternative<bool>(raw)) {
    std::string storage;
    // Stricter than a table cell: the text "12.0" is refused here, although the number 12.0 is
    // accepted above. A truth value enters none of the branches and ends as a type problem.
    value = integer_text(stripped_view(raw, storage), false);
  }
  if (!value) return problem(TYPE);
  // Unlike parse_cell, this gives up the number when it is out of bounds.
  if ((spec.minimum && *value < *spec.minimum) || (spec.maximum && *value > *spec.maximum)) return problem(RANGE);
  return ok(*value);
}

std::string format_boolean(bool value, const ExcelAliases& aliases, std::string_view language) {
  return aliases.enum_table("boolean").alias(value ? "true" : "false", language);
}

std::string format_enum(const FieldValue& value, std::string_view enumeration, const ExcelAliases& aliases,
                        std::string_view language) {
  return aliases.enum_table(enumeration).alias(value_text(value), language);
}

std::string format_level_list(const std::vector<std::string>& levels, const ExcelAliases& aliases,
                              std::string_view language) {
  // The counterpart of parse_level_list: the empty list is written as the every-level word. Single
  // levels take their words from the "level" table but are read through "applies_to", so both must
  // know the same words for a written cell to read back.
  if (levels.empty()) return aliases.enum_table("applies_to").alias(excel_schema::ALL_LEVELS, language);
  std::string out;
  for (const auto& level : levels)
    out += (out.empty() ? "" : ",") + format_enum(FieldValue{level}, "level", aliases, language);
  return out;
}

std::string format_day(std::string_view day, const ExcelAliases& aliases, std::string_view language) {
  if (day == WILDCARD) return std::string(WILDCARD);
  return aliases.enum_table("day").alias(day, language);
}

std::string format_day_list(const std::vector<std::string>& days, const ExcelAliases& aliases,
                            std::string_view language) {
  std::string out;
  for (std::size_t i = 0; i < days.size(); ++i) out += (i ? "," : "") + format_day(days[i], aliases, language);
  return out;
}

CellValue format_cell(const ColumnSpec& column, const FieldValue& value, const ExcelAliases& aliases,
                      std::string_view language) {
  // These two checks come before the type is considered. Without them an absent level list would
  // turn into an empty list and be written as every level. A list that is present but empty passes
  // them on purpose and does get that word.
  if (std::holds_alternative<std::monostate>(value)) return {};
  if (const auto* s = std::get_if<std::string>(&value); s && s->empty()) return {};
  switch (column.type) {
    case ColumnType::BOOLEAN: return format_boolean(truth(value), aliases, language);
    case ColumnType::ENUM: return format_enum(value, column.enum_.value_or(""), aliases, language);
    case ColumnType::LEVEL_LIST: return format_level_list(as_list(value), aliases, language);
    case ColumnType::ID_LIST: {
      const auto items = as_list(value);
      // An empty identifier list clears the cell, which parse_cell reads back as an absent value.
      if (items.empty()) return {};
      std::string out;
      for (const auto& item : items) out += (out.empty() ? "" : ", ") + item;
      return out;
    }
    case ColumnType::DAY: return format_day(value_text(value), aliases, language);
    case ColumnType::INTEGER: return integer_cell(value);
    default: return value_text(value);
  }
}

CellValue format_config(const ConfigKeySpec& spec, const FieldValue& value, const ExcelAliases& aliases,
                        std::string_view language) {
  if (std::holds_alternative<std::monostate>(value)) return {};
  if (const auto* s = std::get_if<std::string>(&value); s && s->empty()) return {};
  // Applies whatever the kind, so a configuration value with an empty list never reaches the day
  // formatting.
  if (const auto* l = std::get_if<std::vector<std::string>>(&value); l && l->empty()) return {};
  if (spec.kind == excel_schema::CONFIG_DAYS) return format_day_list(as_list(value), aliases, language);
  if (spec.kind == excel_schema::CONFIG_ENUM) return format_enum(value, spec.enum_.value_or(""), aliases, language);
  if (spec.kind == excel_schema::CONFIG_INTEGER) return integer_cell(value);
  // A date is written YYYY-MM-DD; anything else as its text.
  return value_text(value);
}

}  // namespace core::excel_values
