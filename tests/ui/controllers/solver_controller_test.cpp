// The solver run controller on a fake worker, timer and clock, over a demo school: starting and
// its refusals, the poll's progress and log lines, closing a run (applied, kept, failed, test run)
// and listeners that fail.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <deque>
#include <memory>
#include <stdexcept>

#include "core/base/logging.hpp"
#include "core/base/numbers.hpp"
#include "core/i18n/i18n.hpp"
#include "core/project/app_config.hpp"
#include "core/project/project.hpp"
#include "core/solver/solver.hpp"
#include "tests/support/support.hpp"
#include "ui/controllers/solver_controller.hpp"
#include "ui/views/dashboard/dashboard_logic.hpp"
#include "ui/widgets/log_logic.hpp"

namespace solver_controller_test {

namespace solver = core::solver;
using core::project::Project;
using core::i18n::t;
using namespace ui::solver_controller;

// What the fake worker of one run was given and what it posts.
struct FakeRun {
  // The configuration as the controller passed it to the factory, so tests can check the mode,
  // limits, attempts and seed it chose.
  SolverConfig config;
  std::deque<SolverEvent> events;
  // Left at its default until a test assigns it, which stands for a worker whose problem is not
  // compiled yet.
  core::problem::ProblemRef problem;
  bool started = false;
  int cancels = 0;
};

// Shares its state with the fixture through a shared_ptr, so a test can still read the cancel
// count and the configuration after the controller has dropped the worker.
class FakeWorker final : public Worker {
 public:
  explicit FakeWorker(std::shared_ptr<FakeRun> run) : run_(std::move(run)) {}
  void start() override { run_->started = true; }
  void cancel() override { ++run_->cancels; }
  // Hands out one event per call in posting order; nullopt means the queue is empty for now, not
  // that the run has ended. The event is moved out before pop_front destroys its slot.
  std::optional<SolverEvent> next_event() override {
    if (run_->events.empty()) return std::nullopt;
    SolverEvent e = std::move(run_->events.front());
    run_->events.pop_front();
    return e;
  }
  core::problem::ProblemRef problem() const override { return run_->problem; }
  // Reports at once that the worker has finished, so shutdown never really waits in these tests.
  bool wait(double) override { return true; }

