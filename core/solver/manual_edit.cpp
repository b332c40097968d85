/*
 * Works out what dropping a block on each slot would do, turns a chosen drop into an action and
 * applies actions to the schedule state. The search for targets really places and removes blocks
 * in the state it is given, so nothing else may use that state meanwhile; Restore objects put the
 * tracked blocks back on return or exception. The functions that build actions leave the state
 * alone. Only apply makes a lasting change, and only when each block of the action fits.
 */
#include "core/solver/manual_edit.hpp"

#include <algorithm>
#include <array>
#include <set>
#include <stdexcept>

namespace core::manual_edit {

// Works in two passes because tracked blocks may stand in each other's slots. If A belongs at 3
// and stands at 7 while B belongs at 7 and stands at 3, neither can return until both have been
// lifted.
Restore::~Restore() {
  if (released_) return;
  for (const auto& t : tracked_)
    if (state_.assign(t.block) >= 0 && state_.assign(t.block) != t.slot) state_.remove(t.block);
  for (const auto& t : tracked_) {
    if (t.slot >= 0 && state_.assign(t.block) < 0) state_.place(t.block, t.slot);
    if (t.pinned)
      state_.pinned.insert(t.block);
    else
      state_.pinned.erase(t.block);
  }
}

// Records the slot and pin as they are at this moment, so call it before lifting a block that
// should return. A block tracked while off the timetable is stored with slot -1, and the
// destructor then takes it off again wherever it was tried.
void Restore::track(int block) {
  tracked_.push_back({block, state_.assign(block), state_.pinned.count(block) > 0});
}

namespace {

using problem::BlockInfo;
using problem::Problem;

const BlockInfo& info(const Problem& p, int block) { return p.blocks[static_cast<std::size_t>(block)]; }

// (gap excess, teachers' gaps, same-day surplus of the groups, the sections' part of the gap
// excess); a group listed twice counts twice.
using Measure = std::array<std::int64_t, 4>;

// The gap figures cover the whole timetable, while the surplus covers only the groups passed in,
// so two measures compare only when taken with the same groups. A group counted 3 times on one day
// adds 2 to the surplus; a section day with 3 gaps under a limit of 1 adds 2 to the sections'
// part.
Measure measure(const ScheduleState& state, std::initializer_list<int> groups) {
  const auto& score = state.score();
  const Problem& p = state.problem();
  const int days = static_cast<int>(p.days.size());
  std::int64_t surplus = 0;
  for (int g : groups)
    for (int d = 0; d < days; ++d) {
      const std::int64_t count = score.group_days(g, d);
      if (count > 1) surplus += count - 1;
    }
  std::int64_t sections = 0;
  if (state.section_gaps_on())
    for (std::size_t s = 0; s < p.section_ids.size(); ++s)
      for (int d = 0; d < days; ++d)
        sections += std::max<std::int64_t>(0, score.section_gaps(static_cast<int>(s), d) - p.max_section_gaps);
  return {score.gap_excess(), score.gaps(), surplus, sections};
}

// An empty result means that none of the compared figures got worse. Example: if the excess rises
// from 1 to 3 and the sections' part from 0 to 2, the teachers' part stays at 1, so the section
// reason is given.
std::vector<std::string> reasons(const Measure& before, const Measure& after) {
  std::vector<std::string> out;
  const bool more_excess = after[0] > before[0];
  // The excess of the sections' gaps alone names the section, not a teacher.
  const bool teachers_more = after[0] - after[3] > before[0] - before[3];
  if (more_excess) out.emplace_back(teachers_more ? REASON_GAP_CONFLICT : REASON_SECTION_GAP_CONFLICT);
  if (after[2] > before[2]) out.emplace_back(REASON_SAME_DAY);
  // Plain teacher gaps are reported only when the excess did not grow, so one drop never carries
  // both gap reasons.
  if (after[1] > before[1] && !more_excess) out.emplace_back(REASON_TEACHER_GAP);
  return out;
}

bool shares(const Problem& p, int first, int second, ResourceKind scope) {
  const BlockInfo& a = info(p, first);
  const BlockInfo& b = info(p, second);
  switch (scope) {
    case ResourceKind::TEACHER:
      return std::any_of(a.teachers.begin(), a.teachers.end(), [&](int t) {
        return std::find(b.teachers.begin(), b.teachers.end(), t) != b.teachers.end();
      });
    case ResourceKind::ROOM:
      return std::any_of(a.rooms.begin(), a.rooms.end(), [&](const problem::RoomNeed& r) {
        return std::any_of(b.rooms.begin(), b.rooms.end(), [&](const problem::RoomNeed& o) { return o.room == r.room; });
      });
    // Any other scope compares the sections.
    default:
      return a.section == b.section;
  }
}

// The violation's resource field takes the section's id, while both parameters carry the block's
// id.
Violation built(const Problem& p, int block, std::string rule, SlotKey slot) {
  const BlockInfo& b = info(p, block);
  Violation v;
  v.rule_id = rule;
  v.resource = p.section_ids[static_cast<std::size_t>(b.section)];
  v.slot = std::move(slot);
  v.message_key = "rule." + rule;
  v.params.set("resource", b.id);
  v.params.set("block", b.id);
  return v;
}

Target blocked(Violation v) {
  Target t;
  t.kind = std::string(BLOCKED);
  t.violation = std::move(v);
  return t;
}

// The first violation the state reports at a slot, or the rule named by `fallback` when none.
Target first_violation(const ScheduleState& state, int block, int slot, std::string_view fallback) {
  auto list = state.violations(block, slot);
  if (!list.empty()) return blocked(std::move(list.front()));
  return blocked(built(state.problem(), block, std::string(fallback), state.problem().day_period(slot)));
}

// A structural slot that is not free and legal for the lifted block: an exchange or replacement
// of the single block in the way when it qualifies, else the rule that forbids the slot.
Target occupied(ScheduleState& state, int block, int slot, int home, ResourceKind scope, double quality) {
  const Problem& p = state.problem();
  const auto found = state.blockers(block, slot);
  // Only a single, unpinned block that shares the scope's resource can be exchanged or replaced.
  // With two blocks in the way, or a pinned one, the slot is reported as blocked.
  if (found.blocks.size() == 1 && !state.pinned.count(found.blocks.front()) &&
      shares(p, block, found.blocks.front(), scope)) {
    const int other = found.blocks.front();
    const int group = info(p, block).group;
    const int other_group = info(p, other).group;
    Restore restore(state);
    restore.track(block);  // lifted: -1
    restore.track(other);
    const int other_home = state.remove(other);
    // Asked again with the other block out, since other limits, such as a run of periods that is
    // too long, may still forbid the slot. If so, leaving this scope puts the other block back
    // before the violations below are read.
    if (state.can_place(block, slot)) {
      bool fits = false;
      Measure exchanged{};
      double exchanged_quality = 0.0;
      // A block from the shelf has no slot to offer in exchange, so it can only replace.
      if (home >= 0) {
        state.place(block, slot);
        // Tested with the moved block already at its new slot, because that placement can itself
        // make the other block's move illegal.
        if (state.can_place(other, home)) {
          state.place(other, home);
          exchanged = measure(state, {group, other_group});
          exchanged_quality = state.score().quality();
          state.remove(other);
          fits = true;
        }
        state.remove(block);
      }
      Target t;
      t.other = info(p, other).id;
      if (fits) {
        // The baseline is rebuilt with both blocks at their own slots, since the caller's measure
        // covers only the moved block's group and this one needs both groups.
        state.place(other, other_home);
        state.place(block, home);
        const Measure before = measure(state, {group, other_group});
        state.remove(block);
        state.remove(other);
        t.kind = std::string(SWAP_TARGET);
        t.delta = exchanged_quality - quality;
        t.reasons = reasons(before, exchanged);
      } else {
        state.place(block, slot);
        t.kind = std::string(REPLACE_TARGET);
        t.delta = state.score().quality() - quality;
        state.remove(block);
      }
      return t;  // `restore` puts the other block back at its own slot
    }
  }
  auto list = state.violations(block, slot);
  if (!list.empty()) return blocked(std::move(list.front()));
  return blocked(built(p, block, found.limited ? "HARD_08" : "HARD_03", p.day_period(slot)));
}

}  // namespace

bool is_droppable(std::string_view kind) {
  return std::find(DROPPABLE.begin(), DROPPABLE.end(), kind) != DROPPABLE.end();
}

Targets targets(ScheduleState& state, std::string_view block_id, ResourceKind scope) {
  const Problem& p = state.problem();
  const auto found = p.index_of.find(std::string(block_id));
  if (found == p.index_of.end()) throw std::out_of_range("unknown block " + std::string(block_id));
  const int block = found->second;
  const int home = state.assign(block);
  const int slots = p.slot_count();
  Targets out;
  out.reserve(static_cast<std::size_t>(slots));

  // A pinned block needs no trial: each slot but its own is blocked by HARD_09, and the violation
  // names the block's own slot, or an empty key when it is not placed.
  if (state.pinned.count(block)) {
    const Violation pinned = built(p, block, "HARD_09", home >= 0 ? p.day_period(home) : SlotKey{});
    for (int s = 0; s < slots; ++s)
      out.emplace_back(p.day_period(s), s == home ? Target{.kind = std::string(ORIGIN)} : blocked(pinned));
    return out;
  }

  // Quality and measure are taken before the block is lifted, so each delta is relative to the
  // timetable as it stands. For a block from the shelf that is the timetable without it.
  const double quality = state.score().quality();
  const int group = info(p, block).group;
  const Measure before = measure(state, {group});
  Restore restore(state);
  restore.track(block);
  if (home >= 0) state.remove(block);
  // Computed once, with the block lifted so that its own cells do not count as busy. It stays
  // valid through the loop because each trial leaves the state as it found it.
  const SlotMask domain = state.domain(block);
  const bool limited = state.has_consecutive_limits(block);
  const SlotMask& structural = p.structural[static_cast<std::size_t>(block)];

  for (int s = 0; s < slots; ++s) {
    SlotKey key = p.day_period(s);
    if (s == home) {
      out.emplace_back(std::move(key), Target{.kind = std::string(ORIGIN)});
    } else if (domain.test(s) && (!limited || !state.run_too_long(block, s))) {
      state.place(block, s);
      Target t;
      t.reasons = reasons(before, measure(state, {group}));
      t.delta = state.score().quality() - quality;
      // The reasons alone decide between the two kinds; a delta showing a change in quality does
      // not make a target worse.
      t.kind = std::string(t.reasons.empty() ? VALID : WORSE);
      state.remove(block);
      out.emplace_back(std::move(key), std::move(t));
    } else if (structural.test(s)) {
      out.emplace_back(std::move(key), occupied(state, block, s, home, scope, quality));
    } else {
      out.emplace_back(std::move(key), first_violation(state, block, s, "HARD_05"));
    }
  }
  return out;  // `restore` puts the block back at its home slot
}

// ---- actions -------------------------------------------------------------------------------------

namespace {

Snapshot placed_by_hand(const std::string& day, const std::string& period_id) {
  return Snapshot{.day = day, .period_id = period_id, .pinned = false, .origin = Origin::MANUAL};
}

}  // namespace

std::optional<Action> drop_action(const std::string& block_id, const std::string& day, const std::string& period_id,
                                  const Target& target, const SnapshotOf& snapshot_of, const Home& home) {
  if (!is_droppable(target.kind)) return std::nullopt;
  std::optional<Snapshot> before = snapshot_of(block_id);
  history::Change moved{block_id, before, placed_by_hand(day, period_id)};
  // A swap target without a home slot is no exchange; it falls through to a single change of kind
  // PLACE.
  const bool exchange = target.kind == SWAP_TARGET && home.has_value();
  if ((exchange || target.kind == REPLACE_TARGET) && target.other) {
    const std::string& other = *target.other;
    std::optional<Snapshot> other_before = snapshot_of(other);
    // Stays absent for a replacement, which sends the other block to the shelf.
    std::optional<Snapshot> other_after;
    if (exchange) other_after = placed_by_hand(home->first, home->second);
    return Action{std::string(exchange ? history::SWAP : history::REPLACE),
                  {std::move(moved), history::Change{other, std::move(other_before), std::move(other_after)}}};
  }
  const bool from_shelf = !before.has_value();
  return Action{std::string(from_shelf || target.kind == SWAP_TARGET ? history::PLACE : history::MOVE),
                {std::move(moved)}};
}

std::optional<Action> unassign_action(const std::string& block_id, const SnapshotOf& snapshot_of) {
  std::optional<Snapshot> current = snapshot_of(block_id);
  // A pinned block must be unpinned before it can be taken off.
  if (!current || current->pinned) return std::nullopt;
  return Action{std::string(history::UNASSIGN), {history::Change{block_id, std::move(current), std::nullopt}}};
}

// Toggles the pin: slot and origin are the same before and after.
std::optional<Action> pin_action(const std::string& block_id, const SnapshotOf& snapshot_of) {
  std::optional<Snapshot> current = snapshot_of(block_id);
  if (!current) return std::nullopt;
  Snapshot after = *current;
  after.pinned = !current->pinned;
  const bool was_pinned = current->pinned;
  return Action{std::string(was_pinned ? history::UNPIN : history::PIN),
                {history::Change{block_id, std::move(current), std::move(after)}}};
}

// Returns an empty list on success, otherwise the violations of the first block that does not fit.
// Only the after side of each change is read. Unknown block ids throw before the state is touched.
std::vector<Violation> apply(ScheduleState& state, const Action& action) {
  const Problem& p = state.problem();
  std::vector<int> blocks;
  blocks.reserve(action.changes.size());
  for (const auto& change : action.changes) {
    const auto found = p.index_of.find(change.block_id);
    if (found == p.index_of.end()) throw std::out_of_range("unknown block " + change.block_id);
    blocks.push_back(found->second);
  }
  // Until the action is through, every block of it goes back where it stood (pins included),
  // also when the state throws half-way.
  Restore restore(state);
  for (int b : blocks) restore.track(b);
  // All blocks are lifted before any is placed. In a swap of A at 3 with B at 7, A could not enter
  // 7 while B still held it.
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    state.pinned.erase(blocks[i]);
    if (state.assign(blocks[i]) >= 0) state.remove(blocks[i]);
  }
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    const auto& change = action.changes[i];
    if (!change.after) continue;
    const auto slot = p.slot(change.after->day, change.after->period_id);
    if (!slot || !state.can_place(blocks[i], *slot)) {
      std::vector<Violation> out;
      if (slot) out = state.violations(blocks[i], *slot);
      // Reached for a day or period that does not exist, or when the state names no rule, so a
      // refusal never looks like the empty list of success.
      if (out.empty()) {
        Violation v;
        v.rule_id = "HARD_05";
        v.resource = change.block_id;
        v.slot = {change.after->day, change.after->period_id};
        v.message_key = "rule.HARD_05";
        v.params.set("resource", change.block_id);
        v.params.set("block", change.block_id);
        out.push_back(std::move(v));
      }
      return out;  // `restore` puts every block back as it was, pins included
    }
    state.place(blocks[i], *slot);
  }
  restore.release();
  for (std::size_t i = 0; i < blocks.size(); ++i)
    if (action.changes[i].after && action.changes[i].after->pinned) state.pinned.insert(blocks[i]);
  return {};
}

// The pointer refers into the list passed in and is valid only as long as that list is alive and
// unchanged; null means no such slot.
const Target* find_target(const Targets& targets, std::string_view day, std::string_view period_id) {
  for (const auto& [key, target] : targets)
    if (key.first == day && key.second == period_id) return &target;
  return nullptr;
}

}  // namespace core::manual_edit
