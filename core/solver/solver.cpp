/*
 * Places lesson blocks on a school's weekly grid by staged local search and writes the chosen
 * result back into the school data. solve() turns the data into a problem and gives it to a
 * backend, which makes one or more attempts, each a Run that prepares, constructs, repairs and
 * optimises before solution() reads it out. The stages of a Run share one ScheduleState, one
 * random generator and one stop reason, so the order of draws and of place and remove calls
 * decides the result. prepare() has to come first, because it places the pins, lists the movable
 * blocks and sets the repair limit. Search steps that fail put the state back before going on, and
 * the best timetable seen is restored where a stage ends on a worse one. apply_solution() later
 * accepts a result if it breaks no hard rule and the school's input hash still matches.
 */
#include "core/solver/solver.hpp"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstdlib>
#include <map>
#include <stdexcept>
#include <tuple>
#include <unordered_map>

#include "core/base/det_math.hpp"
#include "core/base/logging.hpp"
#include "core/base/numbers.hpp"
#include "core/school/input_hash.hpp"

namespace core::solver {

namespace {

using constraints::Blockers;
using problem::BlockInfo;

// Pinned blocks count as placed. Skipped lessons are not in blocks, so they appear in neither
// number.
std::int64_t placed_count(const ScheduleState& state) {
  return static_cast<std::int64_t>(state.problem().blocks.size()) - state.unplaced();
}

// The solver's debug lines: the course of construction and repair, one line per stage, so that a
// run can be followed without changing it.
spdlog::logger& trace() {
  static const std::shared_ptr<spdlog::logger> logger = logging::get("core.solver");
  return *logger;
}

bool contains(const std::vector<int>& list, int value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

// The distinct blocks a teacher teaches on a day, ascending.
std::vector<int> day_blocks(const ScheduleState& state, int teacher, int day) {
  const int n = state.problem().periods_per_day();
  std::vector<int> out;
  for (int s = day * n; s < day * n + n; ++s) {
    // A negative holder is a free slot. A two-period block is met in both of its slots, hence the
    // test for a block already listed.
    const int holder = state.t_who(teacher, s);
    if (holder >= 0 && !contains(out, holder)) out.push_back(holder);
  }
  std::sort(out.begin(), out.end());
  return out;
}

// Whether the block at the slot would give this one teacher too long a run of periods.
bool teacher_run_too_long(const ScheduleState& state, int teacher, int block, int slot) {
  const Problem& p = state.problem();
  const std::int64_t limit = p.max_consecutive[static_cast<std::size_t>(teacher)];
  if (limit == 0) return false;
  const int n = p.periods_per_day();
  const auto duration = p.blocks[static_cast<std::size_t>(block)].duration;
  // One bit per period of the day: the teacher's periods so far plus those the block would add. A
  // two-period block at period 3 adds bits 3 and 4.
  problem::DayMask run = state.t_day(teacher, slot / n) | ((duration == 2 ? problem::DayMask{3} : problem::DayMask{1}) << (slot % n));
  // Each round shortens every run of set bits by one, so what is left after limit rounds came from
  // a longer run. With limit 2 and periods 0 to 2 taken, 111 becomes 011, then 001: not zero, so
  // too long. Two periods, 011, end at zero.
  for (std::int64_t i = 0; i < limit && run != 0; ++i) run &= run >> 1;
  return run != 0;
}

}  // namespace

// ---- names and records ---------------------------------------------------------------------------

std::int64_t mode_iterations(std::string_view mode) {
  for (const auto& [name, iterations] : MODES)
    if (name == mode) return iterations;
  throw std::out_of_range("unknown solver mode " + std::string(mode));
}

// The mode sets the optimisation iterations and nothing else; the other settings keep their
// defaults. An unknown mode throws from mode_iterations().
SolverConfig SolverConfig::for_mode(std::string_view mode, std::int64_t seed) {
  SolverConfig config;
  config.seed = seed;
  config.max_opt_iters = mode_iterations(mode);
  return config;
}

// A steady clock does not jump when the system time is set. Its zero point is arbitrary, so only
// differences between two readings mean something.
double monotonic_seconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// ---- utilities -----------------------------------------------------------------------------------

std::vector<int> slots(const SlotMask& mask) {
  std::vector<int> out;
  mask.for_each([&](int s) { out.push_back(s); });
  return out;
}

// Multiplies before the integer division, so a small problem is not rounded to zero too early.
// Half the reference number of blocks gives half the base, and no blocks give 0, on which
// optimize() returns at once.
std::int64_t optimization_budget(std::int64_t base, std::int64_t blocks) { return base * blocks / REFERENCE_BLOCKS; }

// Grows with the size like the optimisation budget but does not fall below the base: half the
// reference size still gets the full base, twice the size gets twice the base.
std::int64_t repair_budget(std::int64_t base, std::int64_t blocks) {
  return base * std::max(blocks, REFERENCE_BLOCKS) / REFERENCE_BLOCKS;
}

// Replays the placements one by one on a fresh state, so the answer does not lean on the
// bookkeeping of the run that made them. A bad placement is counted and left out, and later ones
// are judged without it. Blocks with no placement are not counted.
std::int64_t verify(const ProblemRef& problem, const std::vector<Placement>& placements) {
  ScheduleState state(problem);
  std::int64_t bad = 0;
  for (const auto& pl : placements) {
    const auto it = problem->index_of.find(pl.block_id);
    const auto slot = problem->slot(pl.day, pl.period_id);
    // The order of the tests matters: the lookup and the slot are checked before they are read. A
    // second placement of the same block is bad, because the first one already gave it a start.
    if (it == problem->index_of.end() || !slot || state.assign(it->second) >= 0 ||
        !state.violations(it->second, *slot).empty()) {
      ++bad;
      continue;
    }
    state.place(it->second, *slot);
  }
  return bad;
}

// ---- explanations --------------------------------------------------------------------------------

std::optional<std::pair<std::string, std::string>> common_cause(const Problem& problem, int section,
                                                                const SlotMask& cover) {
  // The first entry in stored order that touches the cover wins, even if later ones do too. A
  // scope other than "school" is reported as a level block, and an entry without a reason gets the
  // unnamed key and an empty text.
  const auto it = problem.common.find(section);
  if (it == problem.common.end()) return std::nullopt;
  for (const auto& entry : it->second) {
    if (!entry.mask.intersects(cover)) continue;
    const bool named = !entry.reason.empty();
    if (entry.scope == "school")
      return std::pair{std::string(named ? REASON_SCHOOL_BLOCK_NAMED : REASON_SCHOOL_BLOCK), named ? entry.reason : ""};
    return std::pair{std::string(named ? REASON_LEVEL_BLOCK_NAMED : REASON_LEVEL_BLOCK), named ? entry.reason : ""};
  }
  return std::nullopt;
}

// Gives each structurally possible start at most one reason, the first that applies in a fixed
// order: common block, unavailable resource, busy teacher, busy section, full room, daily limit,
// consecutive limit. The reasons are then counted and ranked, so the counts add up to no more than
// the number of starts. The order of the tests is therefore part of what the user reads.
std::vector<Cause> explain_block(const ScheduleState& state, int block) {
  const Problem& p = state.problem();
  const auto bi = static_cast<std::size_t>(block);
  const BlockInfo& b = p.blocks[bi];
  if (b.no_teacher) return {Cause{std::string(REASON_NO_TEACHER), "", 0, 0}};
  const std::vector<int> options = slots(p.structural[bi]);
  if (options.empty()) return {Cause{std::string(REASON_NO_SLOT), "", 0, 0}};
  const auto total = static_cast<std::int64_t>(options.size());

  struct Resource {
    problem::ResourceKind kind;
    int index;
    const std::string* text;
  };
  // Teachers come first, then the section, then the rooms; the first one unavailable is the one
  // named. The text pointers refer to strings owned by the problem, which outlives this list.
  std::vector<Resource> resources;
  for (int t : b.teachers) resources.push_back({problem::TEACHER, t, &p.teacher_names[static_cast<std::size_t>(t)]});
  resources.push_back({problem::SECTION, b.section, &p.section_ids[static_cast<std::size_t>(b.section)]});
  for (const auto& r : b.rooms) resources.push_back({problem::ROOM, r.room, &p.room_names[static_cast<std::size_t>(r.room)]});

  const int n = p.periods_per_day();
  std::map<std::pair<std::string, std::string>, std::int64_t> tally;
  for (int slot : options) {
    const SlotMask cover = p.cover(block, slot);
    const int cells = b.duration == 2 ? 2 : 1;
    const int day = slot / n;
    std::optional<std::pair<std::string, std::string>> reason = common_cause(p, b.section, cover);
    if (!reason)
      for (const auto& r : resources)
        if (p.blocked_mask(r.kind, r.index).intersects(cover)) {
          reason = {std::string(REASON_UNAVAILABLE), *r.text};
          break;
        }
    if (!reason)
      for (int t : b.teachers)
        if (state.t_occ(t).intersects(cover)) {
          reason = {std::string(REASON_TEACHER_BUSY), p.teacher_names[static_cast<std::size_t>(t)]};
          break;
        }
    if (!reason && state.sec_occ(b.section).intersects(cover))
      reason = {std::string(REASON_SECTION_BUSY), p.section_ids[static_cast<std::size_t>(b.section)]};
    if (!reason)
      for (const auto& r : b.rooms) {
        // The room is full if one of the covered periods would go over its capacity. With capacity
        // 2, one use already there and a need of 2, 1 + 2 > 2 closes the start.
        bool full = false;
        for (int c = slot; c < slot + cells && !full; ++c)
          full = state.room_count(r.room, c) + r.need > p.room_capacity[static_cast<std::size_t>(r.room)];
        if (full) {
          reason = {std::string(REASON_ROOM_FULL), p.room_names[static_cast<std::size_t>(r.room)]};
          break;
        }
      }
    if (!reason)
      for (int t : b.teachers)
        if (std::popcount(state.t_day(t, day)) + b.duration > p.max_periods_day[static_cast<std::size_t>(t)]) {
          reason = {std::string(REASON_DAILY_LIMIT), p.teacher_names[static_cast<std::size_t>(t)]};
          break;
        }
    // The teacher named is the one whose run would be too long (the first such in block order).
    if (!reason && state.run_too_long(block, slot))
      for (int t : b.teachers)
        if (teacher_run_too_long(state, t, block, slot)) {
          reason = {std::string(REASON_CONSECUTIVE), p.teacher_names[static_cast<std::size_t>(t)]};
          break;
        }
    // A start without a reason is open in the current timetable and stays out of the tally.
    if (reason) ++tally[*reason];
  }
  // Not one start is closed, so nothing in the timetable explains the missing block; the search
  // ended before using an open start.
  if (tally.empty()) return {Cause{std::string(REASON_BUDGET), "", 0, total}};

  std::vector<std::pair<std::pair<std::string, std::string>, std::int64_t>> ranked(tally.begin(), tally.end());
  // Swapping the sides of the count alone sorts counts downwards and keys upwards. Counts 3 and 5
  // put the 5 first; equal counts fall back to the order of reason and resource, so the list does
  // not vary between runs.
  std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) {
    return std::tie(b.second, a.first) < std::tie(a.second, b.first);
  });
  std::vector<Cause> out;
  for (std::size_t i = 0; i < ranked.size(); ++i) {
    const auto& [key, count] = ranked[i];
    // The two most frequent causes are reported, and after them just the named school and level
    // blocks. If the third is a full room and the fourth a named level block, the third is dropped
    // and the fourth kept.
    if (i >= 2 && key.first != REASON_SCHOOL_BLOCK_NAMED && key.first != REASON_LEVEL_BLOCK_NAMED) continue;
    out.push_back(Cause{key.first, key.second, count, total});
  }
  return out;
}

