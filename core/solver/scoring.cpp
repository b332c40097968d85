/*
 * Scores a timetable in two ways that share the same building blocks. The bit-mask helpers turn
 * one day's busy periods into gap counts and runs, and the group rule turns day counts into a
 * spread penalty. The full evaluation rebuilds masks and counts from an assignment and sums
 * everything, while the tracker holds the same figures per row and day and applies differences as
 * its owner reports changes. Both divide penalties by the same maxima and use the same weights, so
 * a change to a rule must reach both paths or their scores drift apart.
 */
#include "core/solver/scoring.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <stdexcept>

namespace core::scoring {

// Builds a span from the lowest to the highest busy bit and counts the countable bits in it that
// are not busy. With periods 1 and 4 busy (10010) and period 2 a break (countable 11011), the span
// is 11110 and just period 3 remains, giving 1.
int gaps_in(DayMask mask, DayMask countable) {
  if (mask == 0) return 0;
  // Isolates the lowest set bit; subtracting 1 from it later gives the bits below the first busy
  // period, which needs a non-zero mask.
  const DayMask low = mask & (~mask + 1);
  const int width = std::bit_width(mask);
  // Shifting a 64-bit word by 64 is undefined, so a day whose top bit is busy takes the full mask
  // instead.
  const DayMask upto = width >= 64 ? ~DayMask{0} : (DayMask{1} << width) - 1;
  const DayMask span = upto & ~(low - 1);
  return std::popcount(span & countable & ~mask);
}

// Walks strictly between the first and last busy period, so free time at either end of the day is
// not seen. Busy periods 0, 3 and 5, with every period countable, give runs 2 and 1.
std::vector<int> gap_runs(DayMask mask, DayMask countable) {
  std::vector<int> runs;
  if (mask == 0) return runs;
  const int first = std::countr_zero(mask);
  const int last = std::bit_width(mask) - 1;
  int run = 0;
  for (int p = first + 1; p < last; ++p) {
    const DayMask bit = DayMask{1} << p;
    if (mask & bit) {
      if (run > 0) runs.push_back(run);
      run = 0;
    } else if (countable & bit) {
      ++run;
    }
  }
  // The last busy period lies outside the loop, so the run that ends at it is stored here.
  if (run > 0) runs.push_back(run);
  return runs;
}

// Runs of 3 and 2 with a limit of 1 give 2 + 1 = 3.
int run_excess(DayMask mask, DayMask countable, std::int64_t limit) {
  std::int64_t excess = 0;
  for (int run : gap_runs(mask, countable))
    if (run > limit) excess += run - limit;
  return static_cast<int>(excess);
}

// Day counts 2, 1, 0, 0, 0 with a weekly figure of 3 cost 2 for the doubled day and 1 for the
// neighbouring pair, 3 in all. Neighbours are positions in the configured day list, so the last
// and first day do not form a pair.
std::int64_t spread_penalty(std::span<const std::int64_t> day_counts, std::int64_t weekly) {
  std::int64_t penalty = 0;
  for (std::int64_t c : day_counts)
    if (c > 1) penalty += 2 * (c - 1);
  if (weekly <= 3)
    for (std::size_t i = 0; i + 1 < day_counts.size(); ++i)
      if (day_counts[i] > 0 && day_counts[i + 1] > 0) ++penalty;
  return penalty;
}

// Sets the scale that each penalty is divided by. A maximum of 0 takes its rule out of both
// quality and objective, which also avoids a division by zero.
Maxima maxima_of(const Problem& p) {
  Maxima m{};
  const std::int64_t days = static_cast<std::int64_t>(p.days.size());
  const std::int64_t teaching = std::popcount(p.teaching_mask);
  // A gap needs two busy periods around it, so teachers with fewer than 2 weekly periods add
  // nothing, and a day of 7 teaching rows can hold at most 5 gaps.
  for (std::int64_t w : p.teacher_weekly)
    if (w >= 2) m[0] += days * std::max<std::int64_t>(0, teaching - 2);
  m[1] = 2 * static_cast<std::int64_t>(p.blocks.size());
  for (const auto& b : p.blocks)
    if (b.is_high) m[2] += b.duration;
  for (std::size_t t = 0; t < p.teacher_weekly.size(); ++t)
    if (!p.teacher_days[t].empty()) m[3] += p.teacher_weekly[t];
  return m;
}

double Penalties::operator[](std::size_t rule) const {
  switch (rule) {
    case 0: return static_cast<double>(gaps);
    case 1: return static_cast<double>(spread);
    case 2: return static_cast<double>(late);
    case 3: return balance;
  }
  throw std::out_of_range("no soft rule " + std::to_string(rule));
}

// Default weights are read by position, so DEFAULT_SOFT_WEIGHTS must keep the order of SOFT_RULES;
// a given set is looked up by rule name.
std::array<std::int64_t, 4> weights_of(const std::optional<SoftWeights>& weights) {
  std::array<std::int64_t, 4> out{};
  for (std::size_t r = 0; r < SOFT_RULES.size(); ++r) {
    std::int64_t w = 0;
    if (!weights) {
      w = DEFAULT_SOFT_WEIGHTS[r].second;
    } else if (const auto* v = weights->find(std::string(SOFT_RULES[r]))) {
      w = *v;
    }
    out[r] = std::max<std::int64_t>(0, w);
  }
  return out;
}

namespace {

// With a total weight of 10, a rule of weight 4 at penalty 5 out of 20 loses 1, so the quality is
// 90. The cap at 1 matters because a penalty can pass its maximum: 10 periods on one of 5 working
// days give a balance of 16 against a maximum of 10.
double quality_with(const Penalties& penalties, const Maxima& maxima, const std::array<std::int64_t, 4>& w) {
  std::int64_t total = 0;
  for (std::int64_t x : w) total += x;
  if (total <= 0) return 100.0;
  double lost = 0.0;
  for (std::size_t r = 0; r < 4; ++r)
    if (maxima[r] > 0)
      lost = lost + static_cast<double>(w[r]) * std::min(1.0, penalties[r] / static_cast<double>(maxima[r]));
  return 100.0 * (1.0 - lost / static_cast<double>(total));
}

}  // namespace

double quality_of(const Penalties& penalties, const Maxima& maxima, const SoftWeights& weights) {
  return quality_with(penalties, maxima, weights_of(weights));
}

// Fills one day mask per teacher and section and one block count per group, stored row by row with
// D days each, then derives all penalties from those tables. A slot outside the grid, or a block
// that would run past the end of its day, throws.
Score evaluate(const Problem& p, std::span<const int> assignment, const std::optional<SoftWeights>& weights) {
  const std::array<std::int64_t, 4> w = weights_of(weights);
  const int P = p.periods_per_day();
  const std::size_t D = p.days.size();
  std::vector<DayMask> teacher(p.teacher_ids.size() * D, 0), section(p.section_ids.size() * D, 0);
  std::vector<std::int64_t> group(p.group_weekly.size() * D, 0);
  std::int64_t unplaced = 0, late = 0;

  const std::size_t n = std::min(assignment.size(), p.blocks.size());
  for (std::size_t i = 0; i < n; ++i) {
    const auto& b = p.blocks[i];
    const int slot = assignment[i];
    if (slot < 0) {
      ++unplaced;
      continue;
    }
    // The slot bound is tested first: with no rows in the day the slot count is 0, so the throw
    // comes before any modulo by zero.
    if (slot >= p.slot_count() || slot % P + b.duration > P)
      throw std::out_of_range("block " + b.id + " cannot start at slot " + std::to_string(slot));
    const std::size_t day = static_cast<std::size_t>(slot / P);
    const int period = slot % P;
    for (int offset = 0; offset < b.duration; ++offset) {
      const DayMask bit = DayMask{1} << (period + offset);
      // Masks are combined with OR, so two blocks of one teacher in the same period count as one
      // busy period.
      for (int t : b.teachers) teacher[static_cast<std::size_t>(t) * D + day] |= bit;
      section[static_cast<std::size_t>(b.section) * D + day] |= bit;
    }
    group[static_cast<std::size_t>(b.group) * D + day] += 1;
    late += p.late[static_cast<std::size_t>(b.index)][static_cast<std::size_t>(slot)];
  }

  std::int64_t gaps = 0, gap_excess = 0, gap_conflicts = 0;
  double balance = 0.0;
  for (std::size_t t = 0; t < p.teacher_ids.size(); ++t) {
    for (std::size_t d = 0; d < D; ++d) {
      const DayMask mask = teacher[t * D + d];
      const DayMask countable = p.gap_mask[t][d];
      const int g = gaps_in(mask, countable);
      gaps += g;
      // The daily limit and the run limit are judged separately, so one teacher day can add two
      // conflicts and have the same gap counted in both excesses.
      const std::int64_t e = std::max<std::int64_t>(0, g - p.max_gaps_day[t]);
      gap_excess += e;
      if (e > 0) ++gap_conflicts;
      if (p.max_gap_run[t] >= 0) {
        const int r = run_excess(mask, countable, p.max_gap_run[t]);
        gap_excess += r;
        if (r > 0) ++gap_conflicts;
      }
    }
    const auto& working = p.teacher_days[t];
    if (!working.empty()) {
      std::int64_t total = 0;
      // The total covers every day, while the deviations below are summed over the teacher's
      // working days alone.
      for (std::size_t d = 0; d < D; ++d) total += std::popcount(teacher[t * D + d]);
      const double mean = static_cast<double>(total) / static_cast<double>(working.size());
      double share = 0.0;
      for (int d : working)
        share = share + std::fabs(static_cast<double>(std::popcount(teacher[t * D + static_cast<std::size_t>(d)])) - mean);
      balance = balance + share;
    }
  }
  if (p.max_section_gaps >= 0)
    for (std::size_t s = 0; s < p.section_ids.size(); ++s)
      for (std::size_t d = 0; d < D; ++d) {
        const std::int64_t e =
            std::max<std::int64_t>(0, gaps_in(section[s * D + d], p.section_gap_mask[s][d]) - p.max_section_gaps);
        gap_excess += e;
        if (e > 0) ++gap_conflicts;
      }
  std::int64_t spread = 0;
  for (std::size_t g = 0; g < p.group_weekly.size(); ++g)
    spread += spread_penalty(std::span<const std::int64_t>(group.data() + g * D, D), p.group_weekly[g]);

  Score score;
  score.penalties = Penalties{gaps, spread, late, balance};
  score.maxima = maxima_of(p);
  score.gap_excess = gap_excess;
  score.gap_conflicts = gap_conflicts;
  double soft = 0.0;
  for (std::size_t r = 0; r < 4; ++r)
    if (score.maxima[r] > 0)
      soft = soft + (100.0 * static_cast<double>(w[r]) * score.penalties[r]) / static_cast<double>(score.maxima[r]);
  score.quality = quality_with(score.penalties, score.maxima, w);
  // The soft part is not capped per rule as quality is, so the objective still tells apart
  // timetables whose penalties exceed a maximum.
  score.objective = static_cast<double>(UNPLACED_WEIGHT * unplaced + QHARD_WEIGHT * gap_excess) + soft;
  return score;
}

// ---- ScoreTracker ----

std::size_t ScoreTracker::MemoHash::operator()(const MemoKey& k) const noexcept {
  std::size_t h = std::hash<DayMask>{}(k.mask);
  h ^= std::hash<DayMask>{}(k.countable) + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
  h ^= std::hash<std::int64_t>{}(k.limit) + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
  return h;
}

// Starts from an empty timetable, where every table and counter is 0. The initialisers for maxima_
// and days_ read problem_, so problem_ must stay declared before them.
ScoreTracker::ScoreTracker(problem::ProblemRef problem, std::optional<SoftWeights> weights)
    : problem_(std::move(problem)),
      weights_(weights ? std::move(*weights) : default_soft_weights()),
      maxima_(maxima_of(*problem_)),
      days_(static_cast<int>(problem_->days.size())) {
  const Problem& p = *problem_;
  const std::size_t D = static_cast<std::size_t>(days_);
  gaps_table_.assign(p.teacher_ids.size() * D, 0);
  runs_.assign(p.teacher_ids.size() * D, 0);
  counts_.assign(p.teacher_ids.size() * D, 0);
  section_gaps_.assign(p.section_ids.size() * D, 0);
  group_days_.assign(p.group_weekly.size() * D, 0);
  group_penalty_.assign(p.group_weekly.size(), 0);
  // Dividing the scale by the number of working days turns the integer deviations into a common
  // unit: 5 days give 420 / 5 = 84.
  for (const auto& days : p.teacher_days)
    day_factor_.push_back(days.empty() ? 0 : BALANCE_SCALE / static_cast<std::int64_t>(days.size()));
  balance_.assign(p.teacher_ids.size(), 0);
  const auto w = weights_of(weights_);
  for (std::size_t r = 0; r < 4; ++r)
    coefficients_[r] = maxima_[r] > 0 ? (100.0 * static_cast<double>(w[r])) / static_cast<double>(maxima_[r]) : 0.0;
}

// Takes the whole new mask of the day, compares it with the stored cell and adds the differences
// to the totals, so repeating the same mask changes nothing.
void ScoreTracker::teacher_day(int t, int d, DayMask mask) {
  const Problem& p = *problem_;
  const std::size_t ti = static_cast<std::size_t>(t);
  const std::size_t c = cell(t, d);
  const std::int64_t limit = p.max_gaps_day[ti];
  const DayMask countable = p.gap_mask[ti][static_cast<std::size_t>(d)];
  const int old = gaps_table_[c];
  const int now = gaps_in(mask, countable);
  const std::int64_t run_limit = p.max_gap_run[ti];

  // A run can only exceed the limit when the day has more gaps than the limit, so the stored 0
  // stays right without computing anything otherwise.
  if (run_limit >= 0 && (now > run_limit || runs_[c] != 0)) {
    // The key holds every input of the run computation, so a stored result stays valid for the
    // tracker's lifetime.
    const MemoKey key{mask, countable, run_limit};
    auto it = run_memo_.find(key);
    if (it == run_memo_.end()) it = run_memo_.emplace(key, run_excess(mask, countable, run_limit)).first;
    const int result = it->second;
    const int old_run = runs_[c];
    if (result != old_run) {
      runs_[c] = result;
      gap_excess_ += result - old_run;
      gap_conflicts_ += (result > 0 ? 1 : 0) - (old_run > 0 ? 1 : 0);
    }
  }
  if (now != old) {
    gaps_table_[c] = now;
    gaps_ += now - old;
    const std::int64_t before = std::max<std::int64_t>(0, old - limit);
    // With a limit of 1, going from 1 to 3 gaps adds 2 to the excess and 1 to the conflicts; going
    // on from 3 to 4 adds excess but no new conflict.
    const std::int64_t after = std::max<std::int64_t>(0, now - limit);
    gap_excess_ += after - before;
    gap_conflicts_ += (after > 0 ? 1 : 0) - (before > 0 ? 1 : 0);
  }
  const int periods = std::popcount(mask);
  // Balance depends on the number of periods, not their position, so this exit must come after the
  // gap updates: moving a lesson within a day can change gaps and leave the count alone.
  if (counts_[c] == periods) return;
  counts_[c] = periods;
  const auto& days = p.teacher_days[ti];
  if (days.empty()) return;
  std::int64_t total = 0;
  for (int day = 0; day < days_; ++day) total += counts_[cell(t, day)];
  const std::int64_t n = static_cast<std::int64_t>(days.size());
  std::int64_t value = 0;
  // Multiplying by n keeps |count - total / n| in integers. Counts 2, 1, 0, 0, 0 over 5 working
  // days give 7 + 2 + 9 = 18, and 18 * 84 = 1512 is 3.6 * 420.
  for (int day : days) value += std::abs(counts_[cell(t, day)] * n - total);
  balance_scaled_ += (value - balance_[ti]) * day_factor_[ti];
  balance_[ti] = value;
}

// Must be called only when max_section_gaps is 0 or more: the -1 for no limit would enter the
// subtraction below and turn every gap into excess.
void ScoreTracker::section_day(int s, int d, DayMask mask) {
  const Problem& p = *problem_;
  const std::size_t c = cell(s, d);
  const std::int64_t limit = p.max_section_gaps;
  const int old = section_gaps_[c];
  const int now = gaps_in(mask, p.section_gap_mask[static_cast<std::size_t>(s)][static_cast<std::size_t>(d)]);
  if (now == old) return;
  section_gaps_[c] = now;
  const std::int64_t before = std::max<std::int64_t>(0, old - limit);
  const std::int64_t after = std::max<std::int64_t>(0, now - limit);
  gap_excess_ += after - before;
  gap_conflicts_ += (after > 0 ? 1 : 0) - (before > 0 ? 1 : 0);
}

// Recomputes the group's penalty from its whole week, because one day's count also affects the
// pairs with the days beside it.
void ScoreTracker::group_day(int g, int d, int delta) {
  group_days_[cell(g, d)] += delta;
  const std::size_t gi = static_cast<std::size_t>(g);
  const std::int64_t value = spread_penalty(
      std::span<const std::int64_t>(group_days_.data() + cell(g, 0), static_cast<std::size_t>(days_)),
      problem_->group_weekly[gi]);
  spread_ += value - group_penalty_[gi];
  group_penalty_[gi] = value;
}

Penalties ScoreTracker::penalties() const {
  return Penalties{gaps_, spread_, late_, static_cast<double>(balance_scaled_) / static_cast<double>(BALANCE_SCALE)};
}

double ScoreTracker::quality() const { return quality_of(penalties(), maxima_, weights_); }

// Adds the terms one by one with precomputed coefficients, whereas the full evaluation sums the
// soft terms first, so the two results may differ in the last floating-point digits.
double ScoreTracker::objective(std::int64_t unplaced) const {
  double s = static_cast<double>(UNPLACED_WEIGHT * unplaced + QHARD_WEIGHT * gap_excess_);
  s = s + coefficients_[0] * static_cast<double>(gaps_);
  s = s + coefficients_[1] * static_cast<double>(spread_);
  s = s + coefficients_[2] * static_cast<double>(late_);
  s = s + (coefficients_[3] * static_cast<double>(balance_scaled_)) / static_cast<double>(BALANCE_SCALE);
  return s;
}

Score ScoreTracker::score(std::int64_t unplaced) const {
  return Score{penalties(), maxima_, gap_excess_, gap_conflicts_, quality(), objective(unplaced)};
}

// Problems are compared by pointer, so trackers on two separately built problems are unequal even
// with the same contents. Maxima, day factors and coefficients follow from problem and weights and
// need no comparison.
bool ScoreTracker::operator==(const ScoreTracker& o) const {
  return problem_ == o.problem_ && weights_ == o.weights_ && gaps_table_ == o.gaps_table_ && runs_ == o.runs_ &&
         counts_ == o.counts_ && section_gaps_ == o.section_gaps_ && group_days_ == o.group_days_ &&
         group_penalty_ == o.group_penalty_ && gaps_ == o.gaps_ && gap_excess_ == o.gap_excess_ &&
         gap_conflicts_ == o.gap_conflicts_ && spread_ == o.spread_ && late_ == o.late_ && balance_ == o.balance_ &&
         balance_scaled_ == o.balance_scaled_;
}

}  // namespace core::scoring
