#include "core/solver/solver_worker.hpp"

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "core/base/logging.hpp"
#include "core/workbook/excel_io.hpp"
#include "tests/core/timetable_fixture.hpp"

namespace solver_worker_test {

using namespace core;
using namespace fixtures;
namespace sv = core::solver;
namespace sw = core::solver_worker;

constexpr double PATIENCE = 30.0;  // seconds a test waits for a run that must end

// The last arguments add up to 3 + 3 + 2 = 8, the number of blocks and placements expected by the
// tests further down. Changing a lesson here means changing those counts too.
SchoolData school() {
  SchoolData d = two_days();
  add(d, lesson("A1", "A", "M", "T1", 3));
  add(d, lesson("B1", "B", "M", "T2", 3));
  add(d, lesson("U1", "U", "X", "T3", 2));
  return d;
}

// A backend that posts a few log events, notes the thread it ran on, then returns a prepared
// solution or throws.
class Scripted : public sv::SolverBackend {
 public:
  // With 0 the closing event is the only one in the queue.
  int events = 2;
  bool fail = false;
  sv::Solution result{};
  std::string thread_name;
  problem::ProblemRef seen;

  // Runs on the worker's thread and writes plain, unlocked fields, so tests set them up before
  // start() and read them only after finish() has waited for the run.
  sv::Solution solve(const problem::ProblemRef& problem, const sv::SolverConfig&, const sv::Emit& emit,
                     const sv::CancelFlag&) override {
    char name[32] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    thread_name = name;
    seen = problem;
    for (int i = 0; i < events; ++i) {
      sv::SolverEvent e{.kind = std::string(sv::EVENT_LOG)};
      e.key = "step." + std::to_string(i);
      emit(e);
    }
    // Throwing after the loop lets a test check that events posted before the failure still
    // arrive.
    if (fail) throw std::runtime_error("the backend broke");
    return result;
  }
};

// A backend that works until it is cancelled, or, when `ignore_cancel`, until released.
class Waiting : public sv::SolverBackend {
 public:
  // Not atomic, unlike the flags below, so it must be set before the worker starts.
  bool ignore_cancel = false;
  std::atomic<bool> release{false};
  std::atomic<bool> entered{false};
  std::atomic<bool> left{false};

