#pragma once
// Typed cell values of the .xlsx layer, and the conversions between spreadsheet serial numbers and
// dates, times of day and durations.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace core::xlsx {

// A date and time of day without time zone. Fields are as written: month 1-12, day 1-31,
// hour 0-23, microsecond 0-999999.
struct DateTime {
  int year = 1900, month = 1, day = 1;
  int hour = 0, minute = 0, second = 0, microsecond = 0;
  bool operator==(const DateTime&) const = default;
};

// A time of day.
struct Time {
  int hour = 0, minute = 0, second = 0, microsecond = 0;
  bool operator==(const Time&) const = default;
};

// An elapsed time ("[h]:mm" formats), possibly negative.
struct Duration {
  std::int64_t microseconds = 0;
  bool operator==(const Duration&) const = default;
};

// A spreadsheet error value such as "#N/A" or "#DIV/0!".
struct ErrorValue {
  std::string code;
  bool operator==(const ErrorValue&) const = default;
};

// The value of a cell. Empty: no value (an empty cell, or a formula without a stored result).
// Text is UTF-8. A number stored without ".", "e" or "E" that fits reads as an integer, any other
// as a double. Numbers whose number format is a date, time or duration format read as DateTime,
// Time (serial in [0, 1)) or Duration.
using Value = std::variant<std::monostate, std::string, std::int64_t, double, bool, DateTime, Time,
                           Duration, ErrorValue>;

inline bool is_empty_value(const Value& v) { return std::holds_alternative<std::monostate>(v); }

// What a number format makes of a number: a plain number, a date/time, or a duration.
enum class NumberKind { Plain, DateTime, Duration };

// Classifies a number format code ("yyyy-mm-dd", "[h]:mm", "0.00", ...). Only the first section
// counts; quoted text, bracketed parts ("[Red]", "[$-409]") and escaped characters are ignored.
NumberKind classify_number_format(std::string_view code);

// The code of a built-in number format id (0-49), or nullopt for an id without a fixed code.
std::optional<std::string_view> builtin_number_format(int id);

// Spreadsheet serial numbers. The 1900 system counts days from 1899-12-30 and repeats the
// historical error of a 29 February 1900 (serials below 61 are one day off); the 1904 system
// counts from 1904-01-01. Fractions are rounded to the millisecond first, so that 0.3229166...
// reads as 07:45:00, not 07:44:59.999.

// A serial number read through a date format: a Time when 0 <= serial < 1 (and the rounding does
// not reach the next day), else a DateTime. Nullopt when the date falls outside years 1-9999 or the
// number is not finite.
std::optional<Value> serial_to_date(double serial, bool date1904);
// A serial number read through a duration format.
std::optional<Duration> serial_to_duration(double serial);
// The serial numbers of values written into cells.
double date_to_serial(const DateTime& value, bool date1904);
double time_to_serial(const Time& value);
double duration_to_serial(const Duration& value);

// ISO forms: "2025-03-01T08:00:00" (with ".ffffff" when there are microseconds), "08:00:00".
std::string iso_text(const DateTime& value);
std::string iso_text(const Time& value);
// Parses the ISO 8601 text of a "d" cell: a date, a date and time (a trailing "Z" or offset is
// ignored) or a time of day. Nullopt when the text is none of these.
std::optional<Value> parse_iso_datetime(std::string_view text);

// The shortest text that reads back as the same double ("0.1", "1e+16", "2"). Requires a finite value.
std::string number_text(double value);

}  // namespace core::xlsx
