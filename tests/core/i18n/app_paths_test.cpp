/*
 * Checks how the data folder is picked from environment variables, when development overrides
 * count, where resources are looked up and that the version constants agree. The folder tests set
 * variables with ScopedEnv, point them into a TempDir and then call data_dir(), which has to read
 * the environment on every call, since one process expects six different answers. A packaged build
 * ignores PELANTRO_DATA_DIR, so expectations that depend on it ask is_packaged() first.
 */
#include "core/i18n/app_paths.hpp"

#include <unistd.h>

#include <gtest/gtest.h>

#include "core/base/app_info.hpp"
#include "core/base/runtime.hpp"
#include "core/base/version.hpp"
#include "tests/support/support.hpp"

namespace app_paths_test {

namespace fs = std::filesystem;
using test_support::ScopedEnv;

TEST(AppPaths, DataDirFollowsTheEnvironmentAndIsCreated) {
  test_support::TempDir tmp;
  const fs::path t = tmp.path();
  struct Case {
    const char* name;
    // std::nullopt means the variable is absent, "" that it is set but empty; the lookup must pass
    // over both.
    std::optional<std::string> appdata, xdg, home, override_dir;
    fs::path expected;
  };
  // The rows fix the precedence: override, APPDATA, XDG_DATA_HOME, then .local/share under HOME.
  // The override is used as it stands, while the other bases get "Pelantro" appended.
  const Case cases[] = {
      {"APPDATA", (t / "roaming").string(), (t / "xdg").string(), t.string(), std::nullopt, t / "roaming" / "Pelantro"},
      {"XDG_DATA_HOME", std::nullopt, (t / "xdg").string(), t.string(), std::nullopt, t / "xdg" / "Pelantro"},
      {"home", std::nullopt, std::nullopt, (t / "home").string(), std::nullopt, t / "home" / ".local/share/Pelantro"},
      {"empty APPDATA", "", std::nullopt, (t / "home2").string(), std::nullopt, t / "home2" / ".local/share/Pelantro"},
      {"override", (t / "roaming").string(), std::nullopt, t.string(), (t / "dev" / "data").string(), t / "dev" / "data"},
      {"empty override", (t / "r2").string(), std::nullopt, t.string(), "", t / "r2" / "Pelantro"},
  };
  for (const auto& c : cases) {
    ScopedEnv a("APPDATA", c.appdata), x("XDG_DATA_HOME", c.xdg), h("HOME", c.home),
        o("PELANTRO_DATA_DIR", c.override_dir);
    // Only the "override" row has a non-empty override, and it also sets APPDATA to t/roaming,
    // which is where a packaged build must land instead.
    const fs::path expected = core::runtime::is_packaged() && c.override_dir && !c.override_dir->empty()
                                  ? t / "roaming" / "Pelantro"
                                  : c.expected;
    EXPECT_EQ(core::app_paths::data_dir(), expected) << c.name;
    // Nothing in the test makes these folders, so data_dir() must create them, parents such as
    // t/dev included.
    EXPECT_TRUE(fs::is_directory(expected)) << c.name;
  }
}

TEST(AppPaths, DataDirComesBackAfterDeletionAndFailsWhenAFileIsInTheWay) {
  test_support::TempDir tmp;
  ScopedEnv a("APPDATA", tmp.path().string()), o("PELANTRO_DATA_DIR", std::nullopt);
  const fs::path dir = core::app_paths::data_dir();
  fs::remove_all(dir);
  // The folder is made again on a later call, not just on the first one.
  EXPECT_EQ(core::app_paths::data_dir(), dir);
  EXPECT_TRUE(fs::is_directory(dir));
  fs::remove_all(dir);
  test_support::write_file(dir, "not a folder");
  EXPECT_THROW(core::app_paths::data_dir(), fs::filesystem_error);
}

TEST(Runtime, OverridesApplyOnlyOutsideTheDeliveredBuild) {
  ScopedEnv set("PELANTRO_TEST_OVERRIDE", "value"), empty("PELANTRO_TEST_EMPTY", ""),
      unset("PELANTRO_TEST_UNSET", std::nullopt);
  using core::runtime::detail::development_override;
  // The packaged flag is an argument here, so one test binary covers both kinds of build.
  EXPECT_EQ(development_override(false, "PELANTRO_TEST_OVERRIDE"), "value");
  EXPECT_EQ(development_override(false, "PELANTRO_TEST_EMPTY"), std::nullopt);
  EXPECT_EQ(development_override(false, "PELANTRO_TEST_UNSET"), std::nullopt);
  EXPECT_EQ(development_override(true, "PELANTRO_TEST_OVERRIDE"), std::nullopt);
  EXPECT_EQ(core::runtime::development_override("PELANTRO_TEST_OVERRIDE"),
            development_override(core::runtime::is_packaged(), "PELANTRO_TEST_OVERRIDE"));
}

TEST(AppPaths, ResourcesLieBesideTheExecutable) {
  char buf[4096];
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf);
  ASSERT_GT(n, 0);
  // readlink writes no terminating null, so the length must come from n; the assertion above stops
  // a -1 from being cast to a huge size.
  const fs::path exe_dir = fs::path(std::string(buf, static_cast<std::size_t>(n))).parent_path();
  EXPECT_EQ(core::app_paths::resource_path("i18n"), exe_dir / "i18n");
  EXPECT_EQ(core::app_paths::resource_path("assets/icons"), exe_dir / "assets" / "icons");
  // A path is built even when nothing exists there; callers must check for themselves.
  EXPECT_EQ(core::app_paths::resource_path("no/such/thing"), exe_dir / "no" / "such" / "thing");
  EXPECT_TRUE(core::app_paths::resource_path("i18n").is_absolute());
  // The build puts the catalogues there.
  EXPECT_TRUE(fs::is_regular_file(core::app_paths::resource_path("i18n/en.json")));
}

TEST(Version, NamesAndNumbersAgree) {
  using namespace core::version;
  EXPECT_EQ(VERSION_TUPLE.back(), 0);
  std::string joined;
  // The dot precedes every number but the first: {2027, 1, 0} would give "2027.1.0".
  for (int n : VERSION_TUPLE) joined += (joined.empty() ? "" : ".") + std::to_string(n);
  EXPECT_EQ(FILE_VERSION, joined);
  EXPECT_EQ(std::string(FILE_VERSION), std::string(VERSION) + ".0");
  EXPECT_EQ(std::string(VERSION).substr(0, 4), YEAR);
  EXPECT_EQ(std::string(PRODUCT_NAME), std::string(core::app_info::APP_NAME) + " " + std::string(YEAR));
  EXPECT_EQ(core::app_info::APP_VERSION, VERSION);
  EXPECT_EQ(core::app_info::PRODUCT_NAME, "Pelantro 2027");
}

}  // namespace app_paths_test
