/*
 * Converts between spreadsheet serial numbers and calendar values, classifies number format codes,
 * and reads and writes ISO date text and number text. Dates in both directions go through a day
 * count relative to 1970-01-01: the civil-date helpers translate it, and the epoch of the
 * workbook's date system shifts it to or from a serial. Reading a serial works in whole
 * milliseconds so that a rounded-up time can carry into the next day, while writing divides
 * microseconds by the length of a day. Nothing here keeps state between calls, and input that
 * cannot be read comes back as nullopt.
 */
#include "core/xlsx/value.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace core::xlsx {

namespace {

constexpr std::int64_t MS_PER_DAY = 86'400'000;

// Counts days from 1970-01-01, negative before it. Years are taken to start in March, so a leap
// day falls at the year's end and month lengths follow one formula. 1899-12-30 gives -25569.
std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  // Day of the March-based year, from 0. April is month 1 there, and (153 * 1 + 2) / 5 = 31 skips
  // the days of March.
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

struct Civil {
  std::int64_t y;
  unsigned m, d;
};

// Inverse of days_from_civil, using the same 400-year eras of 146097 days and March-based years.
Civil civil_from_days(std::int64_t z) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  // Takes out the leap days before dividing by 365. The last term matters only on an era's final
  // day: 146096 - 100 + 4 - 1 = 145999 gives year 399, where 146000 would give 400.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  return {y + (m <= 2), m, d};
}

// Day 0 of each date system. Starting at 1899-12-30 makes serial 61 fall on 1 March 1900 without
// correction; the lower serials are adjusted where they are converted.
std::int64_t epoch_days(bool date1904) {
  return date1904 ? days_from_civil(1904, 1, 1) : days_from_civil(1899, 12, 30);
}

// Rounds toward negative infinity, where C++ division truncates toward zero. One millisecond
// before the epoch thus belongs to day -1, and the remainder left for the time of day is not
// negative.
std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

// Serials beyond this magnitude are far outside years 1-9999 and would overflow the arithmetic.
constexpr double MAX_SERIAL = 1e8;

// Accepts one repeated letter h, m or s in either case, such as "h" or "MM". A colour like "Red"
// fails on its first letter.
bool is_duration_bracket(std::string_view inner) {
  if (inner.empty()) return false;
  const char c = static_cast<char>(inner[0] | 0x20);
  if (c != 'h' && c != 'm' && c != 's') return false;
  for (char x : inner)
    if (static_cast<char>(x | 0x20) != c) return false;
  return true;
}

// Reads exactly `count` digits. On failure neither `pos` nor `out` changes.
bool parse_digits(std::string_view s, std::size_t& pos, std::size_t count, int& out) {
  if (pos + count > s.size()) return false;
  int v = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const char c = s[pos + i];
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  pos += count;
  out = v;
  return true;
}

// "HH:MM[:SS[.fraction]]" starting at pos; leaves pos after it.
bool parse_time_part(std::string_view s, std::size_t& pos, Time& t) {
  if (!parse_digits(s, pos, 2, t.hour) || pos >= s.size() || s[pos] != ':') return false;
  ++pos;
  if (!parse_digits(s, pos, 2, t.minute)) return false;
  if (pos < s.size() && s[pos] == ':') {
    ++pos;
    if (!parse_digits(s, pos, 2, t.second)) return false;
    if (pos < s.size() && s[pos] == '.') {
      ++pos;
      int us = 0, digits = 0;
      while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') {
        // Digits past the sixth are consumed but dropped, not rounded. Shorter fractions are
        // scaled up below, so ".5" becomes 500000 microseconds.
        if (digits < 6) us = us * 10 + (s[pos] - '0'), ++digits;
        ++pos;
      }
      if (digits == 0) return false;
      while (digits < 6) us *= 10, ++digits;
      t.microsecond = us;
    }
  }
  return t.hour < 24 && t.minute < 60 && t.second < 60;
}

// The month is checked before it indexes the table. The table allows 29 days in February, and the
// leap rule then decides: 1900-02-29 is refused, 2000-02-29 accepted.
bool valid_date(int y, int m, int d) {
  if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1) return false;
  static constexpr std::array<int, 12> days{31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (d > days[m - 1]) return false;
  if (m == 2 && d == 29) return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  return true;
}

}  // namespace

