// pelantro-dev project: a workbook opened, solved and saved through the project document, checked
// from outside with openpyxl and Python's own arithmetic.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/core/project_fixture.hpp"
#include "tests/support/support.hpp"

namespace dev_project_test {

using Json = nlohmann::json;
using test_support::TempDir;

Json dev_json(const std::vector<std::string>& args) {
  const auto r = test_support::run_dev(args);
  EXPECT_EQ(r.status, 0) << r.err;
  return r.status == 0 ? Json::parse(r.out) : Json();
}

TEST(DevProjectSlow, OpensSolvesAndSavesAWorkbook) {
  TempDir dir;
  test_support::ScopedEnv data("PELANTRO_DATA_DIR", (dir / "data").string());
  const auto path = project_fixture::write_school(dir / "school.pelantro.xlsx");

  const Json opened = dev_json({"project", path.string(), "--print", "print_logo=off"});
  EXPECT_EQ(opened["timetable_status"], "none");
  EXPECT_EQ(opened["dirty"], true);
  EXPECT_EQ(opened["activity"][0]["key"], "activity.file_loaded");
  EXPECT_EQ(opened["notifications"],
            Json::parse(R"([["activity","audit","data","dirty","file","meta","solution"],["dirty","meta"]])"));

  const Json solved = dev_json({"project", path.string(), "--solve", "--seed", "11", "--save"});
  ASSERT_FALSE(solved.is_null());
  EXPECT_EQ(solved["dirty"], false);
  EXPECT_EQ(solved["timetable_status"], "current");
  EXPECT_EQ(solved["placed_blocks"], 3);
  EXPECT_EQ(solved["meta"]["seed"], 11);
  EXPECT_EQ(solved["run"]["fingerprint"], solved["run_fingerprint"]);
  // The audit before the run finds nothing changed; the save reads back the school held in memory,
  // so it tells only of the meta and the state.
  const Json expected_notifications = Json::parse(R"([
    ["activity","audit","data","dirty","file","meta","solution"],
    ["audit_kept"],
    ["solver"],
    ["activity","audit","dirty","meta","solution"],
    ["solver"],
    ["activity","dirty","meta","saved"]])");
  EXPECT_EQ(solved["notifications"], expected_notifications);

  // The file holds the solved grid, the seed and the quality as Python rounds it; the run
  // fingerprint is the first 8 digits of SHA-256 over the inputs written as a Python tuple.
  const auto hash = dev_json({"hash", path.string()});
  const auto checked = test_support::run_python(R"PY(
import sys, json, hashlib, openpyxl
state = json.loads(sys.argv[2])
wb = openpyxl.load_workbook(sys.argv[1])
meta = {r[0]: r[1] for r in wb["_PELANTRO_META"].iter_rows(min_row=2, values_only=True)}
assert str(meta["seed"]) == "11", meta["seed"]
assert float(meta["quality_score"]) == round(state["quality"], 1), (meta["quality_score"], state["quality"])
grid = [r for r in wb["_PELANTRO_SOLVED_GRID"].iter_rows(min_row=2, values_only=True) if r[0]]
assert sorted(r[0] for r in grid) == ["L1#1", "L1#2", "L2#1"], grid
# The template's limits: 6 periods and 1 gap a day, no run limit, no section gaps; 3 attempts.
inputs = (sys.argv[3], [("soft_01", 85), ("soft_02", 90), ("soft_03", 60), ("soft_04", 75)], 6, 1, 3, None, 0)
assert hashlib.sha256(repr(inputs).encode()).hexdigest()[:8] == state["run_fingerprint"], repr(inputs)
print("ok")
)PY",
                                                {path.string(), solved.dump(), hash["input_hash"].get<std::string>()});
  EXPECT_EQ(checked.status, 0) << checked.err;
  EXPECT_EQ(checked.out, "ok\n");

  // The saved workbook opens as it was saved.
  const Json reopened = dev_json({"project", path.string()});
  EXPECT_EQ(reopened["timetable_status"], "current");
  EXPECT_EQ(reopened["embedded_status"], "fresh");
  EXPECT_EQ(reopened["meta"]["quality_score"], solved["meta"]["quality_score"]);
}

TEST(DevProjectSlow, RefusesToSaveADemoInPlaceAndSavesItUnderAnotherName) {
  TempDir dir;
  test_support::ScopedEnv data("PELANTRO_DATA_DIR", (dir / "data").string());
  const auto refused = test_support::run_dev({"project", "--demo", "basic", "--save"});
  EXPECT_EQ(refused.status, 1);

  const auto target = dir / "mine.pelantro.xlsx";
  const Json saved = dev_json({"project", "--demo", "basic", "--save-as", target.string()});
  EXPECT_EQ(saved["demo"], nullptr);
  EXPECT_EQ(saved["path"], target.string());
  // Saved under another name, the school read back unchanged: the file, the meta and the state.
  EXPECT_EQ(saved["notifications"].back(),
            Json::parse(R"(["activity","dirty","file","meta","saved"])"));
  EXPECT_EQ(dev_json({"project", target.string()})["demo"], nullptr);
}

namespace fs = std::filesystem;

