#include "core/catalog/catalog_stats.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

#include "core/school/capabilities.hpp"
#include "tests/core/school_fixtures.hpp"

namespace catalog_stats_test {

using namespace core;
using namespace fixtures;
namespace cs = core::catalog_stats;
using Slot = cs::Slot;

// Five school days of six periods P1..P6, a break B1 between P3 and P4.
SchoolData week() {
  SchoolData data;
  data.config.school_days = {"mon", "tue", "wed", "thu", "fri"};
  data.periods = {period("P1", 1), period("P2", 2), period("P3", 3), period("B1", 4, true),
                  period("P4", 5), period("P5", 6), period("P6", 7)};
  return data;
}

Ref<Lesson> split(std::string id, std::string section, std::string subject, std::string teacher, std::int64_t weekly,
                  std::optional<std::string> aux_teacher, std::optional<std::string> aux_subject = std::nullopt,
                  bool is_split = true) {
  Lesson l = lesson(std::move(id), std::move(section), std::move(subject), std::move(teacher), weekly);
  l.is_split = is_split;
  l.aux_teacher_id = std::move(aux_teacher);
  l.aux_subject_id = std::move(aux_subject);
  return make_ref(std::move(l));
}

std::vector<std::pair<std::string, std::int64_t>> items(const cs::Counts& counts) {
  return {counts.begin(), counts.end()};
}
using Items = std::vector<std::pair<std::string, std::int64_t>>;

TEST(CatalogStats, CountsWeeklyPeriodsNeverBlocks) {
  SchoolData data = week();
  data.lessons = {
      make_ref(lesson("L1", "1A", "MAT", "T1", 4, 2)),          // a double: 4 periods, 2 blocks
      make_ref(lesson("L2", "1A", "LEN", "*", 3)),              // any teacher: nobody's load
      split("L3", "1B", "EF", "T2", 3, "T2"),                   // one teacher in both groups: twice
      split("L4", "1B", "ART", "T3", 2, "*"),                   // aux "*": the main teacher only
      split("L5", "2A", "ART", "T1", 2, "T4", "MUS"),           // two subjects, each in full
      split("L6", "2A", "MAT", "T4", 1, "T9", "BIO", false),    // not split: aux fields count for nothing
      split("L7", "", "", "", 5, "", ""),                       // empty fields count for nobody, the section "" does
      split("L8", "2A", "ART", "T3", 1, "T3", "ART"),           // a subject in both fields counts once
  };
  EXPECT_EQ(items(cs::teacher_load(data)), (Items{{"T1", 6}, {"T2", 6}, {"T3", 4}, {"T4", 3}}));
  EXPECT_EQ(items(cs::subject_periods(data)), (Items{{"MAT", 5}, {"LEN", 3}, {"EF", 3}, {"ART", 5}, {"MUS", 2}}));
  EXPECT_EQ(items(cs::section_periods(data)), (Items{{"1A", 7}, {"1B", 5}, {"2A", 4}, {"", 5}}));
  EXPECT_EQ(items(cs::lesson_counts(data, "subject_id")),
            (Items{{"MAT", 2}, {"LEN", 1}, {"EF", 1}, {"ART", 3}}));  // the empty subject is no key
  EXPECT_EQ(items(cs::lesson_counts(data, "is_split")), (Items{{"True", 5}}));  // false is skipped
  EXPECT_EQ(items(cs::lesson_counts(data, "weekly_periods")).front(), (std::pair<std::string, std::int64_t>{"4", 1}));
  EXPECT_THROW(cs::lesson_counts(data, "subject"), std::invalid_argument);

  // Uses of a subject: who teaches it in each lesson.
  data.lessons.push_back(split("L9", "3A", "ART", "T5", 2, std::nullopt));  // second group has ART, no teacher
  data.lessons.push_back(split("L10", "3A", "EF", "T6", 2, "T7", "ART"));   // only the aux group has ART
  const auto uses = cs::subject_uses(data, "ART");
  ASSERT_EQ(uses.size(), 5u);
  EXPECT_EQ(uses[0], (cs::SubjectUse{"L4", "1B", {"T3", "*"}, 2, false, true}));  // teachers as written
  EXPECT_EQ(uses[1].teacher_ids, (std::vector<std::string>{"T1"}));          // MUS is the second group's
  EXPECT_EQ(uses[2].lesson_id, "L8");
  EXPECT_EQ(uses[2].teacher_ids, (std::vector<std::string>{"T3"}));          // the same teacher once
  EXPECT_EQ(uses[3].teacher_ids, (std::vector<std::string>{"T5"}));
  EXPECT_EQ(uses[4], (cs::SubjectUse{"L10", "3A", {"T7"}, 2, false, true}));
  EXPECT_EQ(cs::subject_uses(data, "MAT")[0], (cs::SubjectUse{"L1", "1A", {"T1"}, 4, true, false}));
  EXPECT_TRUE(cs::subject_uses(data, "MUS").size() == 1 && cs::subject_uses(data, "BIO").empty());

  SchoolData empty = week();
  EXPECT_TRUE(cs::teacher_load(empty).empty() && cs::subject_periods(empty).empty() &&
              cs::section_periods(empty).empty() && cs::free_periods(empty).empty());
}

TEST(CatalogStats, FreePeriodsFollowTheSectionOrder) {
  SchoolData data = week();  // 30 teaching slots a week
  data.sections = {section("S2", Level::PRIMARY, "R"), section("S1", Level::PRIMARY, "R"),
                   section("S30", Level::PRIMARY, "R"), section("S31", Level::PRIMARY, "R"),
                   section("S0", Level::PRIMARY, "R"), section("SEC", Level::LOWER_SECONDARY, "R")};
  data.lessons = {make_ref(lesson("a", "S1", "M", "T", 28)), make_ref(lesson("b", "S2", "M", "T", 1)),
                  make_ref(lesson("c", "S30", "M", "T", 30)), make_ref(lesson("d", "S31", "M", "T", 31)),
                  make_ref(lesson("e", "SEC", "M", "T", 1))};
  EXPECT_EQ(items(cs::free_periods(data)), (Items{{"S2", 29}, {"S1", 2}, {"SEC", 29}}));

  // P1 closed every day for S2; Fri P6 closed for the school and for the primary level: once.
  // A period of another level only, and a break, never count for S2.
  data.availability = {closed(EntityType::SECTION, "S2", "*", "P1"), closed(EntityType::SCHOOL, "*", "fri", "P6"),
                       closed(EntityType::LEVEL, "primary", "fri", "P6"),
                       closed(EntityType::SECTION, "S2", "mon", "B1")};
  data.periods.push_back(period("P7", 8, false, {Level::LOWER_SECONDARY}));
  EXPECT_EQ(items(cs::free_periods(data)), (Items{{"S2", 30 - 5 - 1 - 1}, {"S1", 1}, {"SEC", 30 - 1 + 5 - 1}}));
}

TEST(CatalogStats, SlotsInUseCoverTheFollowingRows) {
  SchoolData data = week();
  Lesson twice = lesson("D", "1A", "MAT", "T1", 4, 2);  // blocks D#1, D#2
  data.lessons = {make_ref(twice), split("S", "1B", "ART", "T2", 1, "T3"), split("N", "1B", "MUS", "T4", 1, "T5",
                                                                             std::nullopt, false)};
  auto in_room = [](std::string block, std::string day, std::string period, std::string room,
                    std::optional<std::string> aux = std::nullopt) {
    return make_ref(Placement{.block_id = std::move(block), .day = std::move(day), .period_id = std::move(period),
                              .room_id = std::move(room), .aux_room_id = std::move(aux)});
  };
  const std::vector<Ref<Placement>> placements{
      in_room("D#1", "tue", "P3", "R1"),  // P3 then the break row
      in_room("D#2", "fri", "P6", "R1"),  // the last row: one slot
      in_room("S#1", "mon", "P1", "R2", "R3"), in_room("N#1", "wed", "P2", "R4", "R5"),
      in_room("X#1", "mon", "P5", "R1"),  // a vanished block
      in_room("S#1", "mon", "P9", "R2"),  // a vanished period
  };
  using Set = std::set<Slot>;
  EXPECT_EQ(cs::slots_in_use(data, placements, "teachers", "T1"),
            (Set{{"fri", "P6"}, {"tue", "B1"}, {"tue", "P3"}}));
  EXPECT_EQ(cs::slots_in_use(data, placements, "sections", "1A"), cs::slots_in_use(data, placements, "rooms", "R1"));
  EXPECT_EQ(cs::slots_in_use(data, placements, "rooms", "R3"), (Set{{"mon", "P1"}}));  // aux room of a split lesson
  EXPECT_EQ(cs::slots_in_use(data, placements, "teachers", "T3"), (Set{{"mon", "P1"}}));
  EXPECT_TRUE(cs::slots_in_use(data, placements, "rooms", "R5").empty());  // not split: no aux room
  EXPECT_TRUE(cs::slots_in_use(data, placements, "teachers", "T5").empty());
  EXPECT_EQ(cs::slots_in_use(data, placements, "rooms", "R4"), (Set{{"wed", "P2"}}));
  EXPECT_TRUE(cs::slots_in_use(data, placements, "subjects", "MAT").empty());

  // Without the break row, a double on Tue P3 covers P3 and P4.
  data.periods.erase(data.periods.begin() + 3);
  EXPECT_EQ(cs::slots_in_use(data, placements, "teachers", "T1"), (Set{{"fri", "P6"}, {"tue", "P3"}, {"tue", "P4"}}));
}

TEST(CatalogStats, RoomOccupancyFromThePlanAndFromPlacements) {
  SchoolData data = week();
  data.rooms = {room("R2", 2), room("R1"), room("R0", 0), room("SHUT")};
  data.sections = {section("1A", Level::PRIMARY, "R1")};
  data.availability = {closed(EntityType::ROOM, "R2", "mon", "*"), closed(EntityType::SCHOOL, "*", "fri", "P6"),
                       closed(EntityType::ROOM, "R1", "fri", "P6"), closed(EntityType::ROOM, "R1", "mon", "B1"),
                       closed(EntityType::ROOM, "R1", "sun", "P1"), closed(EntityType::ROOM, "SHUT", "*", "*")};
  Lesson shared = *split("S", "1A", "ART", "T1", 3, "T2");  // both groups in the homeroom R1: twice
  data.lessons = {make_ref(shared), make_ref(lesson("M", "1A", "MAT", "T1", 4, 2))};

  auto occupancy = cs::room_occupancy(data, {});
  ASSERT_EQ(occupancy.size(), 4u);
  EXPECT_EQ(occupancy.begin()->first, "R2");
  EXPECT_EQ(occupancy.at("R2"), (cs::Occupancy{0, (30 - 6 - 1) * 2, false}));
  EXPECT_EQ(occupancy.at("R1"), (cs::Occupancy{3 + 3 + 4, 29, false}));  // Fri P6 counted once
  EXPECT_EQ(occupancy.at("R0"), (cs::Occupancy{0, 29, false}));          // 0 groups hold one
  EXPECT_EQ(occupancy.at("SHUT").available, 0);

  // A timetable changes nothing of what the plan asks: what it takes is counted apart.
  const std::vector<Ref<Placement>> gone{placed("Z#1", "mon", "P1")};
  for (const auto& [id, o] : cs::room_occupancy(data, gone)) {
    EXPECT_TRUE(o.placed) << id;
    EXPECT_EQ(o.used, occupancy.at(id).used) << id;
    EXPECT_EQ(o.in_timetable, 0) << id;
  }
  auto at = [](std::string block, std::string room, std::optional<std::string> aux = std::nullopt) {
    return make_ref(Placement{.block_id = std::move(block), .day = "tue", .period_id = "P1", .room_id = std::move(room),
                              .aux_room_id = std::move(aux)});
  };
  occupancy = cs::room_occupancy(data, {at("M#1", "R2"), at("M#2", "R2"), at("S#1", "R1", "R2")});
  EXPECT_EQ(occupancy.at("R2").in_timetable, 2 + 2 + 1);
  EXPECT_EQ(occupancy.at("R1").in_timetable, 1);
  EXPECT_EQ(occupancy.at("R1").used, 3 + 3 + 4);
  EXPECT_EQ(occupancy.at("R2").used, 0);

  struct Case {
    std::int64_t used, available;
    double fraction;
  };
  for (const Case c : {Case{30, 24, 1.0}, Case{6, 24, 0.25}, Case{5, 0, 0.0}, Case{0, 10, 0.0}})
    EXPECT_EQ((cs::Occupancy{c.used, c.available, true}.fraction()), c.fraction) << c.used << "/" << c.available;
}

TEST(Capabilities, SectionsTeachingInSectionOrder) {
  SchoolData data;
  data.sections = {section("B", Level::PRIMARY, ""), section("A", Level::PRIMARY, ""),
                   section("B", Level::PRIMARY, "")};  // B repeated: its last position counts
  data.lessons = {make_ref(lesson("1", "B", "MAT", "T1", 1)),   make_ref(lesson("2", "ZZ", "MAT", "T1", 1)),
                  make_ref(lesson("3", "A", "MAT", "T1", 1)),   make_ref(lesson("4", "B", "MAT", "T1", 1)),
                  make_ref(lesson("5", "YY", "MAT", "T1", 1)),  split("6", "C", "EF", "T2", 1, "T1", "MAT"),
                  split("7", "A", "MAT", "T1", 1, "T1"),        split("8", "D", "MAT", "T2", 1, "T1", "ART"),
                  split("9", "E", "MAT", "T2", 1, "T1", std::nullopt, false)};
  data.sections.push_back(section("C", Level::PRIMARY, ""));
  EXPECT_EQ(capabilities::sections_teaching(data, "T1", "MAT"),
            (std::vector<std::string>{"A", "B", "C", "YY", "ZZ"}));
  EXPECT_TRUE(capabilities::sections_teaching(data, "T9", "MAT").empty());
}

}  // namespace catalog_stats_test
