/*
 * Runs one solve on a background thread and turns its outcome into queued events. `start` launches
 * `run`, which builds the problem if it was given only data, calls the backend, and lets the
 * result step see the solution before the closing event is pushed. `mutex_` guards the flags and
 * the problem while `join_mutex_` guards the thread handle, so a blocking join never holds up
 * `running` or `problem`. `finish` comes last in `run`, after the closing event, and wakes `wait`.
 */
#include "core/solver/solver_worker.hpp"

#include <pthread.h>

#include <chrono>
#include <exception>
#include <stdexcept>
#include <utility>

#include "core/base/exception_type.hpp"
#include "core/base/logging.hpp"
#include "core/school/input_hash.hpp"

namespace core::solver_worker {

namespace {

using solver::Solution;

// Rethrows the exception in flight to learn its type, so it may be called only while one is being
// handled; otherwise `throw;` ends the program.
std::string current_exception_message() {
  try {
    throw;
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown failure";
  }
}

}  // namespace

bool is_closing(std::string_view kind) {
  for (const auto k : CLOSING_EVENTS)
    if (k == kind) return true;
  return false;
}

SolverWorker::SolverWorker(problem::ProblemRef problem, SolverConfig config, std::shared_ptr<SolverBackend> backend,
                           std::optional<SchoolData> data)
    : config_(std::move(config)),
      backend_(backend ? std::move(backend) : std::make_shared<solver::LocalSearchBackend>()),
      data_(std::move(data)),
      problem_(std::move(problem)) {}

std::unique_ptr<SolverWorker> SolverWorker::for_data(const SchoolData& data, SolverConfig config,
                                                     std::shared_ptr<SolverBackend> backend) {
  if (!config.weights) config.weights = data.meta.soft_weights;
  if (!config.attempts) config.attempts = solver::attempts_of(data);
  return std::make_unique<SolverWorker>(nullptr, std::move(config), std::move(backend), data);
}

SolverWorker::~SolverWorker() {
  // The join has no time limit, so the cancel request must come first.
  cancel();
  join();
}

void SolverWorker::set_result_step(std::function<void(const solver::Solution& solution)> step) {
  std::lock_guard lock(mutex_);
  // `run` reads the step without a lock, which works because it cannot change once `started_` is
  // set.
  if (started_) throw std::logic_error("a solver worker's result step is set before it starts");
  result_step_ = std::move(step);
}

void SolverWorker::start() {
  {
    std::lock_guard lock(mutex_);
    if (started_) throw std::logic_error("a solver worker runs once");
    started_ = true;
  }
  // `mutex_` is already released here, as the new thread takes it in `problem()`.
  std::lock_guard lock(join_mutex_);
  thread_ = std::thread([this] { run(); });
}

bool SolverWorker::wait(double timeout_s) {
  {
    std::unique_lock lock(mutex_);
    if (!started_) return true;
    // Testing `done_` covers both a spurious wake-up and a run that ended before the wait began.
    if (!ended_.wait_for(lock, std::chrono::duration<double>(timeout_s), [this] { return done_; })) return false;
  }
  join();
  return true;
}

void SolverWorker::join() {
  std::lock_guard lock(join_mutex_);
  if (thread_.joinable()) thread_.join();
}

bool SolverWorker::running() const {
  std::lock_guard lock(mutex_);
  return started_ && !done_;
}

problem::ProblemRef SolverWorker::problem() const {
  std::lock_guard lock(mutex_);
  return problem_;
}

void SolverWorker::finish() {
  std::lock_guard lock(mutex_);
  done_ = true;
  ended_.notify_all();
}

void SolverWorker::run() {
  // Linux allows 15 characters plus the terminator, and THREAD_NAME uses all 15.
  pthread_setname_np(pthread_self(), std::string(THREAD_NAME).c_str());
  const char* step = "compiling the school";
  try {
    problem::ProblemRef compiled = problem();
    std::string input_hash;
    // A given problem wins over data; the hash then stays empty and the solution's own is kept.
    if (!compiled) {
      if (!data_) throw std::invalid_argument("the solver worker was given neither a problem nor school data");
      input_hash = input_hash::compute_input_hash(*data_);
      compiled = problem::build_problem(*data_);
      {
        std::lock_guard lock(mutex_);
        problem_ = compiled;
      }
      data_.reset();
    }
    step = "solving";
    Solution solution = backend_->solve(compiled, config_, [this](const SolverEvent& e) { events.push(e); }, cancel_);
    step = "reporting the result";
    if (!input_hash.empty()) solution.input_hash = std::move(input_hash);
    if (result_step_) {
      // The inner try keeps a failing step from reaching the outer handler, which would report a
      // solved run as an error.
      try {
        result_step_(solution);
      } catch (const std::exception& e) {
        logging::get("core.solver_worker")->error("Preparing the result failed: {}", e.what());
      } catch (...) {
        logging::get("core.solver_worker")->error("Preparing the result failed");
      }
    }
    // With both flags set, the timeout wins. The kind is chosen before the solution is moved away.
    SolverEvent closing{.kind = std::string(solution.timed_out   ? solver::EVENT_TIMEOUT
                                            : solution.cancelled ? solver::EVENT_CANCELLED
                                                                 : solver::EVENT_SUCCESS)};
    closing.solution = std::make_shared<const Solution>(std::move(solution));
    events.push(std::move(closing));
  } catch (...) {
    // A failure is reported, never thrown out of the thread (that would end the program).
    try {
      const std::string message = current_exception_message();
      const std::string trace = current_exception_type() + ": " + message + "\n  while " + step;
      logging::get("core.solver_worker")->error("Solver failed: {}", trace);
      SolverEvent line{.kind = std::string(solver::EVENT_LOG)};
      line.level = std::string(solver::LOG_ERROR);
      line.key = "solver.log.error";
      line.params = {{"error", message}};
      // The log line goes first because the error event closes the run.
      events.push(std::move(line));
      SolverEvent error{.kind = std::string(solver::EVENT_ERROR)};
      error.error = trace;
      events.push(std::move(error));
    } catch (...) {
      // Out of memory while reporting: nothing more can be said.
    }
  }
  finish();
}

}  // namespace core::solver_worker
