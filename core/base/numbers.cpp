/*
 * Rounds, divides and prints numbers with fixed rules for halves, signs and limits. The integer
 * roundings end in one range check, and the percentages build on the rounding helpers before being
 * held within their bounds. The functions keep no state; the integer division helpers throw on a
 * zero divisor, while the conversions to integers report failure as an absent value.
 */
#include "core/base/numbers.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string_view>

namespace core::numbers {

double round_half_even(double value) {
  // nearbyint follows the current rounding mode, which the program never changes from
  // round-to-nearest-even; std::round would send halves away from zero.
  return std::nearbyint(value);
}

std::optional<std::int64_t> exact_int(double value) {
  // An infinity equals its own trunc, so it needs the isfinite test.
  if (!std::isfinite(value) || value != std::trunc(value)) return std::nullopt;
  // 2^63 is exactly representable; every double below it in magnitude converts without overflow.
  if (value < -0x1p63 || value >= 0x1p63) return std::nullopt;
  return static_cast<std::int64_t>(value);
}

std::optional<std::int64_t> round_to_int(double value) { return exact_int(round_half_even(value)); }

std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  if (b == 0) throw std::domain_error("floor_div by zero");
  std::int64_t q = a / b;
  // C++ division truncates towards zero, so an inexact quotient with differing signs is one too
  // high: -7 / 2 gives -3, corrected to -4. -8 / 2 is exact and stays -4.
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

std::int64_t floor_mod(std::int64_t a, std::int64_t b) {
  if (b == 0) throw std::domain_error("floor_mod by zero");
  std::int64_t r = a % b;
  if (r != 0 && ((r < 0) != (b < 0))) r += b;
  return r;
}

// A zero divisor gives NaN here and does not throw.
double floor_mod(double a, double b) {
  double r = std::fmod(a, b);
  if (r != 0.0) {
    if ((r < 0.0) != (b < 0.0)) r += b;
  } else {
    r = std::copysign(0.0, b);
  }
  return r;
}

std::string one_decimal(double value) {
  // The largest double has 309 digits before the point, so any finite value fits.
  char buf[400];
  std::snprintf(buf, sizeof buf, "%.1f", value);
  return buf;
}

double round_one(double value) { return std::strtod(one_decimal(value).c_str(), nullptr); }

// The bounds act after rounding: 2999 of 3000 rounds to 100.0 and is held at 99.9, 1 of 3000
// rounds to 0.0 and is raised to 0.1.
double share_percent_one(std::int64_t part, std::int64_t whole) {
  if (whole <= 0 || part <= 0) return 0.0;
  if (part == whole) return 100.0;
  const double value = round_one(100.0 * static_cast<double>(part) / static_cast<double>(whole));
  return part < whole ? std::clamp(value, 0.1, 99.9) : std::max(value, 100.1);
}

std::int64_t share_percent(std::int64_t part, std::int64_t whole) {
  if (whole <= 0 || part <= 0) return 0;
  if (part == whole) return 100;
  const auto value =
      static_cast<std::int64_t>(round_half_even(100.0 * static_cast<double>(part) / static_cast<double>(whole)));
  return part < whole ? std::clamp<std::int64_t>(value, 1, 99) : std::max<std::int64_t>(value, 101);
}

std::string shortest(double value) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";

  // Shortest round-trip digits in scientific form: "-d.ddde±XX".
  char buf[64];
  const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  const std::string_view sci(buf, static_cast<std::size_t>(res.ptr - buf));
  const std::size_t e = sci.find('e');
  const bool negative = sci.front() == '-';
  std::string digits;
  for (char c : sci.substr(negative ? 1 : 0, e - (negative ? 1 : 0)))
    if (c != '.') digits += c;
  const int exponent = std::atoi(std::string(sci.substr(e + 1)).c_str());
  // Position of the decimal point relative to the first digit: value = 0.DIGITS x 10^point.
  const int point = exponent + 1;

  std::string out = negative ? "-" : "";
  // Exponents from -4 to 15 are written out, others stay scientific: 0.0001 has point -3 and is
  // written out, 1e-05 has point -4 and is not.
  if (point <= -4 || point > 16) {
    out += digits.substr(0, 1);
    if (digits.size() > 1) out += "." + digits.substr(1);
    char exp[16];
    std::snprintf(exp, sizeof exp, "e%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
    out += exp;
  } else if (point <= 0) {
    out += "0." + std::string(static_cast<std::size_t>(-point), '0') + digits;
  } else if (static_cast<std::size_t>(point) >= digits.size()) {
    // 100.0 has digits "1" and point 3, so two zeros are added before ".0".
    out += digits + std::string(static_cast<std::size_t>(point) - digits.size(), '0') + ".0";
  } else {
    out += digits.substr(0, static_cast<std::size_t>(point)) + "." + digits.substr(static_cast<std::size_t>(point));
  }
  return out;
}

}  // namespace core::numbers
