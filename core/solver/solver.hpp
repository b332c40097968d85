#pragma once
// The automatic solver: its records (configuration, events, causes of unplaced blocks, solution),
// modes and tuning constants, the explanation of why a block has no slot, one attempt (`Run`)
// with its phases prepare, construct, repair and optimize, the result assembly, the multi-attempt
// backend, the writing of a result into the school data and the small utilities the phases share.
//
// Determinism: every random choice of an attempt comes from its one core::Rng, seeded with the
// attempt's seed, in program order; the objective arithmetic is plain double arithmetic. The same
// problem, configuration and seed therefore repeat an attempt move for move unless the time limit
// or a cancellation cuts it short. Budgets and counters are 64-bit.
#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/base/det_math.hpp"
#include "core/base/errors.hpp"
#include "core/base/params.hpp"
#include "core/base/rng.hpp"
#include "core/school/models.hpp"
#include "core/solver/constraints.hpp"
#include "core/solver/problem.hpp"
#include "core/solver/scoring.hpp"

namespace core::solver {

using constraints::GapConflict;
using constraints::ScheduleState;
using problem::Problem;
using problem::ProblemRef;

// ---- names -------------------------------------------------------------------------------------

inline constexpr std::string_view EVENT_PHASE = "phase";
inline constexpr std::string_view EVENT_PROGRESS = "progress";
inline constexpr std::string_view EVENT_LOG = "log";
inline constexpr std::string_view EVENT_SUCCESS = "success";
inline constexpr std::string_view EVENT_CANCELLED = "cancelled";
inline constexpr std::string_view EVENT_TIMEOUT = "timeout";
inline constexpr std::string_view EVENT_ERROR = "error";

// The phases of an attempt in run order; a phase's position indexes Solution::iterations/seconds.
enum Phase : int { PREPARE = 0, CONSTRUCT = 1, REPAIR = 2, OPTIMIZE = 3 };
inline constexpr std::string_view PHASE_PREPARE = "prepare";
inline constexpr std::string_view PHASE_CONSTRUCT = "construct";
inline constexpr std::string_view PHASE_REPAIR = "repair";
inline constexpr std::string_view PHASE_OPTIMIZE = "optimize";
inline constexpr std::array<std::string_view, 4> PHASES{PHASE_PREPARE, PHASE_CONSTRUCT, PHASE_REPAIR, PHASE_OPTIMIZE};

inline constexpr std::string_view LOG_OK = "OK";
inline constexpr std::string_view LOG_INFO = "INFO";
inline constexpr std::string_view LOG_WARN = "WARN";
inline constexpr std::string_view LOG_ERROR = "ERROR";
inline constexpr std::string_view LOG_CONFLICT = "CONFLICT";

inline constexpr std::string_view REASON_UNAVAILABLE = "unavailable";
inline constexpr std::string_view REASON_ROOM_FULL = "room_full";
inline constexpr std::string_view REASON_TEACHER_BUSY = "teacher_busy";
inline constexpr std::string_view REASON_SECTION_BUSY = "section_busy";
inline constexpr std::string_view REASON_DAILY_LIMIT = "daily_limit";
inline constexpr std::string_view REASON_CONSECUTIVE = "consecutive_limit";
inline constexpr std::string_view REASON_NO_SLOT = "no_slot";
inline constexpr std::string_view REASON_INVALID_LESSON = "invalid_lesson";
inline constexpr std::string_view REASON_BUDGET = "budget";
inline constexpr std::string_view REASON_NO_TEACHER = "no_teacher";
inline constexpr std::string_view REASON_SCHOOL_BLOCK = "school_block";
inline constexpr std::string_view REASON_LEVEL_BLOCK = "level_block";
inline constexpr std::string_view REASON_SCHOOL_BLOCK_NAMED = "school_block_named";
inline constexpr std::string_view REASON_LEVEL_BLOCK_NAMED = "level_block_named";
inline constexpr std::array<std::string_view, 14> REASONS{
    REASON_UNAVAILABLE, REASON_ROOM_FULL,     REASON_TEACHER_BUSY,  REASON_SECTION_BUSY,
    REASON_DAILY_LIMIT, REASON_CONSECUTIVE,   REASON_NO_SLOT,       REASON_INVALID_LESSON,
    REASON_BUDGET,      REASON_NO_TEACHER,    REASON_SCHOOL_BLOCK,  REASON_LEVEL_BLOCK,
    REASON_SCHOOL_BLOCK_NAMED, REASON_LEVEL_BLOCK_NAMED};

// Optimisation iterations of each mode for a school of 900 movable blocks, in mode order.
inline constexpr std::array<std::pair<std::string_view, std::int64_t>, 3> MODES{
    {{"fast", 50000}, {"normal", 300000}, {"exhaustive", 1500000}}};
inline constexpr std::string_view DEFAULT_MODE = "normal";
// The iterations of a mode; throws std::out_of_range for a mode that is not one of MODES.
std::int64_t mode_iterations(std::string_view mode);

// ---- tuning constants ----------------------------------------------------------------------------

inline constexpr int REPAIR_DEPTH = 4;          // ejection chains of depth 1 to 4
inline constexpr std::int64_t WALK_PATIENCE = 4000;
inline constexpr std::int64_t TABU_STEPS = 40;
inline constexpr std::size_t MAX_BLOCKERS = 2;  // most holders one ejection move evicts
inline constexpr std::int64_t SECTION_STEPS = 400;
inline constexpr double T_START = det_math::T_START;
inline constexpr double T_END = det_math::T_END;
inline constexpr std::int64_t COOLING_STEPS = 200;
inline constexpr double COOLING_RATIO = det_math::COOLING_RATIO;
inline constexpr int FAIL_LIMIT = 25;
inline constexpr std::int64_t REFERENCE_BLOCKS = 900;
inline constexpr std::int64_t CHECK_EVERY = 1000;
inline constexpr double PROGRESS_SECONDS = 0.2;
inline constexpr double MOVE = 0.6;
inline constexpr std::int64_t CONSTRUCT_CHECK_EVERY = 200;  // construction's stop-check cadence, in nodes
inline constexpr std::int64_t CHAIN_BUDGET_DIVISOR = 5;     // chain budget = repair_limit / 5
inline constexpr int STALE_CYCLES = 3;                      // section-walk cycles without progress

// ---- records -------------------------------------------------------------------------------------

struct SolverConfig {
  std::int64_t seed = 0;
  std::int64_t max_nodes = 200000;
  std::int64_t max_repair_iters = 50000;
  std::int64_t max_opt_iters = 300000;
  double timeout_s = 120.0;
  std::optional<SoftWeights> weights{};
  std::optional<std::int64_t> attempts{};

