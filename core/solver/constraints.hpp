#pragma once
// One timetable over a compiled problem: where every block starts, the occupancy of sections,
// teachers and rooms kept as slot masks, the legal starts of a block (its domain), the hard rules
// a placement would break, the gap conflicts, the re-application of stored placements and the
// placement probes.
//
// The state belongs to one thread at a time and takes no locks. Only `place` and `remove` change
// the occupancy; `pinned` and `displaced_reasons` are filled by the state's users. The occupancy
// tables are read through const accessors (the solver, the views and the manual edits read them
// directly).
//
// Invariants, after construction and after every place and remove:
//   1. assign[b] >= 0 exactly when block b is placed there; unplaced counts the -1 entries.
//   2. A placed block's cover lies in its section's and teachers' occupancy masks, it is the
//      holder of each of its cells in the section's and teachers' who-tables, each room's count
//      at the cell includes its need, and its day bits are set in its teachers' day masks.
//   3. At most one block holds a section or a teacher at a slot; no room holds more groups than
//      its capacity.
//   4. t_full1 of a teacher holds the whole days with at least max_periods_day busy periods,
//      t_full2 those with at least max_periods_day - 1.
//   5. room_full1 holds the slots whose count reaches the capacity, room_full2 those whose count
//      reaches capacity - 1.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/base/params.hpp"
#include "core/base/slot_mask.hpp"
#include "core/school/models.hpp"
#include "core/solver/problem.hpp"
#include "core/solver/scoring.hpp"

namespace core::constraints {

using problem::DayMask;
using problem::Problem;
using problem::ProblemRef;

// The nine hard rules, "HARD_01" to "HARD_09"; "NO_TEACHER" marks a block without a teacher.
inline constexpr std::array<std::string_view, 9> HARD_RULES{"HARD_01", "HARD_02", "HARD_03", "HARD_04", "HARD_05",
                                                            "HARD_06", "HARD_07", "HARD_08", "HARD_09"};
inline constexpr std::string_view NO_TEACHER = "NO_TEACHER";

// The kinds of gap conflict; message keys are "solver.log." followed by the kind.
inline constexpr std::string_view GAPS_TOTAL = "gap_conflict";
inline constexpr std::string_view GAPS_RUN = "run_conflict";
inline constexpr std::string_view GAPS_SECTION = "section_conflict";

// One broken hard rule of a tested placement.
struct Violation {
  std::string rule_id;
  std::string resource;                        // teacher, room or section id (see the rule)
  std::pair<std::string, std::string> slot;    // (day key, period id) of the tested start
  std::string message_key;                     // "rule." + rule id, or a special form
  std::optional<std::string> blocking_block{};  // the block holding the resource (HARD_01 to _03)
  Params params{};                              // "resource", "block", then the rule's own
  bool operator==(const Violation&) const = default;
};

// A teacher or section day over one of its gap limits.
struct GapConflict {
  std::string teacher_id;  // the section's id for GAPS_SECTION
  std::string day;
  std::int64_t gaps = 0;     // gap periods, or the longest run of them for GAPS_RUN
  std::int64_t maximum = 0;  // the limit exceeded
  std::string kind = std::string(GAPS_TOTAL);
  const std::string& resource_id() const { return teacher_id; }
  bool operator==(const GapConflict&) const = default;
};

// A teacher day over its daily gap limit: (teacher id, day key, gaps, limit).
struct TeacherGapConflict {
  std::string teacher_id;
  std::string day;
  std::int64_t gaps = 0;
  std::int64_t maximum = 0;
  bool operator==(const TeacherGapConflict&) const = default;
};

// The blocks standing in the way of a start, and whether taking them out would not suffice.
struct Blockers {
  std::vector<int> blocks;  // ascending, each once
  bool limited = false;
};

// Thrown by `place` and `remove` when a caller breaks their preconditions; nothing has changed.
class StateMisuse : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

class ScheduleState {
 public:
  explicit ScheduleState(ProblemRef problem, std::optional<SoftWeights> weights = std::nullopt);

  const Problem& problem() const { return *problem_; }
  const ProblemRef& problem_ref() const { return problem_; }
  const scoring::ScoreTracker& score() const { return score_; }
  const std::vector<int>& assign() const { return assign_; }
  int assign(int block) const { return assign_[static_cast<std::size_t>(block)]; }
  int unplaced() const { return unplaced_; }

  // Blocks the user has pinned; filled by the loading of stored placements and by the users.
  std::set<int> pinned;
  // Why each displaced stored placement was refused (keyed by the record itself): its first
  // violation, or absent when no single rule explains it.
  std::map<Ref<Placement>, std::optional<Violation>> displaced_reasons;

  // ---- occupancy, read by the solver and the views ----
  const SlotMask& day_mask(int day) const { return day_mask_[static_cast<std::size_t>(day)]; }
  const SlotMask& sec_occ(int section) const { return sec_occ_[static_cast<std::size_t>(section)]; }
  const SlotMask& t_occ(int teacher) const { return t_occ_[static_cast<std::size_t>(teacher)]; }
  DayMask t_day(int teacher, int day) const { return t_day_[cell(teacher, day)]; }
  const SlotMask& t_full1(int teacher) const { return t_full1_[static_cast<std::size_t>(teacher)]; }
  const SlotMask& t_full2(int teacher) const { return t_full2_[static_cast<std::size_t>(teacher)]; }
  int room_count(int room, int slot) const { return room_count_[slot_cell(room, slot)]; }
  const SlotMask& room_full1(int room) const { return room_full1_[static_cast<std::size_t>(room)]; }
  const SlotMask& room_full2(int room) const { return room_full2_[static_cast<std::size_t>(room)]; }
  // The block holding the section / teacher at a slot, -1 when free.
  int sec_who(int section, int slot) const { return sec_who_[slot_cell(section, slot)]; }
  int t_who(int teacher, int slot) const { return t_who_[slot_cell(teacher, slot)]; }
  // The blocks present in the room at a slot, in the order they were placed.
  const std::vector<int>& room_who(int room, int slot) const { return room_who_[slot_cell(room, slot)]; }
  // The section's busy rows of a day, as a day mask.
  DayMask section_day(int section, int day) const;
  bool section_gaps_on() const { return section_gaps_; }

