#include "core/base/similarity.hpp"

#include <unordered_map>
#include <utility>
#include <vector>

#include "core/base/text.hpp"

namespace core::similarity {

namespace {

struct Match {
  std::size_t a = 0;
  std::size_t b = 0;
  std::size_t size = 0;
};

// The longest run a[i..i+k) == b[j..j+k) inside [alo, ahi) x [blo, bhi); of the longest, the one
// that starts earliest in a, then earliest in b. Dynamic programming over the rows of a, keeping for
// each position j of b the length of the run ending at (i, j).
Match longest_match(std::u32string_view a, std::size_t alo, std::size_t ahi,
                    const std::unordered_map<char32_t, std::vector<std::size_t>>& positions, std::size_t blo,
                    std::size_t bhi) {
  Match best{alo, blo, 0};
  std::unordered_map<std::size_t, std::size_t> run_ending;  // j -> length of the run ending at b[j]
  for (std::size_t i = alo; i < ahi; ++i) {
    std::unordered_map<std::size_t, std::size_t> next;
    const auto found = positions.find(a[i]);
    if (found != positions.end()) {
      for (const std::size_t j : found->second) {
        if (j < blo) continue;
        if (j >= bhi) break;
        std::size_t k = 1;
        if (j > 0) {
          const auto prev = run_ending.find(j - 1);
          if (prev != run_ending.end()) k = prev->second + 1;
        }
        next[j] = k;
        if (k > best.size) best = {i + 1 - k, j + 1 - k, k};
      }
    }
    run_ending = std::move(next);
  }
  return best;
}

}  // namespace

std::size_t matching_characters(std::u32string_view a, std::u32string_view b) {
  std::unordered_map<char32_t, std::vector<std::size_t>> positions;  // ascending positions in b
  for (std::size_t j = 0; j < b.size(); ++j) positions[b[j]].push_back(j);
  std::size_t total = 0;
  // The ranges still to search; the total does not depend on the order they are taken in.
  std::vector<std::pair<std::pair<std::size_t, std::size_t>, std::pair<std::size_t, std::size_t>>> pending{
      {{0, a.size()}, {0, b.size()}}};
  while (!pending.empty()) {
    const auto [ra, rb] = pending.back();
    pending.pop_back();
    const auto [alo, ahi] = ra;
    const auto [blo, bhi] = rb;
    const Match m = longest_match(a, alo, ahi, positions, blo, bhi);
    if (m.size == 0) continue;
    total += m.size;
    if (alo < m.a && blo < m.b) pending.push_back({{alo, m.a}, {blo, m.b}});
    if (m.a + m.size < ahi && m.b + m.size < bhi) pending.push_back({{m.a + m.size, ahi}, {m.b + m.size, bhi}});
  }
  return total;
}

double ratio(std::u32string_view a, std::u32string_view b) {
  const std::size_t length = a.size() + b.size();
  if (length == 0) return 1.0;
  return 2.0 * static_cast<double>(matching_characters(a, b)) / static_cast<double>(length);
}

double ratio(std::string_view a, std::string_view b) { return ratio(text::decode(a), text::decode(b)); }

}  // namespace core::similarity
