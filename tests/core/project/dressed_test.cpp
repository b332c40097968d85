// The user's own content of a dressed workbook (made by another program) survives every write of
// the open work onto a file: save, save as, save a copy (also after another program changed the
// open file), the copy of recovery, and saves after undo and redo, a rule setting and a solve;
// every part the write does not concern reads the same in openpyxl afterwards.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/base/logging.hpp"
#include "core/project/project.hpp"
#include "core/project/recovery.hpp"
#include "core/solver/solver.hpp"
#include "core/workbook/excel_io.hpp"
#include "core/workbook/workbook_fixes.hpp"
#include "core/xlsx/value.hpp"
#include "tests/core/dressed_fixture.hpp"
#include "tests/support/support.hpp"

namespace core::project {
namespace dressed_test {

namespace fs = std::filesystem;
using test_support::TempDir;

class Dressed : public ::testing::Test {
 protected:
  void SetUp() override { logging::set_stderr_enabled(false); }
  void TearDown() override { logging::set_stderr_enabled(true); }

  TempDir dir;
  test_support::ScopedEnv data_dir{"PELANTRO_DATA_DIR", (dir.path() / "data").string()};
};

void solve(Project& p) {
  p.audit_before_solve();
  ASSERT_TRUE(p.can_solve());
  p.begin_solve();
  const auto solution = solver::solve(*p.data(), solver::SolverConfig::for_mode("fast", 7));
  p.apply_solution(solution, nullptr, true);
  ASSERT_GT(p.placed_blocks(), 0);
}

TEST_F(Dressed, EveryWriteOfTheWorkKeepsWhatItDoesNotConcern) {
  const auto expected_rename = std::set<std::string>{"Teachers!B2.value"};
  struct Road {
    const char* name;
    // Writes the open work (the dressed workbook at `open`) somewhere; gives the file written.
    std::function<fs::path(Project& p, const fs::path& open, const fs::path& other)> write;
    std::set<std::string> changed;
  };
  const auto rename = [](Project& p) { ASSERT_TRUE(p.apply_data_edit({dressed_fixture::rename_first_teacher()})); };
  const std::vector<Road> roads = {
      {"save",
       [&](Project& p, const fs::path& open, const fs::path&) {
         rename(p);
         p.save();
         return open;
       },
       expected_rename},
      {"save as",
       [&](Project& p, const fs::path&, const fs::path& other) {
         rename(p);
         p.save_as(other);
         return other;
       },
       expected_rename},
      {"save a copy",
       [&](Project& p, const fs::path&, const fs::path& other) {
         rename(p);
         p.save_copy_as(other);
         return other;
       },
       expected_rename},
      // Another program rewrote the open file: the copy is the workbook as read with the work.
      // The document goes on at the copy, and its next save keeps the content too.
      {"save a copy of a file changed on disk, then save",
       [&](Project& p, const fs::path& open, const fs::path& other) {
         rename(p);
         test_support::write_file(open, "rewritten by another program");
         EXPECT_TRUE(p.changed_on_disk());
         EXPECT_TRUE(p.copy_keeps_workbook());
         EXPECT_THROW(p.save(), WorkbookChangedError);
         p.save_copy_as(other);
         EXPECT_EQ(p.path(), std::optional<fs::path>(other));
         EXPECT_FALSE(p.dirty());
         EXPECT_TRUE(p.apply_data_edit({{std::string(workbook_fixes::SET_CELL), "Teachers", 3, 4, xlsx::Value{std::int64_t{5}}}}));
         p.save();
         return other;
       },
       {"Teachers!B2.value", "Teachers!D3.value"}},
      {"recovery copy",
       [&](Project& p, const fs::path&, const fs::path&) {
         rename(p);
         excel_io::WorkCopy work = p.work_copy();
         EXPECT_FALSE(work.rebuilt());
         return recovery::write(recovery::target(1), work, "dressed.pelantro.xlsx", p.path(), std::nullopt);
       },
       expected_rename},
      // Undo reads the file again with the edits left; redo applies the edit to that reading.
      {"undo and redo, then save",
       [&](Project& p, const fs::path& open, const fs::path&) {
         rename(p);
         EXPECT_TRUE(p.undo_data());
         EXPECT_TRUE(p.redo_data());
         p.save();
         return open;
       },
       expected_rename},
      {"a rule limit saved",
       [&](Project& p, const fs::path& open, const fs::path&) {
         EXPECT_TRUE(p.apply_rule_settings({{"global_max_periods_day", 5}}));
         p.save();
         return open;
       },
       {"Settings!B20.value"}},
      {"solve and save",
       [&](Project& p, const fs::path& open, const fs::path&) {
         solve(p);
         p.save();
         return open;
       },
       {}},
  };
  const nlohmann::json before = dressed_fixture::dump(dressed_fixture::folder() / "dressed.pelantro.xlsx");
  ASSERT_FALSE(before.is_null());
  ASSERT_TRUE(before.contains("My notes!B1.value") && before.contains("Teachers!B3.comment"));
  ASSERT_FALSE(before.contains("Classrooms!F2.value"));  // left empty
  int round = 0;
  for (const Road& road : roads) {
    SCOPED_TRACE(road.name);
    const fs::path folder = dir / ("road" + std::to_string(++round));
    fs::create_directories(folder);
    const fs::path open = dressed_fixture::copy_to(folder / "dressed.pelantro.xlsx");
    Project p;
    p.open(open);
    ASSERT_EQ(p.error_count(), 0);
    const fs::path written = road.write(p, open, folder / "other.pelantro.xlsx");
    const nlohmann::json after = dressed_fixture::dump(written);
    ASSERT_FALSE(after.is_null());
    EXPECT_EQ(dressed_fixture::differences(before, after), road.changed);
    if (road.changed.contains("Teachers!B2.value")) {
      EXPECT_EQ(after["Teachers!B2.value"], dressed_fixture::RENAMED);
    }
  }
}

// A document that lost its workbook (an edit failed while its file went away) can only give a copy
// made from the school: it says so before, the copy holds the school with the work, and the
// recovery copy's note says it was rebuilt from the data.
TEST_F(Dressed, ACopyWithoutTheWorkbookSaysItIsRebuiltFromTheData) {
  const fs::path open = dressed_fixture::copy_to(dir / "dressed.pelantro.xlsx");
  Project p;
  p.open(open);
  ASSERT_TRUE(p.apply_data_edit({dressed_fixture::rename_first_teacher()}));
  EXPECT_FALSE(p.work_copy().rebuilt());
  EXPECT_THROW(p.apply_chained_edit({dressed_fixture::rename_first_teacher("Alina Ashcombe")},
                                    [&](const excel_io::LoadResult&) -> std::vector<RawEdit> {
                                      fs::remove(open);
                                      throw std::runtime_error("the follow-up failed");
                                    }),
               std::runtime_error);
  ASSERT_EQ(p.result()->book, nullptr);
  EXPECT_FALSE(p.copy_keeps_workbook());

  excel_io::WorkCopy work = p.work_copy();
  EXPECT_TRUE(work.rebuilt());
  const fs::path copy = recovery::write(recovery::target(1), work, "dressed.pelantro.xlsx", open, std::nullopt);
  const auto note = recovery::read(fs::path(copy).replace_extension(".json"));
  ASSERT_TRUE(note);
  EXPECT_TRUE(note->rebuilt);

  const fs::path other = dir / "other.pelantro.xlsx";
  p.save_copy_as(other);
  EXPECT_EQ(p.path(), std::optional<fs::path>(other));
  const nlohmann::json after = dressed_fixture::dump(other);
  EXPECT_EQ(after["Teachers!B2.value"], dressed_fixture::RENAMED);
  EXPECT_FALSE(after.contains("My notes!B1.value"));
}

}  // namespace dressed_test
}  // namespace core::project
