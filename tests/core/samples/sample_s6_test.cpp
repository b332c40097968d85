/*
 * Checks the chain that makes one sample school: a fixed lesson plan becomes blocks, a search
 * state prices their clashes, random swaps anneal them into a clash-free week, and teacher limits
 * and blocked periods are derived from it. Small Search states are built by hand and need start()
 * before their cost is read, while other tests run solve or build on the real plan. Days and
 * periods are zero-based pairs until rows and build turn them into names such as tue and P4. The
 * pinned figures and hashes hold only while the random draws come in the same order.
 */
#include "core/samples/sample_s6.hpp"

#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <cstdio>
#include <map>
#include <numeric>

namespace sample_s6_test {

using namespace core::sample_s6;

Spec spec(std::string section, std::string subject, std::string teacher, int weekly, int length = 1,
          std::optional<std::string> room = std::nullopt, std::optional<Aux> aux = std::nullopt) {
  return Spec{std::move(section), std::move(subject), std::move(teacher), weekly, length, std::move(room), std::move(aux)};
}

// ---- lesson plan -------------------------------------------------------------------------------

TEST(SampleS6Plan, FillsEverySectionsOpenWeekWithTheListedLessons) {
  const auto plan = specs();
  ASSERT_EQ(plan.size(), 180u);
  EXPECT_EQ(plan.front(), spec("1.A", "LEN", "G1", 8));
  // Offsets 30 and 96 are where 4.A and B1.A begin, so a row added to or removed from an earlier
  // section shifts them, along with the lesson numbers checked in the build tests.
  EXPECT_EQ(plan[30].section, "4.A");
  EXPECT_EQ(plan[30].subject, "LEN");
  EXPECT_EQ(plan[96].section, "B1.A");
  EXPECT_EQ(plan[96].subject, "MAT");
  EXPECT_EQ(plan.back(), spec("B3.B", "EMP", "H2", 2));

  std::map<std::string, int> weekly_of_section;
  int blocks = 0, doubles = 0, splits = 0;
  for (const auto& s : plan) {
    weekly_of_section[s.section] += s.weekly;
    // A block is one sitting, so a double with weekly 2 and length 2 adds one block but two
    // periods. The 534 blocks with 42 doubles therefore fill 534 + 42 = 576 periods.
    blocks += s.weekly / s.length;
    if (s.length == 2) {
      ++doubles;
      // Together with length 2 this means a double meets exactly once a week, which is why the
      // simultaneous groups can be pinned to a single slot.
      EXPECT_EQ(s.weekly, 2) << s.section << " " << s.subject;
    }
    if (s.aux) ++splits;
  }
  EXPECT_EQ(blocks, 534);
  EXPECT_EQ(doubles, 42);
  EXPECT_EQ(splits, 12);
  // The plan must fill the open week exactly: 40 periods less the closed ones, so 39 for B2.B with
  // one closed slot and 38 for 5.A with two.
  for (auto section : SECTIONS)
    EXPECT_EQ(weekly_of_section[std::string(section)], 40 - static_cast<int>(closed(section).size())) << section;

  // Sections that show the per-section maps: 5.B (split rows), B2.A and B2.B (letter rows).
  auto row = [&plan](std::string_view section, int n) {
    // Counts matching rows from 1, so row("5.B", 5) is the fifth row of that section. A missing
    // row yields an empty spec with weekly 0, which fails the comparison instead of reading past
    // the end.
    int seen = 0;
    for (const auto& s : plan)
      if (s.section == section && ++seen == n) return s;
    return spec("", "", "", 0);
  };
  // The two rows of a split mirror each other: while one half of 5.B has ING with F9, the other
  // has COM with F10 in LAB_COMP, and the next row swaps the halves. Each row names the other's
  // teacher as its aux.
  EXPECT_EQ(row("5.B", 5), spec("5.B", "ING", "F9", 2, 1, std::nullopt, Aux{"COM", "F10", "LAB_COMP"}));
  EXPECT_EQ(row("5.B", 6), spec("5.B", "COM", "F10", 2, 1, "LAB_COMP", Aux{"ING", "F9", "AULA_5B"}));
  EXPECT_EQ(row("5.B", 11), spec("5.B", "PRO", "F10", 2));
  EXPECT_EQ(row("B2.B", 7), spec("B2.B", "EFI", "H3", 2, 2, "GIMNASIO"));
  EXPECT_EQ(row("B2.B", 10), spec("B2.B", "HOG", "H1", 2, 2, "AULA_HOGAR"));
  EXPECT_EQ(row("B2.A", 7), spec("B2.A", "EFI", "F12", 2, 2, "GIMNASIO"));
  EXPECT_EQ(row("B2.A", 10), spec("B2.A", "IND", "H2", 2, 2, "TALLER"));
}

TEST(SampleS6Plan, TeacherLoadsMatchTheRoster) {
  std::map<std::string, int> load;
  for (const auto& s : specs()) {
    load[s.teacher] += s.weekly;
    // A split lesson occupies both teachers for its full time, so the aux is charged the same
    // weekly periods. The loads below add up to 600: the plan's 576 periods plus 24 for the aux
    // teachers.
    if (s.aux) load[s.aux->teacher] += s.weekly;
  }
  const std::map<std::string, int> expected{
      {"G1", 24}, {"G2", 24}, {"G3", 24}, {"G4", 24}, {"G5", 24}, {"G6", 24}, {"G7", 24},
      {"G8", 24}, {"G9", 24}, {"F1", 26}, {"F2", 26}, {"F3", 26}, {"F4", 26}, {"F5", 26},
      {"F6", 26}, {"F7", 26}, {"F8", 26}, {"F9", 25}, {"F10", 26}, {"F11", 24}, {"F12", 26},
      {"F13", 27}, {"H1", 18}, {"H2", 10}, {"H3", 8}, {"H4", 12}};
  // Comparing whole maps also catches a teacher who is in the plan but not in this list.
  EXPECT_EQ(load, expected);
}

TEST(SampleS6Tables, SectionHelpers) {
  EXPECT_EQ(homeroom("1.A"), "G1");
  EXPECT_EQ(homeroom("4.A"), "G4");
  EXPECT_EQ(homeroom("6.B"), "G9");
  EXPECT_THROW(homeroom("7.A"), std::out_of_range);
  EXPECT_EQ(classroom("4.B"), "AULA_4B");
  EXPECT_EQ(classroom("B3.A"), "AULA_B3A");
  EXPECT_EQ(closed("B2.B"), (std::set<Slot>{{0, 0}}));
  EXPECT_EQ(closed("5.A"), (std::set<Slot>{{0, 0}, {4, 7}}));
  // A group's slot has to be a period where a double may begin, otherwise its pinned blocks would
  // sit where the moves never put a double.
  for (const auto& group : SIMULTANEOUS)
    EXPECT_NE(std::find(DOUBLE_STARTS.begin(), DOUBLE_STARTS.end(), group.slot.second), DOUBLE_STARTS.end())
        << group.name;
}

// ---- search state ------------------------------------------------------------------------------

// The cost recomputed from nothing but the blocks, as the four terms define it.
long long full_cost(const Search& s) {
  // Deliberately uses none of the search's running counters, so a mistake in their incremental
  // upkeep shows up as a difference. Slots are flattened to day * 8 + period, which holds only if
  // a block ends by period 7; a later end would spill into the next day.
  const int teachers = static_cast<int>(s.teacher_days.size());
  std::vector<std::array<int, 40>> slot(teachers, std::array<int, 40>{});
  std::vector<std::array<int, 5>> day(teachers, std::array<int, 5>{});
  std::vector<std::array<int, 40>> room(s.capacities.size(), std::array<int, 40>{});
  long long cost = 0;
  for (const Block& b : s.blocks) {
    // A teacher listed twice in one block is counted twice, so such a block clashes with itself
    // and costs 4.
    for (int t : b.teachers) {
      const auto& days = s.teacher_days[t];
      // No day list means the teacher works all week. Otherwise each period on a day off costs 3,
      // so a double there costs 6.
      if (days && std::find(days->begin(), days->end(), b.day) == days->end()) cost += 3 * b.length;
      day[t][b.day] += b.length;
      for (int o = 0; o < b.length; ++o) ++slot[t][b.day * 8 + b.period + o];
    }
    for (int r : b.rooms)
      for (int o = 0; o < b.length; ++o) ++room[r][b.day * 8 + b.period + o];
  }
  for (int t = 0; t < teachers; ++t) {
    // Each period above the daily limit costs 1: eight periods with a limit of six cost 2.
    for (int d = 0; d < 5; ++d) cost += std::max(0, day[t][d] - DAILY_LIMIT);
    // The first block in a slot is free and each further one costs 4, so three blocks of one
    // teacher cost 8. Rooms work the same way below, but with their capacity in place of 1.
    for (int n : slot[t]) cost += 4 * std::max(0, n - 1);
  }
  for (std::size_t r = 0; r < room.size(); ++r)
    for (int n : room[r]) cost += 4 * std::max(0, n - s.capacities[r]);
  return cost;
}

// Leaves lesson and fixed as Block sets them; tests that need a pinned block set fixed afterwards,
// before handing the block to Search.
Block block(int section, int length, std::vector<int> teachers, std::vector<int> rooms, int day, int period) {
  Block b;
  b.section = section;
  b.length = length;
  b.teachers = std::move(teachers);
  b.rooms = std::move(rooms);
  b.day = day;
  b.period = period;
  return b;
}

TEST(SampleS6Search, CostTermsFollowTheirDefinitions) {
  // Teacher 0 works every day, teacher 1 on days 1 and 3; room 0 takes 2 blocks, room 1 one.
  struct Case {
    const char* what;
    std::vector<Block> blocks;
    long long cost;
  };
  auto singles_on_day = [](int n, int teacher, int day) {
    std::vector<Block> out;
    // Each single goes into its own section, so no two blocks share a section's grid and only the
    // teacher terms can add cost. With up to eight singles, the searches below need eight
    // sections.
    for (int i = 0; i < n; ++i) out.push_back(block(i, 1, {teacher}, {}, day, i));
    return out;
  };
  const Case cases[] = {
      {"six periods a day cost nothing", singles_on_day(6, 0, 2), 0},
      {"seven periods a day cost 1", singles_on_day(7, 0, 2), 1},
      {"eight periods a day cost 2", singles_on_day(8, 0, 2), 2},
      {"two blocks of a teacher in one slot", {block(0, 1, {0}, {}, 1, 1), block(1, 1, {0}, {}, 1, 1)}, 4},
      {"three blocks of a teacher in one slot",
       {block(0, 1, {0}, {}, 1, 1), block(1, 1, {0}, {}, 1, 1), block(2, 1, {0}, {}, 1, 1)}, 8},
      {"a teacher twice in one block", {block(0, 1, {0, 0}, {}, 1, 1)}, 4},
      {"room of two holding two", {block(0, 1, {}, {0}, 1, 1), block(1, 1, {}, {0}, 1, 1)}, 0},
      {"room of two holding three",
       {block(0, 1, {}, {0}, 1, 1), block(1, 1, {}, {0}, 1, 1), block(2, 1, {}, {0}, 1, 1)}, 4},
      {"room of one holding two", {block(0, 1, {}, {1}, 1, 1), block(1, 1, {}, {1}, 1, 1)}, 4},
      {"double on a day off", {block(0, 2, {1}, {}, 0, 3)}, 6},
      {"double on a working day", {block(0, 2, {1}, {}, 3, 3)}, 0},
      {"double clashing over both periods", {block(0, 2, {0}, {}, 4, 0), block(1, 2, {0}, {}, 4, 0)}, 8},
      {"doubles overlapping in one period", {block(0, 2, {0}, {}, 4, 0), block(1, 2, {0}, {}, 4, 1)}, 4},
  };
  for (const auto& c : cases) {
    // The arguments after the blocks are the working days by teacher index, the capacities by room
    // index and the number of sections. Blocks refer to teachers, rooms and sections by those
    // positions.
    Search s(c.blocks, {std::nullopt, std::vector<int>{1, 3}}, {2, 1}, 8);
    s.start();
    EXPECT_EQ(s.cost, c.cost) << c.what;
    // Checking the independent sum against the same number keeps full_cost itself honest, since
    // the random walk further down relies on it.
    EXPECT_EQ(full_cost(s), c.cost) << c.what;
  }

  // Moving one period of an overloaded day to a quiet day lowers the cost by one.
  Search s(singles_on_day(7, 0, 2), {std::nullopt, std::nullopt}, {}, 8);
  s.start();
  ASSERT_EQ(s.cost, 1);
  // A move is block index, day, period: block 6 goes to day 3, period 0. Six periods stay on day
  // 2, which is within the limit.
  apply_moves(s, {{6, 3, 0}});
  EXPECT_EQ(s.cost, 0);
}

TEST(SampleS6Search, GapMeasure) {
  struct Case {
    std::vector<int> busy;
    long long gaps;
  };
  // With g free periods between a teacher's first and last lesson of a day, the expected value is
  // g + 6 * (g - 1), or 0 when g is 0. For {2, 5, 7} the free periods are 3, 4 and 6, so 3 + 6 * 2
  // = 15: holes are added up over the day before the surcharge, not priced one by one.
  const Case cases[] = {{{1, 4}, 8}, {{0, 1, 2}, 0}, {{2, 5, 7}, 15}, {{}, 0}, {{3, 5}, 1}, {{0, 7}, 6 + 6 * 5}};
  for (const auto& c : cases) {
    std::vector<Block> blocks;
    for (std::size_t i = 0; i < c.busy.size(); ++i) blocks.push_back(block(static_cast<int>(i), 1, {0}, {}, 2, c.busy[i]));
    Search s(blocks, {std::nullopt, std::nullopt}, {}, 8);
    s.start();
    EXPECT_EQ(s.gaps(), c.gaps) << ::testing::PrintToString(c.busy);
    // A list restricts the sum to those teachers. An empty list therefore means nobody and gives
    // 0, unlike the call without an argument, which covers all of them.
    EXPECT_EQ(s.gaps(std::vector<int>{0}), c.gaps);
    EXPECT_EQ(s.gaps(std::vector<int>{1}), 0);
    EXPECT_EQ(s.gaps(std::vector<int>{}), 0);
  }
}

TEST(SampleS6Search, LiftLeavesGridAndPositionAlone) {
  // Both blocks belong to section 0 and overlap at day 1, period 3, a state that swaps would not
  // create but that shows what each counter does. The double also covers period 4.
  Search s({block(0, 2, {0}, {}, 1, 3), block(0, 1, {0}, {}, 1, 3)}, {std::nullopt}, {}, 1);
  s.start();
  EXPECT_EQ(s.cost, 4);
  // Lifting takes the block out of the teacher counts, and so out of the cost, but leaves its
  // recorded position and the section grid as they were. Callers must therefore not read the grid
  // as proof that a block is still counted.
  s.lift(1);
  EXPECT_EQ(s.cost, 0);
  EXPECT_EQ(s.blocks[1].day, 1);
  EXPECT_EQ(s.blocks[1].period, 3);
  EXPECT_EQ(s.grids[0].at(1, 3), 1);  // the later put wrote the shared cell
  EXPECT_EQ(s.grids[0].at(1, 4), 0);
  // Keys are the occupied cells as day * 8 + period: 1 * 8 + 3 = 11 and 12. Cell 11 is listed once
  // although two blocks were put there.
  EXPECT_EQ(s.grids[0].keys, (std::vector<int>{11, 12}));
}

// ---- moves -------------------------------------------------------------------------------------

// How many uniform draws a call of `moves` used, told by a twin generator.
int draws_used(const Search& s, std::uint64_t seed, std::optional<std::vector<Move>>* out) {
  // Takes one more draw after the call, then replays the same seed until that value turns up; the
  // number of draws before it is what moves consumed. The search covers counts 0 to 9, and -1
  // means more than that.
  core::SampleRandom rng(seed);
  *out = moves(s, rng);
  const double next = rng.random();
  core::SampleRandom twin(seed);
  for (int n = 0; n < 10; ++n)
    if (twin.random() == next) return n;
  return -1;
}

// The number of draws must depend on the kind of block picked and not on the seed. An extra or
// missing draw would shift the whole stream after it, and with it the reference figures of the
// annealing run.
TEST(SampleS6Moves, DrawCountsDoNotDependOnTheOutcome) {
  for (std::uint64_t seed = 1; seed <= 20; ++seed) {
    std::optional<std::vector<Move>> result;

    // A section of fixed blocks only: two draws, no move.
    Block pinned = block(0, 2, {0}, {}, 0, 0);
    pinned.fixed = true;
    Search fixed({pinned}, {std::nullopt}, {}, 1);
    fixed.start();
    EXPECT_EQ(draws_used(fixed, seed, &result), 2);
    EXPECT_FALSE(result);

    // One single alone: it can only meet itself, three draws, no move.
    Search alone({block(0, 1, {0}, {}, 2, 5)}, {std::nullopt}, {}, 1);
    alone.start();
    EXPECT_EQ(draws_used(alone, seed, &result), 3);
    EXPECT_FALSE(result);

    // One double alone: its targets are off the grid or itself, four draws, no move.
    Search lone_double({block(0, 2, {0}, {}, 0, 0)}, {std::nullopt}, {}, 1);
    lone_double.start();
    EXPECT_EQ(draws_used(lone_double, seed, &result), 4);
    EXPECT_FALSE(result);
  }
}

TEST(SampleS6Moves, ProposesSwapsWithinOneSection) {
  // Section 0: double 0 at mon P1-P2, singles 1 and 2 at mon P4, P5, double 3 at tue P1-P2.
  // Section 1 holds nothing the moves may touch except its own fixed double.
  Block pinned = block(1, 2, {1}, {}, 0, 0);
  pinned.fixed = true;
  Search s({block(0, 2, {0}, {}, 0, 0), block(0, 1, {0}, {}, 0, 3), block(0, 1, {0}, {}, 0, 4),
            block(0, 2, {0}, {}, 1, 0), pinned},
           {std::nullopt, std::nullopt}, {}, 2);
  s.start();
  // Order inside a proposal counts: the block that was picked comes first, so swapping singles 1
  // and 2 appears in two forms. Comparing the complete sets shows both that nothing else is ever
  // proposed for these seeds and that all six forms are reached.
  std::set<std::vector<Move>> seen;
  for (std::uint64_t seed = 1; seed <= 3000; ++seed) {
    core::SampleRandom rng(seed);
    if (auto m = moves(s, rng)) seen.insert(*m);
  }
  // In the third entry double 0 takes mon P4-P5, and singles 1 and 2 move into its old cells mon
  // P1 and P2, keeping their order. No entry starts with a single aimed at a double.
  const std::set<std::vector<Move>> possible{
      {{1, 0, 4}, {2, 0, 3}},
      {{2, 0, 3}, {1, 0, 4}},
      {{0, 0, 3}, {1, 0, 0}, {2, 0, 1}},  // double onto two singles
      {{0, 1, 0}, {3, 0, 0}},             // double onto the other double
      {{3, 0, 0}, {0, 1, 0}},
      {{3, 0, 3}, {1, 1, 0}, {2, 1, 1}},
  };
  EXPECT_EQ(seen, possible);
}

TEST(SampleS6Moves, RandomMovesAndTheirUndoRestoreEverything) {
  const Solved solved = solve(specs());
  // Start from the first layout's kind of state: every block placed, here the hidden timetable.
  std::vector<std::optional<std::vector<int>>> teacher_days(26);
  // Teacher indexes 0 to 8 are the homeroom teachers, who have no day list here, and the
  // specialists follow from 9. This order and that of SHARED_ROOMS have to match the indexes
  // stored in the solved blocks, or the cost would not be 0.
  for (std::size_t k = 0; k < SPECIALISTS.size(); ++k) teacher_days[9 + k] = SPECIALISTS[k].working_days;
  std::vector<int> capacities;
  for (const auto& r : SHARED_ROOMS) capacities.push_back(r.simultaneous_groups);
  Search s(solved.blocks, teacher_days, capacities, 15);
  s.start();
  ASSERT_EQ(s.cost, 0);
  ASSERT_EQ(full_cost(s), 0);

  core::SampleRandom rng(77);
  int applied = 0;
  for (int step = 0; step < 3000; ++step) {
    auto m = moves(s, rng);
    if (!m) continue;
    // A full copy, because undo has to restore the counters and grids too and not just the cost,
    // which could agree by chance.
    const Search before = s;
    const auto undo = apply_moves(s, *m);
    // The running cost is compared with the full recount after each applied proposal, so a wrong
    // update is caught at the step that caused it.
    ASSERT_EQ(s.cost, full_cost(s));
    for (const Move& mv : *m) {
      EXPECT_EQ(s.blocks[mv.index].day, mv.day);
      EXPECT_EQ(s.blocks[mv.index].period, mv.period);
      EXPECT_FALSE(s.blocks[mv.index].fixed);
      // A proposal stays inside one section, so a swap never changes how many periods a section
      // has.
      EXPECT_EQ(s.blocks[mv.index].section, s.blocks[m->front().index].section);
    }
    // apply_moves returns the moves that reverse it. Applying those hands back the original
    // proposal, in the same order, so undo and redo can be chained.
    const auto redo = apply_moves(s, undo);
    EXPECT_EQ(redo, *m);
    ASSERT_EQ(s.cost, before.cost);
    ASSERT_EQ(s.teacher_slot, before.teacher_slot);
    ASSERT_EQ(s.teacher_day, before.teacher_day);
    ASSERT_EQ(s.room_slot, before.room_slot);
    for (std::size_t g = 0; g < s.grids.size(); ++g) {
      ASSERT_EQ(s.grids[g].cell, before.grids[g].cell);
      ASSERT_EQ(s.grids[g].keys, before.grids[g].keys);
    }
    for (std::size_t b = 0; b < s.blocks.size(); ++b) {
      ASSERT_EQ(s.blocks[b].day, before.blocks[b].day);
      ASSERT_EQ(s.blocks[b].period, before.blocks[b].period);
    }
    // Keep every other move so the walk goes somewhere.
    if (step % 2 == 0) {
      // At this point the proposal has been undone, so even steps apply it again and odd steps
      // leave the state as it was. Cost is ignored here, which takes the walk through bad layouts
      // as well as good ones.
      apply_moves(s, *m);
      ++applied;
    }
  }
  // Guards against a walk that found hardly any proposals and so tested almost nothing.
  EXPECT_GT(applied, 500);
  EXPECT_EQ(s.cost, full_cost(s));
}

// ---- annealing ---------------------------------------------------------------------------------

TEST(SampleS6Anneal, ReportsClashesLeftAfterPhaseOne) {
  // Two pinned blocks of one teacher in one slot: no move can ever part them.
  Block a = block(0, 1, {0}, {}, 0, 0), b = block(1, 1, {0}, {}, 0, 0);
  // With both blocks fixed, moves has nothing to propose, so phase one has to end on its own and
  // report the leftover cost: one extra block in the slot, 4.
  a.fixed = b.fixed = true;
  Search s({a, b}, {std::nullopt}, {}, 2);
  s.start();
  core::SampleRandom rng(1);
  try {
    anneal(s, rng);
    FAIL() << "expected the clash to be reported";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "S6: the hidden timetable still has clashes (cost 4)");
  }
}

