/*
 * Drives one solver run at a time from the GUI thread. start builds a worker, puts the project in
 * the solving state and arms a timer; poll then drains the worker's event queue on each tick and
 * re-arms until it takes a closing event. finish moves the worker out, hands a test result to its
 * callback or lets apply change the project, and closes the solving state. worker_ marks a run as
 * active: it is null before start, after shutdown and from the first step of finish, while the
 * project's own solving state lasts a little longer.
 */
#include "ui/controllers/solver_controller.hpp"

#include <algorithm>

#include "core/base/logging.hpp"
#include "core/base/numbers.hpp"
#include "core/i18n/i18n.hpp"
#include "core/project/app_config.hpp"
#include "core/solver/solver_worker.hpp"

namespace ui::solver_controller {

namespace solver = core::solver;
namespace project = core::project;
using core::i18n::t;
using core::i18n::tn;

namespace {

auto logger() { return core::logging::get("ui.solver_controller"); }

// Adapts the solver's worker to the interface the controller polls. The event queue and the
// prepared slot carry results from the worker's thread to the GUI thread.
class ThreadWorker final : public Worker {
 public:
  explicit ThreadWorker(std::unique_ptr<core::solver_worker::SolverWorker> worker) : worker_(std::move(worker)) {}
  void start() override { worker_->start(); }
  void cancel() override { worker_->cancel(); }
  std::optional<SolverEvent> next_event() override { return worker_->events.try_pop(); }
  core::problem::ProblemRef problem() const override { return worker_->problem(); }
  bool wait(double seconds) override { return worker_->wait(seconds); }
  void prepare_result(project::ResultPreparer preparer) override {
    // The slot is written on the worker's thread before the closing event is queued, and read on
    // the GUI thread only after that event has been taken from the queue.
    worker_->set_result_step([slot = prepared_, preparer = std::move(preparer)](const Solution& solution) {
      *slot = preparer(solution);
    });
  }
  std::shared_ptr<project::PreparedResult> prepared_result() override { return *prepared_; }