  // ---- questions ----
  // The starts the block could take now (occupancy, daily maxima, room capacity, static rules);
  // the consecutive-periods rule is not in it. Allocates nothing.
  SlotMask domain(int block) const;
  // The slot is in the domain and no teacher's run becomes too long.
  bool can_place(int block, int slot) const;
  // Starting the block there would give a teacher more consecutive busy periods than allowed.
  bool run_too_long(int block, int slot) const;
  bool has_consecutive_limits(int block) const;

  // ---- changes ----
  // Puts an unplaced block at a start of its domain. Throws StateMisuse, changing nothing, for a
  // block already placed, an index or slot out of range, or (in debug builds) a slot outside the
  // block's domain.
  void place(int block, int slot);
  // Takes a placed block out and answers the start it held; throws StateMisuse for a block that
  // is not placed, changing nothing.
  int remove(int block);

  // The placed blocks holding what the block needs at that start, and whether evicting them
  // would not be enough (the start is not structural, a run would be too long, a teacher's day
  // would be over its maximum, or the block alone needs more room places than a room has).
  Blockers blockers(int block, int slot) const;

  // Every hard rule that starting the block there would break, in the fixed order: school or
  // level block, unavailable resources, teachers busy, rooms full, section busy, periods per day,
  // consecutive periods. A non-structural start or a block without a teacher gives one entry.
  std::vector<Violation> violations(int block, int slot) const;

  // ---- views of the whole timetable ----
  std::vector<TeacherGapConflict> gap_conflicts() const;
  std::vector<GapConflict> conflicts() const;
  // One new placement per placed block, in block order, origin "solver".
  std::vector<Placement> placements() const;

 private:
  std::size_t cell(int row, int day) const {
    return static_cast<std::size_t>(row) * static_cast<std::size_t>(days_) + static_cast<std::size_t>(day);
  }
  std::size_t slot_cell(int row, int slot) const {
    return static_cast<std::size_t>(row) * static_cast<std::size_t>(slots_) + static_cast<std::size_t>(slot);
  }
  void check_block(int block) const;

  ProblemRef problem_;
  scoring::ScoreTracker score_;
  std::vector<int> assign_;
  int unplaced_ = 0;
  int n_ = 0;      // periods per day
  int days_ = 0;
  int slots_ = 0;
  std::vector<SlotMask> day_mask_;
  std::vector<SlotMask> sec_occ_;
  bool section_gaps_ = false;
  DayMask periods_ = 0;
  std::vector<SlotMask> t_occ_;
  std::vector<DayMask> t_day_;  // teacher x day
  std::vector<SlotMask> t_full1_, t_full2_;
  std::vector<int> room_count_;  // room x slot
  std::vector<SlotMask> room_full1_, room_full2_;
  std::vector<int> sec_who_;                  // section x slot, -1 free
  std::vector<int> t_who_;                    // teacher x slot, -1 free
  std::vector<std::vector<int>> room_who_;    // room x slot
};

// ---- stored placements -------------------------------------------------------------------------

struct LoadedState {
  ScheduleState state;
  std::vector<Ref<Placement>> displaced;  // the very records of the data, in re-application order
};

// Compiles the data and re-applies its stored placements to a fresh state: those saved as set
// aside (Placement::displaced) after all others; within each part pinned ones first, those whose
// block id is in `late` last, then by block id as text. A placement that no longer
// fits is displaced with its first violation (absent when no rule names the reason) in the
// state's displaced_reasons. `weights` absent means the project's own soft weights.
LoadedState load_state(const SchoolData& data, const std::optional<SoftWeights>& weights = std::nullopt,
                       const std::set<std::string>& late = {});

// Whether a reading of the stored placements would put this one, set aside, in force on the
// state: its block is known and unplaced and its slot exists and is free for it. A set-aside
// placement of which that holds no longer tells what the state shows.
bool takes_back_its_slot(const ScheduleState& state, const Placement& placement);

struct Revalidated {
  std::vector<Ref<Placement>> kept;       // stored order
  std::vector<Ref<Placement>> displaced;  // re-application order
};
Revalidated revalidate_placements(const SchoolData& data, const std::set<std::string>& late = {});

// ---- placement probes ----------------------------------------------------------------------------
// Each probe lifts the blocks it asks about, asks the state and puts them back, also on errors;
// afterwards the state holds the same placements and score (room lists may differ in order).

// The hard rules the block would break at (day, period), with the blocks of `ignore` off the
// timetable; a pinned block moved elsewhere ends with HARD_09. An unknown block, day or period
// gives the single HARD_05 record.
std::vector<Violation> check_placement(ScheduleState& state, std::string_view block_id, std::string_view day,
                                       std::string_view period, const std::set<std::string>& ignore = {});
// For every slot of the week, in slot order, the violations the block would have there. Throws
// std::out_of_range for an unknown block id.
std::vector<std::pair<std::pair<std::string, std::string>, std::vector<Violation>>> valid_targets(
    ScheduleState& state, std::string_view block_id);
// The change of the quality figure if the block stood at (day, period); 0.0 when unknown or not
// possible.
double soft_delta(ScheduleState& state, std::string_view block_id, std::string_view day, std::string_view period);

}  // namespace core::constraints
