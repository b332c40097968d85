/*
 * Drives the timetable solver against small hand-built or seeded random schools and checks its
 * explanations, phases, result and write-back. The lower tests hold a single run and call its
 * phases by hand in the order prepare, construct, repair, optimize, reading the state, the trail
 * and the event list between calls. The upper ones go through the backend, which strings the
 * phases together, repeats attempts and writes the closing log lines. Time is a plain number that
 * the tests set and cancellation a flag that they raise, so timeouts and stops fall at an exact
 * step. Repeatability for a seed is checked throughout, so a stray random draw or a changed order
 * of moves shows up as a failure.
 */
#include "core/solver/solver.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <tuple>

#include "core/base/logging.hpp"
#include "core/base/numbers.hpp"
#include "core/workbook/excel_io.hpp"

#include "tests/core/timetable_fixture.hpp"

namespace core::solver {
// GoogleTest finds this by argument-dependent lookup, so it has to live in the namespace of Cause.
// Without it a failed comparison would print the raw bytes of the struct instead of its four
// fields.
void PrintTo(const Cause& c, std::ostream* os) {
  *os << "(" << c.reason << ", " << c.resource << ", " << c.count << ", " << c.total << ")";
}
}  // namespace core::solver

namespace solver_test {

using namespace core;
using namespace fixtures;
namespace sv = core::solver;

// A run over a problem with a settable clock and the events it posts (seen first by `hook`).
struct Harness {
  // The lambdas capture `this`, so a Harness has to stay where it was built: a copy's run would
  // still post to the first object's events and read its clock. The literal 0.0 is the start time,
  // which is why `now` can be read directly as elapsed seconds in the tests.
  explicit Harness(const SchoolData& data, sv::SolverConfig config = sv::SolverConfig::for_mode("normal", 7))
      : problem(problem::build_problem(data)),
        run(
            problem, config,
            [this](const sv::SolverEvent& e) {
              // The hook runs before the event is stored, so while it runs `events` does not yet
              // hold the one it was given. A clock or flag it changes is already in force when the
              // solver carries on.
              if (hook) hook(e);
              events.push_back(e);
            },
            cancel, 0.0, [this] { return now; }) {}
  problem::ProblemRef problem;
  double now = 0.0;
  // The run sees later changes to this flag, so a test can raise or lower it between two calls or
  // from within a hook.
  sv::CancelFlag cancel{false};
  std::vector<sv::SolverEvent> events;
  std::function<void(const sv::SolverEvent&)> hook;
  // Has to stay the last member. Members are initialised in the order of declaration, and this one
  // is built from the problem and keeps using the clock, the flag, the hook and the event list
  // above it.
  sv::Run run;