TEST(SampleS6Anneal, CleanLayoutSkipsPhaseOneAndTidyKeepsItClean) {
  // Teacher 0 teaches P1 and P8 of Monday in section 0, whose other cells are a colleague's.
  std::vector<Block> blocks;
  // The colleague gets periods 1 to 6, exactly the daily limit of six, so the layout starts at
  // cost 0 while teacher 0 has six free periods between two lessons.
  for (int p = 0; p < 8; ++p) blocks.push_back(block(0, 1, {p == 0 || p == 7 ? 0 : 1}, {}, 0, p));
  blocks.push_back(block(1, 1, {1}, {}, 1, 0));  // the colleague elsewhere, no clash
  Search s(blocks, {std::nullopt, std::nullopt}, {}, 2);
  s.start();
  ASSERT_EQ(s.cost, 0);
  ASSERT_EQ(s.gaps(std::vector<int>{0}), 6 + 6 * 5);
  core::SampleRandom rng(3);
  const AnnealFigures f = anneal(s, rng);
  EXPECT_EQ(f.phase1_repetitions, 0);
  EXPECT_EQ(f.gaps_after_phase1, 6 + 6 * 5);
  EXPECT_EQ(s.cost, 0);
  // Counting both teachers makes this strict: teacher 0's lessons must end up side by side at one
  // end of the day, because a pair in the middle would open a gap for the colleague.
  EXPECT_EQ(s.gaps(), 0);  // the tidy phase closed the teacher's day up
}

