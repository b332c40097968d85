/*
 * Tests the solver from its small parts up to a whole solve: settings and budgets, the check of a
 * finished timetable, the causes given for an unplaced block, single runs, and the backend that
 * makes several attempts. Run tests go through Harness and mostly call prepare first, then
 * construct or repair, and read the shared state, trail and event list in between. Harness and
 * Backend replace the clock by a plain variable and own the cancel flag, so time limits and stop
 * requests are tested without waiting. The explanation tests use a World instead, with blocks
 * placed by hand.
 */
#include "core/solver.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "core/numbers.hpp"

#include "tests/core/timetable_fixture.hpp"

namespace core::solver {
// GoogleTest finds this overload by argument-dependent lookup, so it has to stand in the namespace
// of Cause. Without it, a failed comparison would print the raw bytes of the record.
void PrintTo(const Cause& c, std::ostream* os) {
  *os << "(" << c.reason << ", " << c.resource << ", " << c.count << ", " << c.total << ")";
}
}  // namespace core::solver

namespace {

using namespace core;
using namespace fixtures;
namespace sv = core::solver;

// A run over a problem with a settable clock and the events it posts.
struct Harness {
  // Both callbacks capture this, so a Harness must stay where it was built: the run inside a copy
  // would still post to the first object's events and read its clock.
  explicit Harness(const SchoolData& data, sv::SolverConfig config = sv::SolverConfig::for_mode("normal", 7))
      : problem(problem::build_problem(data)),
        run(problem, config, [this](const sv::SolverEvent& e) { events.push_back(e); }, cancel, 0.0,
            [this] { return now; }) {}
  problem::ProblemRef problem;
  double now = 0.0;
  sv::CancelFlag cancel{false};
  std::vector<sv::SolverEvent> events;
  // Has to stay the last data member. Members are initialised in declaration order, and the
  // constructor of run is handed the problem and the cancel flag, with callbacks that use events
  // and now.
  sv::Run run;

