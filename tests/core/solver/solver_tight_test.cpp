// The solver's construction and repair on generated schools without slack, checked move for move
// against a plain model of their rules written out below: the model works on a second attempt of
// the same seed, with nothing of the solver but the schedule state's questions and the trail
// operations, and must leave the same timetable, the same counters and the generator at the same
// point, and write the same trail of figures as the solver's debug lines (per construction, chain
// depth, walk and section-walk cycle). The model also counts which of its branches ran, so the tests can show that the schools
// reach backtracking, commits, ejections, walks and restores.
#include "core/solver/solver.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <map>
#include <optional>
#include <set>
#include <tuple>

#include <spdlog/fmt/fmt.h>

#include "core/base/logging.hpp"
#include "core/samples/sample_tight.hpp"
#include "core/solver/constraints.hpp"

namespace solver_tight_test {

using namespace core;
namespace sv = core::solver;
namespace st = core::sample_tight;
using constraints::ScheduleState;

// ---- the model -----------------------------------------------------------------------------------

struct Branches {
  // Each counter goes up at the branch of the model it stands for, and compare_all hands one
  // instance to all its cases, so a count is a total over the list of schools. Two_over counts
  // starts that chain skips because more than one teacher would pass the day limit.
  int backtracks = 0, commits_to_wiping = 0, given_up = 0, budget_ends = 0, best_restored = 0;
  int direct = 0, teacher_day_tries = 0, two_over = 0, blocker_tries = 0, deep_successes = 0;
  int walk_extra_draws = 0, walk_refused = 0, walk_evictions = 0, cleared = 0, mate_moves = 0;
  int cycles = 0, snapshot_restored = 0;
};

// The slots come out in ascending order. First_free relies on that to return the lowest start, and
// the random picks rely on it too, since a draw is an index into a list built in this order.
std::vector<int> bits(const SlotMask& mask) {
  std::vector<int> out;
  for (int s = 0; s < SlotMask::BITS; ++s)
    if (mask.test(s)) out.push_back(s);
  return out;
}

// Works directly on the run it is given: it changes that run's schedule state, trail, generator
// and iteration counters. The run must therefore be prepared before construct is called and must
// outlive the model. The order of generator draws is part of the result, because the tests compare
// the generator's state, so a draw may not be added, dropped or moved.
class Model {
 public:
  Model(sv::Run& run, Branches& seen) : r_(run), p_(*run.problem), st_(run.state), seen_(seen) {}

  // The figures of each stage, in the words of the solver's debug lines.
  std::vector<std::string> lines;

  int live(int block) const { return st_.domain(block).count(); }
  int placed() const { return static_cast<int>(p_.blocks.size()) - st_.unplaced(); }
  std::int64_t& counter() { return r_.iterations[sv::REPAIR]; }

  // Every movable block placed somewhere goes out, then every block the assignment places goes there.
  void back_to(const std::vector<int>& assignment) {
    // All blocks leave before any returns. Moving them one at a time could put a block on a slot
    // that another block still holds on its way to a different place.
    for (int b : r_.movable)
      if (st_.assign(b) >= 0) st_.remove(b);
    for (int b : r_.movable)
      if (assignment[static_cast<std::size_t>(b)] >= 0) st_.place(b, assignment[static_cast<std::size_t>(b)]);
  }
  // The live domain does not cover the limits on consecutive periods, so each start is also asked
  // about its run. Answers -1 when no start passes both checks.
  int first_free(int block) const {
    for (int s : bits(st_.domain(block)))
      if (!st_.run_too_long(block, s)) return s;
    return -1;
  }
  void put(int block, int slot) {
    // A trail entry holds the block and the slot it had before the change; -1 says it was out, so
    // undoing the entry means removing the block.
    st_.place(block, slot);
    r_.trail.push_back({block, -1});
  }
  void take(int block) { r_.trail.push_back({block, st_.remove(block)}); }
  void rollback(std::size_t mark) {
    // Undoes the newest change first. If A is taken from slot 5 and B is put there, the trail
    // reads {A, 5}, {B, -1}: B has to leave before A can go back. Entries below the mark belong to
    // callers and stay.
    while (r_.trail.size() > mark) {
      const auto [block, slot] = r_.trail.back();
      r_.trail.pop_back();
      if (slot < 0) st_.remove(block);
      else st_.place(block, slot);
    }
  }

  // Greedy construction: fewest live starts first, values by fewest starts taken from pending
  // neighbours, chronological backtracking, a failure limit per block, a node budget, the best
  // placed count kept and brought back.
  void construct() {
    const std::size_t n = p_.blocks.size();
    std::vector<int> order;
    for (int b : r_.movable)
      if (st_.assign(b) < 0) order.push_back(b);
    // Longer blocks come first, then those with more neighbours. The index as last part makes the
    // order total. This order later settles ties between blocks with equally few live starts.
    auto key = [&](int b) {
      return std::make_tuple(-p_.blocks[static_cast<std::size_t>(b)].duration,
                             -static_cast<long>(p_.neighbours[static_cast<std::size_t>(b)].size()), b);
    };
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return key(a) < key(b); });
    std::vector<bool> pending(n, false);
    std::vector<int> size(n, 0), fails(n, 0);
    // The size table caches live counts. It is kept up to date only for pending blocks, through
    // refresh after each placement or removal of a neighbour.
    for (int b : order) pending[static_cast<std::size_t>(b)] = true, size[static_cast<std::size_t>(b)] = live(b);
    struct Entry {
      int block;
      // The clean starts in the order they are tried; position points at the one the block
      // currently sits on.
      std::vector<int> values;
      std::size_t position;
    };
    std::vector<Entry> stack;
    std::int64_t nodes = 0;
    int best_placed = placed();
    std::optional<std::vector<int>> best;
    // True while the best count has been reached but its timetable not yet copied. The copy waits
    // until the first removal, so a climb from 0 to 90 placed blocks without a step back copies
    // nothing, and the first take_c then copies once.
    bool dirty = false;

