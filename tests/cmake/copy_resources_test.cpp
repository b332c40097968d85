// The copy of the resources beside the programs (cmake/CopyResources.cmake), which a build runs
// while tests may be reading those files (the test command builds beside its GUI tests): it copies
// every resource, and on a later build only the files that changed.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <utility>

#include "tests/support/support.hpp"

namespace copy_resources_test {

namespace fs = std::filesystem;
using test_support::TempDir;

test_support::RunResult copy_resources(const fs::path& source, const fs::path& destination) {
  return test_support::run({PELANTRO_CMAKE, "-DSOURCE_DIR=" + source.string(), "-DDESTINATION=" + destination.string(),
                            "-P", std::string(PELANTRO_SOURCE_DIR) + "/cmake/CopyResources.cmake"});
}

// The file's inode and the time its inode last changed: a copy written again changes the latter.
std::pair<ino_t, long long> identity(const fs::path& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return {st.st_ino, static_cast<long long>(st.st_ctim.tv_sec) * 1'000'000'000 + st.st_ctim.tv_nsec};
}

TEST(CopyResources, CopiesEveryResourceThenOnlyTheFilesThatChanged) {
  TempDir dir;
  const fs::path source = dir.path() / "source";
  const fs::path bin = dir.path() / "bin";
  fs::create_directories(source / "i18n");
  fs::create_directories(source / "assets" / "icons");
  test_support::write_file(source / "i18n" / "en.json", "{\"a\": \"b\"}");
  test_support::write_file(source / "assets" / "icons" / "app.png", "first");
  test_support::write_file(source / "THIRD_PARTY_NOTICES.txt", "notices");
  test_support::write_file(source / "README.md", "not a resource");

  const auto first = copy_resources(source, bin);
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(test_support::read_file(bin / "i18n" / "en.json"), "{\"a\": \"b\"}");
  EXPECT_EQ(test_support::read_file(bin / "assets" / "icons" / "app.png"), "first");
  EXPECT_EQ(test_support::read_file(bin / "THIRD_PARTY_NOTICES.txt"), "notices");
  EXPECT_FALSE(fs::exists(bin / "README.md"));

  const auto catalogue = identity(bin / "i18n" / "en.json");
  const auto notices = identity(bin / "THIRD_PARTY_NOTICES.txt");
  test_support::write_file(source / "assets" / "icons" / "app.png", "second");
  fs::last_write_time(source / "assets" / "icons" / "app.png",
                      fs::last_write_time(source / "assets" / "icons" / "app.png") + std::chrono::seconds(5));

  const auto again = copy_resources(source, bin);
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(test_support::read_file(bin / "assets" / "icons" / "app.png"), "second");
  EXPECT_EQ(identity(bin / "i18n" / "en.json"), catalogue);
  EXPECT_EQ(identity(bin / "THIRD_PARTY_NOTICES.txt"), notices);
}

}  // namespace copy_resources_test
