#pragma once
// Turns a burst of geometry events into one layout pass, DELAY_MS after the last request, and cuts
// layout loops: a pass that keeps being asked for at an unchanged size is stopped after
// MAX_REPEATS quick passes in a row, with a warning and the loop's name in `tripped()`.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui::relayout {

inline constexpr int DELAY_MS = 100;
inline constexpr int MAX_REPEATS = 6;
inline constexpr double QUICK_S = 0.4;

// Names of the loops that were cut, in order; never cleared (the scroll frame adds its own entry).
std::vector<std::string>& tripped();

// What a size probe returns: a width, or a width and a height, ...
using Size = std::vector<int>;

// What a Relayout needs of its widget: one-shot timers, its existence and a monotonic clock. A Tk
// widget's host is ui/look/relayout_host's widget_host().
class Host {
 public:
  virtual ~Host() = default;
  virtual std::uint64_t after(int ms, std::function<void()> fn) = 0;
  virtual void cancel(std::uint64_t job) = 0;
  virtual bool exists() = 0;
  virtual double now() = 0;  // seconds
};

class Relayout {
 public:
  Relayout(std::unique_ptr<Host> host, std::string name, std::function<void()> work, std::function<Size()> size);
  // Cancels a pending run.
  ~Relayout();
  Relayout(const Relayout&) = delete;
  Relayout& operator=(const Relayout&) = delete;

  // (Re)schedules one run DELAY_MS from now.
  void request();
  // Runs a pending run at once; nothing when none is pending.
  void flush();
  bool pending() const;
  // A request that stays safe after this object is gone, for binding to "<Configure>".
  std::function<void()> requester() const;

  int repeats() const;
  bool cut() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace ui::relayout
