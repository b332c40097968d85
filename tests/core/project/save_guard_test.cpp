// Saving a project while another program writes its workbook: the save is refused, or the other
// program's version is among the backups; it is never lost.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/base/atomic_file.hpp"
#include "core/base/logging.hpp"
#include "core/i18n/i18n.hpp"
#include "core/project/project.hpp"
#include "core/workbook/excel_safe_write.hpp"
#include "tests/core/project_fixture.hpp"
#include "tests/support/support.hpp"

namespace core::project {
namespace save_guard_test {

namespace fs = std::filesystem;
namespace sw = excel_safe_write;
using test_support::read_file;
using test_support::TempDir;

// Another program's version of a file: the same size, one byte changed (a mark of the round).
std::string other_version(const std::string& bytes, int round) {
  std::string out = bytes;
  char& c = out[out.size() / 2];
  c = static_cast<char>(c ^ (1 + round % 127));
  return out;
}

// Writes `bytes` over the file in place and puts its old modification time back.
void rewrite_keeping_time(const fs::path& path, const std::string& bytes) {
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
  const timespec times[2] = {st.st_atim, st.st_mtim};
  ASSERT_EQ(::futimens(fd, times), 0);
  ::close(fd);
}

// Puts `bytes` in place of the file with a rename, as editors that save safely do, optionally with
// the old modification time.
void replace(const fs::path& path, const std::string& bytes, bool keep_time) {
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  const fs::path side = path.parent_path() / "other-program.part";
  test_support::write_file(side, bytes);
  const timespec times[2] = {st.st_atim, st.st_mtim};
  if (keep_time) {
    ASSERT_EQ(::utimensat(AT_FDCWD, side.c_str(), times, 0), 0);
  }
  fs::rename(side, path);
}
void replace_by_rename(const fs::path& path, const std::string& bytes) { replace(path, bytes, false); }
void replace_keeping_time(const fs::path& path, const std::string& bytes) { replace(path, bytes, true); }

using Writer = std::function<void(const fs::path&, const std::string&)>;

class SaveGuard : public ::testing::Test {
 protected:
  void SetUp() override { logging::set_stderr_enabled(false); }
  void TearDown() override {
    sw::testing::set_fault_hook({});
    logging::set_stderr_enabled(true);
    i18n::set_institution("school");
    i18n::set_level_names({});
  }

  // The contents of every backup.
  std::vector<std::string> backups() const {
    std::vector<std::string> out;
    const fs::path folder = dir.path() / "data" / "backups";
    if (!fs::exists(folder)) return out;
    for (const auto& e : fs::directory_iterator(folder)) out.push_back(read_file(e.path()));
    return out;
  }
  bool in_backups(const std::string& bytes) const {
    for (const auto& b : backups())
      if (b == bytes) return true;
    return false;
  }

  TempDir dir;
  test_support::ScopedEnv data_dir{"PELANTRO_DATA_DIR", (dir.path() / "data").string()};
  const std::vector<std::pair<const char*, Writer>> writers{{"rewritten in place, time kept", &rewrite_keeping_time},
                                                            {"replaced by a rename", &replace_by_rename}};
};

TEST_F(SaveGuard, AChangeBeforeTheSaveIsRefusedEvenWithTheSameSizeAndTime) {
  for (const auto& [name, write] : writers) {
    SCOPED_TRACE(name);
    const fs::path path = project_fixture::write_school(dir / "school.pelantro.xlsx");
    Project p;
    p.open(path);
    ASSERT_TRUE(p.set_print_option("print_logo", false));
    const std::string other = other_version(read_file(path), 1);
    write(path, other);
    EXPECT_TRUE(p.changed_on_disk());
    EXPECT_THROW(p.save(), WorkbookChangedError);
    EXPECT_EQ(read_file(path), other);
    EXPECT_TRUE(p.dirty());
  }
}

TEST_F(SaveGuard, ANewTimeOnTheSameBytesIsNoChange) {
  const fs::path path = project_fixture::write_school(dir / "school.pelantro.xlsx");
  Project p;
  p.open(path);
  ASSERT_TRUE(p.set_print_option("print_logo", false));
  fs::last_write_time(path, fs::last_write_time(path) + std::chrono::seconds(5));
  EXPECT_FALSE(p.changed_on_disk());
  p.save();
  EXPECT_FALSE(p.dirty());
  EXPECT_FALSE(p.changed_on_disk());
}

TEST_F(SaveGuard, AChangeBetweenTheLastCheckAndTheRenameIsPutBackAndTheSaveRefused) {
  for (const auto& [name, write] : writers) {
    SCOPED_TRACE(name);
    const fs::path path = project_fixture::write_school(dir / "school.pelantro.xlsx");
    Project p;
    p.open(path);
    ASSERT_TRUE(p.set_print_option("print_logo", false));
    const std::string other = other_version(read_file(path), 2);
    sw::testing::set_fault_hook([&, write = write](sw::testing::Step step) {
      if (step == sw::testing::Step::Rename) write(path, other);
    });
    EXPECT_THROW(p.save(), WorkbookChangedError);
    sw::testing::set_fault_hook({});
    EXPECT_EQ(read_file(path), other) << "the other program's version is back in place";
    EXPECT_FALSE(in_backups(read_file(path))) << "a refused save leaves no backup";
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(dir.path()))
      if (e.is_regular_file()) left.push_back(e.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"school.pelantro.xlsx"});
    EXPECT_TRUE(p.dirty());
  }
}

