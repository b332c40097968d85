#include "core/base/atomic_file.hpp"

#include <sys/stat.h>

#include <chrono>

#include <gtest/gtest.h>

#include "tests/support/support.hpp"

namespace atomic_file_test {

namespace fs = std::filesystem;
using test_support::read_file;
using test_support::write_file;

std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

TEST(AtomicFile, ReplacesTheTargetAndKeepsItsPermissions) {
  test_support::TempDir tmp;
  const fs::path target = tmp / "config.json";
  write_file(target, "old");
  fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  {
    core::AtomicFile file(target);
    const std::string name = file.temp_path().filename().string();
    EXPECT_EQ(file.temp_path().parent_path(), tmp.path());
    EXPECT_EQ(name.rfind(".config.", 0), 0u) << name;
    EXPECT_EQ(name.substr(name.size() - 4), ".tmp") << name;
    EXPECT_GT(name.size(), std::string(".config..tmp").size());
    file.write("new ");
    file.write("content");
    EXPECT_EQ(read_file(target), "old") << "the target is untouched until commit";
    file.commit();
  }
  EXPECT_EQ(read_file(target), "new content");
  EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(names_in(tmp.path()), std::vector<std::string>{"config.json"});
}

TEST(AtomicFile, CreatesMissingFoldersAndUniqueTemporaryFiles) {
  test_support::TempDir tmp;
  const fs::path target = tmp / "a" / "b" / "school.pelantro.xlsx";
  core::AtomicFile one(target), two(target);
  EXPECT_NE(one.temp_path(), two.temp_path());
  EXPECT_EQ(one.temp_path().filename().string().rfind(".school.pelantro.", 0), 0u);
  EXPECT_TRUE(fs::exists(one.temp_path()));
}

TEST(AtomicFile, EveryFailurePathRemovesTheTemporaryFile) {
  test_support::TempDir tmp;
  // Abandoned before commit.
  const fs::path target = tmp / "data.json";
  write_file(target, "keep");
  {
    core::AtomicFile file(target);
    file.write("half");
  }
  EXPECT_EQ(read_file(target), "keep");
  EXPECT_EQ(names_in(tmp.path()), std::vector<std::string>{"data.json"});

  // The final move fails: a non-empty folder stands where the file should go.
  const fs::path blocked = tmp / "blocked";
  fs::create_directories(blocked / "inside");
  EXPECT_THROW(core::write_file_atomic(blocked, "x"), fs::filesystem_error);
  EXPECT_TRUE(fs::is_directory(blocked / "inside"));
  EXPECT_EQ(names_in(tmp.path()), (std::vector<std::string>{"blocked", "data.json"}));

  // The folder cannot be created: a file is in the way.
  EXPECT_THROW(core::write_file_atomic(tmp / "data.json" / "x.json", "x"), fs::filesystem_error);
  EXPECT_EQ(read_file(target), "keep");
}

TEST(AtomicFile, ALibraryMayReplaceTheTemporaryFileByPath) {
  test_support::TempDir tmp;
  const fs::path target = tmp / "book.xlsx";
  core::AtomicFile file(target);
  // What a library does that writes its own temporary file and renames it over the given path.
  write_file(tmp / "lib.tmp", "from the library");
  fs::rename(tmp / "lib.tmp", file.temp_path());
  file.commit();
  EXPECT_EQ(read_file(target), "from the library");
  EXPECT_EQ(names_in(tmp.path()), std::vector<std::string>{"book.xlsx"});
}

TEST(AtomicFile, CopyKeepsModeAndTimesAndRefusesATakenNameWhenAsked) {
  test_support::TempDir tmp;
  const fs::path source = tmp / "source.xlsx";
  write_file(source, std::string(200000, 'p'));
  fs::permissions(source, fs::perms::owner_read | fs::perms::group_read);
  const auto when = fs::last_write_time(source) - std::chrono::hours(50);
  fs::last_write_time(source, when);

  const fs::path target = tmp / "target.xlsx";
  write_file(target, "old");
  core::copy_file_atomic(source, target);
  EXPECT_EQ(read_file(target), read_file(source));
  EXPECT_EQ(fs::status(target).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::group_read);
  EXPECT_EQ(fs::last_write_time(target), when);

  const fs::path taken = tmp / "taken.xlsx";
  write_file(taken, "keep me");
  try {
    core::copy_file_atomic(source, taken, false);
    ADD_FAILURE() << "a taken name was replaced";
  } catch (const fs::filesystem_error& e) {
    EXPECT_EQ(e.code(), std::errc::file_exists);
  }
  EXPECT_EQ(read_file(taken), "keep me");
  EXPECT_THROW(core::copy_file_atomic(tmp / "missing.xlsx", tmp / "new.xlsx"), fs::filesystem_error);
  EXPECT_EQ(names_in(tmp.path()), (std::vector<std::string>{"source.xlsx", "taken.xlsx", "target.xlsx"}));
}

}  // namespace atomic_file_test
