/*
 * Keeps a timetable in the making as bit masks and holder tables, so that legal starts, clashes
 * and score changes come out without rescanning the week. place and remove must mirror each other
 * exactly, because domain, blockers and violations read the tables they maintain. load_state fills
 * a state from stored placements in order of precedence. The probes at the end lift blocks off a
 * live state, ask their question and put them back, so they need a mutable state and leave it with
 * the same assignments.
 */
#include "core/solver/constraints.hpp"

#include <algorithm>
#include <bit>
#include <stdexcept>

namespace core::constraints {

namespace {

using problem::BlockInfo;
using problem::ResourceKind;

// A shift by the full word width is undefined, so 64 periods get an all-ones mask directly;
// low_bits(3) is 0b111.
DayMask low_bits(int n) { return n >= 64 ? ~DayMask{0} : (DayMask{1} << n) - 1; }

// Bit position of a start within its day and the block's bits there.
DayMask day_bits(const BlockInfo& block, int position) {
  // A two-period block at position 3 gives 0b11000; any other duration is treated as one period.
  return (block.duration == 2 ? DayMask{3} : DayMask{1}) << position;
}

// Whether `busy | added` holds a run of more than `limit` busy periods (limit > 0).
bool run_over(DayMask busy, std::int64_t limit) {
  DayMask run = busy;
  // Each pass keeps a bit only if the bit above it is set too, which shortens every run by one, so
  // only runs longer than the limit survive. With a limit of 2, 0b0111 becomes 0b0011 and then
  // 0b0001, which is over; 0b0011 ends at 0, which is within.
  for (std::int64_t i = 0; i < limit && run != 0; ++i) run &= run >> 1;
  return run != 0;
}

// Fills in what most rules share; callers then add their own params or replace the message key.
Violation make_violation(const Problem& p, std::string rule, std::string resource, int slot, const BlockInfo& block) {
  Violation v;
  v.rule_id = rule;
  v.resource = resource;
  v.slot = p.day_period(slot);
  v.message_key = "rule." + rule;
  v.params.set("resource", resource);
  v.params.set("block", block.id);
  return v;
}

}  // namespace

// ---- construction --------------------------------------------------------------------------------

ScheduleState::ScheduleState(ProblemRef problem, std::optional<SoftWeights> weights)
    : problem_(std::move(problem)), score_(problem_, std::move(weights)) {
  const Problem& p = *problem_;
  n_ = p.periods_per_day();
  days_ = static_cast<int>(p.days.size());
  slots_ = p.slot_count();
  const std::size_t blocks = p.blocks.size(), teachers = p.teacher_ids.size(), sections = p.section_ids.size(),
                    rooms = p.room_ids.size(), slots = static_cast<std::size_t>(slots_);
  // -1 means unplaced here and no holder in sec_who_ and t_who_, since 0 is a valid block index.
  assign_.assign(blocks, -1);
  unplaced_ = static_cast<int>(blocks);
  periods_ = low_bits(n_);
  SlotMask week;
  for (int d = 0; d < days_; ++d) {
    // Slots number the week day by day: with 8 periods a day, slot 19 is day 2, position 3. The
    // methods below get both back by dividing by n_.
    day_mask_.push_back(SlotMask::from_word(periods_, d * n_));
    week |= day_mask_.back();
  }
  sec_occ_.assign(sections, SlotMask{});
  section_gaps_ = p.max_section_gaps >= 0;
  t_occ_.assign(teachers, SlotMask{});
  t_day_.assign(teachers * static_cast<std::size_t>(days_), 0);
  // t_full1_ marks the days on which a teacher cannot take one more period, t_full2_ those on
  // which a two-period block no longer fits. The room masks say the same per slot for needs of one
  // and of two or more.
  t_full1_.assign(teachers, SlotMask{});
  t_full2_.assign(teachers, SlotMask{});
  room_count_.assign(rooms * slots, 0);
  room_full1_.assign(rooms, SlotMask{});
  room_full2_.assign(rooms, SlotMask{});
  sec_who_.assign(sections * slots, -1);
  t_who_.assign(teachers * slots, -1);
  room_who_.assign(rooms * slots, {});
  // place updates a teacher's marks only when it puts a block there, so limits that already bind
  // in an empty week are marked now: a limit of 1 rules out two-period blocks, a limit of 0 rules
  // out everything.
  for (std::size_t t = 0; t < teachers; ++t) {
    const std::int64_t limit = p.max_periods_day[t];
    if (limit <= 1) t_full2_[t] = week;
    if (limit <= 0) t_full1_[t] = week;
  }
  for (std::size_t r = 0; r < rooms; ++r)
    if (p.room_capacity[r] <= 1) room_full2_[r] = SlotMask::range(0, slots_);
}

DayMask ScheduleState::section_day(int section, int day) const {
  // Masking with periods_ keeps this day's periods alone, whatever extract returns above them.
  return sec_occ_[static_cast<std::size_t>(section)].extract(day * n_) & periods_;
}

// ---- questions -----------------------------------------------------------------------------------

SlotMask ScheduleState::domain(int block) const {
  // Covers everything except the consecutive-period limit, which depends on the exact start and
  // has to be asked through run_too_long.
  const BlockInfo& b = problem_->blocks[static_cast<std::size_t>(block)];
  const bool twice = b.duration == 2;
  SlotMask busy = sec_occ_[static_cast<std::size_t>(b.section)];
  for (int t : b.teachers) {
    const auto ti = static_cast<std::size_t>(t);
    busy |= t_occ_[ti];
    // A day that is full for one period is also marked full for two, so a two-period block needs
    // to look at t_full2_ only.
    busy |= twice ? t_full2_[ti] : t_full1_[ti];
  }
  for (const auto& r : b.rooms) busy |= r.need >= 2 ? room_full2_[static_cast<std::size_t>(r.room)]
                                                    : room_full1_[static_cast<std::size_t>(r.room)];
  // A two-period block also covers the slot after its start, so a busy slot 5 rules out starting
  // at 4 as well as at 5.
  if (twice) busy |= busy >> 1;
  return problem_->static_[static_cast<std::size_t>(block)] - busy;
}

bool ScheduleState::can_place(int block, int slot) const {
  // The range is tested first so that the mask is not read outside the week. The block index is
  // not checked here.
  if (slot < 0 || slot >= slots_ || !domain(block).test(slot)) return false;
  return !run_too_long(block, slot);
}

// Judges the teachers' current day plus the new periods. With a limit of 3 and positions 0 and 1
// busy, a two-period block at 2 makes a run of four and is refused. The block itself must be off
// the state, or its old periods join the run.
bool ScheduleState::run_too_long(int block, int slot) const {
  const BlockInfo& b = problem_->blocks[static_cast<std::size_t>(block)];
  const int day = slot / n_;
  const DayMask added = day_bits(b, slot % n_);
  for (int t : b.teachers) {
    const std::int64_t limit = problem_->max_consecutive[static_cast<std::size_t>(t)];
    // 0 means no limit; run_over needs a positive one, as with 0 it would report any busy period.
    if (limit == 0) continue;
    if (run_over(t_day_[cell(t, day)] | added, limit)) return true;
  }
  return false;
}

bool ScheduleState::has_consecutive_limits(int block) const {
  for (int t : problem_->blocks[static_cast<std::size_t>(block)].teachers)
    if (problem_->max_consecutive[static_cast<std::size_t>(t)] != 0) return true;
  return false;
}

// ---- changes -------------------------------------------------------------------------------------

void ScheduleState::check_block(int block) const {
  if (block < 0 || static_cast<std::size_t>(block) >= assign_.size())
    throw StateMisuse("block index " + std::to_string(block) + " is not a block of the problem");
}

// The checks come before the first change, so a refused call leaves the state as it was.
void ScheduleState::place(int block, int slot) {
  check_block(block);
  const auto bi = static_cast<std::size_t>(block);
  const BlockInfo& b = problem_->blocks[bi];
  if (assign_[bi] >= 0) throw StateMisuse("block " + b.id + " is already placed");
  if (slot < 0 || slot + b.duration > slots_)
    throw StateMisuse("slot " + std::to_string(slot) + " is outside the week for block " + b.id);
#ifndef NDEBUG
  // Runs in debug builds only; elsewhere the caller must have asked can_place. domain leaves out
  // the consecutive-period limit, so a start that breaks only that limit gets past this test too.
  if (!domain(block).test(slot)) throw StateMisuse("slot " + std::to_string(slot) + " is not a legal start of " + b.id);
#endif
  const Problem& p = *problem_;
  const int day = slot / n_;
  // The second cell may lie past the week for a one-period block; n_cells keeps it from being
  // used.
  const int cells[2] = {slot, slot + 1};
  const int n_cells = b.duration == 2 ? 2 : 1;
  const SlotMask cover = p.cover(block, slot);
  const DayMask bits = day_bits(b, slot % n_);
  const SlotMask& whole_day = day_mask_[static_cast<std::size_t>(day)];

  const auto si = static_cast<std::size_t>(b.section);
  sec_occ_[si] |= cover;
  for (int c = 0; c < n_cells; ++c) sec_who_[slot_cell(b.section, cells[c])] = block;
  for (int t : b.teachers) {
    const auto ti = static_cast<std::size_t>(t);
    t_occ_[ti] |= cover;
    for (int c = 0; c < n_cells; ++c) t_who_[slot_cell(t, cells[c])] = block;
    // A reference into the table: the new bits must be in before the periods are counted and the
    // score is told the day's mask.
    DayMask& mask = t_day_[cell(t, day)];
    mask |= bits;
    const std::int64_t count = std::popcount(mask), limit = p.max_periods_day[ti];
    // With a limit of 5, the fourth period closes the day to two-period blocks and the fifth
    // closes it to all.
    if (count >= limit) t_full1_[ti] |= whole_day;
    if (count >= limit - 1) t_full2_[ti] |= whole_day;
    score_.teacher_day(t, day, mask);
  }
  // Reads sec_occ_, so it must come after the section's cover has been added above.
  if (section_gaps_) score_.section_day(b.section, day, section_day(b.section, day));
  for (const auto& r : b.rooms) {
    const auto ri = static_cast<std::size_t>(r.room);
    const std::int64_t capacity = p.room_capacity[ri];
    for (int c = 0; c < n_cells; ++c) {
      const std::size_t k = slot_cell(r.room, cells[c]);
      // Counts the places needed, not blocks: a block with a need of 2 uses two. With a capacity
      // of 3 that leaves one, so only room_full2_ is set.
      room_count_[k] += r.need;
      room_who_[k].push_back(block);
      if (room_count_[k] >= capacity) room_full1_[ri].set(cells[c]);
      if (room_count_[k] >= capacity - 1) room_full2_[ri].set(cells[c]);
    }
  }
  score_.group_day(b.group, day, +1);
  score_.add_late(p.late[bi][static_cast<std::size_t>(slot)]);
  assign_[bi] = slot;
  --unplaced_;
}

// Undoes each table change made by place and returns the slot that was held, so that a caller can
// put the block back there.
int ScheduleState::remove(int block) {
  check_block(block);
  const auto bi = static_cast<std::size_t>(block);
  const int slot = assign_[bi];
  const BlockInfo& b = problem_->blocks[bi];
  if (slot < 0) throw StateMisuse("block " + b.id + " is not placed");
  const Problem& p = *problem_;
  const int day = slot / n_;
  const int cells[2] = {slot, slot + 1};
  const int n_cells = b.duration == 2 ? 2 : 1;
  const SlotMask cover = p.cover(block, slot);
  const DayMask bits = day_bits(b, slot % n_);
  const SlotMask& whole_day = day_mask_[static_cast<std::size_t>(day)];

  const auto si = static_cast<std::size_t>(b.section);
  // Plain clearing is enough for sections and teachers because a legal placement gives each of
  // their slots a single holder. Rooms can be shared, hence the counters and lists further down.
  sec_occ_[si].subtract(cover);
  for (int c = 0; c < n_cells; ++c) sec_who_[slot_cell(b.section, cells[c])] = -1;
  for (int t : b.teachers) {
    const auto ti = static_cast<std::size_t>(t);
    t_occ_[ti].subtract(cover);
    for (int c = 0; c < n_cells; ++c) t_who_[slot_cell(t, cells[c])] = -1;
    DayMask& mask = t_day_[cell(t, day)];
    mask &= ~bits;
    const std::int64_t count = std::popcount(mask), limit = p.max_periods_day[ti];
    // These tests are the exact opposites of those in place, so marks set at construction survive:
    // with a limit of 1 the count drops to 0, 0 < 0 is false, and t_full2_ stays set.
    if (count < limit) t_full1_[ti].subtract(whole_day);
    if (count < limit - 1) t_full2_[ti].subtract(whole_day);
    score_.teacher_day(t, day, mask);
  }
  if (section_gaps_) score_.section_day(b.section, day, section_day(b.section, day));
  for (const auto& r : b.rooms) {
    const auto ri = static_cast<std::size_t>(r.room);
    const std::int64_t capacity = p.room_capacity[ri];
    for (int c = 0; c < n_cells; ++c) {
      const std::size_t k = slot_cell(r.room, cells[c]);
      room_count_[k] -= r.need;
      auto& list = room_who_[k];
      // Erasing in place keeps the other holders in the order they came, and violations names the
      // first of them.
      if (auto it = std::find(list.begin(), list.end(), block); it != list.end()) list.erase(it);
      if (room_count_[k] < capacity) room_full1_[ri].reset(cells[c]);
      if (room_count_[k] < capacity - 1) room_full2_[ri].reset(cells[c]);
    }
  }
  score_.group_day(b.group, day, -1);
  score_.add_late(-p.late[bi][static_cast<std::size_t>(slot)]);
  assign_[bi] = -1;
  ++unplaced_;
  return slot;
}

// Lists the blocks that stand in the way of a start, and sets the flag for obstacles that are not
// simply a holder. A start outside static_ returns the flag alone, since moving blocks cannot open
// it.
Blockers ScheduleState::blockers(int block, int slot) const {
  const Problem& p = *problem_;
  const auto bi = static_cast<std::size_t>(block);
  if (slot < 0 || slot >= slots_ || !p.static_[bi].test(slot)) return {{}, true};
  const BlockInfo& b = p.blocks[bi];
  const int n_cells = b.duration == 2 ? 2 : 1;
  Blockers out;
  // Skips the -1 of a free slot and holders already listed: a two-period holder can be met in both
  // cells, and one block may hold both the section and a teacher.
  auto add = [&](int holder) {
    if (holder >= 0 && std::find(out.blocks.begin(), out.blocks.end(), holder) == out.blocks.end())
      out.blocks.push_back(holder);
  };
  for (int c = slot; c < slot + n_cells; ++c) {
    add(sec_who_[slot_cell(b.section, c)]);
    for (int t : b.teachers) add(t_who_[slot_cell(t, c)]);
    // Room holders count only when this block would overflow the room; then everyone present is
    // listed, even if moving one of them would make enough space.
    for (const auto& r : b.rooms)
      if (room_count_[slot_cell(r.room, c)] + r.need > p.room_capacity[static_cast<std::size_t>(r.room)])
        for (int holder : room_who_[slot_cell(r.room, c)]) add(holder);
  }
  // Ascending block index, so the result does not depend on the order in which resources were
  // scanned.
  std::sort(out.blocks.begin(), out.blocks.end());
  const int day = slot / n_;
  // Both teacher limits are judged with the listed blockers still in place. A teacher with 5
  // periods and a maximum of 6 sets the flag for a two-period block, even if one of those periods
  // belongs to a blocker.
  out.limited = run_too_long(block, slot);
  for (int t : b.teachers)
    if (std::popcount(t_day_[cell(t, day)]) + b.duration > p.max_periods_day[static_cast<std::size_t>(t)])
      out.limited = true;
  // A block whose own groups exceed a room's capacity can never start there, however empty.
  for (const auto& r : b.rooms)
    if (r.need > p.room_capacity[static_cast<std::size_t>(r.room)]) out.limited = true;
  return out;
}

// A start that does not fit the day's structure, or a block without a teacher, is reported alone;
// otherwise all broken rules are gathered. Their order matters, because load_state keeps the first
// as its reason. A block still on the state would be reported as clashing with itself, so callers
// lift it first.
std::vector<Violation> ScheduleState::violations(int block, int slot) const {
  const Problem& p = *problem_;
  const auto bi = static_cast<std::size_t>(block);
  const BlockInfo& b = p.blocks[bi];
  const std::string& section_id = p.section_ids[static_cast<std::size_t>(b.section)];
  std::vector<Violation> out;

  if (!p.structural[bi].test(slot)) {
    const int pos = slot % n_;
    const auto& teachable = p.teachable.at(b.level);
    std::string rule = "HARD_05";
    // The position itself can be taught, so the fault lies with the period after it. If that is a
    // break or the day has ended, the rule is HARD_06: with 8 periods, a start at position 7 has
    // no position 8.
    if (teachable[static_cast<std::size_t>(pos)]) {
      const bool next_teaching = pos + 1 < n_ && p.is_teaching[static_cast<std::size_t>(pos + 1)];
      rule = next_teaching ? "HARD_05" : "HARD_06";
    }
    out.push_back(make_violation(p, rule, section_id, slot, b));
    return out;
  }
  if (b.no_teacher) {
    Violation v = make_violation(p, std::string(NO_TEACHER), section_id, slot, b);
    v.message_key = "rule.no_teacher";
    out.push_back(std::move(v));
    return out;
  }

  const int n_cells = b.duration == 2 ? 2 : 1;
  const SlotMask cover = p.cover(block, slot);

  // Once a common block has explained the section's closure, the section's own unavailability is
  // not reported as a second HARD_04.
  bool common_found = false;
  if (auto it = p.common.find(b.section); it != p.common.end()) {
    for (const auto& entry : it->second) {
      if (!entry.mask.intersects(cover)) continue;
      Violation v;
      v.rule_id = "HARD_04";
      v.resource = section_id;
      v.slot = p.day_period(slot);
      // The key depends on the entry's scope, and gains "_named" when there is a reason text to
      // show.
      v.message_key = "rule.HARD_04_" + entry.scope + (entry.reason.empty() ? "" : "_named");
      v.params.set("resource", section_id);
      v.params.set("block", b.id);
      v.params.set("kind", entry.scope);
      v.params.set("reason", entry.reason);
      out.push_back(std::move(v));
      common_found = true;
      break;
    }
  }

  // Tests the whole cover, so a resource that is closed only in the block's second period is
  // reported too.
  auto unavailable = [&](ResourceKind kind, int index, const std::string& id) {
    if (!p.blocked_mask(kind, index).intersects(cover)) return;
    Violation v = make_violation(p, "HARD_04", id, slot, b);
    v.params.set("kind", std::string(to_text(kind)));
    out.push_back(std::move(v));
  };
  for (int t : b.teachers) unavailable(problem::TEACHER, t, p.teacher_ids[static_cast<std::size_t>(t)]);
  if (!common_found) unavailable(problem::SECTION, b.section, section_id);
  for (const auto& r : b.rooms) unavailable(problem::ROOM, r.room, p.room_ids[static_cast<std::size_t>(r.room)]);

  for (int t : b.teachers) {
    for (int c = slot; c < slot + n_cells; ++c) {
      const int holder = t_who_[slot_cell(t, c)];
      if (holder < 0) continue;
      const BlockInfo& other = p.blocks[static_cast<std::size_t>(holder)];
      Violation v = make_violation(p, "HARD_01", p.teacher_ids[static_cast<std::size_t>(t)], slot, b);
      v.blocking_block = other.id;
      v.params.set("other_section", p.section_ids[static_cast<std::size_t>(other.section)]);
      out.push_back(std::move(v));
      // One entry per teacher is enough; going on would report a two-period holder twice.
      break;
    }
  }
  for (const auto& r : b.rooms) {
    const std::int64_t capacity = p.room_capacity[static_cast<std::size_t>(r.room)];
    for (int c = slot; c < slot + n_cells; ++c) {
      if (room_count_[slot_cell(r.room, c)] + r.need <= capacity) continue;
      Violation v = make_violation(p, "HARD_02", p.room_ids[static_cast<std::size_t>(r.room)], slot, b);
      const auto& present = room_who_[slot_cell(r.room, c)];
      // Names only the first holder, though several may share the room. The list can be empty when
      // the block's own need exceeds the capacity.
      if (!present.empty()) v.blocking_block = p.blocks[static_cast<std::size_t>(present.front())].id;
      v.params.set("capacity", capacity);
      out.push_back(std::move(v));
      break;
    }
  }
  for (int c = slot; c < slot + n_cells; ++c) {
    const int holder = sec_who_[slot_cell(b.section, c)];
    if (holder < 0) continue;
    Violation v = make_violation(p, "HARD_03", section_id, slot, b);
    v.blocking_block = p.blocks[static_cast<std::size_t>(holder)].id;
    out.push_back(std::move(v));
    break;
  }
  const int day = slot / n_;
  for (int t : b.teachers) {
    const std::int64_t limit = p.max_periods_day[static_cast<std::size_t>(t)];
    if (std::popcount(t_day_[cell(t, day)]) + b.duration <= limit) continue;
    Violation v = make_violation(p, "HARD_07", p.teacher_ids[static_cast<std::size_t>(t)], slot, b);
    v.params.set("maximum", limit);
    out.push_back(std::move(v));
  }
  const DayMask added = day_bits(b, slot % n_);
  for (int t : b.teachers) {
    const std::int64_t limit = p.max_consecutive[static_cast<std::size_t>(t)];
    if (limit == 0 || !run_over(t_day_[cell(t, day)] | added, limit)) continue;
    Violation v = make_violation(p, "HARD_08", p.teacher_ids[static_cast<std::size_t>(t)], slot, b);
    v.params.set("maximum", limit);
    out.push_back(std::move(v));
  }
  return out;
}

// ---- views ---------------------------------------------------------------------------------------

std::vector<TeacherGapConflict> ScheduleState::gap_conflicts() const {
  const Problem& p = *problem_;
  std::vector<TeacherGapConflict> out;
  for (std::size_t t = 0; t < p.teacher_ids.size(); ++t) {
    const std::int64_t limit = p.max_gaps_day[t];
    for (int d = 0; d < days_; ++d) {
      const int gaps = score_.teacher_gaps(static_cast<int>(t), d);
      // A day with exactly the permitted number of gaps is no conflict. The gap counts were
      // already kept up to date by place and remove.
      if (gaps > limit) out.push_back({p.teacher_ids[t], p.days[static_cast<std::size_t>(d)], gaps, limit});
    }
  }
  return out;
}

std::vector<GapConflict> ScheduleState::conflicts() const {
  const Problem& p = *problem_;
  std::vector<GapConflict> out;
  for (const auto& c : gap_conflicts()) out.push_back({c.teacher_id, c.day, c.gaps, c.maximum, std::string(GAPS_TOTAL)});
  for (std::size_t t = 0; t < p.teacher_ids.size(); ++t) {
    const std::int64_t limit = p.max_gap_run[t];
    // A negative limit switches this check off, while 0 forbids any gap run.
    if (limit < 0) continue;
    for (int d = 0; d < days_; ++d) {
      // The score already knows whether a run is too long, so the runs are worked out only for
      // days that will be reported, to find the longest.
      if (score_.teacher_run_excess(static_cast<int>(t), d) == 0) continue;
      const auto runs = scoring::gap_runs(t_day_[cell(static_cast<int>(t), d)], p.gap_mask[t][static_cast<std::size_t>(d)]);
      const int longest = runs.empty() ? 0 : *std::max_element(runs.begin(), runs.end());
      out.push_back({p.teacher_ids[t], p.days[static_cast<std::size_t>(d)], longest, limit, std::string(GAPS_RUN)});
    }
  }
  // The same condition as section_gaps_, without which place and remove do not pass section days
  // to the score.
  if (p.max_section_gaps >= 0) {
    for (std::size_t s = 0; s < p.section_ids.size(); ++s)
      for (int d = 0; d < days_; ++d) {
        const int gaps = score_.section_gaps(static_cast<int>(s), d);
        if (gaps > p.max_section_gaps)
          out.push_back({p.section_ids[s], p.days[static_cast<std::size_t>(d)], gaps, p.max_section_gaps,
                         std::string(GAPS_SECTION)});
      }
  }
  return out;
}

std::vector<Placement> ScheduleState::placements() const {
  const Problem& p = *problem_;
  std::vector<Placement> out;
  for (const auto& b : p.blocks) {
    const int slot = assign_[static_cast<std::size_t>(b.index)];
    if (slot < 0) continue;
    auto [day, period] = p.day_period(slot);
    // Pins come from the state's set, and every entry is given the solver as its origin, whatever
    // a loaded placement carried.
    out.push_back(Placement{.block_id = b.id, .day = std::move(day), .period_id = std::move(period),
                            .room_id = b.room_id, .aux_room_id = b.aux_room_id,
                            .pinned = pinned.count(b.index) > 0, .origin = Origin::SOLVER});
  }
  return out;
}

// ---- stored placements ---------------------------------------------------------------------------

LoadedState load_state(const SchoolData& data, const std::optional<SoftWeights>& weights,
                       const std::set<std::string>& late) {
  ProblemRef problem = problem::build_problem(data);
  LoadedState out{ScheduleState(problem, weights ? weights : std::optional<SoftWeights>(data.meta.soft_weights)), {}};
  ScheduleState& state = out.state;
  state.displaced_reasons.clear();

  // Sorts a copy of the list so that the order in the data stays untouched. Blocks are placed one
  // by one, so whoever comes first gets a contested slot.
  std::vector<Ref<Placement>> order = data.placements;
  std::stable_sort(order.begin(), order.end(), [&](const Ref<Placement>& a, const Ref<Placement>& b) {
    const bool a_late = late.count(a->block_id) > 0, b_late = late.count(b->block_id) > 0;
    // A placement saved as set aside comes after every other, pinned or not: it takes its slot
    // back only where the timetable saved with it leaves room.
    if (a->displaced != b->displaced) return b->displaced;
    // Pinned placements claim their slots first and late blocks give way to the rest. The block id
    // settles ties, so the outcome does not depend on the order of storage, except among equal
    // placements of one block, where the stable sort lets the earlier one win.
    if (a->pinned != b->pinned) return a->pinned;
    if (a_late != b_late) return !a_late;
    return a->block_id < b->block_id;
  });
  for (const auto& placement : order) {
    const auto found = problem->index_of.find(placement->block_id);
    const std::optional<int> block =
        found == problem->index_of.end() ? std::nullopt : std::optional<int>(found->second);
    const std::optional<int> slot = problem->slot(placement->day, placement->period_id);
    const bool placed_already = block && state.assign(*block) >= 0;
    // The first two tests guard the dereferences in can_place. A second placement of a block that
    // already has its slot is set aside as well.
    if (!block || !slot || placed_already || !state.can_place(*block, *slot)) {
      std::optional<Violation> reason;
      // An unknown block, an unknown slot or a repeated block leaves the reason empty, as there is
      // no rule to name.
      if (block && slot && !placed_already) {
        auto found_rules = state.violations(*block, *slot);
        if (!found_rules.empty()) reason = std::move(found_rules.front());
      }
      out.displaced.push_back(placement);
      state.displaced_reasons[placement] = std::move(reason);
      continue;
    }
    state.place(*block, *slot);
    if (placement->pinned) state.pinned.insert(*block);
  }
  return out;
}

// Only asks and places nothing, so two placements that want the same slot can both get true until
// one of them is placed.
bool takes_back_its_slot(const ScheduleState& state, const Placement& placement) {
  const auto& problem = state.problem();
  const auto block = problem.index_of.find(placement.block_id);
  if (block == problem.index_of.end() || state.assign(block->second) >= 0) return false;
  const std::optional<int> slot = problem.slot(placement.day, placement.period_id);
  return slot && state.can_place(block->second, *slot);
}

Revalidated revalidate_placements(const SchoolData& data, const std::set<std::string>& late) {
  LoadedState loaded = load_state(data, std::nullopt, late);
  // Matches by object and not by block id, because two placements can name the same block with
  // only one of them displaced.
  std::set<const Placement*> gone;
  for (const auto& p : loaded.displaced) gone.insert(p.get());
  Revalidated out;
  for (const auto& p : data.placements)
    if (!gone.count(p.get())) out.kept.push_back(p);
  out.displaced = std::move(loaded.displaced);
  return out;
}

// ---- placement probes ----------------------------------------------------------------------------

namespace {

// Takes the placed blocks among `blocks` off the state (ascending) and puts them back in reverse
// order when it goes out of scope, also when the question in between throws.
class Lift {
 public:
  // Unplaced blocks are passed over, so they are not put back later. remove hands over the slot
  // that is stored with the block.
  Lift(ScheduleState& state, std::set<int> blocks) : state_(state) {
    for (int b : blocks)
      if (state_.assign(b) >= 0) lifted_.emplace_back(b, state_.remove(b));
  }
  // A destructor must not throw, so a StateMisuse from place here would end the program. Code
  // running under a Lift must leave the lifted blocks unplaced and their slots free.
  ~Lift() {
    for (auto it = lifted_.rbegin(); it != lifted_.rend(); ++it) state_.place(it->first, it->second);
  }
  // A copy would put the same blocks back a second time.
  Lift(const Lift&) = delete;
  Lift& operator=(const Lift&) = delete;

