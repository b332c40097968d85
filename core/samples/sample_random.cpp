/*
 * Expands an integer seed into the 624-word state of the generator, refills that state in place
 * whenever its words are used up, and turns the words into doubles and indices. Every draw
 * advances the same state, so the order and number of calls decide all later results.
 */
#include "core/samples/sample_random.hpp"

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace core {

namespace {
constexpr int N = 624;
constexpr int M = 397;
constexpr std::uint32_t MATRIX_A = 0x9908b0dfu;
constexpr std::uint32_t UPPER = 0x80000000u;
constexpr std::uint32_t LOWER = 0x7fffffffu;
}  // namespace

SampleRandom::SampleRandom(std::uint64_t seed) {
  std::vector<std::uint32_t> key;
  // Runs at least once, so seed 0 still gives a key of one word, {0}, for the mixing below to
  // index.
  do {
    key.push_back(static_cast<std::uint32_t>(seed & 0xffffffffu));
    seed >>= 32;
  } while (seed != 0);

  // init_genrand(19650218)
  mt_[0] = 19650218u;
  for (int i = 1; i < N; ++i)
    mt_[i] = 1812433253u * (mt_[i - 1] ^ (mt_[i - 1] >> 30)) + static_cast<std::uint32_t>(i);
  // init_by_array(key)
  int i = 1, j = 0;
  const int key_length = static_cast<int>(key.size());
  for (int k = std::max(N, key_length); k > 0; --k) {
    mt_[i] = (mt_[i] ^ ((mt_[i - 1] ^ (mt_[i - 1] >> 30)) * 1664525u)) + key[j] + static_cast<std::uint32_t>(j);
    ++i;
    ++j;
    if (i >= N) {
      mt_[0] = mt_[N - 1];
      i = 1;
    }
    if (j >= key_length) j = 0;
  }
  for (int k = N - 1; k > 0; --k) {
    mt_[i] = (mt_[i] ^ ((mt_[i - 1] ^ (mt_[i - 1] >> 30)) * 1566083941u)) - static_cast<std::uint32_t>(i);
    ++i;
    if (i >= N) {
      mt_[0] = mt_[N - 1];
      i = 1;
    }
  }
  mt_[0] = 0x80000000u;
  index_ = N;
}

std::uint32_t SampleRandom::next_u32() {
  if (index_ >= N) {
    for (int k = 0; k < N; ++k) {
      const std::uint32_t y = (mt_[k] & UPPER) | (mt_[(k + 1) % N] & LOWER);
      // From k = 227 on, (k + M) % N names a word already refilled in this pass, so the loop must
      // run upwards.
      mt_[k] = mt_[(k + M) % N] ^ (y >> 1) ^ ((y & 1u) ? MATRIX_A : 0u);
    }
    index_ = 0;
  }
  std::uint32_t y = mt_[index_++];
  y ^= y >> 11;
  y ^= (y << 7) & 0x9d2c5680u;
  y ^= (y << 15) & 0xefc60000u;
  y ^= y >> 18;
  return y;
}

double SampleRandom::random() {
  const std::uint32_t a = next_u32() >> 5;
  const std::uint32_t b = next_u32() >> 6;
  return (a * 67108864.0 + b) * (1.0 / 9007199254740992.0);
}

int SampleRandom::pick(int n) {
  if (n <= 0) throw std::invalid_argument("SampleRandom::pick: n must be positive");
  const double u = random();
  // The product u * n can round up to n itself; the min keeps the index in range.
  return std::min(n - 1, static_cast<int>(u * n));
}

}  // namespace core
