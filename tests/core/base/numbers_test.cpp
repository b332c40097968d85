/*
 * Checks number helpers against Python's results where C++ differs or where rounding and range
 * limits bite: ties, signed zeros, the ends of the 64-bit range and the switch to exponent form.
 * The tables hold expected values worked out beforehand, so no Python runs here.
 */
#include "core/base/numbers.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace numbers_test {

using namespace core::numbers;

// Expected values are Python's round(), %.1f, repr(), // and %.
TEST(Numbers, RoundsHalfToEven) {
  // 4503599627370497 is 2^52 + 1, where doubles are 1 apart: adding 0.5 and flooring would give
  // ...498, though the value is whole already.
  struct Case { double in; double expected; };
  const Case cases[] = {
      {127.5, 128}, {126.5, 126}, {0.5, 0},  {1.5, 2},       {2.5, 2},
      {-2.5, -2},   {-0.5, -0.0}, {2.51, 3}, {-3.7, -4},     {4503599627370497.0, 4503599627370497.0},
  };
  for (const auto& c : cases) EXPECT_EQ(round_half_even(c.in), c.expected) << c.in;
  // -0.0 equals 0.0 under ==, so the table cannot see the sign.
  EXPECT_TRUE(std::signbit(round_half_even(-0.5)));
  EXPECT_EQ(round_to_int(127.5), 128);
  EXPECT_EQ(round_to_int(std::nan("")), std::nullopt);
  EXPECT_EQ(round_to_int(1e19), std::nullopt);
  // -2^63 is exactly the smallest 64-bit integer and converts, while +2^63 is one past the largest
  // and gives nothing.
  EXPECT_EQ(round_to_int(-0x1p63), INT64_MIN);
  EXPECT_EQ(exact_int(3.0), 3);
  EXPECT_EQ(exact_int(3.5), std::nullopt);
  EXPECT_EQ(exact_int(std::numeric_limits<double>::infinity()), std::nullopt);
  EXPECT_EQ(exact_int(0x1p63), std::nullopt);
}

