#pragma once
// One manual edit of the timetable (`Action`: a kind and, per block, where it stood before and
// after) and the bounded undo and redo history of such edits. Knows nothing of schedule states or
// workbooks.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/school/models.hpp"

namespace core::history {

// Action kinds.
inline constexpr std::string_view MOVE = "move";          // a placed block dropped on a free slot
inline constexpr std::string_view PLACE = "place";        // a block from the shelf dropped on a free slot
inline constexpr std::string_view SWAP = "swap";          // two blocks exchange their slots
inline constexpr std::string_view REPLACE = "replace";    // a block takes a slot whose block leaves the timetable
inline constexpr std::string_view UNASSIGN = "unassign";  // a block taken off the timetable
inline constexpr std::string_view PIN = "pin";            // a block pinned where it stands
inline constexpr std::string_view UNPIN = "unpin";        // a pinned block released where it stands

// The default limit of a history.
inline constexpr std::size_t MAX_ACTIONS = 100;

// Where one block stands (rooms are not part of it).
struct Snapshot {
  std::string day;        // day key of the start slot
  std::string period_id;  // the start period
  bool pinned = false;
  Origin origin = Origin::MANUAL;
  bool operator==(const Snapshot&) const = default;
};

// What one action does to one block; absent: off the timetable (on the shelf).
struct Change {
  std::string block_id;
  std::optional<Snapshot> before;
  std::optional<Snapshot> after;
  bool operator==(const Change&) const = default;
};

// One manual edit; names each block at most once.
struct Action {
  std::string kind;
  std::vector<Change> changes;  // the block handled first, then the block it displaces

  // The action that takes the timetable back: same kind, changes in reverse order with before
  // and after exchanged.
  Action inverse() const;
  std::vector<std::string> block_ids() const;
  bool operator==(const Action&) const = default;
};

// The undo list and the redo list of manual edits, together never longer than the limit.
class History {
 public:
  // Throws std::invalid_argument for a limit of 0.
  explicit History(std::size_t limit = MAX_ACTIONS);

  bool can_undo() const { return !done_.empty(); }
  bool can_redo() const { return !undone_.empty(); }
  // The number of actions that can be undone.
  std::size_t size() const { return done_.size(); }
  std::size_t limit() const { return limit_; }
  const std::vector<Action>& done() const { return done_; }
  const std::vector<Action>& undone() const { return undone_; }

  // Appends an applied action, drops the oldest beyond the limit and empties the redo list.
  void record(Action action);
  // Moves the newest undoable action to the redo list and returns it; throws std::logic_error,
  // changing nothing, when there is none.
  Action pop_undo();
  // Moves the action undone last back to the undo list and returns it; throws std::logic_error,
  // changing nothing, when there is none.
  Action pop_redo();
  // Reverses the pop whose action failed to apply: with `undone` true (after pop_undo) the action
  // goes from the end of the redo list back to the undo list, with false (after pop_redo) from the
  // end of the undo list back to the redo list. It is the entry the pop just moved that goes back,
  // never an older equal one, so the order of both lists is exactly as before the pop. Throws
  // std::logic_error, changing nothing, when the last entry of that list is not the action.
  void push_back(const Action& action, bool undone);
  void clear();

 private:
  std::size_t limit_;
  std::vector<Action> done_;
  std::vector<Action> undone_;
};

}  // namespace core::history
