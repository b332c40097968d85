#include "ui/controllers/recovery_keeper.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/base/logging.hpp"
#include "core/i18n/i18n.hpp"
#include "core/project/recovery.hpp"
#include "core/workbook/file_kinds.hpp"
#include "tests/core/dressed_fixture.hpp"
#include "tests/core/project_fixture.hpp"
#include "tests/support/support.hpp"
#include "tests/ui/scripted_port.hpp"

namespace ui::recovery_keeper {
namespace recovery_keeper_test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using core::i18n::t;
using core::project::Project;
using file_actions_test::ScriptedPort;
using test_support::read_file;
using test_support::ScopedEnv;
using test_support::TempDir;

// A timer that runs its jobs only when the test says so.
class FakeTimer : public Timer {
 public:
  struct Entry {
    Job id;
    int ms;
    std::function<void()> fn;
  };
  Job after(int ms, std::function<void()> fn) override {
    jobs.push_back({next, ms, std::move(fn)});
    return next++;
  }
  void cancel(Job job) override {
    std::erase_if(jobs, [job](const Entry& e) { return e.id == job; });
  }
  // Runs the jobs now pending with this delay.
  int fire(int ms) {
    std::vector<Entry> due;
    for (auto it = jobs.begin(); it != jobs.end();) {
      if (it->ms == ms) {
        due.push_back(std::move(*it));
        it = jobs.erase(it);
      } else {
        ++it;
      }
    }
    for (auto& e : due) e.fn();
    return static_cast<int>(due.size());
  }
  bool armed(int ms) const {
    return std::any_of(jobs.begin(), jobs.end(), [ms](const Entry& e) { return e.ms == ms; });
  }
  std::vector<Entry> jobs;
  Job next = 1;
};

// Holds background writes until it is opened.
class Latch {
 public:
  void wait() {
    std::unique_lock lock(mutex_);
    cv_.wait(lock, [this] { return open_; });
  }
  void open() {
    {
      std::lock_guard lock(mutex_);
      open_ = true;
    }
    cv_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool open_ = false;
};

constexpr int INTERVAL = 1000;

class RecoveryKeeperTest : public ::testing::Test {
 protected:
  void SetUp() override {
    core::logging::set_stderr_enabled(false);
    core::i18n::reset_for_tests();
    core::i18n::set_language("en");
  }
  void TearDown() override {
    save_as = nullptr;
    core::logging::set_stderr_enabled(true);
  }
  fs::path school(const std::string& name) {
    return project_fixture::write_school(dir / name, std::vector<project_fixture::GridRow>{});
  }
  // A data edit of the open project.
  void edit(std::int64_t weight) {
    ASSERT_TRUE(project.apply_rule_settings({{"weight_soft_01", weight}}));
    ASSERT_TRUE(project.dirty());
  }
  fs::path copy(int number) const { return core::recovery::target(number); }
  fs::path note(int number) const { return fs::path(copy(number)).replace_extension(".json"); }
  // A write step that counts its calls and waits for `latch` when one is given.
  WriteStep counted(Latch* latch = nullptr) {
    return [this, latch](const Snapshot& s) {
      if (latch) latch->wait();
      core::recovery::write(s.target, *s.work, s.name, s.source, s.demo);
      ++writes;
    };
  }
  // Fires polls until the background write has been joined.
  void settle(RecoveryKeeper& keeper) {
    for (int i = 0; i < 2000 && keeper.writing(); ++i) {
      std::this_thread::sleep_for(5ms);
      timer.fire(POLL_MS);
    }
    ASSERT_FALSE(keeper.writing());
  }

