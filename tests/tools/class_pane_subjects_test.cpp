// pelantro-dev class-pane on the subjects screen, against what openpyxl reads and counts.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "tests/tools/school_plan.hpp"

// A named namespace: the batched build joins test files whose helpers would meet.
namespace class_pane_subjects_test {

using school_plan::Json;
using school_plan::dev_json;
using test_support::TempDir;

// Adds a subject that no lesson uses (the copy), then counts, per subject: the weekly periods of the lessons whose subject it is or, for a split lesson, whose
// second group's subject it is (counted once when both groups share it); the subjects that are no
// lesson's subject; and the subject ids in sheet order.
const char* const SUMS = R"PY(
import sys, json, openpyxl
source, copy = sys.argv[1:3]
wb = openpyxl.load_workbook(source)
subjects_sheet = wb["Subjects"]
subjects_sheet.append(["ZZ_IDLE", "Idle subject", "Id"])
wb.save(copy)
ws = wb["Class plan"]
col = {c.value: i for i, c in enumerate(ws[1])}
subjects = [r[0] for r in wb["Subjects"].iter_rows(min_row=2, values_only=True) if r[0]]
sums, used = {}, set()
for r in ws.iter_rows(min_row=2, values_only=True):
    if r[0] is None:
        continue
    own = r[col["Subject ID"]]
    used.add(own)
    names = {own}
    if r[col["Split in two groups"]] == "Yes" and r[col["Group 2 subject ID"]]:
        names.add(r[col["Group 2 subject ID"]])
    for name in names:
        sums[name] = sums.get(name, 0) + r[col["Periods per week"]]
print(json.dumps({"sums": sums, "unused": sum(1 for s in subjects if s not in used), "subjects": subjects}))
)PY";

long long first_number(const std::string& text) {
  std::smatch m;
  EXPECT_TRUE(std::regex_search(text, m, std::regex("[0-9]+"))) << text;
  return m.empty() ? -1 : std::stoll(m.str());
}

TEST(DevClassPane, SubjectsPeriodsAndUnusedCheckAgreeWithTheClassPlan) {
  TempDir dir;
  const std::string demo = (dir / "demo.xlsx").string(), copy = (dir / "copy.xlsx").string();
  ASSERT_EQ(test_support::run_dev({"project", "--demo", "intermediate", "--save-copy", demo}).status, 0);
  const auto counted = test_support::run_python(SUMS, {demo, copy});
  ASSERT_EQ(counted.status, 0) << counted.err;
  const Json expected = Json::parse(counted.out);
  const std::string first = expected["subjects"][0];

  ASSERT_GE(expected["unused"].get<long long>(), 1);
  const Json pane = dev_json({"class-pane", copy, "subjects", "--select", first});
  ASSERT_EQ(pane["roster"].size(), expected["subjects"].size());
  for (const auto& row : pane["roster"]) {
    const std::string id = row["id"];
    ASSERT_EQ(row["cells"].size(), 5u);
    EXPECT_EQ(row["cells"][0], id);
    EXPECT_EQ(std::stoll(row["cells"][4].get<std::string>()), expected["sums"].value(id, 0)) << id;
  }
  ASSERT_EQ(pane["checks"].size(), 2u);
  EXPECT_EQ(first_number(pane["checks"][0]["text"]), static_cast<long long>(expected["subjects"].size()));
  EXPECT_EQ(first_number(pane["checks"][1]["text"]), expected["unused"].get<long long>());
  EXPECT_EQ(pane["checks"][1]["ok"], expected["unused"] == 0);

  // The selected subject's centre: enabled, class rows ticked, the demand line's three levels.
  const Json& center = pane["center"];
  EXPECT_EQ(center["enabled"], true);
  ASSERT_FALSE(center["rows"].empty());
  EXPECT_EQ(center["demand"].size(), expected["sums"].contains(first) ? 3u : 1u);
  for (const auto& row : center["rows"])
    if (!row["key"].get<std::string>().starts_with("teacher:")) {
      EXPECT_EQ(row["state"], "on") << row;
    }
}

}  // namespace class_pane_subjects_test
