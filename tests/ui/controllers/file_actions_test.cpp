/*
 * Runs the file commands against real workbooks in a temporary folder, with a scripted port in
 * place of the dialogs. A test queues the answers, calls a command, then compares what the port
 * recorded with the project's state and the bytes on disk. The command object works on the
 * fixture's own port and project, so assigning a fresh port between steps empties the script and
 * the record without rebuilding anything. The save and pick hooks, the language and the write
 * faults belong to the whole process and have to be put back after a test. Two derived fixtures
 * add a stored backup and base lists workbooks; openpyxl reads results back independently of the
 * program's own reader.
 */
#include "ui/controllers/file_actions.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "core/base/logging.hpp"
#include "core/base/write_errors.hpp"
#include "core/catalog/base_file.hpp"
#include "core/catalog/bulk.hpp"
#include "core/catalog/catalog_edits.hpp"
#include "core/xlsx/workbook.hpp"
#include "core/i18n/i18n.hpp"
#include "core/project/app_config.hpp"
#include "core/project/recent_files.hpp"
#include "core/workbook/excel_io.hpp"
#include "core/workbook/excel_safe_write.hpp"
#include "core/workbook/file_kinds.hpp"
#include "tests/core/project_fixture.hpp"
#include "tests/support/support.hpp"
#include "tests/ui/scripted_port.hpp"
#include "ui/controllers/file_names.hpp"

namespace ui::file_actions {
namespace {

// Another program's change of the workbook: a cell written (a new text each time) and the file
// saved again.
void change_on_disk(const std::filesystem::path& path) {
  // The counter outlives the call, so two changes of the same file never write the same text:
  // "changed elsewhere 1", then "changed elsewhere 2".
  static int changes = 0;
  auto book = core::xlsx::Workbook::open(path);
  // The cell is away from the data the tests look at: after a reload the school name still equals
  // the one stored before.
  book->sheet_at(0).set_value(200, 20, core::xlsx::Value{"changed elsewhere " + std::to_string(++changes)});
  book->save(path);
}

namespace fs = std::filesystem;
using core::i18n::t;
using core::project::Project;
using file_actions_test::ScriptedPort;
using test_support::read_file;
using test_support::ScopedEnv;
using test_support::TempDir;

// Each test gets its own folder, environment, project and port. The hooks used beside them are
// namespace variables, not members, so TearDown has to clear them.
class FileActionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Many tests provoke failures on purpose; the log stays off stderr until TearDown turns it on
    // again.
    core::logging::set_stderr_enabled(false);
    core::i18n::reset_for_tests();
    // Expected texts are built with t() in the current language, so every test has to start from
    // the same one; some switch to Spanish along the way.
    core::i18n::set_language("en");
  }
  void TearDown() override {
    // The hooks capture locals of the test by reference. One left behind would be called by a
    // later test with those locals gone.
    save_as_hook = nullptr;
    core::i18n::set_language("en");
    core::logging::set_stderr_enabled(true);
  }
  // No grid rows are passed, yet the school has its lists: the import tests count two subjects in
  // it before they add any. Writing the same name again replaces the file, which lets a loop start
  // from a clean workbook.
  fs::path school(const std::string& name) { return project_fixture::write_school(dir / name, std::vector<project_fixture::GridRow>{}); }
  // Opens a school and gives it an unsaved change.
  void open_dirty(const fs::path& path) {
    project.open(path);
    // ASSERT in a helper returns from the helper only; the test that called it goes on, so a
    // failure here shows first and others may follow.
    ASSERT_TRUE(project.set_print_option("print_logo", false));
    ASSERT_TRUE(project.dirty());
  }
  // Follows the HOME set below. The fixture does not create the folder, so a test can tell whether
  // a command did.
  fs::path documents() const { return dir.path() / "home" / "Documents"; }

  // The order of the members matters: the folder comes first because the three variables below
  // take their values from it, and the project and the commands come last so that they are built
  // with the environment already redirected and destroyed before it is restored.
  TempDir dir;
  // The program's data, among it the backups folder the restore tests use, stays in the temporary
  // folder.
  ScopedEnv data{"PELANTRO_DATA_DIR", (dir.path() / "data").string()};
  ScopedEnv home{"HOME", (dir.path() / "home").string()};
  // Set besides HOME because, by the XDG convention, a value inherited from the caller's
  // environment would win over HOME/.config.
  ScopedEnv config{"XDG_CONFIG_HOME", (dir.path() / "home" / ".config").string()};
  Project project;
  ScriptedPort port;
  // Declared after the port and the project it works on, and so destroyed before them.
  FileActions files{port, project};
};

// The name picked is not always the name written: "Plan.xlsx" becomes "Plan.pelantro.xlsx". The
// question is therefore about the resulting file, and comes only when the suffix was changed and
// that file exists.
TEST_F(FileActionsTest, AsTimetableAddsTheSuffixAndAsksBeforeReplacingAnotherFile) {
  // A dialog that was cancelled gives no path, and that passes through without a question.
  EXPECT_EQ(as_timetable(port, std::nullopt), std::nullopt);
  EXPECT_EQ(as_timetable(port, ""), std::nullopt);
  // "Fresh" only gains the suffix; nothing of that name exists, so no question is due here either.
  EXPECT_EQ(as_timetable(port, (dir / "Fresh").string()), dir / "Fresh.pelantro.xlsx");
  const fs::path plan = school("Plan.pelantro.xlsx");
  // The picked name already has the suffix: nothing is asked, whether the file exists or not.
  EXPECT_EQ(as_timetable(port, plan.string()), plan);
  EXPECT_TRUE(port.asked.empty());

  struct Case {
    std::optional<std::string> answer;
    bool replaced;
  };
  // A question closed without an answer has to count as Cancel; only an explicit Replace gives the
  // path back.
  for (const Case& c : {Case{std::string(CANCEL), false}, Case{std::nullopt, false}, Case{std::string(REPLACE), true}}) {
    port.answers = {c.answer};
    // Cleared in every round so that the size checked below is the count of this case alone.
    port.asked.clear();
    // "Plan.xlsx" itself does not exist. The file at stake is "Plan.pelantro.xlsx", written above,
    // and the message has to name that one.
    const auto got = as_timetable(port, (dir / "Plan.xlsx").string());
    ASSERT_EQ(port.asked.size(), 1u);
    EXPECT_EQ(port.asked[0].title, t("file.replace_title"));
    EXPECT_EQ(port.asked[0].message, t("file.replace_message", {{"file", "Plan.pelantro.xlsx"}}));
    EXPECT_EQ(port.asked[0].answers, (std::vector<std::string>{"cancel", "replace"}));
    EXPECT_EQ(port.asked[0].default_answer, "cancel");
    EXPECT_EQ(got, c.replaced ? std::optional<fs::path>(plan) : std::nullopt);
  }
}

// The suffix goes, underscores and no-break spaces become plain spaces, runs of them shrink to one
// and the ends are trimmed.
TEST_F(FileActionsTest, SchoolNameOfANewTimetableComesFromItsFileName) {
  struct Case {
    const char* file;
    const char* school;
  };
  // Traced for the second case: "_Escuela__Norte_.xlsx" loses ".xlsx", its underscores turn into
  // blanks, the double one in the middle becomes single and the outer ones drop, leaving "Escuela
  // Norte".
  const Case cases[] = {{"My_School  2026.pelantro.xlsx", "My School 2026"},
                        {"_Escuela__Norte_.xlsx", "Escuela Norte"},
                        {"Plan\u00a0B.pelantro.xlsx", "Plan B"},
                        {"Plain.pelantro.xlsx", "Plain"}};
  for (const Case& c : cases) EXPECT_EQ(school_name_of(dir / c.file), c.school) << c.file;
}

TEST_F(FileActionsTest, OpeningADeletedRecentFileShowsOneErrorDropsItAndKeepsTheOpenProject) {
  const fs::path kept = school("kept.pelantro.xlsx");
  const fs::path gone = school("gone.pelantro.xlsx");
  // Both files are opened so that both enter the recent list; the one opened last stays as the
  // project that the failed opening must not disturb.
  project.open(gone);
  project.open(kept);
  fs::remove(gone);
  // Guards the check further down: one entry left means something only if there were two before.
  ASSERT_EQ(core::app_config::get("recent_files").size(), 2u);
  // The address is kept, not the content: the same pointer afterwards shows that the document was
  // not loaded again or swapped for an equal one.
  const auto* data = project.data();

  EXPECT_FALSE(files.open_path(gone));
  ASSERT_EQ(port.informed.size(), 1u);
  EXPECT_EQ(port.informed[0].first, t("file.error_title"));
  EXPECT_EQ(port.informed[0].second, t("error.file_not_found", {{"file", "gone.pelantro.xlsx"}}));
  const auto stored = core::app_config::get("recent_files");
  ASSERT_EQ(stored.size(), 1u);
  // The list stores paths in canonical form, so the expected one is converted too; a temporary
  // folder reached through a link would otherwise not match.
  EXPECT_EQ(stored[0].get<std::string>(), fs::weakly_canonical(kept).string());
  EXPECT_EQ(*project.path(), kept);
  EXPECT_EQ(project.data(), data);
  EXPECT_TRUE(port.asked.empty());
}

