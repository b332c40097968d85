/*
 * Checks how core::backups recognises a backup and when it refuses to restore one, using real
 * files in a temporary folder. read combines what the file name says (workbook and local time)
 * with the size on disk, and gives nothing if either part fails. restore reports a refusal as a
 * RestoreError with a message key, and must not have created any folder by then.
 */
#include "core/project/backups.hpp"

#include <gtest/gtest.h>

#include "tests/support/support.hpp"

namespace backups_test {

namespace fs = std::filesystem;
using namespace std::chrono;

TEST(Backups, ReadRecognisesBackupNamesWithARealTimeStamp) {
  test_support::TempDir tmp;
  struct Case {
    const char* name;
    const char* workbook;  // nullptr: not a backup
    local_seconds when;
  };
  const local_seconds t = local_days{2025y / 3 / 1} + 10h + 15min;
  // The last stamp in the name counts and earlier ones belong to the workbook, so
  // Plan_20240101_080000_20250301_101500 is a backup of Plan_20240101_080000. One numeric suffix
  // may follow, not two. Dates must exist: 29 February passes for 2024 and fails for 2025.
  const Case cases[] = {
      {"Plan_20250301_101500.pelantro.xlsx", "Plan", t},
      {"Plan_20250301_101500_2.pelantro.xlsx", "Plan", t},
      {"Plan_20250301_101500.xlsx", "Plan", t},
      {"Lists_20250301_101500.pelantro-base.xlsx", "Lists", t},
      {"Plan_20240101_080000_20250301_101500.pelantro.xlsx", "Plan_20240101_080000", t},
      {"Plan_20240101_080000_20250301_101500_3.PELANTRO.XLSX", "Plan_20240101_080000", t},
      {"Año_20240229_235959.pelantro.xlsx", "Año", local_days{2024y / 2 / 29} + 23h + 59min + 59s},
      {"Plan.pelantro.xlsx", nullptr, {}},
      {"Plan_20250301_1015.pelantro.xlsx", nullptr, {}},
      {"Plan_20250301_101500_2_3.pelantro.xlsx", nullptr, {}},
      {"Plan_20251301_101500.pelantro.xlsx", nullptr, {}},
      {"Plan_20250229_101500.pelantro.xlsx", nullptr, {}},
      {"Plan_20250301_241500.pelantro.xlsx", nullptr, {}},
      {"Plan_00000301_101500.pelantro.xlsx", nullptr, {}},
      {"_20250301_101500.pelantro.xlsx", nullptr, {}},
      {"Plan_2025030١_101500.pelantro.xlsx", nullptr, {}},  // a digit of another script
      {"Plan_20250301_101500.pelantro.xlsx.bak", nullptr, {}},
      {"Plan_20250301_101500.csv", nullptr, {}},
  };
  for (const auto& c : cases) {
    // Rejected names get a file too, so an empty result can only come from the name.
    test_support::write_file(tmp / c.name, "1234");
    const auto got = core::backups::read(tmp / c.name);
    if (!c.workbook) {
      EXPECT_FALSE(got) << c.name;
      continue;
    }
    ASSERT_TRUE(got) << c.name;
    EXPECT_EQ(got->workbook, c.workbook) << c.name;
    EXPECT_EQ(got->when, c.when) << c.name;
    EXPECT_EQ(got->size, 4u);
    EXPECT_EQ(got->path, tmp / c.name);
  }
  EXPECT_FALSE(core::backups::read(tmp / "Gone_20250301_101500.pelantro.xlsx")) << "no status, no backup";
}

TEST(Backups, RestoreChecksTheFolderBeforeTheBackupAndWritesNothingWhenRefused) {
  test_support::TempDir tmp;
  const fs::path folder = tmp / "backups";
  fs::create_directories(folder);
  const fs::path gone = tmp / "elsewhere" / "Plan_20250301_101500.pelantro.xlsx";
  try {
    // Both refusals apply, as the backup is missing and the target lies inside the folder; the key
    // shows which check ran first.
    core::backups::restore(gone, folder / "sub" / "Plan.pelantro.xlsx", folder);
    ADD_FAILURE() << "restored into the backups folder";
  } catch (const core::backups::RestoreError& e) {
    EXPECT_EQ(e.message_key, "backups.inside_folder");
  }
  EXPECT_FALSE(fs::exists(folder / "sub"));
  try {
    // "backupsX" begins with the folder's name, so a plain text prefix test would wrongly refuse
    // it.
    core::backups::restore(gone, tmp / "backupsX" / "Plan.pelantro.xlsx", folder);  // a sibling, not inside
    ADD_FAILURE() << "restored a missing backup";
  } catch (const core::backups::RestoreError& e) {
    EXPECT_EQ(e.message_key, "backups.missing");
    ASSERT_TRUE(e.params.contains("file"));
    EXPECT_EQ(e.params.find("file")->as_text(), "Plan_20250301_101500.pelantro.xlsx");
  }
  EXPECT_FALSE(fs::exists(tmp / "backupsX"));
}

}  // namespace backups_test