 private:
  std::shared_ptr<FakeRun> run_;
};

SolverEvent event(std::string_view kind, std::string phase = {}, std::int64_t placed = 0, std::int64_t total = 0) {
  SolverEvent e;
  e.kind = std::string(kind);
  e.phase = std::move(phase);
  e.placed = placed;
  e.total = total;
  return e;
}

// An event that ends a run and carries its result. The kind decides how the controller treats it:
// success, timeout or cancelled.
SolverEvent closing(std::string_view kind, std::shared_ptr<const solver::Solution> solution) {
  SolverEvent e = event(kind);
  e.solution = std::move(solution);
  return e;
}

// Drives the controller without a window, thread or real time: the seams record what would reach
// the user, and polls wait in a queue until a test calls tick. A test feeds a run by filling
// run->events after start, then ticking.
class SolverControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    core::logging::set_stderr_enabled(false);
    core::i18n::set_language("en");
    // Stores the callback instead of waiting. Each delay the controller asks for must be the poll
    // interval.
    seams.after = [this](int ms, std::function<void()> fn) {
      EXPECT_EQ(ms, POLL_MS);
      timers.push_back(std::move(fn));
    };
    seams.clock = [] { return 0.0; };
    // Records the question and returns the current answer at once, so a test must set answer
    // before the call that may ask. An empty answer stands for a closed dialog.
    seams.ask = [this](const Question& q) {
      questions.push_back(q);
      return answer;
    };
    // Checks the order from inside the call: by the time the message appears, the project must
    // have left the solving state and the progress listeners must have received their empty value.
    // Checking after the tick could not tell the order.
    seams.inform = [this](const std::string& title, const std::string&, const std::string&) {
      informed.push_back(title);
      EXPECT_FALSE(project.solving()) << "the error is shown once the project has left the solving state";
      EXPECT_EQ(progress.back(), std::nullopt);
    };
    seams.toast = [this](const std::string& text, const std::string& level) { toasts.push_back({text, level}); };
    seams.report = [this](std::exception_ptr) { ++reports; };
    controller = std::make_unique<SolverController>(project, seams);
    // Each start that gets this far makes a new FakeRun, so run always means the latest run, and
    // comparing pointers shows whether a second worker was made.
    controller->worker_factory = [this](const core::SchoolData&, const SolverConfig& config) {
      run = std::make_shared<FakeRun>();
      run->config = config;
      return std::make_unique<FakeWorker>(run);
    };
    // The fixture's listeners come first in each list, ahead of what a test appends. An empty
    // progress value marks the end of a run.
    controller->on_progress.push_back([this](const std::optional<Progress>& p) { progress.push_back(p); });
    controller->on_log.push_back([this](const SolverEvent& e) { logs.push_back(e.key); });
    controller->on_done.push_back([this](bool completed) { done.push_back(completed); });
  }
  void TearDown() override {
    // The recording containers are declared after the controller and would be destroyed before it.
    // Resetting it here makes sure that nothing it does while closing reaches a dead container.
    controller.reset();
    core::logging::set_stderr_enabled(true);
  }

  // Runs the pending poll ticks until none is left (at most `limit`).
  int tick(int limit = 1) {
    int ran = 0;
    while (!timers.empty() && ran < limit) {
      // Taken off the queue before it runs, because a poll re-arms itself by pushing the next
      // callback. The limit matters for the same reason: during an open run the queue would never
      // become empty.
      auto fn = std::move(timers.front());
      timers.pop_front();
      fn();
      ++ran;
    }
    return ran;
  }

  // A real result for the open school, the way the worker would make it.
  std::shared_ptr<const solver::Solution> solve() {
    // Fast mode, a fixed seed and a single attempt keep the result quick to get and repeatable. A
    // project must be open, since its data is dereferenced, and the result is returned without
    // being applied.
    SolverConfig config = SolverConfig::for_mode("fast", 7);
    config.attempts = 1;
    return std::make_shared<const solver::Solution>(solver::solve(*project.data(), config));
  }

  test_support::TempDir dir;
  test_support::ScopedEnv data_dir{"PELANTRO_DATA_DIR", (dir.path() / "data").string()};
  Project project;
  Seams seams;
  std::unique_ptr<SolverController> controller;
  std::shared_ptr<FakeRun> run;
  std::deque<std::function<void()>> timers;
  std::vector<Question> questions;
  // Agrees to replace an existing timetable, so a test that starts several runs is not stopped by
  // the question unless it changes this.
  std::optional<std::string> answer = "replace";
  std::vector<std::string> informed;
  std::vector<std::pair<std::string, std::string>> toasts;
  std::vector<std::optional<Progress>> progress;
  std::vector<std::string> logs;
  std::vector<bool> done;
  int reports = 0;
};

