// Saving through the developer tool under faults: a disk that runs full (the workbook's folder or
// the backups folder) and saves killed at random points.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/core/project_fixture.hpp"
#include "tests/support/small_disk.hpp"
#include "tests/support/support.hpp"

extern char** environ;

namespace save_faults_test {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using test_support::read_file;
using test_support::TempDir;

// Every file of a folder with its bytes.
std::map<std::string, std::string> contents_of(const fs::path& dir) {
  std::map<std::string, std::string> out;
  if (!fs::exists(dir)) return out;
  for (const auto& e : fs::directory_iterator(dir))
    out[e.path().filename().string()] = e.is_regular_file() ? read_file(e.path()) : std::string("<not a file>");
  return out;
}

// The names alone: a writer still running may rename a file between the listing and a read.
std::set<std::string> names_of(const fs::path& dir) {
  std::set<std::string> out;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
    out.insert(it->path().filename().string());
  return out;
}

// The hidden temporary files of saves of "school.pelantro.xlsx" in a folder.
std::set<std::string> temporary_files(const fs::path& dir) {
  std::set<std::string> out;
  for (const auto& name : names_of(dir))
    if (name.rfind(".school.pelantro.", 0) == 0 && name.find(".tmp") != std::string::npos) out.insert(name);
  return out;
}

TEST(DevSaveFaults, AFullDiskKeepsTheWorkbookAndItsBackupsAndNamesTheFolder) {
  for (const bool backups_full : {false, true}) {
    SCOPED_TRACE(backups_full ? "backups folder full" : "workbook folder full");
    TempDir dir;
    const fs::path data = dir / "data";
    const fs::path backups = data / "backups";
    test_support::ScopedEnv data_dir("PELANTRO_DATA_DIR", data.string());
    const fs::path disk = backups_full ? backups : dir / "disk";
    test_support::SmallDisk small(disk, 2 << 20);
    if (!small.mounted()) GTEST_SKIP() << "no small disk on this system: " << small.why();
    const fs::path folder = backups_full ? dir / "school" : disk;
    const fs::path book = project_fixture::write_school(folder / "school.pelantro.xlsx");
    // A first save leaves a backup; then the disk runs full.
    const auto first = test_support::run_dev({"project", book.string(), "--save"});
    ASSERT_EQ(first.status, 0) << first.err;
    ASSERT_EQ(names_of(backups).size(), 1u);
    small.fill();
    const auto folder_before = contents_of(folder);
    const auto backups_before = contents_of(backups);

    const auto r = test_support::run_dev({"project", book.string(), "--solve", "--seed", "11", "--save"});
    EXPECT_EQ(r.status, 1) << r.out;
    const Json error = Json::parse(r.err.substr(r.err.rfind("{\"error\"")), nullptr, false);
    ASSERT_TRUE(error.is_object()) << r.err;
    EXPECT_EQ(error["error"], "error.disk_full");
    EXPECT_EQ(error["params"], Json({{"folder", disk.string()}}));
    EXPECT_EQ(r.err.find(".tmp"), std::string::npos) << r.err;
    EXPECT_TRUE(contents_of(folder) == folder_before) << "the workbook's folder changed";
    EXPECT_TRUE(contents_of(backups) == backups_before) << "the backups changed";
  }
}

TEST(DevSaveFaults, ANewProjectOnAFullDiskLeavesNothing) {
  TempDir dir;
  test_support::ScopedEnv data_dir("PELANTRO_DATA_DIR", (dir / "data").string());
  const fs::path disk = dir / "disk";
  test_support::SmallDisk small(disk, 64 << 10);
  if (!small.mounted()) GTEST_SKIP() << "no small disk on this system: " << small.why();
  // Room for the start of the new project's file, not for all of it.
  test_support::write_file(disk / "filler.bin", std::string((64 << 10) - (4 << 10), 'x'));
  const auto r = test_support::run_dev({"project", "--new", (disk / "new.pelantro.xlsx").string()});
  EXPECT_EQ(r.status, 1) << r.out;
  const Json error = Json::parse(r.err.substr(r.err.rfind("{\"error\"")), nullptr, false);
  ASSERT_TRUE(error.is_object()) << r.err;
  EXPECT_EQ(error["error"], "error.disk_full");
  EXPECT_EQ(names_of(disk), std::set<std::string>{"filler.bin"});
}

// Starts the developer tool with its output discarded.
pid_t start_dev(const std::vector<std::string>& args) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<std::string> argv{PELANTRO_DEV_PATH};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> raw;
  for (auto& a : argv) raw.push_back(a.data());
  raw.push_back(nullptr);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, raw[0], &actions, nullptr, raw.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) throw std::runtime_error("cannot start the developer tool");
  return pid;
}

