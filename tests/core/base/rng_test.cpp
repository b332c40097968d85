/*
 * Pins the generator's output and checks the draws built on it: unit, below, between and the saved
 * state. Tests that compare two generators give both the same seed, so a difference can only come
 * from how many words each has consumed. The statistical checks use fixed seeds too and therefore
 * give the same result on each run.
 */
#include "core/base/rng.hpp"

#include <gtest/gtest.h>

#include <map>

namespace rng_test {

// Pinned outputs, computed independently from the published xoshiro256** and splitmix64
// algorithms. Changing them changes the timetable of every stored seed.
TEST(Rng, GoldenSequence) {
  struct Case {
    std::uint64_t seed;
    std::vector<std::uint64_t> words;
  };
  const Case cases[] = {
      {0, {0x99ec5f36cb75f2b4ull, 0xbf6e1f784956452aull, 0x1a5f849d4933e6e0ull}},
      {20261013,
       {0x31d8f3a3cc818a78ull, 0x5c7878f6c9575a24ull, 0x720a531dfb4b2580ull, 0xaed573a6c4f4b622ull,
        0x9555b7d3ea1d1228ull}},
  };
  for (const auto& c : cases) {
    core::Rng rng(c.seed);
    for (auto w : c.words) EXPECT_EQ(rng.next_u64(), w) << "seed " << c.seed;
  }
}

TEST(Rng, UnitAndBelowMatchReference) {
  core::Rng rng(42);
  EXPECT_EQ(rng.unit(), 0.08386297105988216);
  EXPECT_EQ(rng.unit(), 0.3789802506626686);
  EXPECT_EQ(rng.unit(), 0.6800434110281394);

  core::Rng r7(7);
  const std::uint64_t expected[] = {7, 2, 8, 9, 9, 8, 0, 1, 4, 1};
  for (auto e : expected) EXPECT_EQ(r7.below(10), e);
}

TEST(Rng, BelowAlwaysAdvancesAndRejectsZero) {
  core::Rng a(7), b(7);
  // A range of one has a single possible answer, yet each call must still use up one word. Three
  // such calls therefore leave a where three next_u64 calls leave b.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(a.below(1), 0u);
  for (int i = 0; i < 3; ++i) b.next_u64();
  EXPECT_EQ(a.next_u64(), b.next_u64());
  core::Rng c(7);
  EXPECT_THROW(c.below(0), std::invalid_argument);
}

TEST(Rng, BelowIsUniformOnSmallRanges) {
  core::Rng rng(1);
  std::map<std::uint64_t, int> counts;
  const int n = 60000;
  for (int i = 0; i < n; ++i) ++counts[rng.below(6)];
  ASSERT_EQ(counts.size(), 6u);
  // Each face is expected 10000 times, give or take 1000. The standard deviation is about 91, so
  // only a real bias falls outside.
  for (const auto& [v, c] : counts) EXPECT_NEAR(c, n / 6, n / 60) << v;
}

TEST(Rng, StateSaveAndRestoreReplaysExactly) {
  core::Rng rng(99);
  rng.next_u64();
  const auto saved = rng.state();
  // Declarators are evaluated left to right, so a is the earlier word.
  const auto a = rng.next_u64(), b = rng.next_u64();
  rng.restore(saved);
  EXPECT_EQ(rng.next_u64(), a);
  EXPECT_EQ(rng.next_u64(), b);
}

TEST(Rng, BetweenCoversBothEnds) {
  core::Rng rng(3);
  bool lo = false, hi = false;
  for (int i = 0; i < 1000; ++i) {
    auto v = rng.between(-2, 2);
    ASSERT_GE(v, -2);
    ASSERT_LE(v, 2);
    lo |= v == -2;
    hi |= v == 2;
  }
  EXPECT_TRUE(lo && hi);
  EXPECT_THROW(rng.between(3, 2), std::invalid_argument);
}

TEST(Rng, NewSeedHas31Bits) {
  for (int i = 0; i < 100; ++i) EXPECT_LT(core::new_seed(), 1u << 31);
}

}  // namespace rng_test