  TempDir dir;
  ScopedEnv data{"PELANTRO_DATA_DIR", (dir.path() / "data").string()};
  ScopedEnv home{"HOME", (dir.path() / "home").string()};
  ScopedEnv config{"XDG_CONFIG_HOME", (dir.path() / "home" / ".config").string()};
  Project project;
  FakeTimer timer;
  std::atomic<int> writes{0};
};

TEST_F(RecoveryKeeperTest, ASynchronousKeeperCopiesUnsavedWorkAndForgetsItOnSave) {
  RecoveryKeeper keeper(timer, project, INTERVAL, false, counted());
  // Nothing open: ticks do nothing, and the timer keeps running.
  EXPECT_EQ(timer.fire(INTERVAL), 1);
  EXPECT_TRUE(timer.armed(INTERVAL));
  EXPECT_EQ(writes, 0);

  const fs::path first = school("first.pelantro.xlsx");
  project.open(first);
  EXPECT_EQ(keeper.number(), 1);
  timer.fire(INTERVAL);
  EXPECT_EQ(writes, 0) << "a clean project is not copied";

  edit(7);
  EXPECT_TRUE(keeper.pending());
  timer.fire(INTERVAL);
  EXPECT_EQ(writes, 1);
  ASSERT_TRUE(fs::exists(copy(1)));
  ASSERT_TRUE(fs::exists(note(1)));
  EXPECT_EQ(copy(1).filename().string(), core::recovery::session() + "_1.pelantro.xlsx");
  EXPECT_EQ(keeper.path(), copy(1));
  const auto read = core::recovery::read(note(1));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->name, "first.pelantro.xlsx");
  EXPECT_EQ(read->source, first);
  EXPECT_EQ(read->demo, std::nullopt);
  timer.fire(INTERVAL);
  EXPECT_EQ(writes, 1) << "nothing changed since the last copy";

  // Notifications of the audit, the solver and the activity log make nothing pending.
  project.begin_solve();
  timer.fire(INTERVAL);  // no copy while solving
  project.end_solve();
  project.note_export(1, 1, dir.path().string());
  EXPECT_FALSE(keeper.pending());
  timer.fire(INTERVAL);
  EXPECT_EQ(writes, 1);

  edit(8);
  project.save();
  EXPECT_FALSE(fs::exists(copy(1)));
  EXPECT_FALSE(fs::exists(note(1)));
  EXPECT_EQ(keeper.path(), std::nullopt);
  EXPECT_FALSE(keeper.pending());
}

TEST_F(RecoveryKeeperTest, EachOpenedProjectGetsItsOwnCopyAndOldCopiesStay) {
  RecoveryKeeper keeper(timer, project, INTERVAL, false, counted());
  project.open(school("first.pelantro.xlsx"));
  edit(7);
  timer.fire(INTERVAL);
  ASSERT_TRUE(fs::exists(copy(1)));

  project.open(school("second.pelantro.xlsx"));
  EXPECT_EQ(keeper.number(), 2);
  EXPECT_EQ(keeper.path(), std::nullopt);
  EXPECT_TRUE(fs::exists(copy(1))) << "the copy of the project left behind stays";
  edit(9);
  timer.fire(INTERVAL);
  EXPECT_TRUE(fs::exists(copy(2)));

  // A demo: named by its identifier, without a source.
  project.open_demo("basic", "en");
  ASSERT_TRUE(project.set_print_option("print_logo", !project.meta()->print_options.at("print_logo")));
  timer.fire(INTERVAL);
  const auto demo = core::recovery::read(note(3));
  ASSERT_TRUE(demo);
  EXPECT_EQ(demo->name, "basic");
  EXPECT_EQ(demo->source, std::nullopt);
  EXPECT_EQ(demo->demo, "basic");

  // Everything this run wrote lies in the recovery folder.
  const std::string prefix = core::recovery::session();
  for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
    const std::string name = entry.path().filename().string();
    if (name.find(prefix) != std::string::npos) {
      EXPECT_EQ(entry.path().parent_path(), core::recovery::folder()) << entry.path();
    }
  }
}

TEST_F(RecoveryKeeperTest, LetGoWritesALastCopyOfADirtyProjectOnly) {
  RecoveryKeeper keeper(timer, project, INTERVAL, true, counted());
  project.open(school("plan.pelantro.xlsx"));
  keeper.let_go();
  EXPECT_EQ(writes, 0);
  EXPECT_FALSE(fs::exists(copy(1)));

  edit(7);
  keeper.let_go();
  EXPECT_TRUE(fs::exists(copy(1))) << "the copy is on disk when let_go returns";
  EXPECT_FALSE(keeper.writing()) << "the last copy is written on the calling thread";
  // Up to date, written again all the same.
  keeper.let_go();
  EXPECT_EQ(writes, 2);
}

TEST_F(RecoveryKeeperTest, ASaveDuringABackgroundWriteRemovesThatCopyOnceItEnds) {
  Latch latch;
  RecoveryKeeper keeper(timer, project, INTERVAL, true, counted(&latch));
  project.open(school("plan.pelantro.xlsx"));
  edit(7);
  timer.fire(INTERVAL);
  ASSERT_TRUE(keeper.writing());
  // A tick while the write runs starts no second one.
  edit(8);
  timer.fire(INTERVAL);
  EXPECT_TRUE(keeper.pending());
  project.save();
  EXPECT_EQ(timer.fire(POLL_MS), 1) << "still running: polled again";
  latch.open();
  settle(keeper);
  EXPECT_EQ(writes, 1);
  EXPECT_FALSE(fs::exists(copy(1)));
  EXPECT_FALSE(fs::exists(note(1)));
}

