// The level-groups dialog without a display: the numbers offered, the numbers preselected and the
// grouping the chosen numbers make.
#include "ui/views/school_day/level_groups_logic.hpp"

#include <gtest/gtest.h>

#include "core/i18n/i18n.hpp"

namespace level_groups_logic_test {

namespace lg = ui::views::level_groups;
using core::Level;

constexpr Level GROUP_PRE = Level::PREPRIMARY, GROUP_PRI = Level::PRIMARY, GROUP_LOW = Level::LOWER_SECONDARY,
                GROUP_UP = Level::UPPER_SECONDARY;

TEST(LevelGroupsLogic, OptionsNumberEveryLevelAlone) {
  core::i18n::set_language("en");
  const auto three = lg::options(3);
  ASSERT_EQ(three.size(), 3u);
  EXPECT_EQ(three[0].first, "1");
  EXPECT_EQ(three[2], (std::pair<std::string, std::string>{"3", core::i18n::t("school_day.groups.group", {{"number", std::int64_t{3}}})}));
  EXPECT_TRUE(lg::options(0).empty());
}

TEST(LevelGroupsLogic, PreselectionFollowsTheCurrentGrouping) {
  const lg::Levels levels{GROUP_PRE, GROUP_PRI, GROUP_LOW};
  // Unnamed levels start in group 1; a level named twice takes the later group; levels not
  // offered are passed over.
  EXPECT_EQ(lg::preselected(levels, {{GROUP_PRI, GROUP_UP}, {GROUP_LOW}}), (std::vector<int>{1, 1, 2}));
  EXPECT_EQ(lg::preselected(levels, {{GROUP_PRE}, {GROUP_PRE, GROUP_LOW}, {GROUP_PRI}}), (std::vector<int>{2, 3, 2}));
  // More groups than levels: a number beyond the options (the field then shows the first).
  EXPECT_EQ(lg::preselected({GROUP_PRI}, {{GROUP_PRE}, {GROUP_LOW}, {GROUP_PRI}}), std::vector<int>{3});
  EXPECT_TRUE(lg::preselected({}, {{GROUP_PRI}}).empty());
}

TEST(LevelGroupsLogic, GroupsFollowTheNumbersInAscendingOrder) {
  const lg::Levels levels{GROUP_PRE, GROUP_PRI, GROUP_LOW, GROUP_UP};
  struct Case {
    const char* what;
    std::vector<std::optional<std::string>> values;
    lg::Grouping expected;
  };
  const Case cases[] = {
      {"unchanged", {"1", "1", "2", "3"}, {{GROUP_PRE, GROUP_PRI}, {GROUP_LOW}, {GROUP_UP}}},
      {"numbers 2 and 4 only", {"4", "2", "4", "2"}, {{GROUP_PRI, GROUP_UP}, {GROUP_PRE, GROUP_LOW}}},
      {"all together", {"1", "1", "1", "1"}, {{GROUP_PRE, GROUP_PRI, GROUP_LOW, GROUP_UP}}},
      {"each alone, backwards", {"4", "3", "2", "1"}, {{GROUP_UP}, {GROUP_LOW}, {GROUP_PRI}, {GROUP_PRE}}},
      {"no value", {"1", std::nullopt, "2", "1"}, {{GROUP_PRE, GROUP_UP}, {GROUP_LOW}}},
  };
  for (const Case& c : cases) EXPECT_EQ(lg::grouping(levels, c.values), c.expected) << c.what;
  EXPECT_TRUE(lg::grouping({}, {}).empty());
  // Accepting the preselection unchanged gives the current grouping back.
  const lg::Grouping current{{GROUP_PRI, GROUP_LOW}, {GROUP_PRE}, {GROUP_UP}};
  std::vector<std::optional<std::string>> values;
  for (int n : lg::preselected(levels, current)) values.push_back(std::to_string(n));
  EXPECT_EQ(lg::grouping(levels, values), (lg::Grouping{{GROUP_PRI, GROUP_LOW}, {GROUP_PRE}, {GROUP_UP}}));
}

}  // namespace level_groups_logic_test