NumberKind classify_number_format(std::string_view code) {
  bool date = false;
  bool duration = false;
  for (std::size_t i = 0; i < code.size(); ++i) {
    const char c = code[i];
    if (c == ';') break;  // only the first section counts
    if (c == '"') {
      const auto end = code.find('"', i + 1);
      // An unclosed quote or bracket ends the scan, and what was found before it still counts.
      if (end == std::string_view::npos) break;
      i = end;
    } else if (c == '\\' || c == '_' || c == '*') {
      ++i;  // the next character is literal (or padding)
    } else if (c == '[') {
      const auto end = code.find(']', i + 1);
      if (end == std::string_view::npos) break;
      if (is_duration_bracket(code.substr(i + 1, end - i - 1))) duration = true;
      i = end;
    } else {
      switch (c | 0x20) {
        case 'd': case 'm': case 'y': case 'h': case 's': date = true; break;
        default: break;
      }
    }
  }
  // Duration wins over date, because "[h]:mm" sets both flags: the bracket marks a duration and
  // the "mm" a date.
  if (duration) return NumberKind::Duration;
  return date ? NumberKind::DateTime : NumberKind::Plain;
}

std::optional<std::string_view> builtin_number_format(int id) {
  switch (id) {
    case 0: return "General";
    case 1: return "0";
    case 2: return "0.00";
    case 3: return "#,##0";
    case 4: return "#,##0.00";
    case 9: return "0%";
    case 10: return "0.00%";
    case 11: return "0.00E+00";
    case 12: return "# ?/?";
    // Written in pieces because two question marks followed by a slash form a trigraph, which some
    // language modes turn into a backslash. The pieces join into one literal.
    case 13: return "# ?" "?/?" "?";
    case 14: return "mm-dd-yy";
    case 15: return "d-mmm-yy";
    case 16: return "d-mmm";
    case 17: return "mmm-yy";
    case 18: return "h:mm AM/PM";
    case 19: return "h:mm:ss AM/PM";
    case 20: return "h:mm";
    case 21: return "h:mm:ss";
    case 22: return "m/d/yy h:mm";
    case 37: return "#,##0 ;(#,##0)";
    case 38: return "#,##0 ;[Red](#,##0)";
    case 39: return "#,##0.00;(#,##0.00)";
    case 40: return "#,##0.00;[Red](#,##0.00)";
    case 45: return "mm:ss";
    case 46: return "[h]:mm:ss";
    case 47: return "mmss.0";
    case 48: return "##0.0E+0";
    case 49: return "@";
    default: return std::nullopt;
  }
}