  // Throws for a block the problem has left out, such as one of a lesson with an unknown section,
  // so a wrong id fails the test at once instead of giving an index.
  int block(const std::string& id) const { return problem->index_of.at(id); }
  int slot(const std::string& day, const std::string& period) const { return problem->slot(day, period).value(); }
  // Keeps log lines and drops phase and progress events, so positions in this list match positions
  // in `events` only while nothing but log lines has been posted.
  std::vector<std::string> keys() const {
    std::vector<std::string> out;
    for (const auto& e : events)
      if (e.kind == sv::EVENT_LOG) out.push_back(e.key);
    return out;
  }
};

// ---- records, modes, budgets -------------------------------------------------------------------

TEST(SolverConfig, ModesSetTheOptimisationIterations) {
  struct Case {
    const char* mode;
    std::int64_t iterations;
  };
  // The mode changes the optimisation iterations and nothing else: seed, node limit, repair
  // iterations and timeout are expected to be the same in all three rows.
  for (const Case& c : {Case{"fast", 50000}, Case{"normal", 300000}, Case{"exhaustive", 1500000}}) {
    const auto config = sv::SolverConfig::for_mode(c.mode, 7);
    EXPECT_EQ(config.max_opt_iters, c.iterations) << c.mode;
    EXPECT_EQ(config.seed, 7);
    EXPECT_EQ(config.max_nodes, 200000);
    EXPECT_EQ(config.max_repair_iters, 50000);
    EXPECT_EQ(config.timeout_s, 120.0);
    // Weights and attempts stay unset here, which differs from being zero: the attempts, for one,
    // are later taken from the school when the caller gave none.
    EXPECT_FALSE(config.weights);
    EXPECT_FALSE(config.attempts);
  }
  // A config made without for_mode has to agree with the default mode, or callers who skip the
  // mode would get another budget.
  EXPECT_EQ(sv::SolverConfig{}.max_opt_iters, 300000);
  EXPECT_EQ(sv::DEFAULT_MODE, "normal");
  EXPECT_THROW(sv::SolverConfig::for_mode("slow", 7), std::out_of_range);
  for (auto reason : sv::REASONS) EXPECT_EQ((sv::Cause{std::string(reason), "", 0, 0}.key()), "solver.cause." + std::string(reason));
  // Multiplying 50 by this ratio 199 times gives about 0.05, so 200 temperature levels span the
  // whole cooling range. It is compared exactly because another last digit would change which
  // moves are accepted for a given seed.
  EXPECT_EQ(sv::COOLING_RATIO, 0.9658832241158702);
}

TEST(SolverUtilities, BudgetsSlotsAndCoverage) {
  struct Case {
    std::int64_t base, blocks, optimization, repair;
  };
  // The optimisation budget is base * blocks / 900 rounded down: 300000 * 450 / 900 = 150000, and
  // 50000 * 1 / 900 = 55.5 becomes 55. The repair budget is the larger of that and the base, so it
  // never falls below the base: 50000 with 899 blocks stays 50000, while 1000 blocks raise it to
  // 55555.
  const Case cases[] = {{300000, 450, 150000, 300000}, {300000, 1800, 600000, 600000}, {50000, 450, 25000, 50000},
                        {50000, 1, 55, 50000},         {50000, 0, 0, 50000},           {50000, 899, 49944, 50000},
                        {50000, 1000, 55555, 55555},   {1500000, 4000, 6666666, 6666666}};
  for (const auto& c : cases) {
    EXPECT_EQ(sv::optimization_budget(c.base, c.blocks), c.optimization) << c.base << " " << c.blocks;
    EXPECT_EQ(sv::repair_budget(c.base, c.blocks), c.repair) << c.base << " " << c.blocks;
  }
  EXPECT_TRUE(sv::slots(SlotMask{}).empty());
  SlotMask m;
  // Bits 71 and 130 lie past 64 and 128, so a mask kept in 64-bit words has to carry the scan from
  // one word into the next and still give ascending slots.
  m.set(0), m.set(1), m.set(3), m.set(71), m.set(130);
  EXPECT_EQ(sv::slots(m), (std::vector<int>{0, 1, 3, 71, 130}));
  sv::Solution none{};
  // No blocks at all counts as full coverage, which also keeps the ratio from dividing by zero.
  EXPECT_EQ(none.coverage(), 1.0);
  none.total_blocks = 4;
  none.placements.resize(3);
  EXPECT_EQ(none.placed(), 3);
  // Three of four blocks placed: 3 / 4 = 0.75.
  EXPECT_EQ(none.coverage(), 0.75);
}

TEST(SolverUtilities, VerifyCountsEveryBadPlacement) {
  SchoolData d = two_days();
  // Block ids are the lesson id, "#" and a number from 1, so this lesson yields A1#1 and A1#2.
  // Both lessons share teacher T1, which the clash below depends on.
  add(d, lesson("A1", "A", "M", "T1", 2));
  add(d, lesson("B1", "B", "M", "T1", 1));
  const auto problem = problem::build_problem(d);
  auto at = [](std::string block, std::string day, std::string period) {
    return Placement{.block_id = block, .day = day, .period_id = period, .room_id = ""};
  };
  EXPECT_EQ(sv::verify(problem, {}), 0);
  EXPECT_EQ(sv::verify(problem, {at("A1#1", "mon", "P1"), at("A1#2", "mon", "P2")}), 0);
  // The order matters. The first three entries each fail a lookup, the fourth is legal and books
  // A1#1 and T1 at mon P1, and only then can the fifth count as a repeat and the sixth as a clash
  // of the teacher.
  EXPECT_EQ(sv::verify(problem, {at("X#1", "mon", "P1"), at("A1#1", "sun", "P1"), at("A1#1", "mon", "P9"),
                                 at("A1#1", "mon", "P1"), at("A1#1", "tue", "P1"), at("B1#1", "mon", "P1")}),
            5);  // unknown block, day, period; A1#1 twice; B1#1 in T1's slot (the later one counts)
}

// ---- explanations --------------------------------------------------------------------------------

std::vector<sv::Cause> explain(const SchoolData& d, const std::vector<std::tuple<std::string, std::string, std::string>>& placed,
                               const std::string& block) {
  // A new World for each call, so the placements of one case cannot leak into the next one. The
  // block being explained is itself left unplaced.
  World w(d);
  for (const auto& [id, day, period] : placed) w.place(id, day, period);
  return sv::explain_block(w.state, w.block(block));
}

TEST(ExplainBlock, SingleCauseCases) {
  SchoolData d = two_days();
  add(d, lesson("E", "A", "M", "*", 1));
  add(d, lesson("Q", "A", "M", "T1", 2, 2));
  add(d, lesson("N", "B", "M", "T1", 1));
  add(d, lesson("S", "A", "M", "T1", 6));
  // P7 is open to the preprimary level alone, so it adds no start for sections A and B. The totals
  // below stay at 10, five periods on each of two days.
  d.periods.push_back(period("P7", 8, false, {Level::PREPRIMARY}));
  SchoolData no_slot = d;
  // One teaching period and a break leave no two neighbouring periods, so the double Q fits
  // nowhere. That is told apart from a block whose starts exist but are taken.
  no_slot.periods = {period("P1", 1), period("R", 2, true)};  // a double block has no start at all
  // "*" stands for a lesson with no teacher. This is settled before the starts are counted, hence
  // 0 of 0 instead of 0 of 10.
  EXPECT_EQ(explain(d, {}, "E#1"), (std::vector<sv::Cause>{{"no_teacher", "", 0, 0}}));
  EXPECT_EQ(explain(no_slot, {}, "Q#1"), (std::vector<sv::Cause>{{"no_slot", "", 0, 0}}));
  // With all 10 starts open nothing in the timetable blocks N, so the cause that remains is the
  // search budget.
  EXPECT_EQ(explain(d, {}, "N#1"), (std::vector<sv::Cause>{{"budget", "", 0, 10}}));
  // 10 starts, 6 of them taken by the teacher's other lessons.
  EXPECT_EQ(explain(d, {{"S#1", "mon", "P1"}, {"S#2", "mon", "P2"}, {"S#3", "mon", "P3"}, {"S#4", "tue", "P1"},
                        {"S#5", "tue", "P2"}, {"S#6", "tue", "P3"}},
                    "N#1"),
            (std::vector<sv::Cause>{{"teacher_busy", "Teacher T1", 6, 10}}));
}

TEST(ExplainBlock, CommonBlocksComeFirstAndLevelBeforeSchool) {
  SchoolData d = two_days();
  add(d, lesson("N", "B", "M", "T1", 1));
  add(d, lesson("S", "A", "M", "T1", 1));
  // The six starts of D are P1, P2 and P4 on each day. Monday's P1 and P2 both cover the closed
  // P2, giving level_block 2 of 6, and Tuesday's P4 runs into P5, giving Choir 1 of 6.
  add(d, lesson("D", "B", "M", "T2", 2, 2));
  d.availability = {closed(EntityType::SCHOOL, "*", "mon", "P1", "Assembly"),
                    closed(EntityType::LEVEL, "primary", "mon", "P2"), closed(EntityType::TEACHER, "T1", "mon", "*"),
                    closed(EntityType::LEVEL, "primary", "tue", "P5", "Choir")};
  // N: mon P1 the named school block (not the teacher's absence), mon P2 the level block, mon P3
  // to P5 the teacher away, tue P1 busy, tue P5 the named level block.
  const auto causes = explain(d, {{"S#1", "tue", "P1"}}, "N#1");
  // The counts are 3 for the teacher's absence and 1 for each of four others. Equal counts are
  // ordered by reason code, so level_block comes second, and teacher_busy, last by its code and
  // not a named block, is dropped.
  ASSERT_EQ(causes.size(), 4u);
  EXPECT_EQ(causes[0], (sv::Cause{"unavailable", "Teacher T1", 3, 10}));
  EXPECT_EQ(causes[1], (sv::Cause{"level_block", "", 1, 10}));
  // Of the later ones only the named school and level blocks stay, in ranked order.
  EXPECT_EQ(causes[2], (sv::Cause{"level_block_named", "Choir", 1, 10}));
  EXPECT_EQ(causes[3], (sv::Cause{"school_block_named", "Assembly", 1, 10}));
  // The double at mon P1 covers the school block and the level block: the level one is reported.
  EXPECT_EQ(explain(d, {}, "D#1"),
            (std::vector<sv::Cause>{{"level_block", "", 2, 6}, {"level_block_named", "Choir", 1, 6}}));
  const auto problem = problem::build_problem(d);
  const int b = problem->index_of.at("N#1");
  // Slot 8 lies just after tue P1, where neither the school nor the level is closed, so there is
  // no common cause.
  EXPECT_FALSE(sv::common_cause(*problem, problem->blocks[b].section, problem->cover(b, 8)));
  // Slot 0 is mon P1. The function is given a section and a set of slots but no teacher, so T1's
  // absence on Monday cannot hide the assembly.
  EXPECT_EQ(sv::common_cause(*problem, problem->blocks[b].section, problem->cover(b, 0)),
            (std::pair<std::string, std::string>{"school_block_named", "Assembly"}));
}

TEST(ExplainBlock, RanksByCountThenReasonCode) {
  SchoolData d = two_days();
  d.sections.push_back(section("V", Level::UPPER_SECONDARY, "R2"));
  // Section U has 12 starts, six periods on two days. The four reasons set up below split them as
  // 5 + 3 + 3 + 1, so not one start is left open.
  Lesson n = lesson("N", "U", "M", "T1", 1);  // split: T1 and T2, both groups in R2 (capacity 2)
  n.is_split = true;
  n.aux_teacher_id = "T2";
  add(d, n);
  add(d, lesson("A2", "A", "M", "T2", 3));
  Lesson u = lesson("U3", "U", "M", "T3", 3);
  // In R1 these lessons do not touch R2. That leaves V1 at mon P6 as the one foreign lesson in R2,
  // where two groups of N plus one of V exceed the capacity of 2.
  u.room_id = "R1";
  add(d, u);
  add(d, lesson("V1", "V", "M", "T3", 1));
  // Closes T1 on Monday for P1 to P5 but not P6, so that the full room at P6 is seen as the reason
  // there.
  for (const char* p : {"P1", "P2", "P3", "P4", "P5"}) d.availability.push_back(closed(EntityType::TEACHER, "T1", "mon", p));
  const auto causes = explain(d,
                              {{"A2#1", "tue", "P1"}, {"A2#2", "tue", "P2"}, {"A2#3", "tue", "P3"}, {"U3#1", "tue", "P4"},
                               {"U3#2", "tue", "P5"}, {"U3#3", "tue", "P6"}, {"V1#1", "mon", "P6"}},
                              "N#1");
  // unavailable 5, section_busy 3, teacher_busy 3, room_full 1: the first two only.
  EXPECT_EQ(causes, (std::vector<sv::Cause>{{"unavailable", "Teacher T1", 5, 12}, {"section_busy", "U", 3, 12}}));
}

TEST(ExplainBlock, DailyLimitRulesOutDoublesOnly) {
  SchoolData d = two_days();
  add(d, lesson("S", "U", "M", "T1", 5));
  add(d, lesson("D", "B", "M", "T1", 2, 2));
  add(d, lesson("N", "B", "M", "T1", 1));
  d.periods.push_back(period("P7", 8));
  d.periods.push_back(period("P8", 9));
  World w(d);  // global maximum 6
  int k = 0;
  // The counter rises with the period, so S#1 sits at P1 and S#5 at P5.
  for (const char* p : {"P1", "P2", "P3", "P4", "P5"}) w.place("S#" + std::to_string(++k), "mon", p);
  const auto dbl = sv::explain_block(w.state, w.block("D#1"));
  // Five busy periods on Monday, maximum 6: the double's starts P1 P2 P4 meet the teacher's
  // lessons, its start P7 (P7-P8 free) would make 7 periods; a single block at P7 or P8 makes 6.
  EXPECT_EQ(dbl, (std::vector<sv::Cause>{{"teacher_busy", "Teacher T1", 3, 8}, {"daily_limit", "Teacher T1", 1, 8}}));
  // A single block at P7 or P8 brings T1 to 5 + 1 = 6, exactly the maximum, and is allowed. So of
  // 14 starts only the five with a lesson of T1 are blocked.
  const auto single = sv::explain_block(w.state, w.block("N#1"));
  EXPECT_EQ(single, (std::vector<sv::Cause>{{"teacher_busy", "Teacher T1", 5, 14}}));
}

TEST(ExplainBlock, RoomCapacityAndTheTeacherWhoseRunIsTooLong) {
  SchoolData d = two_days();
  Lesson mine = lesson("N", "B", "M", "T1", 1);
  mine.room_id = "R1";
  add(d, mine);
  Lesson other = lesson("O", "A", "M", "T2", 1);  // in R1 at Monday P1
  add(d, other);
  // O shares neither teacher nor section with N, so the room is the only thing that can block mon
  // P1.
  EXPECT_EQ(explain(d, {{"O#1", "mon", "P1"}}, "N#1"), (std::vector<sv::Cause>{{"room_full", "Room R1", 1, 10}}));
  SchoolData wide = d;
  // Room for two groups lets O and N share R1, so the one blocked start opens again and the answer
  // falls back to the budget.
  wide.rooms[0] = modified(wide.rooms[0], [](Room& r) { r.simultaneous_groups = 2; });
  EXPECT_EQ(explain(wide, {{"O#1", "mon", "P1"}}, "N#1"), (std::vector<sv::Cause>{{"budget", "", 0, 10}}));

  // A split lesson of T1 and T2 where only T2's run would be too long names T2.
  SchoolData run = two_days();
  Lesson split = lesson("W", "B", "M", "T1", 1);
  split.is_split = true;
  split.aux_teacher_id = "T2";
  add(run, split);
  add(run, lesson("K", "A", "M", "T2", 2));
  // K fills mon P1 and P2, so T2 is busy at two starts. At mon P3 T2 would teach three periods in
  // a row against a limit of 2, while T1 has no lessons and no run at all.
  set_teacher(run, "T2", [](Teacher& t) { t.max_consecutive = 2; });
  const auto causes = explain(run, {{"K#1", "mon", "P1"}, {"K#2", "mon", "P2"}}, "W#1");
  // The cause has to carry T2, the second teacher of the split lesson. Naming the first teacher
  // would send the reader to someone with an empty day.
  EXPECT_EQ(causes.back(), (sv::Cause{"consecutive_limit", "Teacher T2", 1, 10}));
}

}  // namespace solver_test

