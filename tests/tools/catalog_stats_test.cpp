// pelantro-dev catalog-stats and the assign_teachers edit, against what openpyxl reads and counts.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/workbook/excel_io.hpp"

#include "tests/tools/school_plan.hpp"

namespace dev_catalog_stats_test {

using school_plan::Json;
using school_plan::add_row;
using school_plan::dev_json;
using test_support::TempDir;

// Drops the first class of 6.B and of 5.C (so both have free periods), saves the copy, and counts
// the plan of the copy from its rows alone.
const char* const COUNT = R"PY(
import sys, json, openpyxl
source, copy = sys.argv[1:3]
wb = openpyxl.load_workbook(source)
ws = wb["Class plan"]
for section in ["6.B", "5.C"]:
    ws.delete_rows(next(r for r in range(2, ws.max_row + 1) if ws.cell(r, 2).value == section))
wb.save(copy)
col = {c.value: i for i, c in enumerate(ws[1])}
load, subjects, sections = {}, {}, {}
def add(counts, key, n):
    counts[key] = counts.get(key, 0) + n
for r in ws.iter_rows(min_row=2, values_only=True):
    if r[0] is None:
        continue
    n, split = r[col["Periods per week"]], r[col["Split in two groups"]] == "Yes"
    for t in [r[col["Teacher ID"]]] + ([r[col["Group 2 teacher ID"]]] if split else []):
        if t and t != "*":
            add(load, t, n)
    own = {r[col["Subject ID"]]}
    if split and r[col["Group 2 subject ID"]]:
        own.add(r[col["Group 2 subject ID"]])
    for s in own:
        if s:
            add(subjects, s, n)
    add(sections, r[col["Section ID"]], n)
days = next(r[1] for r in wb["Settings"].iter_rows(values_only=True) if r[0] == "School days").split(",")
teaching = sum(1 for r in wb["Periods"].iter_rows(min_row=2, values_only=True) if r[0] and r[5] == "No")
slots = len(days) * teaching
free = [[s, slots - sections[s]] for (s, *_) in wb["Sections"].iter_rows(min_row=2, values_only=True)
        if s and sections.get(s, 0) and slots > sections[s]]
print(json.dumps({"teacher_load": load, "subject_periods": subjects, "section_periods": sections, "free": free}))
)PY";

TEST(DevCatalogStats, CountsAgreeWithTheLessonsSheet) {
  TempDir dir;
  const std::string s2 = (dir / "s2.xlsx").string(), copy = (dir / "copy.xlsx").string();
  ASSERT_EQ(test_support::run_dev({"project", "--demo", "intermediate", "--save-as", s2}).status, 0);
  const auto counted = test_support::run_python(COUNT, {s2, copy});
  ASSERT_EQ(counted.status, 0) << counted.err;
  const Json expected = Json::parse(counted.out);
  const Json stats = dev_json({"catalog-stats", copy});
  for (const char* key : {"teacher_load", "subject_periods", "section_periods"})
    EXPECT_EQ(stats[key], expected[key]) << key;
  const auto ordered = nlohmann::ordered_json::parse(test_support::run_dev({"catalog-stats", copy}).out);
  Json free = Json::array();
  for (const auto& [section, n] : ordered["free_periods"].items()) free.push_back({section, n});
  EXPECT_EQ(free, expected["free"]);  // in the order of the sections sheet
  EXPECT_EQ(expected["free"].size(), 2u);
  EXPECT_EQ(stats["pending"], Json::array());
  EXPECT_EQ(stats["room_occupancy"].size(), 12u);
  EXPECT_EQ(stats["room_occupancy"].begin()->at("placed"), false);  // no stored timetable: the plan

  const Json asked = dev_json({"catalog-stats", copy, "--resolve", " mat_math ", "--uses", "MAT_ART", "--slots",
                               "teachers", "DOC_CHEPE"});
  EXPECT_EQ(asked["resolve"], Json::parse(R"({"written": " mat_math ", "subject_id": "MAT_MATH", "problem": null,
                                               "candidates": []})"));
  EXPECT_EQ(asked["slots"], Json::array());
  bool split_use = false;
  for (const auto& use : asked["uses"]) split_use = split_use || use["teacher_ids"] == Json::parse(R"(["DOC_CHEPE"])");
  EXPECT_TRUE(split_use);  // the second group's subject of a split lesson, with only its aux teacher
}

// Writes the lessons sheet row of `id` (row > 3) with `cells` added.
void lesson(Json& plan, int row, const char* id, const char* section, const char* subject, const char* teacher,
            int periods, int length, Json extra = Json::object()) {
  Json cells = {{"lesson_id", id},         {"section_id", section}, {"subject_id", subject}, {"teacher_id", teacher},
                {"weekly_periods", periods}, {"block_length", length}, {"is_split", "No"}};
  cells.update(extra);
  add_row(plan, "lessons", row, std::move(cells));
}

const char* const READ = R"PY(
import sys, json, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
rows = {}
for key in sys.argv[2:]:
    ws = wb[key]
    rows[key] = [[c for c in r] for r in ws.iter_rows(min_row=4, values_only=True) if r[0]]
print(json.dumps(rows))
)PY";

