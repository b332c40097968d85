// Writers killed at each temporary file they make: the next run of the same kind leaves nothing
// but the user's files and the backups.
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/workbook/excel_io.hpp"
#include "tests/core/project_fixture.hpp"
#include "tests/support/support.hpp"

namespace killed_writes_test {

namespace fs = std::filesystem;
using test_support::TempDir;

// Every file under a folder, and every folder whose name begins with a dot, by its path relative to
// the folder.
std::set<std::string> files_under(const fs::path& dir) {
  std::set<std::string> out;
  if (!fs::exists(dir)) return out;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (!e.is_directory() || e.path().filename().string().front() == '.')
      out.insert(fs::relative(e.path(), dir).string());
  return out;
}

bool is_hidden(const std::string& relative) { return fs::path(relative).filename().string().front() == '.'; }

struct Kind {
  const char* name;
  std::function<std::vector<std::string>(const fs::path& dir)> args;  // one run of this kind
};

TEST(KilledWrites, TheNextRunOfTheSameKindRemovesWhatAKillLeft) {
  const Kind kinds[] = {
      {"save", [](const fs::path& dir) { return std::vector<std::string>{"project", (dir / "school" / "school.pelantro.xlsx").string(), "--save"}; }},
      {"export",
       [](const fs::path& dir) {
         return std::vector<std::string>{"export", (dir / "school" / "school.pelantro.xlsx").string(), "--folder",
                                         (dir / "out").string(), "--packages", "grade,master", "--formats", "pdf,xlsx"};
       }},
      {"base lists",
       [](const fs::path& dir) {
         return std::vector<std::string>{"base-write", "--lang", "en", (dir / "out" / "Lists.pelantro-base.xlsx").string()};
       }},
      // Each run is a new session, so its copy has a name of its own: the temporary files of a
      // killed one are met again only as those of a process that is gone.
      {"recovery copy",
       [](const fs::path& dir) {
         return std::vector<std::string>{"recovery", "write", (dir / "school" / "school.pelantro.xlsx").string(),
                                         "--number", "1"};
       }},
      {"save as",
       [](const fs::path& dir) {
         return std::vector<std::string>{"project", (dir / "school" / "school.pelantro.xlsx").string(), "--save-as",
                                         (dir / "out" / "other.pelantro.xlsx").string()};
       }},
      {"save a copy",
       [](const fs::path& dir) {
         return std::vector<std::string>{"project", (dir / "school" / "school.pelantro.xlsx").string(), "--save-copy",
                                         (dir / "out" / "copy.pelantro.xlsx").string()};
       }},
  };
  for (const auto& kind : kinds) {
    TempDir dir;
    test_support::ScopedEnv data_dir("PELANTRO_DATA_DIR", (dir / "data").string());
    // No writer puts anything into the system's temporary folder, killed or not.
    TempDir system_temp;
    test_support::ScopedEnv tmpdir("TMPDIR", system_temp.path().string());
    project_fixture::write_school(dir / "school" / "school.pelantro.xlsx");
    // A user's own file named as a library's temporary file is the user's: no run removes it.
    fs::create_directories(dir / "out");
    test_support::write_file(dir / "out" / "tmp.1234567890", "");
    int kills = 0;
    for (int n = 1; n <= 40; ++n) {
      SCOPED_TRACE(std::string(kind.name) + ", killed at temporary file " + std::to_string(n));
      test_support::RunResult killed;
      {
        test_support::ScopedEnv kill_at("PELANTRO_KILL_AT_TEMP", std::to_string(n));
        killed = test_support::run_dev(kind.args(dir.path()));
      }
      if (killed.status == 0) break;  // it made fewer temporary files than that
      ASSERT_EQ(killed.status, -1) << killed.err;
      ++kills;
      const auto left = files_under(dir.path());
      const bool any_hidden = std::any_of(left.begin(), left.end(), is_hidden);
      EXPECT_TRUE(any_hidden) << "the kill left its temporary file";

      const auto next = test_support::run_dev(kind.args(dir.path()));
      ASSERT_EQ(next.status, 0) << next.err;
      for (const auto& file : files_under(dir.path())) EXPECT_FALSE(is_hidden(file)) << file << " was left";
      EXPECT_TRUE(fs::exists(dir / "out" / "tmp.1234567890")) << "a user's file was removed";
      EXPECT_EQ(files_under(system_temp.path()), std::set<std::string>{});
    }
    EXPECT_GE(kills, 1) << kind.name << " made no temporary file";
  }
}

// A kill at any point of a save onto another file leaves the file that was there byte for byte, or
// the whole new workbook with the unsaved change: never a blank template, never the open file
// without the change.
TEST(KilledWrites, ASaveOntoAnotherFileLeavesTheOldTargetOrTheWholeNewOne) {
  for (const char* how : {"--save-as", "--save-copy"}) {
    TempDir dir;
    test_support::ScopedEnv data_dir("PELANTRO_DATA_DIR", (dir / "data").string());
    const fs::path source = project_fixture::write_school(dir / "school" / "school.pelantro.xlsx");
    const fs::path target = dir / "out" / "plan.pelantro.xlsx";
    int kills = 0;
    for (int n = 1; n <= 40; ++n) {
      SCOPED_TRACE(std::string(how) + ", killed at temporary file " + std::to_string(n));
      project_fixture::write_school(target);
      const std::string old = test_support::read_file(target);
      test_support::RunResult killed;
      {
        test_support::ScopedEnv kill_at("PELANTRO_KILL_AT_TEMP", std::to_string(n));
        killed = test_support::run_dev({"project", source.string(), "--print", "print_logo=off", how, target.string()});
      }
      if (killed.status == 0) break;
      ASSERT_EQ(killed.status, -1) << killed.err;
      ++kills;
      if (test_support::read_file(target) == old) continue;
      const auto read = core::excel_io::load_workbook(target);
      EXPECT_FALSE(read.data.meta.print_options.at("print_logo")) << "the target lacks the unsaved change";
    }
    EXPECT_GE(kills, 2) << how;
  }
}

// A kill while a workbook writer's library has its own temporary files open leaves them in the
// writer's private hidden folder beside the target: the next run of either writer removes that
// folder with them, and never a user's file that merely has such a name.
TEST(KilledWrites, TheWorkbookWritersLeftoversGoWithTheirFolder) {
  for (const char* kind : {"base lists", "export"}) {
    SCOPED_TRACE(kind);
    TempDir dir;
    test_support::ScopedEnv data_dir("PELANTRO_DATA_DIR", (dir / "data").string());
    const fs::path school = project_fixture::write_school(dir / "school" / "school.pelantro.xlsx");
    // As a killed process (its id is beyond any a system gives) leaves them.
    const fs::path left = dir / "out" / ".master_2026.xlsx.999999999.k1ll3d00.tmpdir";
    fs::create_directories(left);
    test_support::write_file(left / "tmp.AbCdE12345", "");
    test_support::write_file(left / "tmp.Zz09Yy87Xx", "partial");
    test_support::write_file(dir / "out" / "tmp.1234567890", "");
    const auto run = std::string(kind) == "export"
                         ? test_support::run_dev({"export", school.string(), "--folder", (dir / "out").string(),
                                                  "--packages", "master", "--formats", "xlsx"})
                         : test_support::run_dev({"base-write", "--lang", "en",
                                                  (dir / "out" / "Lists.pelantro-base.xlsx").string()});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_FALSE(fs::exists(left));
    EXPECT_TRUE(fs::exists(dir / "out" / "tmp.1234567890"));
    for (const auto& file : files_under(dir.path())) EXPECT_FALSE(is_hidden(file)) << file << " was left";
  }
}

}  // namespace killed_writes_test