// Save as writes the work under a new name: its copy goes as after a save, so the next start
// offers nothing of it. Discarding, then closing or opening, keeps the last copy.
TEST_F(RecoveryKeeperTest, SaveAsRemovesTheCopyOfTheWorkWhileADiscardedCopyStays) {
  RecoveryKeeper keeper(timer, project, INTERVAL, false, counted());
  project.open_demo("basic", "en");
  ASSERT_TRUE(project.set_print_option("print_logo", !project.meta()->print_options.at("print_logo")));
  timer.fire(INTERVAL);
  ASSERT_TRUE(fs::exists(copy(1)));

  project.save_as(dir.path() / "mine.pelantro.xlsx");
  EXPECT_FALSE(fs::exists(copy(1)));
  EXPECT_FALSE(fs::exists(note(1)));
  EXPECT_EQ(keeper.path(), std::nullopt);
  EXPECT_FALSE(keeper.pending());
  EXPECT_EQ(keeper.number(), 2) << "the saved file is the next document";

  edit(7);
  timer.fire(INTERVAL);
  ASSERT_TRUE(fs::exists(copy(2)));
  keeper.let_go();
  project.close();
  EXPECT_TRUE(fs::exists(copy(2))) << "discarded work keeps its last copy";
  EXPECT_TRUE(fs::exists(note(2)));
  project.open(school("next.pelantro.xlsx"));
  EXPECT_TRUE(fs::exists(copy(2)));
}

TEST_F(RecoveryKeeperTest, SaveAsDuringABackgroundWriteRemovesThatCopyOnceItEnds) {
  Latch latch;
  RecoveryKeeper keeper(timer, project, INTERVAL, true, counted(&latch));
  project.open(school("plan.pelantro.xlsx"));
  edit(7);
  timer.fire(INTERVAL);
  ASSERT_TRUE(keeper.writing());
  project.save_as(dir.path() / "renamed.pelantro.xlsx");
  latch.open();
  settle(keeper);
  EXPECT_EQ(writes, 1);
  EXPECT_FALSE(fs::exists(copy(1)));
  EXPECT_FALSE(fs::exists(note(1)));
}

TEST_F(RecoveryKeeperTest, LetGoAfterASaveDuringAnOlderWriteKeepsTheNewerCopy) {
  Latch older, later;
  // The first write waits for `older`, the third (a background one) for `later`.
  std::atomic<int> calls{0};
  const WriteStep step = [&](const Snapshot& s) {
    const int call = ++calls;
    if (call == 1) older.wait();
    if (call == 3) later.wait();
    core::recovery::write(s.target, *s.work, s.name, s.source, s.demo);
    ++writes;
  };
  RecoveryKeeper keeper(timer, project, INTERVAL, true, step);
  project.open(school("plan.pelantro.xlsx"));
  edit(7);
  timer.fire(INTERVAL);
  ASSERT_TRUE(keeper.writing());
  project.save();
  edit(8);
  std::thread release([&older] {
    std::this_thread::sleep_for(100ms);
    older.open();
  });
  keeper.let_go();  // waits for the older write, then writes the newer work
  release.join();
  EXPECT_EQ(writes, 2);
  EXPECT_FALSE(timer.armed(POLL_MS)) << "the older write was settled here, and its poll went with it";

  // A newer write in the background has its own poll, which alone keeps polling.
  edit(9);
  timer.fire(INTERVAL);
  ASSERT_TRUE(keeper.writing());
  EXPECT_EQ(timer.fire(POLL_MS), 1);
  EXPECT_TRUE(keeper.writing());
  EXPECT_EQ(std::count_if(timer.jobs.begin(), timer.jobs.end(), [](const auto& job) { return job.ms == POLL_MS; }), 1)
      << "one poll per running write";
  later.open();
  settle(keeper);
  EXPECT_EQ(writes, 3);
  ASSERT_TRUE(fs::exists(copy(1)));
  ASSERT_TRUE(core::recovery::read(note(1)));
  core::project::Project reread;
  reread.open(copy(1));
  EXPECT_EQ(reread.rule_setting("weight_soft_01"), 9);
}

