#include "core/solver/scoring.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/core/school_fixtures.hpp"

namespace scoring_test {

using namespace core;
using namespace core::scoring;
using core::problem::build_problem;
using core::problem::ProblemRef;

DayMask bits(std::initializer_list<int> list) {
  DayMask m = 0;
  for (int b : list) m |= DayMask{1} << b;
  return m;
}

TEST(Scoring, GapsAndRuns) {
  struct Case { DayMask mask, countable; int gaps; std::vector<int> runs; std::int64_t limit; int excess; };
  const Case cases[] = {
      {0, 0xFF, 0, {}, 0, 0},
      {bits({3}), 0xFF, 0, {}, 0, 0},
      {bits({0, 2, 3, 5}), 0xFF, 2, {1, 1}, 0, 2},
      {bits({0, 5}), bits({1, 2, 4}), 3, {3}, 1, 2},  // period 3 (a break) neither counts nor ends the run
      {bits({0, 5}), bits({1, 2, 4}), 3, {3}, 3, 0},
      {bits({1, 4, 7}), bits({0, 2, 3, 5, 6, 8}), 4, {2, 2}, 1, 2},
      {bits({0, 63}), ~DayMask{0}, 62, {62}, 60, 2},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(gaps_in(c.mask, c.countable), c.gaps) << c.mask;
    EXPECT_EQ(gap_runs(c.mask, c.countable), c.runs) << c.mask;
    EXPECT_EQ(run_excess(c.mask, c.countable, c.limit), c.excess) << c.mask;
  }
}

TEST(Scoring, SpreadPenalty) {
  struct Case { std::vector<std::int64_t> days; std::int64_t weekly, penalty; };
  const Case cases[] = {{{2, 1, 0, 1, 0}, 3, 3}, {{2, 1, 0, 1, 0}, 4, 2}, {{3, 0, 0, 0, 0}, 5, 4},
                        {{1, 1, 1, 0, 0}, 3, 2}, {{1, 0, 0, 0, 1}, 2, 0}, {{0, 0, 0, 0, 0}, 1, 0}};
  for (const auto& c : cases) EXPECT_EQ(spread_penalty(c.days, c.weekly), c.penalty) << c.weekly;
}

// A problem record made by hand: D days of P rows, all teaching; one row per teacher.
problem::Problem hand_problem(int days, int rows, std::vector<std::int64_t> weekly) {
  problem::Problem p;
  for (int d = 0; d < days; ++d) p.days.emplace_back(DAYS[static_cast<std::size_t>(d)]);
  for (int r = 0; r < rows; ++r) {
    p.period_ids.push_back("P" + std::to_string(r));
    p.is_teaching.push_back(true);
  }
  p.teaching_mask = (DayMask{1} << rows) - 1;
  for (std::size_t t = 0; t < weekly.size(); ++t) {
    p.teacher_ids.push_back("T" + std::to_string(t));
    p.max_gaps_day.push_back(1);
    p.max_gap_run.push_back(-1);
    p.gap_mask.emplace_back(static_cast<std::size_t>(days), p.teaching_mask);
    std::vector<int> all(static_cast<std::size_t>(days));
    for (int d = 0; d < days; ++d) all[static_cast<std::size_t>(d)] = d;
    p.teacher_days.push_back(all);
  }
  p.teacher_weekly = std::move(weekly);
  return p;
}

TEST(Scoring, Maxima) {
  auto p = hand_problem(5, 7, {10, 1, 0});
  EXPECT_EQ(maxima_of(p)[0], 25);  // only the teacher with 10 weekly periods: 5 x (7 - 2)
  EXPECT_EQ(maxima_of(p)[3], 11);
  p.teacher_days[0].clear();
  EXPECT_EQ(maxima_of(p)[3], 1);
  auto q = hand_problem(5, 2, {10, 1, 0});
  EXPECT_EQ(maxima_of(q)[0], 0);
  q.blocks.resize(3);
  q.blocks[1].is_high = true;
  q.blocks[1].duration = 2;
  EXPECT_EQ(maxima_of(q)[1], 6);
  EXPECT_EQ(maxima_of(q)[2], 2);
}

TEST(Scoring, QualityFromPenaltiesMaximaAndWeights) {
  const Maxima maxima{40, 20, 10, 30};
  const SoftWeights defaults = default_soft_weights();
  struct Case { Penalties penalties; Maxima maxima; SoftWeights weights; double quality; };
  const Case cases[] = {
      {{4, 2, 3, 2.0}, maxima, defaults, 100.0 * (1.0 - 40.5 / 310.0)},
      {{80, 2, 3, 2.0}, maxima, defaults, 100.0 * (1.0 - 117.0 / 310.0)},  // soft_01 loses exactly its weight
      {{4, 2, 3, 2.0}, {40, 20, 0, 30}, defaults, 100.0 * (1.0 - 22.5 / 310.0)},  // maximum 0 keeps its weight
      {{4, 2, 3, 2.0}, maxima, SoftWeights{}, 100.0},
      {{4, 2, 3, 2.0}, maxima, SoftWeights{{"soft_01", 0}, {"soft_02", 0}, {"soft_03", 0}, {"soft_04", 0}}, 100.0},
      {{4, 2, 3, 2.0}, maxima, SoftWeights{{"soft_01", 100}}, 90.0},  // nothing filled in from the defaults
      {{40, 20, 10, 30.0}, maxima, SoftWeights{{"soft_01", -85}, {"soft_02", 90}}, 0.0},  // a negative weight is 0
      {{0, 0, 0, 0.0}, maxima, SoftWeights{{"soft_01", -85}, {"soft_02", 90}}, 100.0},
  };
  for (const auto& c : cases) {
    const double q = quality_of(c.penalties, c.maxima, c.weights);
    EXPECT_DOUBLE_EQ(q, c.quality);
    EXPECT_GE(q, 0.0);
    EXPECT_LE(q, 100.0);
  }
  EXPECT_NEAR(quality_of({4, 2, 3, 2.0}, maxima, defaults), 86.9355, 1e-4);
  EXPECT_NEAR(quality_of({80, 2, 3, 2.0}, maxima, defaults), 62.2581, 1e-4);
  EXPECT_NEAR(quality_of({4, 2, 3, 2.0}, {40, 20, 0, 30}, defaults), 92.7419, 1e-4);
  EXPECT_EQ(weights_of(std::nullopt), (std::array<std::int64_t, 4>{85, 90, 60, 75}));
}

// The worked example of the tracker: maxima 40, 20, 10, 30 with the default weights; one teacher
// busy 3, 1, 2, 2 periods on four working days with 4 gaps (2 over the limit), a group twice on a
// day, late cost 3 and one block unplaced.
TEST(ScoreTracker, WorkedExample) {
  auto p = hand_problem(5, 6, {15, 15});
  p.teacher_days[0] = {0, 1, 2, 3};
  p.blocks.resize(10);
  for (auto& b : p.blocks) b.is_high = true;
  p.group_weekly = {5};
  auto problem = std::make_shared<const problem::Problem>(p);
  ScoreTracker tracker(problem);
  EXPECT_EQ(tracker.maxima(), (Maxima{40, 20, 10, 30}));
  EXPECT_EQ(tracker.coefficients(), (std::array<double, 4>{212.5, 450.0, 600.0, 250.0}));
  EXPECT_EQ(tracker.objective(3), 3000.0);
  EXPECT_EQ(tracker.penalties(), (Penalties{0, 0, 0, 0.0}));

  tracker.teacher_day(0, 0, bits({0, 1, 5}));  // 3 gaps
  tracker.teacher_day(0, 1, bits({0}));
  tracker.teacher_day(0, 2, bits({0, 2}));  // 1 gap
  tracker.teacher_day(0, 3, bits({0, 1}));
  tracker.group_day(0, 0, +1);
  tracker.group_day(0, 0, +1);
  tracker.add_late(3);
  EXPECT_EQ(tracker.gaps(), 4);
  EXPECT_EQ(tracker.gap_excess(), 2);
  EXPECT_EQ(tracker.gap_conflicts(), 1);
  EXPECT_EQ(tracker.spread(), 2);
  EXPECT_EQ(tracker.penalties(), (Penalties{4, 2, 3, 2.0}));
  EXPECT_EQ(tracker.objective(1), 7050.0);
  EXPECT_DOUBLE_EQ(tracker.quality(), 100.0 * (1.0 - 40.5 / 310.0));
  const Score s = tracker.score(1);
  EXPECT_EQ(s.objective, 7050.0);
  EXPECT_EQ(s.gap_excess, 2);

  // Same mask again: nothing changes. Removing the group's second block restores its spread.
  const ScoreTracker before = tracker;
  tracker.teacher_day(0, 0, bits({0, 1, 5}));
  EXPECT_TRUE(tracker == before);
  tracker.group_day(0, 0, -1);
  EXPECT_EQ(tracker.spread(), 0);
  tracker.group_day(0, 0, -1);
  EXPECT_EQ(tracker.group_days(0, 0), 0);

  ScoreTracker empty(problem, SoftWeights{});
  EXPECT_EQ(empty.coefficients(), (std::array<double, 4>{0.0, 0.0, 0.0, 0.0}));
  empty.teacher_day(0, 0, bits({0, 5}));
  EXPECT_EQ(empty.objective(2), 2000.0 + 1000.0 * 3);  // only unplaced blocks and gap excess count
  EXPECT_EQ(empty.quality(), 100.0);
}

TEST(ScoreTracker, DayBalanceIsExactForEveryNumberOfWorkingDays) {
  struct Case { std::vector<int> days; std::vector<int> busy; double balance; };
  const Case cases[] = {
      {{0, 1, 2, 3}, {3, 1, 2, 2, 0}, 2.0},               // |3-2| + |1-2| + 0 + 0
      {{0, 1}, {2, 2, 2, 0, 0}, 2.0},                     // mean 6 / 2 = 3 over Monday and Tuesday
      {{0, 1, 2, 3, 4, 5, 6}, {3, 1, 2, 2, 0, 0, 0}, 50.0 / 7.0},  // seven days: the exact share
      {{0, 1, 2}, {1, 0, 0, 0, 0}, 4.0 / 3.0},
      {{}, {4, 1, 0, 0, 0}, 0.0},                         // no working day: no share, counts kept
  };
  for (const auto& c : cases) {
    auto p = hand_problem(static_cast<int>(c.busy.size()), 6, {10});
    p.teacher_days[0] = c.days;
    p.gap_mask[0].assign(c.busy.size(), 0);
    auto problem = std::make_shared<const problem::Problem>(p);
    ScoreTracker tracker(problem);
    std::vector<int> assignment;
    p.blocks.clear();
    for (std::size_t d = 0; d < c.busy.size(); ++d) {
      DayMask m = 0;
      for (int k = 0; k < c.busy[d]; ++k) {
        m |= DayMask{1} << k;
        problem::BlockInfo b;
        b.index = static_cast<int>(p.blocks.size());
        b.teachers = {0};
        p.blocks.push_back(b);
        assignment.push_back(static_cast<int>(d) * 6 + k);
      }
      tracker.teacher_day(0, static_cast<int>(d), m);
    }
    EXPECT_NEAR(tracker.penalties().balance, c.balance, 1e-12) << c.days.size() << " days";
    // The full evaluation agrees (its blocks are one-period blocks at the same periods).
    p.section_ids = {"S"};
    p.section_gap_mask = {std::vector<DayMask>(c.busy.size(), 0)};
    p.group_weekly = {1};
    p.late.assign(p.blocks.size(), std::vector<int>(c.busy.size() * 6, 0));
    EXPECT_NEAR(evaluate(p, assignment).penalties.balance, c.balance, 1e-12);
  }
}

TEST(ScoreTracker, GapLimits) {
  auto p = hand_problem(1, 8, {4});
  p.max_gaps_day = {1};
  p.max_gap_run = {2};
  p.section_ids = {"S"};
  p.section_gap_mask = {{0xFF}};
  p.max_section_gaps = 2;
  auto problem = std::make_shared<const problem::Problem>(p);
  ScoreTracker tracker(problem);
  tracker.teacher_day(0, 0, bits({0, 4}));  // 3 gaps in one run: 2 over the day limit, 1 over the run limit
  EXPECT_EQ(tracker.gap_excess(), 3);
  EXPECT_EQ(tracker.gap_conflicts(), 2);
  EXPECT_EQ(tracker.teacher_run_excess(0, 0), 1);
  tracker.section_day(0, 0, bits({0, 3}));  // 2 gaps: at the limit
  EXPECT_EQ(tracker.gap_excess(), 3);
  tracker.section_day(0, 0, bits({0, 4}));  // 3 gaps: one over
  EXPECT_EQ(tracker.gap_excess(), 4);
  EXPECT_EQ(tracker.gap_conflicts(), 3);
  EXPECT_EQ(tracker.gaps(), 3);  // section gaps never count as soft_01
  tracker.section_day(0, 0, bits({0, 3}));
  EXPECT_EQ(tracker.gap_conflicts(), 2);
  tracker.teacher_day(0, 0, bits({0, 1}));
  EXPECT_EQ(tracker.gap_excess(), 0);
  EXPECT_EQ(tracker.gap_conflicts(), 0);

  p.max_gap_run = {-1};
  p.max_gaps_day = {0};
  ScoreTracker off(std::make_shared<const problem::Problem>(p));
  off.teacher_day(0, 0, bits({0, 7}));
  EXPECT_EQ(off.teacher_run_excess(0, 0), 0);
  EXPECT_EQ(off.gap_excess(), 6);  // limit 0: every gap is excess
}

// ---- the tracker against the full evaluation ----

// Owns a timetable the way a schedule state does: keeps occupancy counts (blocks may overlap
// here, the tracker does not care) and reports every change to the tracker by its contract.
class Owner {
 private:
  ProblemRef p_;