TEST_F(SaveGuard, AWriterThreadAtRandomMomentsNeverLosesItsVersion) {
  // Whole-file replacements only: a program writing in place through a descriptor it opened before
  // the save's last step writes into the file the save took out, which no check can follow.
  const std::vector<std::pair<const char*, Writer>> replacing{{"replaced, time kept", &replace_keeping_time},
                                                              {"replaced by a rename", &replace_by_rename}};
  // How long a save takes here, so that the writer's moments spread from before a save to after it
  // (a sampling range only; nothing is checked against it).
  std::int64_t span_us = 0;
  {
    Project p;
    p.open(project_fixture::write_school(dir / "warm-up.pelantro.xlsx"));
    ASSERT_TRUE(p.set_print_option("print_logo", false));
    const auto start = std::chrono::steady_clock::now();
    p.save();
    span_us = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count();
  }
  std::mt19937 random(7);
  int refused = 0, saved = 0;
  for (int round = 0; round < 24; ++round) {
    const auto& [name, write] = replacing[round % 2];
    SCOPED_TRACE(std::string(name) + ", round " + std::to_string(round));
    const fs::path path = project_fixture::write_school(dir / ("school" + std::to_string(round) + ".pelantro.xlsx"));
    Project p;
    p.open(path);
    ASSERT_TRUE(p.set_print_option("print_logo", false));
    const std::string other = other_version(read_file(path), round);
    // Somewhere from before the save begins to after it ends.
    const auto delay = std::chrono::microseconds(random() % static_cast<std::uint64_t>(2 * span_us + 1));
    std::thread writer([&, write = write] {
      std::this_thread::sleep_for(delay);
      write(path, other);
    });
    bool done = false;
    try {
      p.save();
      done = true;
    } catch (const UserError&) {
      // Refused: the changed file, or one that no longer reads as a workbook.
    }
    writer.join();
    done ? ++saved : ++refused;
    const bool at_target = read_file(path) == other;
    EXPECT_TRUE(at_target || in_backups(other)) << (done ? "saved" : "refused") << " and the other version is gone";
    if (!done) {
      EXPECT_TRUE(at_target);
    }
  }
  // Which way each round went depends on the timing; both must have happened for the test to mean
  // something, but neither count is checked.
  RecordProperty("saved", saved);
  RecordProperty("refused", refused);
}

// ---- saving onto another file ------------------------------------------------------------------

// The three ways of writing the open work onto a file other than the open one.
struct Onto {
  const char* name;
  std::function<void(Project&, const fs::path&)> save;
};
const Onto ONTO[] = {
    {"save as", [](Project& p, const fs::path& target) { p.save_as(target); }},
    {"save a copy", [](Project& p, const fs::path& target) { p.save_copy_as(target); }},
    {"new timetable", [](Project& p, const fs::path& target) { p.new_timetable(target, "en", "Nueva"); }},
};

// The names of the hidden files in a folder.
std::set<std::string> hidden_in(const fs::path& folder) {
  std::set<std::string> out;
  for (const auto& e : fs::directory_iterator(folder))
    if (e.path().filename().string().front() == '.') out.insert(e.path().filename().string());
  return out;
}

class SaveOnto : public SaveGuard {
 protected:
  void TearDown() override {
    atomic_file_testing::set_fault({});
    SaveGuard::TearDown();
  }
  // The open school with an unsaved change.
  void open_changed(Project& p) {
    source = project_fixture::write_school(dir / "school.pelantro.xlsx");
    p.open(source);
    ASSERT_TRUE(p.set_print_option("print_logo", false));
  }
  // Checks that the document is still the open school with its unsaved change.
  void expect_unchanged(const Project& p) {
    EXPECT_EQ(p.path(), std::optional<fs::path>(source));
    EXPECT_TRUE(p.dirty());
  }
  fs::path source;
};