namespace solver_test {

// ---- the attempt: stop checks, progress, trail ---------------------------------------------------

SchoolData small_school() {
  // Gives 3 + 3 + 2 single blocks and one double, nine in all, which is the total many tests below
  // count on. T1 teaches both A1 and U2, so the sections are not independent of each other.
  SchoolData d = two_days();
  add(d, lesson("A1", "A", "M", "T1", 3));
  add(d, lesson("B1", "B", "M", "T2", 3));
  add(d, lesson("U1", "U", "X", "T3", 2));
  add(d, lesson("U2", "U", "M", "T1", 2, 2));
  return d;
}

TEST(Run, StopChecksReadCancelThenClockAndKeepTheFirstReason) {
  struct Case {
    bool cancel;
    double now;
    std::string stopped;
  };
  // The limit itself is still allowed: 120.0 goes on and 120.0001 is a timeout. In the last row
  // both reasons hold, and the cancel wins because it is looked at first.
  const Case cases[] = {{false, 0.0, ""},         {false, 120.0, ""},          {false, 120.0001, "timeout"},
                        {true, 0.0, "cancelled"}, {true, 500.0, "cancelled"}};
  for (const auto& c : cases) {
    Harness h(small_school());
    h.cancel = c.cancel;
    h.now = c.now;
    EXPECT_EQ(h.run.should_stop(), !c.stopped.empty()) << c.now;
    EXPECT_EQ(h.run.stopped, c.stopped) << c.now;
  }
  Harness h(small_school());
  h.cancel = true;
  EXPECT_TRUE(h.run.should_stop());
  // Lowering the flag does not revive the run. The first reason is kept, even though the clock is
  // by now far past the limit and would give another one.
  h.cancel = false;
  h.now = 1000.0;
  EXPECT_TRUE(h.run.should_stop());
  EXPECT_EQ(h.run.stopped, "cancelled");
}

TEST(Run, ProgressIsThrottledAndCountsPlacedBlocks) {
  Harness h(small_school());
  h.run.state.place(h.block("A1#1"), h.slot("mon", "P1"));
  // Less than 0.2 seconds after the start, so this call is silent. At 0.2 exactly the report goes
  // out, which makes the interval inclusive.
  h.now = 0.1;
  h.run.progress(sv::CONSTRUCT, 3);
  EXPECT_TRUE(h.events.empty());
  h.now = 0.2;
  h.run.progress(sv::CONSTRUCT, 4);
  ASSERT_EQ(h.events.size(), 1u);
  EXPECT_EQ(h.events[0].kind, "progress");
  EXPECT_EQ(h.events[0].phase, "construct");
  EXPECT_EQ(h.events[0].placed, 1);
  EXPECT_EQ(h.events[0].total, 9);
  EXPECT_EQ(h.events[0].iteration, 4);
  EXPECT_EQ(h.events[0].quality, h.run.state.score().quality());
  // A change of phase does not reset the throttle. The last report was at 0.2, so 0.3 is too early
  // for the repair phase as well and 0.4 is the next chance.
  h.now = 0.3;
  h.run.progress(sv::REPAIR, 5);
  EXPECT_EQ(h.events.size(), 1u);
  h.now = 0.4;
  h.run.progress(sv::REPAIR, 5);
  EXPECT_EQ(h.events.size(), 2u);
}

TEST(Run, RollbackRestoresStateAndScoreExactly) {
  Harness h(small_school());
  auto& st = h.run.state;
  st.place(h.block("A1#1"), h.slot("tue", "P1"));  // slot 7
  st.place(h.block("B1#1"), h.slot("mon", "P3"));
  const auto assign = st.assign();
  const auto score = st.score();
  // A mark is just the length of the trail, so undoing means dropping entries until that length is
  // reached again.
  const std::size_t mark = h.run.trail.size();
  h.run.take(h.block("A1#1"));
  // A1#2 moves into slot 7, which A1#1 has just left. Both share teacher and section, so on the
  // way back A1#2 has to leave before A1#1 returns: the trail must be undone newest first.
  h.run.put(h.block("A1#2"), 7);
  h.run.put(h.block("U1#1"), h.slot("mon", "P6"));
  EXPECT_EQ(h.run.trail.size(), mark + 3);
  // An entry keeps the slot from before the move: 7 for the block that was taken out, -1 for the
  // one that had no place until then.
  EXPECT_EQ(h.run.trail[mark].slot, 7);
  EXPECT_EQ(h.run.trail[mark + 1].slot, -1);
  h.run.rollback(mark + 3);  // nothing to undo
  EXPECT_EQ(h.run.trail.size(), mark + 3);
  h.run.rollback(mark);
  EXPECT_EQ(h.run.trail.size(), mark);
  EXPECT_EQ(st.assign(), assign);
  // Compared with ==, not within a tolerance. A tracker that gathered small errors with each
  // undone move would drift away from the real score over a long search.
  EXPECT_TRUE(st.score() == score);

  h.run.restore(st.assign());  // the current assignment: nothing moves
  EXPECT_EQ(st.assign(), assign);
  // restore takes a whole list with one slot per block and -1 for unplaced. Here it has to remove
  // two placed blocks and place a third.
  std::vector<int> other(assign.size(), -1);
  other[h.block("A1#3")] = h.slot("mon", "P5");
  h.run.restore(other);
  EXPECT_EQ(st.assign(), other);
}

TEST(Run, FirstFreeSkipsStartsThatMakeARunTooLong) {
  SchoolData d = small_school();
  set_teacher(d, "T1", [](Teacher& t) { t.max_consecutive = 1; });
  Harness h(d);
  auto& st = h.run.state;
  // With a limit of one period in a row, P1 and P3 both touch the lesson at P2, so the earliest
  // allowed start is P4.
  st.place(h.block("A1#1"), h.slot("mon", "P2"));
  // U2 is a double of T1; mon P1 would touch P2, mon P4 is the first start apart.
  EXPECT_EQ(h.run.first_free(h.block("A1#2")), h.slot("mon", "P4"));
  SchoolData e = two_days();
  add(e, lesson("E", "A", "M", "*", 1));
  Harness none(e);
  // A lesson without a teacher has no start to offer, and -1 reports that none was found.
  EXPECT_EQ(none.run.first_free(none.block("E#1")), -1);
}

TEST(Run, PrepareAppliesPinsAndSetsTheRepairLimit) {
  SchoolData d = small_school();
  add(d, lesson("BAD", "Z", "M", "T1", 2));  // unknown section: left out
  Harness plain(d);
  plain.run.prepare();
  EXPECT_EQ(plain.keys(), (std::vector<std::string>{"solver.log.skipped_blocks", "solver.log.prepared"}));
  // Counts blocks, not lessons: BAD is one lesson with two blocks. They never enter the problem,
  // so the total of 9 in the next event is unchanged.
  EXPECT_EQ(plain.events[0].params.find("count")->as_int(), 2);
  EXPECT_EQ(plain.events[0].level, "WARN");
  EXPECT_EQ(plain.events[1].params, (Params{{"blocks", 9}, {"seed", 7}}));
  // Nine blocks scale to far less than the base, so the base of 50000 stands as the repair limit.
  EXPECT_EQ(plain.run.repair_limit, 50000);
  EXPECT_EQ(plain.run.movable.size(), 9u);

  // A1#1 and A1#2 are pinned to the same slot with the same teacher. Pins are applied in order, so
  // the second one is dropped, while B1#1 with another teacher and section fits beside the first.
  d.placements = {placed("A1#1", "mon", "P1", true), placed("A1#2", "mon", "P1", true),
                  placed("B1#1", "mon", "P1", true)};
  Harness pins(d);
  pins.run.prepare();
  EXPECT_EQ(pins.keys(), (std::vector<std::string>{"solver.log.skipped_blocks", "solver.log.pin_dropped",
                                                   "solver.log.pins_applied", "solver.log.prepared"}));
  EXPECT_EQ(pins.events[1].params, (Params{{"block", "A1#2"}, {"section", "A"}, {"day_key", "day.mon"}, {"period", "P1"}}));
  EXPECT_EQ(pins.events[2].params.find("count")->as_int(), 2);
  EXPECT_EQ(pins.run.state.pinned, (std::set<int>{pins.block("A1#1"), pins.block("B1#1")}));
  // Two pins took hold, so 9 - 2 = 7 blocks can move. The dropped pin's block is among them,
  // exactly once, and is left for the solver to place.
  EXPECT_EQ(pins.run.movable.size(), 7u);
  EXPECT_EQ(std::count(pins.run.movable.begin(), pins.run.movable.end(), pins.block("A1#2")), 1);
}

// ---- construction ------------------------------------------------------------------------------

TEST(Construct, PlacesAnEasySchoolTheSameWayForASeed) {
  auto constructed = [](std::uint64_t school, std::int64_t seed) {
    Harness h(random_school(school), sv::SolverConfig::for_mode("fast", seed));
    h.run.prepare();
    h.run.construct();
    EXPECT_EQ(sv::verify(h.problem, h.run.state.placements()), 0);
    EXPECT_EQ(h.keys().back(), "solver.log.constructed");
    EXPECT_EQ(h.events.back().params.find("placed")->as_int(),
              static_cast<std::int64_t>(h.problem->blocks.size()) - h.run.state.unplaced());
    // The count in the log line and the counter kept by the run must not drift apart.
    EXPECT_EQ(h.events.back().params.find("nodes")->as_int(), h.run.iterations[sv::CONSTRUCT]);
    return std::make_pair(h.run.state.assign(), h.run.iterations[sv::CONSTRUCT]);
  };
  // Each call builds its own harness, so equal results can come only from equal seeds and not from
  // state left over by the run before.
  for (std::uint64_t school = 1; school <= 4; ++school) EXPECT_EQ(constructed(school, 11), constructed(school, 11));

  Harness easy(small_school());
  easy.run.prepare();
  easy.run.construct();
  EXPECT_EQ(easy.run.state.unplaced(), 0);
  // Nodes count placements tried, so a value above 9 would mean that a block was taken back and
  // placed again.
  EXPECT_EQ(easy.run.iterations[sv::CONSTRUCT], 9);  // one placement per block, no backtracking
}

TEST(Construct, CommitsAWipingSlotAndGivesUpWhatIsLeftWithout) {
  SchoolData d = two_days();
  add(d, lesson("X", "A", "M", "T1", 1));
  add(d, lesson("Y", "B", "M", "T1", 1));
  Lesson e = lesson("E", "U", "M", "*", 1);  // no teacher: no start at all
  e.room_id = "GYM";
  add(d, e);
  // Closes every start of T1 except mon P1, so two blocks compete for a single slot.
  for (const char* day : {"mon", "tue"})
    for (const char* p : {"P1", "P2", "P3", "P4", "P5", "P6"})
      if (std::string(day) != "mon" || std::string(p) != "P1") d.availability.push_back(closed(EntityType::TEACHER, "T1", day, p));
  Harness h(d);
  h.run.prepare();
  h.run.construct();
  // X and Y both need T1's one free slot; X comes first and takes it although it empties Y.
  EXPECT_EQ(h.run.state.assign(h.block("X#1")), h.slot("mon", "P1"));
  EXPECT_EQ(h.run.state.assign(h.block("Y#1")), -1);
  EXPECT_EQ(h.run.state.assign(h.block("E#1")), -1);
  // Only X costs a node. Y and E have no start left when their turn comes and are given up without
  // a try.
  EXPECT_EQ(h.run.iterations[sv::CONSTRUCT], 1);
}

TEST(Construct, NodeBudgetAndStopRequests) {
  sv::SolverConfig none = sv::SolverConfig::for_mode("fast", 1);
  // With no nodes to spend the loop ends before its first stop check, so the raised flag goes
  // unnoticed and the closing line is still written.
  none.max_nodes = 0;
  Harness zero(small_school(), none);
  zero.cancel = true;
  zero.run.prepare();
  zero.run.construct();
  EXPECT_EQ(zero.run.stopped, "");  // no stop check was made
  EXPECT_EQ(zero.run.state.unplaced(), 9);
  EXPECT_EQ(zero.keys().back(), "solver.log.constructed");

  Harness stopped(small_school());
  stopped.run.prepare();
  // Raised after prepare, so the stop is met by the first check of construction, before a node is
  // spent.
  stopped.cancel = true;
  stopped.run.construct();
  EXPECT_EQ(stopped.run.stopped, "cancelled");
  EXPECT_EQ(stopped.run.state.unplaced(), 9);
  EXPECT_EQ(stopped.events.back().params.find("nodes")->as_int(), 0);

  sv::SolverConfig few = sv::SolverConfig::for_mode("fast", 1);
  few.max_nodes = 4;
  Harness budget(small_school(), few);
  budget.run.prepare();
  budget.run.construct();
  // Four nodes place four of the nine blocks, and the other five stay unplaced for the repair
  // phase.
  EXPECT_EQ(budget.run.state.unplaced(), 5);
}

// ---- repair ------------------------------------------------------------------------------------

// Section A's lesson N can only be taught at mon P1 (its teacher is away otherwise), where H sits.
SchoolData crowded() {
  SchoolData d = two_days();
  add(d, lesson("N", "A", "M", "T1", 1));
  // H has another teacher, who is free at all times, so it can go elsewhere once it is pushed out
  // of mon P1.
  add(d, lesson("H", "A", "M", "T2", 1));
  for (const char* day : {"mon", "tue"})
    for (const char* p : {"P1", "P2", "P3", "P4", "P5", "P6"})
      if (std::string(day) != "mon" || std::string(p) != "P1") d.availability.push_back(closed(EntityType::TEACHER, "T1", day, p));
  return d;
}

TEST(Repair, AChainEvictsAMovableHolder) {
  Harness h(crowded());
  h.run.prepare();
  // Placed directly in the state and not pinned, so repair is allowed to move it.
  h.run.state.place(h.block("H#1"), h.slot("mon", "P1"));
  h.run.repair();
  EXPECT_EQ(h.run.state.assign(h.block("N#1")), h.slot("mon", "P1"));
  EXPECT_GE(h.run.state.assign(h.block("H#1")), 0);
  EXPECT_NE(h.run.state.assign(h.block("H#1")), h.slot("mon", "P1"));
  EXPECT_EQ(h.keys().back(), "solver.log.repaired");
  // Rescued is 1 although two blocks moved: it counts blocks gained, and H was placed before and
  // after.
  EXPECT_EQ(h.events.back().params, (Params{{"rescued", 1}, {"placed", 2}, {"total", 2}}));
}

TEST(Repair, PinnedHoldersStayAndFruitlessCyclesAreUndone) {
  SchoolData d = crowded();
  // As a pin H cannot be evicted, and N has no other start, so repair has to fail here whatever it
  // draws.
  d.placements = {placed("H#1", "mon", "P1", true)};
  Harness h(d);
  h.run.prepare();
  const Rng::State before = h.run.rng.state();
  h.run.repair();
  EXPECT_EQ(h.run.state.assign(h.block("H#1")), h.slot("mon", "P1"));
  EXPECT_EQ(h.run.state.assign(h.block("N#1")), -1);
  EXPECT_EQ(h.events.back().params, (Params{{"rescued", 0}, {"placed", 1}, {"total", 2}}));
  // The first walk does use random draws and these stay spent.
  EXPECT_NE(h.run.rng.state(), before);

  // The generator ends where the one walk before the section-walk cycles left it.
  Harness walk_only(d);
  walk_only.run.prepare();
  EXPECT_EQ(walk_only.run.walk(), 0);
  // Equal to the state after the full repair, so the draws of the fruitless cycles were wound back
  // along with their moves. Otherwise a failed repair would change what the optimisation does
  // later for the same seed.
  EXPECT_EQ(walk_only.run.rng.state(), h.run.rng.state());
  // The counter passes the patience by one, since the walk ends on the first fruitless iteration
  // beyond it.
  EXPECT_EQ(walk_only.run.iterations[sv::REPAIR], sv::WALK_PATIENCE + 1);  // patience ran out
}

TEST(Repair, NothingToDoLeavesEverythingAlone) {
  Harness h(small_school());
  h.run.prepare();
  h.run.construct();
  ASSERT_EQ(h.run.state.unplaced(), 0);
  const auto events = h.events.size();
  // The generator is compared as well as the events. An idle repair that took even one draw would
  // shift the moves of the optimisation after it.
  const Rng::State rng = h.run.rng.state();
  h.run.repair();
  EXPECT_EQ(h.events.size(), events);  // no log line
  EXPECT_EQ(h.run.rng.state(), rng);
  EXPECT_EQ(h.run.walk(), 0);
  EXPECT_EQ(h.run.rng.state(), rng);
  EXPECT_EQ(h.run.section_walk(h.run.repair_limit, 0), 0);
}

TEST(Repair, ClearForMovesTheSectionsOwnBlocksOrNothing) {
  SchoolData d = crowded();
  add(d, lesson("K", "A", "M", "T3", 1));
  Harness h(d);
  h.run.prepare();
  h.run.state.place(h.block("H#1"), h.slot("mon", "P1"));
  const auto assign = h.run.state.assign();
  // Starts the trail empty, so that what follows is measured from here.
  h.run.trail.clear();
  EXPECT_TRUE(h.run.clear_for(h.block("N#1")));
  EXPECT_EQ(h.run.state.assign(h.block("N#1")), h.slot("mon", "P1"));
  // H moves on within its own section and lands at P2, the earliest slot free for it after the
  // exchange.
  EXPECT_EQ(h.run.state.assign(h.block("H#1")), h.slot("mon", "P2"));  // its first free slot

  Harness pinned(d);
  pinned.run.prepare();
  pinned.run.state.place(pinned.block("H#1"), pinned.slot("mon", "P1"));
  // Marks the block as fixed by hand after it was placed, without going through prepare, so the
  // two harnesses differ in this point alone.
  pinned.run.state.pinned.insert(pinned.block("H#1"));
  const auto before = pinned.run.state.assign();
  EXPECT_FALSE(pinned.run.clear_for(pinned.block("N#1")));
  EXPECT_EQ(pinned.run.state.assign(), before);
  // A refusal must leave no trace: an entry left in the trail would later be undone as a move that
  // never took place.
  EXPECT_TRUE(pinned.run.trail.empty());
  (void)assign;
}

// ---- optimisation ------------------------------------------------------------------------------

// A configuration whose optimisation budget over `movable` blocks comes out as exactly `budget`.
sv::SolverConfig with_budget(std::int64_t budget, std::int64_t movable, std::int64_t seed = 7) {
  sv::SolverConfig config = sv::SolverConfig::for_mode("normal", seed);
  // Inverts the scaling and rounds up, because the solver rounds down. For a budget of 1 over 9
  // blocks this is (900 + 8) / 9 = 100, and 100 * 9 / 900 gives 1 again.
  config.max_opt_iters = (budget * sv::REFERENCE_BLOCKS + movable - 1) / movable;
  // Checked at each use, as rounding up can overshoot once there are more movable blocks than the
  // reference count.
  EXPECT_EQ(sv::optimization_budget(config.max_opt_iters, movable), budget);
  return config;
}

// Lower is better. The number of unplaced blocks is passed in separately because the score does
// not hold it.
double objective(const sv::Run& run) { return run.state.score().objective(run.state.unplaced()); }

TEST(Cooling, FiftyUntilTheFirstLevelThenBitExactAtTheFloor) {
  sv::Cooling one(1);
  EXPECT_EQ(one.level_length(), 1);
  EXPECT_EQ(one.at(0), 50.0);

  // A budget of 400 over 200 levels gives two iterations per level.
  sv::Cooling cooling(400);
  EXPECT_EQ(cooling.level_length(), 2);
  double before_floor = 0.0;
  for (std::int64_t i = 0; i < 398; ++i) before_floor = cooling.at(i);
  EXPECT_GT(before_floor, sv::T_END);
  // Iteration 398 opens level 199, the last one. The value is compared to the last bit, since the
  // acceptance of a move depends on it and must repeat for a seed.
  EXPECT_EQ(cooling.at(398), 0.04999999999999997);
  // Past the budget the temperature stays at the floor and does not sink further.
  for (std::int64_t i = 399; i < 1000; ++i) EXPECT_EQ(cooling.at(i), 0.04999999999999997) << i;

  // A budget below 200: one level per iteration, still above the floor at the last one.
  sv::Cooling short_run(150);
  double last = 0.0;
  for (std::int64_t i = 0; i < 150; ++i) last = short_run.at(i);
  EXPECT_GT(last, sv::T_END);
}

TEST(Optimize, NothingToDoWithoutMovableBlocksOrBudget) {
  SchoolData pinned = small_school();
  const char* cells[][3] = {{"A1#1", "mon", "P1"}, {"A1#2", "mon", "P2"}, {"A1#3", "tue", "P1"},
                            {"B1#1", "mon", "P1"}, {"B1#2", "mon", "P2"}, {"B1#3", "tue", "P1"},
                            {"U1#1", "mon", "P3"}, {"U1#2", "tue", "P3"}, {"U2#1", "tue", "P4"}};
  // All nine blocks are pinned to legal slots, so none of the pins is dropped and nothing is left
  // to move.
  for (const auto& c : cells) pinned.placements.push_back(placed(c[0], c[1], c[2], true));
  sv::SolverConfig zero = sv::SolverConfig::for_mode("fast", 1);
  zero.max_opt_iters = 0;
  struct Case {
    const char* name;
    SchoolData data;
    sv::SolverConfig config;
  };
  for (const Case& c : {Case{"all pinned", pinned, sv::SolverConfig::for_mode("normal", 1)},
                        Case{"zero budget", small_school(), zero}}) {
    Harness h(c.data, c.config);
    h.run.prepare();
    h.run.construct();
    // Makes sure the case is what its name says. A dropped pin would leave a movable block and
    // turn this into an ordinary run.
    if (std::string(c.name) == "all pinned") {
      ASSERT_TRUE(h.run.movable.empty());
    }
    const auto assign = h.run.state.assign();
    const auto events = h.events.size();
    const Rng::State rng = h.run.rng.state();
    h.run.optimize();
    EXPECT_EQ(h.run.state.assign(), assign) << c.name;
    // Not even the closing line is written when there is nothing to do. This differs from a run
    // cancelled at its first check, which does write it.
    EXPECT_EQ(h.events.size(), events) << c.name;
    EXPECT_EQ(h.run.rng.state(), rng) << c.name;
    EXPECT_EQ(h.run.iterations[sv::OPTIMIZE], 0) << c.name;
  }
}

TEST(Optimize, BudgetOfOneChecksOnceReportsOnceAndCountsOne) {
  Harness h(small_school(), with_budget(1, 9));
  h.run.prepare();
  h.run.construct();
  h.events.clear();
  // Without this the progress report at iteration 0 would be held back by the throttle and only
  // the closing line would appear.
  h.now = 1.0;  // past the progress interval
  h.run.optimize();
  ASSERT_EQ(h.events.size(), 2u);
  EXPECT_EQ(h.events[0].kind, sv::EVENT_PROGRESS);
  EXPECT_EQ(h.events[0].phase, "optimize");
  EXPECT_EQ(h.events[0].iteration, 0);
  EXPECT_EQ(h.events[1].key, "solver.log.optimized");
  EXPECT_EQ(h.events[1].level, "INFO");
  // The logged quality is rounded by way of its one-decimal text, so the expected value takes the
  // same route to match exactly.
  EXPECT_EQ(h.events[1].params, (Params{{"iterations", 1}, {"quality", std::strtod(numbers::one_decimal(
                                                                            h.run.state.score().quality()).c_str(), nullptr)}}));
  EXPECT_EQ(h.run.iterations[sv::OPTIMIZE], 1);

  // Cancelled before the first iteration: the stop check at 0 ends the loop, the line still goes out.
  Harness stopped(small_school(), with_budget(1, 9));
  stopped.run.prepare();
  stopped.run.construct();
  stopped.cancel = true;
  stopped.run.optimize();
  EXPECT_EQ(stopped.run.iterations[sv::OPTIMIZE], 0);
  EXPECT_EQ(stopped.keys().back(), "solver.log.optimized");
  EXPECT_EQ(stopped.events.back().params.find("iterations")->as_int(), 0);
}

// Each undo form, applied and taken back on the state and on a slot list.
TEST(Optimize, RevertAndUnapplyTakeEveryMoveBack) {
  Harness h(small_school());
  h.run.prepare();
  h.run.construct();
  ASSERT_EQ(h.run.state.unplaced(), 0);
  auto& state = h.run.state;
  // Two blocks of the same lesson and one of another. A slot that suits A1#1 therefore suits A1#2
  // as well, which the eviction and the swap rely on.
  const int a1 = h.block("A1#1"), a2 = h.block("A1#2"), b1 = h.block("B1#1");
  // Scans the block's domain in ascending order. `except` shuts out the slot a block has just
  // left, which is free again and would otherwise turn a relocation into no move.
  auto free_slot = [&](int block, int except) {
    const SlotMask domain = state.domain(block);
    for (int s = domain.first(); s >= 0; s = domain.next(s))
      if (s != except && state.can_place(block, s)) return s;
    return -1;
  };
  struct Case {
    const char* name;
    std::function<void()> setup;  // the state before the move
    std::function<sv::Undo()> move;
  };
  const Case cases[] = {
      {"shelf placement", [&] { state.remove(b1); },
       [&] {
         state.place(b1, free_slot(b1, -1));
         // An Undo is a short list of numbers and the count in use. Two mean a block and the slot
         // it had before, with -1 for unplaced.
         return sv::Undo{{b1, -1}, 2};
       }},
      {"relocation", [] {},
       [&] {
         const int old = state.remove(b1);
         state.place(b1, free_slot(b1, old));
         return sv::Undo{{b1, old}, 2};
       }},
      {"eviction", [&] { state.remove(a2); },
       [&] {
         const int old = state.remove(a1);
         state.place(a2, old);
         // Three mean the block that came in, the block that was pushed out and the slot they
         // share. Taking it back unplaces the first and returns the second.
         return sv::Undo{{a2, a1, old}, 3};
       }},
      {"swap", [] {},
       [&] {
         // Both blocks come out before either goes in: they share teacher and section, so neither
         // can enter a slot while the other still holds it.
         const int slot_a = state.remove(a1), slot_b = state.remove(a2);
         state.place(a1, slot_b);
         state.place(a2, slot_a);
         // Four mean two pairs, each a block and the slot it had before the swap.
         return sv::Undo{{a1, slot_a, a2, slot_b}, 4};
       }},
  };
  for (const Case& c : cases) {
    // Reverting takes back the move but not the setup, so a block removed for one case would be
    // missing in the next. Clearing and constructing again gives each case a full timetable.
    h.run.restore(std::vector<int>(h.problem->blocks.size(), -1));
    h.run.construct();
    c.setup();
    const std::vector<int> before = state.assign();
    const scoring::ScoreTracker score = state.score();
    const sv::Undo undo = c.move();
    // A move that changed nothing would let all the checks below pass without testing the undo.
    ASSERT_NE(state.assign(), before) << c.name;
    std::vector<int> list = state.assign();
    // Works on a bare slot list without a state, so a saved assignment can be corrected for a move
    // at little cost. It has to agree with what revert does to the state.
    sv::Run::unapply(list, undo);
    EXPECT_EQ(list, before) << c.name;
    h.run.revert(undo);
    EXPECT_EQ(state.assign(), before) << c.name;
    EXPECT_TRUE(state.score() == score) << c.name;
    EXPECT_EQ(sv::verify(h.problem, state.placements()), 0) << c.name;
  }
}

TEST(Optimize, SameSeedSameMovesAndALegalTimetable) {
  for (std::uint64_t school = 1; school <= 3; ++school) {
    auto optimized = [&](std::int64_t seed) {
      Harness h(random_school(school), sv::SolverConfig::for_mode("fast", seed));
      h.run.prepare();
      h.run.construct();
      h.run.repair();
      // Measured after repair, so the comparison below judges the optimisation alone.
      const double start = objective(h.run);
      h.run.optimize();
      EXPECT_LE(objective(h.run), start) << school;
      // The final objective is worked out from scratch and set against the tracker's running
      // value, which has been through thousands of changes and undos.
      EXPECT_EQ(sv::verify(h.problem, h.run.state.placements()), 0) << school;
      // The tracker kept the objective of the final timetable exactly.
      EXPECT_DOUBLE_EQ(scoring::evaluate(*h.problem, h.run.state.assign()).objective, objective(h.run)) << school;
      // The budget is spent in full: the phase does not end early when it stops finding better
      // timetables.
      EXPECT_EQ(h.run.iterations[sv::OPTIMIZE],
                sv::optimization_budget(50000, static_cast<std::int64_t>(h.run.movable.size())));
      return std::make_tuple(h.run.state.assign(), h.keys(), h.events.back().params);
    };
    EXPECT_EQ(optimized(5), optimized(5)) << school;
  }
}

// With a budget under 200 every iteration has its own level, so a run of budget k makes exactly
// the first k iterations of a longer one. Each ends on the best timetable it saw: the objective
// never rises with k, even where the walk itself went uphill.
TEST(Optimize, EndsOnTheBestTimetableSeen) {
  const SchoolData d = random_school(2);
  SoftWeights light = default_soft_weights();
  for (auto& [rule, weight] : light) weight = 1;  // small deltas: at T near 50 most uphill moves pass
  std::vector<double> finals;
  for (std::int64_t k = 1; k <= 120; ++k) {
    // Takes the number of all blocks as the number that can move. A pin in this school would make
    // the run's real budget smaller than k.
    const std::int64_t movable = static_cast<std::int64_t>(problem::build_problem(d)->blocks.size());
    sv::SolverConfig config = with_budget(k, movable, 3);
    config.weights = light;
    Harness h(d, config);
    h.run.prepare();
    h.run.construct();
    const double start = objective(h.run);
    h.run.optimize();
    finals.push_back(objective(h.run));
    if (finals.size() > 1) {
      EXPECT_LE(finals.back(), finals[finals.size() - 2]) << k;
    }
    EXPECT_LE(finals.back(), start) << k;
  }
  // The checks in the loop would also pass if nothing ever improved, so this asks for a real gain
  // between the first and the last budget.
  EXPECT_LT(finals.back(), finals.front());
}

TEST(Optimize, EvictsASingleMovableHolderForAShelfBlock) {
  struct Case {
    const char* name;
    bool pin_holder;
    bool second_holder;
    bool placed;
  };
  for (const Case& c : {Case{"one movable holder", false, false, true}, Case{"pinned holder", true, false, false},
                        Case{"two holders", false, true, false}}) {
    SchoolData d = crowded();  // N (section A, T1) can only start at mon P1, where H (section A) sits
    if (c.second_holder) add(d, lesson("K", "B", "M", "T1", 1));
    d.placements = {placed("H#1", "mon", "P1", c.pin_holder)};
    // K shares T1 with N and is pinned to the same slot, so N would have to push out two blocks at
    // once: H for the section and K for the teacher. The eviction move handles a single holder, so
    // N stays out.
    if (c.second_holder) d.placements.push_back(placed("K#1", "mon", "P1", true));
    // No soft rule weighs: in so small a school the soft terms would outweigh a placed block.
    sv::SolverConfig config = with_budget(300, c.pin_holder ? 1 : 2);  // K, when there, is pinned
    config.weights = SoftWeights{};
    Harness h(d, config);
    h.run.prepare();
    // The entry for H in the data is not pinned and prepare applies pins only, so the test has to
    // put it in place itself.
    if (!c.pin_holder) h.run.state.place(h.block("H#1"), h.slot("mon", "P1"));
    h.run.optimize();
    EXPECT_EQ(h.run.state.assign(h.block("N#1")) == h.slot("mon", "P1"), c.placed) << c.name;
    // In both failing cases N alone is left over. The holders keep a place, so a try that came to
    // nothing has not cost one.
    EXPECT_EQ(h.run.state.unplaced(), c.placed ? 0 : 1) << c.name;
    EXPECT_EQ(sv::verify(h.problem, h.run.state.placements()), 0) << c.name;
  }
}

TEST(Optimize, ACancelIsNoticedAtTheNextCheckAndTheBestIsKept) {
  Harness h(small_school(), with_budget(9000, 9));
  h.run.prepare();
  h.run.construct();
  const double start = objective(h.run);
  h.hook = [&](const sv::SolverEvent& e) {
    if (e.kind != sv::EVENT_PROGRESS) return;
    h.now += 1.0;  // lets the next check report again
    // The stop check comes before the report at the same iteration, so a cancel raised while
    // iteration 2000 is being reported is noticed only at the next check, at 3000.
    if (e.iteration == 2000) h.cancel = true;
  };
  h.now = 1.0;
  h.run.optimize();
  EXPECT_EQ(h.run.stopped, "cancelled");
  EXPECT_EQ(h.run.iterations[sv::OPTIMIZE], 3000);
  EXPECT_EQ(h.keys().back(), "solver.log.optimized");
  EXPECT_EQ(h.events.back().params.find("iterations")->as_int(), 3000);
  // The walk may have been uphill when it was stopped, so the best timetable has to be put back on
  // this way out too.
  EXPECT_LE(objective(h.run), start);
  EXPECT_EQ(sv::verify(h.problem, h.run.state.placements()), 0);
}

// ---- result ------------------------------------------------------------------------------------

TEST(Solution, CarriesOriginsUnplacedBlocksAndFlags) {
  SchoolData d = small_school();
  // Two blocks here and one from the next lesson make the three that are left out. They still
  // count in the total of 10 + 3, so a faulty lesson lowers the coverage.
  add(d, lesson("L7", "Z", "M", "T1", 2));      // left out: unknown section
  add(d, lesson("A#B", "Z", "M", "T1", 1));     // a lesson id holding "#"
  add(d, lesson("E", "U", "M", "*", 1));
  auto manual = make_ref(Placement{.block_id = "A1#1", .day = "mon", .period_id = "P1", .room_id = "R1",
                                   .pinned = true, .origin = Origin::MANUAL});
  auto unpinned = make_ref(Placement{.block_id = "B1#1", .day = "mon", .period_id = "P1", .room_id = "R2",
                                     .origin = Origin::MANUAL});
  d.placements = {manual, unpinned};
  Harness h(d);
  h.run.prepare();
  h.run.state.place(h.block("B1#1"), h.slot("mon", "P1"));
  h.now = 3.5;
  const sv::Solution s = h.run.solution();
  ASSERT_EQ(s.placements.size(), 2u);
  EXPECT_EQ(s.placements[0].block_id, "A1#1");
  EXPECT_EQ(s.placements[0].origin, Origin::MANUAL);
  // B1#1 was manual in the input but not pinned, so its place in the result is credited to the
  // solver. The pinned A1#1 keeps its origin.
  EXPECT_EQ(s.placements[1].origin, Origin::SOLVER);
  EXPECT_EQ(s.total_blocks, 10 + 3);
  // Ten known blocks minus two placed leaves 8, followed by the three left out.
  ASSERT_EQ(s.unplaced.size(), 8u + 3u);
  EXPECT_EQ(s.unplaced[0].block_id, "A1#2");
  EXPECT_EQ(s.unplaced[0].section_id, "A");
  const auto& e = *std::find_if(s.unplaced.begin(), s.unplaced.end(), [](const auto& u) { return u.block_id == "E#1"; });
  EXPECT_EQ(e.causes, (std::vector<sv::Cause>{{"no_teacher", "", 0, 0}}));
  EXPECT_EQ(s.unplaced[8].block_id, "A#B#1");
  // The lesson id is what stands before the last "#". Cutting at the first one would give "A".
  EXPECT_EQ(s.unplaced[8].lesson_id, "A#B");
  // The left-out blocks come in order of their id and not in the order they were added, as L7 was
  // added first.
  EXPECT_EQ(s.unplaced[9].block_id, "L7#1");
  EXPECT_EQ(s.unplaced[9].lesson_id, "L7");
  EXPECT_EQ(s.unplaced[9].section_id, "");
  EXPECT_EQ(s.unplaced[9].duration, 0);
  EXPECT_EQ(s.unplaced[9].causes, (std::vector<sv::Cause>{{"invalid_lesson", "", 0, 0}}));
  EXPECT_EQ(s.hard_violations, 0);
  EXPECT_EQ(s.elapsed, 3.5);
  EXPECT_EQ(s.quality, h.run.state.score().quality());
  EXPECT_TRUE(s.reproducible);
  EXPECT_FALSE(s.cancelled || s.timed_out);
  h.run.stopped = "timeout";
  // A timeout depends on how fast the machine is, so the same seed could give another result next
  // time.
  EXPECT_FALSE(h.run.solution().reproducible);
  EXPECT_TRUE(h.run.solution().timed_out);
  h.run.stopped = "cancelled";
  EXPECT_TRUE(h.run.solution().reproducible);
  EXPECT_TRUE(h.run.solution().cancelled);
}

// ---- the backend -------------------------------------------------------------------------------

struct Backend {
  std::vector<sv::SolverEvent> events;
  double now = 0.0;
  sv::CancelFlag cancel{false};
  sv::Solution solve(const SchoolData& d, sv::SolverConfig config) {
    // Leaves out the optimisation, which keeps these tests short and their list of events small.
    sv::LocalSearchBackend backend({sv::CONSTRUCT, sv::REPAIR}, [this] { return now; });
    return backend.solve(problem::build_problem(d), config, [this](const sv::SolverEvent& e) { events.push_back(e); },
                         cancel);
  }
  std::vector<std::string> keys() const {
    std::vector<std::string> out;
    // Progress events are listed too, but the clock stands still unless a test moves it, so none
    // gets past the throttle.
    for (const auto& e : events) out.push_back(e.kind == sv::EVENT_LOG ? e.key : e.kind + ":" + e.phase);
    return out;
  }
};

TEST(Backend, ClampsTheAttemptsAndNamesTheRunsSeedInEach) {
  SchoolData d = small_school();
  add(d, lesson("E", "U", "M", "*", 1));  // never placed: every allowed attempt runs
  struct Case {
    std::optional<std::int64_t> attempts;
    std::int64_t runs;
  };
  // A missing, zero or negative number becomes 1, and 9 is cut to 5, so the attempts run lie
  // between 1 and 5.
  for (const Case& c : {Case{std::nullopt, 1}, Case{0, 1}, Case{-2, 1}, Case{3, 3}, Case{9, 5}}) {
    Backend b;
    sv::SolverConfig config = sv::SolverConfig::for_mode("fast", 41);
    config.attempts = c.attempts;
    const auto s = b.solve(d, config);
    EXPECT_EQ(s.attempts_run, c.runs);
    EXPECT_EQ(s.seed, 41);
    std::vector<std::int64_t> seeds;
    for (const auto& e : b.events)
      if (e.key == "solver.log.prepared") seeds.push_back(e.params.find("seed")->as_int());
    // Every attempt names the run's seed, the one the window shows.
    EXPECT_EQ(seeds, std::vector<std::int64_t>(static_cast<std::size_t>(c.runs), 41));
    // Events carry the clamped count, not the one that was asked for.
    for (const auto& e : b.events) EXPECT_EQ(e.attempts, c.runs);
  }
}

TEST(Backend, StopsAfterACompleteAttemptAndWritesTheClosingLines) {
  Backend b;
  sv::SolverConfig config = sv::SolverConfig::for_mode("fast", 5);
  config.attempts = 3;
  const auto s = b.solve(small_school(), config);
  EXPECT_EQ(s.attempts_run, 1);
  EXPECT_EQ(s.placed(), 9);
  // Repair announces its phase but writes no line, since construction has already placed all nine
  // blocks.
  EXPECT_EQ(b.keys(), (std::vector<std::string>{"phase:prepare", "solver.log.prepared", "phase:construct",
                                                "solver.log.constructed", "phase:repair", "solver.log.gap_conflict",
                                                "solver.log.finished"}));
  ASSERT_EQ(s.conflicts.size(), 1u);
  const auto& c = s.conflicts[0];
  EXPECT_EQ(b.events[5].level, "CONFLICT");
  EXPECT_EQ(b.events[5].params, (Params{{"day_key", "day." + c.day}, {"count", c.gaps}, {"gaps", c.gaps},
                                        {"maximum", c.maximum}, {"teacher", c.teacher_id}}));
  EXPECT_EQ(b.events.back().level, "OK");
  EXPECT_EQ(b.events.back().params.find("quality")->as_double(), std::strtod(numbers::one_decimal(s.quality).c_str(), nullptr));

  Backend unplaced;
  SchoolData d = small_school();
  // Two blocks without a teacher can never be placed. They account for the two cause lines in the
  // tail and for the WARN on the last line.
  add(d, lesson("E", "U", "M", "*", 2));
  config.attempts = 2;
  const auto u = unplaced.solve(d, config);
  const auto keys = unplaced.keys();
  std::vector<std::string> tail(keys.end() - 4, keys.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"solver.log.attempt_kept", "solver.cause.no_teacher",
                                            "solver.cause.no_teacher", "solver.log.finished"}));
  EXPECT_EQ(unplaced.events[unplaced.events.size() - 3].level, "ERROR");
  EXPECT_EQ(unplaced.events.back().level, "WARN");
  // The closing lines go out through the kept attempt and carry its number.
  EXPECT_EQ(unplaced.events.back().attempt, u.attempt);
  EXPECT_EQ(u.attempts_run, 2);
}

