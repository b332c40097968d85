/*
 * Checks the index that answers whether a section, teacher or room is free at a given day and
 * period. The index is built once from a school and then queried; it combines school-wide
 * closures, level closures and an entity's own entries. The same small school serves nearly all
 * cases, with a recess and two periods reserved for single levels. Free slots and pairs of
 * neighbouring periods are derived from the same data, so a change to school() shifts the expected
 * numbers in several tests.
 */
#include "core/school/slots.hpp"

#include <gtest/gtest.h>

namespace slots_test {

using namespace core;
using core::slots::SlotIndex;

// An empty levels list means that the period serves every level.
Ref<Period> period(std::string id, std::int64_t order, bool is_break = false, std::vector<Level> levels = {}) {
  return make_ref(Period{.id = std::move(id), .order = order, .label = "", .start_time = "", .end_time = "",
                         .is_break = is_break, .applies_to = std::move(levels)});
}

Ref<Availability> entry(EntityType type, std::string id, std::string day, std::string period) {
  return make_ref(Availability{.entity_type = type, .entity_id = std::move(id), .day = std::move(day),
                               .period_id = std::move(period)});
}

Ref<Section> section(std::string id, Level level) {
  return make_ref(Section{.id = std::move(id), .level = level, .grade_name = "", .section = "", .homeroom_id = "H"});
}

// Reduces the records to their ids, so that a test compares names and order rather than
// references.
std::vector<std::string> ids(const std::vector<Ref<Period>>& periods) {
  std::vector<std::string> out;
  for (const auto& p : periods) out.push_back(p->id);
  return out;
}

// mon, tue; P1, P2 (primary only), recess R, P3 (secondary only), P4.
SchoolData school() {
  SchoolData data;
  data.config.school_days = {"mon", "tue"};
  data.periods = {period("P1", 1), period("P2", 2, false, {Level::PRIMARY}), period("R", 3, true),
                  period("P3", 4, false, {Level::LOWER_SECONDARY}), period("P4", 5)};
  data.sections = {section("1A", Level::PRIMARY), section("7A", Level::LOWER_SECONDARY)};
  // One entry of each entity type, so every kind of closure can be told apart by the slot it
  // affects.
  data.availability = {
      entry(EntityType::SCHOOL, "*", "mon", "P1"),
      entry(EntityType::LEVEL, "primary", "tue", "*"),
      entry(EntityType::TEACHER, "T1", "*", "*"),
      entry(EntityType::SECTION, "7A", "tue", "P4"),
      entry(EntityType::ROOM, "R1", "mon", "*"),
  };
  return data;
}

TEST(SlotIndex, BlockedByCommonSetsAndOwnEntries) {
  // The school passed in is a temporary and is gone after this line, so the index must not depend
  // on it for the queries below.
  const SlotIndex index(school());
  struct Case { EntityType type; std::optional<std::string> id; const char* day; const char* period; bool blocked; };
  const Case cases[] = {
      {EntityType::SECTION, "1A", "mon", "P1", true},    // school-wide
      {EntityType::SECTION, "1A", "tue", "P4", true},    // its level's block
      {EntityType::SECTION, "7A", "tue", "P1", false},   // another level's block
      {EntityType::SECTION, "7A", "tue", "P4", true},    // its own entry
      {EntityType::SECTION, "9Z", "mon", "P1", true},    // unknown section: the school-wide set
      {EntityType::SECTION, "9Z", "tue", "P2", false},
      {EntityType::TEACHER, "T2", "tue", "P2", false},   // level blocks never close a teacher
      {EntityType::TEACHER, "T2", "mon", "P1", true},
      {EntityType::TEACHER, "T1", "tue", "R", true},     // own wildcard entries cover anything asked
      {EntityType::ROOM, "R1", "mon", "P4", true},
      {EntityType::ROOM, "R1", "tue", "P4", false},
      {EntityType::SECTION, std::nullopt, "mon", "P1", false},  // absent id
  };
  // The last row is the special one: without an id the answer is false, even for mon P1, which is
  // closed for the whole school.
  for (const auto& c : cases)
    EXPECT_EQ(index.is_blocked(c.type, c.id, c.day, c.period), c.blocked)
        << to_text(c.type) << " " << c.id.value_or("<none>") << " " << c.day << " " << c.period;
}

TEST(SlotIndex, TeachingPeriodsAndFreeSlots) {
  const SchoolData data = school();
  const SlotIndex index(data);
  EXPECT_EQ(ids(index.periods()), (std::vector<std::string>{"P1", "P2", "R", "P3", "P4"}));
  EXPECT_EQ(ids(index.teaching_periods()), (std::vector<std::string>{"P1", "P2", "P3", "P4"}));
  // An empty set of levels gives no periods, whereas the call without an argument gives all
  // teaching periods.
  EXPECT_TRUE(index.teaching_periods(std::set<Level>{}).empty());
  // P2 is reserved for primary and P1 and P4 serve everyone. P3 belongs to lower secondary and is
  // left out.
  EXPECT_EQ(ids(index.teaching_periods(std::set<Level>{Level::PRIMARY})), (std::vector<std::string>{"P1", "P2", "P4"}));
  EXPECT_EQ(ids(index.teaching_periods(std::set<Level>{Level::PRIMARY, Level::LOWER_SECONDARY})),
            (std::vector<std::string>{"P1", "P2", "P3", "P4"}));

  const auto primary = index.teaching_periods(std::set<Level>{Level::PRIMARY});
  // 1A: mon P2, P4 free (P1 closed school-wide); tue closed all day for primary.
  EXPECT_EQ(index.free_slot_count(EntityType::SECTION, "1A", primary), 2);
  EXPECT_EQ(ids(index.free_periods(EntityType::SECTION, "1A", "mon", primary)),
            (std::vector<std::string>{"P2", "P4"}));
  EXPECT_EQ(index.free_slot_count(EntityType::TEACHER, "T1", index.teaching_periods()), 0);
  // Two days with four teaching periods make 8 slots, less mon P1, which the school closes. The
  // primary closure on tue does not touch a teacher, so 7 remain.
  EXPECT_EQ(index.free_slot_count(EntityType::TEACHER, "T9", index.teaching_periods()), 7);

  // The count runs over the index's own school days. Without days it is 0, although the periods
  // handed in are not empty.
  SchoolData no_days = data;
  no_days.config.school_days.clear();
  EXPECT_EQ(SlotIndex(no_days).free_slot_count(EntityType::TEACHER, "T9", index.teaching_periods()), 0);
}

// The index is built before the two changes to data. Neither the new entry for T2 nor the third
// day may show up in its answers.
TEST(SlotIndex, IsASnapshot) {
  SchoolData data = school();
  const SlotIndex index(data);
  data.availability.push_back(entry(EntityType::TEACHER, "T2", "*", "*"));
  data.config.school_days.push_back("wed");
  EXPECT_FALSE(index.is_blocked(EntityType::TEACHER, "T2", "tue", "P2"));
  EXPECT_EQ(index.days().size(), 2u);
}

TEST(SlotIndex, ConsecutivePairsNeverSpanABreakOrAnotherLevelsPeriod) {
  const SlotIndex index(school());
  std::vector<std::pair<std::string, std::string>> pairs;
  for (const auto& [a, b] : index.consecutive_pairs(Level::PRIMARY)) pairs.emplace_back(a->id, b->id);
  // P1 and P2 are direct neighbours. P2 and P4 are not a pair, although no other primary period
  // lies between them, because the recess and P3 separate them.
  EXPECT_EQ(pairs, (std::vector<std::pair<std::string, std::string>>{{"P1", "P2"}}));
  pairs.clear();
  // For lower secondary P2 serves another level only, and R is a recess: P3-P4 is the one pair.
  for (const auto& [a, b] : index.consecutive_pairs(Level::LOWER_SECONDARY)) pairs.emplace_back(a->id, b->id);
  EXPECT_EQ(pairs, (std::vector<std::pair<std::string, std::string>>{{"P3", "P4"}}));

  // A single period has no neighbour, so the result is empty.
  SchoolData one;
  one.periods = {period("P1", 1)};
  EXPECT_TRUE(SlotIndex(one).consecutive_pairs(Level::PRIMARY).empty());
}

}  // namespace slots_test