  // An id that is not in the problem makes at() throw, so blocks of a lesson that was left out
  // cannot be looked up here.
  int block(const std::string& id) const { return problem->index_of.at(id); }
  int slot(const std::string& day, const std::string& period) const { return problem->slot(day, period).value(); }
  // Keeps log events only; progress and phase events are skipped.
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
  // The mode changes the optimisation iterations and nothing else that is checked here. Weights
  // and attempts stay unset, which lets solve() fill them from the school.
  for (const Case& c : {Case{"fast", 50000}, Case{"normal", 300000}, Case{"exhaustive", 1500000}}) {
    const auto config = sv::SolverConfig::for_mode(c.mode, 7);
    EXPECT_EQ(config.max_opt_iters, c.iterations) << c.mode;
    EXPECT_EQ(config.seed, 7);
    EXPECT_EQ(config.max_nodes, 200000);
    EXPECT_EQ(config.max_repair_iters, 50000);
    EXPECT_EQ(config.timeout_s, 120.0);
    EXPECT_FALSE(config.weights);
    EXPECT_FALSE(config.attempts);
  }
  EXPECT_EQ(sv::SolverConfig{}.max_opt_iters, 300000);
  EXPECT_EQ(sv::DEFAULT_MODE, "normal");
  // An unknown mode throws; it does not fall back to the default mode.
  EXPECT_THROW(sv::SolverConfig::for_mode("slow", 7), std::out_of_range);
  for (auto reason : sv::REASONS) EXPECT_EQ((sv::Cause{std::string(reason), "", 0, 0}.key()), "solver.cause." + std::string(reason));
  EXPECT_EQ(sv::COOLING_RATIO, 0.9658832241158702);
}

TEST(SolverUtilities, BudgetsSlotsAndCoverage) {
  struct Case {
    std::int64_t base, blocks, optimization, repair;
  };
  // The optimisation budget is base * blocks / 900, rounded down: 50000 * 1 / 900 gives 55. The
  // repair budget is the same figure but never below the base: 450 blocks give 25000, so 50000
  // stands, while 1000 blocks give 55555 for both.
  const Case cases[] = {{300000, 450, 150000, 300000}, {300000, 1800, 600000, 600000}, {50000, 450, 25000, 50000},
                        {50000, 1, 55, 50000},         {50000, 0, 0, 50000},           {50000, 899, 49944, 50000},
                        {50000, 1000, 55555, 55555},   {1500000, 4000, 6666666, 6666666}};
  for (const auto& c : cases) {
    EXPECT_EQ(sv::optimization_budget(c.base, c.blocks), c.optimization) << c.base << " " << c.blocks;
    EXPECT_EQ(sv::repair_budget(c.base, c.blocks), c.repair) << c.base << " " << c.blocks;
  }
  EXPECT_TRUE(sv::slots(SlotMask{}).empty());
  SlotMask m;
  // Bits 71 and 130 lie past the first 64 and the first 128, so a scan that goes word by word has
  // to add the right offset. The slots come back in ascending order.
  m.set(0), m.set(1), m.set(3), m.set(71), m.set(130);
  EXPECT_EQ(sv::slots(m), (std::vector<int>{0, 1, 3, 71, 130}));
  sv::Solution none{};
  // With no blocks at all, coverage is defined as 1.0, which avoids dividing zero by zero.
  EXPECT_EQ(none.coverage(), 1.0);
  none.total_blocks = 4;
  none.placements.resize(3);
  EXPECT_EQ(none.placed(), 3);
  EXPECT_EQ(none.coverage(), 0.75);
}

TEST(SolverUtilities, VerifyCountsEveryBadPlacement) {
  SchoolData d = two_days();
  add(d, lesson("A1", "A", "M", "T1", 2));
  add(d, lesson("B1", "B", "M", "T1", 1));
  const auto problem = problem::build_problem(d);
  auto at = [](std::string block, std::string day, std::string period) {
    return Placement{.block_id = block, .day = day, .period_id = period, .room_id = ""};
  };
  EXPECT_EQ(sv::verify(problem, {}), 0);
  // B1#1 is missing from this list and the result is still 0: an unplaced block is not a
  // violation.
  EXPECT_EQ(sv::verify(problem, {at("A1#1", "mon", "P1"), at("A1#2", "mon", "P2")}), 0);
  // The entries for A1#1 with a bad day or period do not count as placing it. Otherwise its good
  // entry at mon P1 would be a repeat as well and the total would be 6.
  EXPECT_EQ(sv::verify(problem, {at("X#1", "mon", "P1"), at("A1#1", "sun", "P1"), at("A1#1", "mon", "P9"),
                                 at("A1#1", "mon", "P1"), at("A1#1", "tue", "P1"), at("B1#1", "mon", "P1")}),
            5);  // unknown block, day, period; A1#1 twice; B1#1 in T1's slot (the later one counts)
}

// ---- explanations --------------------------------------------------------------------------------

std::vector<sv::Cause> explain(const SchoolData& d, const std::vector<std::tuple<std::string, std::string, std::string>>& placed,
                               const std::string& block) {
  // A new World for each call, so a case sees just the placements it lists and the same school can
  // serve several cases.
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
  // P7 is open to the preprimary level alone, so sections A and B keep their 10 starts.
  d.periods.push_back(period("P7", 8, false, {Level::PREPRIMARY}));
  SchoolData no_slot = d;
  no_slot.periods = {period("P1", 1), period("R", 2, true)};  // a double block has no start at all
  EXPECT_EQ(explain(d, {}, "E#1"), (std::vector<sv::Cause>{{"no_teacher", "", 0, 0}}));
  EXPECT_EQ(explain(no_slot, {}, "Q#1"), (std::vector<sv::Cause>{{"no_slot", "", 0, 0}}));
  // A cause holds the reason, the name of what is in the way, the starts lost to it and the starts
  // the block has. Here none of the 10 starts is ruled out, so the reason left is that the search
  // ran out of budget.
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
  // A double cannot span the break, so D starts at P1, P2 or P4 on either day, 6 starts in all.
  // Monday's P1-P2 and P2-P3 both touch the closed P2, and Tuesday's P4-P5 touches Choir, which
  // gives the counts 2 and 1 checked below.
  add(d, lesson("D", "B", "M", "T2", 2, 2));
  d.availability = {closed(EntityType::SCHOOL, "*", "mon", "P1", "Assembly"),
                    closed(EntityType::LEVEL, "primary", "mon", "P2"), closed(EntityType::TEACHER, "T1", "mon", "*"),
                    closed(EntityType::LEVEL, "primary", "tue", "P5", "Choir")};
  // N: mon P1 the named school block (not the teacher's absence), mon P2 the level block, mon P3
  // to P5 the teacher away, tue P1 busy, tue P5 the named level block.
  const auto causes = explain(d, {{"S#1", "tue", "P1"}}, "N#1");
  // After the leading count of 3, four reasons have one start each and are ordered by reason code.
  // The first two causes are kept whatever they are; of the rest, teacher_busy (tue P1) is dropped
  // because it is not a named block.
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
  // Slots number the rows day by day with the break included, 7 to a day. Slot 8 is therefore tue
  // P2, where nothing is closed for everyone, and slot 0 is mon P1, the assembly.
  EXPECT_FALSE(sv::common_cause(*problem, problem->blocks[b].section, problem->cover(b, 8)));
  EXPECT_EQ(sv::common_cause(*problem, problem->blocks[b].section, problem->cover(b, 0)),
            (std::pair<std::string, std::string>{"school_block_named", "Assembly"}));
}

TEST(ExplainBlock, RanksByCountThenReasonCode) {
  SchoolData d = two_days();
  // V shares room R2 with U. Its lesson at mon P6 leaves one place there, too few for the two
  // groups of N.
  d.sections.push_back(section("V", Level::UPPER_SECONDARY, "R2"));
  Lesson n = lesson("N", "U", "M", "T1", 1);  // split: T1 and T2, both groups in R2 (capacity 2)
  n.is_split = true;
  n.aux_teacher_id = "T2";
  add(d, n);
  // The second teacher of a split lesson blocks it just as the first does: T2's three lessons on
  // Tuesday are what makes N's teacher_busy count.
  add(d, lesson("A2", "A", "M", "T2", 3));
  Lesson u = lesson("U3", "U", "M", "T3", 3);
  // In R1, so that U3 uses up section U's time without filling R2.
  u.room_id = "R1";
  add(d, u);
  add(d, lesson("V1", "V", "M", "T3", 1));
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
  // P6 is not open to section B. With P7 and P8 added, its doubles start at P1, P2, P4 and P7, 8
  // over the two days, and its single blocks have 7 starts a day, 14 in all.
  d.periods.push_back(period("P7", 8));
  d.periods.push_back(period("P8", 9));
  World w(d);  // global maximum 6
  int k = 0;
  for (const char* p : {"P1", "P2", "P3", "P4", "P5"}) w.place("S#" + std::to_string(++k), "mon", p);
  const auto dbl = sv::explain_block(w.state, w.block("D#1"));
  // Five busy periods on Monday, maximum 6: the double's starts P1 P2 P4 meet the teacher's
  // lessons, its start P7 (P7-P8 free) would make 7 periods; a single block at P7 or P8 makes 6.
  EXPECT_EQ(dbl, (std::vector<sv::Cause>{{"teacher_busy", "Teacher T1", 3, 8}, {"daily_limit", "Teacher T1", 1, 8}}));
  // A single block brings Monday to 5 + 1 = 6 periods, which equals the maximum and is allowed, so
  // no daily_limit appears.
  const auto single = sv::explain_block(w.state, w.block("N#1"));
  EXPECT_EQ(single, (std::vector<sv::Cause>{{"teacher_busy", "Teacher T1", 5, 14}}));
}

TEST(ExplainBlock, RoomCapacityAndTheTeacherWhoseRunIsTooLong) {
  SchoolData d = two_days();
  Lesson mine = lesson("N", "B", "M", "T1", 1);
  // N and O differ in section and teacher, so the room is the one thing they can clash over.
  mine.room_id = "R1";
  add(d, mine);
  Lesson other = lesson("O", "A", "M", "T2", 1);  // in R1 at Monday P1
  add(d, other);
  EXPECT_EQ(explain(d, {{"O#1", "mon", "P1"}}, "N#1"), (std::vector<sv::Cause>{{"room_full", "Room R1", 1, 10}}));
  SchoolData wide = d;
  // With space for two groups, both lessons fit at mon P1 and no start is ruled out any more.
  wide.rooms[0] = modified(wide.rooms[0], [](Room& r) { r.simultaneous_groups = 2; });
  EXPECT_EQ(explain(wide, {{"O#1", "mon", "P1"}}, "N#1"), (std::vector<sv::Cause>{{"budget", "", 0, 10}}));

  // A split lesson of T1 and T2 where only T2's run would be too long names T2.
  SchoolData run = two_days();
  Lesson split = lesson("W", "B", "M", "T1", 1);
  split.is_split = true;
  split.aux_teacher_id = "T2";
  add(run, split);
  add(run, lesson("K", "A", "M", "T2", 2));
  set_teacher(run, "T2", [](Teacher& t) { t.max_consecutive = 2; });
  // W at mon P1 or P2 meets T2's own lessons, which gives teacher_busy a count of 2. At P3 it
  // would make a run of 3 against the limit of 2. That single start ranks last, hence back().
  const auto causes = explain(run, {{"K#1", "mon", "P1"}, {"K#2", "mon", "P2"}}, "W#1");
  EXPECT_EQ(causes.back(), (sv::Cause{"consecutive_limit", "Teacher T2", 1, 10}));
}

}  // namespace