TEST(Backend, KeepsTheEarlierOfEqualAttempts) {
  SchoolData d = two_days();
  add(d, lesson("A1", "A", "M", "T1", 1));
  add(d, lesson("E", "U", "M", "*", 1));
  Backend b;
  sv::SolverConfig config = sv::SolverConfig::for_mode("fast", 9);
  config.attempts = 3;
  const auto s = b.solve(d, config);
  EXPECT_EQ(s.attempts_run, 3);
  EXPECT_EQ(s.placed(), 1);  // every attempt places the one block with the same quality
  // A later attempt has to be strictly better to replace the kept one, so a tie leaves the first
  // in place.
  EXPECT_EQ(s.attempt, 1);
}

TEST(Backend, TimeLimitDuringConstructionSkipsTheLaterPhases) {
  Backend b;
  sv::SolverConfig config = sv::SolverConfig::for_mode("fast", 5);
  config.timeout_s = 90.7;
  config.attempts = 3;
  sv::LocalSearchBackend backend({sv::CONSTRUCT, sv::REPAIR}, [&] { return b.now; });
  const auto s = backend.solve(problem::build_problem(small_school()), config, [&](const sv::SolverEvent& e) {
    b.events.push_back(e);
    // Moves the clock past the limit as construction is announced, so its first stop check fails
    // and no node is spent. Backend::solve has no hook, which is why this test builds the solver
    // itself.
    if (e.kind == sv::EVENT_PHASE && e.phase == "construct") b.now = 100.0;
  }, b.cancel);
  EXPECT_TRUE(s.timed_out);
  EXPECT_FALSE(s.reproducible);
  // A timeout ends the whole run, not just the attempt, although three were allowed.
  EXPECT_EQ(s.attempts_run, 1);
  EXPECT_EQ(s.seconds[sv::REPAIR], 0.0);
  EXPECT_EQ(s.iterations[sv::CONSTRUCT], 0);
  const auto keys = b.keys();
  EXPECT_EQ(std::count(keys.begin(), keys.end(), "phase:repair"), 0);
  const auto timeout = std::find_if(b.events.begin(), b.events.end(), [](const auto& e) { return e.key == "solver.log.timeout"; });
  ASSERT_NE(timeout, b.events.end());
  // The logged limit drops the fraction: 90.7 becomes 90, not 91.
  EXPECT_EQ(timeout->params.find("seconds")->as_int(), 90);

  Backend cancelled;
  cancelled.cancel = true;
  const auto c = cancelled.solve(small_school(), config);
  EXPECT_TRUE(c.cancelled);
  EXPECT_EQ(c.placed(), 0);
  // The flag is read before the first phase, so not even the prepare event comes out ahead of this
  // line.
  EXPECT_EQ(cancelled.keys().front(), "solver.log.cancelled");
}