// Three ways of answering are run over the same project. Only Discard lets it close, and a
// question closed without an answer leaves everything as Cancel does.
TEST_F(FileActionsTest, TheUnsavedQuestionDecidesWhetherTheProjectCloses) {
  struct Case {
    const char* name;
    std::optional<std::string> answer;
    bool closed;
    int discards;
  };
  const Case cases[] = {{"closed without answer", std::nullopt, false, 0},
                        {"cancel", std::string(CANCEL), false, 0},
                        {"discard", std::string(DISCARD), true, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A port and a command object of its own for each case, so the records and the discard
    // listener start empty; the project is the one part carried over.
    ScriptedPort script;
    FileActions actions(script, project);
    int discards = 0;
    actions.on_discard = [&] { ++discards; };
    // Opens through the project directly, not through the commands, so the unsaved change that the
    // previous case left open raises no question of its own.
    open_dirty(school("plan.pelantro.xlsx"));
    script.answers = {c.answer};
    // Closing fails whenever the work is kept, so a caller must not go on to quit or open
    // something else on false.
    EXPECT_EQ(actions.close(), c.closed);
    ASSERT_EQ(script.asked.size(), 1u);
    EXPECT_EQ(script.asked[0].title, t("file.unsaved_title"));
    EXPECT_EQ(script.asked[0].message, t("file.unsaved_message", {{"file", "plan.pelantro.xlsx"}}));
    EXPECT_EQ(script.asked[0].answers, (std::vector<std::string>{"cancel", "discard", "save"}));
    EXPECT_EQ(script.asked[0].default_answer, "save");
    EXPECT_EQ(project.is_open(), !c.closed);
    // The listener hears of a discard only when the work really goes: 0 for no answer, 0 for
    // Cancel, 1 for Discard.
    EXPECT_EQ(discards, c.discards);
    EXPECT_TRUE(script.informed.empty());
  }

  // A clean project closes without a question.
  project.open(school("clean.pelantro.xlsx"));
  port.asked.clear();
  EXPECT_TRUE(files.close());
  EXPECT_FALSE(project.is_open());
  EXPECT_TRUE(port.silent());
  // Nothing open: the project's close still runs.
  EXPECT_TRUE(files.close());
}

// What is being typed commits before a save and before unsaved work may go: the unsaved question
// then knows of it, the save writes it; a value refused stops the command with its reason.
TEST_F(FileActionsTest, WhatIsBeingTypedCommitsFirstAndARefusedValueStopsTheCommand) {
  // Opened clean on purpose: the close below has a reason to ask only because the pending commit
  // makes the project dirty first.
  project.open(school("plan.pelantro.xlsx"));
  int commits = 0;
  std::string refused;
  bool nested = true;
  // The contract of the callback: an empty string means the typed value was taken or there was
  // none, and any other text is the reason of a refusal, shown to the user.
  files.commit_pending = [&] {
    ++commits;
    // A command asked for while the commit runs its questions is refused.
    nested = nested && !files.save() && !files.close();
    // Edits only while the project is clean and nothing is refused. In the first call commits is
    // 1, so print_logo becomes false and the project dirty; in the second, before the save, it is
    // still dirty and is left alone.
    if (refused.empty() && !project.dirty()) {
      EXPECT_TRUE(project.set_print_option("print_logo", commits % 2 == 0));
    }
    return refused;
  };
  // The close asks about the value just committed; Cancel keeps the project open.
  port.answers = {std::string(CANCEL)};
  EXPECT_FALSE(files.close());
  // Still 1 although the callback itself asked for a save and a close: those were refused before
  // they could start another commit.
  EXPECT_EQ(commits, 1);
  ASSERT_EQ(port.asked.size(), 1u);
  EXPECT_EQ(port.asked[0].title, t("file.unsaved_title"));
  // The save writes it.
  port = ScriptedPort();
  // The change kept by the cancelled close is what gets written here.
  ASSERT_TRUE(files.save());
  EXPECT_FALSE(project.dirty());
  EXPECT_EQ(port.toasts, (std::vector<std::pair<std::string, std::string>>{
                             {t("file.saved", {{"file", "plan.pelantro.xlsx"}}), "OK"}}));
  // A refusal stops every one of them, told once each, with nothing asked or written.
  refused = "Use HH:MM";
  port = ScriptedPort();
  // Seven commands that commit first. The project is clean by now, so the refusal has to come from
  // the typed value alone, before a command decides whether it has anything to do.
  const std::vector<std::function<bool()>> commands{
      [&] { return files.save(); }, [&] { return files.save_in_background(); },
      [&] { return files.save_as(); }, [&] { return files.save_as_in_background(); },
      [&] { return files.close(); }, [&] { return files.confirm_discard(); }, [&] { return files.new_timetable(); }};
  for (const auto& command : commands) EXPECT_FALSE(command());
  const std::pair<std::string, std::string> told{t("file.typed_refused", {{"reason", "Use HH:MM"}}), "WARN"};
  // One warning for each command: seven equal entries, so neither a missing message nor a second
  // one would pass.
  EXPECT_EQ(port.toasts, std::vector(commands.size(), told));
  EXPECT_TRUE(port.asked.empty());
  EXPECT_TRUE(port.save_requests.empty());
  EXPECT_TRUE(project.is_open());
  // The two background variants returned false without starting, so no save is left holding the
  // project.
  EXPECT_FALSE(files.saving());
  // Gathered over all the commits of the test, because an expectation inside the callback would
  // not show which command was running.
  EXPECT_TRUE(nested);
}

// Answering Save in the unsaved question makes closing depend on the write: when that fails, the
// close must fail as well and the work must stay in memory.
TEST_F(FileActionsTest, SavingInTheUnsavedQuestionOnAReadOnlyWorkbookKeepsTheProjectOpen) {
  const fs::path path = school("locked.pelantro.xlsx");
  open_dirty(path);
  // Replaces all the permission bits, leaving the file readable by everyone and writable by no
  // one.
  fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  // Root may write a read-only file: the refusal is then the file system's at the last step.
  struct Unhook {
    // The fault hook belongs to the process. Clearing it in a destructor also covers an ASSERT
    // that leaves the test early.
    ~Unhook() { core::excel_safe_write::testing::set_fault_hook({}); }
  } unhook;
  if (::geteuid() == 0)
    core::excel_safe_write::testing::set_fault_hook([](core::excel_safe_write::testing::Step step) {
      // Rename is the step that would put the new file in place, so everything before it runs as
      // in a normal save.
      if (step == core::excel_safe_write::testing::Step::Rename)
        throw fs::filesystem_error("rename", std::make_error_code(std::errc::permission_denied));
    });
  port.answers = {std::string(SAVE)};
  EXPECT_FALSE(files.close());
  ASSERT_EQ(port.informed.size(), 1u);
  // For root the refusal at the last step is the folder's, which the message says.
  const std::string refused =
      ::geteuid() == 0 ? t("error.write.denied", {{"file", "locked.pelantro.xlsx"},
                                                  {"folder", core::write_errors::shown_folder(path.parent_path()).string()}})
                       : t("error.workbook_locked", {{"file", "locked.pelantro.xlsx"}});
  // One message only, and it is the write's own reason; the close adds none about itself.
  EXPECT_EQ(port.informed[0].second, refused);
  EXPECT_TRUE(project.is_open());
  // The failed save must not mark the work as saved.
  EXPECT_TRUE(project.dirty());
  EXPECT_TRUE(port.toasts.empty());
}

TEST_F(FileActionsTest, SaveShowsAToastAndWhileSolvingEveryProjectCommandIsRefusedSilently) {
  // The save comes first to show the same commands working, before the run makes them refuse.
  open_dirty(school("plan.pelantro.xlsx"));
  EXPECT_TRUE(files.save());
  EXPECT_FALSE(project.dirty());
  ASSERT_EQ(port.toasts.size(), 1u);
  EXPECT_EQ(port.toasts[0], std::make_pair(t("file.saved", {{"file", "plan.pelantro.xlsx"}}), std::string("OK")));

  // Leaves unsaved work again, so that the commands below would have a question to ask if they got
  // that far.
  ASSERT_TRUE(project.set_print_option("print_logo", true));
  port = ScriptedPort();
  // From here to end_solve each project command has to return false at once, before any question,
  // dialog or toast.
  project.begin_solve();
  EXPECT_FALSE(files.save());
  EXPECT_FALSE(files.save_as());
  EXPECT_FALSE(files.close());
  EXPECT_FALSE(files.open_path(dir / "plan.pelantro.xlsx"));
  EXPECT_FALSE(files.open_dialog());
  EXPECT_FALSE(files.new_timetable());
  EXPECT_FALSE(files.open_demo("basic"));
  EXPECT_FALSE(files.restore_backup(dir / "plan.pelantro.xlsx"));
  // Checked once after all eight commands: whichever of them had asked or told something would
  // show here.
  EXPECT_TRUE(port.silent());
  EXPECT_TRUE(project.is_open());

  // The template does not touch the project and works during a run.
  port.languages = {std::string("es")};
  port.saves = {(dir / "plantilla").string()};
  EXPECT_TRUE(files.download_template());
  EXPECT_TRUE(fs::exists(dir / "plantilla.pelantro.xlsx"));
  // The run has to end before the project is closed for the last part.
  project.end_solve();

  // Nothing open: save and save as do nothing.
  project.close();
  port = ScriptedPort();
  // Without a project a save is neither an error nor a reason to open a dialog; it just returns
  // false.
  EXPECT_FALSE(files.save());
  EXPECT_FALSE(files.save_as());
  EXPECT_TRUE(port.silent());
}

// Follows one save from start to outcome, once with success and once with a full disk. While it
// runs, the project is locked and the other commands refuse; its end releases both and reports
// exactly once.
TEST_F(FileActionsTest, ASaveInTheBackgroundHoldsTheInputAndTellsItsOutcomeOnceItEnds) {
  struct Unhook {
    // The hook below stays installed after its loop round, so it is taken out here however the
    // test ends.
    ~Unhook() { core::excel_safe_write::testing::set_fault_hook({}); }
  } unhook;
  for (const bool fails : {false, true}) {
    SCOPED_TRACE(fails ? "the disk is full" : "saved");
    const fs::path plan = school(fails ? "full.pelantro.xlsx" : "plan.pelantro.xlsx");
    open_dirty(plan);
    // The bytes before the save: the failing case must leave them as they are, the other must
    // change them.
    const std::string on_disk = read_file(plan);
    port = ScriptedPort();
    // The flag is captured by value because the hook outlives the loop variable. In the successful
    // round it is installed too, but throws nothing.
    core::excel_safe_write::testing::set_fault_hook([fails](core::excel_safe_write::testing::Step step) {
      if (fails && step == core::excel_safe_write::testing::Step::Rename)
        throw fs::filesystem_error("disk full", std::make_error_code(std::errc::no_space_on_device));
    });
    // Collects each call of the listener, so that a second report would be noticed as well as a
    // missing one.
    std::vector<bool> outcomes;
    // True says that the save has begun, not that it succeeded; the result comes through the
    // listener.
    ASSERT_TRUE(files.save_in_background([&](bool saved) { outcomes.push_back(saved); }));

    // Under way: the input waits, the project takes no edit and no other file command runs.
    EXPECT_TRUE(files.saving());
    // One hold on the input is taken for the whole save and must be given back, in the failing
    // case too; otherwise the window would stay deaf.
    EXPECT_EQ(*port.holds, 1);
    // An edit made now could be missing from the file and still be marked as saved, so the project
    // takes none.
    EXPECT_FALSE(project.can_edit_data());
    EXPECT_FALSE(files.save());
    EXPECT_FALSE(files.save_in_background());
    EXPECT_FALSE(files.save_copy());
    EXPECT_FALSE(files.close());
    EXPECT_FALSE(files.open_path(plan));
    EXPECT_TRUE(port.silent());

    // The outcome is taken in by a timer, and the timers run only in this call. The checks above
    // therefore hold however soon the write itself was done.
    ASSERT_TRUE(port.run_timers_until([&] { return !files.saving(); }));
    EXPECT_EQ(*port.holds, 0);
    // A single entry: true for the good round, false for the full disk.
    EXPECT_EQ(outcomes, std::vector<bool>{!fails});
    // A failed save leaves the work unsaved, so it can be tried again; edits are allowed again in
    // both cases.
    EXPECT_EQ(project.dirty(), fails);
    EXPECT_TRUE(project.can_edit_data());
    if (fails) {
      // Never told as saved: the one error, and the file as it was.
      EXPECT_TRUE(port.toasts.empty());
      ASSERT_EQ(port.informed.size(), 1u);
      EXPECT_EQ(port.informed[0].first, t("file.error_title"));
      EXPECT_EQ(read_file(plan), on_disk);
    } else {
      EXPECT_TRUE(port.informed.empty());
      ASSERT_EQ(port.toasts.size(), 1u);
      EXPECT_EQ(port.toasts[0], std::make_pair(t("file.saved", {{"file", "plan.pelantro.xlsx"}}), std::string("OK")));
      // Confirms that the round really wrote something, and that the toast was not all there was
      // to it.
      EXPECT_NE(read_file(plan), on_disk);
    }
  }
}

TEST_F(FileActionsTest, ANewTimetableTakesItsSchoolNameFromTheFileAndTheInterfaceLanguage) {
  // Set before the command so that the language of the new workbook's sheets can be told apart
  // from the fixture's English.
  core::i18n::set_language("es");
  int created = 0;
  files.on_new = [&] { ++created; };
  // The underscore and the two spaces stay in the file name; only the school name inside the
  // workbook is tidied to "My School 2026".
  port.saves = {(dir / "My_School  2026").string()};
  ASSERT_TRUE(files.new_timetable());
  const fs::path path = dir / "My_School  2026.pelantro.xlsx";
  ASSERT_TRUE(fs::exists(path));
  // The listener for a new timetable runs once, after the successful creation.
  EXPECT_EQ(created, 1);
  ASSERT_EQ(port.save_requests.size(), 1u);
  const FileRequest& request = port.save_requests[0];
  EXPECT_EQ(request.title, t("file.new_title"));
  // With no project open there is no folder to go by, so Documents is proposed, even though it
  // does not exist.
  EXPECT_EQ(request.initial_dir, documents().string());
  EXPECT_EQ(request.initial_file, core::file_kinds::timetable_name(t("file.new_default_name")));
  EXPECT_EQ(request.default_extension, ".xlsx");
  EXPECT_EQ(request.types, (std::vector<FileType>{{t("file.type_timetable"), "*.pelantro.xlsx"},
                                                  {t("file.type_workbook"), "*.xlsx"}}));
  EXPECT_FALSE(fs::exists(documents())) << "the Documents folder is never created";
  EXPECT_EQ(port.toasts.at(0).first, t("file.new_created", {{"file", "My_School  2026.pelantro.xlsx"}}));
  // A timetable just created counts as recently used, first in the list and under its canonical
  // path.
  EXPECT_EQ(core::recent_files::recent().at(0), fs::weakly_canonical(path));

  // The script prints two lines: how many cells hold exactly the tidied name, then the sheet names
  // joined by bars.
  const auto read = test_support::run_python(R"(
import sys, openpyxl
book = openpyxl.load_workbook(sys.argv[1])
names = [c.value for ws in book.worksheets for row in ws.iter_rows() for c in row if c.value == "My School 2026"]
print(len(names))
print("|".join(book.sheetnames))
)", {path.string()});
  ASSERT_EQ(read.status, 0) << read.err;
  // Exactly one cell has the name; a second would mean that it had been written into some list as
  // well.
  EXPECT_EQ(read.out.substr(0, read.out.find('\n')), "1");
  const std::string sheets = read.out.substr(read.out.find('\n') + 1);
  for (const char* sheet : {"excel.sheets.config", "excel.sheets.periods", "excel.sheets.teachers"})
    EXPECT_NE(sheets.find(core::i18n::translate("es", sheet)), std::string::npos) << sheets;
  // The Spanish names alone do not prove the language; the English one must also be missing.
  EXPECT_EQ(sheets.find(core::i18n::translate("en", "excel.sheets.teachers")), std::string::npos) << sheets;
}

// "Plan.xlsx" leads to the existing "Plan.pelantro.xlsx", so the program asks. Picking the full
// name leads to the file the user saw in the dialog, and it is replaced without a question.
TEST_F(FileActionsTest, ANewTimetableAsksBeforeReplacingTheSuffixedFile) {
  const fs::path plan = school("Plan.pelantro.xlsx");
  const std::string before = read_file(plan);
  port.saves = {(dir / "Plan.xlsx").string()};
  port.answers = {std::string(CANCEL)};
  EXPECT_FALSE(files.new_timetable());
  ASSERT_EQ(port.asked.size(), 1u);
  EXPECT_EQ(port.asked[0].title, t("file.replace_title"));
  // After Cancel the file must be untouched to the byte, which also rules out a write followed by
  // a restore.
  EXPECT_EQ(read_file(plan), before);
  EXPECT_FALSE(project.is_open());

  port = ScriptedPort();
  port.saves = {plan.string()};
  EXPECT_TRUE(files.new_timetable());
  EXPECT_TRUE(port.asked.empty());
  EXPECT_EQ(*project.path(), plan);
}

TEST_F(FileActionsTest, TheOpenDialogAsksOnceAndOpensThePick) {
  open_dirty(school("first.pelantro.xlsx"));
  const fs::path second = school("second.pelantro.xlsx");
  // A single answer is queued, for a command that passes two places where unsaved work could be
  // asked about: the dialog and the opening itself.
  port.answers = {std::string(DISCARD)};
  port.opens = {second.string()};
  EXPECT_TRUE(files.open_dialog());
  // One question in all: having agreed to discard before the dialog, the user is not asked again
  // when the pick is opened.
  EXPECT_EQ(port.asked.size(), 1u);
  EXPECT_EQ(port.open_requests.at(0).title, t("file.open_title"));
  EXPECT_EQ(port.open_requests.at(0).initial_dir, "");
  EXPECT_EQ(*project.path(), second);

  port = ScriptedPort();
  port.opens = {""};
  EXPECT_FALSE(files.open_dialog());
  // A dialog left without a pick keeps the project that was open.
  EXPECT_EQ(*project.path(), second);
}

// A workbook with more text than a save writes says so as it opens, before any work on it; one
// within the bound opens without a word.
TEST_F(FileActionsTest, AWorkbookOverTheBoundOfASaveSaysSoWhenItOpens) {
  // The number of rows is worked out by the fixture rather than fixed here, so the two files stay
  // just below and just above the bound if it moves.
  const int below = project_fixture::wordy_rows_below_bound(dir.path());
  const fs::path fits = project_fixture::write_wordy_school(dir / "fits.pelantro.xlsx", below);
  const fs::path over = project_fixture::write_wordy_school(dir / "over.pelantro.xlsx", below + 3);
  EXPECT_TRUE(files.open_path(fits));
  EXPECT_TRUE(port.informed.empty());
  // The text over the bound is a warning, not a refusal: the workbook opens and becomes the
  // project.
  EXPECT_TRUE(files.open_path(over));
  ASSERT_EQ(port.informed.size(), 1u);
  EXPECT_EQ(port.informed[0].first, t("file.too_much_text_title"));
  // The numbers of the message come from the project itself; only the file name is added, as the
  // command has to do.
  core::Params params = project.text_limit_params();
  params.set("file", "over.pelantro.xlsx");
  EXPECT_EQ(port.informed[0].second, t("file.too_much_text", params));
  EXPECT_EQ(port.informed[0].second.find('['), std::string::npos) << port.informed[0].second;
  EXPECT_GT(project.text_megabytes().first, 48);
  EXPECT_EQ(*project.path(), over);
}

TEST_F(FileActionsTest, TheTemplateAsksTheLanguageFirstAndRefusesTheOpenWorkbook) {
  // No language: no save dialog.
  port.languages = {std::nullopt};
  // Giving no language cancels the whole command, so no save dialog may follow.
  EXPECT_FALSE(files.download_template());
  EXPECT_TRUE(port.save_requests.empty());

  port = ScriptedPort();
  port.languages = {std::string("es")};
  port.saves = {(dir / "mine").string()};
  ASSERT_TRUE(files.download_template());
  EXPECT_EQ(port.save_requests.at(0).title, t("file.template_title"));
  EXPECT_EQ(port.save_requests.at(0).initial_file, core::file_kinds::timetable_name(t("file.template_default_name")));
  EXPECT_EQ(port.save_requests.at(0).initial_dir, "");
  EXPECT_EQ(port.toasts.at(0).first, t("file.template_created", {{"file", "mine.pelantro.xlsx"}}));

  const fs::path open = school("open.pelantro.xlsx");
  // Opened so that the template's target can be the very workbook in use; writing over it would
  // pull the file from under the project.
  project.open(open);
  const std::string before = read_file(open);
  port = ScriptedPort();
  port.languages = {std::string("en")};
  port.saves = {open.string()};
  EXPECT_FALSE(files.download_template());
  ASSERT_EQ(port.informed.size(), 1u);
  EXPECT_EQ(port.informed[0].second, t("template.error.open_project", {{"file", "open.pelantro.xlsx"}}));
  // The refusal has to come before any writing, so the bytes are compared as well as the message.
  EXPECT_EQ(read_file(open), before);

  // A folder that cannot be made: the failure with its text.
  test_support::write_file(dir / "blocker", "a file, not a folder");
  port = ScriptedPort();
  port.languages = {std::string("en")};
  // "blocker" is an ordinary file, so no folder of that name can be made for "t.pelantro.xlsx".
  port.saves = {(dir / "blocker" / "t").string()};
  EXPECT_FALSE(files.download_template());
  ASSERT_EQ(port.informed.size(), 1u);
  // The expected text with an empty detail is the fixed beginning; finding it at position 0 is a
  // test for that beginning. The longer size checked next shows that a detail really follows it.
  EXPECT_EQ(port.informed[0].second.rfind(t("file.create_failed", {{"file", "t.pelantro.xlsx"}, {"detail", ""}}), 0), 0u)
      << port.informed[0].second;
  EXPECT_GT(port.informed[0].second.size(), t("file.create_failed", {{"file", "t.pelantro.xlsx"}, {"detail", ""}}).size());
}

// Save as onto the open workbook itself (after Yes to replacing it), under its name or through a
// link to it, saves it in place: no error in either language, the change written, the document
// where it was.
TEST_F(FileActionsTest, SaveAsOntoTheOpenWorkbookSavesItInPlace) {
  // Four rounds, two languages with two names each, all on the same open project.
  const fs::path path = school("school.pelantro.xlsx");
  // The target is relative, so the link resolves within its own folder, next to the workbook.
  fs::create_symlink("school.pelantro.xlsx", dir / "link.pelantro.xlsx");
  bool logo = true;
  for (const char* language : {"en", "es"}) {
    for (const fs::path& same : {path, dir / "link.pelantro.xlsx"}) {
      SCOPED_TRACE(std::string(language) + " " + same.string());
      core::i18n::set_language(language);
      if (!project.is_open()) project.open(path);
      // Flipped in every round, false, true, false, true, so that each save has a real change to
      // write and the value read back cannot be left over from the round before.
      logo = !logo;
      ASSERT_TRUE(project.set_print_option("print_logo", logo));
      save_as_hook = [&](const fs::path&, const std::string&) -> std::optional<fs::path> { return same; };
      port.toasts.clear();
      ASSERT_TRUE(files.save_as());
      // The text after the check is evaluated only when it fails, and then there is an entry 0 to
      // show; on success at(0) is never called.
      EXPECT_TRUE(port.informed.empty()) << port.informed.at(0).second;
      EXPECT_EQ(port.toasts.size(), 1u);
      // The project keeps the name it was opened under, also when the pick was the link.
      EXPECT_EQ(*project.path(), path);
      EXPECT_FALSE(project.dirty());
      // Read from the file again, because the project in memory would show the value even if
      // nothing had been written.
      EXPECT_EQ(core::excel_io::load_workbook(path).data.meta.print_options.at("print_logo"), logo);
    }
  }
  // The save must not put a plain file in the place of the link.
  EXPECT_TRUE(fs::is_symlink(dir / "link.pelantro.xlsx"));
}

// A demo has no file of the user's to save to, so saving it means choosing one; from then on the
// project is an ordinary timetable.
TEST_F(FileActionsTest, ADemoIsShownByItsNameAndSavedAsANewTimetableInDocuments) {
  ASSERT_TRUE(files.open_demo("basic"));
  EXPECT_TRUE(port.silent());
  const std::string demo = t("demos.basic.name");
  EXPECT_EQ(file_names::shown_name(project), t("header.demo", {{"name", demo}}));

  std::vector<std::pair<fs::path, std::string>> offered;
  save_as_hook = [&](const fs::path& folder, const std::string& name) -> std::optional<fs::path> {
    offered.emplace_back(folder, name);
    return dir / "copy";
  };
  ASSERT_TRUE(files.save_as());
  ASSERT_EQ(offered.size(), 1u);
  // A demo's own folder is no place to propose, so Documents is offered, together with a name made
  // from the demo's title.
  EXPECT_EQ(offered[0].first, documents());
  EXPECT_EQ(offered[0].second, core::file_kinds::timetable_name(t("file.demo_copy_name", {{"name", demo}})));
  // The hook stands in for the file dialog: while it is set, the port is not asked for a path.
  EXPECT_TRUE(port.save_requests.empty());
  // "copy" comes back without a suffix and gets it, and the project now belongs to the new file.
  EXPECT_EQ(*project.path(), dir / "copy.pelantro.xlsx");
  EXPECT_FALSE(project.demo());
  EXPECT_FALSE(project.dirty());
  EXPECT_EQ(port.toasts.at(0).first, t("file.saved_as", {{"file", "copy.pelantro.xlsx"}}));

  // An ordinary file: its stem in its own folder; a hook answer of nothing cancels.
  offered.clear();
  save_as_hook = [&](const fs::path& folder, const std::string& name) -> std::optional<fs::path> {
    offered.emplace_back(folder, name);
    return std::nullopt;
  };
  EXPECT_FALSE(files.save_as());
  ASSERT_EQ(offered.size(), 1u);
  EXPECT_EQ(offered[0].first, dir.path());
  // The stem has lost the whole suffix, ".pelantro" too: "copy.pelantro.xlsx" gives "copy".
  EXPECT_EQ(offered[0].second, core::file_kinds::timetable_name(t("file.demo_copy_name", {{"name", "copy"}})));
}

TEST_F(FileActionsTest, TheUnsavedQuestionOfADemoOffersSaveAs) {
  ASSERT_TRUE(files.open_demo("basic"));
  // Flips whatever value the demo comes with; setting a fixed one might change nothing and leave
  // the project clean.
  ASSERT_TRUE(project.set_print_option("print_logo", !project.meta()->print_options.at("print_logo")));
  // Choosing to save leads to the save dialog, which is cancelled here. That must stop the close,
  // or the work would be lost after the user asked to keep it.
  save_as_hook = [](const fs::path&, const std::string&) -> std::optional<fs::path> { return std::nullopt; };
  port.answers = {std::string(SAVE)};
  EXPECT_FALSE(files.close());
  ASSERT_EQ(port.asked.size(), 1u);
  EXPECT_EQ(port.asked[0].message, t("file.unsaved_demo_message", {{"name", t("demos.basic.name")}}));
  EXPECT_TRUE(project.is_open());
}

// A save must not overwrite what another program wrote since the file was loaded. It asks instead,
// and the three parts follow Cancel, Reload and Save a copy.
TEST_F(FileActionsTest, AWorkbookChangedOnDiskIsNotSavedAndCanBeReloaded) {
  const fs::path path = school("plan.pelantro.xlsx");
  open_dirty(path);
  // Comes after the opening, so the file on disk is no longer the one the project has read.
  change_on_disk(path);
  // Read after the outside change: these are the bytes that the refused save has to leave in
  // place.
  const std::string on_disk = read_file(path);

  port.answers = {std::string(CANCEL)};
  EXPECT_FALSE(files.save());
  ASSERT_EQ(port.asked.size(), 1u);
  EXPECT_EQ(port.asked[0].title, t("file.changed_title"));
  EXPECT_EQ(port.asked[0].answers, (std::vector<std::string>{"cancel", "reload", "save_copy"}));
  EXPECT_EQ(port.asked[0].default_answer, "save_copy");
  EXPECT_TRUE(project.dirty());
  EXPECT_EQ(read_file(path), on_disk);

  port = ScriptedPort();
  // Reloading takes the file as it is now and gives up the unsaved change, hence a toast of the
  // warning kind and a project that is clean.
  port.answers = {std::string(RELOAD)};
  EXPECT_FALSE(files.save()) << "false whatever was answered";
  ASSERT_EQ(port.toasts.size(), 1u);
  EXPECT_EQ(port.toasts[0], std::make_pair(t("file.reloaded", {{"file", "plan.pelantro.xlsx"}}), std::string("WARN")));
  EXPECT_FALSE(project.dirty());
  EXPECT_FALSE(project.changed_on_disk());

  // Save a copy: the work goes into a new file, the changed one is left alone.
  ASSERT_TRUE(project.set_print_option("print_logo", !project.meta()->print_options.at("print_logo")));
  change_on_disk(path);
  port = ScriptedPort();
  port.answers = {std::string(SAVE_COPY)};
  save_as_hook = [&](const fs::path&, const std::string&) -> std::optional<fs::path> { return dir / "rescue"; };
  // Also false here, although the work was written: the result speaks of the open workbook, which
  // was not saved.
  EXPECT_FALSE(files.save());
  EXPECT_EQ(*project.path(), dir / "rescue.pelantro.xlsx");
  EXPECT_FALSE(project.dirty());
  EXPECT_EQ(port.toasts.at(0).first, t("file.saved_as", {{"file", "rescue.pelantro.xlsx"}}));
}

// The edit that a workbook changed on disk refused waits for the question: Save as… writes it into
// the copy; Cancel, Reload or a cancelled save dialog drop it, and no later copy carries it.
TEST_F(FileActionsTest, TheEditThatRaisedTheChangedQuestionGoesIntoTheCopyOrIsDropped) {
  const fs::path path = school("plan.pelantro.xlsx");
  project.open(path);
  // A copy of the text, since the document it comes from is replaced by later reloads and
  // openings.
  const std::string stored = project.data()->config.school_name;
  // Brings the project to the state under test: the file changes first, then the edit is refused
  // by an exception. The project holds the edit aside while its data still shows the stored name.
  const auto refused = [&](const std::string& name) {
    change_on_disk(path);
    EXPECT_THROW(project.apply_data_edit(core::catalog_edits::set_config(*project.result(), "school_name", name,
                                                                         project.aliases())),
                 core::excel_safe_write::WorkbookChangedError);
    EXPECT_TRUE(project.has_refused_edit());
    EXPECT_EQ(project.data()->config.school_name, stored);
  };
  // Reads the name from the file on disk, independently of what the project holds in memory.
  const auto name_in = [](const fs::path& file) { return core::excel_io::load_workbook(file).data.config.school_name; };

  struct Case {
    const char* what;
    std::vector<std::optional<std::string>> answers;
  };
  // Three ways of not saving a copy; in each of them the edit held aside must be gone afterwards
  // and the project clean.
  const Case dropped[] = {
      {"cancel", {std::string(CANCEL)}}, {"reload", {std::string(RELOAD)}}, {"no answer", {std::nullopt}}};
  for (const Case& c : dropped) {
    refused("Dropped School");
    port = ScriptedPort();
    port.answers = {c.answers.begin(), c.answers.end()};
    // Puts the question directly, as a caller does after catching the refused edit.
    files.changed_outside();
    EXPECT_FALSE(project.has_refused_edit()) << c.what;
    EXPECT_EQ(project.data()->config.school_name, stored) << c.what;
    EXPECT_FALSE(project.dirty()) << c.what;
    // Reload has already taken in the new file. After the other two the project is still behind
    // the disk, so it is brought level before the next round.
    if (project.changed_on_disk()) project.reload();
  }

  // Save as…, its dialog cancelled: dropped, and a plain Save a copy afterwards lacks it.
  refused("Dropped School");
  port = ScriptedPort();
  port.answers = {std::string(SAVE_COPY)};
  save_as_hook = [](const fs::path&, const std::string&) -> std::optional<fs::path> { return std::nullopt; };
  // Choosing to save a copy is not enough to keep the edit; without a file to write to it is
  // dropped as with Cancel.
  EXPECT_FALSE(files.changed_outside());
  EXPECT_FALSE(project.has_refused_edit());
  save_as_hook = [&](const fs::path&, const std::string&) -> std::optional<fs::path> { return dir / "plain"; };
  ASSERT_TRUE(files.save_copy());
  // A held edit that had survived the cancelled dialog would turn up in this copy as "Dropped
  // School".
  EXPECT_EQ(name_in(dir / "plain.pelantro.xlsx"), stored);

  // Save as…: the copy holds the edit, the changed file keeps what the other program wrote.
  project.open(path);
  refused("Rescued School");
  const std::string on_disk = read_file(path);
  port = ScriptedPort();
  port.answers = {std::string(SAVE_COPY)};
  save_as_hook = [&](const fs::path&, const std::string&) -> std::optional<fs::path> { return dir / "rescue"; };
  // True here, unlike a save answered the same way: the edit that raised the question has found
  // its place.
  EXPECT_TRUE(files.changed_outside());
  EXPECT_EQ(project.path(), dir / "rescue.pelantro.xlsx");
  EXPECT_FALSE(project.dirty());
  EXPECT_EQ(project.data()->config.school_name, "Rescued School");
  // Both sides are checked, the project in memory and the new file, since the edit had been
  // applied to neither before the question.
  EXPECT_EQ(name_in(dir / "rescue.pelantro.xlsx"), "Rescued School");
  EXPECT_EQ(read_file(path), on_disk);
}

// Adds a backup in the folder that the data variable points to, and a save dialog that records
// what it was offered.
class FileActionsRestoreTest : public FileActionsTest {
 protected:
  void SetUp() override {
    // The base has to run first; it sets the language and the log for what follows.
    FileActionsTest::SetUp();
    // The name carries the school and the time of the backup: "Central School", then 20250314 for
    // the day and 081500 for the hour.
    backup = project_fixture::write_school(dir / "data" / "backups" / "Central School_20250314_081500.pelantro.xlsx", std::vector<project_fixture::GridRow>{});
    // Reads the answer at the moment of the call, so a test sets it before the command. It
    // captures the fixture; the base's TearDown takes the hook out.
    save_as_hook = [this](const fs::path& folder, const std::string& name) -> std::optional<fs::path> {
      offered.emplace_back(folder, name);
      return answer;
    };
  }
  fs::path backup;
  fs::path answer;
  std::vector<std::pair<fs::path, std::string>> offered;
};

// The suggested name takes its parts from the backup's own: 20250314 becomes "2025-03-14" and
// 081500 becomes "0815", without the seconds.
TEST_F(FileActionsRestoreTest, ABackupIsCopiedUnderANameWithItsTimeAndOpened) {
  answer = dir / "restored";
  ASSERT_TRUE(files.restore_backup(backup));
  ASSERT_EQ(offered.size(), 1u);
  EXPECT_EQ(offered[0].first, documents()) << "nothing open: Documents";
  EXPECT_EQ(offered[0].second,
            core::file_kinds::timetable_name(t("file.restored_name", {{"name", "Central School"},
                                                                      {"date", "2025-03-14"},
                                                                      {"time", "0815"}})));
  const fs::path restored = dir / "restored.pelantro.xlsx";
  // Compared byte for byte: the backup is copied as a file, not loaded and written anew.
  EXPECT_EQ(read_file(restored), read_file(backup));
  EXPECT_EQ(*project.path(), fs::weakly_canonical(restored));
  EXPECT_EQ(port.toasts.at(0).first, t("file.restored", {{"file", "restored.pelantro.xlsx"}}));
  // The activity tells of the restore, not of a plain opening.
  ASSERT_EQ(project.activity().size(), 1u);
  EXPECT_EQ(project.activity().back().key, "activity.backup_restored");

  // With an ordinary file open elsewhere, its folder is suggested.
  offered.clear();
  answer = dir / "again";
  ASSERT_TRUE(files.restore_backup(backup));
  // In canonical form because the project was opened from the restored copy under its canonical
  // path.
  EXPECT_EQ(offered.at(0).first, fs::weakly_canonical(dir.path()));
}

// Three refusals: a target inside the backups folder, the open workbook as target, and a backup
// that is gone. Each shows one message and leaves no new file behind.
TEST_F(FileActionsRestoreTest, RefusedTargetsShowWhyAndChangeNothing) {
  // Inside the backups folder.
  answer = dir / "data" / "backups" / "inside";
  EXPECT_FALSE(files.restore_backup(backup));
  ASSERT_EQ(port.informed.size(), 1u);
  EXPECT_EQ(port.informed[0].second, t("backups.inside_folder"));
  EXPECT_FALSE(fs::exists(dir / "data" / "backups" / "inside.pelantro.xlsx"));
  EXPECT_FALSE(project.is_open());

  // Onto the workbook that is open: refused before anything is copied.
  const fs::path open = school("open.pelantro.xlsx");
  project.open(open);
  const std::string before = read_file(open);
  const auto* data = project.data();
  port = ScriptedPort();
  answer = open;
  EXPECT_FALSE(files.restore_backup(backup));
  ASSERT_EQ(port.informed.size(), 1u);
  EXPECT_EQ(port.informed[0].second, t("backups.target_open", {{"file", "open.pelantro.xlsx"}}));
  EXPECT_EQ(read_file(open), before);
  // The same address as before: the open project was neither reloaded nor replaced.
  EXPECT_EQ(project.data(), data);

  // A backup that went away.
  port = ScriptedPort();
  answer = dir / "elsewhere";
  // Removed only now, as the parts above need it, and a target that would be accepted is given so
  // that the missing backup is the one reason left.
  fs::remove(backup);
  EXPECT_FALSE(files.restore_backup(backup));
  ASSERT_EQ(port.informed.size(), 1u);
  EXPECT_EQ(port.informed[0].second, t("backups.missing", {{"file", backup.filename().string()}}));
  EXPECT_FALSE(fs::exists(dir / "elsewhere.pelantro.xlsx"));
}

// "odd.xlsx" has no date to take, so the suggestion uses its stem and the current day. Only the
// beginning and the end are compared, because the middle changes with the calendar.
TEST_F(FileActionsRestoreTest, AFileThatIsNoBackupNameSuggestsItsOwnNameAndToday) {
  const fs::path odd = project_fixture::write_school(dir / "data" / "backups" / "odd.xlsx", std::vector<project_fixture::GridRow>{});
  answer = fs::path();
  EXPECT_FALSE(files.restore_backup(odd));
  ASSERT_EQ(offered.size(), 1u);
  const std::string& name = offered[0].second;
  EXPECT_EQ(name.rfind("odd restored ", 0), 0u) << name;
  EXPECT_TRUE(name.ends_with(".pelantro.xlsx")) << name;
}

// Translated texts become parts of file names. A slash or backslash in one would point into
// another folder, and a control character would make a poor name, so every language's catalog is
// searched for them.
TEST(FileActionsCatalogs, TextsThatBecomeFileNamesStayInTheChosenFolder) {
  core::i18n::reset_for_tests();
  std::vector<std::string> keys = {"file.demo_copy_name", "file.restored_name", "file.new_default_name",
                                   "file.template_default_name", "recovery.file_name", "base_file.file_name",
                                   "base_file.default_school"};
  for (std::string_view demo : {"basic", "intermediate", "advanced", "complex", "large", "errors"})
    keys.push_back("demos." + std::string(demo) + ".name");
  for (const auto& [language, shown] : core::i18n::available_languages()) {
    for (const std::string& key : keys) {
      // Asks each catalog by name instead of switching the current language, so a text missing in
      // one language cannot go unnoticed.
      const std::string text = core::i18n::catalog_translate(language, key);
      // An empty text or one starting with a bracket is taken as a missing entry.
      EXPECT_FALSE(text.empty() || text.front() == '[') << language << " " << key;
      // Going byte by byte is enough: in UTF-8 the bytes of a longer character are all 0x80 or
      // above, so none can look like a slash.
      for (char c : text) {
        EXPECT_NE(c, '/') << language << " " << key;
        EXPECT_NE(c, '\\') << language << " " << key;
        // Without the cast an accented letter would fail where char is signed: the first byte of
        // "ñ", 0xC3, would read as -61 and so be below 0x20.
        EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20) << language << " " << key;
      }
    }
  }
}