// A write settled outside its poll (here by let_go) takes the poll with it: otherwise that poll is
// left armed once a newer write holds the keeper's poll, and reaches the keeper after it is gone.
TEST_F(RecoveryKeeperTest, NoPollOutlivesTheKeeper) {
  auto keeper = std::make_unique<RecoveryKeeper>(timer, project, INTERVAL, true, counted());
  project.open(school("plan.pelantro.xlsx"));
  edit(7);
  timer.fire(INTERVAL);  // a background write and its poll
  ASSERT_TRUE(keeper->writing());
  edit(8);
  keeper->let_go();  // settles that write on this thread
  edit(9);
  timer.fire(INTERVAL);  // a newer background write with a poll of its own
  ASSERT_TRUE(keeper->writing());

  keeper.reset();
  EXPECT_EQ(writes, 3);
  EXPECT_TRUE(timer.jobs.empty()) << timer.jobs.size() << " jobs still reach the destroyed keeper";
  timer.fire(POLL_MS);  // a poll left behind would use the freed keeper (the sanitizer build stops here)
}

TEST_F(RecoveryKeeperTest, StopAndLetGoWaitForARunningWriteOnlySoLong) {
  Latch latch;
  auto keeper = std::make_unique<RecoveryKeeper>(timer, project, INTERVAL, true, counted(&latch));
  keeper->wait_limit = 300ms;
  project.open(school("plan.pelantro.xlsx"));
  edit(7);
  timer.fire(INTERVAL);
  ASSERT_TRUE(keeper->writing());

  // Discarding waits no longer than the bound and starts no second write to the same file.
  edit(8);
  auto start = std::chrono::steady_clock::now();
  keeper->let_go();
  EXPECT_GE(std::chrono::steady_clock::now() - start, 300ms);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
  EXPECT_EQ(writes, 0);

  start = std::chrono::steady_clock::now();
  keeper->stop();
  EXPECT_GE(std::chrono::steady_clock::now() - start, 300ms);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
  EXPECT_TRUE(keeper->writing());
  EXPECT_FALSE(timer.armed(INTERVAL));

  latch.open();
  keeper.reset();  // joins the write, which ends normally
  EXPECT_EQ(writes, 1);
  EXPECT_TRUE(fs::exists(copy(1)));
}

// ---- the offer --------------------------------------------------------------------------------------

std::string iso(std::chrono::system_clock::time_point when) {
  const std::time_t tt = std::chrono::system_clock::to_time_t(when);
  std::tm tm{};
  ::localtime_r(&tt, &tm);
  char buffer[32];
  std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%S", &tm);
  return buffer;
}

// The id of a process that has ended.
std::int64_t ended_pid() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  return child;
}

class RecoveryOfferTest : public RecoveryKeeperTest {
 protected:
  // A copy left by an ended run, written `age` ago.
  fs::path leftover(int number, std::chrono::seconds age, const std::string& name,
                    const std::optional<fs::path>& source = std::nullopt,
                    const std::optional<std::string>& demo = std::nullopt) {
    const fs::path workbook = core::recovery::folder() / ("1_20250101000000_" + std::to_string(number) + ".pelantro.xlsx");
    project_fixture::write_school(workbook, std::vector<project_fixture::GridRow>{});
    nlohmann::ordered_json n;
    n["name"] = name;
    n["source"] = source ? nlohmann::ordered_json(source->string()) : nlohmann::ordered_json(nullptr);
    n["demo"] = demo ? nlohmann::ordered_json(*demo) : nlohmann::ordered_json(nullptr);
    n["saved"] = iso(std::chrono::system_clock::now() - age);
    n["pid"] = pid;
    test_support::write_file(fs::path(workbook).replace_extension(".json"), n.dump());
    return workbook;
  }
  std::function<bool(const fs::path&)> opener() {
    return [this](const fs::path& p) { return files.open_path(p, false); };
  }

  std::int64_t pid = ended_pid();
  ScriptedPort port;
  file_actions::FileActions files{port, project};
};