TEST(Solve, FillsWeightsAndAttemptsFromTheSchool) {
  SchoolData d = small_school();
  add(d, lesson("E", "U", "M", "*", 1));
  EXPECT_EQ(sv::attempts_of(d), 3);
  d.config.solver_attempts = 0;
  // Zero counts as not set and gives the default of 3.
  EXPECT_EQ(sv::attempts_of(d), 3);
  d.config.solver_attempts = 8;
  // The number is passed on as it is. Cutting it to the allowed range is left to the backend.
  EXPECT_EQ(sv::attempts_of(d), 8);
  d.config.solver_attempts = 2;
  // This config names no attempts, so the school's 2 apply. The lesson without a teacher keeps the
  // first attempt from being complete, and both are run.
  const auto s = sv::solve(d, sv::SolverConfig::for_mode("fast", 3));
  EXPECT_EQ(s.attempts_run, 2);
}


// ---- the whole backend -------------------------------------------------------------------------

// Runs the backend with every phase, a settable clock and a hook that sees each event first.
struct FullRun {
  std::vector<sv::SolverEvent> events;
  double now = 0.0;
  sv::CancelFlag cancel{false};
  std::function<void(const sv::SolverEvent&)> hook;
  sv::Solution solve(const SchoolData& d, const sv::SolverConfig& config) {
    sv::LocalSearchBackend backend({sv::CONSTRUCT, sv::REPAIR, sv::OPTIMIZE}, [this] { return now; });
    return backend.solve(problem::build_problem(d), config,
                         [this](const sv::SolverEvent& e) {
                           if (hook) hook(e);
                           events.push_back(e);
                         },
                         cancel);
  }
  std::vector<std::string> keys() const {
    std::vector<std::string> out;
    for (const auto& e : events)
      if (e.kind != sv::EVENT_PROGRESS) out.push_back(e.kind == sv::EVENT_LOG ? e.key : e.kind + ":" + e.phase);
    return out;
  }
};

