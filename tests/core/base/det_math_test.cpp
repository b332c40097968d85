/*
 * Holds a deterministic exp to exact bits, first against a short table of values and then against
 * a Python program run as a separate process. Doubles are compared through their hexadecimal text,
 * so a difference in the last bit fails. Arguments go out and results come back as raw doubles in
 * two files of a temporary folder.
 */
#include "core/base/det_math.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "core/base/rng.hpp"
#include "tests/support/support.hpp"

namespace det_math_test {

using core::det_math::exp;

// The %a form writes a double without rounding, and it tells -0.0 from 0.0, which == would not.
std::string hex(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%a", v);
  return buf;
}

TEST(DetMath, ExpTestVectorsBitExact) {
  struct Case { double x; const char* expected; };
  const Case cases[] = {
      {0.0, "1.0"},
      {-0.0, "1.0"},
      {-700.0, "9.859676543759277e-305"},
      {std::nextafter(-700.0, -1000.0), "0.0"},
      {-0.6931471805599453, "0.5"},
      {-0.34657359027997264, "0.7071067811865477"},  // x / ln 2 is exactly -0.5: rounds away from zero
      {-1.0, "0.3678794411714424"},                   // the correctly rounded value ends in ...233
      {-2.0, "0.13533528323661267"},
      {-10.0, "4.539992976248483e-05"},
      {1.0, "2.7182818284590446"},
      {-std::numeric_limits<double>::infinity(), "0.0"},
  };
  for (const auto& c : cases) EXPECT_EQ(hex(exp(c.x)), hex(std::strtod(c.expected, nullptr))) << c.x;
}

// The largest finite double is about e^709.78, so 709.7 still has a result and 709.9 has none.
TEST(DetMath, ExpRefusesWhatItCannotReduce) {
  EXPECT_THROW(exp(std::nan("")), std::domain_error);
  EXPECT_THROW(exp(std::numeric_limits<double>::infinity()), std::domain_error);
  EXPECT_THROW(exp(709.9), std::overflow_error);
  EXPECT_THROW(exp(1e300), std::overflow_error);
  EXPECT_NO_THROW(exp(709.7));
}

// Each product is rounded, so the end value depends on multiplying step by step; computing the
// power in one go need not give these bits.
TEST(DetMath, CoolingScheduleReachesTheFloorAfter199Steps) {
  double t = core::det_math::T_START;
  for (int i = 0; i < 198; ++i) t *= core::det_math::COOLING_RATIO;
  EXPECT_GT(t, core::det_math::T_END);
  t *= core::det_math::COOLING_RATIO;
  EXPECT_EQ(hex(t), hex(0.04999999999999997));
}

// The same algorithm written independently in Python (whose floats are IEEE doubles with each
// operation rounded on its own) must give the same bits for every argument.
const char* const ORACLE = R"(
import array, math, sys
LN2 = 0.6931471805599453
def dexp(x):
    if x == 0.0:
        return 1.0
    if x < -700.0:
        return 0.0
    q = x / LN2
    k = int(q - 0.5) if x < 0 else int(q + 0.5)
    r = x - k * LN2
    term = 1.0
    total = 1.0
    for n in range(1, 15):
        term = term * (r / n)
        total = total + term
    return math.ldexp(total, k)
xs = array.array('d')
with open(sys.argv[1], 'rb') as f:
    xs.frombytes(f.read())
ys = array.array('d', (dexp(x) for x in xs))
with open(sys.argv[2], 'wb') as f:
    f.write(ys.tobytes())
)";

// The oracle picks k by truncating after moving half a step away from zero: -0.34657359027997264 /
// LN2 is -0.5, less 0.5 is -1, so k = -1 and r is about +0.3466. The function returns void because
// the ASSERT macros leave it with a plain return.
void compare_with_oracle(std::size_t count) {
  std::vector<double> xs = {-750.0, -700.0, std::nextafter(-700.0, -1000.0), std::nextafter(-700.0, 0.0),
                            -0.34657359027997264, -0.6931471805599453, -5e-324, 0.0};
  core::Rng rng(6104);
  while (xs.size() < count) {
    // The half-way arguments stay above the cut at -700: u = 0.25 gives -250.5 * LN2, and even
    // -999.5 * LN2 is about -692.8.
    const double u = rng.unit();
    // Mostly uniform over [-750, 0], with a share of small and of half-way arguments.
    if (xs.size() % 10 == 0)
      xs.push_back(-u * 1e-3);
    else if (xs.size() % 10 == 1)
      xs.push_back(-(std::floor(u * 1000.0) + 0.5) * core::det_math::LN2);
    else
      xs.push_back(-750.0 * u);
  }
  test_support::TempDir dir;
  std::string bytes(reinterpret_cast<const char*>(xs.data()), xs.size() * sizeof(double));
  test_support::write_file(dir / "in.bin", bytes);
  const auto r = test_support::run_python(ORACLE, {(dir / "in.bin").string(), (dir / "out.bin").string()});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string out = test_support::read_file(dir / "out.bin");
  // Equal sizes keep every memcpy below inside the output.
  ASSERT_EQ(out.size(), bytes.size());
  std::size_t mismatches = 0;
  for (std::size_t i = 0; i < xs.size(); ++i) {
    double expected;
    std::memcpy(&expected, out.data() + i * sizeof(double), sizeof(double));
    const double got = exp(xs[i]);
    // The count goes up for each mismatch, while the && lets just the first five be printed.
    if (hex(got) != hex(expected) && ++mismatches <= 5)
      ADD_FAILURE() << "exp(" << hex(xs[i]) << ") = " << hex(got) << ", oracle " << hex(expected);
  }
  EXPECT_EQ(mismatches, 0u);
}

TEST(DetMath, MatchesAnIndependentImplementation) { compare_with_oracle(20'000); }

TEST(DetMathSlow, MillionArgumentsMatchAnIndependentImplementation) { compare_with_oracle(1'000'000); }

}  // namespace det_math_test