// ---- base lists workbook ---------------------------------------------------------------------------

// Every cell of every sheet of a workbook as openpyxl reads it, as JSON text.
std::string cells_json(const fs::path& path) {
  // Values that JSON has no form for, such as dates, are written as text, so two readings can
  // still be compared.
  const auto seen = test_support::run_python(R"PY(
import sys, json, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
print(json.dumps({ws.title: [[c.value for c in row] for row in ws.iter_rows()] for ws in wb.worksheets}, default=str))
)PY",
                                             {path.string()});
  // EXPECT, not ASSERT: an ASSERT returns without a value and cannot stand in a function that
  // gives a string.
  EXPECT_EQ(seen.status, 0) << seen.err;
  return seen.out;
}

// For the commands on base lists workbooks: records what the listeners hear and which files would
// be opened.
class FileActionsBaseTest : public FileActionsTest {
 protected:
  void SetUp() override {
    FileActionsTest::SetUp();
    // The listener lives as long as the token is kept; dropping the result would end it at once.
    token = files.on_base([this](std::string_view flag) { heard.emplace_back(flag); });
    // Replaces the desktop's opener, so that "Open" after a download only leaves a path in the
    // record and starts no program.
    files.opener = [this](const fs::path& path, const FileActions::Opened&) { opened.push_back(path); };
  }
  void TearDown() override {
    // These two hooks belong to the process like the save hook, which the base clears.
    save_base_as = nullptr;
    pick_base = nullptr;
    FileActionsTest::TearDown();
  }
  // An empty base lists workbook in English, then rows written into its sheets by openpyxl:
  // {sheet key, [[cell, ...], ...]} from the first data row on.
  fs::path base_file(const std::string& name, const std::string& rows_json = "{}", const char* version = nullptr) {
    const fs::path path = dir / name;
    const auto written = test_support::run_dev({"base-write", "--lang", "en", path.string()});
    EXPECT_EQ(written.status, 0) << written.err;
    nlohmann::json titles = nlohmann::json::object();
    // Maps each sheet's key to its English title, so the rows of a test can name sheets by key
    // whatever their titles are.
    for (const auto sheet : core::base_file::ORDER) titles[std::string(sheet)] = core::base_file::sheet_title(sheet, "en");
    // Row 4 is the first data row: entry 0 of a table goes to row 4, and its first value to column
    // 1. A version, if given, replaces the one in the mark sheet, which makes a file seem written
    // by another format.
    const auto filled = test_support::run_python(R"PY(
import sys, json, openpyxl
path, titles, rows, version = sys.argv[1], json.loads(sys.argv[2]), json.loads(sys.argv[3]), sys.argv[4]
wb = openpyxl.load_workbook(path)
for key, table in rows.items():
    ws = wb[titles[key]]
    for r, row in enumerate(table):
        for c, value in enumerate(row):
            ws.cell(row=4 + r, column=1 + c, value=value)
if version:
    mark = wb["_PELANTRO_BASE"]
    for row in mark.iter_rows():
        if row[0].value == "format_version":
            row[1].value = version
wb.save(path)
)PY",
                                                 {path.string(), titles.dump(), rows_json, version ? version : ""});
    EXPECT_EQ(filled.status, 0) << filled.err;
    return path;
  }

  // Members of the derived class are destroyed before those of the base, so the listener ends
  // while the commands it is registered with still exist.
  FileActions::BaseToken token;
  std::vector<std::string> heard;
  std::vector<fs::path> opened;
};