TEST(SampleS6Anneal, HiddenTimetableMatchesTheReferenceRun) {
  const Solved solved = solve(specs());
  // These figures belong to one exact sequence of draws and accepted moves. A change to the costs,
  // the draw order or the cooling alters them even if the resulting timetable is still valid.
  EXPECT_EQ(solved.figures.initial_cost, 474);
  EXPECT_EQ(solved.figures.phase1_repetitions, 97449);
  EXPECT_EQ(solved.figures.gaps_after_phase1, 749);
  EXPECT_EQ(solved.figures.gaps_after_tidy, 217);

  std::vector<Slot> first_lesson;
  for (const Block& b : solved.blocks)
    if (b.lesson == 0) first_lesson.emplace_back(b.day, b.period);
  // Sorted because the eight blocks of lesson 0 are interchangeable, so only the set of slots
  // matters.
  std::sort(first_lesson.begin(), first_lesson.end());
  EXPECT_EQ(first_lesson, (std::vector<Slot>{{0, 1}, {0, 2}, {1, 2}, {1, 3}, {1, 7}, {2, 4}, {3, 6}, {4, 5}}));

  const auto plan = specs();
  // The lesson of a block is its index in the plan, which is how a block is traced back to its
  // section and subject.
  for (const Block& b : solved.blocks) {
    bool pinned = false;
    for (const auto& group : SIMULTANEOUS)
      for (const auto& [section, subject] : group.members)
        if (plan[b.lesson].section == section && plan[b.lesson].subject == subject) {
          pinned = true;
          EXPECT_EQ(Slot(b.day, b.period), group.slot) << group.name;
        }
    // Works both ways: members of a simultaneous group must be fixed, and no other block may be.
    EXPECT_EQ(b.fixed, pinned);
  }
}