namespace {

// ---- the attempt: stop checks, progress, trail ---------------------------------------------------

SchoolData small_school() {
  // Nine blocks: three of A1, three of B1, two of U1 and one double of U2. Many counts in the
  // tests below rest on this nine.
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
  // The limit is 120 seconds and a run may use all of it: only a later time stops it. In the last
  // case both reasons hold and the cancel flag wins, as it is read before the clock.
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
  // The first reason sticks. Clearing the flag and letting the time run out changes neither the
  // answer nor the recorded reason.
  h.cancel = false;
  h.now = 1000.0;
  EXPECT_TRUE(h.run.should_stop());
  EXPECT_EQ(h.run.stopped, "cancelled");
}

TEST(Run, ProgressIsThrottledAndCountsPlacedBlocks) {
  Harness h(small_school());
  h.run.state.place(h.block("A1#1"), h.slot("mon", "P1"));
  // Calls 0.1 s apart are held back and calls 0.2 s apart go through. The interval runs on across
  // phases, so the first repair report at 0.3 is held back too.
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
  h.now = 0.3;
  h.run.progress(sv::REPAIR, 5);
  EXPECT_EQ(h.events.size(), 1u);
  h.now = 0.4;
  h.run.progress(sv::REPAIR, 5);
  // The report held back at 0.3 is gone for good; it is not sent late, or there would be three
  // events.
  EXPECT_EQ(h.events.size(), 2u);
}

TEST(Run, RollbackRestoresStateAndScoreExactly) {
  Harness h(small_school());
  auto& st = h.run.state;
  // Placing directly on the state leaves no trail entry; take and put do. The mark below therefore
  // sits after these two placements, and a rollback to it keeps them.
  st.place(h.block("A1#1"), h.slot("tue", "P1"));  // slot 7
  st.place(h.block("B1#1"), h.slot("mon", "P3"));
  const auto assign = st.assign();
  const auto score = st.score();
  const std::size_t mark = h.run.trail.size();
  h.run.take(h.block("A1#1"));
  // A1#2 takes the slot that A1#1 has just left. The undo has to run backwards, so that A1#2 is
  // out again before A1#1 returns.
  h.run.put(h.block("A1#2"), 7);
  h.run.put(h.block("U1#1"), h.slot("mon", "P6"));
  EXPECT_EQ(h.run.trail.size(), mark + 3);
  // A trail entry remembers where the block was before the move: slot 7 for the one taken out, -1
  // for the one that was unplaced.
  EXPECT_EQ(h.run.trail[mark].slot, 7);
  EXPECT_EQ(h.run.trail[mark + 1].slot, -1);
  h.run.rollback(mark + 3);  // nothing to undo
  EXPECT_EQ(h.run.trail.size(), mark + 3);
  h.run.rollback(mark);
  EXPECT_EQ(h.run.trail.size(), mark);
  EXPECT_EQ(st.assign(), assign);
  EXPECT_TRUE(st.score() == score);

  h.run.restore(st.assign());  // the current assignment: nothing moves
  EXPECT_EQ(st.assign(), assign);
  std::vector<int> other(assign.size(), -1);
  other[h.block("A1#3")] = h.slot("mon", "P5");
  // Restoring to any other assignment must both take out A1#1 and B1#1 and place A1#3.
  h.run.restore(other);
  EXPECT_EQ(st.assign(), other);
}

TEST(Run, FirstFreeSkipsStartsThatMakeARunTooLong) {
  SchoolData d = small_school();
  // Set before the Harness is built, because its constructor builds the problem from the school.
  set_teacher(d, "T1", [](Teacher& t) { t.max_consecutive = 1; });
  Harness h(d);
  auto& st = h.run.state;
  st.place(h.block("A1#1"), h.slot("mon", "P2"));
  // U2 is a double of T1; mon P1 would touch P2, mon P4 is the first start apart.
  EXPECT_EQ(h.run.first_free(h.block("A1#2")), h.slot("mon", "P4"));
  SchoolData e = two_days();
  add(e, lesson("E", "A", "M", "*", 1));
  Harness none(e);
  // A block without a teacher has no start, and -1 reports that none was found.
  EXPECT_EQ(none.run.first_free(none.block("E#1")), -1);
}

TEST(Run, PrepareAppliesPinsAndSetsTheRepairLimit) {
  SchoolData d = small_school();
  add(d, lesson("BAD", "Z", "M", "T1", 2));  // unknown section: left out
  Harness plain(d);
  plain.run.prepare();
  EXPECT_EQ(plain.keys(), (std::vector<std::string>{"solver.log.skipped_blocks", "solver.log.prepared"}));
  // The count is of blocks, not lessons: the one lesson BAD has two.
  EXPECT_EQ(plain.events[0].params.find("count")->as_int(), 2);
  EXPECT_EQ(plain.events[0].level, "WARN");
  EXPECT_EQ(plain.events[1].params, (Params{{"blocks", 9}, {"seed", 7}}));
  // For nine blocks the scaled figure is 50000 * 9 / 900 = 500, so the base of 50000 applies.
  EXPECT_EQ(plain.run.repair_limit, 50000);
  EXPECT_EQ(plain.run.movable.size(), 9u);

  // The first two pins put section A in two lessons at once. The earlier pin holds and the later
  // is dropped with a log line. B1#1 has the same time but another section and teacher, so it
  // stays.
  d.placements = {placed("A1#1", "mon", "P1", true), placed("A1#2", "mon", "P1", true),
                  placed("B1#1", "mon", "P1", true)};
  Harness pins(d);
  pins.run.prepare();
  EXPECT_EQ(pins.keys(), (std::vector<std::string>{"solver.log.skipped_blocks", "solver.log.pin_dropped",
                                                   "solver.log.pins_applied", "solver.log.prepared"}));
  EXPECT_EQ(pins.events[1].params, (Params{{"block", "A1#2"}, {"section", "A"}, {"day_key", "day.mon"}, {"period", "P1"}}));
  EXPECT_EQ(pins.events[2].params.find("count")->as_int(), 2);
  EXPECT_EQ(pins.run.state.pinned, (std::set<int>{pins.block("A1#1"), pins.block("B1#1")}));
  EXPECT_EQ(pins.run.movable.size(), 7u);
  // A block whose pin was dropped is free to be placed again, and it must be listed once, not
  // twice.
  EXPECT_EQ(std::count(pins.run.movable.begin(), pins.run.movable.end(), pins.block("A1#2")), 1);
}

// ---- construction ------------------------------------------------------------------------------

TEST(Construct, PlacesAnEasySchoolTheSameWayForASeed) {
  auto constructed = [](std::uint64_t school, std::int64_t seed) {
    Harness h(random_school(school), sv::SolverConfig::for_mode("fast", seed));
    h.run.prepare();
    h.run.construct();
    // Checked whether or not all blocks found a place: what is placed must be without clashes.
    EXPECT_EQ(sv::verify(h.problem, h.run.state.placements()), 0);
    EXPECT_EQ(h.keys().back(), "solver.log.constructed");
    EXPECT_EQ(h.events.back().params.find("placed")->as_int(),
              static_cast<std::int64_t>(h.problem->blocks.size()) - h.run.state.unplaced());
    EXPECT_EQ(h.events.back().params.find("nodes")->as_int(), h.run.iterations[sv::CONSTRUCT]);
    return std::make_pair(h.run.state.assign(), h.run.iterations[sv::CONSTRUCT]);
  };
  // Both runs must agree on the whole assignment and on the number of nodes, so a change in the
  // search path shows even where the result is the same.
  for (std::uint64_t school = 1; school <= 4; ++school) EXPECT_EQ(constructed(school, 11), constructed(school, 11));

  Harness easy(small_school());
  easy.run.prepare();
  easy.run.construct();
  EXPECT_EQ(easy.run.state.unplaced(), 0);
  EXPECT_EQ(easy.run.iterations[sv::CONSTRUCT], 9);  // one placement per block, no backtracking
}

TEST(Construct, CommitsAWipingSlotAndGivesUpWhatIsLeftWithout) {
  SchoolData d = two_days();
  add(d, lesson("X", "A", "M", "T1", 1));
  add(d, lesson("Y", "B", "M", "T1", 1));
  Lesson e = lesson("E", "U", "M", "*", 1);  // no teacher: no start at all
  e.room_id = "GYM";
  add(d, e);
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
  // Nodes count placements tried. Y and E are given up without one, so X's is the only node.
  EXPECT_EQ(h.run.iterations[sv::CONSTRUCT], 1);
}

TEST(Construct, NodeBudgetAndStopRequests) {
  sv::SolverConfig none = sv::SolverConfig::for_mode("fast", 1);
  none.max_nodes = 0;
  Harness zero(small_school(), none);
  // Cancel is set already, yet the test expects no stop reason: a node budget of zero ends
  // construction before the flag is read.
  zero.cancel = true;
  zero.run.prepare();
  zero.run.construct();
  EXPECT_EQ(zero.run.stopped, "");  // no stop check was made
  EXPECT_EQ(zero.run.state.unplaced(), 9);
  EXPECT_EQ(zero.keys().back(), "solver.log.constructed");

  Harness stopped(small_school());
  stopped.run.prepare();
  // Set after prepare, so construction is what meets it: it stops before its first placement, with
  // 0 nodes and all nine blocks unplaced.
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
  // Four nodes give four placements, and 9 - 4 = 5 blocks are left.
  EXPECT_EQ(budget.run.state.unplaced(), 5);
}

// ---- repair ------------------------------------------------------------------------------------

// Section A's lesson N can only be taught at mon P1 (its teacher is away otherwise), where H sits.
SchoolData crowded() {
  // H's teacher T2 has no closed periods, so H can move to another start and make room for N. With
  // H pinned, N cannot be placed at all.
  SchoolData d = two_days();
  add(d, lesson("N", "A", "M", "T1", 1));
  add(d, lesson("H", "A", "M", "T2", 1));
  for (const char* day : {"mon", "tue"})
    for (const char* p : {"P1", "P2", "P3", "P4", "P5", "P6"})
      if (std::string(day) != "mon" || std::string(p) != "P1") d.availability.push_back(closed(EntityType::TEACHER, "T1", day, p));
  return d;
}

TEST(Repair, AChainEvictsAMovableHolder) {
  Harness h(crowded());
  h.run.prepare();
  // Put there by hand, since this test is about what repair does with the blocked start, not how
  // construction would arrive at it.
  h.run.state.place(h.block("H#1"), h.slot("mon", "P1"));
  h.run.repair();
  EXPECT_EQ(h.run.state.assign(h.block("N#1")), h.slot("mon", "P1"));
  // Where H ends up is left open; it must be placed, but away from mon P1.
  EXPECT_GE(h.run.state.assign(h.block("H#1")), 0);
  EXPECT_NE(h.run.state.assign(h.block("H#1")), h.slot("mon", "P1"));
  EXPECT_EQ(h.keys().back(), "solver.log.repaired");
  EXPECT_EQ(h.events.back().params, (Params{{"rescued", 1}, {"placed", 2}, {"total", 2}}));
}

TEST(Repair, PinnedHoldersStayAndFruitlessCyclesAreUndone) {
  SchoolData d = crowded();
  d.placements = {placed("H#1", "mon", "P1", true)};
  Harness h(d);
  h.run.prepare();
  // A copy of the generator's state, to show below that repair did draw random numbers.
  const Rng::State before = h.run.rng.state();
  h.run.repair();
  EXPECT_EQ(h.run.state.assign(h.block("H#1")), h.slot("mon", "P1"));
  EXPECT_EQ(h.run.state.assign(h.block("N#1")), -1);
  EXPECT_EQ(h.events.back().params, (Params{{"rescued", 0}, {"placed", 1}, {"total", 2}}));
  EXPECT_NE(h.run.rng.state(), before);

  // The generator ends where the one walk before the section-walk cycles left it.
  Harness walk_only(d);
  walk_only.run.prepare();
  EXPECT_EQ(walk_only.run.walk(), 0);
  EXPECT_EQ(walk_only.run.rng.state(), h.run.rng.state());
  EXPECT_EQ(walk_only.run.iterations[sv::REPAIR], sv::WALK_PATIENCE + 1);  // patience ran out
}

TEST(Repair, NothingToDoLeavesEverythingAlone) {
  Harness h(small_school());
  h.run.prepare();
  h.run.construct();
  ASSERT_EQ(h.run.state.unplaced(), 0);
  const auto events = h.events.size();
  const Rng::State rng = h.run.rng.state();
  // With all blocks placed, repair returns before it logs or draws a random number, so the
  // generator stands where construction left it. The direct calls to the walks below hold to the
  // same rule.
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
  h.run.trail.clear();
  EXPECT_TRUE(h.run.clear_for(h.block("N#1")));
  EXPECT_EQ(h.run.state.assign(h.block("N#1")), h.slot("mon", "P1"));
  EXPECT_EQ(h.run.state.assign(h.block("H#1")), h.slot("mon", "P2"));  // its first free slot

  Harness pinned(d);
  pinned.run.prepare();
  pinned.run.state.place(pinned.block("H#1"), pinned.slot("mon", "P1"));
  // Pinned after prepare, which has already listed H#1 as movable, so the refusal has to come from
  // the pinned set itself.
  pinned.run.state.pinned.insert(pinned.block("H#1"));
  const auto before = pinned.run.state.assign();
  EXPECT_FALSE(pinned.run.clear_for(pinned.block("N#1")));
  EXPECT_EQ(pinned.run.state.assign(), before);
  // A failed attempt must leave no trace: the assignment is as before and no moves remain on the
  // trail.
  EXPECT_TRUE(pinned.run.trail.empty());
  (void)assign;
}

// ---- result ------------------------------------------------------------------------------------

TEST(Solution, CarriesOriginsUnplacedBlocksAndFlags) {
  SchoolData d = small_school();
  add(d, lesson("L7", "Z", "M", "T1", 2));      // left out: unknown section
  // The lesson id has to be recovered from the block id by cutting at the last "#": A#B#1 belongs
  // to lesson A#B.
  add(d, lesson("A#B", "Z", "M", "T1", 1));     // a lesson id holding "#"
  add(d, lesson("E", "U", "M", "*", 1));
  auto manual = make_ref(Placement{.block_id = "A1#1", .day = "mon", .period_id = "P1", .room_id = "R1",
                                   .pinned = true, .origin = Origin::MANUAL});
  // Not pinned, so prepare does not place it. B1#1 is placed by hand below and comes back with
  // origin SOLVER, although the school's record says MANUAL; a pinned block keeps its origin.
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
  EXPECT_EQ(s.placements[1].origin, Origin::SOLVER);
  // Ten blocks are in the problem, nine from small_school and E. The other three belong to the
  // lessons left out and still count towards the total.
  EXPECT_EQ(s.total_blocks, 10 + 3);
  ASSERT_EQ(s.unplaced.size(), 8u + 3u);
  EXPECT_EQ(s.unplaced[0].block_id, "A1#2");
  EXPECT_EQ(s.unplaced[0].section_id, "A");
  const auto& e = *std::find_if(s.unplaced.begin(), s.unplaced.end(), [](const auto& u) { return u.block_id == "E#1"; });
  EXPECT_EQ(e.causes, (std::vector<sv::Cause>{{"no_teacher", "", 0, 0}}));
  // Blocks of left-out lessons follow those of the problem, ordered by id: A#B#1 comes before L7#1
  // although L7 was added first.
  EXPECT_EQ(s.unplaced[8].block_id, "A#B#1");
  EXPECT_EQ(s.unplaced[8].lesson_id, "A#B");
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
  // Where the time limit falls depends on the speed of the machine, so a timed-out result is not
  // marked reproducible. A cancelled one keeps the mark.
  h.run.stopped = "timeout";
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
    // Only construction and repair are handed over, so no other search phase runs. The clock
    // stands still unless a test moves it.
    sv::LocalSearchBackend backend({sv::CONSTRUCT, sv::REPAIR}, [this] { return now; });
    return backend.solve(problem::build_problem(d), config, [this](const sv::SolverEvent& e) { events.push_back(e); },
                         cancel);
  }
  std::vector<std::string> keys() const {
    std::vector<std::string> out;
    // Log events appear by key, others as kind and phase, one entry per event, so positions match
    // those in events. Progress reports do not turn up in the lists below because their throttle
    // never opens while the clock stands still.
    for (const auto& e : events) out.push_back(e.kind == sv::EVENT_LOG ? e.key : e.kind + ":" + e.phase);
    return out;
  }
};

