#pragma once
// The four soft rules, the gap limits counted beside them, the quality figure (0 to 100) and the
// solver's objective: measured from scratch (`evaluate`) or kept current while blocks are placed
// and removed (`ScoreTracker`).
//
// Weights: no weight set means DEFAULT_SOFT_WEIGHTS; a given set is used as it is, never merged
// with the defaults (a rule it lacks weighs 0). A negative weight counts as 0, so the quality
// stays within 0 to 100 and no soft rule is ever rewarded.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "core/school/excel_schema.hpp"
#include "core/school/models.hpp"
#include "core/solver/problem.hpp"

namespace core::scoring {

using excel_schema::SOFT_RULES;
using problem::DayMask;
using problem::Problem;

inline constexpr std::int64_t UNPLACED_WEIGHT = 1000;  // objective cost of an unplaced block
inline constexpr std::int64_t QHARD_WEIGHT = 1000;     // objective cost of one unit of gap excess
// The tracker keeps the day-balance penalty (soft_04) multiplied by this, as an integer. It is
// divisible by every count of working days from 1 to 7, so the scaled figure is exact for every
// teacher and equals the full evaluation's sum of |periods on a day - mean|.
inline constexpr std::int64_t BALANCE_SCALE = 420;

// Free countable periods between the first and last busy period of a day.
int gaps_in(DayMask mask, DayMask countable);
// Lengths of the runs of free countable periods between the busy periods, in day order; a free
// period that is not countable neither counts nor ends a run.
std::vector<int> gap_runs(DayMask mask, DayMask countable);
// Sum of (run - limit) over the runs longer than limit (limit >= 0).
int run_excess(DayMask mask, DayMask countable, std::int64_t limit);
// soft_02 of one group: 2 per block beyond the first on a day, plus, for groups of at most three
// weekly periods, 1 per pair of neighbouring days that both hold a block.
std::int64_t spread_penalty(std::span<const std::int64_t> day_counts, std::int64_t weekly);

using Maxima = std::array<std::int64_t, 4>;  // per rule, SOFT_RULES order
Maxima maxima_of(const Problem& problem);

// The penalties of the four rules: integers for soft_01 to soft_03, a real for soft_04.
struct Penalties {
  std::int64_t gaps = 0;    // soft_01
  std::int64_t spread = 0;  // soft_02
  std::int64_t late = 0;    // soft_03
  double balance = 0.0;     // soft_04
  double operator[](std::size_t rule) const;
  bool operator==(const Penalties&) const = default;
};

// The weights of the four rules, SOFT_RULES order, from a weight set (DEFAULT_SOFT_WEIGHTS when
// absent); missing rules weigh 0 and negative weights count as 0.
std::array<std::int64_t, 4> weights_of(const std::optional<SoftWeights>& weights);

// 100 * (1 - lost / total weight): each rule with a maximum above 0 loses its weight times
// min(1, penalty / maximum). 100.0 when the total weight is 0.
double quality_of(const Penalties& penalties, const Maxima& maxima, const SoftWeights& weights);

struct Score {
  Penalties penalties;
  Maxima maxima{};
  std::int64_t gap_excess = 0;
  std::int64_t gap_conflicts = 0;
  double quality = 100.0;
  double objective = 0.0;
};

// The score of an assignment (per block its start slot, negative for unplaced) from scratch.
// Entries beyond the block list are ignored; blocks beyond the assignment count neither way.
Score evaluate(const Problem& problem, std::span<const int> assignment,
               const std::optional<SoftWeights>& weights = std::nullopt);

// The score of one timetable kept current by its owner, who reports every change of a teacher
// day (absolute mask), a section day (absolute mask, only while the problem limits section gaps),
// a group's day count (+1/-1), and the late cost of every block placed or removed.
class ScoreTracker {
 public:
  explicit ScoreTracker(problem::ProblemRef problem, std::optional<SoftWeights> weights = std::nullopt);

  void teacher_day(int teacher, int day, DayMask mask);
  void section_day(int section, int day, DayMask mask);
  void group_day(int group, int day, int delta);
  void add_late(std::int64_t delta) { late_ += delta; }

  int teacher_gaps(int teacher, int day) const { return gaps_table_[cell(teacher, day)]; }
  int teacher_run_excess(int teacher, int day) const { return runs_[cell(teacher, day)]; }
  int section_gaps(int section, int day) const { return section_gaps_[cell(section, day)]; }
  std::int64_t group_days(int group, int day) const { return group_days_[cell(group, day)]; }

  std::int64_t gaps() const { return gaps_; }
  std::int64_t gap_excess() const { return gap_excess_; }
  std::int64_t gap_conflicts() const { return gap_conflicts_; }
  std::int64_t spread() const { return spread_; }
  std::int64_t late() const { return late_; }
  std::int64_t balance_scaled() const { return balance_scaled_; }  // soft_04 * BALANCE_SCALE

  const Problem& problem() const { return *problem_; }
  const SoftWeights& weights() const { return weights_; }
  const Maxima& maxima() const { return maxima_; }
  const std::array<double, 4>& coefficients() const { return coefficients_; }

  Penalties penalties() const;
  double quality() const;
  // UNPLACED_WEIGHT * unplaced + QHARD_WEIGHT * gap excess + the soft terms, in that order.
  double objective(std::int64_t unplaced) const;
  Score score(std::int64_t unplaced) const;

  // Equal when every table and counter is (the run-excess memo is not compared).
  bool operator==(const ScoreTracker& other) const;

 private:
  std::size_t cell(int row, int day) const {
    return static_cast<std::size_t>(row) * static_cast<std::size_t>(days_) + static_cast<std::size_t>(day);
  }

  struct MemoKey {
    DayMask mask, countable;
    std::int64_t limit;
    bool operator==(const MemoKey&) const = default;
  };
  struct MemoHash {
    std::size_t operator()(const MemoKey& k) const noexcept;
  };

  problem::ProblemRef problem_;
  SoftWeights weights_;
  Maxima maxima_{};
  int days_ = 0;
  std::vector<int> gaps_table_, runs_, counts_, section_gaps_;
  std::unordered_map<MemoKey, int, MemoHash> run_memo_;
  std::vector<std::int64_t> group_days_, group_penalty_;
  std::int64_t gaps_ = 0, gap_excess_ = 0, gap_conflicts_ = 0, spread_ = 0, late_ = 0;
  std::vector<std::int64_t> day_factor_, balance_;
  std::int64_t balance_scaled_ = 0;
  std::array<double, 4> coefficients_{};
};

}  // namespace core::scoring
