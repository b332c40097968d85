/*
 * Checks the solver's schedule state: where a block may start, what placing and removing do to the
 * occupancy tables, which rule violations and gap conflicts are reported, and how stored
 * placements are loaded again. Tests on a live state describe a school as data, build a World from
 * it, place blocks by id, day and period, and then query the state. Teacher limits and
 * availability are set in the data before the World is built, while pins are added to the state
 * afterwards. The load tests start from the placements stored in the data instead.
 * expect_consistent ties the groups together by rebuilding the tables from the assignment and
 * comparing them with what the state kept step by step.
 */
#include "core/solver/constraints.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <map>

#include "core/base/rng.hpp"
#include "core/solver/scoring.hpp"
#include "tests/core/timetable_fixture.hpp"

namespace solver_constraints_test {

using namespace core;
using namespace fixtures;
using constraints::ScheduleState;
using constraints::Violation;

// Keeps order and duplicates, so a test can compare the whole sequence of rules at once: two
// unavailable resources must show up as HARD_04 twice.
std::vector<std::string> rules(const std::vector<Violation>& list) {
  std::vector<std::string> out;
  for (const auto& v : list) out.push_back(v.rule_id);
  return out;
}

// ---- occupancy and domains ---------------------------------------------------------------------

TEST(ScheduleState, NewStateDomainsFollowStaticMasksAndLimits) {
  SchoolData d = two_days();
  add(d, lesson("S", "A", "M", "T1", 2));      // T1: no limit of its own
  add(d, lesson("Z", "B", "M", "T2", 1));      // T2: max 0 periods a day
  add(d, lesson("D", "B", "M", "T3", 2, 2));   // T3: max 1 period a day, double block
  add(d, lesson("E", "B", "M", "T3", 1));
  Lesson split = lesson("W", "A", "M", "T1", 1);
  split.is_split = true;
  split.aux_teacher_id = "T1";  // both groups in the homeroom R1, which holds one group
  add(d, split);
  set_teacher(d, "T2", [](Teacher& t) { t.max_periods_day = -1; });
  set_teacher(d, "T3", [](Teacher& t) { t.max_periods_day = 1; });
  World w(d);
  EXPECT_EQ(w.state.unplaced(), static_cast<int>(w.problem->blocks.size()));
  EXPECT_TRUE(std::all_of(w.state.assign().begin(), w.state.assign().end(), [](int s) { return s == -1; }));
  // Nothing is placed yet, so a domain smaller than the static mask can only come from limits or
  // room capacity. S has neither problem and keeps its mask unchanged.
  EXPECT_EQ(w.state.domain(w.block("S#1")), w.problem->static_[static_cast<std::size_t>(w.block("S#1"))]);
  EXPECT_TRUE(w.state.domain(w.block("Z#1")).none());
  // T3 may teach one period a day. The double D needs two at once and so has no start on either
  // day, while the single E fits (0 + 1 = 1) and keeps its static mask.
  EXPECT_TRUE(w.state.domain(w.block("D#1")).none());
  EXPECT_EQ(w.state.domain(w.block("E#1")), w.problem->static_[static_cast<std::size_t>(w.block("E#1"))]);
  // The split block brings two groups to a room that holds one, so it has no start even in an
  // empty timetable.
  EXPECT_TRUE(w.state.domain(w.block("W#1")).none());
}

TEST(ScheduleState, DailyMaximumClosesDoublesThenTheWholeDay) {
  SchoolData d = two_days();
  add(d, lesson("S", "A", "M", "T1", 3));
  // N and D belong to another section than S, so teacher T1 is what links them and the closed days
  // below come from the daily limit alone.
  add(d, lesson("N", "B", "M", "T1", 1));
  add(d, lesson("D", "B", "M", "T1", 2, 2));
  set_teacher(d, "T1", [](Teacher& t) { t.max_periods_day = 3; });
  World w(d);
  w.place("S#1", "mon", "P1");
  w.place("S#2", "mon", "P2");
  const auto mon = w.state.day_mask(0);
  // With a limit of 3 and two busy periods, a single block still fits (2 + 1 = 3) but a double
  // does not (2 + 2 = 4). The limit counts per day, so Tuesday stays open to the double.
  EXPECT_TRUE(w.state.domain(w.block("N#1")).intersects(mon));
  EXPECT_FALSE(w.state.domain(w.block("D#1")).intersects(mon));
  EXPECT_TRUE(w.state.domain(w.block("D#1")).intersects(w.state.day_mask(1)));
  w.place("S#3", "mon", "P4");
  // The third busy period uses up the limit, so Monday is now closed to single blocks too,
  // including at periods nobody occupies.
  EXPECT_FALSE(w.state.domain(w.block("N#1")).intersects(mon));
  EXPECT_TRUE(w.state.domain(w.block("N#1")).test(w.slot("tue", "P1")));
}

TEST(ScheduleState, DoubleBlockNeedsItsSecondPeriodFree) {
  SchoolData d = two_days();
  add(d, lesson("D", "B", "M", "T1", 2, 2));
  add(d, lesson("S", "B", "M", "T2", 1));
  add(d, lesson("T", "A", "M", "T1", 1));
  World w(d);
  // A domain holds start slots only. A double starting at P1 also covers P2, so the start must
  // disappear when P2 is taken even though P1 itself is still free.
  const int d1 = w.block("D#1");
  EXPECT_TRUE(w.state.domain(d1).test(w.slot("mon", "P1")));
  w.place("S#1", "mon", "P2");  // the section busy in the second period
  EXPECT_FALSE(w.state.domain(d1).test(w.slot("mon", "P1")));
  EXPECT_TRUE(w.state.domain(d1).test(w.slot("mon", "P4")));
  w.place("T#1", "mon", "P5");  // the teacher busy in the second period
  EXPECT_FALSE(w.state.domain(d1).test(w.slot("mon", "P4")));
  EXPECT_FALSE(w.state.domain(d1).test(w.slot("mon", "P3")));  // runs into the break
}

TEST(ScheduleState, RoomCapacityCountsGroups) {
  SchoolData d = two_days();
  Lesson one = lesson("O", "A", "M", "T1", 1);
  one.room_id = "R2";
  Lesson single = lesson("S", "B", "M", "T2", 1);
  single.room_id = "R2";
  Lesson both = lesson("W", "U", "M", "T3", 1);
  both.room_id = "R2";
  both.is_split = true;
  both.aux_teacher_id = "T2";
  add(d, one);
  add(d, single);
  add(d, both);
  World w(d);
  w.place("O#1", "mon", "P1");
  const int s = w.slot("mon", "P1");
  // Capacity is counted in groups, not blocks: one present plus one makes 2 and fits, while one
  // present plus the two of the split lesson makes 3 and does not.
  EXPECT_TRUE(w.state.domain(w.block("S#1")).test(s));   // capacity 2, one group present
  EXPECT_FALSE(w.state.domain(w.block("W#1")).test(s));  // both groups would make three
  EXPECT_EQ(w.state.room_count(w.room("R2"), s), 1);

  // The same school with room for three groups accepts the split lesson (1 + 2 = 3). Slot s from
  // the first World can be used again because the change leaves days and periods alone.
  SchoolData big = d;
  big.rooms[1] = modified(big.rooms[1], [](Room& r) { r.simultaneous_groups = 3; });
  World g(big);
  g.place("O#1", "mon", "P1");
  EXPECT_TRUE(g.state.domain(g.block("W#1")).test(s));
}

TEST(ScheduleState, ConsecutiveRunTest) {
  struct Case {
    std::vector<std::string> busy;
    std::string at;
    int length;
    bool too_long;
  };
  // Positions: P1 0, P2 1, P3 2, R 3 (break), P4 4, P5 5, P6 6. T1 allows 2 periods in a row.
  const Case cases[] = {
      {{"P1", "P2"}, "P3", 1, true},
      {{"P1", "P2"}, "P4", 1, false},  // the break ends the run
      {{"P1"}, "P2", 1, false},
      {{"P1", "P3"}, "P2", 1, true},   // joins two runs into three
      {{}, "P4", 2, false},
      {{"P4"}, "P1", 2, false},
  };
  for (const auto& c : cases) {
    SchoolData d = two_days();
    add(d, lesson("B", "A", "M", "T1", 3));
    // N belongs to another section than B, so the two share only the teacher. Its weekly total of
    // 2 gives two single blocks or one double, so N#1 exists for both lengths in the table.
    add(d, lesson("N", "U", "M", "T1", 2, c.length));
    set_teacher(d, "T1", [](Teacher& t) { t.max_consecutive = 2; });
    World w(d);
    for (std::size_t i = 0; i < c.busy.size(); ++i) w.place("B#" + std::to_string(i + 1), "mon", c.busy[i]);
    const int b = w.block("N#1");
    // Joining example: P1 and P3 are busy and the block goes to P2, so the run is 1 + 1 + 1 = 3,
    // above the limit of 2. Looking only at the periods before the block would miss this case.
    EXPECT_EQ(w.state.run_too_long(b, w.slot("mon", c.at)), c.too_long) << c.at;
    EXPECT_TRUE(w.state.has_consecutive_limits(b));
    // Only one direction is checked. A run that is too long must make can_place refuse, but a run
    // within the limit does not by itself prove that the block can be placed.
    if (c.too_long) {
      EXPECT_FALSE(w.state.can_place(b, w.slot("mon", c.at)));
    }
  }
  SchoolData d = two_days();
  add(d, lesson("N", "U", "M", "T1", 1));
  World w(d);
  EXPECT_FALSE(w.state.has_consecutive_limits(w.block("N#1")));
}

// ---- place, remove, blockers ---------------------------------------------------------------------

// Every occupancy table of the state recomputed from its assignment alone.
void expect_consistent(const ScheduleState& state) {
  const problem::Problem& p = state.problem();
  const int n = p.periods_per_day(), days = static_cast<int>(p.days.size()), slots = p.slot_count();
  // The expected tables start empty and are filled from block data and start slots only. Nothing
  // is copied from the state's own tables, so a wrong update there cannot hide in the comparison.
  std::vector<SlotMask> sec(p.section_ids.size()), tch(p.teacher_ids.size());
  std::vector<std::vector<problem::DayMask>> tday(p.teacher_ids.size(), std::vector<problem::DayMask>(days, 0));
  std::vector<std::vector<int>> count(p.room_ids.size(), std::vector<int>(slots, 0));
  std::vector<std::vector<int>> sec_who(p.section_ids.size(), std::vector<int>(slots, -1));
  std::vector<std::vector<int>> t_who(p.teacher_ids.size(), std::vector<int>(slots, -1));
  // A room may hold several blocks in one slot, so each cell needs a list. Sections and teachers
  // have at most one holder per slot, with -1 for none.
  std::vector<std::vector<std::vector<int>>> room_who(p.room_ids.size(), std::vector<std::vector<int>>(slots));
  int unplaced = 0;
  for (const auto& b : p.blocks) {
    const int s = state.assign(b.index);
    if (s < 0) {
      ++unplaced;
      continue;
    }
    // A block occupies each slot from its start through its duration, so a double writes two cells
    // in each table.
    for (int c = s; c < s + b.duration; ++c) {
      sec[b.section].set(c);
      sec_who[b.section][c] = b.index;
      for (int t : b.teachers) {
        tch[t].set(c);
        t_who[t][c] = b.index;
        // Slots run through the week day by day: the quotient is the day and the remainder the
        // position in it. With 7 periods a day, slot 9 is day 1, position 2.
        tday[t][c / n] |= problem::DayMask{1} << (c % n);
      }
      // The count grows by the number of places needed, but the block is listed once. A split
      // lesson with both groups in one room adds 2 to the count and one entry to the list.
      for (const auto& r : b.rooms) {
        count[r.room][c] += r.need;
        room_who[r.room][c].push_back(b.index);
      }
    }
  }
  // A failed ASSERT leaves only this helper; the calling test goes on with its next step.
  ASSERT_EQ(state.unplaced(), unplaced);
  for (std::size_t s = 0; s < sec.size(); ++s) {
    EXPECT_EQ(state.sec_occ(static_cast<int>(s)), sec[s]);
    for (int c = 0; c < slots; ++c) EXPECT_EQ(state.sec_who(static_cast<int>(s), c), sec_who[s][c]);
  }
  for (std::size_t t = 0; t < tch.size(); ++t) {
    EXPECT_EQ(state.t_occ(static_cast<int>(t)), tch[t]);
    SlotMask full1, full2;
    for (int d = 0; d < days; ++d) {
      EXPECT_EQ(state.t_day(static_cast<int>(t), d), tday[t][d]);
      const int busy = std::popcount(tday[t][d]);
      // full1 marks days that cannot take one more period and full2 days that cannot take two.
      // With a maximum of 4, three busy periods set full2 only and four set both. The mask covers
      // the whole day, not just the busy slots.
      if (busy >= p.max_periods_day[t]) full1 |= state.day_mask(d);
      if (busy >= p.max_periods_day[t] - 1) full2 |= state.day_mask(d);
    }
    EXPECT_EQ(state.t_full1(static_cast<int>(t)), full1);
    EXPECT_EQ(state.t_full2(static_cast<int>(t)), full2);
    for (int c = 0; c < slots; ++c) EXPECT_EQ(state.t_who(static_cast<int>(t), c), t_who[t][c]);
  }
  for (std::size_t r = 0; r < count.size(); ++r) {
    SlotMask full1, full2;
    for (int c = 0; c < slots; ++c) {
      EXPECT_EQ(state.room_count(static_cast<int>(r), c), count[r][c]);
      auto listed = state.room_who(static_cast<int>(r), c);
      // Blocks enter and leave a room in varying order, so the order of holders within a cell is
      // not part of the contract and the list is sorted before comparing.
      std::sort(listed.begin(), listed.end());
      EXPECT_EQ(listed, room_who[r][c]);
      // The same two thresholds, here per slot. A room of capacity 1 has full2 set even when empty
      // (0 >= 1 - 1), because two more groups can never fit.
      if (count[r][c] >= p.room_capacity[r]) full1.set(c);
      if (count[r][c] >= p.room_capacity[r] - 1) full2.set(c);
    }
    EXPECT_EQ(state.room_full1(static_cast<int>(r)), full1);
    EXPECT_EQ(state.room_full2(static_cast<int>(r)), full2);
  }
  // The incremental score against a full evaluation of the same assignment.
  const auto tracked = state.score().score(state.unplaced());
  // The full evaluation must use the state's own weights, otherwise the two scores would differ
  // for reasons unrelated to the incremental updates.
  const auto full = scoring::evaluate(p, state.assign(), state.score().weights());
  EXPECT_EQ(tracked.gap_excess, full.gap_excess);
  EXPECT_EQ(tracked.penalties.gaps, full.penalties.gaps);
  EXPECT_EQ(tracked.penalties.spread, full.penalties.spread);
  EXPECT_EQ(tracked.penalties.late, full.penalties.late);
  // Quality gets a small tolerance for floating-point rounding, since the two sides may reach it
  // by different sums. The parts above must match exactly.
  EXPECT_NEAR(tracked.quality, full.quality, 1e-9);
}

TEST(ScheduleState, RandomPlaceAndRemoveKeepEveryTableEqualToARecomputation) {
  for (std::uint64_t seed = 1; seed <= 12; ++seed) {
    // A failure reports its seed. The school and the random walk both derive from it, so the
    // failing sequence can be replayed.
    SCOPED_TRACE(seed);
    World w(random_school(seed));
    ScheduleState& state = w.state;
    // A state that never had a placement, with the same weights, serves as the reference for the
    // score after everything has been removed.
    const ScheduleState empty(w.problem, state.score().weights());
    Rng rng(seed * 977);
    const int blocks = static_cast<int>(w.problem->blocks.size());
    for (int step = 0; step < 400; ++step) {
      const int b = static_cast<int>(rng.below(static_cast<std::uint64_t>(blocks)));
      // A block drawn while placed is taken out, otherwise it is put somewhere legal, so the walk
      // mixes both operations at changing fill levels.
      if (state.assign(b) >= 0) {
        state.remove(b);
      } else {
        std::vector<int> legal;
        // Each start in the domain is also put to can_place, so the walk does not rely on the
        // domain alone to decide legality. With no legal start the step changes nothing.
        state.domain(b).for_each([&](int s) { if (state.can_place(b, s)) legal.push_back(s); });
        if (!legal.empty()) state.place(b, legal[rng.below(legal.size())]);
      }
      // The recomputation walks all the tables, so it runs on every fortieth step, beginning with
      // step 0, and once more after the walk.
      if (step % 40 == 0) expect_consistent(state);
    }
    expect_consistent(state);
    for (int b = 0; b < blocks; ++b)
      if (state.assign(b) >= 0) state.remove(b);
    // Removal has to undo placement exactly. Anything left over from hundreds of incremental
    // updates would make this comparison with the untouched state fail.
    EXPECT_TRUE(state.score() == empty.score());
    expect_consistent(state);
  }
}

TEST(ScheduleState, PlaceAndRemoveRefuseMisuseWithoutChangingAnything) {
  SchoolData d = two_days();
  add(d, lesson("S", "A", "M", "T1", 2));
  World w(d);
  const int b = w.block("S#1");
  // Removing a block that is not placed is an error, not a silent no-op, so callers have to check
  // the assignment first, as the random walk does.
  EXPECT_THROW(w.state.remove(b), constraints::StateMisuse);
  w.place("S#1", "mon", "P1");
  // A placed block cannot be moved by placing it again; it has to be removed first. The target
  // slot is free here, so the refusal comes from the block already being placed.
  EXPECT_THROW(w.state.place(b, w.slot("tue", "P1")), constraints::StateMisuse);
  EXPECT_THROW(w.state.place(w.block("S#2"), -1), constraints::StateMisuse);
  // The school has two blocks, so index 99 is out of range.
  EXPECT_THROW(w.state.place(99, 0), constraints::StateMisuse);
#ifndef NDEBUG
  // The check that a slot is really free is expected only when NDEBUG is not defined. Other builds
  // do not get this exception, so callers must establish legality themselves before placing.
  EXPECT_THROW(w.state.place(w.block("S#2"), w.slot("mon", "P1")), constraints::StateMisuse);  // section busy
#endif
  // Of two blocks one was placed once, so one remains. A refused call that had already changed the
  // counter or a table would show here or in the recomputation.
  EXPECT_EQ(w.state.unplaced(), 1);
  expect_consistent(w.state);
}

TEST(ScheduleState, FullMasksFollowTheThresholds) {
  SchoolData d = two_days();
  add(d, lesson("S", "A", "M", "T1", 4));
  set_teacher(d, "T1", [](Teacher& t) { t.max_periods_day = 4; });
  Lesson split = lesson("W", "B", "M", "T2", 1);
  split.room_id = "GYM";
  split.is_split = true;
  split.aux_teacher_id = "T3";
  add(d, split);
  Lesson gym = lesson("G", "U", "M", "T1", 1);
  gym.room_id = "GYM";
  add(d, gym);
  World w(d);
  const SlotMask mon = w.state.day_mask(0);
  w.place("S#1", "mon", "P1");
  w.place("S#2", "mon", "P2");
  // T1 has a limit of 4. Two busy periods still leave room for a double (2 + 2 = 4), so not even
  // full2 is set; the third sets full2 and the fourth full1.
  EXPECT_TRUE(w.state.t_full2(0).none());
  w.place("S#3", "mon", "P3");
  EXPECT_EQ(w.state.t_full2(0), mon);
  EXPECT_TRUE(w.state.t_full1(0).none());
  w.place("S#4", "mon", "P4");
  EXPECT_EQ(w.state.t_full1(0), mon);
  // The masks must also be cleared on the way down: from four to three busy periods only full1
  // goes, and from three to two full2 goes as well.
  w.state.remove(w.block("S#4"));
  EXPECT_TRUE(w.state.t_full1(0).none());
  EXPECT_EQ(w.state.t_full2(0), mon);
  w.state.remove(w.block("S#3"));
  EXPECT_TRUE(w.state.t_full2(0).none());

  const int s = w.slot("tue", "P1");
  w.place("W#1", "tue", "P1");  // a split lesson with both groups in the gym: need 2 of 3
  const int gym_room = w.room("GYM");
  EXPECT_EQ(w.state.room_count(gym_room, s), 2);
  EXPECT_EQ(w.state.room_who(gym_room, s), std::vector<int>{w.block("W#1")});
  EXPECT_FALSE(w.state.room_full1(gym_room).test(s));
  EXPECT_TRUE(w.state.room_full2(gym_room).test(s));
  EXPECT_TRUE(w.state.t_occ(2).test(s));  // the second teacher is occupied too
  w.place("G#1", "tue", "P1");              // one more group: the gym is full
  // 2 + 1 reaches the capacity of 3, so full1 joins full2 for this slot.
  EXPECT_TRUE(w.state.room_full1(gym_room).test(s));
  EXPECT_TRUE(w.state.room_full2(gym_room).test(s));
  expect_consistent(w.state);
}

TEST(ScheduleState, BlockersListHoldersAndWhetherEvictingSuffices) {
  SchoolData d = two_days();
  add(d, lesson("D", "A", "M", "T1", 2, 2));
  add(d, lesson("H", "A", "M", "T2", 1));
  add(d, lesson("K", "B", "M", "T1", 1));
  Lesson both = lesson("W", "B", "M", "T3", 1);  // both groups in R1, which holds one
  both.is_split = true;
  both.aux_teacher_id = "T2";
  both.room_id = "R1";
  add(d, both);
  Lesson one = lesson("O", "U", "M", "T3", 1);
  one.room_id = "R2";
  add(d, one);
  Lesson two = lesson("V", "B", "M", "T2", 1);
  two.room_id = "R2";
  two.is_split = true;
  two.aux_teacher_id = "T1";
  add(d, two);
  World w(d);
  const int dbl = w.block("D#1");
  const auto none = w.state.blockers(dbl, w.slot("mon", "P3"));  // not a legal start: runs into the break
  EXPECT_TRUE(none.blocks.empty());
  // limited means that evicting the listed blocks would not make the start legal. With an empty
  // list, no eviction helps at all, so callers must read both fields together.
  EXPECT_TRUE(none.limited);
  const auto free = w.state.blockers(dbl, w.slot("mon", "P1"));
  // An empty list with limited false is the answer for a start that is already free.
  EXPECT_TRUE(free.blocks.empty());
  EXPECT_FALSE(free.limited);

  w.place("H#1", "mon", "P1");  // the section in the first period
  w.place("K#1", "mon", "P2");  // the teacher in the second
  // The two cells of the double are blocked for different reasons, and both holders must be
  // reported. They come in ascending block index, so the expected pair is built with min and max
  // instead of assuming which lesson was numbered first.
  const auto both_cells = w.state.blockers(dbl, w.slot("mon", "P1"));
  EXPECT_EQ(both_cells.blocks, (std::vector<int>{std::min(w.block("H#1"), w.block("K#1")),
                                                 std::max(w.block("H#1"), w.block("K#1"))}));
  EXPECT_FALSE(both_cells.limited);

  // Room of capacity 2 holding one group: no room holder for one group, the occupant for two.
  w.place("O#1", "tue", "P1");
  EXPECT_TRUE(w.state.blockers(w.block("V#1"), w.slot("tue", "P1")).blocks == std::vector<int>{w.block("O#1")});

  // A block that needs more places than its room has is never a free start.
  const auto alone = w.state.blockers(w.block("W#1"), w.slot("tue", "P2"));
  EXPECT_TRUE(alone.blocks.empty());
  EXPECT_TRUE(alone.limited);

  SchoolData limited = two_days();
  add(limited, lesson("S", "A", "M", "T1", 3));
  add(limited, lesson("N", "B", "M", "T1", 1));
  set_teacher(limited, "T1", [](Teacher& t) { t.max_periods_day = 3; });
  World l(limited);
  l.place("S#1", "mon", "P1");
  l.place("S#2", "mon", "P2");
  l.place("S#3", "mon", "P4");
  // The three S blocks use up T1's day, but none of them stands in P5. The list names only holders
  // of the wanted slot, so it stays empty and limited carries the refusal.
  const auto over = l.state.blockers(l.block("N#1"), l.slot("mon", "P5"));
  EXPECT_TRUE(over.blocks.empty());
  EXPECT_TRUE(over.limited);
}

// ---- violations ----------------------------------------------------------------------------------

TEST(Violations, NonStructuralStartsGiveOneRuleOnly) {
  SchoolData d = two_days();
  add(d, lesson("D", "A", "M", "T1", 2, 2));
  add(d, lesson("S", "A", "M", "T1", 1));
  add(d, lesson("Q", "U", "M", "T1", 2, 2));
  // The star leaves the block without a teacher. Starts are tested for structure first, so this
  // block gives HARD_05 at P6 and NO_TEACHER only at P1, where the start itself is fine.
  add(d, lesson("Y", "B", "M", "*", 1));
  World w(d);
  w.place("S#1", "mon", "P3");  // busy teacher and section do not matter
  struct Case {
    std::string block, period, rule;
  };
  const Case cases[] = {
      {"D#1", "P3", "HARD_06"},  // before the break
      {"Q#1", "P6", "HARD_06"},  // last period of the day
      {"D#1", "P5", "HARD_05"},  // second period closed to primary
      {"S#1", "P6", "HARD_05"},  // closed to primary
      {"S#1", "R", "HARD_05"},   // a break
      {"Y#1", "P6", "HARD_05"},  // no teacher, but not a structural start
      {"Y#1", "P1", "NO_TEACHER"},
  };
  for (const auto& c : cases) {
    const auto list = w.state.violations(w.block(c.block), w.slot("mon", c.period));
    // Exactly one entry is required, because a structurally impossible start ends the check and no
    // clashes are added after it. The fatal form also protects the index below.
    ASSERT_EQ(list.size(), 1u) << c.block << " " << c.period;
    EXPECT_EQ(list[0].rule_id, c.rule) << c.block << " " << c.period;
    EXPECT_EQ(list[0].resource, c.rule == "NO_TEACHER" ? w.problem->section_ids[w.problem->blocks[w.block(c.block)].section]
                                                       : list[0].resource);
  }
  const auto nt = w.state.violations(w.block("Y#1"), w.slot("mon", "P1"));
  EXPECT_EQ(nt[0].message_key, "rule.no_teacher");
  // With no teacher to name, the entry points to the section instead.
  EXPECT_EQ(nt[0].resource, "B");
}

TEST(Violations, ComeInTheFixedOrderWithTheirParameters) {
  SchoolData d = two_days();
  Lesson big = lesson("W", "A", "M", "T1", 1);  // split, T1 and T2, both groups in R2 (capacity 2)
  big.is_split = true;
  big.aux_teacher_id = "T2";
  big.room_id = "R2";
  add(d, big);
  add(d, lesson("H1", "B", "M", "T1", 1));   // T1 busy, in R2
  add(d, lesson("H2", "A", "M", "T3", 5));   // section A busy; T3's other periods
  add(d, lesson("F", "U", "M", "T2", 5));
  set_teacher(d, "T2", [](Teacher& t) { t.max_periods_day = 3; t.max_consecutive = 2; });
  // Tuesday P2 is closed for the school, for T2 and for section A. This gives two entries, not
  // three: the school and section closures merge into one for the section, carrying the school's
  // reason, and T2 keeps its own.
  d.availability = {closed(EntityType::SCHOOL, "*", "tue", "P2", "Assembly"),
                    closed(EntityType::TEACHER, "T2", "tue", "P2"),
                    closed(EntityType::SECTION, "A", "tue", "P2"),
                    closed(EntityType::TEACHER, "T2", "mon", "P2")};
  World w(d);
  // Together these make Monday P2 break six rules for W. H1 takes T1 and one of two places in R2
  // (1 + 2 = 3), H2 takes section A, and F gives T2 three periods (3 + 1 = 4, above 3) with P1 and
  // P3 on both sides of P2 (a run of 3, above 2).
  w.place("H1#1", "mon", "P2");
  w.place("H2#1", "mon", "P2");
  w.place("F#1", "mon", "P1");
  w.place("F#2", "mon", "P3");
  w.place("F#3", "mon", "P4");
  const int blk = w.block("W#1");
  const auto list = w.state.violations(blk, w.slot("mon", "P2"));
  // The sequence is unavailability, then clashes of teacher, room and section, then the daily and
  // the run limit. The checks below go by position, so a change of order breaks them too.
  EXPECT_EQ(rules(list), (std::vector<std::string>{"HARD_04", "HARD_01", "HARD_02", "HARD_03", "HARD_07", "HARD_08"}));
  EXPECT_EQ(list[0].resource, "T2");
  EXPECT_EQ(list[0].params, (Params{{"resource", "T2"}, {"block", "W#1"}, {"kind", "teacher"}}));
  EXPECT_EQ(list[1].resource, "T1");
  EXPECT_EQ(list[1].blocking_block, "H1#1");
  EXPECT_EQ(list[1].params, (Params{{"resource", "T1"}, {"block", "W#1"}, {"other_section", "B"}}));
  EXPECT_EQ(list[1].slot, (std::pair<std::string, std::string>{"mon", "P2"}));
  EXPECT_EQ(list[2].params.find("capacity")->as_int(), 2);
  EXPECT_EQ(list[2].blocking_block, "H1#1");
  EXPECT_EQ(list[3].blocking_block, "H2#1");
  EXPECT_EQ(list[4].message_key, "rule.HARD_07");
  EXPECT_EQ(list[4].resource, "T2");
  EXPECT_EQ(list[4].params.find("maximum")->as_int(), 3);
  EXPECT_EQ(list[5].params.find("maximum")->as_int(), 2);

  // A school block with a reason: one section entry, teachers still reported after it.
  const auto school = w.state.violations(blk, w.slot("tue", "P2"));
  ASSERT_EQ(rules(school), (std::vector<std::string>{"HARD_04", "HARD_04"}));
  EXPECT_EQ(school[0].message_key, "rule.HARD_04_school_named");
  EXPECT_EQ(school[0].resource, "A");
  EXPECT_EQ(school[0].params, (Params{{"resource", "A"}, {"block", "W#1"}, {"kind", "school"}, {"reason", "Assembly"}}));
  EXPECT_EQ(school[1].resource, "T2");
  EXPECT_EQ(school[1].params.find("kind")->as_text(), "teacher");
}

TEST(Violations, UnavailableResourcesInTeacherSectionRoomOrder) {
  SchoolData d = two_days();
  add(d, lesson("X", "B", "M", "T3", 1));
  // The closures are stored in the order room, section, teacher, the reverse of the expected
  // report, so the result cannot simply follow the stored order. A star as period closes the whole
  // day, and R2 counts because X is taught there without naming a room.
  d.availability = {closed(EntityType::ROOM, "R2", "mon", "P5"), closed(EntityType::SECTION, "B", "mon", "P5"),
                    closed(EntityType::TEACHER, "T3", "mon", "*")};
  World w(d);
  const auto list = w.state.violations(w.block("X#1"), w.slot("mon", "P5"));
  ASSERT_EQ(rules(list), (std::vector<std::string>{"HARD_04", "HARD_04", "HARD_04"}));
  EXPECT_EQ(list[0].params.find("kind")->as_text(), "teacher");
  EXPECT_EQ(list[1].params, (Params{{"resource", "B"}, {"block", "X#1"}, {"kind", "section"}}));
  EXPECT_EQ(list[2].resource, "R2");
  EXPECT_EQ(list[2].message_key, "rule.HARD_04");
  EXPECT_EQ(list[2].params.find("kind")->as_text(), "room");
}

TEST(Violations, DoubleBlocksReportTheirStartAndOneClashPerResource) {
  SchoolData d = two_days();
  add(d, lesson("D", "A", "M", "T1", 2, 2));
  add(d, lesson("K", "B", "M", "T1", 2));
  add(d, lesson("L", "U", "M", "T2", 1));
  d.availability = {closed(EntityType::LEVEL, "primary", "mon", "P5")};
  World w(d);
  w.place("K#1", "mon", "P2");
  auto list = w.state.violations(w.block("D#1"), w.slot("mon", "P1"));
  ASSERT_EQ(rules(list), std::vector<std::string>{"HARD_01"});
  // The clash is in P2, the second period, but the reported slot is the start of the block being
  // tested.
  EXPECT_EQ(list[0].slot, (std::pair<std::string, std::string>{"mon", "P1"}));
  EXPECT_EQ(list[0].blocking_block, "K#1");
  // Now T1 is busy in both periods of the double, with a different block in each. The result is
  // still a single HARD_01, since each resource is reported once per block.
  w.place("K#2", "mon", "P1");
  EXPECT_EQ(rules(w.state.violations(w.block("D#1"), w.slot("mon", "P1"))), std::vector<std::string>{"HARD_01"});
  // A start at P4 also covers P5, which is closed for the level, so a closure in the second period
  // alone is enough to refuse the double.
  const auto level = w.state.violations(w.block("D#1"), w.slot("mon", "P4"));
  ASSERT_EQ(rules(level), std::vector<std::string>{"HARD_04"});
  EXPECT_EQ(level[0].message_key, "rule.HARD_04_level");
  // Section U is not of the closed level, so the same period stays open to it.
  EXPECT_TRUE(w.state.violations(w.block("L#1"), w.slot("mon", "P5")).empty());
}

TEST(Violations, DailyAndConsecutiveLimits) {
  SchoolData d = two_days();
  add(d, lesson("S", "U", "M", "T1", 5));
  add(d, lesson("N", "B", "M", "T1", 1));
  add(d, lesson("D", "B", "M", "T1", 2, 2));
  add(d, lesson("C", "U", "M", "T2", 5));
  add(d, lesson("Z", "B", "M", "T2", 1));
  set_teacher(d, "T1", [](Teacher& t) { t.max_periods_day = 5; });
  set_teacher(d, "T2", [](Teacher& t) { t.max_consecutive = 3; });
  World w(d);
  int k = 0;
  for (const char* p : {"P1", "P2", "P3", "P6"}) w.place("S#" + std::to_string(++k), "mon", p);
  // Four busy periods, limit 5: reaching the limit is allowed, passing it is not.
  EXPECT_TRUE(w.state.violations(w.block("N#1"), w.slot("mon", "P4")).empty());
  // The double would bring T1 to 4 + 2 = 6 periods, above 5, whereas the single block above ends
  // exactly at 5.
  const auto dbl = w.state.violations(w.block("D#1"), w.slot("mon", "P4"));
  ASSERT_EQ(rules(dbl), std::vector<std::string>{"HARD_07"});
  EXPECT_EQ(dbl[0].params.find("maximum")->as_int(), 5);
  // Busy P1 P2 P3, break, P4 P5: a block at P6 makes a run of three, which the limit allows.
  k = 0;
  for (const char* p : {"P1", "P2", "P3", "P4", "P5"}) w.place("C#" + std::to_string(++k), "tue", p);
  EXPECT_TRUE(w.state.violations(w.block("Z#1"), w.slot("tue", "P6")).size() == 1);  // P6 is closed to B
  w.state.remove(w.block("C#5"));
  // With P5 free again, the block makes a run of two with P4. The three periods before the break
  // do not join it; counted through the break, the run would be five and exceed the limit.
  EXPECT_TRUE(w.state.violations(w.block("Z#1"), w.slot("tue", "P5")).empty());
}

}  // namespace solver_constraints_test