TEST(Backend, ClampsTheAttemptsAndSeedsEachOne) {
  SchoolData d = small_school();
  add(d, lesson("E", "U", "M", "*", 1));  // never placed: every allowed attempt runs
  struct Case {
    std::optional<std::int64_t> attempts;
    std::int64_t runs;
  };
  // The number of attempts is held between 1 and 5, and an unset value counts as 1. Attempt n,
  // counted from 0, runs with seed 41 + n, while the result reports the seed that was asked for.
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
    std::vector<std::int64_t> expected;
    for (std::int64_t n = 0; n < c.runs; ++n) expected.push_back(41 + n);
    EXPECT_EQ(seeds, expected);
    for (const auto& e : b.events) EXPECT_EQ(e.attempts, c.runs);
  }
}

TEST(Backend, StopsAfterACompleteAttemptAndWritesTheClosingLines) {
  Backend b;
  sv::SolverConfig config = sv::SolverConfig::for_mode("fast", 5);
  config.attempts = 3;
  const auto s = b.solve(small_school(), config);
  // The first attempt places all nine blocks, so the other two allowed are not run.
  EXPECT_EQ(s.attempts_run, 1);
  EXPECT_EQ(s.placed(), 9);
  // The repair phase is announced although nothing is left to repair, and it then adds no log line
  // of its own.
  EXPECT_EQ(b.keys(), (std::vector<std::string>{"phase:prepare", "solver.log.prepared", "phase:construct",
                                                "solver.log.constructed", "phase:repair", "solver.log.gap_conflict",
                                                "solver.log.finished"}));
  ASSERT_EQ(s.conflicts.size(), 1u);
  const auto& c = s.conflicts[0];
  EXPECT_EQ(b.events[5].level, "CONFLICT");
  // The log line is built from the conflict record and gives the teacher's id, not the display
  // name.
  EXPECT_EQ(b.events[5].params, (Params{{"day_key", "day." + c.day}, {"gaps", c.gaps}, {"maximum", c.maximum},
                                        {"teacher", c.teacher_id}}));
  EXPECT_EQ(b.events.back().level, "OK");
  // The logged quality has one decimal. Formatting the full value the same way and reading it back
  // gives the identical double, so an exact comparison works.
  EXPECT_EQ(b.events.back().params.find("quality")->as_double(), std::strtod(numbers::one_decimal(s.quality).c_str(), nullptr));

  Backend unplaced;
  SchoolData d = small_school();
  add(d, lesson("E", "U", "M", "*", 2));
  config.attempts = 2;
  const auto u = unplaced.solve(d, config);
  const auto keys = unplaced.keys();
  std::vector<std::string> tail(keys.end() - 4, keys.end());
  // With two attempts run, a line tells which was kept. Then comes one cause line for each of the
  // two blocks of E, and the closing line is a warning because blocks are missing.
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
  // Attempts are numbered from 1, and a later one has to be better, not just equal, to replace the
  // one kept.
  EXPECT_EQ(s.attempt, 1);
}

