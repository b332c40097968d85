#include "core/base/atomic_file.hpp"

#include <sys/stat.h>
#include <unistd.h>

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

// Through a symbolic link (or a chain of them, relative or absolute) a write replaces the file the
// link leads to, with its temporary file beside that file, and the links stay as they were.
TEST(AtomicFile, WritesThroughSymbolicLinksAndKeepsThem) {
  test_support::TempDir tmp;
  fs::create_directories(tmp / "real");
  const fs::path real = tmp / "real" / "config.json";
  write_file(real, "old");
  fs::create_symlink("real/config.json", tmp / "link.json");
  fs::create_symlink(tmp / "link.json", tmp / "chain.json");
  EXPECT_EQ(core::resolve_links(tmp / "chain.json"), tmp / "real/config.json");
  EXPECT_EQ(core::resolve_links(real), real);
  EXPECT_EQ(core::resolve_links(tmp / "missing.json"), tmp / "missing.json");
  {
    core::AtomicFile file(tmp / "chain.json");
    EXPECT_EQ(file.temp_path().parent_path(), tmp / "real");
    EXPECT_EQ(file.target(), tmp / "real/config.json");
    file.write("new");
    file.commit();
  }
  EXPECT_EQ(read_file(real), "new");
  EXPECT_EQ(fs::read_symlink(tmp / "link.json"), "real/config.json");
  EXPECT_EQ(fs::read_symlink(tmp / "chain.json"), tmp / "link.json");
  EXPECT_EQ(names_in(tmp / "real"), std::vector<std::string>{"config.json"});

  // A link whose file is not there yet: the file is made where it leads.
  fs::create_symlink("real/fresh.json", tmp / "dangling.json");
  core::write_file_atomic(tmp / "dangling.json", "fresh");
  EXPECT_TRUE(fs::is_symlink(tmp / "dangling.json"));
  EXPECT_EQ(read_file(tmp / "real" / "fresh.json"), "fresh");

  // A copy that may replace goes through the link; one that may not leaves the link alone.
  const fs::path source = tmp / "source.json";
  write_file(source, "copied");
  core::copy_file_atomic(source, tmp / "link.json");
  EXPECT_TRUE(fs::is_symlink(tmp / "link.json"));
  EXPECT_EQ(read_file(real), "copied");
  EXPECT_THROW(core::copy_file_atomic(source, tmp / "dangling.json", false), fs::filesystem_error);
  EXPECT_EQ(read_file(tmp / "real" / "fresh.json"), "fresh");

  // Links that lead round in a circle are refused, and nothing is written.
  fs::create_symlink("b.json", tmp / "a.json");
  fs::create_symlink("a.json", tmp / "b.json");
  try {
    core::write_file_atomic(tmp / "a.json", "x");
    ADD_FAILURE() << "a circle of links was written through";
  } catch (const fs::filesystem_error& e) {
    EXPECT_EQ(e.code(), std::errc::too_many_symbolic_link_levels);
  }
  EXPECT_EQ(names_in(tmp.path()), (std::vector<std::string>{"a.json", "b.json", "chain.json", "dangling.json",
                                                            "link.json", "real", "source.json"}));
}

// A library's own temporary files go into a private hidden folder beside the target, which goes
// with them; the folders killed writers left go with the stale temporary files, and nothing else.
TEST(TempFolder, HoldsALibrarysFilesBesideTheTargetAndLeavesNothing) {
  test_support::TempDir tmp;
  fs::create_directories(tmp / "real");
  fs::create_symlink("real/book.xlsx", tmp / "book.xlsx");
  fs::path made;
  {
    const core::TempFolder folder(tmp / "book.xlsx");
    made = folder.path();
    EXPECT_EQ(made.parent_path(), tmp / "real");
    const std::string name = made.filename().string();
    EXPECT_EQ(name.rfind(".book.xlsx.", 0), 0u) << name;
    EXPECT_EQ(core::default_temp_folder_owner(name), ::getpid()) << name;
    EXPECT_EQ(core::default_temp_owner(name), std::nullopt) << "a folder's name is no temporary file's";
    EXPECT_TRUE(fs::is_directory(made));
    write_file(made / "tmp.AbCdE12345", "");
    write_file(made / "tmp.XyZ9876543", "part");
    // The folder of a process that runs stays.
    EXPECT_EQ(core::remove_stale_temp_files(tmp / "real"), 0);
  }
  EXPECT_FALSE(fs::exists(made));
  EXPECT_TRUE(names_in(tmp / "real").empty());

  // What killed writers left: a folder of a process that is gone, with the library's files in it.
  // A user's files and folders of similar names, and a link named as a folder, stay.
  const std::string gone = ".book.xlsx.999999999.abcd1234.tmpdir";
  fs::create_directories(tmp / "real" / gone);
  write_file(tmp / "real" / gone / "tmp.AbCdE12345", "");
  const std::string live = ".book.xlsx." + std::to_string(::getpid()) + ".abcd1234.tmpdir";
  fs::create_directories(tmp / "real" / live);
  fs::create_directories(tmp / "real" / ".mine.tmpdir");
  write_file(tmp / "real" / "tmp.1234567890", "");
  fs::create_directories(tmp / "elsewhere");
  fs::create_directory_symlink(tmp / "elsewhere", tmp / "real" / ".x.999999999.abcd1234.tmpdir");
  EXPECT_EQ(core::remove_stale_temp_files(tmp / "real"), 1);
  EXPECT_EQ(names_in(tmp / "real"),
            (std::vector<std::string>{live, ".mine.tmpdir", ".x.999999999.abcd1234.tmpdir", "tmp.1234567890"}));
  EXPECT_TRUE(fs::exists(tmp / "elsewhere"));
}

}  // namespace atomic_file_test