TEST_F(RecoveryOfferTest, DiscardDeletesTheThreeNewestAndLaterKeepsEverything) {
  std::vector<fs::path> copies;
  for (int i = 1; i <= 5; ++i) copies.push_back(leftover(i, std::chrono::minutes(10 * i), "Plan " + std::to_string(i) + ".pelantro.xlsx"));
  port.answers = {std::nullopt};  // the question closed without an answer
  EXPECT_EQ(offer(port, opener()), 0);
  EXPECT_EQ(port.asked.size(), 1u);

  port = ScriptedPort();
  port.answers = {std::string(LATER)};
  EXPECT_EQ(offer(port, opener()), 0);
  ASSERT_EQ(port.asked.size(), 1u);
  EXPECT_EQ(port.asked[0].title, t("recovery.title"));
  EXPECT_EQ(port.asked[0].answers, (std::vector<std::string>{"later", "discard", "recover"}));
  EXPECT_EQ(port.asked[0].default_answer, "recover");
  EXPECT_NE(port.asked[0].message.find("Plan 1.pelantro"), std::string::npos) << port.asked[0].message;
  for (const auto& c : copies) EXPECT_TRUE(fs::exists(c));

  port = ScriptedPort();
  port.answers = {std::string(DISCARD), std::string(DISCARD), std::string(DISCARD)};
  EXPECT_EQ(offer(port, opener()), 0);
  EXPECT_EQ(port.asked.size(), 3u);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(fs::exists(copies[i]), i >= 3) << i;
    EXPECT_EQ(fs::exists(fs::path(copies[i]).replace_extension(".json")), i >= 3) << i;
  }
}

TEST_F(RecoveryOfferTest, RecoverSavesTheCopyUnderTheChosenNameAndOpensIt) {
  const fs::path source = school("Central School.pelantro.xlsx");
  const fs::path item = leftover(1, 1h, "Central School.pelantro.xlsx", source);
  fs::last_write_time(source, fs::last_write_time(source) - 2h);  // saved before the copy
  const std::string bytes = read_file(item);
  test_support::write_file(dir / "expected", bytes);
  std::vector<std::pair<fs::path, std::string>> offered;
  save_as = [&](const fs::path& folder, const std::string& name) -> std::optional<fs::path> {
    offered.emplace_back(folder, name);
    return dir / "rescued";
  };
  port.answers = {std::string(RECOVER)};
  EXPECT_EQ(offer(port, opener()), 1);
  ASSERT_EQ(offered.size(), 1u);
  EXPECT_EQ(offered[0].first, dir.path());
  EXPECT_TRUE(offered[0].second.starts_with("Central_School")) << offered[0].second;
  EXPECT_TRUE(offered[0].second.ends_with(".pelantro.xlsx")) << offered[0].second;
  const fs::path rescued = dir / "rescued.pelantro.xlsx";
  ASSERT_TRUE(fs::exists(rescued));
  EXPECT_EQ(test_support::run({"cmp", rescued.string(), (dir / "expected").string()}).status, 0);
  EXPECT_FALSE(fs::exists(item));
  EXPECT_FALSE(fs::exists(fs::path(item).replace_extension(".json")));
  ASSERT_TRUE(project.is_open());
  EXPECT_EQ(*project.path(), rescued);
  EXPECT_FALSE(project.dirty());
  EXPECT_FALSE(project.demo());
  ASSERT_EQ(port.toasts.size(), 1u);
  EXPECT_EQ(port.toasts[0].first, t("recovery.recovered", {{"file", "rescued.pelantro.xlsx"}}));
}

TEST_F(RecoveryOfferTest, ADemoCopyIsShownByTheDemosNameAndSuggestedInDocuments) {
  leftover(1, 1h, "basic", std::nullopt, std::string("basic"));
  std::vector<fs::path> folders;
  save_as = [&](const fs::path& folder, const std::string&) -> std::optional<fs::path> {
    folders.push_back(folder);
    return std::nullopt;
  };
  port.answers = {std::string(RECOVER)};
  EXPECT_EQ(offer(port, opener()), 0);
  ASSERT_EQ(port.asked.size(), 1u);
  EXPECT_NE(port.asked[0].message.find(t("demos.basic.name")), std::string::npos) << port.asked[0].message;
  ASSERT_EQ(folders.size(), 1u);
  EXPECT_EQ(folders[0], dir.path() / "home" / "Documents");
}