TEST_F(SolverControllerTest, RefusesWithoutAProjectAndWhileRunning) {
  EXPECT_FALSE(controller->start());
  // The refusal comes before the factory is called, so no run exists.
  EXPECT_FALSE(run);
  project.open_demo("basic", "en");
  ASSERT_EQ(project.timetable_status(), core::project::TIMETABLE_NONE);
  ASSERT_TRUE(controller->start());
  EXPECT_TRUE(questions.empty()) << "no timetable: no question";
  EXPECT_TRUE(controller->running());
  EXPECT_FALSE(controller->stopping());
  EXPECT_FALSE(controller->trial());
  EXPECT_TRUE(project.solving());
  EXPECT_TRUE(run->started);
  ASSERT_EQ(progress.size(), 1u);
  // The first progress is sent by start itself, before any poll: phase prepare, nothing placed,
  // quality and fraction zero, attempt 1 of 1.
  EXPECT_EQ(progress[0], (Progress{"prepare", 0, project.total_blocks(), 0.0, 0.0, 1, 1}));
  // The settings' mode and time limit; the school's own attempts.
  EXPECT_EQ(run->config.max_opt_iters, 300000);
  EXPECT_EQ(run->config.timeout_s, 120.0);
  EXPECT_FALSE(run->config.attempts);
  // The seed is drawn for the run, so just its upper bound, 2147483648, can be checked.
  EXPECT_LT(run->config.seed, std::int64_t{1} << 31);
  EXPECT_EQ(timers.size(), 1u);

  const auto first = run;
  EXPECT_FALSE(controller->start());
  // The same pointer shows that the refused start made no second worker and left the first in
  // place.
  EXPECT_EQ(run, first);
  // A tick with an empty queue emits nothing and re-arms.
  EXPECT_EQ(tick(), 1);
  EXPECT_EQ(progress.size(), 1u);
  EXPECT_EQ(timers.size(), 1u);

  // stop: cancels once and sends the last progress again; a second stop does nothing.
  controller->stop();
  controller->stop();
  EXPECT_EQ(run->cancels, 1);
  // Stopping is only a request: the run stays open, and the polls go on, until a closing event
  // arrives.
  EXPECT_TRUE(controller->stopping());
  ASSERT_EQ(progress.size(), 2u);
  EXPECT_EQ(progress[1], progress[0]);
  EXPECT_EQ(progress_text(*progress[1], controller->stopping()), t("solver_ui.stopping"));

  // The error closing: logged, not solving, no value to the progress listeners, the message.
  SolverEvent failed = event(solver::EVENT_ERROR);
  failed.error = "Traceback: boom";
  run->events.push_back(failed);
  tick();
  EXPECT_FALSE(controller->running());
  EXPECT_FALSE(controller->stopping());
  EXPECT_FALSE(project.solving());
  EXPECT_EQ(informed, std::vector<std::string>{t("solver_ui.error_title")});
  // An error is not reported as an ended run: the done listeners hear nothing and no toast
  // appears, just the message.
  EXPECT_TRUE(done.empty());
  EXPECT_TRUE(toasts.empty());
  // The poll that reads a closing event does not arm another one.
  EXPECT_TRUE(timers.empty());
  controller->stop();  // idle: nothing
  EXPECT_EQ(progress.back(), std::nullopt);
}

TEST_F(SolverControllerTest, OneTickTakesTheNewestProgressThenTheClosing) {
  project.open_demo("basic", "en");
  ASSERT_TRUE(controller->start());
  // Solved separately on the same data, so the project accepts it when the closing event delivers
  // it.
  const auto solution = solve();
  SolverEvent log = event(solver::EVENT_LOG);
  log.key = "solver.log.prepared";
  // Five events wait for a single tick. Of the progress values 10, 20 and 45 the first two are
  // dropped, while the log line between them must still get through. The last one names no phase
  // and takes it from the phase event.
  run->events = {event(solver::EVENT_PHASE, "construct"), event(solver::EVENT_PROGRESS, "construct", 10, 90), log,
                 event(solver::EVENT_PROGRESS, "construct", 20, 90), event(solver::EVENT_PROGRESS, "", 45, 90)};
  tick();
  ASSERT_EQ(progress.size(), 2u);
  // Only the third, with the phase announced last and 45 of 90 giving 0.075.
  EXPECT_EQ(progress[1]->phase, "construct");
  EXPECT_EQ(progress[1]->placed, 45);
  // Half the blocks are placed, and construction fills the first 0.15 of the bar: 0.5 * 0.15 =
  // 0.075.
  EXPECT_DOUBLE_EQ(progress[1]->fraction, 0.075);
  EXPECT_EQ(logs, std::vector<std::string>{"solver.log.prepared"});

  // The progress waiting ahead of the closing is still sent before the empty value. The log event
  // behind the closing is never delivered, which the count of two log lines below confirms.
  run->events = {event(solver::EVENT_PROGRESS, "optimize", 90, 90), closing(solver::EVENT_SUCCESS, solution),
                 event(solver::EVENT_LOG)};
  tick();
  ASSERT_EQ(progress.size(), 4u);
  EXPECT_EQ(progress[2]->phase, "optimize");
  EXPECT_EQ(progress[3], std::nullopt);
  EXPECT_TRUE(timers.empty());
  // The run-info line, then the result applied: a completed run.
  ASSERT_EQ(logs.size(), 2u);
  EXPECT_EQ(logs[1], "solver.log.run_info");
  EXPECT_EQ(done, std::vector<bool>{true});
  EXPECT_FALSE(project.solving());
  EXPECT_EQ(project.placed_blocks(), solution->placed());
  ASSERT_EQ(toasts.size(), 1u);
  EXPECT_EQ(toasts[0].second, solution->unplaced.empty() ? "OK" : "WARN");
  EXPECT_NE(toasts[0].first.find(core::numbers::one_decimal(solution->quality)), std::string::npos);
}