  sv::Solution solve(const problem::ProblemRef&, const sv::SolverConfig&, const sv::Emit&,
                     const sv::CancelFlag& cancel) override {
    // Tells the test that the run is inside the backend, so a shutdown or destructor called next
    // meets a working run and not one still starting.
    entered = true;
    while (!(ignore_cancel ? release.load() : cancel.load())) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    sv::Solution s;
    // Read again after the loop: a run that ignored the cancel and ended through `release` still
    // reports itself cancelled if a cancel was requested meanwhile.
    s.cancelled = cancel.load();
    left = true;
    return s;
  }
};

// Drains only after the run has ended, so the list is complete and the queue is left empty. It
// uses EXPECT because the fatal ASSERT macros cannot be used in a function that returns a value.
std::vector<sv::SolverEvent> finish(sw::SolverWorker& worker) {
  EXPECT_TRUE(worker.wait(PATIENCE));
  EXPECT_FALSE(worker.running());
  return worker.events.drain();
}

// Shortens events to strings that compare in one line. Log events carry their key, as in
// "log:step.0"; the others give just their kind.
std::vector<std::string> kinds(const std::vector<sv::SolverEvent>& events) {
  std::vector<std::string> out;
  for (const auto& e : events) out.push_back(e.kind == sv::EVENT_LOG ? "log:" + e.key : e.kind);
  return out;
}

TEST(SolverWorker, ForDataCompletesOnlyWhatIsAbsent) {
  SchoolData d = school();
  // These two values differ from what the mode sets by itself, so finding them in the worker's
  // config shows that they came from the school.
  d.meta.soft_weights["soft_02"] = 7;
  d.config.solver_attempts = 4;
  const auto filled = sw::SolverWorker::for_data(d, sv::SolverConfig::for_mode("fast", 3));
  EXPECT_EQ(filled->config().weights, d.meta.soft_weights);
  EXPECT_EQ(filled->config().attempts, 4);
  EXPECT_EQ(filled->config().seed, 3);
  EXPECT_FALSE(filled->problem());  // nothing compiled before the run

  sv::SolverConfig given = sv::SolverConfig::for_mode("fast", 3);
  // Default weights and 0 attempts are values the caller has set, not gaps. Filling gaps by
  // testing for zero or empty would wrongly bring in the school's 4 attempts.
  given.weights = SoftWeights{};
  given.attempts = 0;
  const auto kept = sw::SolverWorker::for_data(d, given);
  EXPECT_EQ(kept->config().weights, SoftWeights{});
  EXPECT_EQ(kept->config().attempts, 0);
}

TEST(SolverWorker, RunsAGivenProblemOnItsNamedThreadAndClosesLast) {
  const auto problem = problem::build_problem(school());
  auto backend = std::make_shared<Scripted>();
  sw::SolverWorker worker(problem, sv::SolverConfig::for_mode("fast", 1), backend);
  worker.start();
  const auto events = finish(worker);
  EXPECT_EQ(kinds(events), (std::vector<std::string>{"log:step.0", "log:step.1", "success"}));
  ASSERT_TRUE(events.back().solution);
  EXPECT_EQ(events.back().solution->input_hash, "");  // no data: nothing to vouch for
  // Linux allows thread names of 15 characters plus the terminator, and this one has exactly 15; a
  // longer name would be refused.
  EXPECT_EQ(backend->thread_name, "pelantro-solver");
  EXPECT_EQ(backend->seen, problem);
  EXPECT_EQ(worker.problem(), problem);
  // A worker serves one run: a second start throws even when the first has finished.
  EXPECT_THROW(worker.start(), std::logic_error);
}

TEST(SolverWorker, ClosingKindComesFromTheSolutionsFlags) {
  struct Case {
    bool timed_out, cancelled;
    std::string_view kind;
  };
  // The last case sets both flags and expects a timeout, so timed_out takes precedence over
  // cancelled.
  for (const Case& c : {Case{false, false, sv::EVENT_SUCCESS}, Case{false, true, sv::EVENT_CANCELLED},
                        Case{true, false, sv::EVENT_TIMEOUT}, Case{true, true, sv::EVENT_TIMEOUT}}) {
    auto backend = std::make_shared<Scripted>();
    backend->events = 0;
    backend->result.timed_out = c.timed_out;
    backend->result.cancelled = c.cancelled;
    backend->result.quality = 42.0;
    sw::SolverWorker worker(problem::build_problem(school()), sv::SolverConfig::for_mode("fast", 1), backend);
    worker.start();
    const auto events = finish(worker);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, c.kind);
    EXPECT_TRUE(sw::is_closing(events[0].kind));
    // The solution travels with the closing event in all four cases, so a timed out or cancelled
    // run still hands over what it has.
    EXPECT_EQ(events[0].solution->quality, 42.0);
  }
  EXPECT_FALSE(sw::is_closing(sv::EVENT_LOG));
}

TEST(SolverWorker, CancelBeforeStartStillCompilesAndClosesCancelled) {
  const SchoolData d = school();
  const auto worker = sw::SolverWorker::for_data(d, sv::SolverConfig::for_mode("fast", 5));
  // The request comes before the thread exists, and start() must not clear it.
  worker->cancel();
  worker->start();
  const auto events = finish(*worker);
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back().kind, sv::EVENT_CANCELLED);
  const sv::Solution& s = *events.back().solution;
  EXPECT_TRUE(s.cancelled);
  EXPECT_EQ(s.placed(), 0);
  // The solver is still entered and counts one attempt, but places nothing. Compiling comes first
  // and is not skipped, hence the 8 blocks below.
  EXPECT_EQ(s.attempts_run, 1);
  ASSERT_TRUE(worker->problem());
  EXPECT_EQ(worker->problem()->blocks.size(), 8u);
  for (const auto& e : events) EXPECT_NE(e.kind, sv::EVENT_PHASE);
}

