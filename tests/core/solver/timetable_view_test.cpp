/*
 * Exercises the functions that read a timetable state for display: gap lists, warnings, the shelf
 * of unplaced blocks, related blocks and notes on one block. Most tests fill a SchoolData from the
 * two-day fixture, build a World from it, place blocks by id and compare what the view returns.
 * Limits are set before the World is built, since it takes the school as its input. The
 * related-blocks test works without a World, straight from the school and a list of placements.
 */
#include "core/solver/timetable_view.hpp"

#include <gtest/gtest.h>

#include "tests/core/timetable_fixture.hpp"

namespace timetable_view_test {

using namespace core;
using namespace fixtures;
namespace tv = core::timetable_view;

TEST(TeacherGaps, MarkEveryGapOfADayOverItsLimit) {
  SchoolData d = two_days();
  add(d, lesson("S", "U", "M", "T1", 5));
  set_teacher(d, "T1", [](Teacher& t) { t.max_gaps_day = 1; });
  World w(d);
  w.place("S#1", "mon", "P2");
  w.place("S#2", "mon", "P5");  // P3 and P4 free between (the break is no gap)
  w.place("S#3", "tue", "P1");
  w.place("S#4", "tue", "P3");  // one gap: within the limit
  w.place("S#5", "tue", "P6");  // P4 P5 free after P3: now three gaps
  const auto gaps = tv::teacher_gaps(w.state);
  // Two gaps on Monday (P3, P4) and three on Tuesday (P2, P4, P5). The flag is decided for the
  // whole day, so each gap of a day over its limit carries it.
  ASSERT_EQ(gaps.size(), 5u);
  EXPECT_EQ(gaps[0], (tv::TeacherGap{"T1", "mon", "P3", true}));
  EXPECT_EQ(gaps[1], (tv::TeacherGap{"T1", "mon", "P4", true}));
  EXPECT_EQ(gaps[2].period_id, "P2");
  EXPECT_EQ(gaps[4].period_id, "P5");

  // One gap is left on both days, equal to the maximum of 1. A limit is broken only above its
  // value, so these come back as plain warnings. The period named is the day's first gap.
  w.state.remove(w.block("S#5"));
  w.state.remove(w.block("S#2"));
  w.place("S#2", "mon", "P4");  // mon: P3 alone; tue: P2 alone
  const auto warnings = tv::gap_warnings(w.state);
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_EQ(warnings[0], (tv::GapWarning{"T1", "Teacher T1", "mon", "P3", 1, 1, "teacher_gap"}));
  EXPECT_FALSE(warnings[0].is_conflict());
  EXPECT_EQ(warnings[1].day, "tue");
}

TEST(GapWarnings, ConflictsFirstThenMoreGapsThenNameAndDay) {
  SchoolData d = two_days();
  add(d, lesson("S", "U", "M", "T1", 4));
  add(d, lesson("Q", "A", "M", "T2", 2));
  add(d, lesson("V", "B", "M", "T3", 2));
  set_teacher(d, "T1", [](Teacher& t) { t.max_gaps_day = 1; t.max_consecutive_gaps = 1; });
  set_teacher(d, "T2", [](Teacher& t) { t.max_gaps_day = 3; });
  // Section U has 2 gaps on Monday, just within this limit, so A with 3 is the one section
  // reported.
  d.meta.global_max_section_gaps = 2;
  World w(d);
  w.place("S#1", "mon", "P1");
  w.place("S#2", "mon", "P4");  // T1: P2 P3 free in one run of 2: total and run conflict
  w.place("Q#1", "tue", "P1");
  w.place("Q#2", "tue", "P5");  // T2: 3 gaps, plain; section A too: 3 > 2
  w.place("V#1", "mon", "P1");
  w.place("V#2", "mon", "P3");  // T3: 1 gap, plain
  const auto list = tv::gap_warnings(w.state);
  ASSERT_EQ(list.size(), 5u);
  EXPECT_EQ(list[0].kind, "section_conflict");  // 3 gaps
  // Section entries use the teacher fields to carry the section id.
  EXPECT_EQ(list[0].teacher_id, "A");
  EXPECT_EQ(list[0].teacher_name, "A");
  EXPECT_EQ(list[0].period_id, "P2");
  EXPECT_EQ(list[1].kind, "gap_conflict");  // 2 gaps, before the run conflict of the same day
  EXPECT_EQ(list[2].kind, "run_conflict");
  EXPECT_EQ(list[2].gaps, 2);
  EXPECT_EQ(list[2].maximum, 1);
  // T2's 3 gaps outnumber T1's 2, yet T2 comes later: being a conflict outranks the count.
  EXPECT_EQ(list[3], (tv::GapWarning{"T2", "Teacher T2", "tue", "P2", 3, 3, "teacher_gap"}));
  EXPECT_EQ(list[4].teacher_id, "T3");
  EXPECT_EQ(tv::section_gap_period(w.state, "A", "tue"), "P2");
  // A has no lessons on Monday, and section Z and day sun are unknown. These calls must return
  // normally, not throw.
  EXPECT_EQ(tv::section_gap_period(w.state, "A", "mon"), "");
  EXPECT_EQ(tv::section_gap_period(w.state, "Z", "tue"), "");
  EXPECT_EQ(tv::section_gap_period(w.state, "A", "sun"), "");
}

TEST(Shelf, ListsUnplacedBlocksFewestTargetsFirstWithCauses) {
  SchoolData d = two_days();
  add(d, lesson("E", "A", "M", "*", 1));  // no teacher: no target
  add(d, lesson("F", "B", "M", "T1", 1));
  add(d, lesson("G", "U", "M", "T2", 1));
  add(d, lesson("H", "U", "M", "T3", 1));
  // This limit costs G no start, because T2 teaches nothing yet in this timetable.
  set_teacher(d, "T2", [](Teacher& t) { t.max_consecutive = 1; });
  World w(d);
  w.place("H#1", "mon", "P1");
  w.place("F#1", "tue", "P1");
  const auto list = tv::shelf(w.state);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].block_id, "E#1");
  EXPECT_EQ(list[0].targets, 0);
  EXPECT_EQ(list[0].causes, (std::vector<solver::Cause>{{"no_teacher", "", 0, 0}}));
  EXPECT_EQ(list[1].block_id, "G#1");
  EXPECT_EQ(list[1].targets, 11);  // 12 teaching rows of U less the one H holds
  EXPECT_EQ(list[1].causes.front().reason, "section_busy");

  // With a consecutive limit, starts that make a run too long are not targets.
  SchoolData e = two_days();
  // K and N share teacher T2 but not the section, so the starts N loses are lost through the
  // teacher.
  add(e, lesson("K", "U", "M", "T2", 1));
  add(e, lesson("N", "A", "M", "T2", 1));
  set_teacher(e, "T2", [](Teacher& t) { t.max_consecutive = 1; });
  World v(e);
  v.place("K#1", "mon", "P2");
  EXPECT_EQ(tv::target_count(v.state, v.block("N#1")), 10 - 1 - 2);  // P2 busy, P1 and P3 too long
}

