#pragma once
// Hand edits of the timetable: the drop target of every slot for a dragged block, the actions
// built from the editor's gestures (move, place, swap, replace, unassign, pin, unpin) and their
// all-or-nothing application to a schedule state.
//
// `targets` is a query that really places and removes blocks on the live state to measure each
// slot; it puts every block it lifted back where it stood, also when an error escapes. Afterwards
// the assignment, the pins, the occupancy and the score are as before (only the order of the
// blocks listed in a shared room may differ, as after any place and remove).
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/solver/constraints.hpp"
#include "core/solver/history.hpp"
#include "core/solver/problem.hpp"

namespace core::manual_edit {

using constraints::ScheduleState;
using constraints::Violation;
using history::Action;
using history::Snapshot;
using problem::ResourceKind;

// Puts every tracked block back at the start slot it held when tracked (or off the timetable), and
// into or out of the pinned set as it was, when it goes out of scope, unless released: the guard
// of every query and edit that moves blocks on a live state. Blocks standing elsewhere are all
// taken off first and only then placed, so two blocks that exchanged slots never meet on one slot.
class Restore {
 public:
  explicit Restore(ScheduleState& state) : state_(state) {}
  Restore(const Restore&) = delete;
  Restore& operator=(const Restore&) = delete;
  ~Restore();
  // Remembers where the block stands now and whether it is pinned.
  void track(int block);
  // Keeps the state as it is at the end of the scope.
  void release() { released_ = true; }

 private:
  struct Tracked {
    int block;
    int slot;
    bool pinned;
  };
  ScheduleState& state_;
  std::vector<Tracked> tracked_;
  bool released_ = false;
};

// ---- drop targets --------------------------------------------------------------------------------

inline constexpr std::string_view ORIGIN = "origin";           // the block's own start slot
inline constexpr std::string_view VALID = "valid";             // free and legal, no reason against it
inline constexpr std::string_view WORSE = "worse";             // free and legal, with a reason against it
inline constexpr std::string_view SWAP_TARGET = "swap";        // one block in the way takes the home slot
inline constexpr std::string_view REPLACE_TARGET = "replace";  // one block in the way leaves the timetable
inline constexpr std::string_view BLOCKED = "blocked";         // not possible; the rule is attached

// The kinds on which a drop is accepted, in this order.
inline constexpr std::array<std::string_view, 4> DROPPABLE{VALID, WORSE, SWAP_TARGET, REPLACE_TARGET};
bool is_droppable(std::string_view kind);

// Why a move makes the timetable worse; a target lists them in this order.
inline constexpr std::string_view REASON_GAP_CONFLICT = "gap_conflict";  // more gap excess of a teacher
inline constexpr std::string_view REASON_SECTION_GAP_CONFLICT = "section_gap_conflict";  // of a section alone
inline constexpr std::string_view REASON_SAME_DAY = "same_day";          // more lessons of a group on one day
inline constexpr std::string_view REASON_TEACHER_GAP = "teacher_gap";    // more gaps, none over a limit

struct Target {
  std::string kind;
  double delta = 0.0;                   // quality after the move minus quality before
  std::vector<std::string> reasons{};
  std::optional<std::string> other{};   // the block exchanged or replaced
  std::optional<Violation> violation{};  // why the slot is blocked
  bool operator==(const Target&) const = default;
};

using SlotKey = std::pair<std::string, std::string>;  // (day key, period id)
// One entry per slot of the week, in slot order (day by day, period by period, breaks included).
using Targets = std::vector<std::pair<SlotKey, Target>>;

// The target of every slot for the block `block_id` of the state's problem. `scope` is the kind of
// the rows the grid shows: only a block sharing that entity with the dragged one may be exchanged
// or replaced (teacher, room; any other scope compares sections). Throws std::out_of_range for a
// block the problem does not hold.
Targets targets(ScheduleState& state, std::string_view block_id, ResourceKind scope);
// The target at (day, period id); null when the week has no such slot.
const Target* find_target(const Targets& targets, std::string_view day, std::string_view period_id);

// ---- actions ---------------------------------------------------------------------------------------

// Where a block stands now, none when it is not on the timetable.
using SnapshotOf = std::function<std::optional<Snapshot>(const std::string& block_id)>;
// (day key, period id) of the dragged block's start, none for a block from the shelf.
using Home = std::optional<SlotKey>;

// The action of dropping `block_id` on (day, period_id) whose drop target is `target`; none when
// the target does not accept a drop. A block put somewhere is unpinned, of manual origin.
std::optional<Action> drop_action(const std::string& block_id, const std::string& day, const std::string& period_id,
                                  const Target& target, const SnapshotOf& snapshot_of, const Home& home);
// Takes a block off the timetable; none when it is not on it or is pinned.
std::optional<Action> unassign_action(const std::string& block_id, const SnapshotOf& snapshot_of);
// Pins a block where it stands, or releases a pinned one; none when it is not on the timetable.
std::optional<Action> pin_action(const std::string& block_id, const SnapshotOf& snapshot_of);

// Carries the action out on the state, all or nothing: empty when done; otherwise the violations
// of the first change that could not be placed, and the state holds the same placements and pins
// as before. Throws std::out_of_range, before touching the state, for a block the problem does
// not hold.
std::vector<Violation> apply(ScheduleState& state, const Action& action);

}  // namespace core::manual_edit