// ---- the attempt ---------------------------------------------------------------------------------

Run::Run(ProblemRef problem_, SolverConfig config_, Emit emit_, const CancelFlag& cancel_,
         std::optional<double> started_, Clock clock_)
    : problem(std::move(problem_)),
      config(std::move(config_)),
      emit(std::move(emit_)),
      cancel(cancel_),
      state(problem, config.weights),
      rng(static_cast<std::uint64_t>(config.seed)),
      clock(std::move(clock_)),
      started(started_ ? *started_ : clock()),
      last_progress(started) {
  // Until prepare() has run, every block counts as movable; prepare() rebuilds the list without
  // the pins it could place.
  for (const auto& b : problem->blocks) movable.push_back(b.index);
}

void Run::log(std::string_view level, std::string_view key, Params params) {
  SolverEvent event{.kind = std::string(EVENT_LOG)};
  event.level = std::string(level);
  event.key = std::string(key);
  event.params = std::move(params);
  if (emit) emit(event);
}

// The first cause found sticks: later calls return true without looking at the flag or the clock,
// and solution() reads the same text to mark the result as cancelled or timed out. Cancelling is
// tested before the timeout, so it wins when both hold.
bool Run::should_stop() {
  if (!stopped.empty()) return true;
  if (cancel.load(std::memory_order_relaxed)) stopped = std::string(EVENT_CANCELLED);
  else if (clock() - started > config.timeout_s) stopped = std::string(EVENT_TIMEOUT);
  return !stopped.empty();
}

void Run::progress(Phase phase, std::int64_t iteration) {
  const double now = clock();
  // Limits how often events go out, so callers may call this on each step. It draws no random
  // number, so the rate of events does not change the search.
  if (now - last_progress < PROGRESS_SECONDS) return;
  last_progress = now;
  SolverEvent event{.kind = std::string(EVENT_PROGRESS)};
  event.phase = std::string(PHASES[phase]);
  event.placed = placed_count(state);
  event.total = static_cast<std::int64_t>(problem->blocks.size());
  event.quality = state.score().quality();
  event.iteration = iteration;
  if (emit) emit(event);
}

// Sets up what the later stages rely on: pins on the grid, the movable list and the repair limit.
void Run::prepare() {
  const Problem& p = *problem;
  if (!p.skipped.empty())
    log(LOG_WARN, "solver.log.skipped_blocks", {{"count", static_cast<std::int64_t>(p.skipped.size())}});
  std::int64_t applied = 0;
  for (const auto& [block, slot] : p.pinned) {
    // Each pin is tested against the pins placed before it, so of two that clash the later one is
    // dropped with a warning. Its block is not marked as pinned and is then placed like any other.
    if (state.can_place(block, slot)) {
      state.place(block, slot);
      // The later stages look in this set before they evict a block, which is what holds a pin in
      // its place.
      state.pinned.insert(block);
      ++applied;
      continue;
    }
    const BlockInfo& b = p.blocks[static_cast<std::size_t>(block)];
    const auto [day, period] = p.day_period(slot);
    log(LOG_WARN, "solver.log.pin_dropped",
        {{"block", b.id}, {"section", p.section_ids[static_cast<std::size_t>(b.section)]},
         {"day_key", "day." + day}, {"period", period}});
  }
  if (!p.pinned.empty()) log(LOG_INFO, "solver.log.pins_applied", {{"count", applied}});
  movable.clear();
  for (const auto& b : p.blocks)
    if (!state.pinned.count(b.index)) movable.push_back(b.index);
  // The limit follows the size of the whole problem, pinned blocks included, whereas optimize()
  // scales its budget by the movable blocks.
  repair_limit = repair_budget(config.max_repair_iters, static_cast<std::int64_t>(p.blocks.size()));
  log(LOG_INFO, "solver.log.prepared", {{"blocks", static_cast<std::int64_t>(p.blocks.size())}, {"seed", config.seed}});
}

