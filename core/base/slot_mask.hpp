#pragma once
// A set of week slots as a fixed 256-bit mask (four 64-bit words, no allocation).
#include <array>
#include <bit>
#include <cassert>
#include <cstdint>

namespace core {

inline constexpr int MAX_SLOTS = 256;     // days x rows of a day, breaks included
inline constexpr int MAX_DAY_ROWS = 64;   // rows of one day; a day mask is one uint64_t

class SlotMask {
 public:
  static constexpr int BITS = MAX_SLOTS;
  static constexpr int WORDS = BITS / 64;

  constexpr SlotMask() = default;

  // Slots [first, last) set.
  static constexpr SlotMask range(int first, int last) {
    SlotMask m;
    for (int i = first < 0 ? 0 : first; i < last && i < BITS; ++i) m.set(i);
    return m;
  }
  // The mask of `bits` placed at `offset`: bit i of `bits` becomes slot offset + i.
  static constexpr SlotMask from_word(std::uint64_t bits, int offset) {
    SlotMask m;
    m.w_[0] = bits;
    return m << offset;
  }

  constexpr bool test(int i) const {
    assert(i >= 0 && i < BITS);
    return (w_[i >> 6] >> (i & 63)) & 1u;
  }
  constexpr void set(int i) {
    assert(i >= 0 && i < BITS);
    w_[i >> 6] |= std::uint64_t{1} << (i & 63);
  }
  constexpr void reset(int i) {
    assert(i >= 0 && i < BITS);
    w_[i >> 6] &= ~(std::uint64_t{1} << (i & 63));
  }
  constexpr void assign(int i, bool on) { on ? set(i) : reset(i); }

  constexpr bool any() const { return (w_[0] | w_[1] | w_[2] | w_[3]) != 0; }
  constexpr bool none() const { return !any(); }
  constexpr int count() const {
    return std::popcount(w_[0]) + std::popcount(w_[1]) + std::popcount(w_[2]) + std::popcount(w_[3]);
  }
  // Lowest set slot, or -1.
  constexpr int first() const {
    for (int k = 0; k < WORDS; ++k)
      if (w_[k]) return k * 64 + std::countr_zero(w_[k]);
    return -1;
  }
  // Lowest set slot greater than i, or -1.
  constexpr int next(int i) const {
    int j = i + 1;
    if (j >= BITS) return -1;
    int k = j >> 6;
    std::uint64_t word = w_[k] & (~std::uint64_t{0} << (j & 63));
    while (true) {
      if (word) return k * 64 + std::countr_zero(word);
      if (++k >= WORDS) return -1;
      word = w_[k];
    }
  }
  // Calls f(slot) for every set slot in ascending order.
  template <class F>
  constexpr void for_each(F&& f) const {
    for (int k = 0; k < WORDS; ++k) {
      std::uint64_t word = w_[k];
      while (word) {
        f(k * 64 + std::countr_zero(word));
        word &= word - 1;
      }
    }
  }
  constexpr bool intersects(const SlotMask& o) const {
    return ((w_[0] & o.w_[0]) | (w_[1] & o.w_[1]) | (w_[2] & o.w_[2]) | (w_[3] & o.w_[3])) != 0;
  }
  // Bits [offset, offset + 64) as one word.
  constexpr std::uint64_t extract(int offset) const { return (*this >> offset).w_[0]; }

  constexpr std::uint64_t word(int k) const { return w_[k]; }
  constexpr void set_word(int k, std::uint64_t v) { w_[k] = v; }

  constexpr SlotMask& operator|=(const SlotMask& o) {
    for (int k = 0; k < WORDS; ++k) w_[k] |= o.w_[k];
    return *this;
  }
  constexpr SlotMask& operator&=(const SlotMask& o) {
    for (int k = 0; k < WORDS; ++k) w_[k] &= o.w_[k];
    return *this;
  }
  constexpr SlotMask& operator^=(const SlotMask& o) {
    for (int k = 0; k < WORDS; ++k) w_[k] ^= o.w_[k];
    return *this;
  }
  // Removes the slots of o.
  constexpr SlotMask& subtract(const SlotMask& o) {
    for (int k = 0; k < WORDS; ++k) w_[k] &= ~o.w_[k];
    return *this;
  }
  friend constexpr SlotMask operator|(SlotMask a, const SlotMask& b) { return a |= b; }
  friend constexpr SlotMask operator&(SlotMask a, const SlotMask& b) { return a &= b; }
  friend constexpr SlotMask operator^(SlotMask a, const SlotMask& b) { return a ^= b; }
  friend constexpr SlotMask operator-(SlotMask a, const SlotMask& b) { return a.subtract(b); }
  constexpr SlotMask operator~() const {
    SlotMask m;
    for (int k = 0; k < WORDS; ++k) m.w_[k] = ~w_[k];
    return m;
  }
  // Shifts carry across words; bits shifted past either end are lost.
  constexpr SlotMask operator<<(int n) const {
    SlotMask m;
    if (n <= 0) return n == 0 ? *this : *this >> -n;
    if (n >= BITS) return m;
    const int words = n >> 6, bits = n & 63;
    for (int k = WORDS - 1; k >= words; --k) {
      std::uint64_t v = w_[k - words] << bits;
      if (bits && k - words - 1 >= 0) v |= w_[k - words - 1] >> (64 - bits);
      m.w_[k] = v;
    }
    return m;
  }
  constexpr SlotMask operator>>(int n) const {
    SlotMask m;
    if (n <= 0) return n == 0 ? *this : *this << -n;
    if (n >= BITS) return m;
    const int words = n >> 6, bits = n & 63;
    for (int k = 0; k + words < WORDS; ++k) {
      std::uint64_t v = w_[k + words] >> bits;
      if (bits && k + words + 1 < WORDS) v |= w_[k + words + 1] << (64 - bits);
      m.w_[k] = v;
    }
    return m;
  }
  constexpr bool operator==(const SlotMask&) const = default;

 private:
  std::array<std::uint64_t, WORDS> w_{};
};

}  // namespace core