 private:
  ScheduleState& state_;
  std::vector<std::pair<int, int>> lifted_;
};

std::optional<int> block_index(const Problem& p, std::string_view block_id) {
  const auto it = p.index_of.find(std::string(block_id));
  if (it == p.index_of.end()) return std::nullopt;
  return it->second;
}

Violation pinned_violation(const Problem& p, int block, std::pair<std::string, std::string> slot) {
  const BlockInfo& b = p.blocks[static_cast<std::size_t>(block)];
  Violation v;
  v.rule_id = "HARD_09";
  v.resource = p.section_ids[static_cast<std::size_t>(b.section)];
  v.slot = std::move(slot);
  v.message_key = "rule.HARD_09";
  // Unlike in make_violation, the "resource" param is the block's id, while v.resource holds the
  // section.
  v.params.set("resource", b.id);
  v.params.set("block", b.id);
  return v;
}

}  // namespace

std::vector<Violation> check_placement(ScheduleState& state, std::string_view block_id, std::string_view day,
                                       std::string_view period, const std::set<std::string>& ignore) {
  const Problem& p = state.problem();
  const auto block = block_index(p, block_id);
  const auto slot = p.slot(day, period);
  // Without a known block and slot there is no index to examine, so one violation is built from
  // the texts as they were passed.
  if (!block || !slot) {
    Violation v;
    v.rule_id = "HARD_05";
    v.resource = std::string(block_id);
    v.slot = {std::string(day), std::string(period)};
    v.message_key = "rule.HARD_05";
    v.params.set("resource", std::string(block_id));
    v.params.set("block", std::string(block_id));
    return {v};
  }
  // Must be read before the lift, after which it would be -1.
  const int current = state.assign(*block);
  // The block itself comes off too, so that it does not clash with its present position. Unknown
  // ids in `ignore` are passed over.
  std::set<int> lift{*block};
  for (const auto& id : ignore)
    if (const auto other = block_index(p, id)) lift.insert(*other);
  std::vector<Violation> out;
  {
    Lift lifted(state, std::move(lift));
    out = state.violations(*block, *slot);
  }
  // Lifting does not touch the pinned set. A pinned block may stay where it is; any other slot
  // adds HARD_09 to whatever else was found.
  if (state.pinned.count(*block) && *slot != current) out.push_back(pinned_violation(p, *block, p.day_period(*slot)));
  return out;
}

std::vector<std::pair<std::pair<std::string, std::string>, std::vector<Violation>>> valid_targets(
    ScheduleState& state, std::string_view block_id) {
  const Problem& p = state.problem();
  const auto block = block_index(p, block_id);
  // Throws for an unknown block, where check_placement returns a violation and soft_delta returns
  // 0.
  if (!block) throw std::out_of_range("unknown block " + std::string(block_id));
  const int current = state.assign(*block);
  const bool is_pinned = state.pinned.count(*block) > 0;
  std::vector<std::pair<std::pair<std::string, std::string>, std::vector<Violation>>> out;
  Lift lifted(state, {*block});
  // Worked out once for the whole week, which holds because the state does not change inside the
  // loop.
  const SlotMask domain = state.domain(*block);
  const bool limited = state.has_consecutive_limits(*block);
  for (int s = 0; s < p.slot_count(); ++s) {
    auto key = p.day_period(s);
    std::vector<Violation> list;
    // The full list of rules is built only for slots that fail the quick test; a legal start keeps
    // an empty list.
    if (!(domain.test(s) && (!limited || !state.run_too_long(*block, s)))) list = state.violations(*block, s);
    if (is_pinned && s != current) list.push_back(pinned_violation(p, *block, key));
    out.emplace_back(std::move(key), std::move(list));
  }
  return out;
}

double soft_delta(ScheduleState& state, std::string_view block_id, std::string_view day, std::string_view period) {
  const Problem& p = state.problem();
  const auto block = block_index(p, block_id);
  const auto slot = p.slot(day, period);
  if (!block || !slot) return 0.0;
  // Taken with the block in its present slot, or without it if it is unplaced, so the result
  // compares the move with the timetable as it stands.
  const double before = state.score().quality();
  Lift lifted(state, {*block});
  // 0 is also the answer for a start that is not allowed, so it does not by itself mean that the
  // move changes nothing.
  if (!state.can_place(*block, *slot)) return 0.0;
  state.place(*block, *slot);
  const double after = state.score().quality();
  // The trial must come off before the Lift ends, because place refuses a block that is already
  // placed.
  state.remove(*block);
  return after - before;
}

}  // namespace core::constraints