TEST_F(FileActionsBaseTest, DownloadWithoutAProjectProposesTheDefaultNameInDocuments) {
  // Returns the proposal unchanged as the pick, so the file ends up exactly where the program
  // suggested.
  std::vector<std::pair<fs::path, std::string>> offered;
  save_base_as = [&](const fs::path& folder, const std::string& name) -> std::optional<fs::path> {
    offered.emplace_back(folder, name);
    return folder / name;
  };
  port.downloads = {true};  // the lists cannot be offered: true counts as false
  // The guide hears of the download before the question after it.
  port.answers = {std::string(LATER)};
  // Assigning a new token ends the fixture's listener. If both were still active, "downloaded"
  // would be heard twice below.
  token = files.on_base([this](std::string_view flag) {
    heard.emplace_back(flag);
    heard.push_back("questions " + std::to_string(port.asked.size()));
  });
  const auto written = files.download_base();
  // False tells the dialog that there are no lists to include, as no project is open.
  EXPECT_EQ(port.download_questions, (std::vector<bool>{false}));
  ASSERT_EQ(offered.size(), 1u);
  EXPECT_EQ(offered[0].first, documents());
  const std::string name = core::file_kinds::base_name(
      t("base_file.file_name", {{"school", t("base_file.default_school")}}));
  EXPECT_EQ(offered[0].second, name);
  EXPECT_TRUE(name.ends_with(".pelantro-base.xlsx"));
  ASSERT_TRUE(written);
  // The fixture never made Documents, so the download had to create it; merely proposing it, as
  // for a new timetable, does not.
  EXPECT_EQ(*written, documents() / name);
  // Zero questions at the time of the notice: the listener ran before the offer to open the file.
  EXPECT_EQ(heard, (std::vector<std::string>{"downloaded", "questions 0"}));
  ASSERT_EQ(port.asked.size(), 1u);
  EXPECT_EQ(port.asked[0].answers, (std::vector<std::string>{"later", "open"}));
  EXPECT_EQ(port.asked[0].default_answer, "open");
  EXPECT_TRUE(opened.empty());

  // Reads the hidden sheets that make the file recognisable as a base lists workbook, and the
  // choices offered for the levels.
  const auto seen = test_support::run_python(R"PY(
import sys, json, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
mark = {row[0].value: row[1].value for row in wb["_PELANTRO_BASE"].iter_rows()}
lists = wb["_PELANTRO_LISTS"]
print(json.dumps({"kind": mark["kind"], "version": mark["format_version"], "state": wb["_PELANTRO_BASE"].sheet_state,
                  "levels": [lists.cell(row=r, column=2).value for r in range(1, 6)],
                  "rows": [[c.value for c in row] for row in wb.worksheets[0].iter_rows(min_row=4)]}))
)PY",
                                             {written->string()});
  ASSERT_EQ(seen.status, 0) << seen.err;
  const auto json = nlohmann::json::parse(seen.out);
  EXPECT_EQ(json["kind"], "pelantro-base");
  EXPECT_EQ(json["version"], "1.0");
  EXPECT_EQ(json["state"], "hidden");
  std::vector<std::string> levels;
  for (const char* level : {"preprimary", "primary", "lower_secondary", "upper_secondary"})
    levels.push_back(core::i18n::translate("en", std::string("level.") + level));
  // Five cells are read for four levels; the null in the fifth shows that the list ends there.
  EXPECT_EQ(json["levels"], nlohmann::json({levels[0], levels[1], levels[2], levels[3], nullptr}));
}