    auto refresh = [&](int b) {
      for (int m : p_.neighbours[static_cast<std::size_t>(b)])
        if (pending[static_cast<std::size_t>(m)]) size[static_cast<std::size_t>(m)] = live(m);
    };
    auto put_c = [&](int b, int s) {
      st_.place(b, s);
      pending[static_cast<std::size_t>(b)] = false;
      refresh(b);
      // Each placement costs a node, including the next value tried in a backtrack. The trial
      // placements in the values lambda go past this function and cost none.
      ++nodes;
      if (placed() > best_placed) best_placed = placed(), dirty = true;
    };
    auto take_c = [&](int b) {
      // Must come before the removal, as this is the last moment at which the best timetable still
      // stands.
      if (dirty && placed() == best_placed) best = st_.assign(), dirty = false;
      st_.remove(b);
      pending[static_cast<std::size_t>(b)] = true;
      size[static_cast<std::size_t>(b)] = live(b);
      refresh(b);
    };
    // Takes blocks out from the newest back until one has another value. With values {3, 7} and
    // position 0, the block leaves 3 and goes to 7. Blocks that run out of values stay pending and
    // can be selected again. Everything placed after the top entry is already out by then, so its
    // remaining values still fit the timetable they were computed for.
    auto backtrack = [&] {
      ++seen_.backtracks;
      while (!stack.empty()) {
        Entry& top = stack.back();
        take_c(top.block);
        if (++top.position < top.values.size()) {
          put_c(top.block, top.values[top.position]);
          return true;
        }
        stack.pop_back();
      }
      return false;
    };
    auto values = [&](int b) {
      std::vector<int> candidates = bits(st_.domain(b));
      if (st_.has_consecutive_limits(b))
        candidates.erase(std::remove_if(candidates.begin(), candidates.end(),
                                        [&](int s) { return st_.run_too_long(b, s); }),
                         candidates.end());
      std::vector<int> watched;
      for (int m : p_.neighbours[static_cast<std::size_t>(b)])
        if (pending[static_cast<std::size_t>(m)]) watched.push_back(m);
      // The tuples are laid out for plain sorting: fewest starts removed, then the random draw,
      // then the slot. Wiping starts put the number of wiped neighbours in front.
      std::vector<std::tuple<long, double, int>> clean;
      std::vector<std::tuple<long, long, double, int>> wiping;
      for (int s : candidates) {
        // Each candidate is really placed and taken out again, and the live counts read in
        // between. If two pending neighbours fall from 4 to 3 and from 2 to 0, removed is 1 + 2 =
        // 3 and wiped is 1, so the start goes to the wiping list.
        st_.place(b, s);
        long removed = 0, wiped = 0;
        for (int m : watched) {
          const int left = live(m), before = size[static_cast<std::size_t>(m)];
          removed += before - left;
          // A neighbour that had no live start beforehand is not held against this candidate.
          if (left == 0 && before > 0) ++wiped;
        }
        st_.remove(b);
        // One draw for each candidate, in ascending slot order and whether or not a tie needs it.
        // Drawing only on ties would shift every later random choice.
        const double draw = r_.rng.unit();
        if (wiped > 0) wiping.emplace_back(wiped, removed, draw, s);
        else clean.emplace_back(removed, draw, s);
      }
      std::sort(clean.begin(), clean.end());
      std::sort(wiping.begin(), wiping.end());
      std::pair<std::vector<int>, std::vector<int>> out;
      for (const auto& c : clean) out.first.push_back(std::get<2>(c));
      for (const auto& w : wiping) out.second.push_back(std::get<3>(w));
      return out;
    };

