// The developer tool's school-day edits on a project workbook: applying an edited day with moves,
// and reading and writing per-level recesses, checked in the saved file with openpyxl.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/core/project_fixture.hpp"
#include "tests/support/support.hpp"

namespace schoolday_change_test {

using Json = nlohmann::ordered_json;

// Each test starts from its own copy of the lab school, so what one test applies cannot reach
// another.
class SchoolDayEdits : public ::testing::Test {
 protected:
  Json run(std::vector<std::string> args) {
    args.insert(args.begin(), "schoolday");
    const auto r = test_support::run_dev(args);
    EXPECT_EQ(r.status, 0) << r.err;
    return r.status == 0 ? Json::parse(r.out) : Json(nullptr);
  }
  std::string file(const std::string& name, const Json& value) {
    const auto path = dir.path() / name;
    test_support::write_file(path, value.dump());
    return path.string();
  }
  // The rows of one sheet as lists of cell texts, read with openpyxl.
  Json sheet(const std::filesystem::path& path, const std::string& title) {
    // The query starts at row 2, so the header is not in the result, and wholly empty rows are
    // left out; empty cells become "" so that column positions hold.
    const auto r = test_support::run_python(R"PY(
import json, sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1])[sys.argv[2]]
print(json.dumps([["" if c is None else str(c) for c in row] for row in ws.iter_rows(min_row=2, values_only=True)
                  if any(c is not None for c in row)]))
)PY", {path.string(), title});
    EXPECT_EQ(r.status, 0) << r.err;
    return Json::parse(r.out);
  }
  test_support::TempDir dir;
  test_support::ScopedEnv data_dir{"PELANTRO_DATA_DIR", (dir.path() / "data").string()};
  std::filesystem::path path = project_fixture::write_lab_school(dir.path() / "school.pelantro.xlsx");
};

TEST_F(SchoolDayEdits, ChangeReportsWhatLeavesAndAppliesMoves) {
  // A null with exit status 0 means that nothing would change: the order of the days and the
  // unknown xyz make no difference to the school's week of Monday and Tuesday.
  EXPECT_EQ(run({"change", path.string(), "--days", "tue,mon,xyz"}), Json(nullptr));
  // P2 is left out of the rows, so its row in the workbook has to be deleted and a lesson that
  // cannot stay is shelved. Without --apply this is a report, and the later runs start from the
  // same stored day.
  const Json rows = Json::array({{{"id", "P1"}, {"label", ""}, {"start", "08:00"}, {"end", "08:45"}},
                                 {{"id", "P3"}, {"label", ""}, {"start", "09:30"}, {"end", "10:15"}}});
  Json out = run({"change", path.string(), "--days", "mon,tue", "--rows", file("rows.json", rows)});
  EXPECT_EQ(out["shelved"], Json::array({"L2#1"}));
  EXPECT_EQ(out["grades"], Json::array({"A"}));
  EXPECT_EQ(out["pinned"], Json::array());
  EXPECT_EQ(out["edits"].back()["kind"], "delete_row");

  const auto saved = dir.path() / "moved.pelantro.xlsx";
  out = run({"change", path.string(), "--days", "mon,tue", "--moves",
             file("moves.json", Json::array({Json::array({"primary", "P1", "P3"})})), "--apply", saved.string()});
  ASSERT_TRUE(out.is_null()) << out.dump();  // moves alone write no workbook edit

  // Dropping Tuesday is a real change to the week, so this time the moves are carried out and a
  // file is written. Each move names a level, the old period and the new one.
  out = run({"change", path.string(), "--days", "mon", "--moves",
             file("moves2.json", Json::array({Json::array({"primary", "P1", "P3"})})), "--apply", saved.string()});
  EXPECT_EQ(out["moved"], Json::parse(R"([["L1#1","P1","P3"],["L1#2","P1","P3"]])"));
  const Json grid = sheet(saved, "_PELANTRO_SOLVED_GRID");
  std::vector<std::string> placed;
  for (const auto& r : grid) placed.push_back(r[0].get<std::string>() + " " + r[1].get<std::string>() + " " +
                                              r[2].get<std::string>());
  EXPECT_NE(std::find(placed.begin(), placed.end(), "L1#1 mon P3"), placed.end()) << grid.dump();
}

TEST_F(SchoolDayEdits, RecessesAreWrittenForTheLevelAndReadBack) {
  Json out = run({"recesses", path.string()});
  EXPECT_EQ(out["levels_in_use"], Json::array({"primary"}));
  EXPECT_EQ(out["by_level"], Json::object());
  const auto saved = dir.path() / "recess.pelantro.xlsx";
  out = run({"set-recesses", path.string(), file("wanted.json", Json{{"primary", {"P2"}}}), "--apply", saved.string()});
  // A null result counts as empty too, so this also catches a run that found nothing to change.
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(run({"recesses", saved.string()})["by_level"], Json::parse(R"({"primary":["P2"]})"));
  const Json rows = sheet(saved, "Availability");
  // The tool's own reading above could agree with its own mistake, so the sheet is read with
  // openpyxl as well: one row, with * where a single day would stand.
  ASSERT_EQ(rows.size(), 1u) << rows.dump();
  EXPECT_EQ(rows[0][1], "Primary");
  EXPECT_EQ(rows[0][2], "*");
  EXPECT_EQ(rows[0][3], "P2");
  EXPECT_EQ(rows[0][4], "Break");
}

TEST_F(SchoolDayEdits, ChangeRefusesAWeekTooLarge) {
  // 37 periods of 20 minutes run from 00:00 to 12:20, so each row is valid by itself; what is too
  // large is the week, 37 x 7 = 259 slots.
  Json rows = Json::array();
  for (int i = 0; i < 37; ++i) {
    char start[6], end[6];
    std::snprintf(start, sizeof start, "%02d:%02d", (i * 20) / 60, (i * 20) % 60);
    std::snprintf(end, sizeof end, "%02d:%02d", (i * 20 + 20) / 60, (i * 20 + 20) % 60);
    rows.push_back({{"id", nullptr}, {"label", ""}, {"start", start}, {"end", end}});
  }
  const auto r = test_support::run_dev({"schoolday", "change", path.string(), "--days", "mon,tue,wed,thu,fri,sat,sun",
                                        "--rows", file("big.json", rows)});
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.err.find("slots"), std::string::npos) << r.err;
}

}  // namespace schoolday_change_test
