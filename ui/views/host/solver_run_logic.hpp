#pragma once
// The window's solver run as the screens see it: its progress and the line that tells it, and the
// run itself, which screens start, stop and listen to (the window's run controller is one).
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/solver/solver.hpp"

namespace ui::views {

// A run's state as the screens show it.
struct SolverProgress {
  std::string phase;
  std::int64_t placed = 0;
  std::int64_t total = 0;
  double quality = 0.0;
  double fraction = 0.0;
  std::int64_t attempt = 1;
  std::int64_t attempts = 1;
  bool operator==(const SolverProgress&) const = default;
};

// One line for a progress: the stopping text while stopping, else the short form (the dashboard)
// or the long form (the matrix toolbar).
std::string progress_text(const SolverProgress& progress, bool stopping = false, bool short_form = false);

class SolverRun {
 public:
  using LogListener = std::function<void(const core::solver::SolverEvent& event)>;
  using ProgressListener = std::function<void(const std::optional<SolverProgress>& progress)>;
  using DoneListener = std::function<void(bool completed_and_applied)>;
  using TrialCallback = std::function<void(const core::solver::Solution* solution)>;

  virtual ~SolverRun() = default;

  virtual bool running() const = 0;
  virtual bool stopping() const = 0;
  // Whether the latest started run is a test run (kept after it ends).
  virtual bool trial() const = 0;
  // Starts a run; false when none was started. Giving `on_trial` makes it a test run.
  virtual bool start(TrialCallback on_trial = nullptr) = 0;
  // Asks the running worker to stop.
  virtual void stop() = 0;

  // Told each event of the log, each change of the progress (nothing once a run ends) and each
  // run's end, in the order they were added.
  std::vector<LogListener> on_log;
  std::vector<ProgressListener> on_progress;
  std::vector<DoneListener> on_done;
};

}  // namespace ui::views