    while (nodes < r_.config.max_nodes) {
      if (nodes % 200 == 0 && r_.should_stop()) break;
      int selected = -1, smallest = 1 << 30;
      for (int b : order) {
        // The comparison with >= keeps the earlier block of the sorted order when two have the
        // same number of live starts.
        if (!pending[static_cast<std::size_t>(b)] || size[static_cast<std::size_t>(b)] >= smallest) continue;
        selected = b;
        smallest = size[static_cast<std::size_t>(b)];
        if (smallest == 0) break;
      }
      if (selected < 0) break;
      std::vector<int> clean, wiping;
      // A block without live starts leaves both lists empty and goes straight to the dead-end
      // handling below, without any draw.
      if (smallest > 0) std::tie(clean, wiping) = values(selected);
      if (!clean.empty()) {
        // Only the clean starts go on the stack. Backtracking therefore never tries a start that
        // would leave a neighbour without any.
        stack.push_back({selected, clean, 0});
        put_c(selected, clean.front());
        continue;
      }
      // Dead ends are counted per block. Up to FAIL_LIMIT of them lead to a step back; after that,
      // or when the whole stack is used up without another value, the search commits. The short
      // circuit matters: past the limit, backtrack must not run, as it changes the timetable.
      if (++fails[static_cast<std::size_t>(selected)] <= sv::FAIL_LIMIT && backtrack()) continue;
      // Clearing the stack makes the placements so far final, so no later backtrack can undo them.
      stack.clear();
      if (!wiping.empty()) {
        ++seen_.commits_to_wiping;
        put_c(selected, wiping.front());
      } else {
        // No longer pending only means that construction ignores the block from here on. Repair
        // collects its work by looking for unassigned blocks and picks it up again.
        pending[static_cast<std::size_t>(selected)] = false;
        ++seen_.given_up;
      }
      // Blocks left without a live start by the commit are dropped at once. Otherwise they would
      // be selected next, with size 0, and cause a new dead end each time.
      for (int b : order)
        if (pending[static_cast<std::size_t>(b)] && size[static_cast<std::size_t>(b)] == 0)
          pending[static_cast<std::size_t>(b)] = false, ++seen_.given_up;
    }
    if (nodes >= r_.config.max_nodes) ++seen_.budget_ends;
    const int reached = placed();
    // A best timetable that was never copied needs no restore: without a removal after the best
    // count was reached, the end is still that timetable.
    const bool restored = best && reached < best_placed;
    if (restored) {
      ++seen_.best_restored;
      back_to(*best);
    }
    r_.iterations[sv::CONSTRUCT] = nodes;
    int given_up = 0, waiting = 0;
    // The pending flags are those from the end of the search, also after a restore. A block that
    // was placed at the end but is missing in the best timetable counts as given up.
    for (int b : order)
      if (st_.assign(b) < 0) ++(pending[static_cast<std::size_t>(b)] ? waiting : given_up);
    lines.push_back(fmt::format("construct: nodes {} of {}, placed {} at the end, best {}{}, given up {}, still pending {}",
                                nodes, r_.config.max_nodes, reached, best_placed, restored ? " (restored)" : "",
                                given_up, waiting));
  }

  // Ejection chains by iterative deepening, one walk, then section-walk cycles kept only when
  // they lowered the unplaced count. Answers the rescued count of the closing log line.
  std::int64_t repair() {
    // The order, fewest live starts first and then by index, is fixed here for all depths. Chains
    // change the live counts, but the list is not sorted again.
    std::vector<std::pair<int, int>> keyed;
    for (int b : r_.movable)
      if (st_.assign(b) < 0) keyed.emplace_back(live(b), b);
    // The -1 tells compare that repair had nothing to do, in which case the solver must not have
    // logged a repaired event. A result of 0 means it tried and placed nothing.
    if (keyed.empty()) return -1;
    std::sort(keyed.begin(), keyed.end());
    std::int64_t rescued = 0;
    r_.trail.clear();
    // All chain depths together share a fifth of the repair limit: with a limit of 12000, chains
    // stop once the counter reaches 2400. The rest is left to the walks.
    const std::int64_t budget = r_.repair_limit / 5;
    for (int depth = 1; depth <= sv::REPAIR_DEPTH; ++depth) {
      int tried = 0, found = 0;
      for (const auto& [size, b] : keyed) {
        if (counter() >= budget || r_.should_stop()) break;
        if (st_.assign(b) >= 0) continue;
        // A successful chain is final, so its entries are dropped before the next block starts.
        r_.trail.clear();
        ++tried;
        // The block itself is locked from the start. A chain succeeds only when every block it
        // ejected has a place again, so each success lowers the unplaced count by exactly one.
        if (chain(b, {b}, depth)) ++rescued, ++found;
      }
      lines.push_back(fmt::format("repair: chains of depth {}: {} tried, {} placed, steps {} of {}, unplaced {}", depth,
                                  tried, found, counter(), budget, st_.unplaced()));
      if (st_.unplaced() == 0) break;
    }
    if (st_.unplaced() > 0 && r_.stopped.empty()) {
      const std::int64_t found = walk();
      rescued += found;
      lines.push_back(fmt::format("repair: first walk placed {}, steps {} of {}, unplaced {}", found, counter(),
                                  r_.repair_limit, st_.unplaced()));
    }
    // Taken after the chains and the first walk, so their gains survive even if all the cycles
    // below are thrown away.
    const std::vector<int> snapshot = st_.assign();
    const int snapshot_count = st_.unplaced();
    const Rng::State generator = r_.rng.state();
    std::int64_t length = sv::SECTION_STEPS;
    int stale = 0, cycles = 0;
    while (st_.unplaced() > 0 && r_.stopped.empty() && counter() < r_.repair_limit) {
      ++seen_.cycles, ++cycles;
      const int before = st_.unplaced();
      const std::int64_t by_section = section_walk(r_.repair_limit, length);
      const std::int64_t by_walk = st_.unplaced() > 0 && r_.stopped.empty() ? walk() : 0;
      rescued += by_section + by_walk;
      lines.push_back(fmt::format("repair: cycle of {} section steps placed {}, its walk {}, steps {} of {}, unplaced {} (was {})",
                                  length, by_section, by_walk, counter(), r_.repair_limit, st_.unplaced(), before));
      if (st_.unplaced() < before) {
        stale = 0;
        continue;
      }
      ++stale;
      // A cycle without gain doubles the length, and three in a row end the loop, so the last
      // attempts run with L, 2L and 4L steps. A gain resets the stale count but not the length.
      length *= 2;
      if (stale == 3) break;
    }
    // Ending with the same count is not enough to keep the cycles' timetable; it must be lower. A
    // snapshot that was already complete needs no restore.
    if (st_.unplaced() >= snapshot_count && snapshot_count != 0) {
      if (cycles > 0) ++seen_.snapshot_restored;
      lines.push_back(fmt::format("repair: cycles ended with {} unplaced against {} before them: timetable and generator restored",
                                  st_.unplaced(), snapshot_count));
      // Takes the cycles' net effect out of the count. It has to stand before back_to, which
      // changes the unplaced count that it reads.
      rescued -= snapshot_count - st_.unplaced();
      back_to(snapshot);
      // Later draws continue as if the cycles had never run. The step counter is not set back, so
      // the steps they used stay spent.
      r_.rng.restore(generator);
    }
    return rescued;
  }

  bool any_immovable(const std::vector<int>& blocks, const std::set<int>& locked) const {
    for (int b : blocks)
      if (st_.pinned.count(b) || locked.count(b)) return true;
    return false;
  }

  // Places the block on a free start, or ejects others and finds places for them by calling itself
  // with one depth less. At depth 0 only a free start counts, so depth 2 allows an ejected block
  // to eject another, which must then fit directly. Locked holds the blocks already handled
  // further up, which keeps a chain from ejecting them again. On false, the timetable and the
  // trail are as they were at the call.
  bool chain(int block, const std::set<int>& locked, int depth) {
    if (const int s = first_free(block); s >= 0) {
      ++seen_.direct;
      put(block, s);
      return true;
    }
    if (depth <= 0) return false;
    const std::int64_t budget = r_.repair_limit / 5;
    const auto& info = p_.blocks[static_cast<std::size_t>(block)];
    const int n = p_.periods_per_day();
    // Places the evicted blocks one after another and gives up at the first that fails. What was
    // placed until then stays on the trail, and the caller's rollback removes it.
    auto deeper = [&](const std::vector<int>& evicted) {
      std::set<int> more = locked;
      more.insert(block);
      for (int e : evicted)
        if (!chain(e, more, depth - 1)) return false;
      if (depth > 1) ++seen_.deep_successes;
      return true;
    };
    const std::vector<int> starts = bits(p_.static_[static_cast<std::size_t>(block)]);
    // First pass: starts where a limit stands in the way, not just other blocks. It handles only
    // the case of a single teacher over the day's maximum, by ejecting one more of that teacher's
    // blocks from the same day.
    for (int s : starts) {
      const auto found = st_.blockers(block, s);
      if (!found.limited || found.blocks.size() > 1 || st_.run_too_long(block, s)) continue;
      if (any_immovable(found.blocks, locked)) continue;
      const int day = s / n;
      std::vector<int> over;
      // With 5 periods already taught that day, a block of 2 and a maximum of 6, the sum of 7 puts
      // the teacher over.
      for (int t : info.teachers)
        if (std::popcount(st_.t_day(t, day)) + info.duration > p_.max_periods_day[static_cast<std::size_t>(t)])
          over.push_back(t);
      if (over.size() > 1) ++seen_.two_over;
      if (over.size() != 1) continue;
      // A block covering two periods shows up in two cells; the set lists it once and fixes the
      // order of trial by block index.
      std::set<int> victims;
      for (int c = day * n; c < day * n + n; ++c)
        if (st_.t_who(over[0], c) >= 0) victims.insert(st_.t_who(over[0], c));
      for (int v : victims) {
        // A holder of the start is taken out anyway and must not be taken a second time as the
        // victim.
        if (st_.pinned.count(v) || locked.count(v) ||
            std::find(found.blocks.begin(), found.blocks.end(), v) != found.blocks.end())
          continue;
        if (counter() >= budget) return false;
        ++counter();
        ++seen_.teacher_day_tries;
        const std::size_t mark = r_.trail.size();
        for (int h : found.blocks) take(h);
        take(v);
        // One victim may not free enough. With 6 periods taught, a block of 2 and a maximum of 6,
        // ejecting a single period still leaves 7, and the try is rolled back.
        if (st_.can_place(block, s)) {
          put(block, s);
          std::vector<int> evicted = found.blocks;
          evicted.push_back(v);
          if (deeper(evicted)) return true;
        }
        rollback(mark);
      }
    }
    // Second pass: starts that only other blocks stand in the way of. Here each start costs a step
    // even if it is then skipped, while the first pass pays only for each victim tried. The
    // counters must match, so the place of the increment matters.
    for (int s : starts) {
      if (counter() >= budget) return false;
      ++counter();
      const auto found = st_.blockers(block, s);
      if (found.limited || found.blocks.empty() || found.blocks.size() > sv::MAX_BLOCKERS) continue;
      if (any_immovable(found.blocks, locked)) continue;
      ++seen_.blocker_tries;
      const std::size_t mark = r_.trail.size();
      for (int h : found.blocks) take(h);
      if (st_.can_place(block, s)) {
        put(block, s);
        if (deeper(found.blocks)) return true;
      }
      rollback(mark);
    }
    return false;
  }

  // Tabu walk: each step picks a random unplaced block and places it, if need be by evicting the
  // fewest others, which join the unplaced ones. The count may rise on the way; with one eviction
  // it stays the same, with three it grows by two. The best timetable seen is what remains, so the
  // result is never negative.
  std::int64_t walk() {
    const int n = p_.periods_per_day();
    const int start = st_.unplaced();
    int best = start;
    std::vector<int> best_assign = st_.assign();
    // Maps a block and a start to the step at which the start opens again. An entry made at step
    // 10 bars it until step 10 + TABU_STEPS, when it is allowed once more. Direct placements
    // through first_free do not consult it.
    std::map<std::pair<int, int>, std::int64_t> tabu;
    std::int64_t step = 0, improved = 0;
    const std::int64_t budget = r_.repair_limit;
    while (st_.unplaced() > 0 && counter() < budget) {
      if (step % sv::CHECK_EVERY == 0 && r_.should_stop()) break;
      if (step - improved > sv::WALK_PATIENCE) break;
      ++step;
      ++counter();
      std::vector<int> pool;
      for (int b : r_.movable)
        if (st_.assign(b) < 0) pool.push_back(b);
      const int block = pool[static_cast<std::size_t>(r_.rng.below(pool.size()))];
      const auto& info = p_.blocks[static_cast<std::size_t>(block)];
      if (const int s = first_free(block); s >= 0) {
        st_.place(block, s);
      } else {
        std::size_t fewest = p_.blocks.size();
        std::vector<std::pair<int, std::vector<int>>> options;
        for (int s : bits(p_.static_[static_cast<std::size_t>(block)])) {
          if (auto it = tabu.find({block, s}); it != tabu.end() && it->second > step) continue;
          auto found = st_.blockers(block, s);
          std::vector<int> holders = found.blocks;
          if (found.limited) {
            // The extra evictions below aim at the day's total only, so a start that makes a run
            // too long is skipped.
            if (st_.run_too_long(block, s)) continue;
            const int day = s / n;
            for (int t : info.teachers) {
              // Counts the periods this teacher already gains on that day from the holders to be
              // evicted. With 6 taught, 1 freed, a block of 2 and a maximum of 6, the sum is 7 and
              // one more block has to go.
              std::int64_t freed = 0;
              for (int h : holders) {
                const auto& hb = p_.blocks[static_cast<std::size_t>(h)];
                if (std::find(hb.teachers.begin(), hb.teachers.end(), t) != hb.teachers.end() &&
                    st_.assign(h) / n == day)
                  freed += hb.duration;
              }
              if (std::popcount(st_.t_day(t, day)) - freed + info.duration <= p_.max_periods_day[static_cast<std::size_t>(t)])
                continue;
              std::set<int> extra;
              for (int c = day * n; c < day * n + n; ++c) {
                const int v = st_.t_who(t, c);
                if (v >= 0 && std::find(holders.begin(), holders.end(), v) == holders.end()) extra.insert(v);
              }
              if (extra.empty()) continue;
              ++seen_.walk_extra_draws;
              // Drawn while the starts are still being scanned, so the draw is used up even if
              // this start is discarded below for a pinned holder or for too many evictions. The
              // extra holder also counts for the next teacher in the loop.
              holders.push_back(*std::next(extra.begin(), static_cast<long>(r_.rng.below(extra.size()))));
            }
          }
          if (std::any_of(holders.begin(), holders.end(), [&](int h) { return st_.pinned.count(h) > 0; })) continue;
          // A smaller number of evictions throws out all options so far. Starts needing 2, 1, 1
          // and 3 evictions leave the two with one.
          if (holders.size() < fewest) fewest = holders.size(), options.clear();
          if (holders.size() == fewest) options.emplace_back(s, holders);
        }
        if (options.empty()) continue;
        const auto [slot, holders] = options[static_cast<std::size_t>(r_.rng.below(options.size()))];
        std::vector<std::pair<int, int>> out;
        for (int h : holders) out.emplace_back(h, st_.remove(h));
        if (st_.can_place(block, slot)) {
          ++seen_.walk_evictions;
          st_.place(block, slot);
          // Bars the evicted blocks from the slots they just lost; otherwise the next steps could
          // simply swap the same blocks back and forth.
          for (const auto& [h, old] : out) tabu[{h, old}] = step + sv::TABU_STEPS;
        } else {
          ++seen_.walk_refused;
          // Puts the holders back in reverse order and bars the start itself, so the walk does not
          // run into the same refusal right away.
          for (auto it = out.rbegin(); it != out.rend(); ++it) st_.place(it->first, it->second);
          tabu[{block, slot}] = step + sv::TABU_STEPS;
        }
      }
      if (st_.unplaced() < best) best = st_.unplaced(), best_assign = st_.assign(), improved = step;
    }
    if (st_.unplaced() > best) back_to(best_assign);
    lines.push_back(fmt::format("walk: {} steps, unplaced {} at the start, best {}, {} at the end{}", step, start, best,
                                st_.unplaced(), step - improved > sv::WALK_PATIENCE ? " (patience spent)" : ""));
    return start - best;
  }

  bool put_first_free(int block) {
    const int s = first_free(block);
    if (s < 0) return false;
    put(block, s);
    return true;
  }

  // Makes room within the block's own section: the section's blocks at a start are taken out, the
  // block goes in, and each of them must then find a free start without further ejections. Either
  // all of this succeeds or the rollback leaves the timetable unchanged.
  bool clear_for(int block) {
    const auto& info = p_.blocks[static_cast<std::size_t>(block)];
    SlotMask busy;
    for (int t : info.teachers) busy |= st_.t_occ(t);
    for (int s : bits(p_.static_[static_cast<std::size_t>(block)])) {
      // Only the section's own blocks are moved away here, so a start where one of the block's
      // teachers is busy cannot be won.
      if (p_.cover(block, s).intersects(busy)) continue;
      std::set<int> mates;
      for (int c = s; c < s + info.duration; ++c)
        if (st_.sec_who(info.section, c) >= 0) mates.insert(st_.sec_who(info.section, c));
      if (mates.empty() || std::any_of(mates.begin(), mates.end(), [&](int m) { return st_.pinned.count(m) > 0; }))
        continue;
      const std::size_t mark = r_.trail.size();
      for (int m : mates) take(m);
      if (st_.can_place(block, s)) {
        put(block, s);
        bool all = true;
        // The order counts: each mate takes its lowest free start, which may be the one a later
        // mate needed.
        for (int m : mates)
          if (!put_first_free(m)) {
            all = false;
            break;
          }
        if (all) {
          ++seen_.cleared;
          return true;
        }
      }
      rollback(mark);
    }
    return false;
  }

  // For each unplaced block, tries clear_for up to the given number of times and moves one random
  // block of the same section between tries, so that the next try meets a different arrangement.
  // These moves never change the unplaced count and stay in place even if the block is not
  // rescued.
  std::int64_t section_walk(std::int64_t limit, std::int64_t steps) {
    std::map<int, std::vector<int>> index;
    for (int b : r_.movable) index[p_.blocks[static_cast<std::size_t>(b)].section].push_back(b);
    std::int64_t rescued = 0;
    // Any rescue leads to another pass, with the live counts read afresh, because the timetable
    // has changed for the blocks still out.
    bool again = true;
    while (again && st_.unplaced() > 0) {
      again = false;
      std::vector<std::pair<int, int>> order;
      for (int b : r_.movable)
        if (st_.assign(b) < 0) order.emplace_back(live(b), b);
      std::sort(order.begin(), order.end());
      for (const auto& [size, block] : order) {
        if (st_.assign(block) >= 0) continue;
        const auto& mates = index[p_.blocks[static_cast<std::size_t>(block)].section];
        for (std::int64_t k = 0; k < steps; ++k) {
          if (counter() >= limit || r_.should_stop()) return rescued;
          ++counter();
          // The random moves below bypass the trail, so entries from before them could no longer
          // be undone correctly.
          r_.trail.clear();
          if (clear_for(block)) {
            ++rescued;
            again = true;
            break;
          }
          const int other = mates[static_cast<std::size_t>(r_.rng.below(mates.size()))];
          const int old = st_.assign(other);
          // The draw may hit the block itself or an unplaced mate. The step is then spent without
          // a move, but the draw has been made.
          if (other == block || old < 0) continue;
          st_.remove(other);
          std::vector<int> free;
          // Read after the removal, so the block's own old slot could appear among the starts; it
          // is left out to make the move a real one.
          for (int s : bits(st_.domain(other)))
            if (s != old && !st_.run_too_long(other, s)) free.push_back(s);
          if (free.empty()) {
            st_.place(other, old);
          } else {
            ++seen_.mate_moves;
            st_.place(other, free[static_cast<std::size_t>(r_.rng.below(free.size()))]);
          }
        }
      }
    }
    return rescued;
  }

 private:
  sv::Run& r_;
  const problem::Problem& p_;
  ScheduleState& st_;
  Branches& seen_;
};