// Places a block and notes -1, which tells rollback() to undo the step by removing it. Steps taken
// directly on the state are not on the trail and cannot be rolled back.
void Run::put(int block, int slot) {
  state.place(block, slot);
  trail.push_back({block, -1});
}

// Removes a block and notes the start it had, so that rollback() can put it back there.
void Run::take(int block) {
  const int slot = state.remove(block);
  trail.push_back({block, slot});
}

// Undoes the newest steps first, because an older start may be held by a block placed later. After
// taking B from slot 5 and putting A there, A is removed before B returns to 5. Entries below the
// mark stay, so nested searches each undo their own part.
void Run::rollback(std::size_t mark) {
  while (trail.size() > mark) {
    const TrailEntry entry = trail.back();
    trail.pop_back();
    if (entry.slot < 0) state.remove(entry.block);
    else state.place(entry.block, entry.slot);
  }
}

// Brings the movable blocks to the given starts, where -1 means unplaced. They are all removed
// first, since a block could otherwise be put on a slot still held by one about to move. Pinned
// blocks are not touched, so the assignment has to come from a state with the same pins.
void Run::restore(std::vector<int> assignment) {
  for (int b : movable)
    if (state.assign(b) >= 0) state.remove(b);
  for (int b : movable)
    if (assignment[static_cast<std::size_t>(b)] >= 0) state.place(b, assignment[static_cast<std::size_t>(b)]);
}

// The lowest open start, or -1. The limit on consecutive periods is tested here for each start in
// addition to the domain.
int Run::first_free(int block) const {
  const SlotMask domain = state.domain(block);
  for (int s = domain.first(); s >= 0; s = domain.next(s))
    if (!state.run_too_long(block, s)) return s;
  return -1;
}

// ---- construction --------------------------------------------------------------------------------

std::pair<std::vector<int>, std::vector<int>> Run::ordered_values(int block, const std::vector<bool>& pending,
                                                                   const std::vector<int>& size) {
  // Sorts the open starts of a block by how little they take from its pending neighbours. Each
  // start is placed for a trial, the neighbours' domains are counted, and the block is removed
  // again, so the state is unchanged on return. The first list leaves each watched neighbour a
  // start; the second empties at least one. The sizes passed in must be up to date, as they serve
  // as the counts before the trial.
  const Problem& p = *problem;
  std::vector<int> candidates = slots(state.domain(block));
  if (state.has_consecutive_limits(block))
    std::erase_if(candidates, [&](int s) { return state.run_too_long(block, s); });
  std::vector<int> watched;
  for (int nb : p.neighbours[static_cast<std::size_t>(block)])
    if (pending[static_cast<std::size_t>(nb)]) watched.push_back(nb);
  // Fewest removed options first, the random number breaking ties. If slot 3 costs the neighbours
  // four options and slot 7 two, 7 comes before 3.
  std::vector<std::tuple<std::int64_t, double, int>> clean;
  // Fewest emptied neighbours first, then fewest removed options, then the random number.
  std::vector<std::tuple<std::int64_t, std::int64_t, double, int>> wiping;
  for (int slot : candidates) {
    state.place(block, slot);
    std::int64_t removed = 0, wiped = 0;
    for (int nb : watched) {
      const int before = size[static_cast<std::size_t>(nb)];
      const int left = state.domain(nb).count();
      removed += before - left;
      // A neighbour that had no start before the trial is not charged to this slot.
      if (left == 0 && before > 0) ++wiped;
    }
    state.remove(block);
    // Drawn for each candidate whether or not a tie needs it, so the number of draws follows from
    // the number of candidates alone.
    const double r = rng.unit();
    if (wiped > 0) wiping.emplace_back(wiped, removed, r, slot);
    else clean.emplace_back(removed, r, slot);
  }
  std::sort(clean.begin(), clean.end());
  std::sort(wiping.begin(), wiping.end());
  std::pair<std::vector<int>, std::vector<int>> out;
  for (const auto& c : clean) out.first.push_back(std::get<2>(c));
  for (const auto& w : wiping) out.second.push_back(std::get<3>(w));
  return out;
}

// Depth-first search that takes the pending block with the fewest open starts and tries its starts
// in the order of ordered_values(). On a dead end it steps back through the stack; once a block
// has failed too often, or nothing is left to step back to, it accepts the position, places or
// gives up the block, and goes on. Blocks given up are left to repair().
void Run::construct() {
  const Problem& p = *problem;
  const std::size_t B = p.blocks.size();
  std::vector<int> order;
  for (int b : movable)
    if (state.assign(b) < 0) order.push_back(b);
  // Longer blocks first, then those with more neighbours, then the lower index. A two-period block
  // with 10 neighbours comes before a single one with 30. The selection below takes the first
  // smallest block, so this order also settles its ties.
  std::sort(order.begin(), order.end(), [&](int a, int b) {
    const auto& ba = p.blocks[static_cast<std::size_t>(a)];
    const auto& bb = p.blocks[static_cast<std::size_t>(b)];
    const auto na = static_cast<std::int64_t>(p.neighbours[static_cast<std::size_t>(a)].size());
    const auto nb = static_cast<std::int64_t>(p.neighbours[static_cast<std::size_t>(b)].size());
    return std::make_tuple(-ba.duration, -na, a) < std::make_tuple(-bb.duration, -nb, b);
  });
  std::vector<bool> pending(B, false);
  // size holds the domain count of pending blocks and has to be refreshed after each place and
  // remove; for other blocks it may be out of date. fails counts the dead ends met at each block.
  std::vector<int> size(B, 0), fails(B, 0);
  for (int b : order) {
    pending[static_cast<std::size_t>(b)] = true;
    size[static_cast<std::size_t>(b)] = state.domain(b).count();
  }
  struct Decision {
    int block;
    std::vector<int> values;
    std::size_t position;
  };
  // A decision keeps its list of starts and the one in use. The list stays valid on stepping back,
  // because the state below the decision is then the one it was made in.
  std::vector<Decision> stack;
  std::int64_t nodes = 0;
  std::int64_t best_placed = placed_count(state);
  std::optional<std::vector<int>> best_assign;
  bool dirty = false;

  auto refresh = [&](int block) {
    for (int nb : p.neighbours[static_cast<std::size_t>(block)])
      if (pending[static_cast<std::size_t>(nb)]) size[static_cast<std::size_t>(nb)] = state.domain(nb).count();
  };
  auto put_ = [&](int block, int slot) {
    state.place(block, slot);
    pending[static_cast<std::size_t>(block)] = false;
    refresh(block);
    ++nodes;
    // A new best just sets a flag; the copy waits until the state is about to leave it. Climbing
    // from 40 to 42 placed blocks and then stepping back costs one copy, not two.
    if (placed_count(state) > best_placed) {
      best_placed = placed_count(state);
      dirty = true;
    }
  };
  auto take_ = [&](int block) {
    // Has to run before the removal below, which would destroy the best timetable.
    if (dirty && placed_count(state) == best_placed) {
      best_assign = state.assign();
      dirty = false;
    }
    state.remove(block);
    pending[static_cast<std::size_t>(block)] = true;
    size[static_cast<std::size_t>(block)] = state.domain(block).count();
    refresh(block);
  };
  // Takes back the newest decision and tries its next start, dropping decisions whose starts are
  // used up. True means a block was placed afresh; false means the stack is empty.
  auto backtrack = [&]() {
    while (!stack.empty()) {
      Decision& top = stack.back();
      take_(top.block);
      ++top.position;
      if (top.position < top.values.size()) {
        put_(top.block, top.values[top.position]);
        return true;
      }
      stack.pop_back();
    }
    return false;
  };

  while (nodes < config.max_nodes) {
    if (nodes % CONSTRUCT_CHECK_EVERY == 0) {
      if (should_stop()) break;
      progress(CONSTRUCT, nodes);
    }
    // The starting value is larger than a domain can be, so the first pending block is taken.
    int selected = -1, smallest = 1 << 30;
    for (int b : order) {
      const auto bi = static_cast<std::size_t>(b);
      if (pending[bi] && size[bi] < smallest) {
        selected = b;
        smallest = size[bi];
        if (smallest == 0) break;
      }
    }
    // Nothing is pending: each block in the order has been placed or given up.
    if (selected < 0) break;
    std::vector<int> clean, wiping;
    // With no open start both lists stay empty, and the code below treats the block as a dead end.
    if (smallest > 0) std::tie(clean, wiping) = ordered_values(selected, pending, size);
    if (!clean.empty()) {
      stack.push_back({selected, clean, 0});
      put_(selected, clean.front());
      continue;
    }
    // The failure is counted even when there is nothing to step back to. If the limit were 3, the
    // first three dead ends at a block would step back and the fourth would go on to the lines
    // below.
    if (++fails[static_cast<std::size_t>(selected)] <= FAIL_LIMIT && backtrack()) continue;
    // Dropping the decisions makes the placements so far final for this stage. The block then
    // takes the start that empties the fewest neighbours, or is given up if it has none.
    stack.clear();
    if (!wiping.empty()) put_(selected, wiping.front());
    else pending[static_cast<std::size_t>(selected)] = false;
    // Pending blocks left without a start are given up too; otherwise the next round would select
    // one at once and step back over it again.
    for (int b : order)
      if (pending[static_cast<std::size_t>(b)] && size[static_cast<std::size_t>(b)] == 0)
        pending[static_cast<std::size_t>(b)] = false;
  }
  const std::int64_t reached = placed_count(state);
  // A lower count at the end means the search stepped back from its best, and that step made the
  // copy. When the counts are equal the state itself is kept.
  const bool restored = best_assign && reached < best_placed;
  if (restored) restore(*best_assign);
  iterations[CONSTRUCT] = nodes;
  if (trace().should_log(spdlog::level::debug)) {
    std::int64_t given_up = 0, waiting = 0;
    // Still waiting are the blocks that the node limit or a stop left untried, as opposed to those
    // given up.
    for (int b : order)
      if (state.assign(b) < 0) ++(pending[static_cast<std::size_t>(b)] ? waiting : given_up);
    trace().debug("construct: nodes {} of {}, placed {} at the end, best {}{}, given up {}, still pending {}", nodes,
                  config.max_nodes, reached, best_placed, restored ? " (restored)" : "", given_up, waiting);
  }
  log(LOG_INFO, "solver.log.constructed",
      {{"placed", placed_count(state)}, {"total", static_cast<std::int64_t>(B)}, {"nodes", nodes}});
}

