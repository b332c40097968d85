/*
 * Drives ExportController without a window. FakeHost stands in for the main window: it queues the
 * timers the controller asks for and records its questions, toasts and messages. A run works on
 * another thread and its events reach the listeners when a timer polls for them, so a test has to
 * keep calling tick() until running() turns false. Some tests replace the run body to control when
 * it posts and ends; others write real files into the fixture's temporary folder. The openers for
 * files and folders are replaced too, or found on a PATH the test sets.
 */
#include "ui/controllers/export_controller.hpp"

#include <gtest/gtest.h>
#include <algorithm>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "core/base/logging.hpp"
#include "core/i18n/i18n.hpp"
#include "core/project/app_config.hpp"
#include "tests/core/project_fixture.hpp"
#include "tests/support/support.hpp"

namespace export_controller_test {

namespace fs = std::filesystem;
namespace pk = core::exporter::packages;
namespace ec = ui::export_controller;
using core::i18n::t;
using core::i18n::tn;
using project_fixture::GridRow;
using test_support::TempDir;

// Places all three blocks of the fixture school, so starting an export raises no question about
// pending ones. The first row alone leaves two pending.
const std::vector<GridRow> FULL{{"L1#1", "mon", "P1", "R1"}, {"L1#2", "tue", "P1", "R1"}, {"L2#1", "mon", "P2", "R1"}};

// The main window's side: a timer queue pumped by the test, recorded questions and toasts.
struct FakeHost {
  // Keeps each button's answer but not its label, so the tests compare choices and not wording.
  struct Question {
    std::string title, message;
    std::vector<std::string> answers;
    std::optional<std::string> default_answer;
  };
  std::deque<std::function<void()>> timers;
  // The delays are recorded but not waited for; a timer runs when the test calls tick().
  std::vector<int> delays;
  std::vector<Question> questions;
  std::vector<std::optional<std::string>> answers;  // given in order; nothing when they run out
  std::vector<std::pair<std::string, std::string>> toasts;
  std::vector<std::string> informed;

  // The functions capture this object's address, so a FakeHost must stay in place and outlive any
  // controller that may still call it. The clock is fixed, which keeps whatever is derived from
  // the time repeatable.
  ec::Seams host() {
    return {.after =
                [this](int ms, std::function<void()> fn) {
                  delays.push_back(ms);
                  timers.push_back(std::move(fn));
                },
            .ask =
                [this](const std::string& title, const std::string& message, const std::vector<ec::Button>& buttons,
                       const std::optional<std::string>& default_answer) {
                  Question q{title, message, {}, default_answer};
                  for (const auto& b : buttons) q.answers.push_back(b.answer);
                  questions.push_back(q);
                  // An empty optional stands for a question closed without a choice.
                  if (answers.empty()) return std::optional<std::string>();
                  auto a = answers.front();
                  answers.erase(answers.begin());
                  return a;
                },
            .inform = [this](const std::string&, const std::string& message,
                             const std::string&) { informed.push_back(message); },
            .toast = [this](const std::string& text, const std::string& level) { toasts.emplace_back(text, level); },
            .workbook_path = {},
            .now = [] { return core::date_format::DateTime{2026, 3, 5, 14, 7, 9}; }};
  }
  // Runs the timers due now (not those they schedule).
  void tick() {
    // The queue is emptied before the callbacks run, because a poll may schedule the next one.
    // Looping over the live deque would break its iterators when a callback appends, and would
    // also run the new timers in the same tick. The clear() is there because a moved-from
    // container has no guaranteed content.
    auto due = std::move(timers);
    timers.clear();
    for (auto& fn : due) fn();
  }
};

class ExportControllerTest : public ::testing::Test {
 protected:
  void SetUp() override { core::logging::set_stderr_enabled(false); }
  void TearDown() override { core::logging::set_stderr_enabled(true); }