TEST(Numbers, FloorDivisionAndModulo) {
  // The quotient rounds down and the remainder takes the divisor's sign: -17 = -2 * 16 + 15, and
  // 17 = -2 * -16 - 15. C++'s own / and % round towards zero instead.
  struct Case { std::int64_t a, b, div, mod; };
  const Case cases[] = {
      {-1, 16, -1, 15}, {1, -16, -1, -15}, {-17, 16, -2, 15}, {17, -16, -2, -15},
      {17, 16, 1, 1},   {-16, 16, -1, 0},  {0, 7, 0, 0},      {-5, 2, -3, 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(floor_div(c.a, c.b), c.div) << c.a << " // " << c.b;
    EXPECT_EQ(floor_mod(c.a, c.b), c.mod) << c.a << " % " << c.b;
  }
  EXPECT_THROW(floor_mod(std::int64_t{1}, std::int64_t{0}), std::domain_error);

  struct FCase { double a, b, expected; };
  const FCase fcases[] = {
      {-1.0, 16.0, 15.0}, {1.0, -16.0, -15.0}, {-720.5, 360.0, 359.5},
      {-0.0, 5.0, 0.0},   {0.0, -5.0, -0.0},   {725.0, 360.0, 5.0},
  };
  for (const auto& c : fcases) {
    EXPECT_EQ(floor_mod(c.a, c.b), c.expected) << c.a << " % " << c.b;
    // A zero remainder also takes the divisor's sign, so 0.0 % -5.0 is -0.0, which needs a check
    // of its own.
    EXPECT_EQ(std::signbit(floor_mod(c.a, c.b)), std::signbit(c.expected)) << c.a << " % " << c.b;
  }
}

TEST(Numbers, ASaturatingSumStopsAtTheLimits) {
  constexpr std::int64_t MAX = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t MIN = std::numeric_limits<std::int64_t>::min();
  // Operands of opposite sign cannot overflow, so MAX + MIN is a plain -1; MAX - 1 + 1 reaches the
  // limit without passing it.
  struct Case { std::int64_t a, b, expected; };
  const Case cases[] = {
      {2, 3, 5},           {-2, 3, 1},          {MAX - 1, 1, MAX},  {MAX, 1, MAX},     {MAX, MAX, MAX},
      {MIN + 1, -1, MIN},  {MIN, -1, MIN},      {MIN, MIN, MIN},    {MAX, MIN, -1},    {MIN, MAX, -1},
      {MAX, -1, MAX - 1},  {MIN, 1, MIN + 1},   {1, MAX, MAX},      {-1, MIN, MIN},    {0, MIN, MIN},
  };
  for (const auto& c : cases) EXPECT_EQ(saturating_add(c.a, c.b), c.expected) << c.a << " + " << c.b;
}

TEST(Numbers, OneDecimalRoundsTheExactBinaryValue) {
  // The stored value decides, not the decimal typed: 0.35 lies just below and gives 0.3, 0.05 just
  // above and gives 0.1. 0.25 is stored exactly, a true tie, and goes to the even 0.2.
  struct Case { double in; const char* expected; };
  const Case cases[] = {
      {0.25, "0.2"}, {0.35, "0.3"}, {2.5, "2.5"},    {-0.04, "-0.0"}, {0.05, "0.1"},
      {0.15, "0.1"}, {1.45, "1.4"}, {2.675, "2.7"},  {-1.25, "-1.2"}, {1e20, "100000000000000000000.0"},
  };
  for (const auto& c : cases) EXPECT_EQ(one_decimal(c.in), c.expected) << c.in;
}

TEST(Numbers, ASharePercentReadsWholeOnlyWhenWholeAndNothingOnlyWhenNothing) {
  // 2275 of 2276 is 99.956 percent and would round to 100.0, but shows 99.9; 1 of 3000 is 0.03 and
  // shows 0.1, or 1 as a whole percent. 2001 of 2000 is likewise kept off 100 from above. A whole
  // of 0 gives 0.
  struct Case { std::int64_t part, whole; double one; std::int64_t whole_percent; };
  const Case cases[] = {
      {2275, 2276, 99.9, 99}, {2431, 2432, 99.9, 99}, {1, 3000, 0.1, 1},  {0, 10, 0.0, 0},
      {10, 10, 100.0, 100},   {1, 3, 33.3, 33},       {2, 3, 66.7, 67},    {1, 8, 12.5, 12},
      {0, 0, 0.0, 0},         {5, 0, 0.0, 0},         {12, 10, 120.0, 120}, {199, 200, 99.5, 99},
      {2001, 2000, 100.1, 101},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(share_percent_one(c.part, c.whole), c.one) << c.part << " of " << c.whole;
    EXPECT_EQ(share_percent(c.part, c.whole), c.whole_percent) << c.part << " of " << c.whole;
  }
}

TEST(Numbers, ShortestRoundTripText) {
  // Plain digits serve from 0.0001 up to below 1e16, with ".0" added to whole values; outside that
  // range the exponent has a sign and at least two digits. Comparing text lets nan and -0.0 be
  // checked like the rest.
  struct Case { double in; const char* expected; };
  const Case cases[] = {
      {100.0, "100.0"},
      {0.1, "0.1"},
      {0.0001, "0.0001"},
      {1e-05, "1e-05"},
      {1e16, "1e+16"},
      {1e15, "1000000000000000.0"},
      {9999999999999998.0, "9999999999999998.0"},
      {123456789012345678.0, "1.2345678901234568e+17"},
      {1.5e300, "1.5e+300"},
      {1e22, "1e+22"},
      {2.5e-7, "2.5e-07"},
      {-1e-4, "-0.0001"},
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {1.0 / 3.0, "0.3333333333333333"},
      {0.1 + 0.2, "0.30000000000000004"},
      {12345.678, "12345.678"},
      {5e-324, "5e-324"},
      {1.7976931348623157e308, "1.7976931348623157e+308"},
      {std::numeric_limits<double>::infinity(), "inf"},
      {-std::numeric_limits<double>::infinity(), "-inf"},
      {std::nan(""), "nan"},
  };
  for (const auto& c : cases) EXPECT_EQ(shortest(c.in), c.expected) << c.expected;
}

}  // namespace numbers_test