// Every file and folder under `dir` whose name begins with a dot: what a write left behind.
std::vector<std::string> hidden_under(const fs::path& dir) {
  std::vector<std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (e.path().filename().string().front() == '.') out.push_back(e.path().string());
  return out;
}

// The backups' file names in the data folder given to the tool.
std::vector<std::string> backups_in(const fs::path& data) {
  std::vector<std::string> out;
  if (fs::exists(data / "backups"))
    for (const auto& e : fs::directory_iterator(data / "backups")) out.push_back(e.path().filename().string());
  return out;
}

bool logo_printed(const fs::path& path) {
  const Json state = dev_json({"project", path.string()});
  return state.is_null() || state["meta"]["print_options"]["print_logo"].get<bool>();
}

// A workbook reached through a symbolic link is saved into the file the link leads to: the link
// stays, the file takes the save, its backups are named after it and no temporary file is left;
// the same for a save under another name onto a link, and onto a link whose file is not there yet.
TEST(DevProjectSlow, SavesThroughASymbolicLinkIntoItsFile) {
  TempDir dir;
  const fs::path data = dir / "data";
  test_support::ScopedEnv data_env("PELANTRO_DATA_DIR", data.string());
  const fs::path real = project_fixture::write_school(dir / "real" / "school.pelantro.xlsx");
  fs::create_symlink("real/school.pelantro.xlsx", dir / "link.pelantro.xlsx");

  const Json saved = dev_json({"project", (dir / "link.pelantro.xlsx").string(), "--print", "print_logo=off", "--save"});
  ASSERT_FALSE(saved.is_null());
  EXPECT_EQ(saved["dirty"], false);
  EXPECT_EQ(saved["path"], (dir / "link.pelantro.xlsx").string());
  EXPECT_EQ(fs::read_symlink(dir / "link.pelantro.xlsx"), "real/school.pelantro.xlsx");
  EXPECT_FALSE(logo_printed(real)) << "the link's file did not take the save";
  const auto first = backups_in(data);
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0].rfind("school_", 0), 0u) << first[0];

  // Save as onto a link to another workbook, and onto a link whose file does not exist yet.
  const fs::path plan = project_fixture::write_school(dir / "real" / "plan.pelantro.xlsx");
  fs::create_symlink(plan, dir / "plan.pelantro.xlsx");
  fs::create_symlink("real/new.pelantro.xlsx", dir / "new.pelantro.xlsx");
  for (const char* name : {"plan.pelantro.xlsx", "new.pelantro.xlsx"}) {
    SCOPED_TRACE(name);
    const fs::path link = dir / name;
    const fs::path target = fs::read_symlink(link).is_absolute() ? fs::read_symlink(link) : dir / fs::read_symlink(link);
    const Json as = dev_json({"project", real.string(), "--print", "print_logo=off", "--save-as", link.string()});
    ASSERT_FALSE(as.is_null());
    EXPECT_EQ(as["path"], link.string());
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_FALSE(logo_printed(target));
  }
  EXPECT_EQ(fs::read_symlink(dir / "plan.pelantro.xlsx"), plan);
  EXPECT_EQ(fs::read_symlink(dir / "new.pelantro.xlsx"), "real/new.pelantro.xlsx");
  // The plan's old version went to the backups under its own name; the new file had none.
  std::vector<std::string> backups = backups_in(data);
  std::sort(backups.begin(), backups.end());
  ASSERT_EQ(backups.size(), 2u);
  EXPECT_EQ(backups[0].rfind("plan_", 0), 0u) << backups[0];
  EXPECT_EQ(backups[1], first[0]);
  EXPECT_EQ(hidden_under(dir.path()), std::vector<std::string>{});
}

// Saving under the open workbook's own name, however the path is spelt or reached, is a save in
// place: no error, the change written, the document unchanged but for being saved.
TEST(DevProjectSlow, SavingAsTheOpenWorkbookSavesItInPlace) {
  TempDir dir;
  test_support::ScopedEnv data_env("PELANTRO_DATA_DIR", (dir / "data").string());
  const fs::path path = project_fixture::write_school(dir / "school.pelantro.xlsx");
  fs::create_symlink("school.pelantro.xlsx", dir / "link.pelantro.xlsx");
  bool logo = true;
  for (const fs::path& same : {path, dir / "." / "school.pelantro.xlsx", dir / "link.pelantro.xlsx"}) {
    SCOPED_TRACE(same.string());
    logo = !logo;
    const Json as = dev_json({"project", path.string(), "--print", logo ? "print_logo=on" : "print_logo=off",
                              "--save-as", same.string()});
    ASSERT_FALSE(as.is_null());
    EXPECT_EQ(as["dirty"], false);
    EXPECT_EQ(as["path"], path.string()) << "the document stays at the file it opened";
    EXPECT_EQ(as["notifications"].back(), Json::parse(R"(["activity","dirty","meta","saved"])"));
    EXPECT_EQ(logo_printed(path), logo);
  }
  EXPECT_TRUE(fs::is_symlink(dir / "link.pelantro.xlsx"));
  EXPECT_EQ(backups_in(dir / "data").size(), 3u);
}

}  // namespace dev_project_test