TEST(Backend, RunsTheFourPhasesAndRepeatsItselfForASeed) {
  auto run = [] {
    FullRun r;
    sv::SolverConfig config = sv::SolverConfig::for_mode("fast", 12);
    const auto s = r.solve(random_school(4), config);
    return std::make_tuple(s.placements, s.quality, s.iterations, r.keys());
  };
  const auto first = run();
  // Compares placements, quality, iteration counts and log keys of two separate runs.
  EXPECT_EQ(first, run());
  const auto& keys = std::get<3>(first);
  // Prepare is expected although the backend was given only the other three: it is not an optional
  // phase.
  const std::vector<std::string> phases = {"phase:prepare", "phase:construct", "phase:repair", "phase:optimize"};
  std::vector<std::string> seen;
  for (const auto& k : keys)
    if (k.rfind("phase:", 0) == 0) seen.push_back(k);
  EXPECT_EQ(seen, phases);
  EXPECT_NE(std::find(keys.begin(), keys.end(), "solver.log.optimized"), keys.end());
  EXPECT_GT(std::get<2>(first)[sv::OPTIMIZE], 0);
}

// An earlier complete attempt is kept over a later one that was stopped: the result is not
// marked as stopped, but the log says what happened and the run is not reproducible.
TEST(Backend, ALaterAttemptCutShortIsLoggedAndMakesTheRunUnrepeatable) {
  SchoolData d = small_school();
  add(d, lesson("E", "U", "M", "*", 1));  // never placed: attempt 2 starts
  struct Case {
    const char* stop;
    const char* key;
    Params params;
  };
  const Case cases[] = {{"timeout", "solver.log.attempt_timeout", {{"attempt", 2}, {"seconds", 90}}},
                        {"cancel", "solver.log.attempt_cancelled", {{"attempt", 2}}}};
  for (const Case& c : cases) {
    FullRun r;
    r.hook = [&](const sv::SolverEvent& e) {
      // Leaves attempt 1 alone, so a finished result is there to be kept when the second one is
      // cut short.
      if (e.kind != sv::EVENT_PHASE || e.phase != "construct" || e.attempt != 2) return;
      if (std::string(c.stop) == "timeout") r.now = 1000.0;
      else r.cancel = true;
    };
    sv::SolverConfig config = sv::SolverConfig::for_mode("fast", 4);
    config.attempts = 3;
    config.timeout_s = 90.5;
    const auto s = r.solve(d, config);
    EXPECT_EQ(s.attempt, 1) << c.stop;
    EXPECT_EQ(s.attempts_run, 2) << c.stop;
    EXPECT_FALSE(s.timed_out || s.cancelled) << c.stop;
    // How far the second attempt got could have decided which one was kept, so the run cannot
    // promise the same result again, even though the kept attempt was not stopped itself.
    EXPECT_FALSE(s.reproducible) << c.stop;
    const auto keys = r.keys();
    const auto kept = std::find(keys.begin(), keys.end(), "solver.log.attempt_kept_stopped");
    ASSERT_NE(kept, keys.end()) << c.stop;
    ASSERT_EQ(*(kept + 1), c.key) << c.stop;
    // The count the attempts were told with stays the count of the whole run; the line that keeps
    // one says how many did not run.
    for (const auto& e : r.events)
      if (const core::ParamValue* attempts = e.params.find("attempts")) {
        EXPECT_EQ(attempts->as_int(), 3) << c.stop << " " << e.key;
      }
    const auto& kept_line = *std::find_if(r.events.begin(), r.events.end(),
                                          [](const auto& e) { return e.key == "solver.log.attempt_kept_stopped"; });
    // The count of 1 is the attempt that never started: 3 planned, 2 run.
    EXPECT_EQ(kept_line.params, (Params{{"attempt", 1}, {"attempts", 3}, {"placed", s.placed()},
                                        {"total", s.total_blocks}, {"count", 1}}))
        << c.stop;
    const auto& line = r.events[static_cast<std::size_t>(
        std::find_if(r.events.begin(), r.events.end(), [&](const auto& e) { return e.key == c.key; }) - r.events.begin())];
    EXPECT_EQ(line.level, "WARN");
    EXPECT_EQ(line.params, c.params) << c.stop;
    EXPECT_EQ(line.attempt, 1);  // written by the kept attempt
    // The plain timeout and cancelled lines speak of the kept result. They would be wrong here,
    // because the attempt that was stopped is not the one returned.
    EXPECT_EQ(std::count(keys.begin(), keys.end(), "solver.log.timeout"), 0) << c.stop;
    EXPECT_EQ(std::count(keys.begin(), keys.end(), "solver.log.cancelled"), 0) << c.stop;
  }

  // Every attempt ran to its end: reproducible, no such line.
  FullRun whole;
  sv::SolverConfig config = sv::SolverConfig::for_mode("fast", 4);
  config.attempts = 2;
  const auto s = whole.solve(d, config);
  EXPECT_EQ(s.attempts_run, 2);
  EXPECT_TRUE(s.reproducible);
  const auto keys = whole.keys();
  EXPECT_EQ(std::count(keys.begin(), keys.end(), "solver.log.attempt_timeout"), 0);
  EXPECT_EQ(std::count(keys.begin(), keys.end(), "solver.log.attempt_cancelled"), 0);
}

