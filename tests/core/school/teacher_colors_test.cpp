/*
 * Checks that a teacher's colour is the teacher's own or else a palette colour chosen by position
 * in the list. The palette has 16 entries, and positions outside it wrap in both directions.
 */
#include "core/school/teacher_colors.hpp"

#include <gtest/gtest.h>

namespace teacher_colors_test {

using namespace core;
namespace tc = core::teacher_colors;

Ref<Teacher> teacher(std::string id, std::optional<std::string> colour = std::nullopt) {
  return make_ref(Teacher{.id = std::move(id), .name = "N", .abbreviation = "N", .color_hex = std::move(colour)});
}

TEST(TeacherColors, DefaultColourWrapsAroundThePalette) {
  struct Case { std::int64_t index; const char* expected; };
  // Negative positions use a floor modulo: -1 and -17 both land on entry 15. The plain C++
  // remainder would give -1 for both.
  const Case cases[] = {{0, "#2563EB"}, {1, "#F59E0B"}, {15, "#A855F7"}, {16, "#2563EB"},
                        {17, "#F59E0B"}, {-1, "#A855F7"}, {-16, "#2563EB"}, {-17, "#A855F7"}};
  for (const auto& c : cases) EXPECT_EQ(tc::default_color(c.index), c.expected) << c.index;
}

TEST(TeacherColors, OwnColourElseDefaultOfPosition) {
  EXPECT_TRUE(tc::colors({}).empty());
  const auto got = tc::colors({teacher("T1"), teacher("T2", "#123ABC"), teacher("T3"), teacher("T4", "")});
  EXPECT_EQ(got.keys(), (std::vector<std::string>{"T1", "T2", "T3", "T4"}));
  EXPECT_EQ(got.at("T1"), "#2563EB");
  EXPECT_EQ(got.at("T2"), "#123ABC");
  // Teachers with a colour of their own still use up a position, so T3 gets entry 2 and not entry
  // 1.
  EXPECT_EQ(got.at("T3"), "#10B981");
  EXPECT_EQ(got.at("T4"), "#EF4444");  // an empty colour counts as none

  // A repeated id keeps its first place and takes the later teacher's colour.
  const auto dup = tc::colors({teacher("A"), teacher("B"), teacher("A")});
  EXPECT_EQ(dup.keys(), (std::vector<std::string>{"A", "B"}));
  // The second A stands at position 2, hence entry 2.
  EXPECT_EQ(dup.at("A"), "#10B981");
}

}  // namespace teacher_colors_test