// ---- the comparison ------------------------------------------------------------------------------

struct Attempt {
  // The event callback holds a pointer to this object, so an Attempt must stay where it was built
  // and not be copied or moved.
  explicit Attempt(const problem::ProblemRef& problem, sv::SolverConfig config)
      : run(problem, config, [this](const sv::SolverEvent& e) { events.push_back(e); }, cancel, 0.0,
            [] { return 0.0; }) {}
  // Cancel and events stand before run because members are built in order of declaration, and
  // run's constructor receives the flag and the callback that fills the list.
  sv::CancelFlag cancel{false};
  std::vector<sv::SolverEvent> events;
  sv::Run run;

  // Answers the value from the first event with this key, or nothing when there was none. The
  // parameter must exist in that event, as the result of find is used unchecked.
  std::optional<std::int64_t> logged(const std::string& key, const std::string& param) const {
    for (const auto& e : events)
      if (e.key == key) return e.params.find(param)->as_int();
    return std::nullopt;
  }
};

// Runs construction and repair on the school with the solver and with the model, from equal
// attempts, and checks that both reach the same timetable, counters and generator state, through
// the same figures at every stage. Answers the blocks construction left unplaced.
int compare(const SchoolData& school, std::int64_t seed, Branches& seen, std::int64_t max_nodes,
            std::int64_t max_repair_iters) {
  const auto problem = problem::build_problem(school);
  sv::SolverConfig config = sv::SolverConfig::for_mode("fast", seed);
  config.max_nodes = max_nodes;
  config.max_repair_iters = max_repair_iters;
  // Both attempts share one problem and the same configuration, seed included, so any difference
  // in the results comes from the steps taken.
  Attempt solver(problem, config), model(problem, config);
  solver.run.prepare();
  model.run.prepare();
  Model m(model.run, seen);
  logging::set_stderr_enabled(false);
  // The level must be debug before the stages run, or the lines to compare would not be written;
  // output to stderr is off so that they do not flood the test's output.
  logging::set_level(spdlog::level::debug);
  logging::Capture capture;
  // Keeps only the solver's debug lines and then empties the capture, so the check after repair
  // does not see the lines of construction again.
  auto trail = [&] {
    std::vector<std::string> written;
    for (const auto& record : capture.records())
      if (record.logger == "core.solver" && record.level == spdlog::level::debug) written.push_back(record.message);
    capture.clear();
    return written;
  };

  solver.run.construct();
  m.construct();
  EXPECT_EQ(trail(), m.lines) << "construction, seed " << seed;
  m.lines.clear();
  EXPECT_EQ(solver.run.state.assign(), model.run.state.assign()) << "construction, seed " << seed;
  EXPECT_EQ(solver.run.iterations[sv::CONSTRUCT], model.run.iterations[sv::CONSTRUCT]) << "nodes, seed " << seed;
  EXPECT_EQ(solver.run.rng.state(), model.run.rng.state()) << "draws of construction, seed " << seed;
  EXPECT_EQ(solver.logged("solver.log.constructed", "nodes"), model.run.iterations[sv::CONSTRUCT]);
  // Read here because repair lowers this count.
  const int after_construct = solver.run.state.unplaced();

  solver.run.repair();
  const std::int64_t rescued = m.repair();
  EXPECT_EQ(trail(), m.lines) << "repair, seed " << seed;
  logging::set_level(spdlog::level::info);
  logging::set_stderr_enabled(true);
  EXPECT_EQ(solver.run.state.assign(), model.run.state.assign()) << "repair, seed " << seed;
  EXPECT_EQ(solver.run.iterations[sv::REPAIR], model.run.iterations[sv::REPAIR]) << "repair steps, seed " << seed;
  EXPECT_EQ(solver.run.rng.state(), model.run.rng.state()) << "draws of repair, seed " << seed;
  if (rescued < 0) {
    EXPECT_FALSE(solver.logged("solver.log.repaired", "rescued"));
  } else {
    EXPECT_EQ(solver.logged("solver.log.repaired", "rescued"), rescued) << "seed " << seed;
  }
  EXPECT_EQ(solver.run.state.score().objective(solver.run.state.unplaced()),
            model.run.state.score().objective(model.run.state.unplaced()));
  return after_construct;
}

