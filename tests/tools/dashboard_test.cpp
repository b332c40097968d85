// pelantro-dev dashboard: the figure cards' counts against openpyxl, the log of an opened and a
// solved demo, and the texts in both shipped languages.
#include <gtest/gtest.h>

#include <string>

#include "tests/tools/school_plan.hpp"

namespace dev_dashboard_test {

using school_plan::Json;
using school_plan::dev_json;
using test_support::TempDir;

// Counts the figures straight from the saved book. A teacher has lessons when a class plan row
// names them as first or second-group teacher; idle is the rest of the Teachers sheet. A row
// without a teacher adds an empty id to the set, which matches nobody because blank ids are left
// out of the teacher list. Levels are kept as [level, count] pairs in order of first appearance,
// so the dashboard must list them in that order too.
const char* const COUNT = R"PY(
import sys, json, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
plan = wb["Class plan"]
col = {c.value: i for i, c in enumerate(plan[1])}
used = set()
for r in plan.iter_rows(min_row=2, values_only=True):
    if r[0] is None:
        continue
    used.add(r[col["Teacher ID"]] or "")
    if r[col["Group 2 teacher ID"]]:
        used.add(r[col["Group 2 teacher ID"]])
teachers = [r[0] for r in wb["Teachers"].iter_rows(min_row=2, values_only=True) if r[0]]
values = {"Pre-primary": "preprimary", "Primary": "primary", "Lower secondary": "lower_secondary",
          "Upper secondary": "upper_secondary"}
levels = []
for r in wb["Sections"].iter_rows(min_row=2, values_only=True):
    if not r[0]:
        continue
    level = values[r[1]]
    for item in levels:
        if item[0] == level:
            item[1] += 1
            break
    else:
        levels.append([level, 1])
with_lessons = sum(1 for t in teachers if t in used)
print(json.dumps({"teachers_with_lessons": with_lessons, "idle": len(teachers) - with_lessons,
                  "sections_by_level": levels}))
)PY";

TEST(DevDashboard, FigureCountsAgreeWithTheSavedDemo) {
  TempDir dir;
  const std::string copy = (dir / "advanced.xlsx").string();
  ASSERT_EQ(test_support::run_dev({"project", "--demo", "advanced", "--save-copy", copy}).status, 0);
  const auto counted = test_support::run_python(COUNT, {copy});
  ASSERT_EQ(counted.status, 0) << counted.err;
  const Json expected = Json::parse(counted.out);
  const Json shown = dev_json({"dashboard", "--demo", "advanced"});
  EXPECT_EQ(shown["counts"], expected);
  // With a single level, the comparison above would say nothing about grouping or order.
  EXPECT_GT(expected["sections_by_level"].size(), 1u);
  // The saved copy, opened by its path, must give the same counts as the demo opened by its id.
  EXPECT_EQ(dev_json({"dashboard", copy})["counts"], expected);

  // Opened, not solved: the demo line, the audit, the blocks; no quality yet.
  std::vector<std::string> keys;
  for (const auto& line : shown["log"]) keys.push_back(line["key"]);
  EXPECT_EQ(keys, (std::vector<std::string>{"log.active_demo", "log.audit_summary", "log.blocks_placed"}));
  EXPECT_EQ(shown["log"][0]["params"]["name_key"], "demos.advanced.name");
  EXPECT_EQ(shown["kpis"][0]["value"], "Not generated");
  // The third step is already a success while the first card still reads Not generated, so its
  // state does not wait for a solver run.
  EXPECT_EQ(shown["steps"][2]["state"], "success");
  EXPECT_EQ(shown["health"]["centre"]["color"], "text_muted");
  EXPECT_GT(shown["free"]["count"].get<int>(), 0);
  // The rows are a short list of two at most, while the count may be higher.
  EXPECT_LE(shown["free"]["rows"].size(), 2u);
  for (const auto& card : shown["kpis"]) EXPECT_EQ(card["value"].get<std::string>().find('['), std::string::npos);
}

TEST(DevDashboard, SolvedDemoShowsItsTimetableInSpanish) {
  const Json shown = dev_json({"dashboard", "--demo", "basic", "--solve", "--lang", "es"});
  const Json& log = shown["log"];
  // The log is read from its end below; with fewer than two entries the unsigned index size() - 2
  // would wrap round.
  ASSERT_GE(log.size(), 4u);
  EXPECT_EQ(log[log.size() - 1]["key"], "log.quality_score");
  EXPECT_EQ(log[log.size() - 2]["key"], "log.blocks_placed");
  const Json& quality = shown["kpis"][3];
  EXPECT_NE(quality["progress"], nullptr);
  const std::string value = quality["value"];
  EXPECT_EQ(value.substr(value.size() - 2), " %");  // the Spanish percent format
  EXPECT_EQ(shown["health"]["segments"].size(), 3u);
  // Once solved, the step carries two separate actions: link_action to run the solver and action
  // to select the matrix.
  EXPECT_EQ(shown["steps"][2]["link_action"], "run_solver");
  EXPECT_EQ(shown["steps"][2]["action"], "select_matrix");
  EXPECT_EQ(shown["steps"][0]["title"], "Proyecto cargado");
}

}  // namespace dev_dashboard_test