TEST(RelatedBlocks, ShareATeacherOrASpecialRoom) {
  SchoolData d = two_days();
  Lesson split = lesson("S", "A", "M", "T1", 1);
  split.is_split = true;
  split.aux_teacher_id = "T2";
  add(d, split);
  add(d, lesson("X", "B", "M", "T2", 1));
  add(d, lesson("Y", "B", "M", "T3", 1));
  add(d, lesson("Z", "U", "M", "T3", 1));
  add(d, lesson("W1", "U", "M", "*", 1));
  add(d, lesson("W2", "A", "M", "*", 1));
  auto pl = [](std::string block, std::string room, std::optional<std::string> aux = std::nullopt) {
    return make_ref(Placement{.block_id = block, .day = "mon", .period_id = "P1", .room_id = room, .aux_room_id = aux});
  };
  const std::vector<Ref<Placement>> placements = {pl("S#1", "R1", "GYM"), pl("X#1", "R2"), pl("Y#1", "GYM"),
                                                  pl("Z#1", "R1"), pl("W1#1", "R2"), pl("W2#1", "R2"),
                                                  pl("GONE#1", "GYM")};
  // X#1 is related through the second teacher T2, Y#1 through the second room GYM. GONE#1 is in
  // GYM too but has no lesson in the school, so it is passed over.
  EXPECT_EQ(tv::related_blocks(d, placements, "S#1"), (std::set<std::string>{"X#1", "Y#1"}));
  EXPECT_EQ(tv::related_blocks(d, placements, "Z#1"), (std::set<std::string>{"Y#1"}));  // teacher, not room R1
  // The link is the shared teacher id "*", not the room: X#1 is in R2 as well and is left out.
  EXPECT_EQ(tv::related_blocks(d, placements, "W1#1"), (std::set<std::string>{"W2#1"}));
  EXPECT_TRUE(tv::related_blocks(d, placements, "S").empty());
  EXPECT_TRUE(tv::related_blocks(d, placements, "NOPE#1").empty());
}