// The hidden timetable of a generated school, loaded as pinned placements, places every block and
// breaks no hard rule; the schools are as tight as they claim.
TEST(SampleTight, HiddenTimetableIsCompleteAndLegal) {
  struct Case {
    std::uint64_t seed;
    int blocks;
  };
  for (const Case c : {Case{1, 100}, Case{2, 150}, Case{3, 300}, Case{4, 600}}) {
    const st::Result built = st::generate(c.seed, c.blocks);
    SchoolData data = built.school;
    data.placements = st::hidden_placements(built, true);
    const auto loaded = constraints::load_state(data);
    const auto blocks = static_cast<int>(loaded.state.problem().blocks.size());
    EXPECT_EQ(blocks, built.figures.blocks);
    // The generator meets the requested size only roughly: for 100 blocks, anything from 80 to 120
    // passes.
    EXPECT_NEAR(blocks, c.blocks, c.blocks / 5) << c.seed;
    EXPECT_EQ(loaded.state.unplaced(), 0) << c.seed;
    EXPECT_TRUE(loaded.displaced.empty()) << c.seed;
    EXPECT_EQ(loaded.state.pinned.size(), static_cast<std::size_t>(blocks));
    EXPECT_TRUE(loaded.state.problem().skipped.empty());
    std::vector<Placement> stored;
    for (const auto& p : data.placements) stored.push_back(*p);
    EXPECT_EQ(sv::verify(problem::build_problem(data), stored), 0) << c.seed;

    // No slack: most classes have a full week and most teachers are free only when they teach.
    const st::Figures& f = built.figures;
    EXPECT_GE(2 * f.full_sections, f.sections) << c.seed;
    EXPECT_LE(f.free_periods, f.sections * 2);
    EXPECT_GE(2 * f.exact_teachers, f.teachers) << c.seed;
    // Together with the next check this holds the doubles between a quarter and a half of the
    // blocks, 25 to 50 out of 100.
    EXPECT_GE(4 * f.doubles, f.blocks) << "about a third of the blocks are doubles";
    EXPECT_LE(2 * f.doubles, f.blocks);
    // Every class has 40 teaching slots, and is free only where it was left free.
    std::int64_t periods = 0;
    for (const auto& l : data.lessons) periods += l->weekly_periods;
    EXPECT_EQ(periods + f.free_periods, f.sections * st::DAYS * st::PERIODS);
    // A shared room serves several classes.
    std::map<std::string, std::set<std::string>> users;
    for (const auto& l : data.lessons)
      if (l->room_id) users[*l->room_id].insert(l->section_id);
    ASSERT_FALSE(users.empty());
    EXPECT_GE(users.begin()->second.size(), 2u);
  }
}