TEST_F(FileActionsBaseTest, DownloadWithTheListsAddsTheBaseSuffixAndOffersToOpen) {
  project.open(school("plan.pelantro.xlsx"));
  for (const char* answer : {"open", "later"}) {
    port = ScriptedPort();
    heard.clear();
    opened.clear();
    save_base_as = [&](const fs::path& folder, const std::string&) -> std::optional<fs::path> {
      // With a project open, its own folder is proposed instead of Documents.
      EXPECT_EQ(folder, dir.path());
      // The timetable suffix is exchanged, not added to: "x.pelantro.xlsx" becomes
      // "x.pelantro-base.xlsx". Left as it was, the lists would carry the name of a timetable.
      return dir / "x.pelantro.xlsx";
    };
    port.downloads = {true};
    port.answers = {std::string(answer)};
    const auto written = files.download_base();
    ASSERT_TRUE(written) << answer;
    EXPECT_EQ(*written, dir / "x.pelantro-base.xlsx");
    EXPECT_TRUE(fs::exists(*written));
    EXPECT_EQ(port.download_questions, (std::vector<bool>{true}));
    EXPECT_EQ(heard, (std::vector<std::string>{"downloaded"}));
    // The opener gets the written path only after "open"; the string on the right makes this a
    // comparison of texts, not of pointers.
    EXPECT_EQ(opened, answer == std::string("open") ? std::vector<fs::path>{*written} : std::vector<fs::path>{});
  }
  // The school's lists are in it.
  EXPECT_NE(cells_json(dir / "x.pelantro-base.xlsx").find("Luis"), std::string::npos);

  // A school name with a slash and a colon never leaves the folder offered.
  std::vector<std::string> names;
  save_base_as = [&](const fs::path&, const std::string& name) -> std::optional<fs::path> {
    names.push_back(name);
    return std::nullopt;
  };
  // Goes in as an ordinary edit of the school name, with blanks at the ends and a slash and a
  // colon inside.
  ASSERT_TRUE(project.apply_data_edit(core::catalog_edits::set_config(*project.result(), "school_name",
                                                                        std::string("  A/B:  School "),
                                                                        project.aliases())));
  port = ScriptedPort();
  port.downloads = {false};
  EXPECT_EQ(files.download_base(), std::nullopt);
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(names[0].find('/'), std::string::npos) << names[0];
  // A name equal to its own last component has no folder part at all.
  EXPECT_EQ(fs::path(names[0]).filename().string(), names[0]);

  // Cancelled at the question: nothing is asked further.
  port = ScriptedPort();
  port.downloads = {std::nullopt};
  names.clear();
  EXPECT_EQ(files.download_base(), std::nullopt);
  EXPECT_TRUE(names.empty());
}

