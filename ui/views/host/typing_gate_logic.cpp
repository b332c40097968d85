#include "ui/views/host/typing_gate_logic.hpp"

#include <utility>

namespace ui::views {

TypingGate::TypingGate(CommitAll commit_all, Tell tell, Defer defer)
    : commit_all_(std::move(commit_all)), tell_(std::move(tell)), defer_(std::move(defer)) {}

bool TypingGate::pass() {
  // The commits a pass runs, and those a question's field makes, change the document through here.
  if (passing_ > 0 || questions_ > 0 || !commit_all_) return true;
  std::string reason;
  {
    ++passing_;
    struct Leave {
      int& count;
      ~Leave() { --count; }
    } leave{passing_};
    reason = commit_all_();
  }
  if (reason.empty()) return true;
  if (tell_) tell_(reason);
  return false;
}

TypingGate::Question::Question(TypingGate* gate) : gate_(gate) {
  if (gate_) ++gate_->questions_;
}

TypingGate::Question::~Question() {
  if (!gate_) return;
  --gate_->questions_;
  if (gate_->questions_ == 0) gate_->answered();
}

void TypingGate::hold(std::function<void()> then) {
  if (held_ || !then) return;
  held_ = std::move(then);
  if (questions_ == 0) answered();
}

void TypingGate::answered() {
  if (!held_) return;
  // Run after the handler that answered: the field's own commit ends first, and the step it held
  // still sees it held until then.
  auto run = [this] {
    std::function<void()> then = std::move(held_);
    held_ = nullptr;
    if (then) then();
  };
  if (defer_)
    defer_(run);
  else
    run();
}

}  // namespace ui::views