TEST(SampleTight, SameSeedAndSizeGiveTheSameSchool) {
  const auto a = st::generate(5, 200), b = st::generate(5, 200), c = st::generate(6, 200);
  ASSERT_EQ(a.school.lessons.size(), b.school.lessons.size());
  for (std::size_t i = 0; i < a.school.lessons.size(); ++i) EXPECT_EQ(*a.school.lessons[i], *b.school.lessons[i]);
  EXPECT_EQ(a.cells, b.cells);
  EXPECT_NE(a.cells, c.cells);
  EXPECT_THROW(st::generate(1, 0), std::invalid_argument);
}

struct Case {
  std::uint64_t school;
  int blocks;
  std::int64_t seed;
  // A low node limit, such as the 170 used below, cuts construction off early; these defaults
  // apply to cases that leave the limits out.
  std::int64_t max_nodes = 200000;
  std::int64_t max_repair_iters = 50000;
};

// Compares solver and model on every case and answers the branches the model went through.
Branches compare_all(const std::vector<Case>& cases) {
  Branches seen;
  int unplaced_after_construct = 0;
  for (const Case& c : cases) {
    const SchoolData school = st::generate(c.school, c.blocks).school;
    unplaced_after_construct += compare(school, c.seed, seen, c.max_nodes, c.max_repair_iters);
  }
  EXPECT_GT(unplaced_after_construct, 0) << "the schools leave construction something to repair";
  return seen;
}