TEST_F(FileActionsBaseTest, ADownloadThatCannotBeWrittenIsShownAndNotCounted) {
  // An ordinary file where the target needs a folder, which makes the write fail for any user,
  // root included.
  test_support::write_file(dir / "plain", "not a folder");
  save_base_as = [&](const fs::path&, const std::string&) -> std::optional<fs::path> { return dir / "plain" / "x"; };
  port.downloads = {false};
  EXPECT_EQ(files.download_base(), std::nullopt);
  ASSERT_EQ(port.informed.size(), 1u);
  EXPECT_EQ(port.informed[0].first, t("file.error_title"));
  // The message with the error's text as its detail.
  const std::string lead = t("file.create_failed", {{"file", "x.pelantro-base.xlsx"}, {"detail", ""}});
  EXPECT_EQ(port.informed[0].second.rfind(lead, 0), 0u) << port.informed[0].second;
  EXPECT_GT(port.informed[0].second.size(), lead.size());
  // The guide counts downloads by this notice, so a failed one must not send it; nor is there a
  // file to offer for opening.
  EXPECT_TRUE(heard.empty());
  EXPECT_TRUE(port.asked.empty());
}

TEST_F(FileActionsBaseTest, AnImportAddsTheNewRowsAsOneUndoableEdit) {
  const fs::path path = school("plan.pelantro.xlsx");
  project.open(path);
  project.save();  // the program's own record of the workbook written once, as every save does
  // Taken after that save, so the comparison after the undo is not disturbed by what a first save
  // adds.
  const std::string before = cells_json(path);
  const fs::path base = base_file("lists.pelantro-base.xlsx", R"J({
    "subjects": [["Physics"], ["Chemistry"]],
    "teachers": [["Ana"]],
    "plan": [["First A", "Physics", 2, null, "Ana"]]})J");
  // Answers the request for a file, which comes when the import is called without a path.
  pick_base = [&] { return std::optional<fs::path>(base); };
  int offers = 0;
  // Handing the plan back accepts it as it is; giving none would cancel the import.
  port.preview = [&](const core::base_file::ImportPlan& plan, const std::string& file, const auto&, const auto& first) {
    ++offers;
    EXPECT_EQ(file, "lists.pelantro-base.xlsx");
    EXPECT_EQ(first, std::optional<std::string>("teachers"));
    // The file has four rows, but three are new: Physics, Chemistry and the plan row. Ana is
    // already in the school.
    EXPECT_EQ(plan.count(core::bulk::NEW), 3);
    return std::optional<core::base_file::ImportPlan>(plan);
  };
  // The second argument reaches the preview as the list to show first, which the callback checks.
  EXPECT_TRUE(files.import_base(std::nullopt, std::string("teachers")));
  EXPECT_EQ(offers, 1);
  ASSERT_EQ(port.toasts.size(), 1u);
  EXPECT_EQ(port.toasts[0].second, "WARN");
  EXPECT_NE(port.toasts[0].first.find(core::i18n::tn("bulk.done.rows", 1)), std::string::npos) << port.toasts[0].first;
  EXPECT_NE(port.toasts[0].first.find(core::i18n::tn("base_import.new.subjects", 2)), std::string::npos);
  EXPECT_EQ(heard, (std::vector<std::string>{"imported"}));

  // The two subjects of the school plus the two imported.
  EXPECT_EQ(project.data()->subjects.size(), 4u);

  // One undo takes the whole import back (saving ends the undo history, so it comes first).
  ASSERT_TRUE(project.undo_data());
  // Nothing left to undo after one step: subjects and plan row went in as a single edit, not one
  // for each sheet.
  EXPECT_FALSE(project.can_undo_data());
  project.save();
  const auto was = nlohmann::json::parse(before);
  const auto now = nlohmann::json::parse(cells_json(path));
  // A sheet that is missing now reads as null and fails the comparison; the sizes compared next
  // would show a sheet too many.
  for (const auto& [sheet, rows] : was.items()) EXPECT_EQ(now.value(sheet, nlohmann::json()), rows) << sheet;
  EXPECT_EQ(now.size(), was.size());

  // Imported again and saved, the rows are in the workbook.
  port = ScriptedPort();
  port.preview = [](const core::base_file::ImportPlan& plan, const std::string&, const auto&, const auto&) {
    return std::optional<core::base_file::ImportPlan>(plan);
  };
  // The same file is picked again through the hook, and the import is as new to the project as the
  // first time, because the undo took it all back.
  ASSERT_TRUE(files.import_base());
  project.save();
  const std::string after = cells_json(path);
  EXPECT_NE(after.find("Chemistry"), std::string::npos);
  EXPECT_NE(after.find("Physics"), std::string::npos);
}

