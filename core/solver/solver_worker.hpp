#pragma once
// The solver's background thread: one worker performs one run (compiling the school when it was
// given data, then the backend) on its own thread named "pelantro-solver" and reports every event
// through its queue, ending with exactly one closing event. The owner polls the queue, stops a
// run only through `cancel`, and never leaves the thread running: the destructor cancels and
// joins, and `shutdown` offers a bounded wait for the program's exit.
//
// The worker never shares the owner's school data: it keeps its own copy of the records (which
// are immutable), so the owner may go on using and changing its data while the run works.
#include <array>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "core/base/event_queue.hpp"
#include "core/school/models.hpp"
#include "core/solver/solver.hpp"

namespace core::solver_worker {

using solver::SolverBackend;
using solver::SolverConfig;
using solver::SolverEvent;

inline constexpr std::string_view THREAD_NAME = "pelantro-solver";
// The kinds of event that end a run; a consumer stops reading after one of them.
inline constexpr std::array<std::string_view, 4> CLOSING_EVENTS{solver::EVENT_SUCCESS, solver::EVENT_CANCELLED,
                                                                solver::EVENT_TIMEOUT, solver::EVENT_ERROR};
bool is_closing(std::string_view kind);

class SolverWorker {
 public:
  // A worker for a compiled problem or for school data (copied here); with neither, the run fails
  // and closes with an error event. No backend means a new LocalSearchBackend. Starts nothing.
  SolverWorker(problem::ProblemRef problem, SolverConfig config, std::shared_ptr<SolverBackend> backend = nullptr,
               std::optional<SchoolData> data = std::nullopt);
  // A worker for the data with the configuration completed from it: absent weights become a copy
  // of the project's soft weights, absent attempts the school's attempts_of.
  static std::unique_ptr<SolverWorker> for_data(const SchoolData& data, SolverConfig config,
                                                std::shared_ptr<SolverBackend> backend = nullptr);

  // Cancels a run still working and waits for its thread to end.
  ~SolverWorker();
  SolverWorker(const SolverWorker&) = delete;
  SolverWorker& operator=(const SolverWorker&) = delete;

  // Work to do with the run's result on the worker's thread, before the closing event is queued
  // (not after a failure): what the owner will need of the result can be made ready there. Set
  // before start (afterwards it throws std::logic_error); a failure of it is logged and the
  // result goes out all the same. Whatever it writes is visible to the reader of the closing event.
  void set_result_step(std::function<void(const solver::Solution& solution)> step);
  // Starts the thread; once per worker (a second call throws std::logic_error).
  void start();
  // Asks the run to stop; any thread, any time, any number of times; never waits.
  void cancel() { cancel_.store(true); }
  bool cancel_requested() const { return cancel_.load(); }
  // Waits up to `timeout_s` seconds for the run to end; true when it has ended (or was never
  // started), the thread then joined. On false the thread is still running.
  bool wait(double timeout_s);
  // Cancels, then waits as `wait` does: the bounded stop for the program's exit. On false the
  // thread is still running and the destructor will wait for it.
  bool shutdown(double timeout_s) {
    cancel();
    return wait(timeout_s);
  }
  // Whether the thread has been started and has not yet ended its run.
  bool running() const;

  // The problem being solved: the one given, or the one compiled by the run once it exists.
  problem::ProblemRef problem() const;
  const SolverConfig& config() const { return config_; }

  // Every event of the run in order; the last one is of a CLOSING_EVENTS kind.
  EventQueue<SolverEvent> events;

 private:
  void run();
  void finish();
  void join();

  SolverConfig config_;
  std::shared_ptr<SolverBackend> backend_;
  std::optional<SchoolData> data_;  // read by the worker thread only, once started
  std::function<void(const solver::Solution&)> result_step_;  // likewise
  solver::CancelFlag cancel_{false};

  mutable std::mutex mutex_;  // guards problem_, started_, done_
  std::condition_variable ended_;
  problem::ProblemRef problem_;
  bool started_ = false;
  bool done_ = false;
  std::mutex join_mutex_;  // guards thread_
  std::thread thread_;
};

}  // namespace core::solver_worker