  // A configuration with `seed` and the mode's optimisation iterations, the rest at defaults.
  // Throws std::out_of_range for an unknown mode.
  static SolverConfig for_mode(std::string_view mode, std::int64_t seed);
};

struct Solution;

struct SolverEvent {
  std::string kind;
  std::string phase{};
  std::int64_t placed = 0;
  std::int64_t total = 0;
  double quality = 0.0;
  std::int64_t iteration = 0;
  std::string level = std::string(LOG_INFO);
  std::string key{};
  Params params{};
  std::shared_ptr<const Solution> solution{};
  std::int64_t attempt = 1;
  std::int64_t attempts = 1;
  std::string error{};
};

// One reason why a block stays unplaced.
struct Cause {
  std::string reason;
  std::string resource;     // a teacher's or room's name, a section id, a blocked slot's text, or ""
  std::int64_t count = 0;   // start slots for which this was the first obstacle
  std::int64_t total = 0;   // structurally possible start slots of the block
  std::string key() const { return "solver.cause." + reason; }
  bool operator==(const Cause&) const = default;
};

struct UnplacedBlock {
  std::string block_id;
  std::string lesson_id;
  std::string section_id;  // "" for a block of a left-out lesson
  std::string subject_id;
  std::int64_t duration = 0;
  std::vector<Cause> causes;
  bool operator==(const UnplacedBlock&) const = default;
};

struct Solution {
  std::vector<Placement> placements;
  std::vector<UnplacedBlock> unplaced;
  std::int64_t total_blocks = 0;
  double quality = 100.0;
  scoring::Penalties penalties{};
  scoring::Maxima maxima{};
  std::vector<GapConflict> conflicts{};
  std::int64_t gap_excess = 0;
  std::int64_t seed = 0;
  std::array<std::int64_t, 4> iterations{};  // per phase, PHASES order
  std::array<double, 4> seconds{};           // per phase, PHASES order
  double elapsed = 0.0;
  std::int64_t hard_violations = 0;
  bool reproducible = true;
  bool cancelled = false;
  bool timed_out = false;
  std::int64_t attempt = 1;
  std::int64_t attempts_run = 1;
  std::int64_t attempts_allowed = 1;  // the attempts the run was given; it ends early once one places every block
  // The input hash of the school data the run was compiled from, taken when the run started;
  // empty when the run was given a compiled problem only. apply_solution checks it.
  std::string input_hash{};