// A workbook changed after the copy (a later save, a sync client) may hold other work: the copy is
// offered all the same, with a line saying so, and marked offered once asked about.
TEST_F(RecoveryOfferTest, ACopyWhoseSourceChangedAfterItIsOfferedWithANote) {
  const fs::path source = school("plan.pelantro.xlsx");
  const fs::path item = leftover(1, 1h, "plan.pelantro.xlsx", source);  // the source is newer
  const fs::path item_note = fs::path(item).replace_extension(".json");
  const std::string line = t("recovery.changed_since", {{"file", "plan.pelantro.xlsx"}});
  port.answers = {std::string(LATER)};
  EXPECT_EQ(offer(port, opener()), 0);
  ASSERT_EQ(port.asked.size(), 1u);
  EXPECT_NE(port.asked[0].message.find(line), std::string::npos) << port.asked[0].message;
  EXPECT_TRUE(fs::exists(item));
  const auto asked = core::recovery::read(item_note);
  ASSERT_TRUE(asked);
  EXPECT_TRUE(asked->offered);

  // A source older than the copy gets no such line.
  fs::last_write_time(source, fs::last_write_time(source) - 2h);
  ScriptedPort again;
  again.answers = {std::string(LATER)};
  EXPECT_EQ(offer(again, opener()), 0);
  ASSERT_EQ(again.asked.size(), 1u);
  EXPECT_EQ(again.asked[0].message.find(line), std::string::npos) << again.asked[0].message;
}

// Only the copies the user is asked about count as offered: the ones after a "Later" are not.
TEST_F(RecoveryOfferTest, OnlyTheCopiesAskedAboutAreMarkedOffered) {
  const fs::path first = leftover(1, 10min, "one.pelantro.xlsx");
  const fs::path second = leftover(2, 20min, "two.pelantro.xlsx");
  port.answers = {std::string(LATER)};
  EXPECT_EQ(offer(port, opener()), 0);
  EXPECT_EQ(port.asked.size(), 1u);
  EXPECT_TRUE(core::recovery::read(fs::path(first).replace_extension(".json")).value().offered);
  EXPECT_FALSE(core::recovery::read(fs::path(second).replace_extension(".json")).value().offered);
}

TEST_F(RecoveryOfferTest, ATargetInTheRecoveryFolderIsRefusedAndTheCopyKept) {
  const fs::path item = leftover(1, 1h, "plan.pelantro.xlsx");
  const std::string bytes = read_file(item);
  for (const fs::path& answer : {item, core::recovery::folder() / "other"}) {
    ScriptedPort script;
    save_as = [&](const fs::path&, const std::string&) -> std::optional<fs::path> { return answer; };
    script.answers = {std::string(RECOVER)};
    EXPECT_EQ(offer(script, opener()), 0);
    ASSERT_EQ(script.informed.size(), 1u) << answer;
    EXPECT_EQ(script.informed[0].second, t("recovery.inside_folder"));
    EXPECT_EQ(read_file(item), bytes);
    EXPECT_TRUE(fs::exists(fs::path(item).replace_extension(".json")));
    EXPECT_FALSE(project.is_open());
  }
}

TEST(RecoveredName, KeepsOneTimetableSuffix) {
  core::i18n::reset_for_tests();
  core::i18n::set_language("en");
  const core::date_format::DateTime when{2026, 12, 17, 18, 48, 5};
  struct Case {
    const char* shown;
    const char* expected;
  };
  const Case cases[] = {
      {"large.pelantro.xlsx", "large recovered 2026-12-17 1848.pelantro.xlsx"},
      {"Plan.PELANTRO.XLSX", "Plan recovered 2026-12-17 1848.pelantro.xlsx"},
      {"lists.pelantro-base.xlsx", "lists recovered 2026-12-17 1848.pelantro.xlsx"},
      {"term plan.xlsx", "term_plan recovered 2026-12-17 1848.pelantro.xlsx"},
      {"School with errors", "School_with_errors recovered 2026-12-17 1848.pelantro.xlsx"},
  };
  for (const auto& c : cases) EXPECT_EQ(recovered_name(c.shown, when), c.expected) << c.shown;
}

