/*
 * Checks how the filter's choices are built from school data: groups gives, for one view, pairs of
 * a heading key and its entries, and entries flattens them into one list. Two helpers build
 * immutable shared records holding just the fields the tests compare.
 */
#include "ui/views/timetable/entity_filter_logic.hpp"

#include <gtest/gtest.h>

#include <memory>

#include "ui/matrix/view_logic.hpp"

namespace ui::views::entity_filter_logic {
namespace entity_filter_logic_test {

namespace vm = ui::matrix::view_logic;

core::Ref<core::Section> section(std::string id, core::Level level, std::string short_name = {}) {
  core::Section s;
  s.id = std::move(id);
  s.level = level;
  s.short_name = std::move(short_name);
  return std::make_shared<const core::Section>(std::move(s));
}

core::Ref<core::Teacher> teacher(std::string id, std::string name) {
  core::Teacher t;
  t.id = std::move(id);
  t.name = std::move(name);
  return std::make_shared<const core::Teacher>(std::move(t));
}

TEST(EntityFilterModel, GradesAreGroupedByLevelInTheOrderFirstMet) {
  core::SchoolData data;
  // The primary section stands between two upper secondary ones, so joining neighbours alone would
  // give three groups. Two are expected, upper secondary first because 11A is met first.
  data.sections = {section("11A", core::Level::UPPER_SECONDARY), section("1A", core::Level::PRIMARY, "1st A"),
                   section("11B", core::Level::UPPER_SECONDARY)};
  const auto g = groups(data, vm::BY_GRADE);
  ASSERT_EQ(g.size(), 2u);
  EXPECT_EQ(g[0].first, "level.upper_secondary");
  EXPECT_EQ(g[0].second, (std::vector<Entry>{{"11A", "11A"}, {"11B", "11B"}}));
  EXPECT_EQ(g[1].first, "level.primary");
  ASSERT_EQ(g[1].second.size(), 1u);
  EXPECT_EQ(g[1].second[0].first, "1A");
  EXPECT_NE(g[1].second[0].second.find("1st A"), std::string::npos);
  EXPECT_EQ(entries(g).size(), 3u);
}

TEST(EntityFilterModel, TeachersAreOneGroupByNameThenId) {
  core::SchoolData data;
  // T9 stands before T1 here, so the result shows that equal names are ordered by id rather than
  // left as stored.
  data.teachers = {teacher("T9", "Ana"), teacher("T2", "Bea"), teacher("T1", "Ana")};
  const auto g = groups(data, vm::BY_TEACHER);
  ASSERT_EQ(g.size(), 1u);
  EXPECT_EQ(g[0].first, "");
  EXPECT_EQ(g[0].second, (std::vector<Entry>{{"T1", "Ana"}, {"T9", "Ana"}, {"T2", "Bea"}}));
  EXPECT_TRUE(entries(groups(core::SchoolData{}, vm::BY_CLASSROOM)).empty());
}

}  // namespace entity_filter_logic_test
}  // namespace ui::views::entity_filter_logic
