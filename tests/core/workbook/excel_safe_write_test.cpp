/*
 * Saves files through the excel_safe_write functions inside a temporary folder, then compares file
 * contents, folder listings and thrown errors with what a save promises: the target is replaced
 * whole, or target, folder and backups stay as they were. The tests together fix the order of a
 * save: leftover temporary files go, a new one is made beside the target and filled, the checks
 * run, the old target is backed up, the rename follows, and old backups rotate last. Failures are
 * injected through two process-wide hooks, one for the steps of a save and one for the steps of a
 * temporary file. Guard objects clear these hooks, because a hook left behind would reach into the
 * next test.
 */
#include "core/workbook/excel_safe_write.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <future>
#include <set>

#include <gtest/gtest.h>

#include "core/base/atomic_file.hpp"
#include "core/base/logging.hpp"
#include "core/base/write_errors.hpp"
#include "core/xlsx/workbook.hpp"
#include "tests/support/small_disk.hpp"
#include "tests/support/support.hpp"

namespace excel_safe_write_test {

namespace fs = std::filesystem;
namespace sw = core::excel_safe_write;
using namespace std::chrono_literals;
using test_support::read_file;
using test_support::write_file;

// A fixed local time makes backup names predictable: 2025-03-03 14:05:09 becomes the stamp
// 20250303_140509. It also puts all the backups of one test into the same second, which is what
// brings out the numbered names.
const sw::LocalTime NOON = std::chrono::local_days{std::chrono::year{2025} / 3 / 3} + 14h + 5min + 9s;

// A folder that does not exist gives an empty set, so a check that the backups are empty holds
// whether the folder was never made or was made and left empty. Links and subfolders are listed by
// name like files.
std::set<std::string> names_in(const fs::path& dir) {
  std::set<std::string> out;
  if (!fs::exists(dir)) return out;
  for (const auto& e : fs::directory_iterator(dir)) out.insert(e.path().filename().string());
  return out;
}

// The lambda keeps its own copy of the text, so the returned function does not depend on the
// argument's lifetime and gives the same bytes whenever it is called.
sw::Contents bytes(std::string text) {
  return [text] { return text; };
}

// Removes the fault hook whatever the test does.
struct HookGuard {
  // A failed ASSERT returns from the test at once, and the hooks hold references to locals of that
  // test. Clearing in a destructor covers that way out as well as a thrown exception.
  ~HookGuard() { sw::testing::set_fault_hook({}); }
};

// The member order matters: folder, backups and target are built from tmp and so must be declared
// after it. SetUp makes only the workbook's folder, which lets tests see whether a save creates
// the backups folder.
class SafeWrite : public ::testing::Test {
 protected:
  test_support::TempDir tmp;
  fs::path folder = tmp / "school";
  fs::path backups = tmp / "backups";
  fs::path target = folder / "Plan.pelantro.xlsx";

