#pragma once
// Dates and times written with the patterns that come from the catalogues ("format.date" and the
// like). Patterns use POSIX strftime directives, but only this fixed set is understood, in the C
// locale's English names: %Y %y %m %d %e %j %H %I %M %S %p %B %b %h %A %a %u %w %F %T %D %R %n %t %%.
// Any other directive is written as it stands; the C library never sees a pattern.
#include <chrono>
#include <string>
#include <string_view>

namespace core::date_format {

struct DateTime {
  int year = 1970;
  int month = 1;   // 1..12
  int day = 1;     // 1..31
  int hour = 0;
  int minute = 0;
  int second = 0;
};

std::string format(std::string_view pattern, const DateTime& when);

// The calendar date and clock time of a local time, to the second below it (a save's stamp, a
// recovery copy's time).
DateTime date_time(std::chrono::local_time<std::chrono::microseconds> when);

// Day of the week, 0 = Sunday, for a date of the proleptic Gregorian calendar.
int weekday(int year, int month, int day);

}  // namespace core::date_format