  // Writes to the same path each time, so a second call replaces the school, and the grid given
  // here wins over one set in the variant.
  fs::path open(const std::vector<GridRow>& grid, const project_fixture::Variant& extra = {}) {
    auto v = extra;
    v.grid = grid;
    const fs::path path = project_fixture::write_school(dir / "school.pelantro.xlsx", v);
    project.open(path);
    return path;
  }
  // Passing {} gives an empty package list, not the default four; tests use that for a plan
  // without files.
  pk::ExportOptions options(std::vector<std::string> packages = {"master", "grade", "teacher", "room"}) const {
    pk::ExportOptions o{.folder = dir / "out"};
    o.packages = std::move(packages);
    return o;
  }

  // The order of these members matters: data_dir is built from dir, and members are destroyed in
  // reverse, so the project and the environment setting are gone before the folder's own
  // destructor runs.
  TempDir dir;
  test_support::ScopedEnv data_dir{"PELANTRO_DATA_DIR", (dir.path() / "data").string()};
  core::project::Project project;
  FakeHost fake;
};

// Walks one controller through the states that block it, from no file to a running solve. Each
// refusal has to be silent, which the empty questions and toasts at the end confirm.
TEST_F(ExportControllerTest, BlockedReasonsInOrder) {
  ec::ExportController c(project, fake.host());
  EXPECT_EQ(c.blocked_reason(), t("app.needs_file"));
  EXPECT_FALSE(c.start(options()));
  EXPECT_EQ(c.print_now(options()), 0);

  project.open(project_fixture::write_school(dir / "broken.xlsx", {}, true));
  EXPECT_EQ(c.blocked_reason(), t("export_view.blocked_errors"));
  // An empty grid gives a valid school that has no timetable.
  open({});
  EXPECT_EQ(c.blocked_reason(), t("app.needs_timetable"));
  open(FULL);
  EXPECT_EQ(c.blocked_reason(), "");
  // The full grid is still loaded, so the solve alone is what blocks the export now.
  project.begin_solve();
  EXPECT_EQ(c.blocked_reason(), t("export_view.blocked_solving"));
  EXPECT_FALSE(c.start(options()));
  project.end_solve();
  EXPECT_TRUE(fake.questions.empty());
  EXPECT_TRUE(fake.toasts.empty());
  // Nothing has been exported yet, so there is no last folder to open.
  EXPECT_FALSE(c.open_folder());
}

TEST_F(ExportControllerTest, FolderFallsBackToTheDefaultForNoneOrARelativeSetting) {
  // Redirects the places a configuration can be kept on the different platforms, so the updates
  // below stay inside the temporary folder.
  test_support::ScopedEnv home("HOME", dir.path().string());
  test_support::ScopedEnv xdg("XDG_CONFIG_HOME", (dir / "config").string());
  test_support::ScopedEnv appdata("APPDATA", (dir / "appdata").string());
  open(FULL);
  ec::ExportController c(project, fake.host());
  // The last part comes from the workbook's name with both endings removed: school.pelantro.xlsx
  // gives school.
  const fs::path fallback = dir / "Documents" / "Pelantro" / "school";
  EXPECT_EQ(c.folder(), fallback);
  core::app_config::update({{"export_folder", "relative/out"}});
  EXPECT_EQ(c.folder(), fallback);
  core::app_config::update({{"export_folder", (dir / "chosen").string()}});
  EXPECT_EQ(c.folder(), dir / "chosen");
}

TEST_F(ExportControllerTest, QuestionsBeforeStarting) {
  open({{"L1#1", "mon", "P1", "R1"}});  // two blocks pending
  ec::ExportController c(project, fake.host());

  // An empty plan is settled before the timetable is looked at: two blocks are pending, yet there
  // is a toast and no question.
  EXPECT_FALSE(c.start(options({})));  // nothing planned
  ASSERT_EQ(fake.toasts.size(), 1u);
  EXPECT_EQ(fake.toasts[0], std::make_pair(t("export_view.nothing_selected"), std::string("WARN")));

  fake.answers = {std::string("cancel")};
  EXPECT_FALSE(c.start(options()));
  ASSERT_EQ(fake.questions.size(), 1u);
  const auto& q = fake.questions[0];
  EXPECT_EQ(q.title, t("export_view.warn_title"));
  EXPECT_EQ(q.message, tn("export_view.warn_pending", 2) + "\n" + t("export_view.warn_question"));
  EXPECT_EQ(q.answers, (std::vector<std::string>{"cancel", "export"}));
  EXPECT_EQ(q.default_answer, "cancel");
  EXPECT_FALSE(c.running());
  // A cancelled start leaves no trace: neither a remembered folder nor the output folder on disk.
  EXPECT_FALSE(c.last_folder);
  EXPECT_FALSE(fs::exists(dir / "out"));

  fake.answers = {std::nullopt};  // closed without a choice
  EXPECT_FALSE(c.start(options()));
  EXPECT_FALSE(c.running());

  // Summarized: no question about the timetable.
  fake.questions.clear();
  // The second argument tells the controller that the caller has already shown the state of the
  // timetable, so the two pending blocks raise no question.
  EXPECT_TRUE(c.start(options(), true));
  EXPECT_TRUE(fake.questions.empty());
  EXPECT_TRUE(c.running());
  EXPECT_FALSE(c.start(options(), true));  // one run at a time, silently
  EXPECT_TRUE(fake.questions.empty());
  // No timer was ticked, so the controller has not yet seen the run end; it is closed explicitly
  // here.
  EXPECT_TRUE(c.shutdown(5.0));
}

TEST_F(ExportControllerTest, OverwriteQuestionListsTheFirstEightNames) {
  project_fixture::Variant more;
  more.tweak = [](project_fixture::Book& b) {
    // Adds sections B to L in sheet rows 3 to 13. With the section the fixture already has that
    // makes twelve, and so twelve planned files for the grade package.
    for (int i = 0; i < 11; ++i)
      b.row("sections", 3 + i,
            {{"section_id", project_fixture::S(std::string(1, static_cast<char>('B' + i)).c_str())},
             {"level", project_fixture::S("Primary")}, {"grade_name", project_fixture::S("First")},
             {"section", project_fixture::S(std::string(1, static_cast<char>('B' + i)).c_str())},
             {"homeroom_id", project_fixture::S("R1")}});
  };
  open(FULL, more);
  ec::ExportController c(project, fake.host());
  // Planning with the same options gives the paths the controller will find in its way, without
  // repeating the naming rules here.
  const auto planned = pk::plan(*project.data(), project.placements(), options({"grade"}));
  ASSERT_EQ(planned.size(), 12u);
  fs::create_directories(dir / "out");
  for (const auto& f : planned) test_support::write_file(f.path, "old");

  fake.answers = {std::string("cancel")};
  EXPECT_FALSE(c.start(options({"grade"})));
  ASSERT_EQ(fake.questions.size(), 1u);
  std::string names;
  // Eight of the twelve names are listed, one to a line in plan order, which leaves four for the
  // closing line.
  for (int i = 0; i < 8; ++i) names += (i ? "\n" : "") + planned[static_cast<std::size_t>(i)].path.filename().string();
  // The eight named, then how many more: the question's list says it is not whole.
  names += "\n" + tn("dialog.more", 4);
  // Checks the literal words as well, since comparing tn() with itself would also pass if the
  // number were missing from the text.
  EXPECT_NE(names.find("4 more"), std::string::npos) << names;
  EXPECT_EQ(fake.questions[0].message,
            tn("export_view.overwrite_message", 12, {{"folder", (dir / "out").string()}, {"files", names}}));
  EXPECT_EQ(fake.questions[0].answers, (std::vector<std::string>{"cancel", "overwrite"}));
  // Cancelling must leave the existing files as they were.
  EXPECT_EQ(test_support::read_file(planned[0].path), "old");
  EXPECT_FALSE(c.running());
}

// A run body that posts `events` file events, waits for the test, then closes as asked.
struct ScriptedRun {
  int events = 0;
  pk::ExportEvent closing;
  // The mutex guards both flags, and the one condition variable serves both directions: the run
  // announces that it has posted, the test that it may go on.
  std::mutex m;
  std::condition_variable cv;
  bool posted = false, released = false;

