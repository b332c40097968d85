#include "core/base/similarity.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/base/text.hpp"
#include "tests/support/support.hpp"

namespace similarity_test {

using core::similarity::ratio;

// Texts over a small alphabet (so that many equally long common runs compete) with ß, accented and
// plain letters, capitals and digits.
std::vector<std::pair<std::string, std::string>> generated_pairs() {
  const std::vector<std::string> alphabet{"a", "b", "ß", "s", "é", "e", "1", "2", "A", "ñ"};
  std::uint64_t state = 0x9E3779B97F4A7C15u;
  const auto next = [&](std::uint64_t bound) {
    state = state * 6364136223846793005u + 1442695040888963407u;
    return (state >> 33) % bound;
  };
  const auto word = [&](std::uint64_t max_length, std::uint64_t letters) {
    std::string out;
    for (std::uint64_t n = next(max_length + 1); n > 0; --n) out += alphabet[next(letters)];
    return out;
  };
  std::vector<std::pair<std::string, std::string>> out;
  for (int i = 0; i < 300; ++i) out.emplace_back(word(10, 3 + i % 8), word(10, 3 + i % 8));
  // Longer than the length from which a matcher might start ignoring frequent characters.
  for (int i = 0; i < 4; ++i) out.emplace_back(word(260, 4) + std::string(210, 'a'), word(260, 4) + std::string(205, 'a'));
  return out;
}

TEST(Similarity, EqualsPythonsSequenceMatcherWithoutJunk) {
  const auto pairs = generated_pairs();
  nlohmann::json input = nlohmann::json::array();
  for (const auto& [a, b] : pairs) input.push_back({a, b});
  test_support::TempDir tmp;
  test_support::write_file(tmp / "pairs.json", input.dump());
  const auto r = test_support::run_python(R"(
import difflib, json, sys
pairs = json.load(open(sys.argv[1], encoding="utf-8"))
print(json.dumps([difflib.SequenceMatcher(None, a, b, autojunk=False).ratio() for a, b in pairs]))
)",
                                          {(tmp / "pairs.json").string()});
  ASSERT_EQ(r.status, 0) << r.err;
  const auto expected = nlohmann::json::parse(r.out);
  ASSERT_EQ(expected.size(), pairs.size());
  for (std::size_t i = 0; i < pairs.size(); ++i)
    EXPECT_EQ(ratio(pairs[i].first, pairs[i].second), expected[i].get<double>())
        << "\"" << pairs[i].first << "\" / \"" << pairs[i].second << "\"";
}

TEST(Similarity, CountsCodePointsNotBytes) {
  struct Case { const char* a; const char* b; double expected; };
  const Case cases[] = {
      {"", "", 1.0},
      {"abc", "", 0.0},
      {"abc", "xyz", 0.0},
      {"Straße", "Straße", 1.0},
      {"ß", "ss", 0.0},        // one code point against two: nothing shared
      {"é", "e", 0.0},         // composed é is not e
      {"ñandú", "nandu", 0.6},  // "and" shared: 2 * 3 / 10
      {"abcd", "bcde", 0.75},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(ratio(c.a, c.b), c.expected) << c.a << " / " << c.b;
  // The longest run ("ab") is matched first and the rest around it, so the "x" between them stays apart.
  EXPECT_EQ(core::similarity::matching_characters(U"abxcd", U"cdxab"), 2u);
}

}  // namespace similarity_test