// ---- teacher availability ----------------------------------------------------------------------

using Rows = std::vector<std::pair<std::string, std::string>>;

TEST(SampleS6Availability, WorkedExamples) {
  struct Case {
    const char* what;
    // Maps a day to the zero-based periods taught, while the expected rows use names counted from
    // 1: day 1 with {0, 1} is tue P1 and P2.
    Taught taught;
    std::optional<std::vector<int>> days;
    std::set<Slot> closed;
    int limit;
    Rows rows;
  };
  // Traced for the first case: 12 periods are taught, at most 4 a day, so the limit is 4. The rows
  // shown leave 4, 2, 4, 3 and 1 usable periods, a supply of 14, and 12 / 14 is 86 %; at 15 it was
  // still 80 %. In the last case 25 taught periods fill a supply of 5 * 5, so the limit rises to 6
  // and the supply to 30. That is 83 %, and blocking mon P6 to P8 brings it to 29, or 86 %.
  const Case cases[] = {
      {"full-time teacher trimmed until 85 % of the supply",
       {{0, {1, 2, 3}}, {1, {0, 1}}, {2, {4, 5, 6, 7}}, {3, {2, 3}}, {4, {0}}},
       std::nullopt,
       {{0, 0}},
       4,
       {{"tue", "P3"}, {"tue", "P4"}, {"tue", "P5"}, {"tue", "P6"}, {"tue", "P7"}, {"tue", "P8"},
        {"thu", "P1"}, {"thu", "P5"}, {"thu", "P6"}, {"thu", "P7"}, {"thu", "P8"},
        {"fri", "P2"}, {"fri", "P3"}, {"fri", "P4"}, {"fri", "P5"}, {"fri", "P6"}, {"fri", "P7"}, {"fri", "P8"}}},
      {"part-time teacher: days off whole, a closed candidate passed over",
       {{1, {0, 1, 2}}, {2, {3, 4}}, {3, {5}}},
       std::vector<int>{1, 2, 3},
       {{0, 0}, {4, 7}},
       3,
       {{"mon", "*"}, {"thu", "P1"}, {"thu", "P2"}, {"thu", "P3"}, {"thu", "P4"}, {"thu", "P5"},
        {"thu", "P7"}, {"thu", "P8"}, {"fri", "*"}}},
      {"load already at 85 %: nothing blocked",
       {{0, {0, 1, 2, 3, 4, 5}}, {1, {0, 1, 2, 3, 4, 5}}, {2, {0, 1, 2, 3, 4}}, {3, {1, 2, 3, 4, 5}}, {4, {2, 3, 4, 5}}},
       std::nullopt,
       {{0, 0}},
       6,
       {}},
      {"teaching all eight periods keeps limit 8",
       {{0, {0, 1, 2, 3, 4, 5, 6, 7}}, {1, {0, 1, 2, 3, 4, 5, 6, 7}}},
       std::nullopt,
       {},
       8,
       {{"wed", "*"}, {"thu", "*"}, {"fri", "P3"}, {"fri", "P4"}, {"fri", "P5"}, {"fri", "P6"},
        {"fri", "P7"}, {"fri", "P8"}}},
      {"first to last period on every working day: only days off blocked (and 4 > 0.95 x 4 raises)",
       {{0, {0, 7}}, {2, {0, 7}}},
       std::vector<int>{0, 2},
       {},
       3,
       {{"tue", "*"}, {"thu", "*"}, {"fri", "*"}}},
      {"load above 95 % raises the limit once",
       {{0, {0, 1, 2, 3, 4}}, {1, {0, 1, 2, 3, 4}}, {2, {0, 1, 2, 3, 4}}, {3, {0, 1, 2, 3, 4}}, {4, {0, 1, 2, 3, 4}}},
       std::nullopt,
       {},
       6,
       {{"mon", "P6"}, {"mon", "P7"}, {"mon", "P8"}}},
  };
  for (const auto& c : cases) {
    const auto [limit, blocked] = availability(c.taught, c.days, c.closed);
    EXPECT_EQ(limit, c.limit) << c.what;
    // A day blocked completely is written as one row with *, and a closed slot gets no row of its
    // own, as mon P1 in the first case shows.
    EXPECT_EQ(rows(blocked), c.rows) << c.what;
    for (const auto& [day, periods] : c.taught)
      for (int p : periods) EXPECT_FALSE(blocked.count({day, p})) << c.what << ": taught slot blocked";
  }
  // A teacher without lessons has no load to measure against, so this is refused instead of
  // answered with a fully blocked week.
  EXPECT_THROW(availability({}, std::nullopt, {}), std::invalid_argument);
}