// Work let go through "Discard changes" keeps its last copy; the next start offers it as work
// discarded on purpose, while a copy of work left behind keeps the plain wording.
TEST_F(RecoveryOfferTest, DiscardedWorkIsOfferedAsDiscarded) {
  std::vector<fs::path> copies;
  {
    RecoveryKeeper keeper(timer, project, INTERVAL, false);
    project.open(school("large.pelantro.xlsx"));
    edit(7);
    timer.fire(INTERVAL);  // a copy of work left behind
    ASSERT_TRUE(keeper.path());
    copies.push_back(*keeper.path());
    project.close();
    project.open(school("term.pelantro.xlsx"));
    edit(8);
    keeper.let_go();  // the last copy before a discard
    ASSERT_TRUE(keeper.path());
    copies.push_back(*keeper.path());
    project.close();
    keeper.stop();
  }
  // As if written by a run that has ended (its session and process), the discard last.
  for (std::size_t i = 0; i < copies.size(); ++i) {
    const fs::path written = fs::path(copies[i]).replace_extension(".json");
    auto n = nlohmann::ordered_json::parse(read_file(written));
    n["pid"] = pid;
    if (i + 1 == copies.size()) n["saved"] = iso(std::chrono::system_clock::now() + 1min);
    const std::string ended = "1_20250101000000_" + std::to_string(i + 1);
    test_support::write_file(core::recovery::folder() / (ended + ".pelantro.json"), n.dump());
    fs::rename(copies[i], core::recovery::folder() / (ended + ".pelantro.xlsx"));
    fs::remove(written);
  }
  port.answers = {std::string(DISCARD), std::string(LATER)};
  EXPECT_EQ(offer(port, opener()), 0);
  ASSERT_EQ(port.asked.size(), 2u);
  const auto wording = [](const std::string& key, const std::string& name) {
    const std::string text = t(key, {{"name", name}, {"when", "\x01"}});
    return std::make_pair(text.substr(0, text.find('\x01')), text.substr(text.find('\x01') + 1));
  };
  const auto follows = [](const std::string& message, const std::pair<std::string, std::string>& form) {
    return message.starts_with(form.first) && message.ends_with(form.second);
  };
  // Newest first: the discarded work, then the work left behind.
  EXPECT_TRUE(follows(port.asked[0].message, wording("recovery.message_discarded", "term.pelantro.xlsx")))
      << port.asked[0].message;
  EXPECT_TRUE(follows(port.asked[1].message, wording("recovery.message", "large.pelantro.xlsx"))) << port.asked[1].message;
}

// ---- the dressed workbook -------------------------------------------------------------------------

// A run killed after its copy of the work on a workbook the user dressed in another program: the
// work recovered at the next start is the saved workbook plus the change, the user's own sheets,
// formulas, comments, formats, names and empty cells included, exactly as a save writes it.
TEST_F(RecoveryOfferTest, WorkRecoveredAfterAKillIsTheSavedWorkbookPlusTheChange) {
  const fs::path source = dressed_fixture::copy_to(dir / "dressed.pelantro.xlsx");
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The run to be killed: the window's keeper copies the unsaved change, under this run's name.
    ::close(ready[0]);
    core::project::Project work;
    work.open(source);
    const fs::path mine = core::recovery::folder() / (std::to_string(::getpid()) + "_20250101000000_1.pelantro.xlsx");
    RecoveryKeeper keeper(timer, work, INTERVAL, false, [&](const Snapshot& s) {
      core::recovery::write(mine, *s.work, s.name, s.source, s.demo, s.discarded);
    });
    const bool edited = work.apply_data_edit({dressed_fixture::rename_first_teacher()});
    const bool copied = edited && keeper.copy_now(true) && fs::exists(mine);
    const char done = copied ? '1' : '0';
    if (::write(ready[1], &done, 1) != 1) ::_exit(2);
    for (;;) ::pause();
  }
  ::close(ready[1]);
  char done = 0;
  ASSERT_EQ(::read(ready[0], &done, 1), 1);
  ::close(ready[0]);
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  ASSERT_EQ(done, '1') << "the killed run made no copy";

  // The saved workbook plus the change, as a save writes it.
  const fs::path expected = dir / "expected.pelantro.xlsx";
  {
    core::project::Project saved;
    saved.open(dressed_fixture::copy_to(dir / "saved.pelantro.xlsx"));
    ASSERT_TRUE(saved.apply_data_edit({dressed_fixture::rename_first_teacher()}));
    saved.save_as(expected);
  }
  save_as = [&](const fs::path&, const std::string&) -> std::optional<fs::path> { return dir / "rescued"; };
  port.answers = {std::string(RECOVER)};
  ASSERT_EQ(offer(port, opener()), 1);
  ASSERT_EQ(port.asked.size(), 1u);
  EXPECT_EQ(port.asked[0].message.find(t("recovery.rebuilt")), std::string::npos) << port.asked[0].message;
  const fs::path rescued = dir / "rescued.pelantro.xlsx";
  ASSERT_EQ(project.path(), std::optional<fs::path>(rescued));
  EXPECT_EQ(project.data()->teachers[0]->name, dressed_fixture::RENAMED);

  const nlohmann::json original = dressed_fixture::dump(source);
  const nlohmann::json recovered = dressed_fixture::dump(rescued);
  const nlohmann::json plus_change = dressed_fixture::dump(expected);
  EXPECT_EQ(dressed_fixture::differences(original, recovered), std::set<std::string>{"Teachers!B2.value"});
  // Every cell alike, the program's own hidden sheets included.
  EXPECT_EQ(dressed_fixture::differences(plus_change, recovered, true), std::set<std::string>{});
  EXPECT_FALSE(recovered.contains("Classrooms!F2.value")) << "an empty cell came back filled";
  EXPECT_EQ(recovered["My notes!B1.value"], "=Teachers!B2");
}