// The ways an import ends early: no project, a newer format, empty lists, a run under way, a
// workbook changed meanwhile and one that cannot be read again. None may add a row or notify the
// listeners.
TEST_F(FileActionsBaseTest, ImportsThatStopBeforeAddingAnything) {
  const fs::path path = school("plan.pelantro.xlsx");
  // No project: nothing is asked for.
  EXPECT_FALSE(files.import_base());
  ASSERT_EQ(port.informed.size(), 1u);
  EXPECT_EQ(port.informed[0].second, t("base_file.no_timetable"));
  // The refusal comes before the file dialog; picking a file first would be wasted.
  EXPECT_TRUE(port.open_requests.empty());

  project.open(path);
  // Valid rows with the version mark set to 2.0, where the program itself writes 1.0, so the
  // version alone is what stops it.
  const fs::path future = base_file("future.pelantro-base.xlsx", R"({"subjects": [["Physics"]]})", "2.0");
  port = ScriptedPort();
  EXPECT_FALSE(files.import_base(future));
  ASSERT_EQ(port.informed.size(), 1u);
  EXPECT_EQ(port.informed[0].second,
            t("base_file.error.version", {{"file", "future.pelantro-base.xlsx"}, {"version", "2.0"}}));

  const fs::path empty = base_file("empty.pelantro-base.xlsx");
  port = ScriptedPort();
  EXPECT_FALSE(files.import_base(empty));
  ASSERT_EQ(port.informed.size(), 1u);
  EXPECT_EQ(port.informed[0].second, t("base_file.empty", {{"file", "empty.pelantro-base.xlsx"}}));
  // With nothing to import there is nothing to preview, and the message replaces it.
  EXPECT_TRUE(port.previews.empty());

  const fs::path lists = base_file("lists.pelantro-base.xlsx", R"({"subjects": [["Physics"]]})");
  project.begin_solve();
  port = ScriptedPort();
  EXPECT_FALSE(files.import_base(lists));
  EXPECT_TRUE(port.silent());
  project.end_solve();

  // The workbook changed on disk while the preview was open: the changed question, nothing added.
  port = ScriptedPort();
  port.preview = [&](const core::base_file::ImportPlan& plan, const std::string&, const auto&, const auto&) {
    // The change falls between reading the plan and applying it, so it is the edit itself that
    // meets the changed file.
    change_on_disk(path);
    return std::optional<core::base_file::ImportPlan>(plan);
  };
  port.answers = {std::string(CANCEL)};
  EXPECT_FALSE(files.import_base(lists));
  ASSERT_EQ(port.asked.size(), 1u);
  EXPECT_EQ(port.asked[0].title, t("file.changed_title"));
  EXPECT_FALSE(project.can_undo_data());
  // Still the school's own two subjects: the accepted plan was not applied in part.
  EXPECT_EQ(project.data()->subjects.size(), 2u);
  // Holds for all the attempts above, as the record was never cleared.
  EXPECT_TRUE(heard.empty());

  // The workbook cannot be read again while the preview re-plans: the preview gives none, the
  // error is shown once, nothing is added.
  port = ScriptedPort();
  port.preview = [&](const core::base_file::ImportPlan&, const std::string&, const auto& replan, const auto&) {
    fs::remove(path);
    // Changing the chosen lists in the preview plans again from the workbook, which was just
    // removed. The preview learns of it through this exception and closes without a plan.
    EXPECT_THROW(replan({"subjects"}), ui::dialogs::base_file::ReplanFailed);
    return std::optional<core::base_file::ImportPlan>();
  };
  EXPECT_FALSE(files.import_base(lists));
  ASSERT_EQ(port.informed.size(), 1u);
  EXPECT_EQ(port.informed[0].first, t("file.error_title"));
  EXPECT_TRUE(port.toasts.empty());
}