TEST(SampleS6Availability, SupplyCapsEachDayAtTheLimit) {
  EXPECT_EQ(supply({}, {}, 6), 30);
  // The closed slot leaves seven periods on Monday and eight on the other four days: 7 + 32 = 39.
  EXPECT_EQ(supply({}, {{0, 0}}, 8), 39);
  std::set<Slot> monday;
  for (int p = 0; p < 8; ++p) monday.insert({0, p});
  // Monday's first period is both blocked and closed but is taken off only once, so the days give
  // 0 + 8 + 8 + 8 + 7 = 31.
  EXPECT_EQ(supply(monday, {{0, 0}, {4, 7}}, 8), 31);
  EXPECT_EQ(supply({{9, 9}}, {}, 3), 15);  // slots outside the week count for nothing
  EXPECT_EQ(rows({{9, 9}, {-1, 0}}), Rows{});
}

// ---- assembly ----------------------------------------------------------------------------------

std::string sha256(const std::string& text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_Digest(text.data(), text.size(), digest, &size, EVP_sha256(), nullptr);
  std::string hex;
  // Two hex digits and the terminating zero that snprintf writes.
  char buf[3];
  for (unsigned int i = 0; i < size; ++i) {
    std::snprintf(buf, sizeof buf, "%02x", digest[i]);
    hex += buf;
  }
  return hex;
}

