/*
 * Checks how school-wide and level closures in the availability list become maps from a slot (day
 * and period) to the block that closes it. Each test starts from the same week, sets its own
 * availability list and compares the resulting maps, so the position of an entry in that list is
 * part of what is tested. The maps for the school, one level and several levels are also compared
 * with each other, which pins down the entry that wins a contested slot. Teacher entries are mixed
 * in to show that they take no part.
 */
#include "core/school/school_blocks.hpp"

#include <gtest/gtest.h>

namespace school_blocks_test {

using namespace core;
using namespace core::school_blocks;

Ref<Period> period(std::string id, std::int64_t order, bool is_break = false) {
  return make_ref(Period{.id = std::move(id), .order = order, .label = "", .start_time = "", .end_time = "",
                         .is_break = is_break});
}

Ref<Availability> entry(EntityType type, std::string id, std::string day, std::string period, std::string reason = "") {
  return make_ref(Availability{.entity_type = type, .entity_id = std::move(id), .day = std::move(day),
                               .period_id = std::move(period), .reason = std::move(reason)});
}

// Monday to Friday; P1, P2, a recess R, P3.
SchoolData week() {
  SchoolData data;
  data.config.school_days = {"mon", "tue", "wed", "thu", "fri"};
  // The list order differs from the order values, so a map that simply followed the list would
  // start each day with P3 instead of P1.
  data.periods = {period("P3", 4), period("P1", 1), period("R", 3, true), period("P2", 2)};
  return data;
}

template <class V>
std::vector<Slot> slots(const SlotMap<V>& m) {
  return m.keys();
}

TEST(SchoolBlocks, WholeWeekEntryClosesSchoolDaysButNeverBreaks) {
  SchoolData data = week();
  data.availability = {entry(EntityType::SCHOOL, "*", "*", "*", "Holiday"),
                       entry(EntityType::SCHOOL, "*", "sat", "P1", "weekend"),
                       entry(EntityType::SCHOOL, "*", "mon", "R", "named break")};
  // The first entry alone yields all 15 slots. The other two add nothing, because sat is not a
  // school day and R is a break, even though they name them outright.
  const auto m = school_wide(data);
  EXPECT_EQ(m.size(), 15u);  // 5 days x 3 teaching periods
  EXPECT_TRUE(m.contains({"mon", "P1"}));
  EXPECT_FALSE(m.contains({"mon", "R"}));
  EXPECT_FALSE(m.contains({"sat", "P1"}));
  // Day by day, period by period in day order.
  EXPECT_EQ(slots(m)[0], (Slot{"mon", "P1"}));
  EXPECT_EQ(slots(m)[2], (Slot{"mon", "P3"}));
  EXPECT_EQ(slots(m)[3], (Slot{"tue", "P1"}));
  EXPECT_EQ(m.at({"fri", "P3"}), (CommonBlock{"school", "Holiday", std::nullopt}));
}

TEST(SchoolBlocks, EarliestEntryDecidesAndSchoolScopeWins) {
  SchoolData data = week();
  data.availability = {
      entry(EntityType::LEVEL, "primary", "mon", "P1", "primary assembly"),
      entry(EntityType::SCHOOL, "*", "mon", "P1", "assembly"),
      entry(EntityType::SCHOOL, "*", "mon", "*", "later"),
      entry(EntityType::LEVEL, "primary", "tue", "P2", "sport"),
      entry(EntityType::LEVEL, "primary", "tue", "P2", "sport again"),
      entry(EntityType::LEVEL, "Primary", "wed", "P1", "wrong case"),
      entry(EntityType::LEVEL, "upper_secondary", "thu", "P1", "exams"),
  };
  const auto school = school_wide(data);
  // The entry for P1 stands before the Monday wildcard, so "assembly" keeps P1 and "later" only
  // reaches P2 and P3: three slots in all.
  EXPECT_EQ(school.at({"mon", "P1"}).reason, "assembly");
  EXPECT_EQ(school.at({"mon", "P2"}).reason, "later");
  EXPECT_EQ(school.size(), 3u);

  const auto primary = for_level(data, Level::PRIMARY);
  // The primary entry comes first in the list, yet the school entry wins here. Scope is weighed
  // before position.
  EXPECT_EQ(primary.at({"mon", "P1"}), (CommonBlock{"school", "assembly", std::nullopt}));
  EXPECT_EQ(primary.at({"tue", "P2"}), (CommonBlock{"level", "sport", Level::PRIMARY}));
  EXPECT_FALSE(primary.contains({"wed", "P1"}));  // "Primary" names no level
  EXPECT_FALSE(primary.contains({"thu", "P1"}));
  // Three Monday slots from the school plus tue P2 from the level.
  EXPECT_EQ(primary.size(), 4u);
  EXPECT_EQ(for_level(data, std::nullopt), school);

  // own reads the entries of one scope only, so the level's reason for mon P1 shows up here
  // although for_level reported the school's. Without a level it reads the school's entries.
  const auto own_primary = own(data, Level::PRIMARY);
  EXPECT_EQ(own_primary.at({"mon", "P1"}), "primary assembly");
  EXPECT_EQ(own_primary.at({"tue", "P2"}), "sport");
  EXPECT_EQ(own_primary.size(), 2u);
  EXPECT_EQ(own(data, std::nullopt).at({"mon", "P1"}), "assembly");
  EXPECT_EQ(own(data, std::nullopt).size(), 3u);

  EXPECT_EQ(level_of(*data.availability[5]), std::nullopt);
  EXPECT_EQ(level_of(*data.availability[0]), Level::PRIMARY);
  EXPECT_EQ(entries(data).size(), data.availability.size());
}

TEST(SchoolBlocks, ForLevelsKeepsSlotsClosedToEveryLevel) {
  SchoolData data = week();
  data.availability = {
      entry(EntityType::TEACHER, "T1", "*", "*", "teacher"),  // never common
      entry(EntityType::LEVEL, "upper_secondary", "mon", "P1", "upper"),
      entry(EntityType::LEVEL, "primary", "mon", "P1", "primary"),
      entry(EntityType::LEVEL, "primary", "tue", "P1", "primary only"),
      entry(EntityType::SCHOOL, "*", "fri", "P3", "school"),
  };
  // A slot stays only when it is closed for both levels. tue P1 is closed for primary alone and
  // drops out, while fri P3 is closed by the school and therefore for both.
  const auto both = for_levels(data, {Level::UPPER_SECONDARY, Level::PRIMARY});
  EXPECT_EQ(both.size(), 2u);
  // Upper secondary comes first both in the argument and in the list, but the block kept is the
  // one whose level text sorts first.
  EXPECT_EQ(both.at({"mon", "P1"}), (CommonBlock{"level", "primary", Level::PRIMARY}));
  EXPECT_FALSE(both.contains({"tue", "P1"}));
  EXPECT_EQ(both.at({"fri", "P3"}).scope, "school");
  // No levels means the school-wide set, not an empty map.
  EXPECT_EQ(for_levels(data, {}), school_wide(data));
  const auto one = for_levels(data, {Level::PRIMARY});
  const auto direct = for_level(data, Level::PRIMARY);
  // Sizes and then single slots are compared, so the order of the two maps is not part of this
  // check.
  EXPECT_EQ(one.size(), direct.size());
  for (const auto& [slot, block] : direct) EXPECT_EQ(one.at(slot), block);
  // "lower_secondary" sorts before "primary", so its block is the one kept.
  data.availability.push_back(entry(EntityType::LEVEL, "lower_secondary", "mon", "P1", "lower"));
  EXPECT_EQ(for_levels(data, {Level::PRIMARY, Level::LOWER_SECONDARY}).at({"mon", "P1"}).reason, "lower");
}

TEST(SchoolBlocks, WholeDays) {
  SchoolData data = week();
  data.availability = {entry(EntityType::SCHOOL, "*", "*", "*"), entry(EntityType::LEVEL, "nonsense", "sat", "*"),
                       entry(EntityType::SCHOOL, "*", "mon", "P1"), entry(EntityType::TEACHER, "T", "mon", "*")};
  // Only school and level entries with a wildcard period count. The sat entry is kept although its
  // level is unknown and sat is no school day; mon P1 names a period and the last entry belongs to
  // a teacher.
  const auto days = whole_days(data);
  // ASSERT ends the test here on a wrong size, before days[0] and days[1] could read past the end.
  ASSERT_EQ(days.size(), 2u);
  EXPECT_EQ(days[0].first.get(), data.availability[0].get());
  EXPECT_EQ(days[0].second, "*");
  EXPECT_EQ(days[1].second, "sat");
  EXPECT_TRUE(school_wide(SchoolData{}).empty());
}

}  // namespace school_blocks_test
