#pragma once
// Number helpers whose results must match to the last digit: rounding, floor division, a sum held
// at the limits, and the text forms of numbers that files, messages and exports show.
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

namespace core::numbers {

// Rounds to the nearest integer, an exact half going to the even neighbour (127.5 -> 128,
// 126.5 -> 126, -0.5 -> -0.0). NaN and infinities come back unchanged.
double round_half_even(double value);
// round_half_even as an integer; absent for NaN, infinities and values outside 64 bits.
std::optional<std::int64_t> round_to_int(double value);
// The integer a double holds exactly; absent when it has a fraction, is NaN or infinite, or does
// not fit in 64 bits.
std::optional<std::int64_t> exact_int(double value);

// Division rounded towards negative infinity, and the modulo that goes with it: the result has
// the sign of the divisor (floor_mod(-1, 16) == 15). The divisor must not be 0.
std::int64_t floor_div(std::int64_t a, std::int64_t b);
std::int64_t floor_mod(std::int64_t a, std::int64_t b);

// a + b, held at the largest (or the smallest) 64-bit integer when the sum does not fit: a count
// added up from a workbook's figures stays far beyond any week instead of wrapping round.
inline std::int64_t saturating_add(std::int64_t a, std::int64_t b) {
  std::int64_t sum = 0;
  if (__builtin_add_overflow(a, b, &sum))
    return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
  return sum;
}
// The same modulo for doubles: fmod adjusted to the divisor's sign, a zero result carrying it.
double floor_mod(double a, double b);

// One digit after the point, as "%.1f" gives it: half-even on the exact binary value
// (0.25 -> "0.2", 0.35 -> "0.3", 2.5 -> "2.5", -0.04 -> "-0.0").
std::string one_decimal(double value);
// The double that one_decimal's text reads back as: its shortest text is that text, so a message
// shows it with one decimal in the language's form (76.66 -> 76.7, 2 -> 2.0 shown "2.0").
double round_one(double value);
// The share part / whole in percent, as round_one and as a whole number rounded half to even,
// except that only the whole reads 100 and only nothing reads 0: a share short of whole is held at
// 99.9 / 99 at most, one above nothing at 0.1 / 1 at least, one over whole at 100.1 / 101 at least.
// A whole of 0 or less gives 0.
double share_percent_one(std::int64_t part, std::int64_t whole);
std::int64_t share_percent(std::int64_t part, std::int64_t whole);
// The shortest text that reads back as the same double, with ".0" on whole values:
// 100.0 -> "100.0", 0.1 -> "0.1", 0.0001 -> "0.0001", 1e-05 -> "1e-05", 1e16 -> "1e+16",
// 1.5e300 -> "1.5e+300", NaN -> "nan", infinity -> "inf" / "-inf".
std::string shortest(double value);

}  // namespace core::numbers