// ---- repair --------------------------------------------------------------------------------------

void Run::repair() {
  const Problem& p = *problem;
  // Tries to place what construction left over, from cheap to costly: eviction chains of growing
  // depth, a random walk, then cycles of section walk and walk. Blocks with the fewest open starts
  // go first. The counter of repair steps runs through all of them, so each method spends from the
  // same limit.
  std::vector<int> pending;
  for (int b : movable)
    if (state.assign(b) < 0) pending.push_back(b);
  if (pending.empty()) return;
  std::vector<std::pair<int, int>> keyed;
  for (int b : pending) keyed.emplace_back(state.domain(b).count(), b);
  std::sort(keyed.begin(), keyed.end());
  for (std::size_t i = 0; i < keyed.size(); ++i) pending[i] = keyed[i].second;

  std::int64_t rescued = 0;
  trail.clear();
  // The chains may use a share of the limit, which leaves steps for the walks.
  const std::int64_t chain_budget = repair_limit / CHAIN_BUDGET_DIVISOR;
  // Each pending block is tried at depth 1 before one is tried at depth 2, so short rearrangements
  // are found before long ones spend the budget.
  for (int depth = 1; depth <= REPAIR_DEPTH; ++depth) {
    std::int64_t tried = 0, found = 0;
    for (int b : pending) {
      if (repair_counter() >= chain_budget || should_stop()) break;
      if (state.assign(b) >= 0) continue;
      // A successful chain is final and a failed one has already rolled itself back, so earlier
      // entries are no longer needed.
      trail.clear();
      ++tried;
      if (chain(b, {b}, depth)) ++rescued, ++found;
      progress(REPAIR, repair_counter());
    }
    trace().debug("repair: chains of depth {}: {} tried, {} placed, steps {} of {}, unplaced {}", depth, tried, found,
                  repair_counter(), chain_budget, state.unplaced());
    if (state.unplaced() == 0) break;
  }
  if (state.unplaced() > 0 && stopped.empty()) {
    const std::int64_t found = walk();
    rescued += found;
    trace().debug("repair: first walk placed {}, steps {} of {}, unplaced {}", found, repair_counter(), repair_limit,
                  state.unplaced());
  }

  // The cycles move blocks about even when they gain nothing, so the timetable and the generator
  // are kept to return to.
  const std::vector<int> snapshot = state.assign();
  const int snapshot_unplaced = state.unplaced();
  const Rng::State saved_rng = rng.state();
  std::int64_t cycle_steps = SECTION_STEPS;
  int stale = 0;
  while (state.unplaced() > 0 && stopped.empty() && repair_counter() < repair_limit) {
    const int before = state.unplaced();
    const std::int64_t by_section = section_walk(repair_limit, cycle_steps);
    std::int64_t by_walk = 0;
    if (state.unplaced() > 0 && stopped.empty()) by_walk = walk();
    rescued += by_section + by_walk;
    trace().debug("repair: cycle of {} section steps placed {}, its walk {}, steps {} of {}, unplaced {} (was {})",
                  cycle_steps, by_section, by_walk, repair_counter(), repair_limit, state.unplaced(), before);
    if (state.unplaced() < before) {
      stale = 0;
    } else {
      // A cycle without gain doubles the section steps of the next: S, then 2S, then 4S. A gain
      // resets the count of stale cycles but not the steps, and too many stale cycles in a row end
      // the loop.
      cycle_steps *= 2;
      if (++stale >= STALE_CYCLES) break;
    }
  }
  // Without a gain the timetable and the generator go back to where they stood, so optimize()
  // starts as if the cycles had not run. The steps spent stay counted. A snapshot with nothing
  // unplaced is left out, as no cycle ran then.
  if (state.unplaced() >= snapshot_unplaced && snapshot_unplaced != 0) {
    trace().debug("repair: cycles ended with {} unplaced against {} before them: timetable and generator restored",
                  state.unplaced(), snapshot_unplaced);
    // Has to come before restore(), which changes the unplaced count it reads. With equal counts
    // the correction is zero.
    rescued -= snapshot_unplaced - state.unplaced();
    restore(snapshot);
    rng.restore(saved_rng);
  }
  log(LOG_INFO, "solver.log.repaired",
      {{"rescued", rescued}, {"placed", placed_count(state)}, {"total", static_cast<std::int64_t>(p.blocks.size())}});
}