TEST(SolverWorker, AFailureGivesItsEventsThenTheErrorLineThenTheErrorEvent) {
  // Set up before the worker starts, so that a line logged from its thread is caught.
  logging::Capture capture;
  auto backend = std::make_shared<Scripted>();
  backend->fail = true;
  const auto worker = sw::SolverWorker::for_data(school(), sv::SolverConfig::for_mode("fast", 1), backend);
  worker->start();
  const auto events = finish(*worker);
  EXPECT_EQ(kinds(events), (std::vector<std::string>{"log:step.0", "log:step.1", "log:solver.log.error", "error"}));
  EXPECT_EQ(events[2].level, "ERROR");
  EXPECT_EQ(events[2].params, (Params{{"error", "the backend broke"}}));
  // Searched for as parts of the text: the exception's type and message, and the stage in which
  // the run failed.
  EXPECT_NE(events[3].error.find("std::runtime_error: the backend broke"), std::string::npos) << events[3].error;
  EXPECT_NE(events[3].error.find("solving"), std::string::npos) << events[3].error;
  EXPECT_FALSE(events[3].solution);
  EXPECT_EQ(capture.count("Solver failed", "core.solver_worker"), 1);
  EXPECT_TRUE(worker->events.empty());  // nothing after the closing event
}

TEST(SolverWorker, TheResultStepRunsOnTheWorkerBeforeTheClosingEventAndNeverStopsIt) {
  struct Seen {
    std::string thread;
    std::size_t queued = 0;  // events in the queue when the step ran
    std::string input_hash;
  };
  for (const bool step_fails : {false, true}) {
    SCOPED_TRACE(step_fails ? "the step fails" : "the step works");
    logging::Capture capture;
    auto backend = std::make_shared<Scripted>();
    const auto worker = sw::SolverWorker::for_data(school(), sv::SolverConfig::for_mode("fast", 1), backend);
    auto seen = std::make_shared<Seen>();
    // The step shares ownership of `seen` but holds the worker by plain pointer, since the worker
    // itself stores the step.
    worker->set_result_step([seen, raw = worker.get(), step_fails](const sv::Solution& solution) {
      char name[32] = {};
      pthread_getname_np(pthread_self(), name, sizeof name);
      seen->thread = name;
      // The test thread drains only after the run, so nothing is removed before this count and it
      // is exactly the backend's 2 events.
      seen->queued = raw->events.size();
      seen->input_hash = solution.input_hash;
      if (step_fails) throw std::runtime_error("no room");
    });
    worker->start();
    // Must throw whether the run is still working or already over, so the check does not depend on
    // timing.
    EXPECT_THROW(worker->set_result_step(nullptr), std::logic_error);
    const auto events = finish(*worker);
    EXPECT_EQ(kinds(events), (std::vector<std::string>{"log:step.0", "log:step.1", "success"}));
    EXPECT_EQ(seen->thread, "pelantro-solver");
    EXPECT_EQ(seen->queued, 2u);  // the two log lines, not yet the closing event
    ASSERT_TRUE(events.back().solution);
    EXPECT_FALSE(seen->input_hash.empty());
    EXPECT_EQ(seen->input_hash, events.back().solution->input_hash);  // the result as it goes out
    // A throwing step leaves one log line and nothing else: the events above are the same in both
    // rounds, closing with success.
    EXPECT_EQ(capture.count("Preparing the result failed", "core.solver_worker"), step_fails ? 1 : 0);
  }
  // A failed run has no result to prepare.
  auto backend = std::make_shared<Scripted>();
  backend->fail = true;
  const auto worker = sw::SolverWorker::for_data(school(), sv::SolverConfig::for_mode("fast", 1), backend);
  bool ran = false;
  worker->set_result_step([&ran](const sv::Solution&) { ran = true; });
  worker->start();
  EXPECT_EQ(kinds(finish(*worker)).back(), "error");
  EXPECT_FALSE(ran);
}