TEST(BlockNotes, ComeInTheirFixedOrder) {
  SchoolData d = two_days();
  Lesson hard = lesson("H", "U", "X", "T1", 3);  // high load, three a week
  hard.is_split = true;
  hard.aux_teacher_id = "T2";
  add(d, hard);
  add(d, lesson("O", "U", "M", "T1", 2));
  add(d, lesson("P", "U", "M", "T2", 1));
  // With limits of zero, any gap of T1 is a conflict. T2 keeps the fixture's limits, so its gap
  // stays a plain note.
  set_teacher(d, "T1", [](Teacher& t) { t.max_gaps_day = 0; t.max_consecutive_gaps = 0; });
  d.meta.global_max_section_gaps = 0;
  World w(d);
  w.place("H#1", "mon", "P6");
  w.place("H#2", "mon", "P4");
  w.place("H#3", "tue", "P1");
  w.place("O#1", "mon", "P1");
  w.place("P#1", "mon", "P3");
  const auto notes = tv::block_notes(w.state, "H#1");
  std::vector<std::string> kinds;
  for (const auto& n : notes) kinds.push_back(n.kind);
  EXPECT_EQ(kinds, (std::vector<std::string>{"late", "same_day", "consecutive_days", "gap_conflict", "run_conflict",
                                             "teacher_gap", "section_conflict"}))
      << testing::PrintToString(kinds);
  EXPECT_EQ(notes[0].key(), "soft_note.late");
  EXPECT_EQ(notes[1].params.find("count")->as_int(), 2);
  EXPECT_EQ(notes[2].params.find("day_key")->as_text(), "day.tue");
  EXPECT_EQ(notes[3].params, (Params{{"teacher", "Teacher T1"}, {"count", 3}, {"maximum", 0}}));
  // T1 on Monday: P1, P4, P6 busy; gaps P2 P3 | P5 (the break neither counts nor ends a run).
  EXPECT_EQ(notes[4].params, (Params{{"teacher", "Teacher T1"}, {"count", 2}, {"maximum", 0}}));
  // T2 teaches P3, P4 and P6 on Monday, which leaves P5 as its one gap.
  EXPECT_EQ(notes[5].params.find("teacher")->as_text(), "Teacher T2");
  // U is busy at P1, P3, P4 and P6, so P2 and P5 are its two gaps.
  EXPECT_EQ(notes[6].params, (Params{{"section", "U"}, {"count", 2}, {"maximum", 0}}));
  EXPECT_TRUE(tv::block_notes(w.state, "NOPE#1").empty());
  w.state.remove(w.block("H#3"));
  EXPECT_TRUE(tv::block_notes(w.state, "H#3").empty());  // not placed
  // H#2 sits on Monday, and with H#3 gone its lesson has no block on Tuesday.
  const auto tue = tv::block_notes(w.state, "H#2");
  EXPECT_TRUE(std::none_of(tue.begin(), tue.end(), [](const tv::SoftNote& n) { return n.kind == "consecutive_days"; }));
}

}  // namespace timetable_view_test