int wait_for(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

// Kills the run `pid` and waits for it: on odd rounds anywhere in a run as long as `whole`, on even
// ones while it writes (once `writing` holds, after a short random wait). True when the run had
// already ended well.
bool kill_at_random_point(pid_t pid, int round, std::chrono::steady_clock::duration whole,
                          const std::function<bool()>& writing, std::mt19937_64& random) {
  if (round % 2) {
    const auto delay = std::chrono::duration_cast<std::chrono::microseconds>(whole * 1.1);
    std::this_thread::sleep_for(std::chrono::microseconds(random() % (delay.count() + 1)));
  } else {
    const auto give_up = std::chrono::steady_clock::now() + whole * 3;
    while (!writing() && std::chrono::steady_clock::now() < give_up)
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 3000));
  }
  ::kill(pid, SIGKILL);
  const int status = wait_for(pid);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(DevSaveFaults, SavesKilledAtRandomPointsLeaveTheWorkbookWholeAndTheNextSaveCleansUp) {
  // PELANTRO_SAVE_KILLS sets the number of killed saves (200 for a thorough run).
  const char* rounds_env = std::getenv("PELANTRO_SAVE_KILLS");
  const int rounds = rounds_env ? std::atoi(rounds_env) : 40;
  TempDir dir;
  test_support::ScopedEnv data_dir("PELANTRO_DATA_DIR", (dir / "data").string());
  const fs::path folder = dir / "school";
  const fs::path book = folder / "school.pelantro.xlsx";
  const fs::path backups = dir / "backups";

  // Two sources whose saves differ; the workbook always holds one of the two saved files.
  const fs::path first = project_fixture::write_school(dir / "first.pelantro.xlsx");
  const fs::path second = project_fixture::write_school(dir / "second.pelantro.xlsx", {{"L1#1", "Monday", "P1", "R1"}});
  std::map<std::string, std::string> saved;  // bytes -> which
  for (const auto& source : {first, second}) {
    const fs::path out = dir / ("saved-" + source.filename().string());
    const auto r = test_support::run_dev({"save", source.string(), out.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    saved[read_file(out)] = source.filename().string();
  }
  ASSERT_EQ(saved.size(), 2u) << "the two saves must differ";
  fs::create_directories(folder);
  fs::copy_file(dir / "saved-first.pelantro.xlsx", book);

  // How long a whole save takes, to spread the kills over it.
  const auto started = std::chrono::steady_clock::now();
  ASSERT_EQ(wait_for(start_dev({"save", second.string(), book.string(), "--backups", backups.string()})), 0);
  const auto whole = std::chrono::steady_clock::now() - started;
  ASSERT_TRUE(saved.count(read_file(book)));

  std::mt19937_64 random(std::random_device{}());
  int left_temporary = 0, completed = 0;
  for (int i = 0; i < rounds; ++i) {
    const fs::path& source = i % 2 ? first : second;
    const pid_t pid = start_dev({"save", source.string(), book.string(), "--backups", backups.string()});
    // While writing: while the temporary file exists.
    if (kill_at_random_point(pid, i, whole, [&] { return !temporary_files(folder).empty(); }, random)) ++completed;
    if (!temporary_files(folder).empty()) ++left_temporary;
    ASSERT_TRUE(saved.count(read_file(book))) << "kill " << i << " left a workbook that is neither old nor new";
  }
  EXPECT_LT(completed, rounds) << "no save was interrupted";
  EXPECT_GT(left_temporary, 0) << "no kill left a temporary file";

  // One save that runs to its end removes what the killed ones left behind.
  const auto last = test_support::run_dev({"save", first.string(), book.string(), "--backups", backups.string()});
  ASSERT_EQ(last.status, 0) << last.err;
  EXPECT_EQ(names_of(folder), std::set<std::string>{"school.pelantro.xlsx"});
  EXPECT_EQ(saved[read_file(book)], "first.pelantro.xlsx");
}

// A recovery copy is never without its note, wherever its writer is killed (at each temporary file
// it makes, and at random points): every copy in the folder is one the scan offers.
TEST(DevSaveFaults, RecoveryCopiesKilledAnywhereAreOfferedOrNotThere) {
  // PELANTRO_RECOVERY_KILLS sets the number of copies killed at random points (200 for a thorough run).
  const char* rounds_env = std::getenv("PELANTRO_RECOVERY_KILLS");
  const int rounds = rounds_env ? std::atoi(rounds_env) : 20;
  TempDir dir;
  test_support::ScopedEnv data_dir("PELANTRO_DATA_DIR", (dir / "data").string());
  const fs::path book = project_fixture::write_school(dir / "school" / "school.pelantro.xlsx");
  const fs::path folder = dir / "data" / "recovery";
  const std::vector<std::string> write{"recovery", "write", book.string(), "--number", "1"};
  // The copies in the folder that the scan leaves unlisted.
  const auto unoffered = [&] {
    const auto r = test_support::run_dev({"recovery", "leftovers"});
    EXPECT_EQ(r.status, 0) << r.err;
    std::set<std::string> out;
    for (const auto& name : names_of(folder))
      if (name.front() != '.' && fs::path(name).extension() == ".xlsx") out.insert(name);
    const Json listed = Json::parse(r.out, nullptr, false);
    EXPECT_TRUE(listed.is_array()) << r.out;
    if (listed.is_array())
      for (const auto& copy : listed) out.erase(fs::path(copy["workbook"].get<std::string>()).filename().string());
    return out;
  };
  const auto writing = [&] {
    for (const auto& name : names_of(folder))
      if (name.front() == '.' && name.find(".tmp.") != std::string::npos) return true;
    return false;
  };

  int kills = 0;
  for (int n = 1; n <= 10; ++n) {
    SCOPED_TRACE("killed at temporary file " + std::to_string(n));
    test_support::RunResult killed;
    {
      test_support::ScopedEnv kill_at("PELANTRO_KILL_AT_TEMP", std::to_string(n));
      killed = test_support::run_dev(write);
    }
    if (killed.status == 0) break;  // it made fewer temporary files than that
    ASSERT_EQ(killed.status, -1) << killed.err;
    ++kills;
    EXPECT_EQ(unoffered(), std::set<std::string>{});
    fs::remove_all(folder);  // each kill is looked at alone
  }
  EXPECT_GE(kills, 2) << "the copy and its note each go through a temporary file";

  const auto started = std::chrono::steady_clock::now();
  ASSERT_EQ(wait_for(start_dev(write)), 0);
  const auto whole = std::chrono::steady_clock::now() - started;
  std::mt19937_64 random(std::random_device{}());
  int completed = 0;
  for (int i = 0; i < rounds; ++i) {
    SCOPED_TRACE("kill " + std::to_string(i));
    if (kill_at_random_point(start_dev(write), i, whole, writing, random)) ++completed;
    EXPECT_EQ(unoffered(), std::set<std::string>{});
    fs::remove_all(folder);
  }
  EXPECT_LT(completed, rounds) << "no copy was interrupted";
}

}  // namespace save_faults_test