namespace solver_constraints_test {

// ---- stored placements ---------------------------------------------------------------------------

TEST(LoadState, DisplacesWhatNoLongerFitsWithItsReason) {
  SchoolData d = two_days();
  add(d, lesson("L1", "B", "M", "T1", 2));
  add(d, lesson("L2", "B", "M", "T2", 1));
  add(d, lesson("L10", "B", "M", "T3", 1));
  const auto unknown = placed("GONE#1", "mon", "P1");
  const auto bad_day = placed("L10#1", "sat", "P1");
  const auto bad_period = placed("L10#1", "mon", "P9");
  const auto loser = placed("L1#1", "mon", "P1");                 // unpinned, same section and slot
  const auto winner = placed("L2#1", "mon", "P1", true);         // pinned: applied first
  const auto first = placed("L1#2", "tue", "P1");
  const auto twin = make_ref(*first);                             // equal fields, another record
  // The stored order differs on purpose from the order of application. L2#1 goes first as the only
  // pinned record, so L1#1 loses the slot although its id sorts earlier. Among the rest, L1#2
  // comes before L10#1 because the character # sorts before 0, and records with equal ids keep
  // their stored order.
  d.placements = {unknown, bad_day, bad_period, loser, winner, first, twin};
  auto loaded = constraints::load_state(d);
  auto& state = loaded.state;
  EXPECT_EQ(state.assign(state.problem().index_of.at("L2#1")), 0);
  EXPECT_EQ(state.pinned, std::set<int>{state.problem().index_of.at("L2#1")});
  // Tuesday P1 is slot 7: day 1 times 7 positions, plus position 0.
  EXPECT_EQ(state.assign(state.problem().index_of.at("L1#2")), 7);
  // Re-application order: pinned first, then by block id as text.
  EXPECT_EQ(loaded.displaced, (std::vector<Ref<Placement>>{unknown, loser, twin, bad_day, bad_period}));
  // Each displaced record has an entry, but the entry is empty when no rule explains the loss: the
  // block, day or period is unknown, or the block already has a place. Code that reads a reason
  // must test it first.
  ASSERT_EQ(state.displaced_reasons.size(), 5u);
  EXPECT_FALSE(state.displaced_reasons.at(unknown));
  EXPECT_FALSE(state.displaced_reasons.at(bad_day));
  EXPECT_FALSE(state.displaced_reasons.at(bad_period));
  EXPECT_FALSE(state.displaced_reasons.at(twin));
  const auto& reason = state.displaced_reasons.at(loser);
  ASSERT_TRUE(reason);
  EXPECT_EQ(reason->rule_id, "HARD_03");
  EXPECT_EQ(reason->blocking_block, "L2#1");

  // The same sorting, returned as two lists of placements. Kept and displaced together account for
  // all seven stored records (2 + 5).
  const auto split = constraints::revalidate_placements(d);
  EXPECT_EQ(split.kept, (std::vector<Ref<Placement>>{winner, first}));
  EXPECT_EQ(split.displaced, loaded.displaced);
}

TEST(LoadState, LateBlocksAndThoseSavedAsSetAsideGiveWayAndWeightsAreTakenAsGiven) {
  SchoolData d = two_days();
  add(d, lesson("L1", "A", "M", "T1", 1));
  add(d, lesson("L2", "A", "M", "T2", 1));
  const auto a = placed("L1#1", "mon", "P1"), b = placed("L2#1", "mon", "P1");
  d.placements = {a, b};
  // Both records want the same section and slot, so order alone decides: L1#1 is applied first by
  // id and stays. Naming it as late puts it behind L2#1, and the outcome turns around.
  auto plain = constraints::load_state(d);
  EXPECT_EQ(plain.displaced, std::vector<Ref<Placement>>{b});
  auto late = constraints::load_state(d, std::nullopt, {"L1#1"});
  EXPECT_EQ(late.displaced, std::vector<Ref<Placement>>{a});
  // Saved as set aside, a placement comes after every other, even pinned against one that is
  // late; alone, it takes its slot back.
  Placement aside = *a;
  aside.pinned = true;
  aside.displaced = true;
  // The copy is moved into the new record and must not be read after this line.
  const auto set_aside = make_ref(std::move(aside));
  d.placements = {set_aside, b};
  EXPECT_EQ(constraints::load_state(d, std::nullopt, {"L2#1"}).displaced, std::vector<Ref<Placement>>{set_aside});
  d.placements = {set_aside};
  EXPECT_TRUE(constraints::load_state(d).displaced.empty());

  d.meta.soft_weights = SoftWeights{};
  d.meta.soft_weights.insert_or_assign("soft_01", 7);
  // Without an argument the weights come from the school's settings, exactly as stored, with no
  // entries filled in for those that are absent.
  EXPECT_EQ(constraints::load_state(d).state.score().weights(), d.meta.soft_weights);
  // An empty set of weights is a value of its own and is used as given. Only a missing argument
  // falls back to the school's settings.
  EXPECT_TRUE(constraints::load_state(d, SoftWeights{}).state.score().weights().empty());
  d.placements.clear();
  auto none = constraints::load_state(d);
  EXPECT_EQ(none.state.unplaced(), 2);
  EXPECT_TRUE(none.displaced.empty());
  EXPECT_TRUE(none.state.displaced_reasons.empty());
}

// ---- gap conflicts and placements ----------------------------------------------------------------

TEST(GapConflicts, ListTotalThenRunThenSectionConflicts) {
  SchoolData d = two_days();
  add(d, lesson("S", "U", "M", "T1", 4));
  add(d, lesson("Q", "U", "M", "T2", 1));
  set_teacher(d, "T1", [](Teacher& t) { t.max_gaps_day = 1; t.max_consecutive_gaps = 1; });
  // With 0 gaps allowed for sections, one free period between lessons is already a conflict, so U
  // is reported on both days.
  d.meta.global_max_section_gaps = 0;
  World w(d);
  // T1 on Monday: P1 and P6 busy, P2 P3 P4 P5 free: 4 gaps in one run (the break neither counts
  // nor ends it).
  w.place("S#1", "mon", "P1");
  w.place("S#2", "mon", "P6");
  w.place("S#3", "tue", "P1");
  w.place("S#4", "tue", "P3");  // one gap: within the limit
  const auto list = w.state.conflicts();
  ASSERT_EQ(list.size(), 4u);  // the section has gaps on both days
  // The numbers are the gaps found and the limit. Monday's single stretch of 4 breaks both of T1's
  // limits, so it appears once for the total and once for the run.
  EXPECT_EQ(list[0], (constraints::GapConflict{"T1", "mon", 4, 1, "gap_conflict"}));
  EXPECT_EQ(list[1], (constraints::GapConflict{"T1", "mon", 4, 1, "run_conflict"}));
  EXPECT_EQ(list[2].kind, "section_conflict");
  EXPECT_EQ(list[2].resource_id(), "U");
  EXPECT_EQ(list[2].day, "mon");
  EXPECT_EQ(list[3], (constraints::GapConflict{"U", "tue", 1, 0, "section_conflict"}));
  // gap_conflicts lists only the entries for the teacher's daily total, while conflicts also
  // includes the run and section entries.
  ASSERT_EQ(w.state.gap_conflicts().size(), 1u);
  EXPECT_EQ(w.state.gap_conflicts()[0].gaps, 4);
}

TEST(Placements, FollowBlockOrderWithRoomsAndPins) {
  SchoolData d = two_days();
  Lesson split = lesson("L2", "A", "M", "T1", 1);
  split.is_split = true;
  split.aux_teacher_id = "T2";
  split.aux_room_id = "GYM";
  add(d, split);
  Lesson plain = lesson("L10", "B", "M", "T3", 2, 2);
  plain.aux_room_id = "GYM";  // ignored: not split
  add(d, plain);
  World w(d);
  EXPECT_TRUE(w.state.placements().empty());
  // L2 is placed first but listed second, so the result does not depend on the order in which
  // blocks were placed.
  w.place("L2#1", "tue", "P2");
  w.place("L10#1", "mon", "P1");
  // Pins are kept as block indexes beside the assignment; placements turns them into the flag on
  // each record.
  w.state.pinned.insert(w.block("L2#1"));
  const auto list = w.state.placements();
  // Two placed blocks give two records. The double L10#1 gets a single one, at its first period.
  ASSERT_EQ(list.size(), 2u);
  // Natural block order: the heads "L10" and "L2" compare as text.
  EXPECT_TRUE(list[1] == (Placement{"L2#1", "tue", "P2", "R1", std::string("GYM"), true, Origin::SOLVER}));
  EXPECT_TRUE(list[0] == (Placement{"L10#1", "mon", "P1", "R2", std::nullopt, false, Origin::SOLVER}));
}

// ---- probes --------------------------------------------------------------------------------------

TEST(Probes, CheckPlacementLiftsTheBlockAndIgnoredPartners) {
  SchoolData d = two_days();
  add(d, lesson("M1", "B", "M", "T1", 1));
  add(d, lesson("M2", "B", "M", "T2", 1));
  World w(d);
  w.place("M1#1", "mon", "P1");
  w.place("M2#1", "mon", "P2");
  // A copy taken before the probes. They lift blocks to test a target and must leave the
  // assignment as they found it.
  const auto before = w.state.assign();
  // A block never clashes with itself: it is lifted before the check, so its present slot is
  // reported as free.
  EXPECT_TRUE(constraints::check_placement(w.state, "M1#1", "mon", "P1").empty());
  EXPECT_EQ(rules(constraints::check_placement(w.state, "M1#1", "mon", "P2")), std::vector<std::string>{"HARD_03"});
  // Ignoring M2#1 lifts the clash in the section, which suits testing a swap. An ignored id that
  // names no block is skipped without an error.
  EXPECT_TRUE(constraints::check_placement(w.state, "M1#1", "mon", "P2", {"M2#1", "NOPE#1"}).empty());
  EXPECT_EQ(w.state.assign(), before);

  // A day that does not exist is answered with an ordinary violation that names the block and
  // repeats the requested slot, so callers need no separate error path.
  const auto unknown = constraints::check_placement(w.state, "M1#1", "sat", "P1");
  ASSERT_EQ(unknown.size(), 1u);
  EXPECT_EQ(unknown[0].rule_id, "HARD_05");
  EXPECT_EQ(unknown[0].resource, "M1#1");
  EXPECT_EQ(unknown[0].slot, (std::pair<std::string, std::string>{"sat", "P1"}));

  w.state.pinned.insert(w.block("M1#1"));
  EXPECT_TRUE(constraints::check_placement(w.state, "M1#1", "mon", "P1").empty());
  const auto moved = constraints::check_placement(w.state, "M1#1", "mon", "P2");
  // For a pinned block, each slot but its own adds HARD_09 after the ordinary violations. Tuesday
  // P1 has no clash, so there it stands alone.
  EXPECT_EQ(rules(moved), (std::vector<std::string>{"HARD_03", "HARD_09"}));
  EXPECT_EQ(moved[1].resource, "B");
  EXPECT_EQ(moved[1].params.find("block")->as_text(), "M1#1");
  EXPECT_EQ(rules(constraints::check_placement(w.state, "M1#1", "tue", "P1")), std::vector<std::string>{"HARD_09"});
}

TEST(Probes, ValidTargetsCoverTheWeekInSlotOrder) {
  SchoolData d = two_days();
  add(d, lesson("M1", "B", "M", "T1", 1));
  add(d, lesson("M2", "B", "M", "T2", 1));
  World w(d);
  w.place("M1#1", "mon", "P1");
  w.place("M2#1", "mon", "P2");
  const auto score_before = w.state.score();
  auto targets = constraints::valid_targets(w.state, "M1#1");
  // 2 days of 7 positions, breaks included, so an index in the list equals the slot number: 3 is
  // Monday's break and 13 is Tuesday P6.
  ASSERT_EQ(targets.size(), 14u);
  EXPECT_EQ(targets[0].first, (std::pair<std::string, std::string>{"mon", "P1"}));
  EXPECT_EQ(targets[13].first, (std::pair<std::string, std::string>{"tue", "P6"}));
  EXPECT_TRUE(targets[0].second.empty());
  EXPECT_EQ(rules(targets[1].second), std::vector<std::string>{"HARD_03"});
  EXPECT_EQ(rules(targets[3].second), std::vector<std::string>{"HARD_05"});  // the break
  EXPECT_TRUE(w.state.score() == score_before);
  // The block being moved must exist. Its unknown id throws, unlike unknown partner ids in
  // check_placement, which are skipped.
  EXPECT_THROW(constraints::valid_targets(w.state, "NOPE#1"), std::out_of_range);

  w.state.pinned.insert(w.block("M1#1"));
  targets = constraints::valid_targets(w.state, "M1#1");
  EXPECT_TRUE(targets[0].second.empty());
  // The pin entry comes last even where a clash or the break is reported too. Index 0 is left out
  // because it is the block's own slot, which stays free of violations.
  for (std::size_t i = 1; i < targets.size(); ++i) EXPECT_EQ(targets[i].second.back().rule_id, "HARD_09");
}

TEST(Probes, SoftDeltaMeasuresTheQualityChange) {
  SchoolData d = two_days();
  add(d, lesson("S", "U", "M", "T1", 3));
  // With five gaps allowed a day, the three gaps made below stay within T1's limit.
  set_teacher(d, "T1", [](Teacher& t) { t.max_gaps_day = 5; });
  World w(d);
  w.place("S#1", "mon", "P1");
  w.place("S#2", "mon", "P2");
  w.place("S#3", "mon", "P6");  // three gaps for T1
  const double q = w.state.score().quality();
  EXPECT_EQ(constraints::soft_delta(w.state, "S#3", "mon", "P6"), 0.0);
  // A positive result means the move improves quality: P1, P2 and P3 in a row remove the three
  // gaps at P3, P4 and P5.
  EXPECT_GT(constraints::soft_delta(w.state, "S#3", "mon", "P3"), 0.0);
  // S#1 already holds P1. An impossible move and an unknown day both give 0.0, the same as no
  // change, so this result cannot tell whether a move is legal.
  EXPECT_EQ(constraints::soft_delta(w.state, "S#3", "mon", "P1"), 0.0);  // not possible
  EXPECT_EQ(constraints::soft_delta(w.state, "S#3", "sun", "P1"), 0.0);
  // Compared exactly, without tolerance: a probe must restore the score completely and leave the
  // block where it was.
  EXPECT_EQ(w.state.score().quality(), q);
  EXPECT_EQ(w.state.assign(w.block("S#3")), w.slot("mon", "P6"));
}

}  // namespace solver_constraints_test
