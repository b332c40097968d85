#pragma once
// The sample schools' own generator: MT19937 seeded from an integer through the key array
// (its 32-bit words, least significant first), one uniform draw from two 32-bit outputs.
// It is separate from core::Rng so that the samples always come out the same.
#include <array>
#include <cstdint>

namespace core {

class SampleRandom {
 public:
  explicit SampleRandom(std::uint64_t seed);

  std::uint32_t next_u32();
  // Uniform in [0, 1): ((a >> 5) * 2^26 + (b >> 6)) / 2^53.
  double random();
  // An index in [0, n): min(n - 1, floor(random() * n)), one draw every time (also for n == 1).
  int pick(int n);

 private:
  std::array<std::uint32_t, 624> mt_{};
  int index_ = 624;
};

}  // namespace core