// Places a block by evicting others and placing those again one level deeper. On true the block
// and all it evicted are on the grid; on false the state and the trail are as they were on entry,
// since each failed option is rolled back. The locked set holds the blocks being placed further
// up, which must not be evicted again.
bool Run::chain(int block, const std::set<int>& locked, int depth) {
  if (const int s = first_free(block); s >= 0) {
    put(block, s);
    return true;
  }
  if (depth <= 0) return false;
  const Problem& p = *problem;
  const std::int64_t budget = repair_limit / CHAIN_BUDGET_DIVISOR;
  const BlockInfo& b = p.blocks[static_cast<std::size_t>(block)];
  const int n = p.periods_per_day();
  // Starts come from the static mask, because first_free() has just found nothing usable in the
  // current domain.
  const std::vector<int> starts = slots(p.static_[static_cast<std::size_t>(block)]);
  auto immovable = [&](const std::vector<int>& holders) {
    for (int h : holders)
      if (state.pinned.count(h) || locked.count(h)) return true;
    return false;
  };
  // Re-places the evicted blocks one level deeper, stopping at the first that fails.
  auto continue_chain = [&](const std::vector<int>& evicted) {
    std::set<int> deeper = locked;
    deeper.insert(block);
    for (int e : evicted)
      if (!chain(e, deeper, depth - 1)) return false;
    return true;
  };

  // Teacher-day pass: a start closed by one teacher's daily maximum, with at most one holder.
  for (int s : starts) {
    const Blockers found = state.blockers(block, s);
    if (!found.limited || found.blocks.size() > 1 || state.run_too_long(block, s)) continue;
    if (immovable(found.blocks)) continue;
    const int day = s / n;
    std::vector<int> over;
    // Counted before the holder is removed, so a teacher may seem over the limit whom the eviction
    // would relieve; can_place() decides below. With a maximum of 5 and 5 periods taught, one more
    // period gives 6 > 5.
    for (int t : b.teachers)
      if (std::popcount(state.t_day(t, day)) + b.duration > p.max_periods_day[static_cast<std::size_t>(t)])
        over.push_back(t);
    // One extra block is evicted per try, which is meant to relieve one teacher, so starts with
    // several teachers over the limit are passed by.
    if (over.size() != 1) continue;
    for (int victim : day_blocks(state, over.front(), day)) {
      if (state.pinned.count(victim) || locked.count(victim) || contains(found.blocks, victim)) continue;
      if (repair_counter() >= budget) return false;
      // This pass counts a step for each block it tries to evict, while the blocker pass counts
      // one for each start it looks at, including those it then skips.
      ++repair_counter();
      const std::size_t mark = trail.size();
      for (int h : found.blocks) take(h);
      take(victim);
      if (state.can_place(block, s)) {
        put(block, s);
        // Holders are placed again before the extra block. The order matters, as each takes the
        // first start free at that moment.
        std::vector<int> evicted = found.blocks;
        evicted.push_back(victim);
        if (continue_chain(evicted)) return true;
      }
      rollback(mark);
    }
  }
  // Blocker pass: a start held by one or two movable blocks.
  for (int s : starts) {
    if (repair_counter() >= budget) return false;
    ++repair_counter();
    const Blockers found = state.blockers(block, s);
    // Starts closed by a limit belong to the pass above, and a start closed without a holder
    // offers nothing to evict.
    if (found.limited || found.blocks.empty() || found.blocks.size() > MAX_BLOCKERS) continue;
    if (immovable(found.blocks)) continue;
    // Suppose A takes a start from B and C, B finds a new one and C does not. The rollback then
    // removes B and A and puts C and B back where they were.
    const std::size_t mark = trail.size();
    for (int h : found.blocks) take(h);
    if (state.can_place(block, s)) {
      put(block, s);
      if (continue_chain(found.blocks)) return true;
    }
    rollback(mark);
  }
  return false;
}

std::int64_t Run::walk() {
  // Random walk with a memory of barred starts. Each step draws an unplaced block and puts it on a
  // free start, or on the start with the fewest blocks in the way, which become unplaced
  // themselves. The count may therefore rise on the way; the best timetable is kept and restored
  // at the end, so the gain returned is not negative.
  const Problem& p = *problem;
  const int n = p.periods_per_day();
  const std::int64_t start = state.unplaced();
  std::int64_t best = start;
  std::vector<int> best_assign = state.assign();
  std::unordered_map<std::int64_t, std::int64_t> tabu;  // block * slots + slot -> barred until
  const std::int64_t slot_count = p.slot_count();
  // Gives each pair of block and slot its own number: with 40 slots, block 3 at slot 7 is 127.
  auto tabu_key = [&](int block, int slot) { return static_cast<std::int64_t>(block) * slot_count + slot; };
  std::int64_t step = 0, last_improvement = 0;
  const std::int64_t budget = repair_limit;
  std::vector<int> pool;

  while (state.unplaced() > 0 && repair_counter() < budget) {
    if (step % CHECK_EVERY == 0 && should_stop()) break;
    // Ends the walk after too many steps without a new best.
    if (step - last_improvement > WALK_PATIENCE) break;
    ++step;
    ++repair_counter();
    // Pinned blocks are on the grid, so each unplaced block is movable and the pool is not empty
    // while the loop runs.
    pool.clear();
    for (int b : movable)
      if (state.assign(b) < 0) pool.push_back(b);
    const int block = pool[static_cast<std::size_t>(rng.below(pool.size()))];
    const BlockInfo& b = p.blocks[static_cast<std::size_t>(block)];

    if (const int s = first_free(block); s >= 0) {
      state.place(block, s);
    } else {
      std::size_t fewest = p.blocks.size();
      std::vector<std::pair<int, std::vector<int>>> options;
      for (int slot : slots(p.static_[static_cast<std::size_t>(block)])) {
        // The bar applies while its step lies ahead. It is read here alone: first_free() above may
        // still choose a barred start.
        if (const auto it = tabu.find(tabu_key(block, slot)); it != tabu.end() && it->second > step) continue;
        Blockers found = state.blockers(block, slot);
        std::vector<int>& holders = found.blocks;
        if (found.limited) {
          if (state.run_too_long(block, slot)) continue;
          const int day = slot / n;
          for (int t : b.teachers) {
            // Periods this teacher gets back once the holders leave. With a maximum of 5, 5
            // periods taught and a single-period holder, 5 - 1 + 1 = 5 fits and no further block
            // has to go.
            std::int64_t freed = 0;
            for (int h : holders) {
              const BlockInfo& hb = p.blocks[static_cast<std::size_t>(h)];
              if (contains(hb.teachers, t) && state.assign(h) / n == day) freed += hb.duration;
            }
            if (std::popcount(state.t_day(t, day)) - freed + b.duration <= p.max_periods_day[static_cast<std::size_t>(t)])
              continue;
            std::vector<int> extra;
            for (int v : day_blocks(state, t, day))
              if (!contains(holders, v)) extra.push_back(v);
            // Adds one random block of that teacher's day to those to be evicted. This draw
            // happens while the starts are being compared, so the order of starts and teachers is
            // part of what a seed means.
            if (!extra.empty()) holders.push_back(extra[static_cast<std::size_t>(rng.below(extra.size()))]);
          }
        }
        if (std::any_of(holders.begin(), holders.end(), [&](int h) { return state.pinned.count(h) > 0; })) continue;
        // A start with fewer blocks in the way discards the options so far; equal ones are
        // collected and one is drawn below.
        if (holders.size() < fewest) {
          fewest = holders.size();
          options.clear();
        }
        if (holders.size() == fewest) options.emplace_back(slot, std::move(holders));
      }
      if (options.empty()) continue;
      const auto& [slot, holders] = options[static_cast<std::size_t>(rng.below(options.size()))];
      std::vector<std::pair<int, int>> removed;
      for (int h : holders) removed.emplace_back(h, state.remove(h));
      if (state.can_place(block, slot)) {
        state.place(block, slot);
        // The evicted blocks are barred from their old starts for a while, so that they do not
        // push the new block straight out again.
        for (const auto& [h, old] : removed) tabu[tabu_key(h, old)] = step + TABU_STEPS;
      } else {
        // The evictions were not enough, perhaps because of a limit or a room. They are undone,
        // and this start is barred for the block so that another is tried.
        for (auto it = removed.rbegin(); it != removed.rend(); ++it) state.place(it->first, it->second);
        tabu[tabu_key(block, slot)] = step + TABU_STEPS;
      }
    }
    if (state.unplaced() < best) {
      best = state.unplaced();
      best_assign = state.assign();
      last_improvement = step;
    }
  }
  // The state is kept if it ends as good as the best, even if it is a different timetable from the
  // copy.
  if (state.unplaced() > best) restore(best_assign);
  trace().debug("walk: {} steps, unplaced {} at the start, best {}, {} at the end{}", step, start, best, state.unplaced(),
                step - last_improvement > WALK_PATIENCE ? " (patience spent)" : "");
  return start - best;
}