TEST_F(SaveOnto, AChangeToTheTargetJustBeforeTheReplaceIsRefusedAndKept) {
  const fs::path folder = dir / "elsewhere";
  fs::create_directories(folder);
  int round = 0;
  for (const auto& onto : ONTO) {
    for (const auto& [how, write] : writers) {
      SCOPED_TRACE(std::string(onto.name) + ", " + how);
      Project p;
      open_changed(p);
      const fs::path target = folder / ("plan" + std::to_string(++round) + ".pelantro.xlsx");
      project_fixture::write_school(target);
      const std::string other = other_version(read_file(target), round);
      sw::testing::set_fault_hook([&, write = write](sw::testing::Step step) {
        if (step == sw::testing::Step::Rename) write(target, other);
      });
      try {
        onto.save(p, target);
        ADD_FAILURE() << "the other program's version was replaced";
      } catch (const sw::TargetChangedError& e) {
        EXPECT_EQ(e.message_key, "error.target_changed");
        EXPECT_EQ(e.params, (Params{{"file", target.filename().string()}}));
      }
      sw::testing::set_fault_hook({});
      EXPECT_EQ(read_file(target), other) << "the other program's version is in place";
      EXPECT_EQ(hidden_in(folder), std::set<std::string>{});
      expect_unchanged(p);
    }
  }

  // A file another program makes where there was none is never replaced either.
  for (const auto& onto : ONTO) {
    SCOPED_TRACE(std::string(onto.name) + ", made meanwhile");
    Project p;
    open_changed(p);
    const fs::path target = folder / ("new" + std::to_string(++round) + ".pelantro.xlsx");
    sw::testing::set_fault_hook([&](sw::testing::Step step) {
      if (step == sw::testing::Step::Rename) test_support::write_file(target, "made by another program");
    });
    EXPECT_THROW(onto.save(p, target), sw::TargetChangedError);
    sw::testing::set_fault_hook({});
    EXPECT_EQ(read_file(target), "made by another program");
    EXPECT_EQ(hidden_in(folder), std::set<std::string>{});
    expect_unchanged(p);
  }
  EXPECT_EQ(backups(), std::vector<std::string>{}) << "a refused save leaves no backup";
}

TEST_F(SaveOnto, AFailureAtAnyStepLeavesTheTargetByteForByteWithAKeyedMessage) {
  using FileStep = atomic_file_testing::Step;
  using SaveStep = sw::testing::Step;
  const auto system_error = [](int error) {
    return fs::filesystem_error("injected", std::error_code(error, std::generic_category()));
  };
  struct Point {
    const char* name;
    std::function<void()> install;
    const char* key;
  };
  const Point points[] = {
      {"writing the new file: disk full",
       [] { atomic_file_testing::set_fault([](FileStep s) { return s == FileStep::Write ? ENOSPC : 0; }); },
       "error.disk_full"},
      {"writing the new file: input/output error",
       [] { atomic_file_testing::set_fault([](FileStep s) { return s == FileStep::Write ? EIO : 0; }); },
       "error.write.io"},
      {"forcing it to disk: quota",
       [] { atomic_file_testing::set_fault([](FileStep s) { return s == FileStep::Sync ? EDQUOT : 0; }); },
       "error.quota_exceeded"},
      {"the complete new file: file too large",
       [&] {
         sw::testing::set_fault_hook([&](SaveStep s) {
           if (s == SaveStep::TempWritten) throw system_error(EFBIG);
         });
       },
       "error.write.too_large"},
      {"the backup copy: disk full",
       [&] {
         sw::testing::set_fault_hook([&](SaveStep s) {
           if (s == SaveStep::Backup) throw system_error(ENOSPC);
         });
       },
       "error.disk_full"},
      {"the replace: disk full",
       [&] {
         sw::testing::set_fault_hook([&](SaveStep s) {
           if (s == SaveStep::Rename) throw system_error(ENOSPC);
         });
       },
       "error.disk_full"},
      {"the replace: input/output error",
       [&] {
         sw::testing::set_fault_hook([&](SaveStep s) {
           if (s == SaveStep::Rename) throw system_error(EIO);
         });
       },
       "error.write.io"},
  };
  const fs::path folder = dir / "elsewhere";
  const fs::path target = project_fixture::write_school(folder / "plan.pelantro.xlsx");
  const std::string old = read_file(target);
  for (const auto& onto : ONTO) {
    for (const auto& point : points) {
      SCOPED_TRACE(std::string(onto.name) + ", " + point.name);
      Project p;
      open_changed(p);
      point.install();
      try {
        onto.save(p, target);
        ADD_FAILURE() << "the save went through";
      } catch (const UserError& e) {
        EXPECT_EQ(e.message_key, point.key);
        EXPECT_NE(i18n::catalog_translate("en", e.message_key), "[" + e.message_key + "]");
        for (const auto& [name, value] : e.params)
          EXPECT_EQ(value.as_text().find(".tmp"), std::string::npos) << name << " names a temporary file";
      }
      atomic_file_testing::set_fault({});
      sw::testing::set_fault_hook({});
      EXPECT_EQ(read_file(target), old);
      EXPECT_EQ(hidden_in(folder), std::set<std::string>{});
      EXPECT_FALSE(in_backups(old)) << "a failed save leaves no backup";
      expect_unchanged(p);
    }
  }

  // With nothing in the way each goes through, and the file it replaced is among the backups.
  for (const auto& onto : ONTO) {
    SCOPED_TRACE(onto.name);
    Project p;
    open_changed(p);
    test_support::write_file(target, old);
    onto.save(p, target);
    EXPECT_EQ(p.path(), std::optional<fs::path>(target));
    EXPECT_FALSE(p.dirty());
    EXPECT_NE(read_file(target), old);
    EXPECT_TRUE(in_backups(old));
  }
}

}  // namespace save_guard_test
}  // namespace core::project
