#pragma once
// Read-only views of a schedule state for the screens: teacher gaps and gap warnings (dashboard,
// matrix), the shelf of unplaced blocks with their causes, the blocks related to a selected one,
// and the soft-rule notes of a placed block (inspector). Every call builds fresh records.
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/params.hpp"
#include "core/school/models.hpp"
#include "core/solver/constraints.hpp"
#include "core/solver/solver.hpp"

namespace core::timetable_view {

using constraints::ScheduleState;

inline constexpr std::string_view TEACHER_GAP = "teacher_gap";

// One gap period of one teacher; every gap of a teacher day carries the same over_limit.
struct TeacherGap {
  std::string teacher_id;
  std::string day;
  std::string period_id;
  bool over_limit = false;
  bool operator==(const TeacherGap&) const = default;
};

struct GapWarning {
  std::string teacher_id;    // the section's id in a section warning
  std::string teacher_name;  // the section's id again in a section warning
  std::string day;
  std::string period_id;     // first gap period of that day, "" when none is found
  std::int64_t gaps = 0;
  std::int64_t maximum = 0;
  std::string kind = std::string(TEACHER_GAP);
  bool is_conflict() const { return kind != TEACHER_GAP; }
  bool operator==(const GapWarning&) const = default;
};

// Every gap period of every teacher, by teacher, day and period; a day is over its limit when it
// has more gaps than the teacher's daily limit or a run of gaps longer than allowed.
std::vector<TeacherGap> teacher_gaps(const ScheduleState& state);
// One plain warning per teacher day with gaps, or its conflict warnings instead, then one per
// section day over the section limit; conflicts first, more gaps first, then name, then day.
std::vector<GapWarning> gap_warnings(const ScheduleState& state);
// The first gap period of a section's day; "" for an unknown section or day or a day without gap.
std::string section_gap_period(const ScheduleState& state, std::string_view section_id, std::string_view day_key);

// ---- shelf ---------------------------------------------------------------------------------------

struct ShelfEntry {
  std::string block_id;
  std::int64_t targets = 0;  // legal starts now
  std::vector<solver::Cause> causes;
  bool operator==(const ShelfEntry&) const = default;
};

// The number of slots at which the block could start now (can_place holds).
std::int64_t target_count(const ScheduleState& state, int block);
// The unplaced blocks, fewest targets first, then in block order.
std::vector<ShelfEntry> shelf(const ScheduleState& state);
// The placed blocks that share a teacher (main or second) or a non-standard room with the block.
std::set<std::string> related_blocks(const SchoolData& data, const std::vector<Ref<Placement>>& placements,
                                     std::string_view block_id);

// ---- soft notes ----------------------------------------------------------------------------------

struct SoftNote {
  std::string kind;  // late, same_day, consecutive_days, teacher_gap, gap_conflict, run_conflict,
                     // section_conflict
  Params params;
  std::string key() const { return "soft_note." + kind; }
  bool operator==(const SoftNote&) const = default;
};

// What the soft rules say about a placed block where it stands, in the fixed order: late, same
// day, the day before, the day after, per teacher its gap and run notes, the section note. Empty
// for an unknown or unplaced block.
std::vector<SoftNote> block_notes(const ScheduleState& state, std::string_view block_id);

}  // namespace core::timetable_view