TEST(DevCatalogStats, AssignTeachersWritesEveryPendingClassOfThePair) {
  TempDir dir;
  Json plan = school_plan::vocabulary_plan();
  for (int p = 1; p <= 6; ++p)
    add_row(plan, "periods", 3 + p,
            {{"period_id", "P" + std::to_string(p)}, {"order", p}, {"label", "Period " + std::to_string(p)},
             {"start_time", "0" + std::to_string(p) + ":00"}, {"end_time", "0" + std::to_string(p) + ":45"},
             {"is_break", "No"}, {"applies_to", "All levels"}});
  add_row(plan, "subjects", 4, {{"subject_id", "MAT"}, {"name", "Mathematics"}, {"abbreviation", "MA"}});
  add_row(plan, "subjects", 5, {{"subject_id", "ART"}, {"name", "Art"}, {"abbreviation", "AR"}});
  // The homeroom takes both groups of a split lesson at a time.
  add_row(plan, "rooms", 4, {{"room_id", "R1"}, {"name", "Room 1"}, {"abbreviation", "R1"}, {"type", "Standard"},
                             {"simultaneous_groups", 2}});
  for (const char* id : {"1A", "1B"})
    add_row(plan, "sections", id[1] == 'A' ? 4 : 5,
            {{"section_id", id}, {"level", "Primary"}, {"grade_name", "First"}, {"section", id}, {"homeroom_id", "R1"}});
  add_row(plan, "teachers", 4, {{"teacher_id", "T1"}, {"name", "Ana"}, {"abbreviation", "AN"}, {"subjects_taught", "MAT"}});
  add_row(plan, "teachers", 5, {{"teacher_id", "T3"}, {"name", "Cid"}, {"abbreviation", "CI"}, {"subjects_taught", "ar"}});
  add_row(plan, "teachers", 6,
          {{"teacher_id", "T5"}, {"name", "Eve"}, {"abbreviation", "EV"}, {"subjects_taught", "mat, MAT, Xyz"}});
  add_row(plan, "teachers", 7, {{"teacher_id", "T4"}, {"name", "Dan"}, {"abbreviation", "DA"}, {"subjects_taught", "ART"}});
  lesson(plan, 4, "L1", "1A", "MAT", "*", 3, 1);
  lesson(plan, 5, "L2", "1A", "MAT", "*", 2, 2);  // the same class's doubles row
  lesson(plan, 6, "L3", "1A", "ART", "T4", 2, 1, {{"is_split", "Yes"}, {"aux_teacher_id", "*"}, {"aux_subject_id", "MAT"}});
  lesson(plan, 7, "L4", "1B", "ART", "T3", 2, 1, {{"is_split", "Yes"}});  // a second group without a teacher
  const std::string wb = school_plan::make_workbook(dir, plan).string();

  // Entries resolved on reading: the repeat after resolving dropped, the unknown entry kept as written.
  EXPECT_EQ(core::excel_io::load_workbook(wb).data.teachers[2]->subjects_taught,
            (std::vector<std::string>{"MAT", "Xyz"}));

  const Json stats = dev_json({"catalog-stats", wb});
  EXPECT_EQ(stats["pending"].size(), 2u);  // L1 with L2, and L3's second group; never L4's
  ASSERT_EQ(stats["proposals"].size(), 1u);
  EXPECT_EQ(stats["proposals"][0], Json::parse(R"({"section": "1A", "subject": "MAT", "periods": 7, "teacher": "T1",
                                                   "reason": "", "candidates": ["T1", "T5"]})"));

  EXPECT_EQ(dev_json({"catalog-edits", wb, "assign_teachers", R"({"1A|MAT": "*"})"})["edits"], Json::array());
  EXPECT_EQ(dev_json({"catalog-edits", wb, "assign_teachers", R"({"1B|ART": "T1", "1A|MAT": ""})"})["edits"],
            Json::array());

  // L3's first group's teacher cannot take its second group too: the whole choice is refused.
  const auto refused = test_support::run_dev({"catalog-edits", wb, "assign_teachers", R"({"1A|MAT": "T4"})"});
  ASSERT_NE(refused.status, 0) << refused.out;
  EXPECT_EQ(Json::parse(refused.err)["error"], "classes.error.same_teacher") << refused.err;

  const std::string out = (dir / "out.xlsx").string();
  // A teacher the dialog does not offer for the pair (Cid teaches only art) is refused, as the window refuses it.
  const auto not_offered = test_support::run_dev({"catalog-apply", wb, out, "assign_teachers", R"({"1A|MAT": "T3"})"});
  EXPECT_EQ(not_offered.status, 1);
  EXPECT_NE(not_offered.err.find("T3 is not offered for 1A in MAT"), std::string::npos) << not_offered.err;
  EXPECT_FALSE(std::filesystem::exists(out));
  dev_json({"catalog-apply", wb, out, "assign_teachers", R"({"1A|MAT": "T5"})"});
  const std::string lessons = plan["sheets"]["lessons"]["title"], teachers = plan["sheets"]["teachers"]["title"];
  const auto read = test_support::run_python(READ, {out, lessons, teachers});
  ASSERT_EQ(read.status, 0) << read.err;
  const Json rows = Json::parse(read.out);
  // Lessons: id, section, subject, teacher (4th), ..., aux teacher (10th).
  EXPECT_EQ(rows[lessons][0][3], "T5");
  EXPECT_EQ(rows[lessons][1][3], "T5");
  EXPECT_EQ(rows[lessons][2][3], "T4");
  EXPECT_EQ(rows[lessons][2][9], "T5");
  EXPECT_EQ(rows[lessons][3][9], nullptr);
  EXPECT_EQ(dev_json({"catalog-stats", out})["pending"], Json::array());
}

}  // namespace dev_catalog_stats_test
