/*
 * Keeps manual edits in two lists whose last entries are the newest: undoing moves an entry to the
 * redo list, redoing moves it back, and recording a new edit empties the redo list. Nothing here
 * touches a timetable; the caller applies what a pop returns and hands it to push_back if that
 * fails.
 */
#include "core/solver/history.hpp"

#include <stdexcept>

namespace core::history {

Action Action::inverse() const {
  Action out{kind, {}};
  out.changes.reserve(changes.size());
  // Changes A, B come back as B, A; a change from absent to a slot becomes one from that slot to
  // absent.
  for (auto it = changes.rbegin(); it != changes.rend(); ++it) out.changes.push_back({it->block_id, it->after, it->before});
  return out;
}

std::vector<std::string> Action::block_ids() const {
  std::vector<std::string> out;
  out.reserve(changes.size());
  for (const auto& c : changes) out.push_back(c.block_id);
  return out;
}

History::History(std::size_t limit) : limit_(limit) {
  if (limit == 0) throw std::invalid_argument("a history keeps at least one action");
}

void History::record(Action action) {
  done_.push_back(std::move(action));
  if (done_.size() > limit_) done_.erase(done_.begin(), done_.begin() + static_cast<std::ptrdiff_t>(done_.size() - limit_));
  undone_.clear();
}

Action History::pop_undo() {
  if (done_.empty()) throw std::logic_error("nothing to undo");
  Action action = std::move(done_.back());
  done_.pop_back();
  undone_.push_back(action);
  return action;
}

Action History::pop_redo() {
  if (undone_.empty()) throw std::logic_error("nothing to redo");
  Action action = std::move(undone_.back());
  undone_.pop_back();
  done_.push_back(action);
  return action;
}

void History::push_back(const Action& action, bool undone) {
  // The pop appended the action to the end of this list; take exactly that entry back.
  auto& from = undone ? undone_ : done_;
  auto& to = undone ? done_ : undone_;
  // Compared before anything moves, so a mismatch leaves both lists as they were.
  if (from.empty() || !(from.back() == action)) throw std::logic_error("the action is not the one just moved");
  to.push_back(std::move(from.back()));
  from.pop_back();
}

void History::clear() {
  done_.clear();
  undone_.clear();
}

}  // namespace core::history