TEST(SolverWorker, NothingToSolveOrAnUncompilableSchoolFails) {
  SchoolData too_long = school();
  // Adds periods Z0 to Z129, numbered 100 to 229, which makes the school too large to compile.
  for (int i = 0; i < 130; ++i) too_long.periods.push_back(period("Z" + std::to_string(i), 100 + i));
  struct Case {
    const char* name;
    std::optional<SchoolData> data;
    const char* message;
  };
  // Both faults surface on the worker as an error event; neither the constructor nor start()
  // throws. `message` is a fragment looked for in the error text.
  for (const Case& c : {Case{"neither", std::nullopt, "neither a problem nor school data"},
                        Case{"too many slots", too_long, "compiling the school"}}) {
    logging::Capture capture;
    sw::SolverWorker worker(nullptr, sv::SolverConfig::for_mode("fast", 1), nullptr, c.data);
    worker.start();
    const auto events = finish(worker);
    ASSERT_EQ(events.size(), 2u) << c.name;
    EXPECT_EQ(events[0].key, "solver.log.error") << c.name;
    EXPECT_EQ(events[1].kind, sv::EVENT_ERROR) << c.name;
    EXPECT_NE(events[1].error.find(c.message), std::string::npos) << c.name << ": " << events[1].error;
    EXPECT_FALSE(worker.problem()) << c.name;
  }
}

// The run works on the school as it was when the worker was made; a result applies to that
// school only.
TEST(SolverWorker, TheResultCarriesTheInputHashOfTheSchoolItSolved) {
  SchoolData d = school();
  const auto worker = sw::SolverWorker::for_data(d, sv::SolverConfig::for_mode("fast", 2));
  worker->start();
  // Were this lesson seen by the run, there would be 9 blocks instead of 8.
  add(d, lesson("B2", "B", "X", "T3", 1));  // the owner edits its own data meanwhile
  std::size_t sized = 0;  // the owner reads the compiled problem while the run works
  // Polls from the test thread while the worker compiles and solves. problem() gives null until
  // the compiled problem is there, and a fast run may end before the loop sees it, so `sized` may
  // stay 0.
  while (worker->running())
    if (const auto p = worker->problem()) sized = p->blocks.size();
  const auto events = finish(*worker);
  EXPECT_EQ(worker->problem()->blocks.size(), 8u);
  EXPECT_TRUE(sized == 0 || sized == 8u);
  ASSERT_EQ(events.back().kind, sv::EVENT_SUCCESS);
  const sv::Solution& s = *events.back().solution;
  EXPECT_EQ(s.placed(), 8);  // B2 was not part of the run
  const SchoolData original = school();
  // Computed from a freshly built school, so the hash depends on the content and not on the object
  // that was solved.
  EXPECT_EQ(s.input_hash, excel_io::compute_input_hash(original));
  logging::Capture capture;
  // `d` now holds B2 and no longer matches the hash in the solution, so applying it is refused;
  // the unedited copy below accepts it.
  EXPECT_THROW(sv::apply_solution(d, s, "now"), sv::SolutionRejected);
  SchoolData target = original;
  sv::apply_solution(target, s, "now");
  EXPECT_EQ(target.placements.size(), 8u);
}

TEST(SolverWorker, ShutdownWaitsABoundedTimeAndTheDestructorJoins) {
  auto stubborn = std::make_shared<Waiting>();
  stubborn->ignore_cancel = true;
  sw::SolverWorker worker(problem::build_problem(school()), sv::SolverConfig::for_mode("fast", 1), stubborn);
  EXPECT_TRUE(worker.shutdown(0.0));  // never started: nothing to wait for
  worker.start();
  while (!stubborn->entered) std::this_thread::yield();
  // The backend cannot leave before `release` is set, so this wait runs out on a fast or a slow
  // machine alike.
  EXPECT_FALSE(worker.shutdown(0.05));
  EXPECT_TRUE(worker.running());
  // Nothing here calls cancel(), so the request was made by shutdown().
  EXPECT_TRUE(worker.cancel_requested());
  // Needed before the test ends, since the worker's destructor joins and would otherwise wait
  // forever.
  stubborn->release = true;
  EXPECT_TRUE(worker.shutdown(PATIENCE));
  EXPECT_FALSE(worker.running());
  EXPECT_EQ(worker.events.drain().back().kind, sv::EVENT_CANCELLED);

  // A worker dropped while its run works cancels it and waits for the thread.
  auto polite = std::make_shared<Waiting>();
  {
    sw::SolverWorker dropped(problem::build_problem(school()), sv::SolverConfig::for_mode("fast", 1), polite);
    dropped.start();
    while (!polite->entered) std::this_thread::yield();
  }
  // Waiting sets `left` just before it returns, and nobody but the destructor cancelled this run,
  // so true here means the destructor both cancelled and waited.
  EXPECT_TRUE(polite->left);
}

}  // namespace solver_worker_test
