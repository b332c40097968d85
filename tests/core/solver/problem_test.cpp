/*
 * Compiles small hand-built schools with build_problem and compares the resulting tables with
 * values worked out by hand. A slot is the day's position times the periods per day plus the row,
 * and teachers, rooms and sections are known by their positions in id lists sorted as text. For
 * each block, structural marks the starts its level's rows allow, and static_ keeps those that
 * closings and a missing teacher leave free. The last test builds generated schools instead and
 * checks rules that must hold between these tables whatever the input.
 */
#include "core/solver/problem.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/core/school_fixtures.hpp"

namespace problem_test {

using namespace core;
using namespace core::problem;
using namespace fixtures;

SlotMask slots(std::initializer_list<int> list) {
  SlotMask m;
  for (int s : list) m.set(s);
  return m;
}

std::vector<std::string> block_ids(const Problem& p) {
  std::vector<std::string> out;
  for (const auto& b : p.blocks) out.push_back(b.id);
  return out;
}

// Both lookups go through at, so naming a block that was skipped throws instead of reading some
// other block.
const BlockInfo& block(const Problem& p, const std::string& id) { return p.blocks.at(static_cast<std::size_t>(p.index_of.at(id))); }

// Monday and Tuesday; P1, a recess R, P2; one primary section with one teacher and room.
SchoolData small() {
  SchoolData data;
  data.config.school_days = {"mon", "tue"};
  // The periods are listed out of order; their numbers, not their places in the list, decide the
  // rows, so P1 becomes row 0, R row 1 and P2 row 2.
  data.periods = {period("P2", 3), period("R", 2, true), period("P1", 1)};
  data.teachers = {teacher("T1")};
  data.subjects = {subject("M")};
  data.rooms = {room("R1")};
  data.sections = {section("1A", Level::PRIMARY, "R1")};
  return data;
}

TEST(Problem, SlotNumbering) {
  const auto p = build_problem(small());
  EXPECT_EQ(p->periods_per_day(), 3);
  EXPECT_EQ(p->slot_count(), 6);
  EXPECT_EQ(p->period_ids, (std::vector<std::string>{"P1", "R", "P2"}));
  // Tuesday is day 1 of three rows, so its P1 is 1 * 3 + 0 = 3. The recess takes a slot number
  // too, which keeps the arithmetic uniform.
  EXPECT_EQ(p->slot("tue", "P1"), 3);
  EXPECT_EQ(p->slot("tue", "R"), 4);
  EXPECT_EQ(p->slot("sat", "P1"), std::nullopt);
  EXPECT_EQ(p->slot("mon", "P9"), std::nullopt);
  EXPECT_EQ(p->day_period(5), (std::pair<std::string, std::string>{"tue", "P2"}));
  for (int s = 0; s < p->slot_count(); ++s) EXPECT_EQ(p->slot(p->day_period(s).first, p->day_period(s).second), s);
  // Unknown names give nullopt, but a slot number outside 0 to 5 throws, so a caller must hold a
  // valid number before asking for its day and period.
  EXPECT_THROW(p->day_period(6), std::out_of_range);
  EXPECT_THROW(p->day_period(-1), std::out_of_range);
  EXPECT_EQ(p->is_teaching, (std::vector<bool>{true, false, true}));
  // Bits 0 and 2 stand for P1 and P2, 1 + 4 = 5; the recess leaves bit 1 clear.
  EXPECT_EQ(p->teaching_mask, 5u);
}

TEST(Problem, CoverAndWideWeeks) {
  // Six days of twelve periods: 72 slots, beyond one machine word.
  SchoolData data = small();
  data.config.school_days = {"mon", "tue", "wed", "thu", "fri", "sat"};
  data.periods.clear();
  for (int r = 1; r <= 12; ++r) data.periods.push_back(period("P" + std::to_string(r), r));
  // The last two numbers are the weekly periods and the length of a block, so A makes one single
  // block and B one double.
  data.lessons = {make_ref(lesson("A", "1A", "M", "T1", 1, 1)), make_ref(lesson("B", "1A", "M", "T1", 2, 2))};
  data.availability = {closed(EntityType::TEACHER, "T1", "sat", "P12")};
  const auto p = build_problem(data);
  ASSERT_EQ(p->slot_count(), 72);
  const int one = p->index_of.at("A#1"), two = p->index_of.at("B#1");
  EXPECT_EQ(p->cover(one, 71), slots({71}));
  EXPECT_EQ(p->cover(one, 4), slots({4}));
  // A double covers its start and the slot after it, while a single covers its start alone.
  EXPECT_EQ(p->cover(two, 0), slots({0, 1}));
  EXPECT_EQ(p->cover(two, 4), slots({4, 5}));
  // Saturday is day 5 and P12 row 11, so the closing falls on 5 * 12 + 11 = 71, the last slot of
  // the week.
  EXPECT_TRUE(p->blocked_mask(TEACHER, 0).test(71));
  EXPECT_EQ(p->blocked_mask(TEACHER, 0).count(), 1);
  EXPECT_TRUE(p->structural[static_cast<std::size_t>(one)].test(71));
  EXPECT_FALSE(p->static_[static_cast<std::size_t>(one)].test(71));
  EXPECT_FALSE(p->structural[static_cast<std::size_t>(two)].test(71));  // a double never starts on the last row
  // Started at 69 the double covers 69 and 70 and just misses the closed slot 71.
  EXPECT_TRUE(p->static_[static_cast<std::size_t>(two)].test(69));
  EXPECT_FALSE(p->static_[static_cast<std::size_t>(two)].test(70));     // would cover the blocked 71
}

TEST(Problem, NaturalKeysAndMasks) {
  struct Case { const char* id; const char* head; const char* number; };
  // The key splits at the last # sign. The tail counts only if it is all digits, otherwise the
  // number is 0, and leading zeros are dropped. Without a # the head is empty, so "12" gives the
  // number 12 and "X" gives 0. The number is kept as text, so one too long for a machine integer
  // loses nothing.
  const Case cases[] = {{"L2#10", "L2", "10"}, {"L1#", "L1", "0"},  {"L1#3b", "L1", "0"}, {"L#x", "L", "0"},
                        {"A#B#3", "A#B", "3"}, {"X", "", "0"},      {"12", "", "12"},     {"L1#007", "L1", "7"},
                        {"L1#99999999999999999999999", "L1", "99999999999999999999999"}};
  for (const auto& c : cases) EXPECT_EQ(natural(c.id), (NaturalKey{c.head, c.number})) << c.id;
  // Numbers compare by value, 9 before 10, but heads compare as text, which puts L10 before L2.
  EXPECT_LT(natural("L2#9"), natural("L2#10"));
  EXPECT_LT(natural("L10#1"), natural("L2#1"));
  EXPECT_LT(natural("L1#2"), natural("L1#99999999999999999999999"));
  EXPECT_FALSE(natural("L1#07") < natural("L1#7"));
  EXPECT_EQ(sum_masks({}), SlotMask{});
  const SlotMask masks[] = {slots({0, 2}), slots({0, 1})};
  // Slot 0 is in both masks and appears once: the result is a union, not an arithmetic sum.
  EXPECT_EQ(sum_masks(masks), slots({0, 1, 2}));
}

TEST(Problem, LessonsIntoBlocksOrSkipped) {
  SchoolData data = small();
  data.periods = {period("P1", 1), period("P2", 2), period("P3", 3)};
  data.teachers = {teacher("T1"), teacher("T2")};
  data.subjects = {subject("M"), subject("H", true)};
  data.rooms = {room("R1"), room("R2")};
  auto split = [](Lesson l, std::optional<std::string> aux_teacher, std::optional<std::string> aux_room) {
    l.is_split = true;
    l.aux_teacher_id = std::move(aux_teacher);
    l.aux_room_id = std::move(aux_room);
    return l;
  };
  Lesson own_room = lesson("ROOM", "1A", "M", "T1", 1);
  own_room.room_id = "R9";
  // The cases differ in which reference is bad. An unknown section, teacher or room, a star as the
  // second teacher, or a block of three periods gets a lesson skipped; a star or an empty text as
  // the main teacher, or an unknown subject, does not.
  data.lessons = {
      make_ref(lesson("ANY", "1A", "M", "*", 2)),
      make_ref(split(lesson("SPLIT_STAR", "1A", "M", "T1", 1), "*", std::nullopt)),
      make_ref(split(lesson("SPLIT_NONE", "1A", "M", "T1", 1), "", std::nullopt)),
      make_ref(split(lesson("SPLIT_SAME", "1A", "H", "T2", 3), "T2", "R2")),
      make_ref(split(lesson("SPLIT_OTHER", "1A", "H", "T1", 1), "T2", "R9")),
      make_ref(lesson("THREE", "1A", "M", "T1", 7, 3)),
      make_ref(lesson("ZERO", "1A", "M", "T1", 4, 0)),
      make_ref(lesson("NOSEC", "9Z", "M", "T1", 1)),
      make_ref(lesson("NOTEACHER", "1A", "M", "T9", 1)),
      make_ref(own_room),
      make_ref(lesson("NOSUBJ", "1A", "Q", "T1", 1)),
      make_ref(lesson("EMPTY", "1A", "M", "", 1)),
  };
  const auto p = build_problem(data);
  // Skipped entries are block ids, one for each block the lesson would have had: THREE has 7
  // periods in blocks of 3, so 7 / 3 = 2 ids. ZERO has a block length of 0 and yields no block at
  // all, so it is in neither list.
  EXPECT_EQ(p->skipped, (std::vector<std::string>{"NOSEC#1", "NOTEACHER#1", "ROOM#1", "SPLIT_OTHER#1",
                                                  "SPLIT_STAR#1", "THREE#1", "THREE#2"}));
  EXPECT_EQ(block_ids(*p), (std::vector<std::string>{"ANY#1", "ANY#2", "EMPTY#1", "NOSUBJ#1", "SPLIT_NONE#1",
                                                     "SPLIT_SAME#1", "SPLIT_SAME#2", "SPLIT_SAME#3"}));
  const auto& any = block(*p, "ANY#1");
  EXPECT_TRUE(any.teachers.empty());
  EXPECT_TRUE(any.no_teacher);
  // A block without a teacher stays in the problem but has no free start. Its structural starts
  // remain, 2 days of 3 teaching rows making 6.
  EXPECT_TRUE(p->static_[static_cast<std::size_t>(any.index)].none());
  EXPECT_EQ(p->structural[static_cast<std::size_t>(any.index)].count(), 6);
  EXPECT_TRUE(block(*p, "EMPTY#1").no_teacher);
  const auto& none = block(*p, "SPLIT_NONE#1");
  // The main teacher T1 is still listed although the second one is empty; no_teacher is set as
  // soon as either half lacks one.
  EXPECT_EQ(none.teachers, std::vector<int>{0});
  EXPECT_TRUE(none.no_teacher);
  EXPECT_EQ(none.rooms, (std::vector<RoomNeed>{{0, 2}}));  // both groups in the homeroom
  EXPECT_EQ(none.aux_room_id, "R1");
  const auto& same = block(*p, "SPLIT_SAME#2");
  // T2 teaches both halves and is listed twice, so code that walks this list must expect repeated
  // numbers.
  EXPECT_EQ(same.teachers, (std::vector<int>{1, 1}));
  EXPECT_EQ(same.rooms, (std::vector<RoomNeed>{{0, 1}, {1, 1}}));
  EXPECT_TRUE(same.is_high);
  EXPECT_FALSE(same.no_teacher);
  EXPECT_EQ(same.number, 2);
  EXPECT_FALSE(block(*p, "NOSUBJ#1").is_high);  // an unknown subject counts as normal load
  EXPECT_EQ(any.aux_room_id, std::nullopt);
  // One group per (section, subject) in order of first appearance among compiled lessons.
  EXPECT_EQ(any.group, 0);
  EXPECT_EQ(same.group, 1);
  EXPECT_EQ(block(*p, "NOSUBJ#1").group, 2);
  // Group 0 is subject M of section 1A: two periods from ANY and one each from SPLIT_NONE and
  // EMPTY. Skipped lessons add nothing, or THREE alone would raise the sum.
  EXPECT_EQ(p->group_weekly, (std::vector<std::int64_t>{2 + 1 + 1, 3, 1}));
  // T1 has SPLIT_NONE and NOSUBJ, 1 + 1. T2 has three SPLIT_SAME blocks and is listed twice in
  // each, 3 + 3.
  EXPECT_EQ(p->teacher_weekly, (std::vector<std::int64_t>{1 + 1, 3 + 3}));  // a teacher listed twice counts twice
}

TEST(Problem, BlocksInNaturalOrderSkippedAsText) {
  SchoolData data = small();
  data.lessons = {make_ref(lesson("L9", "1A", "M", "T1", 1)), make_ref(lesson("L1", "1A", "M", "T1", 10)),
                  make_ref(lesson("L10", "1A", "M", "T1", 1)), make_ref(lesson("X", "1A", "M", "T1", 10, 3))};
  data.periods.clear();
  // Eight teaching rows leave room for three periods in a row, so X is skipped for its block
  // length and not for want of space.
  for (int r = 1; r <= 8; ++r) data.periods.push_back(period("P" + std::to_string(r), r));
  const auto p = build_problem(data);
  const auto ids = block_ids(*p);
  EXPECT_EQ(ids[0], "L1#1");
  EXPECT_EQ(ids[1], "L1#2");
  // Compared as plain text L1#10 would come before L1#2; the natural key puts it tenth, at index
  // 9.
  EXPECT_EQ(ids[9], "L1#10");
  EXPECT_EQ(ids[10], "L10#1");  // lesson ids compare as text
  EXPECT_EQ(ids[11], "L9#1");
  for (std::size_t i = 0; i < p->blocks.size(); ++i) {
    // A block's index is its position in the list, and index_of leads back to it. The other tables
    // are read by this same number.
    EXPECT_EQ(p->blocks[i].index, static_cast<int>(i));
    EXPECT_EQ(p->index_of.at(p->blocks[i].id), static_cast<int>(i));
  }
  EXPECT_EQ(p->skipped, (std::vector<std::string>{"X#1", "X#2", "X#3"}));
}

TEST(Problem, BlockedSlotsAndCommonBlocks) {
  SchoolData data = small();
  data.config.school_days = {"mon", "tue", "wed"};
  // Teachers and sections are given in reverse, but their numbers follow the sorted ids: T1 is 0
  // and T2 is 1, 1A is 0 and 7A is 1.
  data.teachers = {teacher("T2"), teacher("T1")};
  data.sections = {section("7A", Level::LOWER_SECONDARY, "R1"), section("1A", Level::PRIMARY, "R1")};
  data.availability = {
      closed(EntityType::TEACHER, "T1", "*", "*"),
      closed(EntityType::TEACHER, "T2", "sat", "P1"),
      closed(EntityType::TEACHER, "T9", "mon", "P1"),
      closed(EntityType::SCHOOL, "*", "tue", "P1", "assembly"),
      closed(EntityType::LEVEL, "primary", "wed", "*", "assembly"),
      closed(EntityType::LEVEL, "primary", "mon", "R", "recess duty"),
      closed(EntityType::SECTION, "7A", "mon", "P2"),
  };
  const auto p = build_problem(data);
  ASSERT_EQ(p->teacher_ids, (std::vector<std::string>{"T1", "T2"}));
  EXPECT_EQ(p->blocked_mask(TEACHER, 0).count(), 9);  // every slot, breaks included
  ASSERT_TRUE(p->blocked.count({TEACHER, 1}));         // a row on no school day still makes an entry
  EXPECT_TRUE(p->blocked.at({TEACHER, 1}).none());
  // The four entries are the two teachers and the two sections. The closing of T9 names no known
  // teacher and makes none.
  EXPECT_EQ(p->blocked.size(), 4u);

  ASSERT_EQ(p->section_ids, (std::vector<std::string>{"1A", "7A"}));
  ASSERT_TRUE(p->common.count(0));
  const auto& primary = p->common.at(0);
  ASSERT_EQ(primary.size(), 2u);  // same reason, two scopes; "level" before "school"; no break cell
  EXPECT_EQ(primary[0].scope, "level");
  EXPECT_EQ(primary[0].reason, "assembly");
  // Wednesday has slots 6 to 8, and 7 is its recess, so it is left out. The closing named "recess
  // duty" covers only a recess and therefore gives no entry.
  EXPECT_EQ(primary[0].mask, slots({6, 8}));
  EXPECT_EQ(primary[1].scope, "school");
  EXPECT_EQ(primary[1].mask, slots({3}));
  // A section's mask gathers the level and school closings, 6 and 8 with 3, so checking the
  // section alone is enough to respect them.
  EXPECT_EQ(p->blocked_mask(SECTION, 0), slots({3, 6, 8}));
  ASSERT_TRUE(p->common.count(1));
  EXPECT_EQ(p->common.at(1).size(), 1u);
  // Slot 2 is the closing of 7A itself and slot 3 the school's. Both block the section, but only
  // the school's is listed as common.
  EXPECT_EQ(p->blocked_mask(SECTION, 1), slots({2, 3}));
  EXPECT_FALSE(p->blocked.count({ROOM, 0}));

  SchoolData plain = small();
  plain.availability = {closed(EntityType::SECTION, "1A", "mon", "P1")};
  const auto q = build_problem(plain);
  EXPECT_TRUE(q->common.empty());
  EXPECT_EQ(q->blocked_mask(SECTION, 0), slots({0}));
}

TEST(Problem, CommonBlocksOfSectionsOfOneLevel) {
  // Sections of two levels in turn: each gets its own level's entries.
  SchoolData data = small();
  data.config.school_days = {"mon", "tue", "wed"};
  // The levels alternate here, but sorting by id groups them: sections 0 and 1 are primary, 2 and
  // 3 lower secondary.
  data.sections = {section("1A", Level::PRIMARY, "R1"), section("7A", Level::LOWER_SECONDARY, "R1"),
                   section("1B", Level::PRIMARY, "R1"), section("7B", Level::LOWER_SECONDARY, "R1")};
  data.availability = {closed(EntityType::LEVEL, "primary", "wed", "*", "assembly"),
                       closed(EntityType::LEVEL, "lower_secondary", "mon", "P2", "sports"),
                       closed(EntityType::SECTION, "1B", "mon", "P1")};
  const auto p = build_problem(data);
  ASSERT_EQ(p->section_ids, (std::vector<std::string>{"1A", "1B", "7A", "7B"}));
  ASSERT_EQ(p->common.size(), 4u);
  for (int s : {0, 1}) {
    ASSERT_EQ(p->common.at(s).size(), 1u);
    EXPECT_EQ(p->common.at(s)[0].reason, "assembly");
    EXPECT_EQ(p->common.at(s)[0].mask, slots({6, 8}));
  }
  for (int s : {2, 3}) {
    ASSERT_EQ(p->common.at(s).size(), 1u);
    EXPECT_EQ(p->common.at(s)[0].reason, "sports");
    EXPECT_EQ(p->common.at(s)[0].mask, slots({2}));
  }
  EXPECT_EQ(p->blocked_mask(SECTION, 0), slots({6, 8}));
  // Section 1B adds its own Monday P1, slot 0, to the slots of its level; its common list above
  // still has the level's entry alone.
  EXPECT_EQ(p->blocked_mask(SECTION, 1), slots({0, 6, 8}));
  EXPECT_EQ(p->blocked_mask(SECTION, 3), slots({2}));
}

TEST(Problem, LevelTablesAndLegalStarts) {
  // Rows: P1, P2, recess, P3, P4, P5, S (secondary only), P6. Primary teaches 6 rows: 2 early, 4 late.
  SchoolData data;
  data.config.school_days = {"mon", "tue"};
  // The recess is row 2 and S is row 6. Both interrupt a primary double: one cannot start at P2,
  // before the recess, nor at P5, before S.
  data.periods = {period("P1", 1), period("P2", 2), period("R", 3, true), period("P3", 4), period("P4", 5),
                  period("P5", 6), period("S", 7, false, {Level::LOWER_SECONDARY}), period("P6", 8)};
  data.teachers = {teacher("T1"), teacher("T2")};
  data.subjects = {subject("H", true), subject("M")};
  data.rooms = {room("R1"), room("R2"), room("GYM")};
  data.sections = {section("1A", Level::PRIMARY, "R1"), section("2A", Level::PRIMARY, "R2")};
  Lesson gym = lesson("GYM", "2A", "M", "T2", 1);
  gym.room_id = "GYM";
  Lesson gym1 = lesson("GYM1", "1A", "M", "T1", 1);
  gym1.room_id = "GYM";
  data.lessons = {make_ref(lesson("D", "1A", "H", "T1", 2, 2)), make_ref(lesson("S", "1A", "H", "T1", 1)),
                  make_ref(gym), make_ref(gym1)};
  data.availability = {closed(EntityType::TEACHER, "T1", "mon", "P4")};
  const auto p = build_problem(data);
  const int P = 8;
  // A row teaches a level when it is no break and is either open to all levels or names that
  // level, so S differs between the two tables.
  EXPECT_EQ(p->teachable.at(Level::PRIMARY),
            (std::vector<bool>{true, true, false, true, true, true, false, true}));
  EXPECT_EQ(p->teachable.at(Level::LOWER_SECONDARY),
            (std::vector<bool>{true, true, false, true, true, true, true, true}));

  const auto& d = block(*p, "D#1");
  // A double starts where two rows in a row teach its level: P1, P3, P4 of each day.
  EXPECT_EQ(p->structural[static_cast<std::size_t>(d.index)], slots({0, 3, 4, P + 0, P + 3, P + 4}));
  // T1 is away Monday P4: the Monday starts at P3 and P4 are no longer free.
  EXPECT_EQ(p->static_[static_cast<std::size_t>(d.index)], slots({0, P + 0, P + 3, P + 4}));
  // Late costs: early rows P1, P2; a double at P1 costs 0, at P3 1 + 1.
  EXPECT_EQ(p->late[static_cast<std::size_t>(d.index)][0], 0);
  EXPECT_EQ(p->late[static_cast<std::size_t>(d.index)][3], 2);
  EXPECT_EQ(p->late[static_cast<std::size_t>(d.index)][4], 2);  // blocked or not, a structural start has its cost
  const auto& s = block(*p, "S#1");
  // Rows 2 and 6 show 0 because a primary block cannot start there, not because they are early. A
  // cost of 0 therefore says nothing about whether a start is legal; that needs the structural
  // mask.
  const std::vector<int> expected_single{0, 0, 0, 1, 1, 1, 0, 1};
  // Adding P reads Tuesday's half of the table, where the costs by row are counted afresh from the
  // day's start.
  for (int r = 0; r < P; ++r) EXPECT_EQ(p->late[static_cast<std::size_t>(s.index)][static_cast<std::size_t>(P + r)], expected_single[static_cast<std::size_t>(r)]) << r;
  // Slot 5 is Monday's P5, which costs a heavy single 1 in the table above; the subject M is not
  // heavy.
  EXPECT_EQ(p->late[static_cast<std::size_t>(block(*p, "GYM#1").index)][5], 0);  // normal load costs nothing

  // Neighbours: blocks sharing a section, a teacher or a room, ascending, never the block itself.
  EXPECT_EQ(p->neighbours[static_cast<std::size_t>(block(*p, "GYM#1").index)],
            std::vector<int>{block(*p, "GYM1#1").index});
  const auto& n = p->neighbours[static_cast<std::size_t>(d.index)];
  EXPECT_TRUE(std::is_sorted(n.begin(), n.end()));
  EXPECT_EQ(std::count(n.begin(), n.end(), d.index), 0);
  // D shares section 1A and teacher T1 with both blocks. GYM#1 is missing because it has another
  // section, teacher and room.
  EXPECT_EQ(n, (std::vector<int>{block(*p, "GYM1#1").index, block(*p, "S#1").index}));
}

TEST(Problem, TeacherDaysGapMasksAndLimits) {
  SchoolData data;
  data.config.school_days = {"mon", "tue"};
  // In the day masks below the lowest bit is the first row: P1 is bit 0, P2 bit 1, R bit 2, P3 bit
  // 3 and U bit 4.
  data.periods = {period("P1", 1), period("P2", 2), period("R", 3, true), period("P3", 4),
                  period("U", 5, false, {Level::UPPER_SECONDARY})};
  Teacher away = *teacher("AWAY");
  away.max_gaps_day = 0;
  away.max_periods_day = 0;
  Teacher own = *teacher("OWN");
  own.max_periods_day = 4;
  own.max_consecutive = 3;
  own.max_consecutive_gaps = 2;
  data.teachers = {make_ref(away), make_ref(own), teacher("IDLE")};
  data.subjects = {subject("M")};
  data.rooms = {room("R1", 0), room("R2", 3)};
  data.sections = {section("1A", Level::PRIMARY, "R1")};
  data.lessons = {make_ref(lesson("A", "1A", "M", "AWAY", 1)), make_ref(lesson("O", "1A", "M", "OWN", 1))};
  data.availability = {closed(EntityType::TEACHER, "AWAY", "mon", "*"),
                       closed(EntityType::SCHOOL, "*", "tue", "P2")};
  data.meta.global_max_periods_day = 5;
  data.meta.global_max_gaps_day = 2;
  data.meta.global_max_consecutive_gaps = 1;
  const auto p = build_problem(data);
  ASSERT_EQ(p->teacher_ids, (std::vector<std::string>{"AWAY", "IDLE", "OWN"}));
  // With every Monday slot closed, Monday is no working day for AWAY and only day 1 is left.
  EXPECT_EQ(p->teacher_days[0], std::vector<int>{1});
  EXPECT_EQ(p->teacher_days[1], (std::vector<int>{0, 1}));
  // AWAY teaches primary only: Monday closed, Tuesday P1 and P3 (P2 closed school-wide).
  EXPECT_EQ(p->gap_mask[0], (std::vector<DayMask>{0b00000, 0b01001}));
  // IDLE has no block: rows of every level count, U included.
  EXPECT_EQ(p->gap_mask[1], (std::vector<DayMask>{0b11011, 0b11001}));
  // Monday has P1, P2 and P3, bits 0, 1 and 3. Tuesday loses P2 to the school's closing, and U
  // never counts for a primary section.
  EXPECT_EQ(p->section_gap_mask[0], (std::vector<DayMask>{0b01011, 0b01001}));
  // A daily maximum of 0 counts as not set, so AWAY takes the school's 5 as IDLE does, while OWN
  // keeps its 4.
  EXPECT_EQ(p->max_periods_day, (std::vector<std::int64_t>{5, 5, 4}));
  EXPECT_EQ(p->max_consecutive, (std::vector<std::int64_t>{0, 0, 3}));
  // For gaps 0 is a real limit and AWAY keeps it; the other two have no value of their own and
  // take the school's 2. Treating 0 alike in both fields would break one of these lines.
  EXPECT_EQ(p->max_gaps_day, (std::vector<std::int64_t>{0, 2, 2}));
  EXPECT_EQ(p->max_gap_run, (std::vector<std::int64_t>{1, 1, 2}));
  // A limit of -1 means that none is set, which keeps it apart from 0, no gap allowed.
  EXPECT_EQ(p->max_section_gaps, -1);
  // A capacity of 0 is raised to 1, so the room can still hold one block.
  EXPECT_EQ(p->room_capacity, (std::vector<std::int64_t>{1, 3}));
  EXPECT_EQ(p->teacher_names[2], "Teacher OWN");

  data.meta.global_max_consecutive_gaps.reset();
  data.meta.global_max_section_gaps = 0;
  const auto q = build_problem(data);
  // With the school's value gone, teachers without their own get -1, and OWN keeps 2.
  EXPECT_EQ(q->max_gap_run, (std::vector<std::int64_t>{-1, -1, 2}));
  EXPECT_EQ(q->max_section_gaps, 0);
}

TEST(Problem, PinnedPlacements) {
  SchoolData data = small();
  data.lessons = {make_ref(lesson("L", "1A", "M", "T1", 2)), make_ref(lesson("BAD", "9Z", "M", "T1", 1))};
  // For L#1 the later pin, Tuesday P1, replaces Monday P1, and the unpinned row after it does not
  // undo that. The pin of L#2 on a day the week lacks leaves its valid one in place. Pins of the
  // skipped BAD#1 and the unknown NONE#1 are passed over.
  data.placements = {placed("L#2", "tue", "P2", true), placed("L#1", "mon", "P1", true),
                     placed("L#1", "tue", "P1", true),  placed("L#1", "mon", "P2", false),
                     placed("BAD#1", "mon", "P1", true), placed("L#2", "sun", "P1", true),
                     placed("NONE#1", "mon", "P1", true)};
  const auto p = build_problem(data);
  EXPECT_EQ(p->pinned, (std::map<int, int>{{p->index_of.at("L#1"), 3}, {p->index_of.at("L#2"), 5}}));
  ASSERT_EQ(p->initial.size(), data.placements.size());
  // The pointers themselves are compared: initial holds the very placement objects of the input,
  // in order, including those that gave no pin.
  for (std::size_t i = 0; i < p->initial.size(); ++i) EXPECT_EQ(p->initial[i].get(), data.placements[i].get());
}

TEST(Problem, RefusesWeeksBeyondTheLimits) {
  struct Case { int days, rows; const char* key; };
  // Each refused case breaks one limit only: 7 * 37 = 259 slots exceed 256 though 37 rows fit a
  // day mask, and 65 rows exceed 64 though 65 slots would fit the week. 4 * 64 = 256 meets both
  // limits exactly and must compile.
  const Case cases[] = {{7, 37, "problem.too_many_slots"}, {1, 65, "problem.too_many_day_rows"}, {4, 64, nullptr}};
  for (const auto& c : cases) {
    SchoolData data = small();
    data.config.school_days.assign(DAYS.begin(), DAYS.begin() + c.days);
    data.periods.clear();
    for (int r = 1; r <= c.rows; ++r) data.periods.push_back(period("P" + std::to_string(r), r));
    data.lessons = {make_ref(lesson("L", "1A", "M", "T1", 1))};
    if (!c.key) {
      const auto p = build_problem(data);
      EXPECT_EQ(p->slot_count(), 256);
      // The last slot and the full 64-bit day mask are checked because a shift or bound off by one
      // would show there first.
      EXPECT_TRUE(p->structural[0].test(255));
      EXPECT_EQ(p->gap_mask[0][3], ~DayMask{0});
      continue;
    }
    try {
      build_problem(data);
      ADD_FAILURE() << c.days << "x" << c.rows << " was not refused";
    } catch (const ProblemTooLargeError& e) {
      EXPECT_EQ(e.message_key, c.key);
    }
  }
  SchoolData data = small();
  // The error must be the problem's own and name the lesson; running out of memory while creating
  // the blocks would throw something else, which this catch does not take.
  data.lessons = {make_ref(lesson("HUGE", "1A", "M", "T1", 1'000'000'000'000))};
  try {
    build_problem(data);
    ADD_FAILURE() << "a lesson of 10^12 blocks was compiled";
  } catch (const ProblemTooLargeError& e) {
    EXPECT_EQ(e.message_key, "problem.too_many_blocks");
    EXPECT_EQ(e.params.find("lesson")->as_text(), "HUGE");
  }
}

// Any content the model admits compiles, and the record keeps its invariants.
TEST(Problem, InvariantsOnGeneratedSchoolsWithBrokenData) {
  for (std::uint64_t seed = 1; seed <= 60; ++seed) {
    // Seeds divisible by 3 pass 7 and the others 5, and even seeds set the flag, so seeds 1, 2, 3
    // and 6 already cover all four combinations.
    const SchoolData data = random_school(seed, seed % 3 == 0 ? 7 : 5, seed % 2 == 0);
    ProblemRef p;
    // A throw ends the test here with the seed in the message, so p is set in the lines below and
    // a failing school can be built again from its seed.
    ASSERT_NO_THROW(p = build_problem(data)) << "seed " << seed;
    const int P = p->periods_per_day();
    const std::size_t B = p->blocks.size();
    // These sizes are asserted, not merely expected, because the loops below index the tables by
    // block without a bounds check.
    ASSERT_EQ(p->structural.size(), B);
    ASSERT_EQ(p->static_.size(), B);
    ASSERT_EQ(p->late.size(), B);
    ASSERT_EQ(p->neighbours.size(), B);
    ASSERT_EQ(p->gap_mask.size(), p->teacher_ids.size());
    ASSERT_EQ(p->section_gap_mask.size(), p->section_ids.size());
    ASSERT_TRUE(std::is_sorted(p->skipped.begin(), p->skipped.end()));
    ASSERT_TRUE(std::is_sorted(p->teacher_ids.begin(), p->teacher_ids.end()));
    for (std::size_t b = 0; b < B; ++b) {
      const auto& info = p->blocks[b];
      // Repeated lesson ids repeat block ids; the lookup then names the last of them.
      EXPECT_EQ(p->blocks[static_cast<std::size_t>(p->index_of.at(info.id))].id, info.id);
      if (b > 0) {
        // Comparing neighbours in the list is enough to prove the whole order. Only "not less" is
        // asked, since repeated lesson ids give equal keys.
        EXPECT_FALSE(natural(info.id) < natural(p->blocks[b - 1].id));
      }
      // Taking the structural starts from the free ones must leave nothing: closings can remove
      // starts but never add any.
      EXPECT_EQ(p->static_[b] - p->structural[b], SlotMask{});
      EXPECT_EQ(static_cast<int>(p->late[b].size()), p->slot_count());
      const auto& ok = p->teachable.at(info.level);
      p->structural[b].for_each([&](int s) {
        EXPECT_TRUE(ok[static_cast<std::size_t>(s % P)]) << info.id << "@" << s;
        if (info.duration == 2) {
          // The second period must lie on the same day. A start on the last row would run into the
          // first slot of the next day, as slot numbers continue across days.
          EXPECT_LT(s % P + 1, P);
          EXPECT_TRUE(ok[static_cast<std::size_t>(s % P + 1)]);
        }
        // A free start avoids every blocked slot of the block's resources.
        if (p->static_[b].test(s)) {
          // The whole cover is tested, so a double is also ruled out when only its second slot is
          // closed.
          const SlotMask cover = p->cover(static_cast<int>(b), s);
          EXPECT_FALSE(cover.intersects(p->blocked_mask(SECTION, info.section)));
          for (int t : info.teachers) EXPECT_FALSE(cover.intersects(p->blocked_mask(TEACHER, t)));
          for (const auto& r : info.rooms) EXPECT_FALSE(cover.intersects(p->blocked_mask(ROOM, r.room)));
        }
      });
      if (info.no_teacher) {
        EXPECT_TRUE(p->static_[b].none());
      }
      const auto& n = p->neighbours[b];
      EXPECT_TRUE(std::is_sorted(n.begin(), n.end()));
      // In a sorted list equal numbers stand side by side, so finding no adjacent pair proves
      // there are no duplicates.
      EXPECT_TRUE(std::adjacent_find(n.begin(), n.end()) == n.end());
      EXPECT_EQ(std::count(n.begin(), n.end(), static_cast<int>(b)), 0);
      for (int o : n) {  // symmetric
        const auto& back = p->neighbours[static_cast<std::size_t>(o)];
        // The search relies on the other list being sorted, which the same loop checks when it
        // reaches that block.
        EXPECT_TRUE(std::binary_search(back.begin(), back.end(), static_cast<int>(b)));
      }
    }
    for (const auto& days : p->teacher_days) EXPECT_TRUE(std::is_sorted(days.begin(), days.end()));
    for (const auto& [b, s] : p->pinned) {
      // The cast turns a negative block number into a huge one, so this one comparison catches
      // both ends of the range.
      EXPECT_LT(static_cast<std::size_t>(b), B);
      EXPECT_LT(s, p->slot_count());
    }
  }
}

}  // namespace problem_test