// Construction and repair follow their rules move for move on small tight schools, through
// backtracking, commits, the node budget and the best kept, ejection chains of both passes, walks,
// section walks and the snapshot's restore. A smaller repair budget keeps the test quick; the
// larger schools below run with the full one.
TEST(SolverTight, ConstructionAndRepairMatchTheirRulesStepByStep) {
  // The first school has ample nodes, while the two with 170 are there to hit the node budget. The
  // counts are summed, so it is enough if one of the three reaches a branch. Changing a seed or a
  // limit here can make one of the checks below fail without any change in the solver.
  const Branches seen = compare_all({{1, 100, 1, 200000, 12000}, {7, 100, 1, 170, 12000}, {5, 100, 1, 170, 12000}});
  EXPECT_GT(seen.backtracks, 0);
  EXPECT_GT(seen.commits_to_wiping, 0);
  EXPECT_GT(seen.given_up, 0);
  EXPECT_GT(seen.budget_ends, 0);
  EXPECT_GT(seen.best_restored, 0);
  EXPECT_GT(seen.direct, 0);
  EXPECT_GT(seen.teacher_day_tries, 0);
  EXPECT_GT(seen.two_over, 0);
  EXPECT_GT(seen.blocker_tries, 0);
  EXPECT_GT(seen.deep_successes, 0);
  EXPECT_GT(seen.walk_extra_draws, 0);
  EXPECT_GT(seen.walk_refused, 0);
  EXPECT_GT(seen.walk_evictions, 0);
  EXPECT_GT(seen.mate_moves, 0);
  EXPECT_GT(seen.cleared, 0);
  EXPECT_GT(seen.cycles, 0);
  EXPECT_GT(seen.snapshot_restored, 0);
}