// A run that ends with blocks it could not place says how many are left, as a warning; only a run
// that placed every block says the timetable is ready.
TEST_F(SolverControllerTest, TheClosingToastSaysHowManyBlocksAreLeft) {
  project.open_demo("basic", "en");
  const auto full = solve();
  ASSERT_TRUE(full->unplaced.empty());
  // The largest case takes three placements away, and pop_back on an empty vector would be
  // undefined.
  ASSERT_GE(full->placements.size(), 3u);
  for (const std::int64_t left : {0, 1, 3}) {
    SCOPED_TRACE(left);
    // A fresh copy of the full result for each case, so the removals do not add up from one case
    // to the next.
    auto result = std::make_shared<solver::Solution>(*full);
    for (std::int64_t i = 0; i < left; ++i) {
      solver::UnplacedBlock block;
      // The id is read before pop_back removes the placement. Each block thus moves from placed to
      // unplaced and the total stays the same.
      block.block_id = result->placements.back().block_id;
      result->unplaced.push_back(block);
      result->placements.pop_back();
    }
    // From the second case on a timetable exists and the controller asks first; the default answer
    // "replace" lets the start through.
    ASSERT_TRUE(controller->start());
    run->events = {closing(solver::EVENT_SUCCESS, result)};
    tick();
    ASSERT_FALSE(project.solving());
    ASSERT_EQ(project.placed_blocks(), full->placed() - left);
    const core::Params figures{{"placed", result->placed()},
                               {"total", full->total_blocks},
                               {"quality", core::numbers::round_one(full->quality)}};
    // The cases 1 and 3 take the singular and the plural form of the message; 0 uses a different
    // key and the level OK.
    const std::string expected = left == 0 ? t("solver_ui.done", figures) : core::i18n::tn("solver_ui.done_unplaced", left, figures);
    EXPECT_EQ(toasts.back(), (std::pair<std::string, std::string>{expected, left == 0 ? "OK" : "WARN"}));
  }
}

// A decimal point between two digits ("76.7", "2.0"): a number not in the Spanish form.
bool has_decimal_point(const std::string& text) {
  // Starts at 1 and stops before the last character so that both neighbours exist; writing at + 1
  // < size() avoids the wrap of size() - 1 on an empty text. In "76.7" the dot at index 2 has 6
  // and 7 beside it, while a full stop at the end is not looked at. The casts are needed because
  // isdigit is undefined for negative char values, which accented UTF-8 letters can give.
  for (std::size_t at = 1; at + 1 < text.size(); ++at)
    if (text[at] == '.' && std::isdigit(static_cast<unsigned char>(text[at - 1])) &&
        std::isdigit(static_cast<unsigned char>(text[at + 1])))
      return true;
  return false;
}

