// Saving a project while another program writes its workbook: the save is refused, or the other
// program's version is among the backups; it is never lost.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/base/logging.hpp"
#include "core/i18n/i18n.hpp"
#include "core/project/project.hpp"
#include "core/workbook/excel_safe_write.hpp"
#include "tests/core/project_fixture.hpp"
#include "tests/support/support.hpp"

namespace core::project {
namespace {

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
  if (keep_time) ASSERT_EQ(::utimensat(AT_FDCWD, side.c_str(), times, 0), 0);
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
    if (!done) EXPECT_TRUE(at_target);
  }
  // Which way each round went depends on the timing; both must have happened for the test to mean
  // something, but neither count is checked.
  RecordProperty("saved", saved);
  RecordProperty("refused", refused);
}

}  // namespace
}  // namespace core::project
