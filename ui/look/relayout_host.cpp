/*
 * Runs a scheduler's one-shot callbacks on interpreter timers, filed under numbers of its own. An
 * entry leaves the table when its timer fires or is cancelled, and the destructor cancels the rest
 * because their callbacks point back to this host.
 */
#include "ui/look/relayout_host.hpp"

#include <chrono>
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <utility>

namespace ui::relayout {

namespace {

class WidgetHost final : public Host {
 public:
  explicit WidgetHost(tk::Widget widget) : widget_(std::move(widget)) {}
  ~WidgetHost() override {
    for (auto& [id, timer] : timers_) timer.cancel();
  }
  std::uint64_t after(int ms, std::function<void()> fn) override {
    std::uint64_t id = next_++;
    // An interpreter timer, not one of the widget: the run itself finds the widget gone.
    timers_[id] = widget_.interp().after(ms, [this, id, fn = std::move(fn)] {
      // Removed before the call, so a cancel of this id from within fn finds nothing.
      timers_.erase(id);
      fn();
    });
    return id;
  }
  void cancel(std::uint64_t job) override {
    auto it = timers_.find(job);
    if (it == timers_.end()) return;
    it->second.cancel();
    timers_.erase(it);
  }
  bool exists() override { return widget_.exists(); }
  double now() override {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
  }

 private:
  tk::Widget widget_;
  std::unordered_map<std::uint64_t, tk::Timer> timers_;
  // Ids count upwards, so a late cancel of an old id cannot hit a newer timer.
  std::uint64_t next_ = 1;
};

}  // namespace

std::unique_ptr<Host> widget_host(const tk::Widget& widget) { return std::make_unique<WidgetHost>(widget); }

}  // namespace ui::relayout
