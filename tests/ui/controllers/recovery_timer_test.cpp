// The recovery keeper on Tk's timer: a threaded copy of unsaved work appears on its own and is a
// workbook that another program reads.
#include "ui/controllers/recovery_timer.hpp"

#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>

#include "core/base/logging.hpp"
#include "core/i18n/i18n.hpp"
#include "core/project/recovery.hpp"
#include "tests/core/project_fixture.hpp"
#include "tests/ui/gui_test.hpp"

namespace recovery_timer_test {

namespace fs = std::filesystem;
using gui_test::GuiTest;
using ui::recovery_keeper::RecoveryKeeper;
using ui::recovery_keeper::TkTimer;

// Keeps stderr logging off and points PELANTRO_DATA_DIR at a temporary directory, so what a test
// saves or recovers stays out of the user's own data.
class RecoveryOnTk : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    core::logging::set_stderr_enabled(false);
  }
  void TearDown() override {
    core::logging::set_stderr_enabled(true);
    GuiTest::TearDown();
  }
  test_support::TempDir dir;
  // Must stay declared after dir: its initializer reads dir.path(), and reverse destruction ends
  // it before the directory object.
  test_support::ScopedEnv data{"PELANTRO_DATA_DIR", (dir.path() / "data").string()};
};

TEST_F(RecoveryOnTk, AThreadedCopyAppearsAfterAnEditAndOpensElsewhere) {
  core::project::Project project;
  TkTimer timer(in());
  RecoveryKeeper keeper(timer, project, 100, true);
  project.open(project_fixture::write_school(dir / "plan.pelantro.xlsx", std::vector<project_fixture::GridRow>{}));
  ASSERT_TRUE(project.apply_rule_settings({{"weight_soft_01", 6}}));
  const fs::path copy = core::recovery::target(keeper.number());
  // The copy is written on another thread, so the file can exist while the write is still going
  // on. Waiting for both conditions keeps Python from opening a half-written workbook.
  ASSERT_TRUE(gui_test::pump_until([&] { return fs::exists(copy) && !keeper.writing(); }, std::chrono::seconds(20)));
  EXPECT_EQ(keeper.path(), copy);
  const auto read = test_support::run_python(R"(
import sys, openpyxl
book = openpyxl.load_workbook(sys.argv[1])
print(len(book.sheetnames) > 0)
)", {copy.string()});
  EXPECT_EQ(read.status, 0) << read.err;
  EXPECT_EQ(read.out, "True\n");

  // A save removes it again.
  project.save();
  // No pumping in between: the copy has to be gone by the time save() returns.
  EXPECT_FALSE(fs::exists(copy));
  keeper.stop();
}

TEST_F(RecoveryOnTk, ASaveDuringAHeldWriteRemovesThatCopyOnceTheWriteEnds) {
  core::project::Project project;
  TkTimer timer(in());
  std::mutex mutex;
  std::condition_variable cv;
  bool open = false;
  // This writer holds the write until the test sets open, which both threads touch and which the
  // mutex therefore guards.
  RecoveryKeeper keeper(timer, project, 100, true, [&](const ui::recovery_keeper::Snapshot& s) {
    {
      std::unique_lock lock(mutex);
      cv.wait(lock, [&] { return open; });
    }
    // After the release a real copy is written, so its absence at the end comes from removal and
    // not from a write that never happened.
    core::recovery::write(s.target, *s.work, s.name, s.source, s.demo);
  });
  project.open(project_fixture::write_school(dir / "plan.pelantro.xlsx", std::vector<project_fixture::GridRow>{}));
  ASSERT_TRUE(project.apply_rule_settings({{"weight_soft_01", 6}}));
  // The save below has to fall inside the write, so the test first waits until the writer has
  // started; it cannot finish while open is false.
  ASSERT_TRUE(gui_test::pump_until([&] { return keeper.writing(); }, std::chrono::seconds(5)));
  project.save();
  {
    std::lock_guard lock(mutex);
    open = true;
  }
  cv.notify_all();
  ASSERT_TRUE(gui_test::pump_until([&] { return !keeper.writing(); }, std::chrono::seconds(20)));
  EXPECT_FALSE(fs::exists(core::recovery::target(keeper.number())));
  keeper.stop();
}

}  // namespace recovery_timer_test