TEST_F(SolverControllerTest, ARunInSpanishWritesItsNumbersWithADecimalComma) {
  // Set before the demo opens and the run starts, replacing the English that SetUp chose.
  core::i18n::set_language("es");
  project.open_demo("basic", "es");
  ASSERT_TRUE(controller->start());
  // The solver's own log lines, as a real run posts them, then its result.
  std::vector<SolverEvent> posted;
  SolverConfig config = SolverConfig::for_mode("fast", 7);
  config.attempts = 1;
  const auto solution = std::make_shared<const solver::Solution>(
      solver::solve(*project.data(), config, [&](const SolverEvent& e) { posted.push_back(e); }));
  std::vector<SolverEvent> logged;
  // The fixture's own log listener keeps just the keys; here the level and the parameters are
  // needed to build the texts.
  controller->on_log.push_back([&](const SolverEvent& e) { logged.push_back(e); });
  for (const auto& e : posted) run->events.push_back(e);
  run->events.push_back(closing(solver::EVENT_SUCCESS, solution));
  // The limit is only a ceiling: the loop ends once the closing event has been read and no poll is
  // armed.
  tick(100);
  ASSERT_EQ(done, std::vector<bool>{true});

  std::vector<std::string> lines;
  for (const auto& e : logged) {
    const ui::widgets::LogEntry entry{{}, e.level, e.key, e.params, {}};
    lines.push_back(ui::widgets::entry_message(entry));
    std::string highlighted;
    // Joining the highlighted pieces gives the text as the log shows it, so a number formatted
    // differently on that path is caught too.
    for (const auto& piece : ui::widgets::segments(entry)) highlighted += piece.text;
    lines.push_back(highlighted);
  }
  for (const auto& [text, level] : toasts) lines.push_back(text);
  // The activity entries keep keys and parameters and are translated here, so their numbers are
  // formatted in the current language, Spanish.
  for (const auto& entry : project.activity()) {
    lines.push_back(t(entry.key, entry.params));
    if (!entry.detail_key.empty()) lines.push_back(t(entry.detail_key, entry.params));
  }
  const auto dashboard = ui::views::dashboard::plan_log({"file", "audit", "solution"}, ui::views::dashboard::view_of(project), std::nullopt);
  for (const auto& line : dashboard.lines) lines.push_back(ui::widgets::entry_message({{}, line.level, line.key, line.params, {}}));

  // The lines that show a quality or a time do show one, with its comma.
  const std::string quality = core::i18n::decimal(core::numbers::one_decimal(solution->quality));
  const auto count_with = [&](const std::string& part) {
    return std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; });
  };
  EXPECT_GE(count_with(quality), 4) << "the finished line (plain and highlighted), the toast and the dashboard's";
  EXPECT_EQ(count_with(core::i18n::decimal(core::numbers::one_decimal(solution->elapsed)) + " s"), 3);
  for (const auto& line : lines) EXPECT_FALSE(has_decimal_point(line)) << line;
  // The language is global to the process, so it is put back for tests that do not set it
  // themselves.
  core::i18n::set_language("en");
}