TEST_F(FileActionsBaseTest, OpeningABaseListsWorkbookOffersItsImport) {
  const fs::path lists = base_file("lists.pelantro-base.xlsx", R"({"subjects": [["Physics"]]})");
  // Put into the recent list by hand, so that its removal by the opening can be seen.
  core::recent_files::add(lists);
  // False even though the file exists and can be read: lists are no timetable, and without a
  // project there is nowhere to import them.
  EXPECT_FALSE(files.open_path(lists));
  ASSERT_EQ(port.informed.size(), 1u);
  EXPECT_EQ(port.informed[0].second, t("base_file.is_base_no_timetable"));
  EXPECT_FALSE(project.is_open());
  EXPECT_TRUE(core::recent_files::recent().empty());

  // Unsaved work is there on purpose: importing keeps the project open, so nothing may be asked
  // about losing it.
  open_dirty(school("plan.pelantro.xlsx"));
  core::recent_files::add(lists);
  port = ScriptedPort();
  port.answers = {std::string(IMPORT)};
  // The preview is cancelled here; reaching it is what matters, not the import.
  port.preview = [&](const core::base_file::ImportPlan&, const std::string&, const auto&, const auto&) {
    return std::optional<core::base_file::ImportPlan>();
  };
  EXPECT_FALSE(files.open_path(lists));
  ASSERT_EQ(port.asked.size(), 1u);  // the offer only, no unsaved question
  EXPECT_EQ(port.asked[0].title, t("base_file.is_base_title"));
  EXPECT_EQ(port.asked[0].answers, (std::vector<std::string>{"cancel", "import"}));
  ASSERT_EQ(port.previews.size(), 1u);
  // Opened this way, the import names no list to show first.
  EXPECT_EQ(port.previews[0], std::make_pair(std::string("lists.pelantro-base.xlsx"), std::optional<std::string>()));
  EXPECT_EQ(project.path()->filename(), "plan.pelantro.xlsx");
  const auto recent = core::recent_files::recent();
  // The timetable just opened is in the list, so the file is looked for by name instead of
  // expecting an empty list.
  EXPECT_EQ(std::find(recent.begin(), recent.end(), lists), recent.end());
}

TEST_F(FileActionsBaseTest, BaseListenersGoWithTheirTokenAndTheOpenerIsReapedByATimer) {
  port.downloads = {false};
  port.answers = {std::string(LATER)};
  save_base_as = [&](const fs::path& folder, const std::string& name) -> std::optional<fs::path> { return folder / name; };
  // Releasing the token ends the listener; the download that follows succeeds and is still not
  // heard.
  token.reset();
  ASSERT_TRUE(files.download_base());
  EXPECT_TRUE(heard.empty());

  // Built anew because the fixture has replaced the opener of its own object; this one shows what
  // a command object starts with.
  FileActions fresh{port, project};
  EXPECT_EQ(fresh.base_types().at(0).pattern, "*.pelantro-base.xlsx");
  EXPECT_TRUE(static_cast<bool>(fresh.opener));
}

// The desktop's opener is a program found on the PATH: one that ends with the status given, or none
// at all. "Open" after a download says, naming the file, when no program took it.
TEST_F(FileActionsBaseTest, OpenAfterADownloadReportsTheOpenersFailureWithThePath) {
  const fs::path bin = dir / "bin";
  struct Case {
    const char* script;  // the opener's body; none: no opener on the PATH
    bool ok;
  };
  // A program that fails, one that succeeds and none at all; the first and the last must look the
  // same to the user.
  const Case cases[] = {{"exit 1", false}, {"exit 0", true}, {nullptr, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script ? c.script : "no opener");
    test_support::fake_opener(bin, c.script);
    // Replaces the whole PATH for one round, so no opener installed on the machine can be found,
    // and restores it at the end of the round.
    test_support::ScopedEnv path("PATH", bin.string());
    port = ScriptedPort();
    // Created in each round, without the fixture's substitute, so that the real way of starting a
    // program is used.
    FileActions desktop{port, project};  // with the platform's opener
    save_base_as = [&](const fs::path& folder, const std::string& name) -> std::optional<fs::path> {
      return folder / name;
    };
    port.downloads = {false};
    port.answers = {std::string(OPEN)};
    const auto written = desktop.download_base();
    // The download counts as done in all three cases; only the opening afterwards may fail.
    ASSERT_TRUE(written);
    // The report comes from the timer that collects the opener once it has ended.
    for (int i = 0; i < 2000 && !port.timers.empty() && port.informed.empty(); ++i) {
      // Gives the started program time to end between the rounds; 2000 rounds of 5 ms bound the
      // wait at about 10 seconds.
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      // The list is moved out before it is run, because a timer may ask for another one, and
      // adding to the list being walked would break the loop.
      auto due = std::move(port.timers);
      // A moved-from vector has no promised content; clearing it makes sure that no timer runs
      // twice.
      port.timers.clear();
      for (auto& [ms, fn] : due) fn();
    }
    if (c.ok) {
      EXPECT_TRUE(port.informed.empty());
    } else {
      ASSERT_EQ(port.informed.size(), 1u);
      EXPECT_EQ(port.informed[0].first, t("file.error_title"));
      // The message gives the full path, so the user can find and open the file by hand.
      EXPECT_EQ(port.informed[0].second, t("base_file.open_failed", {{"path", written->string()}}));
    }
  }
}

}  // namespace
}  // namespace ui::file_actions
