/*
 * Keeps the pending Tk timers in a map under rising job numbers, so a job can be cancelled by
 * number until it runs.
 */
#include "ui/controllers/recovery_timer.hpp"

namespace ui::recovery_keeper {

TkTimer::~TkTimer() {
  for (auto& [id, timer] : timers_) timer.cancel();
}

Timer::Job TkTimer::after(int ms, std::function<void()> fn) {
  const Job id = next_++;
  timers_[id] = interp_.after(ms, [this, id, fn = std::move(fn)] {
    // Copied first, because erasing the entry may destroy this closure.
    const std::function<void()> run = fn;
    timers_.erase(id);
    run();
  });
  return id;
}

void TkTimer::cancel(Job job) {
  auto it = timers_.find(job);
  if (it == timers_.end()) return;
  it->second.cancel();
  timers_.erase(it);
}

}  // namespace ui::recovery_keeper