bool Run::put_first_free(int block) {
  const int s = first_free(block);
  if (s < 0) return false;
  put(block, s);
  return true;
}

// Looks for a start where the block's teachers are free, takes out the section's own blocks there
// and puts each on its first free start. This goes one level deep: displaced blocks do not evict
// others. On false the state is unchanged.
bool Run::clear_for(int block) {
  const Problem& p = *problem;
  const BlockInfo& b = p.blocks[static_cast<std::size_t>(block)];
  SlotMask busy;
  for (int t : b.teachers) busy |= state.t_occ(t);
  for (int s : slots(p.static_[static_cast<std::size_t>(block)])) {
    if (p.cover(block, s).intersects(busy)) continue;
    std::vector<int> occupants;
    for (int c = s; c < s + (b.duration == 2 ? 2 : 1); ++c) {
      // One two-period block may hold both cells, so it is listed once.
      const int holder = state.sec_who(b.section, c);
      if (holder >= 0 && !contains(occupants, holder)) occupants.push_back(holder);
    }
    std::sort(occupants.begin(), occupants.end());
    if (occupants.empty()) continue;
    if (std::any_of(occupants.begin(), occupants.end(), [&](int o) { return state.pinned.count(o) > 0; })) continue;
    const std::size_t mark = trail.size();
    for (int o : occupants) take(o);
    if (state.can_place(block, s)) {
      put(block, s);
      // Stops at the first displaced block without a free start; the rollback then undoes those
      // already moved along with the block itself.
      if (std::all_of(occupants.begin(), occupants.end(), [&](int o) { return put_first_free(o); })) return true;
    }
    rollback(mark);
  }
  return false;
}

// For each unplaced block, alternates between clear_for() and moving a random block of the same
// section to another free start, up to the given number of steps. The random moves keep the number
// of placed blocks, so each success lowers the unplaced count by one. Passes repeat as long as the
// last one placed something.
std::int64_t Run::section_walk(std::int64_t limit, std::int64_t steps) {
  const Problem& p = *problem;
  std::vector<std::vector<int>> mates_of(p.section_ids.size());
  // The mates include the block itself, so the list drawn from is not empty; drawing the block
  // itself just uses up a step.
  for (int b : movable) mates_of[static_cast<std::size_t>(p.blocks[static_cast<std::size_t>(b)].section)].push_back(b);
  std::int64_t rescued = 0;
  bool pass = true;
  while (pass && state.unplaced() > 0) {
    pass = false;
    std::vector<std::pair<int, int>> keyed;
    for (int b : movable)
      if (state.assign(b) < 0) keyed.emplace_back(state.domain(b).count(), b);
    std::sort(keyed.begin(), keyed.end());
    for (const auto& [key, block] : keyed) {
      if (state.assign(block) >= 0) continue;
      const auto& mates = mates_of[static_cast<std::size_t>(p.blocks[static_cast<std::size_t>(block)].section)];
      for (std::int64_t k = 0; k < steps; ++k) {
        if (repair_counter() >= limit || should_stop()) return rescued;
        ++repair_counter();
        trail.clear();
        if (clear_for(block)) {
          ++rescued;
          pass = true;
          break;
        }
        const int other = mates[static_cast<std::size_t>(rng.below(mates.size()))];
        const int old = state.assign(other);
        if (other == block || old < 0) continue;
        // Removed first so that its own periods do not close starts next to it. If no other start
        // is open, it goes back to the old one.
        state.remove(other);
        std::vector<int> free;
        for (int s : slots(state.domain(other)))
          if (s != old && !state.run_too_long(other, s)) free.push_back(s);
        state.place(other, free.empty() ? old : free[static_cast<std::size_t>(rng.below(free.size()))]);
      }
      progress(REPAIR, repair_counter());
    }
  }
  return rescued;
}

// ---- optimisation --------------------------------------------------------------------------------

void Run::revert(const Undo& undo) {
  // Takes back the last change of optimize(), whose shape shows in its size. Two values are a
  // block and its old start, -1 if it was unplaced; three are a block, the one it evicted and that
  // one's old start; four are two swapped blocks, each followed by its old start.
  const auto& v = undo.v;
  if (undo.size == 2) {
    state.remove(v[0]);
    if (v[1] >= 0) state.place(v[0], v[1]);
  } else if (undo.size == 3) {
    state.remove(v[0]);
    state.place(v[1], v[2]);
  } else {
    // Both blocks leave before either returns, because each stands on the other's old start.
    state.remove(v[0]);
    state.remove(v[2]);
    state.place(v[0], v[1]);
    state.place(v[2], v[3]);
  }
}

// The same undo as revert(), done on a copied assignment instead of the state. Order does not
// matter here, as a list of starts has no collisions.
void Run::unapply(std::vector<int>& assign, const Undo& undo) {
  const auto& v = undo.v;
  auto at = [&](int block) -> int& { return assign[static_cast<std::size_t>(block)]; };
  if (undo.size == 2) {
    at(v[0]) = v[1];
  } else if (undo.size == 3) {
    at(v[0]) = -1;
    at(v[1]) = v[2];
  } else {
    at(v[0]) = v[1];
    at(v[2]) = v[3];
  }
}