TEST_F(SolverControllerTest, AStoppedRunPlacingFewerBlocksAsksAndKeepsOrApplies) {
  project.open_demo("basic", "en");
  const auto full = solve();
  // Four placements are removed below, so there must be more than four for a partial result to
  // remain.
  ASSERT_GT(full->placed(), 4);
  project.apply_solution(*full);
  const std::int64_t current = project.placed_blocks();
  auto fewer = std::make_shared<solver::Solution>(*full);
  // Four blocks fewer than the timetable just applied, which is what makes the controller ask
  // before replacing it.
  fewer->placements.resize(fewer->placements.size() - 4);

  // A timetable exists: the replace question first.
  answer = "replace";
  ASSERT_TRUE(controller->start());
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_EQ(questions[0].default_answer, "cancel");
  EXPECT_EQ(questions[0].title, t("solver_ui.again_title"));

  // Changed only after start, because the same seam answers both questions: "replace" let the run
  // begin, "keep" now rejects its result.
  answer = "keep";
  const auto activities = project.activity().size();
  run->events = {closing(solver::EVENT_TIMEOUT, fewer)};
  tick();
  ASSERT_EQ(questions.size(), 2u);
  EXPECT_EQ(questions[1].title, t("solver_ui.partial_title"));
  EXPECT_EQ(questions[1].default_answer, "keep");
  EXPECT_EQ(logs, std::vector<std::string>{"solver.log.run_info"}) << "the run-info line comes before the question";
  EXPECT_EQ(project.placed_blocks(), current);
  // Discarding a result leaves exactly one entry in the activity list, though the timetable itself
  // is unchanged.
  ASSERT_EQ(project.activity().size(), activities + 1);
  EXPECT_EQ(project.activity().back().key, "activity.solver_discarded");
  EXPECT_EQ(toasts.back(), (std::pair<std::string, std::string>{t("solver_ui.kept_current"), "WARN"}));
  // The done listeners are called for a kept timetable as well, with false.
  EXPECT_EQ(done, std::vector<bool>{false});
  EXPECT_FALSE(project.solving());

  // As many blocks as the current timetable: applied without asking, still not a completed run.
  answer = "replace";
  ASSERT_TRUE(controller->start());
  run->events = {closing(solver::EVENT_CANCELLED, full)};
  tick();
  // One question from the first start, one about the partial result and one from the second start;
  // a result with an equal number of blocks adds none.
  EXPECT_EQ(questions.size(), 3u);  // only the replace question
  EXPECT_EQ(toasts.back().second, "WARN");
  EXPECT_EQ(toasts.back().first, t("solver_ui.done_partial", {{"placed", full->placed()}, {"total", full->total_blocks}}));
  // The result was applied, yet a cancelled run still counts as not completed.
  EXPECT_EQ(done, (std::vector<bool>{false, false}));

  // Closing the replace question abandons the start.
  answer = std::nullopt;
  EXPECT_FALSE(controller->start());
  EXPECT_FALSE(controller->running());
  // The question comes before the project enters the solving state, so abandoning it leaves
  // nothing to undo.
  EXPECT_FALSE(project.solving());
}

TEST_F(SolverControllerTest, AResultTheProjectRefusesCountsAsKept) {
  project.open_demo("basic", "en");
  ASSERT_TRUE(controller->start());
  auto foreign = std::make_shared<solver::Solution>(*solve());
  // The hash ties a result to the data it was made from. With another value the project refuses
  // it, even though the run itself reports success.
  foreign->input_hash = "made-from-other-data";
  run->events = {closing(solver::EVENT_SUCCESS, foreign)};
  tick();
  EXPECT_EQ(project.placed_blocks(), 0);
  // What counts is whether the result was applied, not the kind of the closing event: a success
  // that is refused still gives false.
  EXPECT_EQ(done, std::vector<bool>{false});
  EXPECT_EQ(toasts.back(), (std::pair<std::string, std::string>{t("solver_ui.kept_current"), "WARN"}));
  EXPECT_FALSE(project.solving());
}

TEST_F(SolverControllerTest, FailingListenersNeverLeaveTheProjectSolving) {
  project.open_demo("basic", "en");
  int after_failing = 0;
  // Inserted at the front so that the fixture's listener comes after the failing one. It throws on
  // the empty value alone, so the progress sent by start passes and the failure falls in the
  // closing.
  controller->on_progress.insert(controller->on_progress.begin(), [](const std::optional<Progress>& p) {
    if (!p) throw std::runtime_error("progress listener failed");
  });
  controller->on_done.insert(controller->on_done.begin(), [](bool) { throw std::runtime_error("done listener failed"); });
  // Appended last, to show that the whole list is walked after the first listener has thrown.
  controller->on_done.push_back([&](bool) { ++after_failing; });
  ASSERT_TRUE(controller->start());
  run->events = {closing(solver::EVENT_SUCCESS, solve())};
  tick();
  // One report for each throw, one from the progress list and one from the done list; neither
  // exception leaves the poll.
  EXPECT_EQ(reports, 2);
  EXPECT_FALSE(controller->running());
  EXPECT_FALSE(project.solving());
  EXPECT_EQ(after_failing, 1);
  EXPECT_EQ(done, std::vector<bool>{true});
  EXPECT_EQ(progress.back(), std::nullopt) << "the listeners after a failing one still hear of the end";
  EXPECT_TRUE(timers.empty());
}

