#include "core/school/subject_colors.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "core/base/logging.hpp"

namespace school_subject_colors_test {

namespace sc = core::subject_colors;
using Strings = std::vector<std::string>;
using Taken = std::vector<std::optional<std::string>>;

Strings first_four(std::string_view palette, std::int64_t variant = 0) { return sc::swatch(palette, 4, variant); }

TEST(SubjectColors, PalettesStepTheHueByTheGoldenAngle) {
  EXPECT_EQ(first_four("vivid"), (Strings{"#EC1313", "#13EC52", "#9213EC", "#ECD113"}));
  EXPECT_EQ(first_four("normal"), (Strings{"#C62F2F", "#2FC65B", "#872FC6", "#C6B32F"}));
  EXPECT_EQ(first_four("soft"), (Strings{"#DF9090", "#90DFA7", "#BE90DF", "#DFD590"}));
  EXPECT_EQ(first_four("normal", 1), (Strings{"#62C62F", "#2F36C6", "#C6532F", "#2FC680"}));
  EXPECT_EQ(sc::color("normal", -1), "#2F5BC6");
  // Unknown palettes, and known ones in another case, take the normal tones.
  EXPECT_EQ(first_four("pastel"), first_four("normal"));
  EXPECT_EQ(first_four("Vivid"), first_four("normal"));
  EXPECT_EQ(first_four("GRAY"), first_four("normal"));
  EXPECT_EQ(sc::DEFAULT_PALETTE, "normal");
}

TEST(SubjectColors, GreysAlternateAndWrap) {
  EXPECT_EQ(sc::swatch("gray", 10), (Strings{"#474747", "#B8B8B8", "#6B6B6B", "#DBDBDB", "#595959", "#999999",
                                             "#383838", "#C7C7C7", "#808080", "#A8A8A8"}));  // 127.5 -> 128
  EXPECT_EQ(sc::color("gray", 10), sc::color("gray", 0));
  EXPECT_EQ(sc::color("gray", 0, 1), sc::color("gray", 1, 0));
  EXPECT_EQ(sc::color("gray", -1), "#A8A8A8");
  EXPECT_EQ(sc::color("gray", -3, -9), "#808080");  // -12 is position 8
}

TEST(SubjectColors, ExtremePositionsStayExact) {
  constexpr auto MAX = std::numeric_limits<std::int64_t>::max();
  constexpr auto MIN = std::numeric_limits<std::int64_t>::min();
  // (2^63 - 1) * 2 = 2^64 - 2, which is 4 modulo 10: level 0.35.
  EXPECT_EQ(sc::color("gray", MAX, MAX), "#595959");
  // -2^63 = -9223372036854775808 is 2 modulo 10 (floor modulo): level 0.42.
  EXPECT_EQ(sc::color("gray", MIN), "#6B6B6B");
  for (const auto& c : {sc::color("normal", MAX, MAX), sc::color("soft", MIN, MIN)}) EXPECT_TRUE(sc::rgb(c)) << c;
}

TEST(SubjectColors, SwatchCounts) {
  EXPECT_EQ(sc::swatch("normal").size(), 8u);
  EXPECT_EQ(sc::swatch("normal")[7], sc::color("normal", 7));
  EXPECT_TRUE(sc::swatch("normal", 0).empty());
  EXPECT_TRUE(sc::swatch("normal", -3).empty());
}

TEST(SubjectColors, ReadsColoursAndMeasuresNearness) {
  struct Case { const char* text; std::optional<std::array<int, 3>> expected; };
  const Case cases[] = {
      {"#C62F2F", std::array{198, 47, 47}},
      {"#c62f2f", std::array{198, 47, 47}},
      {"C62F2F", std::array{198, 47, 47}},
      {"##00ff10", std::array{0, 255, 16}},
      {"#C62F2FAA", std::array{198, 47, 47}},  // only the first six digits count
      {"#C62F2", std::nullopt},
      {"#GG0000", std::nullopt},
      {"# C62F2F", std::nullopt},
      {"red", std::nullopt},
      {"###", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(sc::rgb(c.text), c.expected) << c.text;

  EXPECT_TRUE(sc::near({0, 0, 0}, {0x11, 0, 0}));    // 17 apart
  EXPECT_FALSE(sc::near({0, 0, 0}, {0x12, 0, 0}));   // exactly 18: not near
  EXPECT_TRUE(sc::near({10, 10, 10}, {20, 20, 20}));  // about 17.3
  EXPECT_FALSE(sc::near({0, 0, 0}, {11, 11, 11}));    // about 19.05
}

TEST(SubjectColors, AssignInNameOrderAvoidingTakenColours) {
  EXPECT_TRUE(sc::assign({}, {}).empty());

  const auto three = sc::assign({{"a", "Math"}, {"b", "art"}, {"c", "Biology"}}, {});
  EXPECT_EQ(three.keys(), (Strings{"b", "c", "a"}));
  EXPECT_EQ(three.at("b"), "#C62F2F");
  EXPECT_EQ(three.at("c"), "#2FC65B");
  EXPECT_EQ(three.at("a"), "#872FC6");

  // Taken colours: identical or near ones are passed over; case does not matter; absent and empty
  // entries are ignored.
  EXPECT_EQ(sc::assign({{"m", "Math"}}, {"#C62F2F"}).at("m"), "#2FC65B");
  EXPECT_EQ(sc::assign({{"m", "Math"}}, {"#c62f2f", std::nullopt, ""}).at("m"), "#2FC65B");
  EXPECT_EQ(sc::assign({{"m", "Math"}}, {"#D83F2F"}).at("m"), "#C62F2F");  // about 24 away

  // Equal names fall back to the identifier; equal pairs keep their order.
  const auto ties = sc::assign({{"z", "Art"}, {"y", "ART"}, {"x", "straße"}, {"w", "STRASSE"}}, {});
  EXPECT_EQ(ties.keys(), (Strings{"y", "z", "w", "x"}));

  // A later subject (in name order) with the same identifier replaces the colour in place.
  const auto dup = sc::assign({{"a", "Zoology"}, {"b", "Biology"}, {"a", "Art"}}, {});
  EXPECT_EQ(dup.keys(), (Strings{"a", "b"}));
  EXPECT_EQ(dup.at("a"), "#872FC6");  // the third colour given, to "Zoology"
  EXPECT_EQ(dup.at("b"), "#2FC65B");
}

TEST(SubjectColors, AssignSpendsOneProbeBudgetPerCall) {
  std::vector<sc::SubjectRef> subjects;
  for (int i = 0; i < 16; ++i) subjects.emplace_back("s" + std::to_string(i), "Subject " + std::string(1, char('a' + i)));
  const auto soft = sc::assign(subjects, {}, "soft");
  Strings expected;
  for (int i = 0; i <= 12; ++i) expected.push_back(sc::color("soft", i));
  for (int i : {47, 48, 49}) expected.push_back(sc::color("soft", i));
  Strings got;
  for (const auto& [id, colour] : soft) got.push_back(colour);
  EXPECT_EQ(got, expected);

  // All ten greys taken: the budget (1 + 10) * 4 + 40 = 84 runs out, then position 84 untested.
  Taken greys;
  for (const auto& g : sc::swatch("gray", 10)) greys.push_back(g);
  EXPECT_EQ(sc::assign({{"m", "Math"}}, greys, "gray").at("m"), "#595959");
  // Two subjects: budget 88 is spent by the first, the second takes the next position.
  const auto two = sc::assign({{"m", "Math"}, {"a", "Art"}}, greys, "gray");
  EXPECT_EQ(two.at("a"), sc::color("gray", 88));
  EXPECT_EQ(two.at("m"), sc::color("gray", 89));

  const auto varied = sc::assign({{"m", "Math"}}, {}, "vivid", 2);
  EXPECT_EQ(varied.at("m"), sc::color("vivid", 0, 2));
}

TEST(SubjectColors, AssignSkipsTakenEntriesThatAreNoColours) {
  core::logging::Capture capture;
  core::logging::set_stderr_enabled(false);
  const auto got = sc::assign({{"m", "Math"}, {"a", "Art"}}, {"red", "#C62F2F", "#12345", "#GG0000"});
  core::logging::set_stderr_enabled(true);
  EXPECT_EQ(got, sc::assign({{"m", "Math"}, {"a", "Art"}}, {"#C62F2F"}));
  EXPECT_EQ(capture.count("not a colour", "core.subject_colors"), 3);
}

}  // namespace school_subject_colors_test