  void SetUp() override { fs::create_directories(folder); }
  // The number of backups to keep and the two checks stay at their defaults. Tests that need a
  // check set it on the returned object, and the tests below rely on the default limit being
  // twenty.
  sw::SaveOptions options(bool make_backup = true) {
    return {.backups_dir = backups, .now = NOON, .make_backup = make_backup};
  }
};

TEST_F(SafeWrite, NewFileIsWrittenWithoutBackupOrTemporaryFile) {
  EXPECT_FALSE(sw::is_locked(target));
  EXPECT_EQ(sw::atomic_save(bytes("new"), target, options()), std::nullopt);
  EXPECT_EQ(read_file(target), "new");
  EXPECT_FALSE(fs::exists(backups)) << "no backup, so no backups folder";
  EXPECT_EQ(names_in(folder), std::set<std::string>{"Plan.pelantro.xlsx"});
}

TEST_F(SafeWrite, ReplacedFileIsCopiedToTheBackupsWithItsTimesAndPermissions) {
  write_file(target, "old");
  fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  // The first entry is the access time and the second the modification time. They are set after
  // the write, which would otherwise move the modification time to now, and they lie years before
  // the save so that a copied time cannot be confused with a fresh one.
  const timespec times[2] = {{1'600'000'000, 0}, {1'650'000'000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, target.c_str(), times, 0), 0);

  const auto made = sw::atomic_save(bytes("new"), target, options());
  ASSERT_TRUE(made);
  EXPECT_EQ(*made, backups / "Plan_20250303_140509.pelantro.xlsx");
  EXPECT_EQ(read_file(*made), "old");
  EXPECT_EQ(read_file(target), "new");
  struct stat st {};
  ASSERT_EQ(::stat(made->c_str(), &st), 0);
  EXPECT_EQ(st.st_mtim.tv_sec, 1'650'000'000);
  // The mask 07777 strips the file type bits from st_mode. Owner read and write give 0600 and
  // group read adds 0040, hence 0640.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read)
      << "the new file keeps the mode of the file it replaces";
  EXPECT_EQ(names_in(folder), std::set<std::string>{"Plan.pelantro.xlsx"});

  // Backups off: nothing new in the backups folder.
  EXPECT_EQ(sw::atomic_save(bytes("newer"), target, options(false)), std::nullopt);
  EXPECT_EQ(read_file(target), "newer");
  EXPECT_EQ(names_in(backups).size(), 1u);
}

TEST_F(SafeWrite, BackupsWithinOneSecondAreNumberedAndNamedByTheStem) {
  write_file(target, "v1");
  // The target starts as v1 and the three saves write v2, v3 and v4. The backups therefore hold v1
  // under the plain name, v2 under _2 and v3 under _3: a backup is always one version behind the
  // save that made it.
  for (int i = 0; i < 3; ++i) sw::atomic_save(bytes("v" + std::to_string(i + 2)), target, options());
  EXPECT_EQ(names_in(backups),
            (std::set<std::string>{"Plan_20250303_140509.pelantro.xlsx", "Plan_20250303_140509_2.pelantro.xlsx",
                                   "Plan_20250303_140509_3.pelantro.xlsx"}));
  EXPECT_EQ(read_file(backups / "Plan_20250303_140509_3.pelantro.xlsx"), "v3");

  // Whatever the workbook's own endings, a backup ends in the timetable suffix.
  const fs::path upper = folder / "PLAN.PELANTRO.XLSX";
  write_file(upper, "x");
  // Keeping four leaves room for the three Plan backups and this one, so nothing is removed yet.
  // Rotating down to three afterwards drops the PLAN backup, because a capital L sorts before a
  // small l.
  EXPECT_EQ(sw::backup(upper, backups, NOON, 4)->filename(), "PLAN_20250303_140509.pelantro.xlsx");
  sw::rotate(backups, target, 3);
  EXPECT_EQ(names_in(backups),
            (std::set<std::string>{"Plan_20250303_140509.pelantro.xlsx", "Plan_20250303_140509_2.pelantro.xlsx",
                                   "Plan_20250303_140509_3.pelantro.xlsx"}))
      << "Plan and PLAN share one rotation; within a second the names compare as text";
  // A workbook that is not there is no error for backup: there is nothing to copy, so it returns
  // no path.
  EXPECT_EQ(sw::backup(folder / "missing.xlsx", backups, NOON), std::nullopt);
}

TEST_F(SafeWrite, RotationKeepsTheNewestTwentyOfThisWorkbookOnly) {
  fs::create_directories(backups);
  std::vector<std::string> ours;
  for (int day = 1; day <= 24; ++day) {
    char name[64];
    // Odd days are spelled Plan and even days plan, so rotation has to ignore case when it groups
    // and go by the stamp when it orders. Sorting whole names would put every Plan before every
    // plan and remove days 1, 3, 5, 7 and 9 instead of days 1 to 5.
    std::snprintf(name, sizeof name, "%s_202501%02d_080000.pelantro.xlsx", day % 2 ? "Plan" : "plan", day);
    ours.push_back(name);
    write_file(backups / name, "b");
  }
  // Within one second the numbered names sort as text after the plain one: "_10" before "_2".
  const std::set<std::string> foreign{
      "Plan_2025010x_080000.pelantro.xlsx",               // not a time stamp
      "Plan_20250101_backup.pelantro.xlsx",               // not a time stamp
      "Plan_20250101_080000.xlsx",                        // not the timetable suffix
      "Plan_20240101_20240101_080000.pelantro.xlsx",      // a backup of workbook "Plan_20240101"
      "Plan_20240101_080000_2x.pelantro.xlsx",            // not a number
      "Other_20200101_080000.pelantro.xlsx",              // another workbook
  };
  for (const auto& name : foreign) write_file(backups / name, "f");

  // Plan.xlsx shares the rotation of Plan.pelantro.xlsx: the 25th backup removes the five oldest.
  const fs::path other_folder = tmp / "elsewhere";
  fs::create_directories(other_folder);
  write_file(other_folder / "Plan.xlsx", "x");
  const auto made = sw::backup(other_folder / "Plan.xlsx", backups, NOON);
  ASSERT_TRUE(made);

  std::set<std::string> expected(foreign);
  // There are 24 old backups and one new one, 25 in all, and twenty may stay. The five oldest are
  // at indexes 0 to 4, so days 6 to 24 survive, 19 files, and the new backup makes twenty.
  for (std::size_t i = 5; i < ours.size(); ++i) expected.insert(ours[i]);
  expected.insert("Plan_20250303_140509.pelantro.xlsx");
  EXPECT_EQ(names_in(backups), expected);

  // Numbered names within one second: the text order decides, so "_10" goes before "_2".
  for (const char* n : {"Plan_20250303_140509_2.pelantro.xlsx", "Plan_20250303_140509_10.pelantro.xlsx"})
    write_file(backups / n, "b");
  // Three names now share the newest second, in the text order plain, _10, _2. Keeping two retains
  // the last two, so the plain one goes together with the remaining January backups.
  sw::rotate(backups, target, 2);
  EXPECT_TRUE(fs::exists(backups / "Plan_20250303_140509_2.pelantro.xlsx"));
  EXPECT_TRUE(fs::exists(backups / "Plan_20250303_140509_10.pelantro.xlsx"));
  EXPECT_FALSE(fs::exists(backups / "Plan_20250303_140509.pelantro.xlsx"));
  for (const auto& name : foreign) EXPECT_TRUE(fs::exists(backups / name)) << name;
}

TEST_F(SafeWrite, ABackupThatCannotBeDeletedIsLoggedAndTheRestRotate) {
  // A folder that is not empty stands in for a backup that cannot be deleted. It bears the oldest
  // stamp, so it is the first one tried, and the test shows that the failure does not stop the
  // removal of the next.
  fs::create_directories(backups / "Plan_20200101_000000.pelantro.xlsx" / "inside");
  write_file(backups / "Plan_20200102_000000.pelantro.xlsx", "old");
  write_file(backups / "Plan_20200103_000000.pelantro.xlsx", "old");
  write_file(target, "x");
  core::logging::set_stderr_enabled(false);
  core::logging::Capture capture;
  // With a limit of two, the four names leave two to remove: the folder of 2020-01-01, which stays
  // and is logged, and the file of 2020-01-02, which goes.
  const auto made = sw::backup(target, backups, NOON, 2);
  // Standard error comes back on before the first ASSERT, since a failed ASSERT would return and
  // leave it off for later tests.
  core::logging::set_stderr_enabled(true);
  ASSERT_TRUE(made);
  EXPECT_EQ(capture.count("Could not remove old backup", "core.excel_safe_write"), 1);
  EXPECT_EQ(names_in(backups), (std::set<std::string>{"Plan_20200101_000000.pelantro.xlsx",
                                                      "Plan_20200103_000000.pelantro.xlsx",
                                                      "Plan_20250303_140509.pelantro.xlsx"}));
}

TEST_F(SafeWrite, FailedSavesKeepTheTargetAndNeverTouchTheRotation) {
  HookGuard guard;
  write_file(target, "original");
  fs::create_directories(backups);
  // Twenty backups are exactly the default limit. One more would push out the oldest, so comparing
  // the names catches both an added backup and a rotation that ran too early.
  for (int day = 1; day <= 20; ++day) {
    char name[64];
    std::snprintf(name, sizeof name, "Plan_202501%02d_080000.pelantro.xlsx", day);
    write_file(backups / name, "kept");
  }
  const auto before = names_in(backups);

  enum class Failure { Contents, AfterTempWrite, RenameRefused, RenameFails };
  int refused = 0;
  for (int i = 0; i < 25; ++i) {
    // The four failures take turns over 25 saves. Contents comes up seven times and the others six
    // times each; RenameRefused falls on saves 2, 6, 10, 14, 18 and 22, which is the count checked
    // after the loop.
    const auto failure = static_cast<Failure>(i % 4);
    sw::testing::set_fault_hook([&](sw::testing::Step step) {
      if (failure == Failure::AfterTempWrite && step == sw::testing::Step::TempWritten)
        throw std::runtime_error("simulated crash");
      if (failure == Failure::RenameRefused && step == sw::testing::Step::Rename)
        throw fs::filesystem_error("rename", target, std::make_error_code(std::errc::permission_denied));
      if (failure == Failure::RenameFails && step == sw::testing::Step::Rename)
        throw fs::filesystem_error("rename", target, std::make_error_code(std::errc::io_error));
    });
    const sw::Contents contents = [&]() -> std::string {
      // The function for the contents is called when the temporary file already exists, so an
      // exception here also has to lead to the removal of that file.
      if (failure == Failure::Contents) throw std::runtime_error("cannot serialise");
      return "broken";
    };
    try {
      sw::atomic_save(contents, target, options());
      // ADD_FAILURE records the failure without leaving the test, so the checks of the files below
      // still run for this save.
      ADD_FAILURE() << "save " << i << " succeeded";
    } catch (const core::write_errors::WriteError& e) {
      // The disk's or the folder's error names the workbook, not the temporary file; the target
      // itself could be written, so a refusal is the folder's, not another program's.
      EXPECT_TRUE(failure == Failure::RenameFails || failure == Failure::RenameRefused) << e.what();
      EXPECT_EQ(e.message_key, failure == Failure::RenameRefused ? "error.write.denied" : "error.write.io");
      if (failure == Failure::RenameRefused) ++refused;
      EXPECT_EQ(e.params, (core::Params{{"file", "Plan.pelantro.xlsx"}, {"folder", folder.string()}}));
      ASSERT_TRUE(e.cause);
      // The original exception travels inside the new one. Its detail stays available to the
      // caller although the message parameters name only the workbook and its folder.
      EXPECT_THROW(std::rethrow_exception(e.cause), fs::filesystem_error);
    } catch (const std::runtime_error& e) {
      EXPECT_TRUE(failure == Failure::Contents || failure == Failure::AfterTempWrite) << e.what();
    }
    ASSERT_EQ(read_file(target), "original") << "save " << i;
    ASSERT_EQ(names_in(folder), std::set<std::string>{"Plan.pelantro.xlsx"}) << "save " << i;
    // The backup is made before the rename, so a failed rename has to take the new backup away
    // again. The rotation must wait until the rename has succeeded, because a deleted old backup
    // could not be brought back.
    ASSERT_EQ(names_in(backups), before) << "save " << i;
  }
  EXPECT_EQ(refused, 6);

  // A save that goes through afterwards backs up the original and pushes out the oldest backup.
  sw::testing::set_fault_hook({});
  // This makes the 21st backup, so the one of January 1st goes and twenty remain.
  ASSERT_TRUE(sw::atomic_save(bytes("good"), target, options()));
  EXPECT_EQ(read_file(backups / "Plan_20250303_140509.pelantro.xlsx"), "original");
  EXPECT_FALSE(fs::exists(backups / "Plan_20250101_080000.pelantro.xlsx"));
  EXPECT_EQ(names_in(backups).size(), 20u);
}

TEST_F(SafeWrite, TheCompleteTemporaryFileIsVerifiedBeforeItReplacesTheTarget) {
  write_file(target, "original");
  std::string seen;
  sw::SaveOptions refusing = options();
  // The check must get a file that is already complete and lies in the target's own folder, where
  // a rename stays within one file system. It runs before the backup is made, so a refusal leaves
  // no backup either.
  refusing.verify = [&](const fs::path& temp) {
    EXPECT_EQ(temp.parent_path(), folder);
    seen = read_file(temp);
    throw std::runtime_error("does not read back");
  };
  EXPECT_THROW(sw::atomic_save(bytes("damaged"), target, refusing), std::runtime_error);
  EXPECT_EQ(seen, "damaged");
  EXPECT_EQ(read_file(target), "original");
  EXPECT_EQ(names_in(folder), std::set<std::string>{"Plan.pelantro.xlsx"});
  EXPECT_TRUE(names_in(backups).empty());

  sw::SaveOptions accepting = options();
  accepting.verify = [&](const fs::path& temp) { seen = read_file(temp); };
  EXPECT_TRUE(sw::atomic_save(bytes("good"), target, accepting));
  EXPECT_EQ(seen, "good");
  EXPECT_EQ(read_file(target), "good");
}

// The check given the written bytes sees exactly the temporary file's content, after the check by
// path, and a refusal leaves the target and the backups alone just the same.
TEST_F(SafeWrite, TheCheckOfTheWrittenBytesSeesTheTemporaryFile) {
  write_file(target, "original");
  std::vector<std::string> calls;
  sw::SaveOptions refusing = options();
  refusing.verify = [&](const fs::path&) { calls.push_back("path"); };
  refusing.verify_written = [&](const fs::path& temp, std::string&& written) {
    calls.push_back(written);
    EXPECT_EQ(read_file(temp), written);
    throw std::runtime_error("does not read back");
  };
  EXPECT_THROW(sw::atomic_save(bytes("damaged"), target, refusing), std::runtime_error);
  // The order matters as well as the content: the check by path comes first, and an exception from
  // the second check still fails the save.
  EXPECT_EQ(calls, (std::vector<std::string>{"path", "damaged"}));
  EXPECT_EQ(read_file(target), "original");
  EXPECT_EQ(names_in(folder), std::set<std::string>{"Plan.pelantro.xlsx"});
  EXPECT_TRUE(names_in(backups).empty());

  std::string taken;
  sw::SaveOptions accepting = options();
  // The check may take the bytes away. The target is still right afterwards, because the temporary
  // file holds them already and the save does not need the string again.
  accepting.verify_written = [&](const fs::path&, std::string&& written) { taken = std::move(written); };
  EXPECT_TRUE(sw::atomic_save(bytes("good"), target, accepting));
  EXPECT_EQ(taken, "good");
  EXPECT_EQ(read_file(target), "good");
}

// Removes the hook of the temporary files' steps whatever the test does.
struct FileFaultGuard {
  ~FileFaultGuard() { core::atomic_file_testing::set_fault({}); }
};

// The check of the written bytes runs while the temporary file is forced to disk: the sync below
// waits (seconds at most) for the check to begin, and fails the save when it never does.
TEST_F(SafeWrite, TheCheckOfTheWrittenBytesRunsWhileTheFileGoesToDisk) {
  write_file(target, "original");
  const FileFaultGuard guard;
  std::promise<void> checking;
  // A plain future can only be moved. The shared one can be copied into the lambda, which then
  // owns its share of the state.
  std::shared_future<void> began = checking.get_future().share();
  core::atomic_file_testing::set_fault([began](core::atomic_file_testing::Step step) {
    if (step != core::atomic_file_testing::Step::Sync) return 0;
    // A returned 0 lets the step go on, and another value makes it fail with that error number. If
    // the check ran only after the sync, this wait would end after ten seconds with EIO and the
    // save would throw instead of hanging.
    return began.wait_for(10s) == std::future_status::ready ? 0 : EIO;
  });
  std::string checked;
  sw::SaveOptions overlapping = options();
  overlapping.verify_written = [&](const fs::path&, std::string&& written) {
    // The signal comes before any work of the check, because the sync is waiting for it. A promise
    // can be fulfilled only once, so the check has to run exactly once per save.
    checking.set_value();
    checked = std::move(written);
  };
  EXPECT_TRUE(sw::atomic_save(bytes("new"), target, overlapping));
  // The string is read here without a lock, which requires that the save does not return before
  // the check has ended.
  EXPECT_EQ(checked, "new");
  EXPECT_EQ(read_file(target), "new");
}

// Either failing fails the save and leaves the target, the folder and the backups as they were;
// when both fail, the disk's failure is the one told, as when the check came after the sync.
TEST_F(SafeWrite, AFailedSyncOrCheckOfTheWrittenBytesFailsTheSave) {
  struct Case {
    const char* name;
    bool sync_fails;
    bool check_fails;
    bool told_as_disk_error;
  };
  for (const Case& c : {Case{"sync", true, false, true}, Case{"check", false, true, false},
                        Case{"both", true, true, true}}) {
    SCOPED_TRACE(c.name);
    write_file(target, "original");
    const FileFaultGuard guard;
    core::atomic_file_testing::set_fault([&c](core::atomic_file_testing::Step step) {
      return step == core::atomic_file_testing::Step::Sync && c.sync_fails ? EIO : 0;
    });
    sw::SaveOptions failing = options();
    failing.verify_written = [&c](const fs::path&, std::string&&) {
      if (c.check_fails) throw std::runtime_error("does not read back");
    };
    bool disk_error = false;
    bool check_error = false;
    try {
      sw::atomic_save(bytes("new"), target, failing);
    } catch (const core::write_errors::WriteError& e) {
      // Exactly one of the two flags must be set. A save that succeeds leaves both false, and a
      // write error of another kind does too, so either case fails one of the expectations below.
      disk_error = e.kind == core::write_errors::Kind::InputOutput;
    } catch (const std::runtime_error&) {
      check_error = true;
    }
    EXPECT_EQ(disk_error, c.told_as_disk_error);
    EXPECT_EQ(check_error, !c.told_as_disk_error);
    EXPECT_EQ(read_file(target), "original");
    EXPECT_EQ(names_in(folder), std::set<std::string>{"Plan.pelantro.xlsx"});
    EXPECT_TRUE(names_in(backups).empty());
  }
}

TEST_F(SafeWrite, TemporaryFileIsNamedBesideTheTargetAndNeverFollowsALink) {
  const std::string pid = std::to_string(::getpid()), host = "@" + sw::machine_tag();
  // An empty tag would give names ending in "@.tmp.xlsx", a form that the sweep of leftover files
  // does not recognise and leaves in place however old it is.
  ASSERT_NE(host, "@");
  // This is the first name a save by this process would choose. Because it is taken, the save has
  // to create its file under the next name, numbered .2, and must not open the existing entry,
  // which would write through the link into the victim.
  const fs::path planted = folder / (".Plan.pelantro." + pid + host + ".tmp.xlsx");
  const fs::path victim = tmp / "victim.txt";
  write_file(victim, "not yours");
  fs::create_symlink(victim, planted);

  std::set<std::string> seen;
  const sw::Contents contents = [&] {
    seen = names_in(folder);
    return std::string("new");
  };
  sw::atomic_save(contents, target, options());
  EXPECT_EQ(seen, (std::set<std::string>{planted.filename().string(), ".Plan.pelantro." + pid + ".2" + host + ".tmp.xlsx"}));
  EXPECT_EQ(read_file(victim), "not yours");
  EXPECT_EQ(read_file(target), "new");
  EXPECT_TRUE(fs::is_symlink(planted)) << "a file the save did not create is left alone";

  // A name without an extension gives a temporary name ending in ".tmp".
  const fs::path bare = folder / "notes";
  sw::atomic_save([&] { seen = names_in(folder); return std::string("n"); }, bare, options(false));
  EXPECT_TRUE(seen.count(".notes." + pid + host + ".tmp")) << *seen.rbegin();
}

TEST_F(SafeWrite, RealWorkbookAndItsBackupOpenInAnotherReader) {
  auto book = core::xlsx::Workbook::create();
  // Sheets count from 0, but rows and columns count from 1, so this is cell A1, the one the Python
  // script reads.
  book->sheet_at(0).set_value(1, 1, core::xlsx::Value{std::string("first")});
  EXPECT_EQ(sw::atomic_save(*book, target, options()), std::nullopt);
  EXPECT_FALSE(sw::is_locked(target));

  auto reopened = core::xlsx::Workbook::open(target);
  reopened->sheet_at(0).set_value(1, 1, core::xlsx::Value{std::string("second")});
  const auto made = sw::atomic_save(*reopened, target, options());
  ASSERT_TRUE(made);

  // The script prints in the order of its arguments, the target and then the backup, so the newer
  // value comes first. A second library reading both files shows that they are valid workbooks for
  // more than the code that wrote them.
  const auto r = test_support::run_python(
      "import sys, openpyxl\n"
      "for p in sys.argv[1:]: print(openpyxl.load_workbook(p).active['A1'].value)\n",
      {target.string(), made->string()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "second\nfirst\n");
  EXPECT_EQ(names_in(folder), std::set<std::string>{"Plan.pelantro.xlsx"});
}

TEST_F(SafeWrite, LockedErrorNamesTheFile) {
  // The message parameter carries only the file name for the user, while what() and path keep the
  // full path.
  const sw::WorkbookLockedError e(target);
  EXPECT_EQ(e.message_key, "error.workbook_locked");
  EXPECT_EQ(e.params, (core::Params{{"file", "Plan.pelantro.xlsx"}}));
  EXPECT_EQ(std::string(e.what()), "Workbook is open in another program: " + target.string());
  EXPECT_EQ(e.path, target);

  // Errors of the lock test other than a refused permission pass to the caller.
  fs::create_directories(folder / "dir.xlsx");
  EXPECT_THROW(sw::is_locked(folder / "dir.xlsx"), fs::filesystem_error);
}

TEST_F(SafeWrite, ReadOnlyTargetCountsAsLocked) {
  if (::geteuid() == 0) GTEST_SKIP() << "root may write any file, so nothing looks locked";
  write_file(target, "original");
  fs::permissions(target, fs::perms::owner_read);
  EXPECT_TRUE(sw::is_locked(target));
  try {
    // The target is tested before anything is written, so the refusal leaves neither a backups
    // folder nor a temporary file.
    sw::atomic_save(bytes("new"), target, options());
    FAIL() << "saved over a read-only file";
  } catch (const sw::WorkbookLockedError& e) {
    EXPECT_EQ(e.params, (core::Params{{"file", "Plan.pelantro.xlsx"}}));
  }
  EXPECT_FALSE(fs::exists(backups));
  EXPECT_EQ(names_in(folder), std::set<std::string>{"Plan.pelantro.xlsx"});
  EXPECT_EQ(read_file(target), "original");
}

// A folder that may not be written is the folder's refusal, not another program holding the file.
TEST_F(SafeWrite, AFolderThatMayNotBeWrittenGivesThePermissionKey) {
  if (::geteuid() == 0) GTEST_SKIP() << "root may write any folder";
  write_file(target, "original");
  // Read and execute permission still allow the file to be found and opened, but without write
  // permission no new entry can be made. The workbook itself is therefore writable, while its
  // temporary file cannot be created.
  fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
  struct Restore {
    fs::path folder;
    // Without write permission on the folder its entries could not be deleted, so the permission
    // has to return before the fixture's temporary folder is cleaned up, even when an ASSERT or
    // FAIL leaves the test early.
    ~Restore() { fs::permissions(folder, fs::perms::owner_all); }
  } restore{folder};
  EXPECT_FALSE(sw::is_locked(target));
  try {
    sw::atomic_save(bytes("new"), target, options());
    FAIL() << "saved into a folder that may not be written";
  } catch (const core::write_errors::WriteError& e) {
    EXPECT_EQ(e.message_key, "error.write.denied");
    EXPECT_EQ(e.params, (core::Params{{"file", "Plan.pelantro.xlsx"}, {"folder", folder.string()}}));
  }
  EXPECT_EQ(read_file(target), "original");
}

// A process id that named a process a moment ago and no longer does.
pid_t ended_process() {
  const pid_t pid = ::fork();
  // _exit ends the child without running the exit handlers or flushing the output buffers it
  // inherited, so test output is not written twice.
  if (pid == 0) ::_exit(0);
  // Waiting for the child also reaps it. Until then its id would still belong to a process in the
  // system's table and would look alive.
  int status = 0;
  ::waitpid(pid, &status, 0);
  return pid;
}

TEST_F(SafeWrite, AFullDiskOrQuotaAndAFailedBackupAreUserErrorsNamingTheFolder) {
  HookGuard guard;
  write_file(target, "original");
  fs::create_directories(backups);
  write_file(backups / "Plan_20250101_080000.pelantro.xlsx", "kept");
  const auto before = names_in(backups);

  struct Case {
    sw::testing::Step step;
    std::errc error;
    const char* key;
    fs::path folder;
  };
  // std::errc has no name for an exceeded quota, so the system's error number is cast to it.
  // make_error_code then treats it like the named values.
  const std::errc quota = static_cast<std::errc>(EDQUOT);
  const Case cases[] = {
      {sw::testing::Step::TempWritten, std::errc::no_space_on_device, "error.disk_full", folder},
      {sw::testing::Step::TempWritten, quota, "error.quota_exceeded", folder},
      {sw::testing::Step::Backup, std::errc::no_space_on_device, "error.disk_full", backups},
      {sw::testing::Step::Backup, quota, "error.quota_exceeded", backups},
      {sw::testing::Step::Backup, std::errc::permission_denied, "error.backup_failed", backups},
      {sw::testing::Step::Backup, std::errc::io_error, "error.backup_failed", backups},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key + std::string(c.step == sw::testing::Step::Backup ? " in the backups" : " beside the target"));
    fs::path temp;
    sw::testing::set_fault_hook([&](sw::testing::Step step) {
      // The hook notes the temporary file at each step, before it may throw, so the injected error
      // carries that file's path. This gives the check for ".tmp" below something that could
      // really leak into the message.
      for (const auto& name : names_in(folder))
        if (name != target.filename().string()) temp = folder / name;
      if (step == c.step) throw fs::filesystem_error("cannot write", temp, std::make_error_code(c.error));
    });
    try {
      sw::atomic_save(bytes("new"), target, options());
      ADD_FAILURE() << "the save went through";
    } catch (const core::UserError& e) {
      EXPECT_EQ(e.message_key, c.key);
      ASSERT_FALSE(e.params.empty());
      // The folder comes first even when a detail follows it, as it does for a failed backup.
      EXPECT_EQ(e.params.begin()->first, "folder");
      EXPECT_EQ(e.params.find("folder")->as_text(), c.folder.string());
      for (const auto& [name, value] : e.params)
        if (value.is_text()) {
          EXPECT_EQ(value.as_text().find(".tmp"), std::string::npos) << name;
        }
      if (c.error == std::errc::permission_denied) {
        // The detail is the system's bare error text. The what() of the filesystem error would
        // also contain the path of the temporary file.
        EXPECT_EQ(e.params.find("detail")->as_text(), std::make_error_code(c.error).message());
      }
    }
    EXPECT_FALSE(temp.empty()) << "the temporary file existed";
    EXPECT_EQ(read_file(target), "original");
    EXPECT_EQ(names_in(folder), std::set<std::string>{"Plan.pelantro.xlsx"});
    EXPECT_EQ(names_in(backups), before);
  }
}

TEST_F(SafeWrite, TemporaryFilesOfInterruptedSavesGoBeforeTheNextSave) {
  const std::string dead = std::to_string(ended_process());
  const std::string dead_too = std::to_string(ended_process());
  const std::string own = std::to_string(::getpid());
  // The parent is another process that is still running, which a save must not mistake for an
  // interrupted one.
  const std::string parent = std::to_string(::getppid());
  const std::string here = "@" + sw::machine_tag();
  const fs::path victim = tmp / "victim.txt";
  write_file(victim, "not yours");
  const auto now = fs::file_time_type::clock::now();

  enum Kind { File, OldFile, Link, Folder };
  struct Case {
    std::string name;
    Kind kind;
    bool removed;
  };
  // A fresh file goes only if its name bears this machine's tag and its process has ended; a file
  // two hours old goes whatever its process. The rows with malformed names are old as well, so
  // only the name can keep them. Numbering of attempts starts at 2, which rules out .1, and
  // leading zeros, process id 0 and ids too large for the system are refused. Unlike the rotation
  // of backups, the match here respects case.
  const Case cases[] = {
      {".Plan.pelantro." + dead + here + ".tmp.xlsx", File, true},
      // A later attempt; its number could be the process id of a workbook "Plan.pelantro.<dead>".
      {".Plan.pelantro." + dead + "." + dead_too + here + ".tmp.xlsx", File, true},
      {".Plan.pelantro." + parent + here + ".tmp.xlsx", OldFile, true},  // a running id, but long ago
      {".Plan.pelantro." + own + here + ".tmp.xlsx", File, false},       // a save that may still run
      {".Plan.pelantro." + parent + ".2" + here + ".tmp.xlsx", File, false},
      // That workbook's temporary file of a process that runs.
      {".Plan.pelantro." + dead + "." + own + here + ".tmp.xlsx", File, false},
      // A save of another machine on a shared folder, or of an older version that named no machine:
      // its process cannot be looked for here, so its file goes only once it is old.
      {".Plan.pelantro." + dead + "@elsewhere.tmp.xlsx", File, false},
      {".Plan.pelantro." + dead_too + "@elsewhere.tmp.xlsx", OldFile, true},
      {".Plan.pelantro." + dead + ".tmp.xlsx", File, false},
      {".Plan.pelantro." + dead_too + ".tmp.xlsx", OldFile, true},
      {".Plan.pelantro." + dead + "@Else.Where.tmp.xlsx", OldFile, false},  // no name a save gives
      {".Plan.pelantro." + dead + "@.tmp.xlsx", OldFile, false},
      {".Plan.pelantro." + dead + ".4.tmp.xlsx", Link, false},
      {".Plan.pelantro." + dead + ".5.tmp.xlsx", Folder, false},
      {".Plan.pelantro.0" + dead + ".tmp.xlsx", OldFile, false},
      {".Plan.pelantro." + dead + ".1.tmp.xlsx", OldFile, false},
      {".Plan.pelantro." + dead + ".02.tmp.xlsx", OldFile, false},
      {".Plan.pelantro.99999999999.tmp.xlsx", OldFile, false},
      {".Plan.pelantro.0.tmp.xlsx", OldFile, false},
      {".Plan.pelantro..tmp.xlsx", OldFile, false},
      {".Plan.pelantro." + dead + "x.tmp.xlsx", OldFile, false},
      {".Plan.pelantro." + dead + ".tmp.xls", OldFile, false},
      {".Plan.pelantro." + dead + ".tmp.xlsx.bak", OldFile, false},
      {".plan.pelantro." + dead + ".tmp.xlsx", OldFile, false},
      {"Plan.pelantro." + dead + ".tmp.xlsx", OldFile, false},
      {".Plan." + dead + ".tmp.xlsx", OldFile, false},
      {".Other.pelantro." + dead + ".tmp.xlsx", OldFile, false},
      {"Plan_20250101_080000.pelantro.xlsx", OldFile, false},
  };
  std::set<std::string> expected{"Plan.pelantro.xlsx"};
  for (const auto& c : cases) {
    const fs::path path = folder / c.name;
    if (c.kind == Link) {
      fs::create_symlink(victim, path);
    } else if (c.kind == Folder) {
      fs::create_directory(path);
      write_file(path / "inside.txt", "x");
    } else {
      write_file(path, "partial");
      // The time is set after the write, which would otherwise make the file look new again.
      if (c.kind == OldFile) fs::last_write_time(path, now - std::chrono::hours(2));
    }
    if (!c.removed) expected.insert(c.name);
  }
  write_file(target, "original");

  std::set<std::string> seen;
  // The listing is taken while the contents are being produced, after the sweep and after the save
  // has made its own temporary file. The fresh file of this process occupies the first name, so
  // the save's file is numbered .2.
  sw::atomic_save([&] { seen = names_in(folder); return std::string("new"); }, target, options());
  EXPECT_EQ(names_in(folder), expected);
  // The sweep came before the save made its own temporary file (beside the one of this process).
  expected.insert(".Plan.pelantro." + own + ".2" + here + ".tmp.xlsx");
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(read_file(target), "new");
  EXPECT_EQ(read_file(victim), "not yours");
  EXPECT_EQ(read_file(folder / (".Plan.pelantro." + dead + ".5.tmp.xlsx") / "inside.txt"), "x");
  // The return value counts the removed files. The save has already swept this folder, so a second
  // sweep finds nothing.
  EXPECT_EQ(sw::remove_stale_temps(target), 0);

  // A folder that does not exist holds nothing to remove.
  EXPECT_EQ(sw::remove_stale_temps(tmp / "nowhere" / "Plan.pelantro.xlsx"), 0);
}

TEST_F(SafeWrite, ARealFullDiskKeepsTheWorkbookAndItsBackupsAsTheyWere) {
  // The workbook's folder, then the backups folder, on a small disk that is full.
  for (const bool backups_full : {false, true}) {
    SCOPED_TRACE(backups_full ? "backups folder full" : "workbook folder full");
    test_support::TempDir scratch;
    const fs::path disk = scratch / "disk";
    // The disk is declared after scratch and so is destroyed before the folder that contains it.
    test_support::SmallDisk small(disk, 256 * 1024);
    if (!small.mounted()) GTEST_SKIP() << "no small disk on this system: " << small.why();
    // The two rounds exchange places. First the temporary file of 100000 bytes finds no room
    // beside the workbook; then that file can be written, but the copy of the old 20000 bytes into
    // the backups cannot.
    const fs::path book = backups_full ? scratch / "Plan.pelantro.xlsx" : disk / "Plan.pelantro.xlsx";
    const fs::path kept = backups_full ? disk : scratch / "backups";
    const std::string original(20000, 'o');
    write_file(book, original);
    sw::SaveOptions save{.backups_dir = kept, .now = NOON};
    ASSERT_TRUE(sw::atomic_save(bytes(original), book, save));  // one backup to keep
    small.fill();
    // The listings are taken after the disk is filled, so the filler file belongs to the expected
    // state. It is left out of the content check at the end, because it is not a backup.
    const auto backups_before = names_in(kept);
    const auto folder_before = names_in(book.parent_path());

    try {
      sw::atomic_save(bytes(std::string(100000, 'n')), book, save);
      ADD_FAILURE() << "saved on a full disk";
    } catch (const sw::DiskFullError& e) {
      EXPECT_EQ(e.message_key, "error.disk_full");
      // The error has to name the folder that is full, which in the second round is the backups
      // folder and not the workbook's.
      EXPECT_EQ(e.folder, backups_full ? kept : disk);
      EXPECT_EQ(e.params, (core::Params{{"folder", e.folder.string()}}));
    }
    EXPECT_EQ(read_file(book), original);
    EXPECT_EQ(names_in(book.parent_path()), folder_before);
    EXPECT_EQ(names_in(kept), backups_before);
    for (const auto& name : backups_before)
      if (name != "filler.bin") {
        EXPECT_EQ(read_file(kept / name), original) << name;
      }
  }
}

}  // namespace excel_safe_write_test