TEST(SampleS6Build, MatchesTheReferenceSchool) {
  const Result& r = build();
  // The same address twice shows that build keeps one shared result, so callers hold a reference
  // and the long annealing run is not repeated.
  EXPECT_EQ(&r, &build());
  const core::SchoolData& s = r.school;

  // Fingerprints of an independent re-derivation with the same generator: one line per item.
  std::string cells, teachers, rows;
  for (const auto& [lesson, list] : r.cells) {
    cells += lesson + ":";
    // Separators, line ends and the order of items all go into the hash, so this text format must
    // not change unless the expected hashes do too.
    for (std::size_t i = 0; i < list.size(); ++i) cells += (i ? "," : "") + list[i].first + "." + list[i].second;
    cells += "\n";
  }
  for (const auto& t : s.teachers)
    teachers += t->id + "|" + std::to_string(*t->max_periods_day) + "|" + std::to_string(*t->contract_hours) + "\n";
  int whole_days = 0;
  for (const auto& a : s.availability) {
    // School and level closures share this list but stay out of the teacher fingerprint.
    if (a->entity_type != core::EntityType::TEACHER) continue;
    rows += a->entity_id + "|" + a->day + "|" + a->period_id + "|" + a->reason + "\n";
    whole_days += a->period_id == "*" ? 1 : 0;
    EXPECT_EQ(a->reason, a->period_id == "*" ? "No labora este día" : "No disponible");
  }
  EXPECT_EQ(sha256(cells), "37d171be5547c7500562dc899c9da09038a352ed550941e58948b244325d59da");
  EXPECT_EQ(sha256(teachers), "64a5b6ebb5ff002c357fb2a99e9abad723ca099376706aa8f81691224d4be0d6");
  EXPECT_EQ(sha256(rows), "a6b3ec6e9d5b7991680e3a0a93851cda081203f795117bb83cbdcf5465843022");
  EXPECT_EQ(s.availability.size(), 61u);
  EXPECT_EQ(whole_days, 10);
  EXPECT_EQ(r.figures.phase1_repetitions, 97449);
  // The solved timetable is handed out through cells only; the school itself starts without
  // placements.
  EXPECT_TRUE(s.placements.empty());
}

