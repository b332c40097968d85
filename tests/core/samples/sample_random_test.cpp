/*
 * Pins the random generator to known double draws, to raw 32-bit words and to a live Python run,
 * so that figures derived from a seed stay reproducible. Doubles are compared exactly, without a
 * tolerance, because one differing bit already means another stream or conversion.
 */
#include "core/samples/sample_random.hpp"

#include <gtest/gtest.h>

#include <sstream>

#include "tests/support/support.hpp"

namespace sample_random_test {

TEST(SampleRandom, FirstDrawsMatchTheReferenceGenerator) {
  struct Case { std::uint64_t seed; std::vector<double> draws; };
  const Case cases[] = {
      {20261013, {0.6103322316492847, 0.19336748551492167, 0.8790882301236017}},
      {20261011, {0.4918515708045137, 0.4957538123280337, 0.27893327962494785}},
      {1, {0.13436424411240122}},
  };
  for (const auto& c : cases) {
    core::SampleRandom rng(c.seed);
    for (double d : c.draws) EXPECT_EQ(rng.random(), d) << c.seed;
  }
  core::SampleRandom raw(20261013);
  // random() joins two such words into one double, so this one fixes the leading digits:
  // 2621356976 / 2^32 is about 0.61033, the first draw listed for this seed.
  EXPECT_EQ(raw.next_u32(), 2621356976u);
  EXPECT_EQ(raw.next_u32(), 1963387146u);
}

TEST(SampleRandom, AgreesWithPythonOnLongRunsAndBigSeeds) {
  // Python's random.Random(n).random() is the same generator: an independent oracle.
  for (std::uint64_t seed : {0ull, 20261014ull, 4294967296ull + 7, 18446744073709551615ull}) {
    std::ostringstream script;
    // repr prints enough digits for std::stod to get back the identical double.
    script << "import random\nr=random.Random(" << seed << ")\nprint('\\n'.join(repr(r.random()) for _ in range(1000)))";
    auto py = test_support::run_python(script.str());
    ASSERT_EQ(py.status, 0) << py.err;
    std::istringstream lines(py.out);
    core::SampleRandom rng(seed);
    std::string line;
    int n = 0;
    while (std::getline(lines, line)) {
      ASSERT_EQ(rng.random(), std::stod(line)) << "seed " << seed << " draw " << n;
      ++n;
    }
    // Without this count, empty or cut-off output would pass the loop unnoticed.
    EXPECT_EQ(n, 1000);
  }
}

TEST(SampleRandom, PickDrawsOnceEvenForOneChoice) {
  core::SampleRandom a(5), b(5);
  EXPECT_EQ(a.pick(1), 0);
  b.random();
  EXPECT_EQ(a.random(), b.random());
  core::SampleRandom c(20261013);
  EXPECT_EQ(c.pick(10), 6);  // floor(0.61033 * 10)
  EXPECT_EQ(c.pick(10), 1);
  EXPECT_THROW(c.pick(0), std::invalid_argument);
}

}  // namespace sample_random_test