TEST_F(SolverControllerTest, ATestRunKeepsItsLogAndHandsItsResultOver) {
  project.open_demo("basic", "en");
  project.apply_solution(*solve());  // a timetable exists, yet a test run never asks
  std::vector<const solver::Solution*> given;
  const auto solution = solve();
  // Passing a callback is what makes this a test run: the result goes to the callback and not into
  // the project.
  ASSERT_TRUE(controller->start([&](const solver::Solution* s) { given.push_back(s); }));
  EXPECT_TRUE(questions.empty());
  EXPECT_TRUE(controller->trial());
  // A test run ignores the settings' mode: always fast, one attempt, and the project's stored seed
  // or else a fixed one, so repeated runs can be compared.
  EXPECT_EQ(run->config.max_opt_iters, solver::mode_iterations("fast"));
  EXPECT_EQ(run->config.attempts, 1);
  EXPECT_EQ(run->config.seed, project.meta()->seed.value_or(TRIAL_SEED));
  const auto placed = project.placed_blocks();
  run->events = {event(solver::EVENT_LOG), event(solver::EVENT_PROGRESS, "repair", 3, 9),
                 closing(solver::EVENT_SUCCESS, solution)};
  tick();
  // Neither the posted log event nor the run-info line of an ordinary run reaches the listeners.
  EXPECT_TRUE(logs.empty());
  // The prepare value from start, the repair value and the empty one at the end: progress is shown
  // as in an ordinary run.
  ASSERT_EQ(progress.size(), 3u);
  EXPECT_EQ(progress[1]->phase, "repair");
  // Compares addresses: the callback gets the very object the worker posted.
  EXPECT_EQ(given, std::vector<const solver::Solution*>{solution.get()});
  EXPECT_EQ(project.placed_blocks(), placed);
  EXPECT_TRUE(done.empty());
  EXPECT_TRUE(toasts.empty());
  EXPECT_FALSE(project.solving());
  EXPECT_TRUE(controller->trial()) << "kept after the run";
}

TEST_F(SolverControllerTest, ShutdownLeavesTheSolvingState) {
  project.open_demo("basic", "en");
  ASSERT_TRUE(controller->start());
  // Returns true because the fake worker's wait does. No closing event is needed; shutdown itself
  // drops the worker and ends the solving state.
  EXPECT_TRUE(controller->shutdown(0.5));
  EXPECT_EQ(run->cancels, 1);
  EXPECT_FALSE(controller->running());
  EXPECT_FALSE(project.solving());
  tick();  // the pending poll finds no worker
  EXPECT_TRUE(timers.empty());
}