TEST(SampleS6Build, SchoolRecords) {
  const core::SchoolData& s = build().school;
  ASSERT_EQ(s.periods.size(), 10u);
  std::vector<std::string> ids;
  for (std::size_t i = 0; i < s.periods.size(); ++i) {
    // Order counts the breaks as well, so position and period number drift apart: P4 is fifth and
    // P8 tenth. The slots used by the search skip the breaks, and period 7 there is P8.
    EXPECT_EQ(s.periods[i]->order, static_cast<std::int64_t>(i + 1));
    ids.push_back(s.periods[i]->id);
  }
  EXPECT_EQ(ids, (std::vector<std::string>{"P1", "P2", "P3", "REC_1", "P4", "P5", "P6", "REC_2", "P7", "P8"}));
  EXPECT_EQ(s.periods[7]->label, "Receso");
  EXPECT_TRUE(s.periods[7]->is_break);
  EXPECT_EQ(s.periods[7]->start_time, "11:20");
  EXPECT_EQ(s.periods[9]->label, "Periodo 8");
  EXPECT_EQ(s.periods[9]->end_time, "13:00");

  EXPECT_EQ(s.subjects.size(), 18u);
  EXPECT_EQ(s.subjects.back()->id, "MAT_IND");
  EXPECT_EQ(s.subjects[14]->cognitive_load, core::CognitiveLoad::HIGH);
  ASSERT_EQ(s.rooms.size(), 20u);
  EXPECT_EQ(s.rooms[1]->id, "LAB_COMP");
  EXPECT_EQ(s.rooms[1]->simultaneous_groups, 2);
  EXPECT_EQ(s.rooms[1]->room_type, core::RoomType::LAB);
  // The shared rooms come first and the fifteen classrooms follow in section order. The id drops
  // the dot from the section name, while the display name keeps it.
  EXPECT_EQ(s.rooms[5]->id, "AULA_1A");
  EXPECT_EQ(s.rooms[5]->name, "Aula 1.A");
  EXPECT_EQ(s.rooms.back()->id, "AULA_B3B");
  ASSERT_EQ(s.teachers.size(), 26u);
  EXPECT_EQ(s.teachers.front()->id, "DOC_1A");
  EXPECT_EQ(s.teachers.back()->id, "DOC_H4");
  EXPECT_EQ(s.teachers[8]->id, "DOC_6B");
  EXPECT_EQ(s.teachers[8]->abbreviation, "KV6");
  EXPECT_EQ(s.teachers[3]->abbreviation, "DF4");

  // The counts follow 24 + (5 * k) mod 11 for section position k: k = 3 gives 15 mod 11 = 4, so
  // 28. Reordering the sections would change their sizes.
  const std::int64_t students[] = {24, 29, 34, 28, 33, 27, 32, 26, 31, 25, 30, 24, 29, 34, 28};
  ASSERT_EQ(s.sections.size(), 15u);
  for (std::size_t k = 0; k < 15; ++k) EXPECT_EQ(s.sections[k]->student_count, students[k]) << k;
  EXPECT_EQ(s.sections[0]->homeroom_teacher_id, "DOC_1A");
  EXPECT_EQ(s.sections[9]->grade_name, "Primero Básico");
  EXPECT_EQ(s.sections[9]->level, core::Level::LOWER_SECONDARY);
  const std::pair<std::size_t, const char*> basic_homerooms[] = {{9, "DOC_F1"},  {10, "DOC_F3"}, {11, "DOC_F4"},
                                                                 {12, "DOC_F5"}, {13, "DOC_F2"}, {14, "DOC_F6"}};
  for (auto [k, teacher] : basic_homerooms) EXPECT_EQ(s.sections[k]->homeroom_teacher_id, teacher);

  ASSERT_EQ(s.lessons.size(), 180u);
  EXPECT_EQ(s.lessons.front()->id, "LEC_001");
  EXPECT_EQ(s.lessons.front()->teacher_id, "DOC_1A");
  // Lesson ids count from 1, so the lesson at index 34 is LEC_035 and the last of 180 is LEC_180.
  EXPECT_EQ(s.lessons.back()->id, "LEC_180");
  EXPECT_EQ(s.lessons.back()->subject_id, "MAT_EMP");
  EXPECT_EQ(s.lessons.back()->teacher_id, "DOC_H2");
  const auto& split = *s.lessons[34];  // 4.A row 5
  EXPECT_TRUE(split.is_split);
  EXPECT_EQ(split.group_1_label, "Grupo A");
  EXPECT_EQ(split.group_2_label, "Grupo B");
  EXPECT_EQ(split.aux_teacher_id, "DOC_F10");
  EXPECT_EQ(split.aux_subject_id, "MAT_COM");
  EXPECT_EQ(split.aux_room_id, "LAB_COMP");
  // The next lesson is the other half of the same split, so its aux group sits in the section's
  // own classroom instead of the lab.
  EXPECT_EQ(s.lessons[35]->aux_room_id, "AULA_4A");
  EXPECT_FALSE(s.lessons[36]->is_split);
  EXPECT_EQ(s.lessons[36]->group_1_label, "");

  std::size_t cells = 0;
  for (const auto& [lesson, list] : build().cells) cells += list.size();
  // One cell per block, as in the plan test: a double lists only its starting period, so this is
  // 534 and not 576.
  EXPECT_EQ(cells, 534u);
  EXPECT_EQ(build().cells.at("LEC_001").size(), 8u);

  EXPECT_EQ(*s.availability[0], (core::Availability{core::EntityType::SCHOOL, "*", "mon", "P1", "Acto cívico"}));
  EXPECT_EQ(*s.availability[1], (core::Availability{core::EntityType::LEVEL, "primary", "fri", "P8", "Salida temprana"}));
}