  std::int64_t placed() const { return static_cast<std::int64_t>(placements.size()); }
  double coverage() const {
    return total_blocks == 0 ? 1.0 : static_cast<double>(placed()) / static_cast<double>(total_blocks);
  }
};

using Emit = std::function<void(const SolverEvent&)>;
using CancelFlag = std::atomic<bool>;
// Seconds of a monotonic clock; the run reads time only through one of these.
using Clock = std::function<double()>;
double monotonic_seconds();

// ---- utilities -----------------------------------------------------------------------------------

// The set slots of a mask, ascending.
std::vector<int> slots(const SlotMask& mask);
// base x blocks / 900, floor; no lower bound.
std::int64_t optimization_budget(std::int64_t base, std::int64_t blocks);
// base x max(blocks, 900) / 900, floor; never below base.
std::int64_t repair_budget(std::int64_t base, std::int64_t blocks);
// The placements, replayed in order on a fresh state, that break a hard rule, name no block or
// slot, or repeat a block already placed.
std::int64_t verify(const ProblemRef& problem, const std::vector<Placement>& placements);

// ---- explanations --------------------------------------------------------------------------------

// (reason code, resource text) of the first school or level blocked slot of the section that
// meets `cover`, or absent.
std::optional<std::pair<std::string, std::string>> common_cause(const Problem& problem, int section,
                                                                const SlotMask& cover);
// Why the block finds no slot in the state: the most frequent first obstacles over its structural
// starts (at most two, plus every named school or level block), never empty.
std::vector<Cause> explain_block(const ScheduleState& state, int block);

// ---- one attempt ---------------------------------------------------------------------------------

// One undo entry: the block and the start it held before the change, -1 when it had none.
struct TrailEntry {
  int block;
  int slot;
};

// The annealing temperature over a budget of iterations: T_START, multiplied by COOLING_RATIO
// before every L-th iteration (L = max(1, budget / COOLING_STEPS)) while it is above T_END. After
// 199 changes it is 0.04999999999999997 and stays there.
class Cooling {
 public:
  explicit Cooling(std::int64_t budget) : length_(std::max<std::int64_t>(1, budget / COOLING_STEPS)) {}
  // The temperature of the iteration with this index (from 0); called for every index in order.
  double at(std::int64_t iteration) {
    if (iteration > 0 && iteration % length_ == 0 && temperature_ > T_END) temperature_ *= COOLING_RATIO;
    return temperature_;
  }
  std::int64_t level_length() const { return length_; }

 private:
  std::int64_t length_;
  double temperature_ = T_START;
};

// How to take back one move of the optimisation; its size tells its form:
//   0: nothing changed;
//   2: (block, -1) a block placed from the shelf, or (block, old) a block moved from old;
//   3: (block, evicted, old) a block placed from the shelf after evicted left old;
//   4: (a, slot a, b, slot b) two blocks that swapped starts.
struct Undo {
  std::array<int, 4> v{};
  int size = 0;
  bool empty() const { return size == 0; }
};

class Run {
 public:
  // `started` absent: the clock now. A driver of several attempts passes its own start so that
  // one time limit covers them all.
  Run(ProblemRef problem, SolverConfig config, Emit emit, const CancelFlag& cancel,
      std::optional<double> started = std::nullopt, Clock clock = monotonic_seconds);

  ProblemRef problem;
  SolverConfig config;
  Emit emit;
  const CancelFlag& cancel;
  ScheduleState state;
  Rng rng;
  Clock clock;
  double started;
  double last_progress;
  std::string stopped;  // "", EVENT_CANCELLED or EVENT_TIMEOUT; never changes once set
  std::array<std::int64_t, 4> iterations{};
  std::array<double, 4> seconds{};
  std::vector<int> movable;
  std::int64_t repair_limit = 0;
  std::vector<TrailEntry> trail;