std::optional<Value> serial_to_date(double serial, bool date1904) {
  if (!std::isfinite(serial) || std::fabs(serial) > MAX_SERIAL) return std::nullopt;
  // Flooring keeps the fraction non-negative for negative serials too: -1.25 splits into day -2
  // and fraction 0.75.
  double day = std::floor(serial);
  const double fraction = serial - day;
  // Half to even, like the rounding of the other readers of these files.
  const auto ms = static_cast<std::int64_t>(std::nearbyint(fraction * 86400.0 * 1000.0));
  // `ms` can round up to a full day, as for 0.9999999999. Such a serial is not a time of day and
  // goes on to the date branch, giving 1900-01-01 00:00 in the 1900 system.
  if (serial >= 0 && serial < 1 && ms < MS_PER_DAY) {
    Time t;
    t.hour = static_cast<int>(ms / 3'600'000);
    t.minute = static_cast<int>(ms / 60'000 % 60);
    t.second = static_cast<int>(ms / 1000 % 60);
    t.microsecond = static_cast<int>(ms % 1000 * 1000);
    return Value{t};
  }
  // Serial 1 has to read as 1 January 1900, which is two days after the epoch. The shift stops
  // before 60, so 59 and 60 both land on 28 February and 61 on 1 March.
  if (!date1904 && serial > 0 && serial < 60) day += 1;
  // Joining days and milliseconds before splitting them again carries a fraction that rounded up
  // to 24 hours into the next date.
  const std::int64_t total_ms = static_cast<std::int64_t>(day) * MS_PER_DAY + ms;
  const std::int64_t days = floor_div(total_ms, MS_PER_DAY);
  const std::int64_t rest = total_ms - days * MS_PER_DAY;
  const Civil c = civil_from_days(epoch_days(date1904) + days);
  if (c.y < 1 || c.y > 9999) return std::nullopt;
  DateTime dt;
  dt.year = static_cast<int>(c.y);
  dt.month = static_cast<int>(c.m);
  dt.day = static_cast<int>(c.d);
  dt.hour = static_cast<int>(rest / 3'600'000);
  dt.minute = static_cast<int>(rest / 60'000 % 60);
  dt.second = static_cast<int>(rest / 1000 % 60);
  dt.microsecond = static_cast<int>(rest % 1000 * 1000);
  return Value{dt};
}

std::optional<Duration> serial_to_duration(double serial) {
  if (!std::isfinite(serial) || std::fabs(serial) > MAX_SERIAL) return std::nullopt;
  const auto ms = static_cast<std::int64_t>(std::nearbyint(serial * 86400.0 * 1000.0));
  // The magnitude limit also protects this product: 1e8 days are 8.64e18 microseconds, just within
  // 64 bits.
  return Duration{ms * 1000};
}

double date_to_serial(const DateTime& v, bool date1904) {
  std::int64_t days = days_from_civil(v.year, static_cast<unsigned>(v.month), static_cast<unsigned>(v.day)) -
                      epoch_days(date1904);
  // Undoes the shift made on reading: 1 January 1900 is 2 days after the epoch and is written as
  // 1, 28 February is 60 and is written as 59.
  if (!date1904 && days >= 2 && days <= 60) days -= 1;  // the 1900 system's missing 29 February
  const double fraction = time_to_serial(Time{v.hour, v.minute, v.second, v.microsecond});
  return static_cast<double>(days) + fraction;
}

double time_to_serial(const Time& v) {
  // The 60.0 makes the whole sum floating point, so microseconds of a day cannot overflow an int.
  // 07:45:00 is 27900 seconds, or about 0.3229 of a day.
  const double us = ((v.hour * 60.0 + v.minute) * 60.0 + v.second) * 1e6 + v.microsecond;
  return us / 86400e6;
}

double duration_to_serial(const Duration& v) { return static_cast<double>(v.microseconds) / 86400e6; }

std::string iso_text(const DateTime& v) {
  char buf[48];
  if (v.microsecond != 0)
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%06d", v.year, v.month, v.day, v.hour,
                  v.minute, v.second, v.microsecond);
  else
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", v.year, v.month, v.day, v.hour, v.minute,
                  v.second);
  return buf;
}

std::string iso_text(const Time& v) {
  char buf[32];
  if (v.microsecond != 0)
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d.%06d", v.hour, v.minute, v.second, v.microsecond);
  else
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", v.hour, v.minute, v.second);
  return buf;
}

std::optional<Value> parse_iso_datetime(std::string_view s) {
  std::size_t pos = 0;
  // A colon in third place can only be a time of day, since a date has a year digit there. No zone
  // suffix is accepted in this form.
  if (s.size() >= 3 && s[2] == ':') {
    Time t;
    if (!parse_time_part(s, pos, t) || pos != s.size()) return std::nullopt;
    return Value{t};
  }
  DateTime dt;
  // Each bounds test runs before the `pos++` that reads the separator, so short text fails without
  // reading past its end.
  if (!parse_digits(s, pos, 4, dt.year) || pos >= s.size() || s[pos++] != '-' ||
      !parse_digits(s, pos, 2, dt.month) || pos >= s.size() || s[pos++] != '-' ||
      !parse_digits(s, pos, 2, dt.day) || !valid_date(dt.year, dt.month, dt.day))
    return std::nullopt;
  if (pos == s.size()) return Value{dt};
  if (s[pos] != 'T' && s[pos] != ' ') return std::nullopt;
  ++pos;
  Time t;
  if (!parse_time_part(s, pos, t)) return std::nullopt;
  dt.hour = t.hour, dt.minute = t.minute, dt.second = t.second, dt.microsecond = t.microsecond;
  if (pos < s.size() && s[pos] == 'Z') ++pos;
  else if (pos < s.size() && (s[pos] == '+' || s[pos] == '-')) {
    ++pos;
    int oh = 0, om = 0;
    // The offset must have the form HH:MM but is not applied: "08:00:00+02:00" stays 08:00.
    if (!parse_digits(s, pos, 2, oh) || pos >= s.size() || s[pos++] != ':' || !parse_digits(s, pos, 2, om))
      return std::nullopt;
  }
  if (pos != s.size()) return std::nullopt;
  return Value{dt};
}

std::string number_text(double value) {
  char buf[64];
  // to_chars ignores the locale and writes no terminating null, so the string's end comes from
  // `res.ptr`.
  const auto res = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, res.ptr);
}

}  // namespace core::xlsx