// Simulated annealing over the tracker's objective. Each iteration draws a roll and a movable
// block, then: a block on the shelf goes to a random legal start, or takes a random start of its
// static mask from the single movable block in its way; a placed block moves to another legal
// start (always when no other movable block shares its section and duration), or else swaps
// starts with such a partner. A change is kept when it does not worsen the objective, or with
// probability e^(-delta / T). The best timetable seen is kept as a lazily made copy and brought
// back at the end. The draws, their order and every comparison are part of what a seed means.
void Run::optimize() {
  const Problem& p = *problem;
  const std::int64_t budget = optimization_budget(config.max_opt_iters, static_cast<std::int64_t>(movable.size()));
  if (movable.empty() || budget <= 0) return;

  const std::size_t B = p.blocks.size();
  // Blocks of one section and duration can trade starts. The pointers in partners refer to lists
  // inside this map, so it must not change after they are set.
  std::map<std::pair<int, int>, std::vector<int>> groups;
  for (int b : movable) {
    const BlockInfo& info = p.blocks[static_cast<std::size_t>(b)];
    groups[{info.section, info.duration}].push_back(b);
  }
  static const std::vector<int> none;
  std::vector<const std::vector<int>*> partners(B, &none);
  // Noted once per block, so that blocks without a consecutive limit skip the run test in the
  // loop.
  std::vector<char> limited(B, 0);
  for (const BlockInfo& info : p.blocks) {
    const auto bi = static_cast<std::size_t>(info.index);
    if (const auto it = groups.find({info.section, info.duration}); it != groups.end()) partners[bi] = &it->second;
    limited[bi] = state.has_consecutive_limits(info.index) ? 1 : 0;
  }

  const scoring::ScoreTracker& score = state.score();
  double current = score.objective(state.unplaced());
  double best = current;
  std::vector<int> best_assign = state.assign();
  // True while the state is as good as the best. The copy is made when the search leaves that
  // point, not at each improvement.
  bool at_best = true;
  Cooling cooling(budget);
  std::int64_t iteration = 0;
  const auto count = static_cast<std::uint64_t>(movable.size());
  std::array<int, MAX_SLOTS> candidates;

  // The set slots of a mask in candidates, without those that make a run too long for a limited
  // block; answers their number.
  auto gather = [&](const SlotMask& mask, int block, bool filter) {
    int n = 0;
    mask.for_each([&](int s) {
      if (!filter || !state.run_too_long(block, s)) candidates[static_cast<std::size_t>(n++)] = s;
    });
    return n;
  };
  auto pick = [&](int n) { return candidates[static_cast<std::size_t>(rng.below(static_cast<std::uint64_t>(n)))]; };

  while (iteration < budget) {
    if (iteration % CHECK_EVERY == 0) {
      if (should_stop()) break;
      progress(OPTIMIZE, iteration);
    }
    const double temperature = cooling.at(iteration);
    ++iteration;
    // The roll is drawn before the block is known to be placed or not, so each iteration begins
    // with the same two draws.
    const double roll = rng.unit();
    const int block = movable[static_cast<std::size_t>(rng.below(count))];
    const auto bi = static_cast<std::size_t>(block);
    Undo undo;

    if (state.assign(block) < 0) {
      if (const int n = gather(state.domain(block), block, limited[bi] != 0); n > 0) {
        state.place(block, pick(n));
        undo = {{block, -1}, 2};
      } else {
        const int statics = gather(p.static_[bi], block, false);
        if (statics == 0) continue;
        const int slot = pick(statics);
        const Blockers found = state.blockers(block, slot);
        // One movable holder is all that a single undo record can describe, so starts with several
        // holders, a pinned one or a limit are passed over.
        if (found.limited || found.blocks.size() != 1 || state.pinned.count(found.blocks.front())) continue;
        const int evicted = found.blocks.front();
        const int old = state.remove(evicted);
        if (!state.can_place(block, slot)) {
          state.place(evicted, old);
          continue;
        }
        state.place(block, slot);
        undo = {{block, evicted, old}, 3};
      }
    } else if (const std::vector<int>& mates = *partners[bi]; roll < MOVE || mates.size() < 2) {
      // The block is off the grid while its domain is read, so its own periods do not close
      // overlapping starts: a two-period block at 4 may be offered 5. The old start is cleared so
      // that the move changes something.
      const int old = state.remove(block);
      SlotMask domain = state.domain(block);
      domain.reset(old);
      const int n = gather(domain, block, limited[bi] != 0);
      if (n == 0) {
        state.place(block, old);
        continue;
      }
      state.place(block, pick(n));
      undo = {{block, old}, 2};
    } else {
      const int other = mates[static_cast<std::size_t>(rng.below(mates.size()))];
      // The block itself may be drawn, since it is in its own list; the iteration then passes
      // without a change, as it does for an unplaced partner.
      if (other == block || state.assign(other) < 0 || state.assign(other) == state.assign(block)) continue;
      const int slot_a = state.remove(block);
      const int slot_b = state.remove(other);
      // The partner is tested with the block already on its new start, so a clash between the two
      // is seen.
      if (state.can_place(block, slot_b)) {
        state.place(block, slot_b);
        if (state.can_place(other, slot_a)) {
          state.place(other, slot_a);
          undo = {{block, slot_a, other, slot_b}, 4};
        } else {
          state.remove(block);
        }
      }
      // An empty record means the swap failed with both blocks off the grid, so both go back.
      if (undo.empty()) {
        state.place(block, slot_a);
        state.place(other, slot_b);
        continue;
      }
    }

    const double next = score.objective(state.unplaced());
    const double delta = next - current;
    bool accept = delta <= 0;
    if (!accept) {
      // Drawn just for a worse result, so the comparison above decides how many numbers are used.
      // With delta 2 and temperature 4 the chance is e^(-0.5), about 0.61.
      const double u = rng.unit();
      accept = u < det_math::exp(-delta / temperature);
    }
    if (!accept) {
      revert(undo);
      continue;
    }
    // The state already holds the worse change, so the best is a copy of it with that change taken
    // back. Further worse steps make no copy until a new best is reached.
    if (delta > 0 && at_best) {
      best_assign = state.assign();
      unapply(best_assign, undo);
    }
    current = next;
    if (next < best) {
      best = next;
      at_best = true;
    } else if (delta > 0) {
      // An equal step leaves the flag as it is, so at the best the last of several equal
      // timetables is the one kept.
      at_best = false;
    }
  }
  if (!at_best) restore(best_assign);
  iterations[OPTIMIZE] = iteration;
  log(LOG_INFO, "solver.log.optimized", {{"iterations", iteration}, {"quality", numbers::round_one(score.quality())}});
}

// ---- result --------------------------------------------------------------------------------------

Solution Run::solution() const {
  const Problem& p = *problem;
  Solution out;
  out.placements = state.placements();
  std::unordered_map<std::string, Origin> stored;
  // A placement that is still pinned keeps the origin it was stored with; others are marked as the
  // solver's.
  for (const auto& pl : p.initial) stored[pl->block_id] = pl->origin;
  for (auto& pl : out.placements) {
    const auto it = stored.find(pl.block_id);
    pl.origin = pl.pinned && it != stored.end() ? it->second : Origin::SOLVER;
  }
  for (const auto& b : p.blocks)
    if (state.assign(b.index) < 0)
      out.unplaced.push_back({b.id, b.lesson_id, p.section_ids[static_cast<std::size_t>(b.section)], b.subject_id,
                              b.duration, explain(b.index)});
  for (const auto& id : p.skipped) {
    // The lesson id is the part before the last '#': "L12#2" gives "L12". Without a '#' it stays
    // empty.
    const auto hash = id.rfind('#');
    out.unplaced.push_back({id, hash == std::string::npos ? "" : id.substr(0, hash), "", "", 0,
                            {Cause{std::string(REASON_INVALID_LESSON), "", 0, 0}}});
  }
  // Skipped lessons count in the total, so a school that has some cannot reach a complete result.
  out.total_blocks = static_cast<std::int64_t>(p.blocks.size() + p.skipped.size());
  const scoring::Score score = state.score().score(state.unplaced());
  out.quality = score.quality;
  out.penalties = score.penalties;
  out.maxima = score.maxima;
  out.conflicts = state.conflicts();
  out.gap_excess = score.gap_excess;
  out.seed = config.seed;
  out.iterations = iterations;
  out.seconds = seconds;
  out.elapsed = clock() - started;
  out.hard_violations = verify(problem, out.placements);
  // Where the clock cuts a run depends on the machine's speed, so the same seed may end elsewhere.
  out.reproducible = stopped != EVENT_TIMEOUT;
  out.cancelled = stopped == EVENT_CANCELLED;
  out.timed_out = stopped == EVENT_TIMEOUT;
  return out;
}

// ---- backend -------------------------------------------------------------------------------------

LocalSearchBackend::LocalSearchBackend(std::set<Phase> phases, Clock clock)
    : phases_(std::move(phases)), clock_(std::move(clock)) {}

