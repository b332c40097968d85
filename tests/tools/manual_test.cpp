#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/core/project_fixture.hpp"
#include "tests/support/support.hpp"

namespace manual_test {

using json = nlohmann::ordered_json;

class ManualCommand : public ::testing::Test {
 protected:
  json run(std::vector<std::string> args) {
    args.insert(args.begin(), {"manual", path.string()});
    const auto r = test_support::run_dev(args);
    EXPECT_EQ(r.status, 0) << r.err;
    return json::parse(r.out);
  }
  test_support::TempDir dir;
  test_support::ScopedEnv data_dir{"PELANTRO_DATA_DIR", (dir.path() / "data").string()};
  std::filesystem::path path = project_fixture::write_lab_school(dir.path() / "school.pelantro.xlsx");
};

TEST_F(ManualCommand, ListsTheDropTargetsOfABlockAndLeavesTheTimetableAsItWas) {
  const json out = run({"--targets", "L1#1"});
  ASSERT_EQ(out["targets"].size(), 6u);
  std::vector<std::string> kinds;
  for (const auto& t : out["targets"]) kinds.push_back(t["day"].get<std::string>() + "/" + t["period"].get<std::string>() +
                                                       " " + t["kind"].get<std::string>());
  // L2#1 and L1#2 could each take L1#1's slot: exchanges. Tuesday doubles L1 up on one day; at P3
  // it also leaves the class a free period, over the school's limit of none.
  EXPECT_EQ(kinds, (std::vector<std::string>{"mon/P1 origin", "mon/P2 swap", "mon/P3 valid", "tue/P1 swap",
                                             "tue/P2 worse", "tue/P3 worse"}));
  EXPECT_EQ(out["targets"][1]["other"], "L2#1");
  EXPECT_EQ(out["targets"][3]["other"], "L1#2");
  EXPECT_EQ(out["targets"][4]["reasons"], json::array({"same_day"}));
  // The free period over the limit is the section's, and told as the section's.
  EXPECT_EQ(out["targets"][5]["reasons"], json::array({"section_gap_conflict", "same_day"}));
  EXPECT_EQ(out["state_unchanged"], true);
  EXPECT_TRUE(out["notifications"].empty());
}

TEST_F(ManualCommand, DropsPinsUndoesAndSaves) {
  json out = run({"--drop", "L2#1@tue/P3", "--pin", "L2#1", "--unassign", "L2#1", "--undo", "1", "--save"});
  ASSERT_EQ(out["edits"].size(), 3u);
  EXPECT_EQ(out["edits"][0]["action"]["kind"], "move");
  EXPECT_EQ(out["edits"][1]["action"]["kind"], "pin");
  EXPECT_EQ(out["edits"][2]["action"], nullptr);  // a pinned block cannot be taken off
  EXPECT_EQ(out["undone"][0]["kind"], "pin");
  EXPECT_EQ(out["dirty"], false);
  // The saved workbook holds the moved block, unpinned again by the undo.
  out = run({});
  EXPECT_EQ(out["placements"].back(),
            json({{"block", "L2#1"}, {"day", "tue"}, {"period", "P3"}, {"room", "R2"}, {"pinned", false},
                  {"origin", "manual"}}));
}

}  // namespace manual_test