// Work written to a file leaves no copy of recovery: the open file changed on disk, the save of an
// edit asks, and the question's Save as goes onto an existing file; the next start offers nothing.
TEST_F(RecoveryOfferTest, WorkSavedAsACopyAfterTheFileChangedIsNotOfferedAgain) {
  RecoveryKeeper keeper(timer, project, INTERVAL, false);
  const fs::path open = dressed_fixture::copy_to(dir / "dressed.pelantro.xlsx");
  const fs::path existing = dressed_fixture::copy_to(dir / "existing.pelantro.xlsx");
  ASSERT_TRUE(files.open_path(open, false));
  ASSERT_TRUE(project.apply_data_edit({dressed_fixture::rename_first_teacher()}));
  timer.fire(INTERVAL);
  ASSERT_TRUE(keeper.path());
  ASSERT_TRUE(fs::exists(*keeper.path())) << "the unsaved work has its copy";
  test_support::write_file(open, "rewritten by another program");

  file_actions::save_as_hook = [&](const fs::path&, const std::string&) -> std::optional<fs::path> { return existing; };
  port.answers = {std::string(file_actions::SAVE_COPY)};
  EXPECT_FALSE(files.save());  // refused: the question was asked and answered with Save as
  file_actions::save_as_hook = nullptr;
  ASSERT_EQ(port.asked.size(), 1u);
  EXPECT_EQ(port.asked[0].title, t("file.changed_title"));
  EXPECT_EQ(port.asked[0].message.find(t("file.changed_copy_rebuilt")), std::string::npos) << "the copy keeps the workbook";
  EXPECT_EQ(project.path(), std::optional<fs::path>(existing));
  EXPECT_FALSE(project.dirty());
  EXPECT_EQ(keeper.path(), std::nullopt);
  EXPECT_EQ(dressed_fixture::differences(dressed_fixture::dump(dressed_fixture::folder() / "dressed.pelantro.xlsx"),
                                         dressed_fixture::dump(existing)),
            std::set<std::string>{"Teachers!B2.value"});

  // Closed and started again: nothing is offered, nothing left in the recovery folder.
  keeper.stop();
  project.close();
  std::vector<std::string> left;
  if (fs::exists(core::recovery::folder()))
    for (const auto& e : fs::directory_iterator(core::recovery::folder())) left.push_back(e.path().filename().string());
  EXPECT_TRUE(left.empty()) << left.front();
  ScriptedPort next;
  EXPECT_EQ(offer(next, opener()), 0);
  EXPECT_TRUE(next.asked.empty());
}

// When the copy can only be made from the school's data (the document lost its workbook while its
// file went away), the question says what the copy will not carry.
TEST_F(RecoveryOfferTest, TheQuestionSaysWhenTheCopyIsRebuiltFromTheData) {
  const fs::path open = dressed_fixture::copy_to(dir / "dressed.pelantro.xlsx");
  ASSERT_TRUE(files.open_path(open, false));
  ASSERT_TRUE(project.apply_data_edit({dressed_fixture::rename_first_teacher()}));
  EXPECT_THROW(project.apply_chained_edit({dressed_fixture::rename_first_teacher("Alina Ashcombe")},
                                          [&](const core::project::LoadResult&) -> std::vector<core::project::RawEdit> {
                                            fs::remove(open);
                                            throw std::runtime_error("the follow-up failed");
                                          }),
               std::runtime_error);
  port.answers = {std::string(file_actions::CANCEL)};
  EXPECT_FALSE(files.save());
  ASSERT_EQ(port.asked.size(), 1u);
  EXPECT_EQ(port.asked[0].title, t("file.changed_title"));
  EXPECT_TRUE(port.asked[0].message.ends_with(t("file.changed_copy_rebuilt"))) << port.asked[0].message;
  EXPECT_TRUE(project.dirty());
}

}  // namespace recovery_keeper_test
}  // namespace ui::recovery_keeper