 private:
  std::unique_ptr<core::solver_worker::SolverWorker> worker_;
  // The result step holds its own reference to this slot. Members are destroyed in reverse order,
  // so prepared_ goes before worker_, and a thread that is still finishing can write the slot
  // without touching a dead object.
  std::shared_ptr<std::shared_ptr<project::PreparedResult>> prepared_ =
      std::make_shared<std::shared_ptr<project::PreparedResult>>();
};

}  // namespace

std::unique_ptr<Worker> default_worker(const core::SchoolData& data, const SolverConfig& config) {
  return thread_worker(data, config, nullptr);
}

std::unique_ptr<Worker> thread_worker(const core::SchoolData& data, const SolverConfig& config,
                                      std::shared_ptr<solver::SolverBackend> backend) {
  return std::make_unique<ThreadWorker>(core::solver_worker::SolverWorker::for_data(data, config, std::move(backend)));
}

SolverController::SolverController(project::Project& project, Seams seams)
    : project_(project), seams_(std::move(seams)) {
  if (!seams_.clock) seams_.clock = solver::monotonic_seconds;
}

// Dropping alive_ first turns a poll that is still queued on the timer into a no-op, since its
// weak pointer can no longer be locked.
SolverController::~SolverController() {
  alive_.reset();
  // The project may be going too: only the thread is ended here (the workers join as they go).
  if (worker_) worker_->cancel();
  for (auto& w : retired_) w->cancel();
}

// Iterates over a copy, so a listener may add or remove listeners while it is being called. An
// exception from one listener is caught here and the ones after it still run.
template <class L, class... A>
void SolverController::call_all(const std::vector<L>& listeners, const A&... args) {
  const std::vector<L> copy = listeners;
  for (const L& listener : copy) {
    if (!listener) continue;
    try {
      listener(args...);
    } catch (...) {
      if (seams_.report)
        seams_.report(std::current_exception());
      else
        logger()->error("A solver listener failed");
    }
  }
}

void SolverController::emit_progress(const std::optional<Progress>& progress) { call_all(on_progress, progress); }

void SolverController::emit_log(const SolverEvent& event) { call_all(on_log, event); }

// Queues a single tick; the repetition comes from poll arming again. `this` is used only after the
// lock succeeds, because the timer may fire once the controller is gone.
void SolverController::arm() {
  seams_.after(POLL_MS, [weak = std::weak_ptr<bool>(alive_), this] {
    if (weak.lock()) poll();
  });
}

// Refusals come before the solving state is entered, so a false return leaves the project not
// solving on this run's account. A test run skips the audit and the question, as it does not
// replace the timetable.
bool SolverController::start(TrialCallback on_trial) {
  if (running() || !project_.is_open() || project_.solving()) return false;
  const bool is_trial = static_cast<bool>(on_trial);
  if (!is_trial) project_.audit_before_solve();
  if (!project_.can_solve()) return false;
  on_trial_ = std::move(on_trial);
  trial_ = is_trial;

  if (!is_trial && project_.timetable_status() != project::TIMETABLE_NONE) {
    const std::int64_t manual = project_.manual_unpinned();
    std::string message = t("solver_ui.again_message");
    if (manual != 0)
      message = t("solver_ui.again_with_manual", {{"message", message}, {"manual", tn("solver_ui.again_manual", manual)}});
    const auto answer = seams_.ask({t("solver_ui.again_title"),
                                    message,
                                    {{"cancel", t("dialog.cancel"), "secondary"},
                                     {"replace", t("solver_ui.again_confirm"), "primary"}},
                                    "cancel"});
    // A question that was closed gives no answer and counts as a refusal too; only an explicit
    // "replace" goes on.
    if (answer != "replace") {
      on_trial_ = nullptr;
      return false;
    }
  }

  std::string mode;
  std::int64_t seed = 0;
  if (is_trial) {
    mode = std::string(TRIAL_MODE);
    // A test run reuses the project's stored seed, or TRIAL_SEED when there is none, and does not
    // ask the project for its next one.
    seed = project_.meta() && project_.meta()->seed ? *project_.meta()->seed : TRIAL_SEED;
  } else {
    mode = core::app_config::get("solver_mode").get<std::string>();
    seed = project_.next_seed();
  }
  // Recorded now, so that the line finish logs carries the fingerprint from before the run.
  run_info_ = {mode, project_.run_fingerprint()};
  SolverConfig config = SolverConfig::for_mode(mode, seed);
  config.timeout_s = static_cast<double>(core::app_config::get("solver_timeout_s").get<std::int64_t>());
  if (is_trial) config.attempts = 1;

  // Built before begin_solve: a factory that throws leaves worker_ null and the project out of the
  // solving state.
  std::unique_ptr<Worker> worker = worker_factory(*project_.data(), config);
  // A test run's result goes to its callback, never into the project.
  if (!is_trial) worker->prepare_result(project_.result_preparer());
  // Kept for progress_of, which needs the iteration limit to work out the budget. The budget is
  // cleared because it depends on the problem of each run.
  config_ = config;
  budget_.reset();
  worker_ = std::move(worker);
  phase_ = std::string(solver::PHASE_PREPARE);
  stopping_ = false;
  project_.begin_solve();
  try {
    last_ = Progress{phase_, 0, project_.total_blocks(), 0.0, 0.0, 1, 1};
    emit_progress(last_);
    worker_->start();
    arm();
  } catch (...) {
    // Nothing runs: the project must not stay solving.
    worker_.reset();
    on_trial_ = nullptr;
    last_.reset();
    project_.end_solve();
    emit_progress(std::nullopt);
    throw;
  }
  return true;
}

// Only requests the end: the run stays active until poll takes the closing event, which may still
// bring a partial result. Progress is sent again so that the screens can pick up the stopping
// state at once. A second call does nothing.
void SolverController::stop() {
  if (!worker_ || stopping_) return;
  stopping_ = true;
  worker_->cancel();
  emit_progress(last_ ? last_ : std::optional<Progress>(Progress{phase_, 0, 0, 0.0, 0.0}));
}

// Closes the run without finish: the closing event is not read, the result is dropped and a test
// callback is not called. A worker that outlasts the wait moves to retired_, which keeps its
// object alive for the thread.
bool SolverController::shutdown(double seconds) {
  if (!worker_) return true;
  worker_->cancel();
  const bool ended = worker_->wait(seconds);
  if (!ended) retired_.push_back(std::move(worker_));
  worker_.reset();
  on_trial_ = nullptr;
  last_.reset();
  stopping_ = false;
  if (project_.solving()) project_.end_solve();
  return ended;
}

void SolverController::poll() {
  // A tick queued before shutdown can still arrive; it ends here and arms nothing.
  if (!worker_) return;
  // Every tick re-arms until the closing event has been taken, whatever fails on the way.
  struct Rearm {
    SolverController* self;
    bool armed = true;
    ~Rearm() {
      if (!armed || !self->worker_) return;
      try {
        self->arm();
      } catch (...) {
        logger()->error("The solver poll could not be re-armed");
      }
    }
  } rearm{this};

  // Events left over when the time is up stay in the queue for the next tick, so a burst of them
  // cannot block the GUI thread for long.
  const double deadline = seams_.clock() + TICK_BUDGET_S;
  std::optional<SolverEvent> last;
  std::optional<SolverEvent> closing;
  while (!closing && seams_.clock() < deadline) {
    std::optional<SolverEvent> event = worker_->next_event();
    if (!event) break;
    if (event->kind == solver::EVENT_PROGRESS) {
      // Only the newest progress of a tick is shown; older ones are overwritten, which saves
      // redrawing for each.
      last = std::move(event);
    } else if (event->kind == solver::EVENT_PHASE) {
      phase_ = event->phase;
    } else if (event->kind == solver::EVENT_LOG) {
      if (!on_trial_) emit_log(*event);
    } else if (core::solver_worker::is_closing(event->kind)) {
      closing = std::move(event);
    }
  }
  if (last) {
    last_ = progress_of(*last);
    emit_progress(last_);
  }
  if (closing) {
    // finish may call a listener that starts a new run, and start arms its own timer. Re-arming
    // here as well would leave two chains of ticks polling the same worker.
    rearm.armed = false;
    finish(*closing);
  }
}

Progress SolverController::progress_of(const SolverEvent& event) {
  // The budget waits for the compiled problem and is then kept for the run. Pinned blocks do not
  // count as movable, and the floor of 1 keeps the division below valid.
  if (!budget_ && worker_) {
    if (const core::problem::ProblemRef problem = worker_->problem()) {
      const auto movable = static_cast<std::int64_t>(problem->blocks.size() - problem->pinned.size());
      budget_ = std::max<std::int64_t>(1, solver::optimization_budget(config_.max_opt_iters, movable));
    }
  }
  double fraction = 0.0;
  if (event.phase == solver::PHASE_OPTIMIZE) {
    const double budget = static_cast<double>(budget_.value_or(1));
    fraction = CONSTRUCT_SHARE + (1.0 - CONSTRUCT_SHARE) * std::min(1.0, static_cast<double>(event.iteration) / budget);
  } else if (event.total != 0) {
    fraction = CONSTRUCT_SHARE * (static_cast<double>(event.placed) / static_cast<double>(event.total));
  }
  return Progress{event.phase.empty() ? phase_ : event.phase,
                  event.placed,
                  event.total,
                  event.quality,
                  fraction,
                  event.attempt,
                  event.attempts};
}

void SolverController::finish(const SolverEvent& closing) {
  // The worker's thread ends right after its closing event; it is joined when this returns.
  const std::unique_ptr<Worker> ended = std::move(worker_);
  last_.reset();
  stopping_ = false;
  const std::shared_ptr<const Solution> solution = closing.solution;

  // Whatever fails below, the project leaves the solving state and the screens learn that no run
  // is active any more.
  struct Closing {
    SolverController* self;
    bool solve_ended = false;
    bool progress_cleared = false;
    void end_solve() {
      // Set before the call, so that the destructor does not repeat an end_solve that threw.
      solve_ended = true;
      // Taking a result over may have left the solving state already, in the same notification.
      if (self->project_.solving()) self->project_.end_solve();
    }
    void clear_progress() {
      progress_cleared = true;
      self->emit_progress(std::nullopt);
    }
    // Does whatever an early exit left undone. Errors are logged here because an exception leaving
    // a destructor would end the program.
    ~Closing() {
      try {
        if (!solve_ended && self->project_.solving()) self->project_.end_solve();
        if (!progress_cleared) self->emit_progress(std::nullopt);
      } catch (...) {
        logger()->error("A solver run could not be closed cleanly");
      }
    }
  } closing_guard{this};

  // A run stopped before it had any solution counts as failed too, even though its closing event
  // is not an error.
  const bool failed = closing.kind == solver::EVENT_ERROR || !solution;
  if (on_trial_) {
    // Taken out of the member before the call, so the callback may itself start another test run.
    // The solving state is closed first for the same reason: start refuses while the project is
    // solving.
    const TrialCallback callback = std::move(on_trial_);
    on_trial_ = nullptr;
    if (failed) logger()->error("Solver error in a trial run:\n{}", closing.error);
    closing_guard.end_solve();
    closing_guard.clear_progress();
    const Solution* given = closing.kind == solver::EVENT_ERROR ? nullptr : solution.get();
    call_all(std::vector<TrialCallback>{callback}, given);
    return;
  }
  if (failed) {
    logger()->error("Solver error:\n{}", closing.error);
    // Closed before the message, because inform waits for the user and the screens would show an
    // active run until then.
    closing_guard.end_solve();
    closing_guard.clear_progress();
    seams_.inform(t("solver_ui.error_title"), t("solver_ui.error_message"), t("dialog.ok"));
    return;
  }

  SolverEvent info;
  info.kind = std::string(solver::EVENT_LOG);
  info.level = std::string(solver::LOG_INFO);
  info.key = "solver.log.run_info";
  info.params = {{"mode_key", "solver.mode." + run_info_.first},
                 {"seed", solution->seed},
                 {"attempt", solution->attempt},
                 {"attempts", solution->attempts_allowed},
                 {"fingerprint", run_info_.second}};
  emit_log(info);
  // The project is still solving while apply may be waiting for an answer, so start refuses a new
  // run although worker_ is already null.
  const bool applied = apply(closing.kind, *solution, ended->prepared_result());
  closing_guard.end_solve();
  closing_guard.clear_progress();
  // A stopped run whose partial result was applied still reports false to the on_done listeners.
  const bool completed = applied && closing.kind == solver::EVENT_SUCCESS;
  call_all(on_done, completed);
  if (!applied) {
    seams_.toast(t("solver_ui.kept_current"), "WARN");
  } else if (closing.kind == solver::EVENT_SUCCESS) {
    // A run that ends with blocks it could not place says how many are left: it is not "ready".
    const std::int64_t left = solution->total_blocks - solution->placed();
    const core::Params figures{{"placed", solution->placed()},
                               {"total", solution->total_blocks},
                               {"quality", core::numbers::round_one(solution->quality)}};
    seams_.toast(left > 0 ? core::i18n::tn("solver_ui.done_unplaced", left, figures) : t("solver_ui.done", figures),
                 left > 0 ? "WARN" : "OK");
  } else {
    seams_.toast(t("solver_ui.done_partial", {{"placed", solution->placed()}, {"total", solution->total_blocks}}),
                 "WARN");
  }
}

// Asks only when a run that did not succeed would place fewer blocks than the project has now: 40
// against 50 asks, 50 against 50 does not, and neither does an empty timetable. A closed question
// keeps the current timetable. False means that nothing was taken over.
bool SolverController::apply(const std::string& kind, const Solution& solution,
                             std::shared_ptr<project::PreparedResult> prepared) {
  const std::int64_t current = project_.placed_blocks();
  if (kind != solver::EVENT_SUCCESS && current != 0 && solution.placed() < current) {
    const auto answer = seams_.ask(
        {t("solver_ui.partial_title"),
         t("solver_ui.partial_message", {{"placed", solution.placed()}, {"total", solution.total_blocks}, {"current", current}}),
         {{"keep", t("solver_ui.partial_keep"), "primary"}, {"apply", t("solver_ui.partial_apply"), "secondary"}},
         "keep"});
    if (answer != "apply") {
      project_.note_solver_discarded(solution);
      return false;
    }
  }
  try {
    project_.apply_solution(solution, std::move(prepared), true);
  } catch (const solver::SolutionRejected&) {
    // The result no longer fits the data (logged by the project): the current timetable stays.
    return false;
  }
  return true;
}

}  // namespace ui::solver_controller