TEST(SampleS6Build, SimultaneousGroupsShareOneCell) {
  const Result& r = build();
  const std::vector<std::tuple<std::string, std::vector<std::string>, std::string>> expected{
      {"HOGAR_B1", {"LEC_106", "LEC_120"}, "tue.P1"},   {"HOGAR_B2", {"LEC_134", "LEC_148"}, "tue.P4"},
      {"HOGAR_B3", {"LEC_162", "LEC_176"}, "thu.P1"},   {"EFISICA_B1", {"LEC_103", "LEC_117"}, "mon.P2"},
      {"EFISICA_B2", {"LEC_131", "LEC_145"}, "wed.P1"}, {"EFISICA_B3", {"LEC_159", "LEC_173"}, "wed.P4"},
  };
  // Has to stop the test on a mismatch, because the loop below indexes expected once per group.
  ASSERT_EQ(r.groups.keys().size(), expected.size());
  std::size_t i = 0;
  for (const auto& [name, lessons] : r.groups) {
    const auto& [want_name, want_lessons, cell] = expected[i++];
    EXPECT_EQ(name, want_name);
    EXPECT_EQ(lessons, want_lessons);
    for (const auto& lesson : lessons) {
      const auto& c = r.cells.at(lesson);
      // Each member is a single weekly double, so it has one cell, and the lessons of a group must
      // share it.
      ASSERT_EQ(c.size(), 1u);
      EXPECT_EQ(c[0].first + "." + c[0].second, cell) << lesson;
    }
  }
}

}  // namespace sample_s6_test