// Cancelled before the first phase: no phase event, then the closing lines in their order.
TEST(Backend, ClosingLinesComeInTheirOrder) {
  SchoolData d = two_days();
  add(d, lesson("X", "A", "M", "T1", 2));
  // Blocks five of the ten starts of section A, and the level block on Tuesday one more. With
  // nothing placed, both X blocks get the same two causes, 5 of 10 and 1 of 10.
  for (const char* p : {"P1", "P2", "P3", "P4", "P5"}) d.availability.push_back(closed(EntityType::TEACHER, "T1", "mon", p));
  d.availability.push_back(closed(EntityType::LEVEL, "primary", "tue", "P2"));
  FullRun r;
  r.cancel = true;
  sv::SolverConfig config = sv::SolverConfig::for_mode("fast", 4);
  config.attempts = 3;
  const auto s = r.solve(d, config);
  EXPECT_TRUE(s.cancelled);
  EXPECT_EQ(s.attempts_run, 1);
  EXPECT_EQ(r.keys(), (std::vector<std::string>{"solver.log.cancelled", "solver.cause.unavailable",
                                                "solver.cause.level_block", "solver.cause.unavailable",
                                                "solver.cause.level_block", "solver.log.finished"}));
  std::vector<std::string> levels;
  for (const auto& e : r.events) levels.push_back(e.level);
  // For each block the leading cause is an ERROR and the one after it a WARN, so the pair repeats
  // for X#2.
  EXPECT_EQ(levels, (std::vector<std::string>{"WARN", "ERROR", "WARN", "ERROR", "WARN", "WARN"}));
  EXPECT_EQ(r.events[1].params, (Params{{"block", "X#1"}, {"section", "A"}, {"subject", "M"}, {"resource", "Teacher T1"},
                                        {"count", 5}, {"total", 10}}));
  EXPECT_EQ(r.events[3].params.find("block")->as_text(), "X#2");

  // A section's gap on Monday, from pins alone.
  SchoolData gaps = two_days();
  add(gaps, lesson("A1", "A", "M", "T1", 2));
  gaps.meta.global_max_section_gaps = 0;
  // The pins at P1 and P3 leave P2 empty between them, one gap against a maximum of 0. The section
  // has no other lessons to fill it.
  gaps.placements = {placed("A1#1", "mon", "P1", true), placed("A1#2", "mon", "P3", true)};
  FullRun pins;
  // With an empty list of phases only prepare runs, so the timetable consists of the pins and
  // nothing else.
  sv::LocalSearchBackend prepare_only({}, [] { return 0.0; });
  prepare_only.solve(problem::build_problem(gaps), sv::SolverConfig::for_mode("fast", 1),
                     [&](const sv::SolverEvent& e) { pins.events.push_back(e); }, pins.cancel);
  const auto conflict = std::find_if(pins.events.begin(), pins.events.end(),
                                     [](const auto& e) { return e.key == "solver.log.section_conflict"; });
  ASSERT_NE(conflict, pins.events.end());
  EXPECT_EQ(conflict->level, "CONFLICT");
  EXPECT_EQ(conflict->params,
            (Params{{"day_key", "day.mon"}, {"count", 1}, {"gaps", 1}, {"maximum", 0}, {"section", "A"}}));
  EXPECT_EQ(pins.events.back().key, "solver.log.finished");
  // Both blocks are placed, so the run ends with OK: a gap is reported as a conflict but does not
  // make the result incomplete.
  EXPECT_EQ(pins.events.back().level, "OK");
}