  // Posts one log event.
  void log(std::string_view level, std::string_view key, Params params = {});
  // Whether the attempt must stop: cancelled, or more than timeout_s seconds since `started`.
  bool should_stop();
  // Posts a progress event when at least PROGRESS_SECONDS have passed since the last one.
  void progress(Phase phase, std::int64_t iteration);

  // The phases.
  void prepare();
  void construct();
  void repair();
  void optimize();

  // Trail operations: place / remove recording an undo entry, and undo back to a mark.
  void put(int block, int slot);
  void take(int block);
  void rollback(std::size_t mark);
  // Brings every movable block back to its slot in `assignment` (an earlier assign; taken by value,
  // so the state's own list may be passed).
  void restore(std::vector<int> assignment);
  // The lowest start of the block's live domain that keeps every teacher's run within limits, -1.
  int first_free(int block) const;

  // Repair moves.
  bool chain(int block, const std::set<int>& locked, int depth);
  std::int64_t walk();
  bool clear_for(int block);
  bool put_first_free(int block);
  std::int64_t section_walk(std::int64_t limit, std::int64_t steps = SECTION_STEPS);

  // Takes one optimisation move back on the state, or only on a slot list.
  void revert(const Undo& undo);
  static void unapply(std::vector<int>& assign, const Undo& undo);

  // Construction's value ordering: (clean slots, wiping slots) of the block.
  std::pair<std::vector<int>, std::vector<int>> ordered_values(int block, const std::vector<bool>& pending,
                                                               const std::vector<int>& size);

  std::vector<Cause> explain(int block) const { return explain_block(state, block); }
  // The attempt's result from its current state.
  Solution solution() const;

 private:
  std::int64_t& repair_counter() { return iterations[REPAIR]; }
};

// ---- the multi-attempt backend -------------------------------------------------------------------

class SolverBackend {
 public:
  virtual ~SolverBackend() = default;
  virtual Solution solve(const ProblemRef& problem, const SolverConfig& config, const Emit& emit,
                         const CancelFlag& cancel) = 0;
};

// Runs up to MAX_SOLVER_ATTEMPTS seeded attempts (seed, seed + 1, ...) through the phases and
// keeps the best by (placed, quality), the earlier on a tie. `phases` selects which of construct,
// repair and optimize run (prepare always does); the developer tool and the tests narrow it.
// When a later attempt was stopped while an earlier complete one is kept, the result is not
// marked cancelled or timed out, but it is not reproducible and the log says so.
class LocalSearchBackend : public SolverBackend {
 public:
  explicit LocalSearchBackend(std::set<Phase> phases = {CONSTRUCT, REPAIR, OPTIMIZE}, Clock clock = monotonic_seconds);
  Solution solve(const ProblemRef& problem, const SolverConfig& config, const Emit& emit,
                 const CancelFlag& cancel) override;

 private:
  std::set<Phase> phases_;
  Clock clock_;
};

// The attempts the school asks for: its solver_attempts when set and not 0, else 3.
std::int64_t attempts_of(const SchoolData& data);
// Fills absent weights and attempts of the configuration from the data, compiles the problem and
// runs the backend (LocalSearchBackend when none is given). The result carries the data's input
// hash as it was before compiling.
Solution solve(const SchoolData& data, SolverConfig config, const Emit& emit = {},
               const CancelFlag* cancel = nullptr, SolverBackend* backend = nullptr);

// ---- writing a result into the school data -----------------------------------------------------

// A result that must not become the school's timetable; the data is left as it was.
class SolutionRejected : public UserError {
 public:
  using UserError::UserError;
};

// Makes the result the school's timetable: its placements replace the data's, and the project
// meta records the run's seed, the input hash, `solved_at` as given and the quality to one
// decimal. Refuses (SolutionRejected, logged as an error, nothing changed) a result that breaks a
// hard rule, and one whose input hash is missing or differs from the data's: the school changed
// after the run started, or the result was not made from it. `records`, when given, are the
// result's placements already made into records (in the result's order): the data takes them over.
void apply_solution(SchoolData& data, const Solution& solution, const std::string& solved_at,
                    const std::vector<Ref<Placement>>* records = nullptr);

}  // namespace core::solver