TEST(Backend, TimeLimitDuringConstructionSkipsTheLaterPhases) {
  Backend b;
  sv::SolverConfig config = sv::SolverConfig::for_mode("fast", 5);
  config.timeout_s = 90.7;
  config.attempts = 3;
  // Built here and not through Backend::solve, because the event callback itself must move the
  // clock: time jumps past the limit as construction is announced.
  sv::LocalSearchBackend backend({sv::CONSTRUCT, sv::REPAIR}, [&] { return b.now; });
  const auto s = backend.solve(problem::build_problem(small_school()), config, [&](const sv::SolverEvent& e) {
    b.events.push_back(e);
    if (e.kind == sv::EVENT_PHASE && e.phase == "construct") b.now = 100.0;
  }, b.cancel);
  EXPECT_TRUE(s.timed_out);
  EXPECT_FALSE(s.reproducible);
  // A timeout also ends the series, although three attempts were allowed.
  EXPECT_EQ(s.attempts_run, 1);
  EXPECT_EQ(s.seconds[sv::REPAIR], 0.0);
  EXPECT_EQ(s.iterations[sv::CONSTRUCT], 0);
  const auto keys = b.keys();
  EXPECT_EQ(std::count(keys.begin(), keys.end(), "phase:repair"), 0);
  const auto timeout = std::find_if(b.events.begin(), b.events.end(), [](const auto& e) { return e.key == "solver.log.timeout"; });
  ASSERT_NE(timeout, b.events.end());
  // This is the limit of 90.7 cut to whole seconds, not the 100 on the clock.
  EXPECT_EQ(timeout->params.find("seconds")->as_int(), 90);

  Backend cancelled;
  cancelled.cancel = true;
  const auto c = cancelled.solve(small_school(), config);
  EXPECT_TRUE(c.cancelled);
  EXPECT_EQ(c.placed(), 0);
  // A flag set before the start is seen before any phase is announced.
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
  // The school's value passes through here as it is; the backend is what caps it at 5.
  EXPECT_EQ(sv::attempts_of(d), 8);
  d.config.solver_attempts = 2;
  // for_mode leaves attempts unset, so the 2 comes from the school. E can never be placed, which
  // keeps the first attempt from ending the series.
  const auto s = sv::solve(d, sv::SolverConfig::for_mode("fast", 3));
  EXPECT_EQ(s.attempts_run, 2);
}

}  // namespace