// ---- writing a result into the school data -----------------------------------------------------

TEST(ApplySolution, WritesTheTimetableAndTheRunsFacts) {
  SchoolData d = small_school();
  // Set before the copy below is taken, so the test can tell that applying a result leaves the
  // user's seed lock and weights as they were.
  d.meta.seed_locked = true;
  d.meta.soft_weights["soft_01"] = 12;
  const SchoolData before = d;
  sv::Solution s = sv::solve(d, sv::SolverConfig::for_mode("fast", 41));
  ASSERT_EQ(s.hard_violations, 0);
  EXPECT_EQ(s.input_hash, excel_io::compute_input_hash(d));
  s.attempt = 3;  // the seed recorded is the run's, whichever attempt was kept
  struct Case {
    double quality, stored;
  };
  // 0.25 is an exact tie in binary and goes to the even digit, 0.2. 87.45 and 66.65 have no exact
  // binary form, so they are no true ties and come out as 87.5 and 66.7.
  for (const Case& c : {Case{87.45, 87.5}, Case{0.25, 0.2}, Case{100.0, 100.0}, Case{66.65, 66.7}}) {
    s.quality = c.quality;
    // Starts from the untouched school for each row, so no value is left over from the row before.
    SchoolData target = before;
    sv::apply_solution(target, s, "2026-10-13T08:30:00");
    EXPECT_EQ(target.meta.quality_score, c.stored) << c.quality;
    EXPECT_EQ(target.meta.seed, 41);
    EXPECT_EQ(target.meta.solved_at, "2026-10-13T08:30:00");
    EXPECT_EQ(target.meta.input_hash, excel_io::compute_input_hash(before));
    EXPECT_TRUE(target.meta.seed_locked);
    EXPECT_EQ(target.meta.soft_weights, before.meta.soft_weights);
    ASSERT_EQ(target.placements.size(), s.placements.size());
    for (std::size_t i = 0; i < s.placements.size(); ++i) EXPECT_EQ(*target.placements[i], s.placements[i]);
    EXPECT_EQ(target.lessons, before.lessons);
  }

  sv::Solution empty = s;
  empty.placements.clear();
  SchoolData target = before;
  // The old placement is replaced even when the result is empty. It was not there when the school
  // was solved and the result is still accepted, so an unpinned placement does not count as
  // changed input.
  target.placements = {placed("A1#1", "mon", "P1")};
  sv::apply_solution(target, empty, "t");
  EXPECT_TRUE(target.placements.empty());
  EXPECT_EQ(target.meta.seed, 41);
  EXPECT_EQ(target.meta.solved_at, "t");
}

TEST(ApplySolution, RefusesABrokenResultOrOneForOtherData) {
  SchoolData d = small_school();
  const sv::Solution good = sv::solve(d, sv::SolverConfig::for_mode("fast", 2));
  SchoolData changed = d;
  // A lesson added after solving changes the input hash, so a result that fitted the old data must
  // not be written into the new.
  add(changed, lesson("B2", "B", "X", "T3", 1));
  sv::Solution broken = good;
  broken.hard_violations = 2;
  sv::Solution unstamped = good;
  // A result that carries no hash cannot be matched to any data and is refused with the same key
  // as one for changed data.
  unstamped.input_hash.clear();
  struct Case {
    const char* name;
    SchoolData data;
    sv::Solution solution;
    const char* key;
  };
  const Case cases[] = {{"hard violations", d, broken, "solver.apply.hard_violations"},
                        {"input changed", changed, good, "solver.apply.input_changed"},
                        {"no input hash", d, unstamped, "solver.apply.input_changed"}};
  for (const Case& c : cases) {
    // Created anew for each case, so the count of 1 below belongs to this refusal alone.
    logging::Capture capture;
    SchoolData target = c.data;
    try {
      sv::apply_solution(target, c.solution, "now");
      // Reached only when nothing was thrown, which would otherwise pass unnoticed because the key
      // is checked in the handler.
      ADD_FAILURE() << c.name << ": applied";
    } catch (const sv::SolutionRejected& e) {
      EXPECT_EQ(e.message_key, c.key) << c.name;
    }
    // All the checks have to come before the first write, so that a refused result leaves neither
    // new placements nor a changed meta record behind.
    EXPECT_TRUE(target == c.data) << c.name;
    EXPECT_EQ(target.meta, c.data.meta) << c.name;
    EXPECT_EQ(capture.count("Solution not applied", "core.solver"), 1) << c.name;
  }
}

}  // namespace solver_test
