#pragma once
// The recovery keeper's timer on Tk: jobs run from the event loop of the GUI thread.
#include <cstdint>
#include <functional>
#include <unordered_map>

#include "ui/controllers/recovery_keeper.hpp"
#include "ui/tk/tk.hpp"

namespace ui::recovery_keeper {

class TkTimer final : public Timer {
 public:
  explicit TkTimer(tk::Interp& interp) : interp_(interp) {}
  // Cancels every job still pending.
  ~TkTimer() override;
  TkTimer(const TkTimer&) = delete;
  TkTimer& operator=(const TkTimer&) = delete;

  Job after(int ms, std::function<void()> fn) override;
  void cancel(Job job) override;

 private:
  tk::Interp& interp_;
  std::unordered_map<Job, tk::Timer> timers_;
  Job next_ = 1;
};

}  // namespace ui::recovery_keeper