// The same with the full repair budget, and on larger schools, where the chain budget runs out
// before the deepest chains.
TEST(SolverTightSlow, ConstructionAndRepairMatchTheirRulesOnLargerSchools) {
  const Branches seen = compare_all({{5, 100, 1, 170}, {2, 100, 1, 100}, {4, 150, 1}, {1, 100, 1}, {3, 150, 2},
                                     {2, 300, 1}, {3, 300, 4}, {4, 600, 2}});
  EXPECT_GT(seen.cleared + seen.deep_successes, 0);
  EXPECT_GT(seen.cycles, 0);
}

// The schedule state's questions that construction and repair rely on agree with the hard rules
// on tight timetables at several stages: a start is in the live domain (and keeps every run
// within limits) exactly when no hard rule is broken there, and a start whose blockers are not
// flagged hard becomes usable once those blockers are out.
TEST(SolverTight, LiveDomainsAndBlockersAgreeWithTheHardRules) {
  const SchoolData school = st::generate(3, 150).school;
  const auto problem = problem::build_problem(school);
  int checked_blockers = 0, hard = 0;
  // The two small budgets stop construction early and give partly filled timetables; the large one
  // is followed by repair and gives a nearly full one.
  for (const std::int64_t nodes : {40, 110, 200000}) {
    sv::SolverConfig config = sv::SolverConfig::for_mode("fast", 1);
    config.max_nodes = nodes;
    Attempt attempt(problem, config);
    attempt.run.prepare();
    attempt.run.construct();
    if (nodes == 200000) attempt.run.repair();
    ScheduleState& state = attempt.run.state;
    for (const auto& info : problem->blocks) {
      const int b = info.index;
      const int own = state.assign(b);
      // The block leaves first so that it does not count as its own obstacle; it returns after the
      // scan, so the next block is tested against the same timetable.
      if (own >= 0) state.remove(b);
      for (int s = 0; s + info.duration <= problem->slot_count(); ++s) {
        const bool legal = state.domain(b).test(s) && !state.run_too_long(b, s);
        ASSERT_EQ(legal, state.violations(b, s).empty()) << info.id << " at " << s << ", nodes " << nodes;
        if (!problem->static_[static_cast<std::size_t>(b)].test(s)) continue;
        const auto found = state.blockers(b, s);
        if (found.limited) {
          ++hard;
          // A start flagged as limited must have a reason: a run that gets too long or a teacher
          // over the day's maximum.
          bool over = state.run_too_long(b, s);
          for (int t : info.teachers)
            over = over || std::popcount(state.t_day(t, s / problem->periods_per_day())) + info.duration >
                               problem->max_periods_day[static_cast<std::size_t>(t)];
          EXPECT_TRUE(over) << info.id << " at " << s;
          continue;
        }
        EXPECT_EQ(found.blocks.empty(), legal) << info.id << " at " << s;
        std::vector<std::pair<int, int>> out;
        for (int h : found.blocks) out.emplace_back(h, state.remove(h));
        EXPECT_TRUE(state.can_place(b, s)) << info.id << " at " << s;
        // Restores the blockers in reverse order, so the next start is checked on an unchanged
        // timetable.
        for (auto it = out.rbegin(); it != out.rend(); ++it) state.place(it->first, it->second);
        ++checked_blockers;
      }
      if (own >= 0) state.place(b, own);
    }
  }
  // Guards against a scan that passes because hardly any start was blocked or limited.
  EXPECT_GT(checked_blockers, 1000);
  EXPECT_GT(hard, 100);
}

// Several attempts run seeds seed, seed + 1, ... while blocks stay unplaced, and the result is the
// attempt best by (placed, quality), the earlier on a tie, as each seed alone would give it.
TEST(SolverTight, AttemptsKeepTheBestOfTheirSeeds) {
  const SchoolData school = st::generate(2, 100).school;
  const auto problem = problem::build_problem(school);
  sv::CancelFlag cancel{false};
  auto solve = [&](std::int64_t seed, std::int64_t attempts) {
    sv::SolverConfig config = sv::SolverConfig::for_mode("fast", seed);
    config.attempts = attempts;
    // The small repair budget makes it likely that blocks stay out, which is what leads to further
    // attempts.
    config.max_repair_iters = 3000;
    return sv::LocalSearchBackend().solve(problem, config, {}, cancel);
  };
  int compared = 0;
  for (const std::int64_t seed : {1, 4}) {
    const sv::Solution run = solve(seed, 3);
    std::vector<sv::Solution> alone;
    // Attempt n uses seed + n - 1, so the second attempt from seed 4 is repeated here as a single
    // attempt with seed 5.
    for (std::int64_t n = 1; n <= run.attempts_run; ++n) alone.push_back(solve(seed + n - 1, 1));
    std::size_t best = 0;
    for (std::size_t n = 0; n < alone.size(); ++n) {
      if (n + 1 < alone.size()) {
        EXPECT_FALSE(alone[n].unplaced.empty()) << "a further attempt only after blocks stayed out";
      } else {
        EXPECT_TRUE(alone[n].unplaced.empty() || alone.size() == 3) << "no attempt is left out while blocks are";
      }
      // Pairs compare the placed count first and the quality second. The strict comparison keeps
      // the earlier attempt on a tie.
      if (std::make_pair(alone[n].placed(), alone[n].quality) > std::make_pair(alone[best].placed(), alone[best].quality))
        best = n;
    }
    EXPECT_EQ(run.attempt, static_cast<std::int64_t>(best) + 1);
    // The solution reports the seed the whole run began with, not that of the winning attempt,
    // whose number counts from 1.
    EXPECT_EQ(run.seed, seed);
    EXPECT_EQ(run.placements, alone[best].placements);
    EXPECT_EQ(run.quality, alone[best].quality);
    compared += static_cast<int>(alone.size());
  }
  // Two runs give at least one attempt each, so a sum above 2 shows that at least one of them went
  // on to a second.
  EXPECT_GT(compared, 2) << "some attempt left blocks unplaced";
}

}  // namespace solver_tight_test
