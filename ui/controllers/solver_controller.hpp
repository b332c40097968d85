#pragma once
// The GUI side of a solver run: starts a run on a worker thread (asking first before a timetable
// is replaced), polls the worker's events on a timer, turns them into progress for the screens
// and log lines, stops a run on request, and at its end applies the result to the project or
// keeps the current timetable. A test run (the rules screen's) hands its result to a callback.
//
// Display-free: the timer, the clock, the questions, the error message and the toast are seams
// (the program's side is ui/controllers/solver_seams). Listener failures never leave the project solving:
// each listener call is caught and reported, and a run always closes.
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/project/project.hpp"
#include "core/solver/problem.hpp"
#include "core/solver/solver.hpp"
#include "ui/views/host/solver_run_logic.hpp"

namespace ui::solver_controller {

using core::solver::Solution;
using core::solver::SolverConfig;
using core::solver::SolverEvent;

inline constexpr int POLL_MS = 50;
// How long one poll tick may spend reading events, in seconds.
inline constexpr double TICK_BUDGET_S = 0.008;
// The share of the progress bar given to the phases before optimising.
inline constexpr double CONSTRUCT_SHARE = 0.15;
inline constexpr std::string_view TRIAL_MODE = "fast";
inline constexpr std::int64_t TRIAL_SEED = 20261011;

// A run's state as the screens show it, and its line of text.
using Progress = views::SolverProgress;
using views::progress_text;

// The worker of one run, as the controller uses it.
class Worker {
 public:
  virtual ~Worker() = default;
  virtual void start() = 0;
  virtual void cancel() = 0;
  // The next event of the run without waiting; nothing when none is there.
  virtual std::optional<SolverEvent> next_event() = 0;
  // The compiled problem once the worker has made it.
  virtual core::problem::ProblemRef problem() const = 0;
  // Waits up to `seconds` for the thread to end; true when it has ended.
  virtual bool wait(double seconds) = 0;
  // Given before start: the step that makes the result ready for the project on the worker's own
  // thread. A worker without that ignores it, and the project then does the work itself.
  virtual void prepare_result(core::project::ResultPreparer preparer) { (void)preparer; }
  // What that step made, once the closing event has been taken; nothing when it made nothing.
  virtual std::shared_ptr<core::project::PreparedResult> prepared_result() { return nullptr; }
};
using WorkerFactory = std::function<std::unique_ptr<Worker>(const core::SchoolData& data, const SolverConfig& config)>;
// The solver worker for the data (its own thread, compiling the data there), with the default
// backend or the one given.
std::unique_ptr<Worker> default_worker(const core::SchoolData& data, const SolverConfig& config);
std::unique_ptr<Worker> thread_worker(const core::SchoolData& data, const SolverConfig& config,
                                      std::shared_ptr<core::solver::SolverBackend> backend);

// A question with its buttons, as the dialog seam shows it.
struct Choice {
  std::string answer;
  std::string label;
  std::string style;
};
struct Question {
  std::string title;
  std::string message;
  std::vector<Choice> choices;
  std::string default_answer;
};

// What the controller needs of its surroundings.
struct Seams {
  // Runs `fn` once after `ms` milliseconds on the GUI thread.
  std::function<void(int ms, std::function<void()> fn)> after;
  // Seconds of a monotonic clock.
  std::function<double()> clock;
  // Asks and waits; the answer, or nothing when the question was closed.
  std::function<std::optional<std::string>(const Question& question)> ask;
  // Shows a message with one button and waits.
  std::function<void(const std::string& title, const std::string& message, const std::string& button)> inform;
  // Shows a transient message at a level ("OK", "WARN").
  std::function<void(const std::string& text, const std::string& level)> toast;
  // Receives the failure of a listener (the run goes on).
  std::function<void(std::exception_ptr error)> report;
};

class SolverController final : public views::SolverRun {
 public:
  SolverController(core::project::Project& project, Seams seams);
  // Ends a run still working (see shutdown, with a short wait); the worker thread is joined.
  ~SolverController();
  SolverController(const SolverController&) = delete;
  SolverController& operator=(const SolverController&) = delete;

  bool running() const override { return worker_ != nullptr; }
  bool stopping() const override { return stopping_; }
  // Whether the latest started run is a test run (kept after it ends).
  bool trial() const override { return trial_; }

  // Starts a run; false when none was started (busy, no project, cannot solve, or the user kept
  // the timetable). Giving `on_trial` makes it a test run.
  bool start(TrialCallback on_trial = nullptr) override;
  // Asks the running worker to stop.
  void stop() override;
  // For closing the window: cancels a run, waits at most `seconds` for its thread and leaves the
  // solving state in any case. True when no thread is left running; otherwise the worker is kept
  // (never detached) until its thread ends.
  bool shutdown(double seconds);

  WorkerFactory worker_factory = default_worker;

  // One poll tick (the timer's callback).
  void poll();
  // The progress of a progress event.
  Progress progress_of(const SolverEvent& event);
  // The number of optimising iterations that fill the optimise phase, once known.
  const std::optional<std::int64_t>& budget() const { return budget_; }

 private:
  void arm();
  void emit_progress(const std::optional<Progress>& progress);
  void emit_log(const SolverEvent& event);
  void finish(const SolverEvent& closing);
  bool apply(const std::string& kind, const Solution& solution,
             std::shared_ptr<core::project::PreparedResult> prepared);
  template <class L, class... A>
  void call_all(const std::vector<L>& listeners, const A&... args);

  core::project::Project& project_;
  Seams seams_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  bool stopping_ = false;
  bool trial_ = false;
  std::unique_ptr<Worker> worker_;
  // Workers whose thread had not ended when a shutdown gave up waiting.
  std::vector<std::unique_ptr<Worker>> retired_;
  TrialCallback on_trial_;
  std::pair<std::string, std::string> run_info_;
  std::optional<std::int64_t> budget_ = 1;
  std::string phase_;
  std::optional<Progress> last_;
  SolverConfig config_;
};

}  // namespace ui::solver_controller
