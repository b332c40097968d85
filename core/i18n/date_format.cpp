/*
 * Writes a date record as text by walking a pattern once and replacing each directive from the
 * record's fields. The record carries no weekday, so format derives it from the date, and the day
 * of the year is worked out when a directive asks for it. Fields are not validated: a month
 * outside 1..12 counts as January in the calculations and is written "?" where its name is wanted.
 */
#include "core/i18n/date_format.hpp"

#include <cstdio>

namespace core::date_format {

namespace {

constexpr const char* MONTHS[] = {"January", "February", "March",     "April",   "May",      "June",
                                  "July",    "August",   "September", "October", "November", "December"};
constexpr const char* DAYS[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

bool leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// Days before the month in a common year, plus the day, plus one from March on in a leap year: 1
// March 2024 gives 59 + 1 + 1 = 61.
int day_of_year(const DateTime& d) {
  static constexpr int before[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
  const int m = d.month >= 1 && d.month <= 12 ? d.month : 1;
  return before[m - 1] + d.day + (m > 2 && leap(d.year) ? 1 : 0);
}

// The width is a minimum: shorter numbers are padded and longer ones are never cut, so a width of
// 1 means no padding.
std::string num(int value, int width, char pad = '0') {
  char buf[32];
  std::snprintf(buf, sizeof buf, pad == '0' ? "%0*d" : "%*d", width, value);
  return buf;
}

std::string name(const char* const* table, int count, int index, bool abbreviated) {
  if (index < 0 || index >= count) return "?";
  const std::string full = table[index];
  return abbreviated ? full.substr(0, 3) : full;
}

}  // namespace

DateTime date_time(std::chrono::local_time<std::chrono::microseconds> when) {
  // Rounding down rather than toward zero keeps times before 1970 right: one microsecond before
  // the epoch is 1969-12-31 23:59:59, not a negative time on 1 January.
  const auto day = std::chrono::floor<std::chrono::days>(when);
  const std::chrono::year_month_day ymd{day};
  const std::chrono::hh_mm_ss<std::chrono::seconds> time{std::chrono::floor<std::chrono::seconds>(when - day)};
  return {static_cast<int>(ymd.year()),
          static_cast<int>(static_cast<unsigned>(ymd.month())),
          static_cast<int>(static_cast<unsigned>(ymd.day())),
          static_cast<int>(time.hours().count()),
          static_cast<int>(time.minutes().count()),
          static_cast<int>(time.seconds().count())};
}

int weekday(int year, int month, int day) {
  // Sakamoto's method.
  static constexpr int t[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  // January and February count as the end of the previous year, so that a leap day falls last. For
  // 1 February 2024: 2023 + 505 - 20 + 5 + 3 + 1 = 2517, and 2517 % 7 = 4, Thursday.
  if (month < 3) year -= 1;
  const int m = month >= 1 && month <= 12 ? month : 1;
  int w = (year + year / 4 - year / 100 + year / 400 + t[m - 1] + day) % 7;
  // The remainder takes the sign of the sum, which can be negative for years before 0; callers
  // index DAYS with the result.
  return w < 0 ? w + 7 : w;
}

std::string format(std::string_view pattern, const DateTime& d) {
  std::string out;
  // Hours 0 and 12 are both written as 12, and 13 becomes 1.
  const int hour12 = d.hour % 12 == 0 ? 12 : d.hour % 12;
  const int wd = weekday(d.year, d.month, d.day);
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    // A "%" at the very end has no directive to read and is copied as it stands.
    if (pattern[i] != '%' || i + 1 >= pattern.size()) {
      out += pattern[i];
      continue;
    }
    // The directive's letter is consumed here, so "%%d" gives "%d" and the "d" is not read again.
    const char c = pattern[++i];
    switch (c) {
      case 'Y': out += num(d.year, 1); break;
      // Adding 100 keeps the two digits positive for a negative year: -5 gives 95.
      case 'y': out += num(((d.year % 100) + 100) % 100, 2); break;
      case 'm': out += num(d.month, 2); break;
      case 'd': out += num(d.day, 2); break;
      case 'e': out += num(d.day, 2, ' '); break;
      case 'j': out += num(day_of_year(d), 3); break;
      case 'H': out += num(d.hour, 2); break;
      case 'I': out += num(hour12, 2); break;
      case 'M': out += num(d.minute, 2); break;
      case 'S': out += num(d.second, 2); break;
      case 'p': out += d.hour < 12 ? "AM" : "PM"; break;
      case 'B': out += name(MONTHS, 12, d.month - 1, false); break;
      case 'b': case 'h': out += name(MONTHS, 12, d.month - 1, true); break;
      case 'A': out += name(DAYS, 7, wd, false); break;
      case 'a': out += name(DAYS, 7, wd, true); break;
      // Here Sunday is 7 and Monday 1, while "%w" writes Sunday as 0.
      case 'u': out += num(wd == 0 ? 7 : wd, 1); break;
      case 'w': out += num(wd, 1); break;
      case 'F': out += num(d.year, 4) + "-" + num(d.month, 2) + "-" + num(d.day, 2); break;
      case 'T': out += num(d.hour, 2) + ":" + num(d.minute, 2) + ":" + num(d.second, 2); break;
      case 'R': out += num(d.hour, 2) + ":" + num(d.minute, 2); break;
      case 'D': out += num(d.month, 2) + "/" + num(d.day, 2) + "/" + num(((d.year % 100) + 100) % 100, 2); break;
      case 'n': out += '\n'; break;
      case 't': out += '\t'; break;
      case '%': out += '%'; break;
      default: out += '%'; out += c; break;
    }
  }
  return out;
}

}  // namespace core::date_format
