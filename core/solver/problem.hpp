#pragma once
// The timetable problem: the school data compiled into slots, blocks and resource tables with bit
// masks, which the schedule state, the scoring, the solver and the timetable views read by index.
//
// Slots: slot = d * P + p for day position d in `days` and row position p in `period_ids` (P rows
// a day, breaks included). A slot mask is a core::SlotMask (at most MAX_SLOTS slots); a day mask
// is one 64-bit word over the P rows of one day (at most MAX_DAY_ROWS rows). A school beyond
// either limit is refused with ProblemTooLargeError, never truncated.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/base/errors.hpp"
#include "core/base/slot_mask.hpp"
#include "core/school/models.hpp"

namespace core::problem {

using DayMask = std::uint64_t;

// The kinds of resource a block occupies; their value texts are "teacher", "section" and "room".
enum class ResourceKind { TEACHER, SECTION, ROOM };

}  // namespace core::problem

namespace core {
template <>
struct EnumTexts<problem::ResourceKind> {
  using T = problem::ResourceKind;
  static constexpr std::string_view name = "ResourceKind";
  static constexpr std::array<std::pair<T, std::string_view>, 3> items{{
      {T::TEACHER, "teacher"},
      {T::SECTION, "section"},
      {T::ROOM, "room"},
  }};
};
}  // namespace core

namespace core::problem {

inline constexpr ResourceKind TEACHER = ResourceKind::TEACHER;
inline constexpr ResourceKind SECTION = ResourceKind::SECTION;
inline constexpr ResourceKind ROOM = ResourceKind::ROOM;

// A lesson of more blocks than a week has slots can never be held; such a school is refused.
inline constexpr std::int64_t MAX_LESSON_BLOCKS = MAX_SLOTS;

// The school's week or one of its lessons is beyond what a timetable can hold.
class ProblemTooLargeError : public UserError {
 public:
  using UserError::UserError;
};

struct ResourceKey {
  ResourceKind kind;
  int index;
  auto operator<=>(const ResourceKey&) const = default;
};

struct RoomNeed {
  int room;  // room index
  int need;  // groups of the block in that room: 1, or 2 when both groups of a split lesson share it
  bool operator==(const RoomNeed&) const = default;
};

// One block of the compiled problem.
struct BlockInfo {
  int index = 0;             // position in Problem::blocks
  std::string id;            // lesson id, "#", number
  std::string lesson_id;
  std::int64_t number = 0;   // within its lesson, from 1
  int duration = 1;          // 1 or 2 periods
  int section = 0;           // section index
  std::vector<int> teachers{};  // main teacher (when known), then a split lesson's second teacher
  std::vector<RoomNeed> rooms{};  // ascending by room index
  std::string room_id;
  std::optional<std::string> aux_room_id{};
  std::string subject_id;
  int group = 0;             // index into group_weekly
  bool is_high = false;      // the subject's effective cognitive load is high
  Level level = Level::PRIMARY;
  bool no_teacher = false;   // no usable teacher: never has a legal start
};

// The school-wide and level-wide blocked slots of one (scope, reason).
struct CommonEntry {
  SlotMask mask;
  std::string scope;   // "school" or "level"
  std::string reason;  // possibly empty
};

// The natural sort key of a block identifier: the text before the last "#" and the number after
// it (0 unless that is a non-empty run of ASCII digits). The number is kept as its digits without
// leading zeros, so any length compares correctly.
struct NaturalKey {
  std::string head;
  std::string number;  // "0" for zero
  bool operator==(const NaturalKey&) const = default;
  bool operator<(const NaturalKey& other) const;
};
NaturalKey natural(std::string_view block_id);

SlotMask sum_masks(std::span<const SlotMask> masks);

struct Problem {
  std::vector<std::string> days;        // school days in configured order
  std::vector<std::string> period_ids;  // every row of the day in order, breaks included
  std::vector<bool> is_teaching;        // per row: not a break
  DayMask teaching_mask = 0;
  std::vector<BlockInfo> blocks;        // natural order of their identifiers
  std::vector<std::string> teacher_ids, section_ids, room_ids;  // ascending; position = index
  std::vector<std::int64_t> room_capacity;  // per room, at least 1
  std::vector<std::string> teacher_names, room_names;
  std::vector<std::int64_t> max_periods_day;  // per teacher
  std::vector<std::int64_t> max_consecutive;  // per teacher; 0 = no limit
  std::vector<std::int64_t> max_gaps_day;     // per teacher
  std::vector<std::int64_t> max_gap_run;      // per teacher; -1 = no limit
  std::int64_t max_section_gaps = -1;         // -1 = no limit
  std::vector<std::vector<DayMask>> gap_mask;          // per teacher, per day
  std::vector<std::vector<DayMask>> section_gap_mask;  // per section, per day
  std::vector<SlotMask> structural;  // per block: starts allowed by the shape of the day
  std::vector<SlotMask> static_;     // per block: structural starts clear of every blocked slot
  std::map<ResourceKey, SlotMask> blocked;  // a missing key means no blocked slot
  std::vector<std::vector<int>> late;       // per block, per slot: late cost 0, 1 or 2
  std::vector<std::vector<int>> neighbours;  // per block, ascending
  std::vector<std::int64_t> group_weekly;    // per (section, subject) group
  std::vector<std::int64_t> teacher_weekly;  // per teacher
  std::vector<std::vector<int>> teacher_days;  // per teacher, ascending day indices
  std::map<Level, std::vector<bool>> teachable;  // per level, per row
  std::map<int, int> pinned;                     // block index -> start slot
  std::map<int, std::vector<CommonEntry>> common;  // section index -> entries by (scope, reason)
  std::vector<Ref<Placement>> initial;             // the stored placements (the same records)
  std::vector<std::string> skipped;                // blocks of left-out lessons, ascending as text
  std::unordered_map<std::string, int> index_of;   // block id -> index

  int periods_per_day() const { return static_cast<int>(period_ids.size()); }
  int slot_count() const { return static_cast<int>(days.size() * period_ids.size()); }
  // The slot of (day, period), first occurrences; absent when either is not in the grid.
  std::optional<int> slot(std::string_view day, std::string_view period_id) const;
  // (day, period id) of a slot; throws std::out_of_range outside 0 .. slot_count - 1.
  std::pair<std::string, std::string> day_period(int slot) const;
  // The slots a block occupies when it starts at `slot` (no check that it stays in one day).
  SlotMask cover(int block, int slot) const;
  // The blocked slots of a resource; none when it has no entry.
  SlotMask blocked_mask(ResourceKind kind, int index) const;
};

using ProblemRef = std::shared_ptr<const Problem>;

// Compiles the school data into a new problem. Lessons with bad references or an unsupported form
// are left out (their block ids go to `skipped`); nothing else in the data is rejected, except a
// week beyond MAX_SLOTS slots or MAX_DAY_ROWS rows a day, or a lesson of more than
// MAX_LESSON_BLOCKS blocks: those throw ProblemTooLargeError.
ProblemRef build_problem(const SchoolData& data);

}  // namespace core::problem