 public:
  explicit Owner(ProblemRef problem, std::optional<SoftWeights> weights)
      : p_(std::move(problem)),
        tracker(p_, weights),
        assignment(p_->blocks.size(), -1),
        teacher_(p_->teacher_ids.size() * static_cast<std::size_t>(p_->slot_count()), 0),
        section_(p_->section_ids.size() * static_cast<std::size_t>(p_->slot_count()), 0) {}

  void place(int b, int slot) { change(b, slot, +1); }
  void remove(int b) { change(b, assignment[static_cast<std::size_t>(b)], -1); }
  std::int64_t unplaced() const { return std::count(assignment.begin(), assignment.end(), -1); }

  ScoreTracker tracker;
  std::vector<int> assignment;

 private:
  DayMask day_mask(const std::vector<int>& counts, int row, int d) const {
    const int P = p_->periods_per_day();
    DayMask m = 0;
    for (int r = 0; r < P; ++r)
      if (counts[static_cast<std::size_t>(row * p_->slot_count() + d * P + r)] > 0) m |= DayMask{1} << r;
    return m;
  }
  void change(int b, int slot, int delta) {
    const auto& block = p_->blocks[static_cast<std::size_t>(b)];
    const int P = p_->periods_per_day(), d = slot / P;
    for (int o = 0; o < block.duration; ++o) {
      for (int t : block.teachers) teacher_[static_cast<std::size_t>(t * p_->slot_count() + slot + o)] += delta;
      section_[static_cast<std::size_t>(block.section * p_->slot_count() + slot + o)] += delta;
    }
    for (int t : block.teachers) tracker.teacher_day(t, d, day_mask(teacher_, t, d));
    if (p_->max_section_gaps >= 0) tracker.section_day(block.section, d, day_mask(section_, block.section, d));
    tracker.group_day(block.group, d, delta);
    const int late = p_->late[static_cast<std::size_t>(b)][static_cast<std::size_t>(slot)];
    tracker.add_late(delta * late);
    assignment[static_cast<std::size_t>(b)] = delta > 0 ? slot : -1;
  }
  std::vector<int> teacher_, section_;
};

void expect_same(const Score& tracked, const Score& full, const std::string& where) {
  EXPECT_EQ(tracked.penalties.gaps, full.penalties.gaps) << where;
  EXPECT_EQ(tracked.penalties.spread, full.penalties.spread) << where;
  EXPECT_EQ(tracked.penalties.late, full.penalties.late) << where;
  EXPECT_NEAR(tracked.penalties.balance, full.penalties.balance, 1e-9) << where;
  EXPECT_EQ(tracked.gap_excess, full.gap_excess) << where;
  EXPECT_EQ(tracked.gap_conflicts, full.gap_conflicts) << where;
  EXPECT_EQ(tracked.maxima, full.maxima) << where;
  EXPECT_NEAR(tracked.quality, full.quality, 1e-9) << where;
  EXPECT_NEAR(tracked.objective, full.objective, 1e-6 * std::max(1.0, std::fabs(full.objective))) << where;
}

TEST(ScoreTracker, RandomPlaceAndRemoveAgreesWithEvaluate) {
  const std::optional<SoftWeights> weight_sets[] = {std::nullopt, SoftWeights{{"soft_01", 10}, {"soft_04", 200}},
                                                    SoftWeights{}};
  int fixtures = 0;
  for (std::uint64_t seed = 11; fixtures < 6; ++seed) {
    const SchoolData data = fixtures::random_school(seed, seed % 2 ? 7 : 5);
    const ProblemRef problem = build_problem(data);
    if (problem->blocks.size() < 10) continue;
    const auto& weights = weight_sets[static_cast<std::size_t>(fixtures) % 3];
    ++fixtures;
    Owner owner(problem, weights);
    Rng rng(seed);
    std::vector<std::vector<int>> starts(problem->blocks.size());
    for (std::size_t b = 0; b < starts.size(); ++b) problem->structural[b].for_each([&](int s) { starts[b].push_back(s); });
    for (int step = 0; step < 1500; ++step) {
      const int b = static_cast<int>(rng.below(problem->blocks.size()));
      const auto& options = starts[static_cast<std::size_t>(b)];
      if (owner.assignment[static_cast<std::size_t>(b)] >= 0) {
        owner.remove(b);
      } else if (!options.empty()) {
        const int slot = options[rng.below(options.size())];
        if (step % 7 == 0) {  // place and take back: every counter returns to what it was
          const ScoreTracker before = owner.tracker;
          owner.place(b, slot);
          owner.remove(b);
          ASSERT_TRUE(owner.tracker == before) << "seed " << seed << " step " << step;
        }
        owner.place(b, slot);
      }
      expect_same(owner.tracker.score(owner.unplaced()), evaluate(*problem, owner.assignment, weights),
                  "seed " + std::to_string(seed) + " step " + std::to_string(step));
      if (HasFailure()) return;
    }
  }
}

TEST(Evaluate, EdgeCases) {
  // Two teachers on a split block, a double, and a block without teacher.
  SchoolData data;
  data.config.school_days = {"mon", "tue"};
  for (int r = 1; r <= 6; ++r) data.periods.push_back(fixtures::period("P" + std::to_string(r), r));
  data.teachers = {fixtures::teacher("T1"), fixtures::teacher("T2")};
  data.subjects = {fixtures::subject("M")};
  data.rooms = {fixtures::room("R1")};
  data.sections = {fixtures::section("S", Level::PRIMARY, "R1")};
  Lesson split = fixtures::lesson("A", "S", "M", "T1", 1);
  split.is_split = true;
  split.aux_teacher_id = "T2";
  data.lessons = {make_ref(split), make_ref(fixtures::lesson("B", "S", "M", "T1", 2, 2)),
                  make_ref(fixtures::lesson("C", "S", "M", "*", 1))};
  data.meta.global_max_section_gaps = 0;
  const auto p = build_problem(data);
  ASSERT_EQ(p->blocks.size(), 3u);  // A#1, B#1, C#1

  const Score none = evaluate(*p, std::vector<int>{-1, -1, -1});
  EXPECT_EQ(none.penalties, (Penalties{0, 0, 0, 0.0}));
  EXPECT_EQ(none.gap_excess, 0);
  EXPECT_EQ(none.quality, 100.0);
  EXPECT_EQ(none.objective, 3000.0);

  // A at Monday P1; the double B at Tuesday P4 (slot 6 + 3) sets P4 and P5; C at Monday P6.
  const Score s = evaluate(*p, std::vector<int>{0, 9, 5});
  // T1: Monday P1 only; Tuesday P4-P5. T2: Monday P1. Section: Monday P1 and P6 -> 4 section gaps.
  EXPECT_EQ(s.penalties.gaps, 0);
  EXPECT_EQ(s.gap_excess, 4);     // max_section_gaps 0: every section gap is excess
  EXPECT_EQ(s.gap_conflicts, 1);  // one section day
  EXPECT_EQ(s.penalties.spread, 2);  // one group (S, M) of 4 weekly periods: twice on Monday
  // T1 works both days, busy 1 and 2: mean 1.5, share 1.0; T2 busy 1 and 0: share 1.0.
  EXPECT_DOUBLE_EQ(s.penalties.balance, 2.0);
  // A shorter assignment leaves the rest uncounted; a longer one is cut.
  EXPECT_EQ(evaluate(*p, std::vector<int>{-1}).objective, 1000.0);
  EXPECT_EQ(evaluate(*p, std::vector<int>{-1, -1, -1, 0, 0}).objective, 3000.0);
  EXPECT_THROW(evaluate(*p, std::vector<int>{p->slot_count(), -1, -1}), std::out_of_range);
  EXPECT_THROW(evaluate(*p, std::vector<int>{-1, 5, -1}), std::out_of_range);  // a double past the day's end
}

}  // namespace scoring_test
