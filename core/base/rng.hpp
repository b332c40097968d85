#pragma once
// The program's one pseudo-random generator: xoshiro256** seeded through splitmix64.
// Its output is pinned by a golden-sequence test: changing it changes every stored seed's timetable.
#include <array>
#include <cstdint>

namespace core {

class Rng {
 public:
  using State = std::array<std::uint64_t, 4>;

  explicit Rng(std::uint64_t seed = 0) { reseed(seed); }

  void reseed(std::uint64_t seed);

  std::uint64_t next_u64();
  // Uniform in [0, 1): the top 53 bits times 2^-53.
  double unit() { return static_cast<double>(next_u64() >> 11) * 0x1.0p-53; }
  // Uniform in [0, n), unbiased (Lemire's method); always advances the generator. n must be > 0.
  std::uint64_t below(std::uint64_t n);
  // Uniform in [lo, hi], both included; hi >= lo.
  std::int64_t between(std::int64_t lo, std::int64_t hi);

  State state() const { return s_; }
  void restore(const State& state) { s_ = state; }

 private:
  State s_{};
};

// A fresh seed for a new run: 31 bits from std::random_device.
std::uint32_t new_seed();

}  // namespace core
