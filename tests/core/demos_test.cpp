/*
 * Checks how demo workbooks reach the user: an id maps to a fixed file name, a workbook is built
 * per language, and a per-process working copy is made from it. A separate sweep clears old work
 * entries. The tests that touch the disk use a temporary directory and compare paths, contents and
 * modification times.
 */
#include "core/demos.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>

#include "core/excel_io.hpp"
#include "tests/support/support.hpp"

namespace core::demos {
namespace {

namespace fs = std::filesystem;

TEST(Demos, FileNamesCarryTheirOwnNumbers) {
  struct Case {
    std::string_view id;
    const char* name;
  };
  const Case cases[] = {{BASIC, "demo_1_basic.xlsx"},     {INTERMEDIATE, "demo_2_intermediate.xlsx"},
                        {ADVANCED, "demo_3_advanced.xlsx"}, {COMPLEX, "demo_4_complex.xlsx"},
                        {ERRORS, "demo_5_errors.xlsx"},     {LARGE, "demo_6_large.xlsx"}};
  for (const auto& c : cases) EXPECT_EQ(file_name(c.id), c.name);
  EXPECT_THROW(file_name("huge"), std::out_of_range);
}

TEST(Demos, AWorkingCopyIsFreshAndTheBuiltWorkbookIsMadeOnce) {
  test_support::TempDir dir;
  // The paths expected below start at this directory, so the variable must be set before
  // working_copy runs.
  test_support::ScopedEnv data("PELANTRO_DATA_DIR", dir.path().string());
  const fs::path copy = working_copy(BASIC, "en");
  EXPECT_EQ(copy, dir.path() / "demos" / "work" / std::to_string(::getpid()) / "demo_1_basic.pelantro.xlsx");
  const fs::path built = dir.path() / "demos" / "built" / "en" / "demo_1_basic.xlsx";
  ASSERT_TRUE(fs::is_regular_file(built));
  const auto built_time = fs::last_write_time(built);
  EXPECT_EQ(excel_io::load_workbook(copy).data.teachers.size(), excel_io::load_workbook(built).data.teachers.size());

  test_support::write_file(copy, "changed by the user");
  EXPECT_EQ(working_copy(BASIC, "en"), copy);
  EXPECT_EQ(test_support::read_file(copy), test_support::read_file(built));  // a fresh copy again
  EXPECT_EQ(fs::last_write_time(built), built_time);                       // not rebuilt
  // A single entry shows that the second call replaced the copy in place and left nothing beside
  // it.
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(copy.parent_path())) ++files;
  EXPECT_EQ(files, 1u);
}

TEST(Demos, TheSweepRemovesOnlyOldEntriesOfEndedInstances) {
  test_support::TempDir dir;
  const fs::path work = dir.path();
  const auto now = fs::file_time_type::clock::now();
  const auto aged = [&](const fs::path& p, std::chrono::seconds age) {
    fs::create_directories(p);
    fs::last_write_time(p, now - age);
    return p;
  };
  // These ids lie far above Linux's highest process id, 4194304, so no running process owns such a
  // folder; this one stays because it is passed as the entry to keep.
  const fs::path keep = aged(work / "999999991", std::chrono::hours(5));
  // The parent of the test process is still running, so its folder stays despite being five hours
  // old.
  const fs::path running = aged(work / std::to_string(::getppid()), std::chrono::hours(5));
  const fs::path recent = aged(work / "999999992", std::chrono::minutes(10));
  // Ten seconds short of an hour must survive and two hours must not, so the age limit lies
  // between them.
  const fs::path edge = aged(work / "999999993", std::chrono::seconds(3590));
  const fs::path old = aged(work / "999999994", std::chrono::hours(2));
  test_support::write_file(old / "demo_1_basic.pelantro.xlsx", "x");
  // Creating a file inside a directory updates the directory's time, so the age has to be set
  // again.
  fs::last_write_time(old, now - std::chrono::hours(2));
  const fs::path loose = work / "stray.txt";
  test_support::write_file(loose, "x");
  fs::last_write_time(loose, now - std::chrono::hours(3));

  clean_work(work, keep);
  EXPECT_TRUE(fs::exists(keep));
  EXPECT_TRUE(fs::exists(running));
  EXPECT_TRUE(fs::exists(recent));
  EXPECT_TRUE(fs::exists(edge));
  EXPECT_FALSE(fs::exists(old));
  EXPECT_FALSE(fs::exists(loose));
}

}  // namespace
}  // namespace core::demos