TEST_F(SolverControllerTest, FractionFollowsThePhaseAndTheBudget) {
  project.open_demo("basic", "en");
  auto problem = std::make_shared<core::problem::Problem>();
  // The budget depends on how many blocks can move, so the blocks need no content, just their
  // number.
  problem->blocks.resize(900);
  struct Case {
    const char* what;
    int pinned;
    std::string phase;
    std::int64_t placed, total, iteration;
    double fraction;
    std::int64_t budget;
  };
  // Optimizing fills the bar from 0.15 to 1. With 150000 of 300000 iterations that is 0.15 + 0.85
  // * 0.5 = 0.575, and 900000 is capped at 1. Pinning 450 of the 900 blocks halves the budget to
  // 150000, so 75000 iterations give 0.575 again. With all pinned the budget is 1 and not 0, which
  // avoids a division by zero.
  const Case cases[] = {
      {"construction, 45 of 90", 0, "construct", 45, 90, 0, 0.075, 300000},
      {"no blocks to place", 0, "repair", 0, 0, 0, 0.0, 300000},
      {"half the budget of mode normal on 900 blocks", 0, "optimize", 0, 0, 150000, 0.575, 300000},
      {"beyond the budget", 0, "optimize", 0, 0, 900000, 1.0, 300000},
      {"half the blocks pinned", 450, "optimize", 0, 0, 75000, 0.575, 150000},
      {"nothing movable: a budget of 1", 900, "optimize", 0, 0, 1, 1.0, 1},
  };
  for (const auto& c : cases) {
    // One problem serves all cases, so the pins of the case before are cleared first.
    problem->pinned.clear();
    for (int i = 0; i < c.pinned; ++i) problem->pinned[i] = 0;
    ASSERT_TRUE(controller->start());
    EXPECT_FALSE(controller->budget()) << "computed anew for every run";
    // Has to follow start, which creates the FakeRun that run points to. The budget is still empty
    // here and is worked out by the progress_of call below.
    run->problem = problem;
    SolverEvent e = event(solver::EVENT_PROGRESS, c.phase, c.placed, c.total);
    e.iteration = c.iteration;
    EXPECT_DOUBLE_EQ(controller->progress_of(e).fraction, c.fraction) << c.what;
    EXPECT_EQ(controller->budget(), c.budget) << c.what;
    // Ends the run so that the next case can start; a running controller would refuse.
    controller->shutdown(0.1);
  }
  // While the problem is not compiled yet the budget waits and 1 stands in.
  ASSERT_TRUE(controller->start());
  SolverEvent early = event(solver::EVENT_PROGRESS, "optimize");
  early.iteration = 1;
  EXPECT_DOUBLE_EQ(controller->progress_of(early).fraction, 1.0);
  EXPECT_FALSE(controller->budget());
}

TEST(SolverProgress, TextsInLongShortAndStoppingForm) {
  core::i18n::set_language("en");
  const Progress one{"optimize", 80, 90, 90.0, 0.5, 1, 1};
  // The quality 55.25 is exact in binary and lies midway between two one-decimal values; the text
  // expected below is "55.2", the even neighbour.
  const Progress second{"construct", 12, 90, 55.25, 0.1, 2, 3};
  const std::string phase = t("solver.phase.optimize");
  EXPECT_EQ(progress_text(one),
            t("solver_ui.progress", {{"phase", phase}, {"placed", std::int64_t{80}}, {"total", std::int64_t{90}}, {"quality", "90.0"}}));
  EXPECT_NE(progress_text(one).find("90.0"), std::string::npos);
  // In the short form a run with several attempts shows just the attempt, without phase or block
  // counts; a run with one attempt shows these instead.
  EXPECT_EQ(progress_text(second, false, true),
            t("solver_ui.progress_try", {{"attempt", std::int64_t{2}}, {"attempts", std::int64_t{3}}}));
  EXPECT_EQ(progress_text(one, false, true),
            t("solver_ui.progress_short", {{"phase", phase}, {"placed", std::int64_t{80}}, {"total", std::int64_t{90}}}));
  const std::string inner = t("solver_ui.progress", {{"phase", t("solver.phase.construct")},
                                                     {"placed", std::int64_t{12}},
                                                     {"total", std::int64_t{90}},
                                                     {"quality", "55.2"}});
  // The long form wraps the ordinary progress text in the attempt text, so the inner one is
  // translated first and passed in as a parameter.
  EXPECT_EQ(progress_text(second), t("solver_ui.progress_attempt", {{"attempt", std::int64_t{2}},
                                                                    {"attempts", std::int64_t{3}},
                                                                    {"progress", inner}}));
  // Stopping takes precedence over the short form and the attempt count: all four combinations
  // give the same text.
  for (const Progress& p : {one, second})
    for (bool short_form : {false, true}) EXPECT_EQ(progress_text(p, true, short_form), t("solver_ui.stopping"));
}

}  // namespace solver_controller_test
