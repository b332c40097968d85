// pelantro-dev guide: the guide's checks and stored progress over real workbooks written and read
// by openpyxl.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/support/support.hpp"

namespace dev_guide_test {
namespace {

using Json = nlohmann::json;
using test_support::TempDir;

// On a failed run the result is null and the test goes on, so callers that depend on the content
// check for null themselves.
Json dev_json(const std::vector<std::string>& args) {
  const auto r = test_support::run_dev(args);
  EXPECT_EQ(r.status, 0) << r.err;
  return r.status == 0 ? Json::parse(r.out) : Json();
}

// A failed Python assert or exception ends the script with a non-zero status, which is reported
// here with its traceback. The ASSERT leaves this helper only; the calling test continues.
void python(const char* script, const std::vector<std::string>& args) {
  const auto r = test_support::run_python(script, args);
  ASSERT_EQ(r.status, 0) << r.err;
}

TEST(DevGuide, ChecksTheSchoolAndItsTeachersInAWorkbook) {
  TempDir dir;
  // Keeps the tool's data folder inside the temporary one, away from the data of whoever runs the
  // tests.
  test_support::ScopedEnv data("PELANTRO_DATA_DIR", (dir / "data").string());
  const std::string wb = (dir / "school.pelantro.xlsx").string();
  ASSERT_EQ(test_support::run_dev({"template", wb}).status, 0);
  // The script replaces the school name with two spaces and adds four teachers below the last
  // filled row of the sheet, each with its id as abbreviation. It finds both places by content, so
  // added template rows do not break it.
  python(R"PY(
import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
settings = wb["Settings"]
row = next(r[0].row for r in settings.iter_rows(min_row=2) if r[0].value == "School name")
settings.cell(row=row, column=2, value="  ")
ws = wb["Teachers"]
last = max(r[0].row for r in ws.iter_rows(min_row=1) if r[0].value)
for i, (tid, name) in enumerate([("T1", "Zoe"), ("T2", "Ana"), ("T3", "Mia"), ("T4", "Bea")]):
    ws.cell(row=last + 1 + i, column=1, value=tid)
    ws.cell(row=last + 1 + i, column=2, value=name)
    ws.cell(row=last + 1 + i, column=3, value=tid)
wb.save(sys.argv[1])
)PY",
         {wb});

  // A name of nothing but spaces counts as missing, and it is the only thing this step lacks.
  const Json school = dev_json({"guide", "check", wb, "school"});
  EXPECT_EQ(school["ready"], false);
  EXPECT_EQ(school["done"], false);
  EXPECT_EQ(school["missing"], Json::parse(R"([{"key": "guide.missing.school_name", "params": {}}])"));

  // Teachers without subjects give a note, which does not keep the step from being ready. The note
  // names the first three in sheet order, not by alphabet, and counts the rest: 4 - 3 = 1 more.
  const Json teachers = dev_json({"guide", "check", wb, "teachers"});
  EXPECT_EQ(teachers["ready"], true);
  EXPECT_EQ(teachers["missing"], Json::array());
  EXPECT_EQ(teachers["notes"], Json::parse(R"([{"key": "guide.note.no_subjects_more",
                                                "params": {"names": "Zoe, Ana, Mia", "count": 4, "more": 1}}])"));

  const Json counted = dev_json({"guide", "counts", wb});
  EXPECT_EQ(counted["teachers"], 4);
  // The size is checked as well, so adding or dropping a count must be matched here.
  EXPECT_EQ(counted.size(), 5u);

  // The flags of the record given decide the excel steps; passed steps decide "review".
  EXPECT_EQ(dev_json({"guide", "check", wb, "download", "--mode", "excel"})["ready"], false);
  // Same workbook and step as the line before; the flag alone turns ready from false to true.
  EXPECT_EQ(dev_json({"guide", "check", wb, "download", "--mode", "excel", "--flags", "has_filled"})["ready"], true);
  const Json review = dev_json({"guide", "check", wb, "review", "--mode", "excel", "--passed", "school,review"});
  EXPECT_EQ(review["ready"], true);
  EXPECT_EQ(review["done"], true);
}

TEST(DevGuide, ReadsAndKeepsTheProgressStoredInTheMetaSheet) {
  TempDir dir;
  test_support::ScopedEnv data("PELANTRO_DATA_DIR", (dir / "data").string());
  const std::string wb = (dir / "school.pelantro.xlsx").string();
  const std::string out = (dir / "out.pelantro.xlsx").string();
  ASSERT_EQ(test_support::run_dev({"template", wb}).status, 0);
  // A new template holds no guide rows, and that reads as null rather than as an empty record.
  EXPECT_EQ(dev_json({"guide", "record", wb}), Json(nullptr));

  // Writes deliberately untidy values into the hidden sheet: spaces around the mode, an empty and
  // an unknown flag, and passed steps out of order with an unknown one among them.
  python(R"PY(
import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb["_PELANTRO_META"]
assert ws.sheet_state == "hidden"
for key, value in [("guide_mode", " excel "), ("guide_step", "subjects"),
                   ("guide_flags", "imported,,x, downloaded"), ("guide_passed", "review,school,bogus")]:
    ws.append([key, value])
wb.save(sys.argv[1])
)PY",
         {wb});
  // Reading tidies the values: the mode is trimmed, empty and unknown entries drop out, and flags
  // and passed steps come in a fixed order whatever the stored one. The stored step "subjects"
  // comes back as "school" in this mode.
  EXPECT_EQ(dev_json({"guide", "record", wb}),
            Json::parse(R"({"mode": "excel", "step": "school", "flags": ["downloaded", "imported"],
                            "passed": ["school", "review"]})"));

  // Changes the step alone and saves to a second file. The script below then reads the raw cells
  // there.
  const Json saved = dev_json({"project", wb, "--guide", "guide_step=import", "--save-as", out});
  ASSERT_FALSE(saved.is_null());
  EXPECT_EQ(saved["meta"]["guide"]["guide_step"], "import");
  // The tidying belongs to reading only: the flags and passed steps that were not changed must
  // keep their stored text, unknown entries included. For the mode, surrounding spaces may be kept
  // or lost.
  python(R"PY(
import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
meta = {r[0]: r[1] for r in wb["_PELANTRO_META"].iter_rows(min_row=2, values_only=True) if r[0]}
guide = {k: v for k, v in meta.items() if k.startswith("guide_")}
assert set(guide) == {"guide_mode", "guide_step", "guide_flags", "guide_passed"}, guide
assert guide["guide_mode"].strip() == "excel", guide
assert guide["guide_step"] == "import", guide
assert guide["guide_flags"] == "imported,,x, downloaded", guide
assert guide["guide_passed"] == "review,school,bogus", guide
)PY",
         {out});
  // Read through the tool again, the new file shows the changed step and the same tidied values as
  // before.
  EXPECT_EQ(dev_json({"guide", "record", out}),
            Json::parse(R"({"mode": "excel", "step": "import", "flags": ["downloaded", "imported"],
                            "passed": ["school", "review"]})"));
}

}  // namespace
}  // namespace dev_guide_test