Solution LocalSearchBackend::solve(const ProblemRef& problem, const SolverConfig& config, const Emit& emit,
                                   const CancelFlag& cancel) {
  // Between 1 and the maximum: unset, zero and negative values all give one attempt.
  const std::int64_t allowed =
      std::max<std::int64_t>(1, std::min<std::int64_t>(MAX_SOLVER_ATTEMPTS, config.attempts.value_or(1) == 0
                                                                                ? 1
                                                                                : config.attempts.value_or(1)));
  // Shared by all attempts, so the timeout covers the whole call and not each attempt.
  const double start = clock_();
  // The run behind the best result is kept, because the closing messages go out through it and
  // carry its attempt number.
  std::unique_ptr<Run> kept;
  Solution best;
  std::int64_t ran = 0;
  std::string cut_short;  // how a later attempt that was not kept stopped, if it did
  for (std::int64_t n = 1; n <= allowed; ++n) {
    // The wrapped sink refers to the caller's emit; the runs that hold it do not outlive this
    // function. With one attempt the events pass through unchanged.
    Emit sink = emit;
    if (allowed > 1)
      sink = [&emit, n, allowed, seed = config.seed](const SolverEvent& event) {
        SolverEvent copy = event;
        copy.attempt = n;
        copy.attempts = allowed;
        // An attempt draws its own seed from the run's; the log names the run's, the one a run
        // started again from repeats it all.
        if (copy.key == "solver.log.prepared") copy.params.set("seed", seed);
        if (emit) emit(copy);
      };
    SolverConfig attempt_config = config;
    // Consecutive seeds: a seed of 100 and three attempts give 100, 101 and 102.
    attempt_config.seed = config.seed + n - 1;
    auto run = std::make_unique<Run>(problem, attempt_config, sink, cancel, start, clock_);
    ran = n;
    if (n > 1) run->log(LOG_INFO, "solver.log.attempt", {{"attempt", n}, {"attempts", allowed}});
    for (Phase phase : {PREPARE, CONSTRUCT, REPAIR, OPTIMIZE}) {
      // Preparation runs whichever phases were chosen, since the others depend on it.
      if (phase != PREPARE && !phases_.count(phase)) continue;
      if (run->should_stop()) break;
      SolverEvent event{.kind = std::string(EVENT_PHASE)};
      event.phase = std::string(PHASES[phase]);
      if (run->emit) run->emit(event);
      const double phase_start = clock_();
      switch (phase) {
        case PREPARE: run->prepare(); break;
        case CONSTRUCT: run->construct(); break;
        case REPAIR: run->repair(); break;
        case OPTIMIZE: run->optimize(); break;
      }
      run->seconds[phase] = clock_() - phase_start;
    }
    Solution result = run->solution();
    // Worked out before the result is moved away below. Skipped lessons are listed as unplaced, so
    // a school with some runs through its attempts unless it is stopped.
    const bool finished = result.unplaced.empty() || !run->stopped.empty();
    // More placed blocks win, and quality decides between equal numbers: 118 placed at quality 60
    // beat 117 at 90. The comparison is strict, so on a full tie the earlier attempt stays.
    if (!kept || std::make_pair(result.placed(), result.quality) > std::make_pair(best.placed(), best.quality)) {
      result.attempt = n;
      best = std::move(result);
      kept = std::move(run);
    } else if (!run->stopped.empty()) {
      // A later attempt was cut short while an earlier complete one is kept: the same seed might
      // let that attempt finish and win next time, so the run does not repeat itself.
      cut_short = run->stopped;
    }
    if (finished) break;
  }
  // The attempt worked with its own seed; the result names the one given for the whole call, from
  // which the series of attempts can be repeated.
  best.seed = config.seed;
  best.attempts_run = ran;
  best.attempts_allowed = allowed;
  best.elapsed = clock_() - start;
  if (!cut_short.empty()) best.reproducible = false;

  Run& k = *kept;
  const auto limit = static_cast<std::int64_t>(config.timeout_s);
  // The count stays the one the attempts were told with; a run that ended before its last attempt
  // says why the others did not run.
  if (ran > 1) {
    Params kept_params{
        {"attempt", best.attempt}, {"attempts", allowed}, {"placed", best.placed()}, {"total", best.total_blocks}};
    std::string_view key = "solver.log.attempt_kept";
    if (ran < allowed) {
      key = best.unplaced.empty() ? "solver.log.attempt_kept_complete" : "solver.log.attempt_kept_stopped";
      kept_params.set("count", allowed - ran);
    }
    k.log(LOG_INFO, key, std::move(kept_params));
  }
  // How the kept attempt stopped comes first; if it ran to its end, the message is about a later
  // attempt that was cut short.
  if (best.timed_out) k.log(LOG_WARN, "solver.log.timeout", {{"seconds", limit}});
  else if (best.cancelled) k.log(LOG_WARN, "solver.log.cancelled");
  else if (cut_short == EVENT_TIMEOUT) k.log(LOG_WARN, "solver.log.attempt_timeout", {{"attempt", ran}, {"seconds", limit}});
  else if (cut_short == EVENT_CANCELLED) k.log(LOG_WARN, "solver.log.attempt_cancelled", {{"attempt", ran}});
  for (const auto& u : best.unplaced)
    for (std::size_t i = 0; i < u.causes.size(); ++i) {
      const Cause& c = u.causes[i];
      // The first cause is the most frequent one and is logged as an error, the others as
      // warnings.
      k.log(i == 0 ? LOG_ERROR : LOG_WARN, c.key(),
            {{"block", u.block_id}, {"section", u.section_id}, {"subject", u.subject_id}, {"resource", c.resource},
             {"count", c.count}, {"total", c.total}});
    }
  // For gaps of a section, the conflict's teacher_id is passed on as the section.
  for (const auto& c : best.conflicts)
    k.log(LOG_CONFLICT, "solver.log." + c.kind,
          {{"day_key", "day." + c.day}, {"count", c.gaps}, {"gaps", c.gaps}, {"maximum", c.maximum},
           {c.kind == constraints::GAPS_SECTION ? "section" : "teacher", c.teacher_id}});
  k.log(best.unplaced.empty() ? LOG_OK : LOG_WARN, "solver.log.finished",
        {{"placed", best.placed()}, {"total", best.total_blocks}, {"quality", numbers::round_one(best.quality)},
         {"seconds", numbers::round_one(best.elapsed)}});
  return best;
}

// Unset and zero both mean the default number of attempts.
std::int64_t attempts_of(const SchoolData& data) {
  const auto& a = data.config.solver_attempts;
  return a && *a != 0 ? *a : DEFAULT_SOLVER_ATTEMPTS;
}

Solution solve(const SchoolData& data, SolverConfig config, const Emit& emit, const CancelFlag* cancel,
               SolverBackend* backend) {
  // Weights and attempts already set by the caller take precedence over the school's own.
  if (!config.weights) config.weights = data.meta.soft_weights;
  if (!config.attempts) config.attempts = attempts_of(data);
  // Taken from the same data the problem is built from, so apply_solution() can later tell whether
  // the school has changed.
  std::string input_hash = input_hash::compute_input_hash(data);
  const ProblemRef problem = problem::build_problem(data);
  // Used when the caller gives no flag; it lives until this function returns and is not set here.
  CancelFlag never{false};
  LocalSearchBackend fallback;
  SolverBackend& use = backend ? *backend : fallback;
  Solution out = use.solve(problem, config, emit ? emit : Emit([](const SolverEvent&) {}), cancel ? *cancel : never);
  out.input_hash = std::move(input_hash);
  return out;
}

// ---- writing a result into the school data -----------------------------------------------------

void apply_solution(SchoolData& data, const Solution& solution, const std::string& solved_at,
                    const std::vector<Ref<Placement>>* records) {
  // Logs the reason and throws, so nothing after a refusal runs. Both checks come before the first
  // write, and a refused result leaves the data as it was.
  const auto refuse = [](std::string key, Params params, const std::string& why) {
    logging::get("core.solver")->error("Solution not applied: {}", why);
    throw SolutionRejected(std::move(key), std::move(params));
  };
  if (solution.hard_violations > 0)
    refuse("solver.apply.hard_violations", {{"count", solution.hard_violations}},
           std::to_string(solution.hard_violations) + " placements break hard rules");
  const std::string current = input_hash::compute_input_hash(data);
  if (solution.input_hash != current)
    refuse("solver.apply.input_changed", {},
           solution.input_hash.empty() ? "the result carries no input hash"
                                       : "the school changed since the run started");

  // The caller's own records are used if their number matches, otherwise new ones are made. Just
  // the number is compared, so the caller has to pass records that belong to this solution.
  if (records != nullptr && records->size() == solution.placements.size()) {
    data.placements = *records;
  } else {
    std::vector<Ref<Placement>> placements;
    placements.reserve(solution.placements.size());
    for (const Placement& p : solution.placements) placements.push_back(make_ref(p));
    data.placements = std::move(placements);
  }
  data.meta.seed = solution.seed;
  // Computed again after the placements and the seed are written, so the stored hash describes the
  // data as it now stands.
  data.meta.input_hash = input_hash::compute_input_hash(data);
  data.meta.solved_at = solved_at;
  data.meta.quality_score = numbers::round_one(solution.quality);
}

}  // namespace core::solver
