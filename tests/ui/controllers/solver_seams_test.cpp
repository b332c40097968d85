// The solver controller in the program: a run on its worker thread keeps the window answering, and
// its result reaches the project through the Tk poll timer.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "core/base/logging.hpp"
#include "core/project/app_config.hpp"
#include "core/project/project.hpp"
#include "core/solver/solver.hpp"
#include "tests/ui/kit_fixture.hpp"
#include "ui/controllers/solver_seams.hpp"
#include "ui/widgets/toast.hpp"

namespace solver_seams_test {

using gui_test::KitTest;
namespace tk = ui::tk;
namespace solver = core::solver;
using namespace ui::solver_controller;

// Waits until the test releases it (or the run is cancelled), then solves for real.
class GateBackend final : public solver::SolverBackend {
 public:
  // The test thread sets this flag and the solver thread polls it, so it is atomic.
  std::atomic<bool> released{false};
  // Set by the solver thread as its first act. The test waits for it, so that its checks run while
  // a solve is in progress and not before the thread has begun.
  std::atomic<bool> entered{false};
  solver::Solution solve(const core::problem::ProblemRef& problem, const SolverConfig& config, const solver::Emit& emit,
                         const solver::CancelFlag& cancel) override {
    entered = true;
    while (!released && !cancel) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // Cancel is passed on as well, so a run cancelled at the gate reaches the real search with the
    // flag already set.
    return solver::LocalSearchBackend().solve(problem, config, emit, cancel);
  }
};

class SolverHostTest : public KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    core::logging::set_stderr_enabled(false);
    core::app_config::update({{"solver_mode", "fast"}});
  }
  void TearDown() override {
    core::logging::set_stderr_enabled(true);
    KitTest::TearDown();
  }
  // Must stay declared before data_dir, whose initializer reads this path. Members are destroyed
  // in reverse order, so the variable is restored before the folder goes. Both exist before SetUp
  // runs, so the config update there already sees the override.
  test_support::TempDir dir;
  test_support::ScopedEnv data_dir{"PELANTRO_DATA_DIR", dir.path().string()};
};

TEST_F(SolverHostTest, TheWindowAnswersWhileTheSolverWorks) {
  core::project::Project project;
  project.open_demo("basic", "en");
  ui::widgets::Toast toast(top);
  SolverController controller(project, ui::solver_seams::make(top, toast));
  auto backend = std::make_shared<GateBackend>();
  // The lambda holds its own shared_ptr to the backend, the same object the test opens later
  // through released.
  controller.worker_factory = [backend](const core::SchoolData& data, const SolverConfig& config) {
    return thread_worker(data, config, backend);
  };
  std::vector<std::optional<Progress>> progress;
  controller.on_progress.push_back([&](const std::optional<Progress>& p) { progress.push_back(p); });
  std::vector<bool> done;
  controller.on_done.push_back([&](bool completed) { done.push_back(completed); });

  ASSERT_TRUE(controller.start());
  ASSERT_TRUE(gui_test::pump_until([&] { return backend->entered.load(); }, std::chrono::seconds(10)));
  // The solver thread is busy; the GUI thread still runs its timers and its key bindings.
  bool timer_fired = false;
  std::string key;
  // This timer can fire only if the GUI thread gets back to its event loop during the solve. A
  // start() that blocked would leave timer_fired false.
  in().after(20, [&] { timer_fired = true; });
  tk::Widget entry = tk::Widget::create(top, "entry");
  entry.pack();
  entry.bind("<KeyPress>", [&](const tk::Event& e) { key = e.keysym; });
  // The entry has to be laid out and mapped before it can take the focus, and the second update
  // lets the focus change arrive before the key is generated.
  in().update();
  entry.focus_force();
  in().update();
  // With "tail" the event joins the end of the queue, so the event loop in pump_until delivers it,
  // as it would a real key press.
  entry.event_generate("<KeyPress>", {.keysym = "a", .when = "tail"});
  EXPECT_TRUE(gui_test::pump_until([&] { return timer_fired && !key.empty(); }));
  EXPECT_EQ(key, "a");
  // The gate is still closed here, so the run cannot have finished by itself in the meantime.
  EXPECT_TRUE(controller.running());
  EXPECT_TRUE(project.solving());

  backend->released = true;
  ASSERT_TRUE(gui_test::pump_until([&] { return !controller.running() && !project.solving(); }, std::chrono::seconds(60)));
  // Compares the whole list, so a second on_done call would fail here as well as a run reported as
  // not completed.
  EXPECT_EQ(done, std::vector<bool>{true});
  EXPECT_GT(project.placed_blocks(), 0);
  ASSERT_TRUE(project.solution());
  // The progress callbacks end with an empty value, which tells listeners that there is no
  // progress left to show.
  EXPECT_EQ(progress.back(), std::nullopt);
  EXPECT_FALSE(toast.text().empty());
}

TEST_F(SolverHostTest, ARealRunOnTheIntermediateDemoEndsApplied) {
  core::project::Project project;
  project.open_demo("intermediate", "en");
  ui::widgets::Toast toast(top);
  SolverController controller(project, ui::solver_seams::make(top, toast));
  std::vector<bool> done;
  controller.on_done.push_back([&](bool completed) { done.push_back(completed); });
  // No worker_factory is set here, so the controller runs with its default worker, in the fast
  // mode that SetUp chose.
  ASSERT_TRUE(controller.start());
  ASSERT_TRUE(gui_test::pump_until([&] { return !controller.running() && !project.solving(); }, std::chrono::seconds(120)));
  EXPECT_EQ(done, std::vector<bool>{true});
  EXPECT_GT(project.placed_blocks(), 0);
  EXPECT_NE(project.timetable_status(), core::project::TIMETABLE_NONE);
}

}  // namespace solver_seams_test