  // The returned function keeps a pointer to this object, which must therefore stay alive until
  // the run has ended.
  core::exporter::worker::ExportWorker::Runner runner() {
    return [this](const std::vector<pk::ExportFile>&, const pk::ExportOptions&, const pk::Emit& emit,
                  const std::atomic<bool>*) {
      for (int i = 0; i < events; ++i) emit({.kind = "file_start", .index = i + 1, .total = events});
      {
        std::unique_lock lock(m);
        // Set after the last emit, so once wait_posted() returns, all the file events are waiting
        // to be polled and the counts for each tick are exact.
        posted = true;
        cv.notify_all();
        // Waiting on the flag covers both a spurious wake-up and a release() that came first.
        cv.wait(lock, [this] { return released; });
      }
      // The list returned afterwards is empty, so the written files the test expects to see
      // counted have to come from this closing event.
      emit(closing);
      return std::vector<fs::path>{};
    };
  }
  void wait_posted() {
    std::unique_lock lock(m);
    cv.wait(lock, [this] { return posted; });
  }
  void release() {
    std::lock_guard lock(m);
    released = true;
    cv.notify_all();
  }
};

TEST_F(ExportControllerTest, PollingHandsOnFortyEventsATickThenRecordsTheRun) {
  open(FULL);
  // The level depends on how the run closed as well as on the counts. Finishing 9 of 10 is a
  // warning, and so is a cancelled run with 3 of 3, although its activity entry is the one for a
  // complete export.
  const struct {
    std::string kind;
    int written, total;
    std::string level;
  } cases[] = {{"finished", 10, 10, "OK"}, {"finished", 9, 10, "WARN"}, {"cancelled", 3, 3, "WARN"}};
  for (const auto& c : cases) {
    // Host, controller and script are new for each case, so their counts start at zero. The
    // project is shared, which is why its activity is compared with the size noted before the
    // start.
    FakeHost host;
    ec::ExportController controller(project, host.host());
    ScriptedRun script;
    script.events = 100;
    script.closing = {.kind = c.kind, .index = c.total, .total = c.total};
    // These paths are merely counted; no such files are created.
    for (int i = 0; i < c.written; ++i) script.closing.written.push_back(dir / std::to_string(i));
    controller.runner = script.runner();
    std::vector<std::int64_t> seen;
    std::vector<bool> running_at_close;
    controller.on_event.push_back([&](const pk::ExportEvent& e) {
      seen.push_back(e.index);
      // Listeners receive the closing event while the controller still reports a run; the state
      // changes after that.
      if (e.kind == c.kind) running_at_close.push_back(controller.running());
    });
    int states = 0;
    controller.on_state.push_back([&] { ++states; });
    const auto activity_before = project.activity().size();

    ASSERT_TRUE(controller.start(options(), true));
    EXPECT_EQ(states, 1);
    // start() schedules the first poll itself, 50 ms ahead.
    EXPECT_EQ(host.delays, std::vector<int>{50});
    script.wait_posted();
    // A tick hands on at most forty events, so a long queue cannot hold up the window: of 100, the
    // first two ticks take 40 each and the third the last 20.
    for (const std::size_t expected : {40u, 80u, 100u}) {
      host.tick();
      EXPECT_EQ(seen.size(), expected);
    }
    for (std::size_t i = 0; i < 100; ++i) EXPECT_EQ(seen[i], static_cast<std::int64_t>(i + 1));
    script.release();
    // The run now closes on its own thread, so the number of ticks needed is not fixed. The loop
    // gives up after 200 rounds of 5 ms.
    for (int i = 0; i < 200 && controller.running(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      host.tick();
    }
    ASSERT_FALSE(controller.running());
    EXPECT_TRUE(host.timers.empty());  // the poll chain ended
    EXPECT_EQ(running_at_close, std::vector<bool>{true});
    // One state change at the start and one at the end, with none for the events between.
    EXPECT_EQ(states, 2);
    ASSERT_EQ(project.activity().size(), activity_before + 1);
    const auto& entry = project.activity().back();
    EXPECT_EQ(entry.key, c.written == c.total ? "activity.exported" : "activity.exported_part");
    EXPECT_EQ(entry.params.find("written")->as_int(), c.written);
    EXPECT_EQ(entry.params.find("total")->as_int(), c.total);
    EXPECT_EQ(entry.params.find("folder")->as_text(), (dir / "out").string());
    ASSERT_EQ(host.toasts.size(), 1u);
    EXPECT_EQ(host.toasts[0].first, ec::done_text(c.written, c.total));
    EXPECT_EQ(host.toasts[0].second, c.level);
  }
}

TEST_F(ExportControllerTest, APollDueAfterTheControllerIsGoneDoesNothing) {
  open(FULL);
  {
    // The inner scope destroys the controller while its first poll is still queued in the fake,
    // which outlives it.
    ec::ExportController controller(project, fake.host());
    controller.runner = [](const std::vector<pk::ExportFile>&, const pk::ExportOptions&, const pk::Emit& emit,
                           const std::atomic<bool>*) {
      emit({.kind = "finished"});
      return std::vector<fs::path>{};
    };
    ASSERT_TRUE(controller.start(options(), true));
    ASSERT_EQ(fake.timers.size(), 1u);
  }
  // Counted after the controller is gone, so the comparison covers the late timer alone.
  const auto activity = project.activity().size();
  fake.tick();  // the timer of the controller destroyed above
  EXPECT_EQ(project.activity().size(), activity);
  EXPECT_TRUE(fake.toasts.empty());
  EXPECT_TRUE(fake.timers.empty());
}

TEST_F(ExportControllerTest, ARealRunWritesTheFilesAndNeverTheWorkbook) {
  const fs::path workbook = open(FULL);
  const std::string before = test_support::read_file(workbook);
  ec::ExportController c(project, fake.host());
  auto o = options({"master", "teacher"});
  o.formats = {"pdf", "xlsx"};
  o.folder = dir.path();
  // Exporting into the workbook's own folder under its own name makes the xlsx output collide with
  // the open workbook.
  o.pattern = "school.pelantro";  // the workbook's own name
  std::vector<std::string> kinds;
  c.on_event.push_back([&](const pk::ExportEvent& e) { kinds.push_back(e.kind); });
  ASSERT_TRUE(c.start(o, true));
  for (int i = 0; i < 400 && c.running(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    fake.tick();
  }
  ASSERT_FALSE(c.running());
  EXPECT_EQ(kinds.back(), "finished");
  // Three sheets are planned in each format. The PDFs take the bare name, then _2 and _3; the bare
  // xlsx name belongs to the workbook, so that series begins at _2.
  for (const auto* name : {"school.pelantro.pdf", "school.pelantro_2.pdf", "school.pelantro_3.pdf",
                           "school.pelantro_2.xlsx"})
    EXPECT_TRUE(fs::exists(dir / name)) << name;
  EXPECT_EQ(test_support::read_file(workbook), before);
  EXPECT_EQ(project.activity().back().key, "activity.exported");
  EXPECT_EQ(fake.toasts.back().second, "OK");

  // The folder of the last export opens.
  std::vector<fs::path> opened;
  // Reports success at once, without a desktop program.
  c.opener = [&](const fs::path& p, const ec::Opened& done) {
    opened.push_back(p);
    done(true);
  };
  EXPECT_TRUE(c.open_folder());
  EXPECT_EQ(opened, std::vector<fs::path>{dir.path()});
  EXPECT_TRUE(fake.informed.empty());
}

TEST_F(ExportControllerTest, PrintOpensOnePdfOrReportsTheFailure) {
  open(FULL);
  ec::ExportController c(project, fake.host());
  std::vector<fs::path> shown;
  c.viewer = [&](const fs::path& p, const ec::Opened& done) {
    shown.push_back(p);
    done(true);
  };
  // The result counts sheets, not files: one grade and two teachers give 3, all in a single PDF.
  EXPECT_EQ(c.print_now(options({"grade", "teacher"})), 3);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_TRUE(shown[0].is_absolute());
  // A print file goes under the data folder, not into the export folder.
  EXPECT_EQ(shown[0].parent_path(), dir / "data" / "print");
  // rfind with position 0 tests for a prefix; the rest of the name is left open.
  EXPECT_EQ(shown[0].filename().string().rfind("Pelantro_school.pelantro_", 0), 0u);
  const auto info = test_support::run({"pdfinfo", shown[0].string()});
  EXPECT_NE(info.out.find("Pages:           3\n"), std::string::npos) << info.out;
  EXPECT_EQ(fake.toasts.back(), std::make_pair(tn("export_view.print_opened", 3), std::string("OK")));

  // Ticked packages win; the shown sheet only when they give nothing.
  EXPECT_EQ(c.print_now(options({}), std::make_pair("teacher", "T2")), 1);
  EXPECT_EQ(c.print_now(options({"room"}), std::make_pair("teacher", "T2")), 1);
  // With no package and no shown sheet there is nothing to print: the result is 0 with a warning.
  EXPECT_EQ(c.print_now(options({}), std::nullopt), 0);
  EXPECT_EQ(fake.toasts.back().second, "WARN");

  const auto toasts = fake.toasts.size();
  // This viewer throws instead of reporting through its callback; the controller has to turn that
  // into the same message to the user, with no further toast.
  c.viewer = [](const fs::path&, const ec::Opened&) {
    throw std::system_error(EACCES, std::generic_category(), "viewer refused");
  };
  EXPECT_EQ(c.print_now(options({"grade"})), 0);
  ASSERT_TRUE(c.last_print);
  EXPECT_EQ(fake.informed, std::vector<std::string>{t("export_view.print_open_failed", {{"path", c.last_print->string()}})});
  EXPECT_EQ(fake.toasts.size(), toasts);
  EXPECT_TRUE(fs::exists(*c.last_print));  // the file stays when only the viewer failed
}

// The desktop's opener is a program found on the PATH: here one that ends with the status given,
// or none at all. Print and Open folder succeed only when it ends well.
TEST_F(ExportControllerTest, PrintAndOpenFolderReportTheOpenersFailureWithThePath) {
  open(FULL);
  // PATH will hold this folder alone, so the desktop's real opener cannot be picked up.
  const fs::path bin = dir / "bin";
  const fs::path out = dir / "out";
  fs::create_directories(out);
  struct Case {
    const char* script;  // the opener's body; none: no opener on the PATH
    bool ok;
  };
  const Case cases[] = {{"exit 1", false}, {"exit 0", true}, {nullptr, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script ? c.script : "no opener");
    test_support::fake_opener(bin, c.script);
    test_support::ScopedEnv path("PATH", bin.string());
    FakeHost host;
    ec::ExportController controller(project, host.host());
    // Set by hand, because no export runs here and open_folder() needs a last folder.
    controller.last_folder = out;
    std::vector<int> printed;
    controller.on_printed.push_back([&](int sheets) { printed.push_back(sheets); });
    const int sheets = controller.print_now(options({"grade"}));
    // The return value says whether the opener could be started. For "exit 1" it is still the
    // sheet count, since the failure is known only when the program ends.
    EXPECT_EQ(sheets > 0, c.script != nullptr);
    EXPECT_EQ(controller.open_folder(), c.script != nullptr);
    // Each report comes from the timer that collects the opener once it has ended.
    const auto settled = [&] { return host.informed.size() + host.toasts.size() >= (c.ok ? 1u : 2u); };
    for (int i = 0; i < 2000 && !settled(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      host.tick();
    }
    // Both openers collected before the next case changes the program.
    for (int i = 0; i < 2000 && !host.timers.empty(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      host.tick();
    }
    // The failure branch dereferences last_print, so the case stops here if it is empty.
    ASSERT_TRUE(c.ok || controller.last_print);
    if (c.ok) {
      EXPECT_TRUE(host.informed.empty());
      EXPECT_EQ(host.toasts, (std::vector<std::pair<std::string, std::string>>{{tn("export_view.print_opened", sheets), "OK"}}));
      EXPECT_EQ(printed, std::vector<int>{sheets});
    } else {
      // The two openers run side by side: their reports come in the order they end.
      std::vector<std::string> informed = host.informed;
      std::vector<std::string> expected{t("export_view.print_open_failed", {{"path", controller.last_print->string()}}),
                                        t("export_view.folder_open_failed", {{"path", out.string()}})};
      // Sorting both lists makes the comparison independent of which opener ended first.
      std::sort(informed.begin(), informed.end());
      std::sort(expected.begin(), expected.end());
      EXPECT_EQ(informed, expected);
      EXPECT_TRUE(host.toasts.empty());
      EXPECT_TRUE(printed.empty());
    }
  }
}

// Runs the export to its end, pumping the timer, for at most a few seconds.
void finish(ec::ExportController& c, FakeHost& host) {
  // The limit is 20 seconds on a clock that does not jump with the system time. Running out of
  // time is not reported, so callers check running() afterwards.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (c.running() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::yield();
    host.tick();
  }
}

// The files of one timetable are some of the files of the whole export: the project counts the
// exports since the last change against that whole, whichever of them wrote what.
TEST_F(ExportControllerTest, AnExportOfOneTimetableCountsAgainstTheWholeExport) {
  open(FULL);
  ec::ExportController c(project, fake.host());
  auto one = options({"grade", "teacher"});
  const auto whole = pk::plan(*project.data(), project.placements(), one);
  ASSERT_GT(whole.size(), 1u);
  // Narrows the run to the first section's timetable while the packages stay the same, so the
  // whole it belongs to can still be worked out.
  one.only = std::make_pair(std::string("grade"), project.data()->sections.front()->id);

  ASSERT_TRUE(c.start(one, true));
  finish(c, fake);
  ASSERT_FALSE(c.running());
  ASSERT_TRUE(project.exported_as_is());
  EXPECT_EQ(project.exported_as_is()->written, 1);
  EXPECT_EQ(project.exported_as_is()->total, static_cast<std::int64_t>(whole.size()));
  // Its own words: one file, all it was to write.
  EXPECT_EQ(project.activity().back().key, "activity.exported");
  // The toast speaks of this run's own plan, 1 of 1, while exported_as_is() measures against the
  // whole.
  EXPECT_EQ(fake.toasts.back().first, ec::done_text(1, 1));

  // The whole export then (over the file written): every counted file written since the last change.
  fake.answers = {std::string("overwrite")};
  ASSERT_TRUE(c.start(options({"grade", "teacher"}), true));
  finish(c, fake);
  ASSERT_FALSE(c.running());
  // The file written twice counts once, so the figure reaches the whole and does not pass it.
  EXPECT_EQ(project.exported_as_is()->written, static_cast<std::int64_t>(whole.size()));
  EXPECT_EQ(project.exported_as_is()->total, static_cast<std::int64_t>(whole.size()));

  // A change: nothing exported of the timetable as it stands, and one timetable again is a part.
  project.set_print_option("print_logo", false);
  EXPECT_FALSE(project.exported_as_is());
  fake.answers = {std::string("overwrite")};
  ASSERT_TRUE(c.start(one, true));
  finish(c, fake);
  // Back to 1: the files from before the change are still on disk but are not added.
  EXPECT_EQ(project.exported_as_is()->written, 1);
  EXPECT_EQ(project.exported_as_is()->total, static_cast<std::int64_t>(whole.size()));
}

TEST(ExportControllerWords, TheToastCountsInTheFormOfItsOwnNumber) {
  // The language is shared by the whole process, so it is put back at the end for the tests that
  // follow.
  const std::string before = core::i18n::current_language();
  core::i18n::set_language("en");
  EXPECT_EQ(ec::done_text(1, 1), "Exported 1 file.");
  EXPECT_EQ(ec::done_text(3, 3), "Exported 3 files.");
  EXPECT_EQ(ec::done_text(1, 3), "Exported 1 of 3 files.");
  // Nothing written has a sentence of its own instead of a count of 0.
  EXPECT_EQ(ec::done_text(0, 1), "Exported no file of the 1 planned.");
  core::i18n::set_language("es");
  EXPECT_EQ(ec::done_text(1, 1), "Se exportó 1 archivo.");
  // The verb follows the number written and the noun the total: "exportó" for 1, "archivos" for 3.
  EXPECT_EQ(ec::done_text(1, 3), "Se exportó 1 de 3 archivos.");
  EXPECT_EQ(ec::done_text(5, 5), "Se exportaron 5 archivos.");
  core::i18n::set_language(before);
}

}  // namespace export_controller_test
