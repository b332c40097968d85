// pelantro-dev classplan on a workbook a user filled in another program (openpyxl): the class list,
// the queries, the edits of one writer and what that program sees of the saved file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/base/rng.hpp"
#include "core/catalog/class_plan.hpp"
#include "core/project/project.hpp"
#include "core/workbook/excel_io.hpp"
#include "tests/support/split_demo.hpp"
#include "tests/tools/school_plan.hpp"

namespace classplan_test {

using school_plan::Json;
using school_plan::add_row;
using school_plan::dev_json;
using test_support::TempDir;
namespace cp = core::class_plan;

// Drops the lessons sheet's aux teacher, aux subject and notes columns, so it ends at column 11,
// then adds the user's own column 12 with a value and fills a cell.
const char* const NARROW = R"PY(
import sys, openpyxl
from openpyxl.styles import PatternFill
path, title, *drop = sys.argv[1:]
wb = openpyxl.load_workbook(path)
ws = wb[title]
for header in drop:
    column = next(c for c in range(1, ws.max_column + 1) if ws.cell(1, c).value == header)
    ws.delete_cols(column)
ws.cell(1, 12).value = "Comments"
ws.cell(4, 12).value = "keep me"
ws["B4"].fill = PatternFill("solid", fgColor="FFFFF2CC")
wb.save(path)
)PY";

// Prints the sheet as a grid of raw values, null for an empty cell, plus the fill colour of B4.
// The grid counts from zero, so sheet row 4, where the lessons start, is rows[3], and column 13 is
// index 12. Every check on a saved file below depends on that shift by one.
const char* const READ = R"PY(
import sys, json, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb[sys.argv[2]]
rows = [[ws.cell(r, c).value for c in range(1, ws.max_column + 1)] for r in range(1, ws.max_row + 1)]
print(json.dumps({"rows": rows, "fill": ws["B4"].fill.fgColor.rgb}))
)PY";

// The plan is ready on construction, but path and title stay empty until fill has written the
// workbook. The directory is a member so that the file lasts as long as the test's fixture.
struct Fixture {
  TempDir dir;
  Json plan = school_plan::vocabulary_plan();
  std::string path;
  std::string title;

  // The header text comes from the plan's own vocabulary, so no test spells a column title itself.
  // The lookup is on a const Json, which does not insert missing keys: the key must exist in the
  // lessons headers.
  Json header(const char* key) const { return plan["sheets"]["lessons"]["headers"][key]; }
};

// Leaves out the room, the group labels, the second group's teacher and the notes. A split lesson
// made here therefore has a second group without a teacher, which the class list and grade_choices
// checks rely on.
void lesson(Json& plan, int row, const char* id, const char* section, const char* subject, const char* teacher,
            int periods, int length, bool split = false) {
  add_row(plan, "lessons", row,
          {{"lesson_id", id}, {"section_id", section}, {"subject_id", subject}, {"teacher_id", teacher},
           {"weekly_periods", periods}, {"block_length", length}, {"is_split", split ? "Yes" : "No"}});
}

// Subjects MAT, ART; room R1 (both sections' homeroom, two groups at a time); sections 1A, 1B of
// one grade; teachers T1, T2; lessons LEC_001 to LEC_007 on rows 4 to 10.
// With `bad_row`, row 11 holds LEC_008 with a weekly periods cell that builds no lesson.
void fill(Fixture& f, bool narrow, bool bad_row = false) {
  add_row(f.plan, "subjects", 4, {{"subject_id", "MAT"}, {"name", "Mathematics"}, {"abbreviation", "MA"}});
  add_row(f.plan, "subjects", 5, {{"subject_id", "ART"}, {"name", "Art"}, {"abbreviation", "AR"}});
  add_row(f.plan, "rooms", 4, {{"room_id", "R1"}, {"name", "Room 1"}, {"abbreviation", "R1"}, {"type", "Standard"},
                               {"simultaneous_groups", 2}});
  for (int i = 0; i < 2; ++i)
    add_row(f.plan, "sections", 4 + i,
            {{"section_id", i == 0 ? "1A" : "1B"}, {"level", "Primary"}, {"grade_name", "First grade"},
             {"section", i == 0 ? "A" : "B"}, {"homeroom_id", "R1"}});
  // Both teachers are listed for MAT only, although T2 already has ART lessons. Giving ART to T1
  // is what makes later tests report a grant and extend the teacher's subject cell.
  add_row(f.plan, "teachers", 4, {{"teacher_id", "T1"}, {"name", "Ana"}, {"abbreviation", "AN"}, {"subjects_taught", "MAT"}});
  add_row(f.plan, "teachers", 5, {{"teacher_id", "T2"}, {"name", "Ben"}, {"abbreviation", "BE"}, {"subjects_taught", "MAT"}});
  // Two rows of the same section, subject and teacher: 3 single periods here and 4 periods in
  // blocks of 2 below. Together they form one class of 7 periods with 2 doubles.
  lesson(f.plan, 4, "LEC_001", "1A", "MAT", "T1", 3, 1);
  lesson(f.plan, 5, "LEC_002", "1A", "MAT", "T1", 4, 2);
  lesson(f.plan, 6, "LEC_003", "1B", "MAT", "T1", 4, 2);  // the doubles row first
  lesson(f.plan, 7, "LEC_004", "1B", "MAT", "T1", 3, 1);
  // A split row of 3 periods in blocks of 2: it yields one block per group, while the class still
  // reports 3 periods.
  lesson(f.plan, 8, "LEC_005", "1A", "ART", "T2", 3, 2, true);
  lesson(f.plan, 9, "LEC_006", "1A", "ZZZ", "T2", 1, 1);  // a subject not in the list
  lesson(f.plan, 10, "LEC_007", "1B", "ART", "T2", 2, 1);
  // The row is first added as a normal lesson and then its number is replaced by text. This must
  // stay right after the call that adds it, because the change goes to the last row of the plan.
  if (bad_row) {
    lesson(f.plan, 11, "LEC_008", "1B", "ART", "T2", 2, 1);
    f.plan["rows"].back()["cells"]["weekly_periods"] = "many";
  }
  // All rows have to be in the plan by now, since this writes the file. The narrowing below works
  // on the finished file and leaves the plan as it was, so header() still knows the titles of the
  // dropped columns.
  f.path = school_plan::make_workbook(f.dir, f.plan).string();
  f.title = f.plan["sheets"]["lessons"]["title"];
  // The full sheet has 14 columns; dropping three leaves 11, so the user's column lands at 12 and
  // the next free one is 13. The fatal assertion inside requires this function to return void.
  if (narrow) {
    const auto r = test_support::run_python(NARROW, {f.path, f.title, f.header("aux_teacher_id"),
                                                     f.header("aux_subject_id"), f.header("notes")});
    ASSERT_EQ(r.status, 0) << r.err;
  }
}

// Builds an edit in the form the tool prints it. Rows and columns count from 1 as in the sheet;
// edits of a whole row carry column 0, and a deletion has a null value.
Json edit(const char* kind, const std::string& sheet, int row, int column, Json value) {
  return {{"kind", kind}, {"sheet", sheet}, {"row", row}, {"column", column}, {"value", std::move(value)}};
}

TEST(DevClassPlan, ListsClassesOfTheWorkbook) {
  Fixture f;
  fill(f, false);
  const Json list = dev_json({"classplan", f.path, "--classes"});
  // Seven rows give six classes: LEC_001 with LEC_002, LEC_003 with LEC_004, one for each group of
  // the split LEC_005, and LEC_006 and LEC_007 on their own.
  ASSERT_EQ(list.size(), 6u);
  // Periods add up as 3 + 4 = 7, the doubles as 4 / 2 = 2, and having both shapes makes the form
  // mixed. The blocks follow the rows: three singles from LEC_001, then two doubles from LEC_002.
  EXPECT_EQ(list[0], Json::parse(R"({"key": "LEC_001", "section": "1A", "subject": "MAT", "teacher": "T1",
      "room": null, "periods": 7, "doubles": 2, "form": "mixed", "group": 0, "rows": ["LEC_001", "LEC_002"],
      "block_ids": ["LEC_001#1", "LEC_001#2", "LEC_001#3", "LEC_002#1", "LEC_002#2"]})"));
  // The key comes from the row that is first in the sheet, while the rows list puts the singles
  // row first. Here the doubles row comes first in the sheet, so the two orders differ.
  EXPECT_EQ(list[1]["key"], "LEC_003");
  EXPECT_EQ(list[1]["rows"], Json::parse(R"(["LEC_004", "LEC_003"])"));
  // Classes are ordered by subject as the subject list has them and then by section, so both MAT
  // classes come before the ART ones. The suffix /1 or /2 tells the groups of a split row apart.
  EXPECT_EQ(list[2]["key"], "LEC_005/1");
  EXPECT_EQ(list[2]["block_ids"], Json::parse(R"(["LEC_005#1"])"));
  EXPECT_EQ(list[2]["periods"], 3);
  EXPECT_EQ(list[3]["key"], "LEC_005/2");
  EXPECT_EQ(list[3]["teacher"], "");
  EXPECT_EQ(list[4]["key"], "LEC_007");
  EXPECT_EQ(list[5]["key"], "LEC_006");  // unknown subjects last

  // The answer for 1A matches the ART class of the other section, LEC_007: 2 periods, no doubles,
  // T2. The MAT answer below likewise matches 1B's 3 + 4 periods with two doubles, but names no
  // teacher.
  EXPECT_EQ(dev_json({"classplan", f.path, "--query", "suggestion", "1A", "ART"}), Json::parse(R"([2, 0, "T2"])"));
  EXPECT_EQ(dev_json({"classplan", f.path, "--query", "suggestion", "1B", "ART"}), Json::parse(R"([1, 0, "T2"])"));
  EXPECT_EQ(dev_json({"classplan", f.path, "--query", "suggestion", "1A", "MAT"}), Json::parse(R"([7, 2, ""])"));
  // 1A counts as free although T2 teaches its first group, because the second group of LEC_005 has
  // no teacher. 1B has a single ART class, and T2 holds it.
  EXPECT_EQ(dev_json({"classplan", f.path, "--query", "grade_choices", "T1", "ART"}),
            Json::parse(R"([{"section_id": "1A", "kind": "free", "teacher_id": ""},
                            {"section_id": "1B", "kind": "taken", "teacher_id": "T2"}])"));
  EXPECT_EQ(dev_json({"classplan", f.path, "--query", "new_ids", "2"}), Json::parse(R"(["LEC_008", "LEC_009"])"));
  // Neither the lesson nor its second group names a room, so the answer falls back to the homeroom
  // of section 1A.
  EXPECT_EQ(dev_json({"classplan", f.path, "--query", "room_of", "LEC_005/2"}), "R1");
  EXPECT_NE(test_support::run_dev({"classplan", f.path, "--query", "nothing"}).status, 0);
}

TEST(DevClassPlan, OneWriterNumbersNewColumnsOnceAndDeletesLast) {
  Fixture f;
  fill(f, true);
  // Deletions are mixed in between the sets and adds on purpose: LEC_004 is deleted twice and
  // LEC_006 is set after its deletion. The resulting edits must not depend on where the deletions
  // stand in this list.
  test_support::write_file(f.dir / "ops.json", R"([["set", "LEC_001", "aux_teacher_id", "T2"],
      ["set", "LEC_003", "aux_subject_id", "ART"], ["set", "LEC_005", "aux_subject_id", "ART"],
      ["delete", "LEC_002"], ["delete", "LEC_006"], ["delete", "LEC_004"], ["delete", "LEC_004"],
      ["set", "LEC_006", "teacher_id", "T1"],
      ["add", {"section_id": "1B", "subject_id": "ART", "teacher_id": "T2", "weekly_periods": 2,
               "block_length": 1, "is_split": false}],
      ["add", {"section_id": "1B", "subject_id": "MAT", "weekly_periods": 4, "block_length": 2, "is_split": false}]])");
  const std::string ops = (f.dir / "ops.json").string();
  const Json change = dev_json({"classplan", f.path, "--ops", ops});
  const std::string& t = f.title;
  // New columns start at 13, since column 12 is the user's own. The second one is added once
  // though two rows write to it. New rows take 11 and 12, after the last loaded row 10. Deletions
  // close the list from the bottom up, 9, 7, 5, so that none of them shifts a row that a later
  // edit still addresses.
  const Json expected = {edit("add_column", t, 1, 12 + 1, f.header("aux_teacher_id")),
                         edit("set_cell", t, 4, 13, "T2"),
                         edit("add_column", t, 1, 14, f.header("aux_subject_id")),
                         edit("set_cell", t, 6, 14, "ART"),
                         edit("set_cell", t, 8, 14, "ART"),
                         edit("set_row", t, 11, 0, Json::parse(R"([[1, "LEC_008"], [2, "1B"], [3, "ART"], [4, "T2"],
                                                                   [5, 2], [6, 1], [8, "No"]])")),
                         edit("set_row", t, 12, 0, Json::parse(R"([[1, "LEC_009"], [2, "1B"], [3, "MAT"], [5, 4],
                                                                   [6, 2], [8, "No"]])")),
                         edit("delete_row", t, 9, 0, nullptr),
                         edit("delete_row", t, 7, 0, nullptr),
                         edit("delete_row", t, 5, 0, nullptr)};
  EXPECT_EQ(change["edits"], expected);
  // Names follow the order of the operations, not the bottom-up order of the edits, and the
  // repeated deletion of LEC_004 counts once.
  EXPECT_EQ(change["deleted"], Json::parse(R"(["LEC_002", "LEC_006", "LEC_004"])"));
  // Setting a field of the deleted LEC_006 is still recorded as an update, but no edit above
  // writes to its row 9 before deleting it.
  EXPECT_EQ(change["updates"][3], Json::parse(R"(["LEC_006", "teacher_id", "T1"])"));
  // Deleting a bare row reports no lost blocks here; the class operation "remove" in the next test
  // does report them.
  EXPECT_EQ(change["lost"], Json::array());
  EXPECT_EQ(change["replaced"], nullptr);
  EXPECT_EQ(change["capability"], false);

  const std::string out = (f.dir / "out.xlsx").string();
  const Json applied = dev_json({"classplan", f.path, "--ops", ops, "--apply", out});
  // Applying must report the same change as the earlier run that only computed it.
  EXPECT_EQ(applied["change"], change);
  const auto read = test_support::run_python(READ, {out, t});
  ASSERT_EQ(read.status, 0) << read.err;
  const Json seen = Json::parse(read.out);
  const Json& rows = seen["rows"];
  EXPECT_EQ(rows[0][12], f.header("aux_teacher_id"));
  EXPECT_EQ(rows[0][13], f.header("aux_subject_id"));
  EXPECT_EQ(rows[0][11], "Comments");
  std::vector<std::string> ids;
  // Data begins at index 3. With rows 5, 7 and 9 gone the others move up, so LEC_003 is now at
  // index 4, LEC_005 at 5 and the two new lessons at 7 and 8. The cell checks below use these
  // shifted places.
  for (std::size_t r = 3; r < rows.size(); ++r) ids.push_back(rows[r][0]);
  EXPECT_EQ(ids, (std::vector<std::string>{"LEC_001", "LEC_003", "LEC_005", "LEC_007", "LEC_008", "LEC_009"}));
  EXPECT_EQ(rows[3][11], "keep me");
  EXPECT_EQ(rows[3][12], "T2");
  EXPECT_EQ(rows[4][13], "ART");
  EXPECT_EQ(rows[5][13], "ART");
  EXPECT_EQ(rows[7][3], "T2");
  // A field the added row did not give stays an empty cell and is not written as empty text.
  EXPECT_EQ(rows[8][3], nullptr);
  EXPECT_EQ(seen["fill"], "FFFFF2CC");
  // The numbers freed by the deletions, 002, 004 and 006, are not used again: numbering goes on
  // after the highest id in the saved file.
  EXPECT_EQ(dev_json({"classplan", out, "--query", "new_ids", "1"}), Json::parse(R"(["LEC_010"])"));
}

TEST(DevClassPlan, ClassOperationsShareOneWriter) {
  Fixture f;
  fill(f, false);
  // All six operations go through one writer, so their edits are merged into one list instead of
  // standing operation by operation.
  test_support::write_file(f.dir / "ops.json", R"([["set_teacher", "LEC_001", "T2"], ["add_class", "1B", "ART", 3, 1, "T1"],
      ["reshape", "LEC_005/2", 4, 2], ["set_room", "LEC_007", "R1"], ["remove", "LEC_006"],
      ["move", "LEC_003", "1A"]])");
  const Json change = dev_json({"classplan", f.path, "--ops", (f.dir / "ops.json").string()});
  std::vector<std::string> kinds;
  for (const auto& e : change["edits"]) kinds.push_back(e["kind"].get<std::string>() + " " + e["sheet"].get<std::string>());
  const std::string lessons = f.title, teachers = f.plan["sheets"]["teachers"]["title"];
  // Cell edits come first, new rows next and deletions last, although the class is added by the
  // second operation. Changing the teacher of LEC_001 takes two cell edits, as that class spans
  // the rows LEC_001 and LEC_002.
  EXPECT_EQ(kinds, (std::vector<std::string>{"set_cell " + lessons, "set_cell " + lessons, "set_cell " + teachers,
                                             "set_cell " + lessons, "set_cell " + lessons, "set_row " + lessons,
                                             "set_row " + lessons, "delete_row " + lessons}));
  // Blocks whose teacher or room cell changes are late. LEC_007 is listed although R1 was already
  // its room through the homeroom. The reshaped LEC_005 is not listed, nor is any row of the class
  // that was to move.
  EXPECT_EQ(change["late"], Json::parse(R"(["LEC_001#1", "LEC_001#2", "LEC_001#3", "LEC_002#1", "LEC_002#2",
                                            "LEC_007#1", "LEC_007#2"])"));
  // 4 periods of doubles keep the one double block; the removed class loses its own.
  EXPECT_EQ(change["lost"], Json::parse(R"(["LEC_006#1"])"));
  EXPECT_EQ(change["deleted"], Json::parse(R"(["LEC_006"])"));
  // Only T1 gains a subject. T2 taking over the MAT class needs no grant, because MAT is already
  // in that teacher's list.
  EXPECT_EQ(change["granted"], Json::parse(R"([["T1", "ART"]])"));
  EXPECT_EQ(change["edits"][2]["value"], "MAT, ART");
  EXPECT_EQ(change["edits"][5]["value"][0], Json::parse(R"([1, "LEC_008"])"));
}

TEST(DevClassPlan, SplitAndJoinAsAnotherProgramSeesThem) {
  Fixture f;
  fill(f, false);
  test_support::write_file(f.dir / "split.json", R"([["split", "LEC_007", {"label_1": "Girls", "label_2": "Boys",
      "subject_1": "ART", "teacher_1": "T2", "subject_2": "ART", "teacher_2": "T1"}]])");
  test_support::write_file(f.dir / "join.json", R"([["join", "LEC_007/2"]])");
  const std::string split = (f.dir / "split.xlsx").string(), joined = (f.dir / "joined.xlsx").string();
  const Json applied = dev_json({"classplan", f.path, "--ops", (f.dir / "split.json").string(), "--apply", split});
  EXPECT_EQ(applied["change"]["late"], Json::parse(R"(["LEC_007#1", "LEC_007#2"])"));
  EXPECT_EQ(applied["change"]["granted"], Json::parse(R"([["T1", "ART"]])"));
  // Starts from the split file, not from the original, so the row compared at the end has been
  // through both operations.
  dev_json({"classplan", split, "--ops", (f.dir / "join.json").string(), "--apply", joined});
  // Fetches sheet row 10, where LEC_007 stands. A lambda that returns a value cannot use a fatal
  // assertion, so a failed read is noted and a null Json returned, which then fails the comparison
  // as well.
  const auto row_of = [&](const std::string& path) {
    const auto read = test_support::run_python(READ, {path, f.title});
    EXPECT_EQ(read.status, 0) << read.err;
    return read.status == 0 ? Json::parse(read.out)["rows"][9] : Json();
  };
  // The second group's subject cell stays empty because both groups take ART. Joining must clear
  // the labels and the second teacher again and leave T2, the teacher of group 1, even though the
  // operation named group 2.
  EXPECT_EQ(row_of(split), Json::parse(R"(["LEC_007", "1B", "ART", "T2", 2, 1, null, "Yes", "Girls", "T1", null, null,
                                           "Boys", null])"));
  EXPECT_EQ(row_of(joined), Json::parse(R"(["LEC_007", "1B", "ART", "T2", 2, 1, null, "No", null, null, null, null,
                                            null, null])"));
}

TEST(DevClassPlan, WriterChangesAreRepeatableAndNameNewRowsOnce) {
  Fixture f;
  fill(f, false, true);
  const auto& aliases = core::excel_aliases::load_aliases();
  const auto result = core::excel_io::load_workbook(f.path, &aliases);
  cp::Writer writer(result, aliases);
  EXPECT_FALSE(writer.change());
  writer.lost.push_back("LEC_001#1");
  writer.late.push_back("LEC_001#1");
  EXPECT_FALSE(writer.change());  // side information alone is no change
  core::OrderedMap<std::string, core::FieldValue> row{{"section_id", std::string("1A")}};
  // LEC_008 built no lesson but keeps its row: a new row named so would be shadowed by it.
  EXPECT_EQ(cp::new_lesson_ids(result.data, 1), (std::vector<std::string>{"LEC_008"}));
  // The writer skips LEC_008 where new_lesson_ids above offers it: that function sees only the
  // lessons that were built, the writer also the rows that failed to build. The second add must
  // count the first, which is not in the loaded data yet.
  EXPECT_EQ(writer.add(row), "LEC_009");
  EXPECT_EQ(writer.add(row), "LEC_010");
  writer.set("LEC_009", "notes", std::string("new"));  // not a loaded row: a triple, no edit
  writer.set("LEC_001", "notes", std::string("x"));
  writer.set("LEC_001", "notes", std::string("x"));
  writer.lost.push_back("LEC_001#1");
  const auto change = writer.change();
  ASSERT_TRUE(change);
  EXPECT_EQ(change, writer.change());
  EXPECT_EQ(cp::ChangeHash{}(*change), cp::ChangeHash{}(*writer.change()));
  EXPECT_EQ(change->lost, (std::vector<std::string>{"LEC_001#1"}));
  // Three calls to set leave two updates, since the repeated one on LEC_001 is dropped. The edits
  // keep the repeat: two cell edits plus two new rows make four.
  EXPECT_EQ(change->updates.size(), 2u);
  ASSERT_EQ(change->edits.size(), 4u);
  EXPECT_EQ(change->edits[0], change->edits[1]);  // the same cell set twice: both edits kept
  // The unreadable lesson still occupies row 11, so the first new row goes to 12.
  EXPECT_EQ(change->edits[2].row, 12);
  EXPECT_EQ(change->edits[3].row, 13);

  // A second writer on the same loaded result starts numbering afresh, because names given out by
  // the first are kept in that writer and not in the result.
  cp::Writer other(result, aliases);
  EXPECT_EQ(other.add(row), "LEC_009");
  // Ids are the writer's to give; a row that brings its own is a programming error, not a refusal
  // meant for the user.
  EXPECT_THROW(other.add({{"lesson_id", std::string("X")}}), std::logic_error);
  // With an outer writer passed in, done yields no change even though a row was added; with null
  // it yields the change itself. This lets one operation run alone or as part of a larger one.
  EXPECT_FALSE(cp::done(other, &writer));
  EXPECT_TRUE(cp::done(other, nullptr));
}

// Copies the ids out, so the set stays usable after an edit has replaced the project's data and
// placements.
std::set<std::string> placed_blocks(const core::project::Project& project) {
  std::set<std::string> out;
  for (const auto& placement : project.placements()) out.insert(placement->block_id);
  return out;
}

// Every road that sets a class's teacher, on the advanced demo with LEC_0107 split between Kira
// (Computing) and Mira (Robotics): none puts one teacher on both groups; each refuses with the same
// keyed reason naming the teacher as the screens do, writes nothing, and the school's audit stays
// without AUD-E08. Deleting Mira and giving her classes to Kira is one of these roads.
TEST(DevClassPlan, NoRoadPutsOneTeacherOnBothGroupsOfASplitClass) {
  TempDir dir;
  const auto book = dir.path() / "split.pelantro.xlsx";
  const split_demo::Ids ids = split_demo::make(book);
  ASSERT_FALSE(ids.kira.empty());
  const auto codes = [](const Json& audit) {
    std::set<std::string> out;
    for (const auto& finding : audit["findings"]) out.insert(finding["code"].get<std::string>());
    return out;
  };
  const Json before = dev_json({"audit", book.string()});
  // The starting school has to be schedulable and without the finding, or its absence at the end
  // would prove nothing.
  ASSERT_FALSE(before["blocked"].get<bool>()) << before;
  ASSERT_EQ(codes(before).count("AUD-E08"), 0u) << before;

  const std::string lesson = split_demo::LESSON, robotics = split_demo::ROBOTICS;
  // Kira is named for both groups, with different subjects. The variant below gives both groups
  // Robotics, for splitting a class that is whole so far.
  const Json groups = {{"label_1", "Group 1"},       {"label_2", "Group 2"}, {"subject_1", ids.computing},
                       {"teacher_1", ids.kira},      {"subject_2", robotics}, {"teacher_2", ids.kira}};
  Json both_robotics = groups;
  both_robotics["subject_1"] = robotics;
  const std::string kira = "Kira Lowther", mira = "Mira Fenwright";
  const auto out = dir.path() / "out.pelantro.xlsx";
  const auto ops = dir.path() / "ops.json";
  // Both commands read the same operations file, which is rewritten before each run, and both
  // write to the same output path.
  const std::vector<std::string> classplan = {"classplan", book.string(), "--ops", ops.string(), "--apply", out.string()};
  const std::vector<std::string> catalog = {"catalog-apply", book.string(), out.string(), "--ops", ops.string()};
  // The expected teacher is a display name, while the operations use ids. The command is a pointer
  // to one of the two vectors above, which must outlive the table.
  struct Case {
    const char* road;
    Json op;
    std::string teacher;  // the teacher the refusal names
    const std::vector<std::string>* command;
  };
  const Case cases[] = {
      {"give", {"give", ids.kira, robotics, split_demo::SECTION}, kira, &classplan},
      {"give like her own class", {"give", ids.kira, robotics, split_demo::SECTION, split_demo::MOVED}, kira, &classplan},
      {"move", {"move", split_demo::MOVED, split_demo::SECTION}, kira, &classplan},
      {"set_teacher, group 2", {"set_teacher", lesson + "/2", ids.kira}, kira, &classplan},
      {"set_teacher, group 1", {"set_teacher", lesson + "/1", ids.mira}, mira, &classplan},
      {"split", {"split", split_demo::MOVED, both_robotics}, kira, &classplan},
      {"edit_groups", {"edit_groups", lesson + "/1", groups}, kira, &classplan},
      {"delete Mira, her classes to Kira", {"delete_entity", "teachers", ids.mira, "reassign", ids.kira}, kira, &catalog},
  };
  for (const auto& c : cases) {
    test_support::write_file(ops, Json::array({c.op}).dump());
    const auto run = test_support::run_dev(*c.command);
    EXPECT_EQ(run.status, 1) << c.road << ": " << run.out;
    // Parsing without exceptions turns output that is not JSON into a failure that shows the text,
    // instead of ending the test with a parse error.
    const Json error = Json::parse(run.err, nullptr, false);
    ASSERT_FALSE(error.is_discarded()) << c.road << ": " << run.err;
    EXPECT_EQ(error["error"], "classes.error.same_teacher") << c.road;
    EXPECT_EQ(error["params"], Json({{"teacher", c.teacher}})) << c.road;
    // All cases share this path, so a single refused operation that wrote anything would show up
    // here.
    EXPECT_FALSE(std::filesystem::exists(out)) << c.road;
  }
  // Her classes given to a teacher of neither group: written, and no split class is broken.
  test_support::write_file(ops, Json::array({{"delete_entity", "teachers", ids.mira, "reassign", "DOC_B01"}}).dump());
  // The same command as in the last case, with another receiving teacher, now succeeds. So it was
  // the choice of teacher that was refused, not the deletion.
  ASSERT_EQ(test_support::run_dev(catalog).status, 0);
  EXPECT_EQ(codes(dev_json({"audit", out.string()})).count("AUD-E08"), 0u);
  // The hand-over of the issue, on its own: refused, and the school still schedulable.
  test_support::write_file(dir.path() / "give.json",
                           Json::array({{"give", ids.kira, robotics, split_demo::SECTION}}).dump());
  // Run without --apply: the refusal comes while the change is being computed, before there is any
  // file to write.
  EXPECT_EQ(test_support::run_dev({"classplan", book.string(), "--ops", (dir.path() / "give.json").string()}).status, 1);
  const Json after = dev_json({"audit", book.string()});
  EXPECT_EQ(codes(after).count("AUD-E08"), 0u) << after;
  EXPECT_FALSE(after["blocked"].get<bool>());
  // Group 2 is still Mira's.
  const Json moved = dev_json({"classplan", book.string(), "--query", "find", lesson + "/2"});
  EXPECT_EQ(moved["teacher"], ids.mira) << moved;
}

// For random class plan operations on a solved school, the blocks the plan says a change leaves
// behind are exactly those placed before and not after the project applies it with the same late set.
TEST(ClassPlanLeavingSlow, PredictedBlocksMatchWhatTheProjectLeavesOnASolvedSchool) {
  TempDir dir;
  const auto path = (dir.path() / "solved.pelantro.xlsx").string();
  const auto made = test_support::run_dev(
      {"project", "--demo", "intermediate", "--solve", "--seed", "7", "--save-as", path});
  ASSERT_EQ(made.status, 0) << made.err;

  // The names below are indexed by these values, so both lists must keep the same order. KINDS
  // stays last: it is the number of kinds and the bound for the random draw.
  enum Kind { TEACHER, ROOM, PERIODS, FORM, REMOVE, GIVE, MOVE, SPLIT, JOIN, KINDS };
  const char* const names[] = {"set_teacher", "set_room", "set_periods", "set_form", "remove",
                               "give",        "move",     "split",       "join"};
  // A fixed seed repeats the same sequence of operations, so the operation number in a failure
  // message can be reached again.
  core::Rng rng(20261217);
  core::project::Project project;
  int done = 0, attempts = 0, removing = 0, shelving = 0;
  std::set<int> kinds_done;
  bool fresh = false;
  // Only applied changes count as done. Refusals, empty choices and operations that change nothing
  // use up an attempt, and the second limit keeps the loop finite if too many of them occur.
  while (done < 200 && attempts < 5000) {
    ++attempts;
    // Reopening is needed only after an applied edit. An operation that was refused or changed
    // nothing leaves the project as it was loaded, so the next attempt can use it again.
    if (!fresh) project.open(path);  // every operation starts from the same solved school
    fresh = true;
    const auto& result = *project.result();
    const auto& data = result.data;
    const auto& aliases = project.aliases();
    const auto kind = static_cast<Kind>(rng.below(KINDS));
    // Splitting draws only from classes that can be split and joining only from split ones; the
    // other kinds draw from all classes.
    std::vector<cp::SchoolClass> all;
    for (auto& one : cp::classes(data))
      if ((kind != SPLIT || cp::can_split(one)) && (kind != JOIN || one.is_split())) all.push_back(one);
    if (all.empty()) continue;
    // Returns a reference into the container, not a copy, so the container must not be empty and
    // must outlive the picked item.
    auto pick = [&](const auto& items) -> const auto& { return items.at(rng.below(items.size())); };
    const auto& item = pick(all);
    const std::string teacher = pick(data.teachers)->id;
    const std::string subject = pick(data.subjects)->id;
    const std::string section = pick(data.sections)->id;
    const std::string room = pick(data.rooms)->id;
    std::string what = std::string(names[kind]) + " " + item.key();
    std::optional<cp::Change> change;
    // Runs an operation the split rules may refuse: exactly when `refused` says so.
    const auto refusable = [&](bool refused, const auto& operation) {
      try {
        change = operation();
      } catch (const cp::GroupsError& e) {
        EXPECT_TRUE(refused) << what << ": " << e.message_key;
        return false;
      }
      EXPECT_FALSE(refused) << what;
      return true;
    };
    const auto stored = cp::groups_of(data, item);
    // Whether giving `who` the subject in the section takes a group whose other group `who` teaches
    // (the class taken is the first there without a teacher, else the first).
    const auto takes_other_group = [&](const std::string& who, const std::string& of, const std::string& in) {
      std::vector<cp::SchoolClass> here;
      for (auto& one : cp::classes(data))
        if (one.section_id == in && one.subject_id == of) {
          // Someone who already teaches this subject here takes nothing new. A refusal can thus
          // arise only where the two groups differ in subject: with Kira on Computing and Mira on
          // Robotics, giving Robotics to Kira finds only Mira's group here, and the other group's
          // teacher is Kira.
          if (one.teacher_id == who) return false;
          here.push_back(std::move(one));
        }
      if (here.empty()) return false;
      auto taken = std::find_if(here.begin(), here.end(), [](const auto& one) { return one.teacher_id.empty(); });
      if (taken == here.end()) taken = here.begin();
      const auto groups = cp::groups_of(data, *taken);
      // A class that is not split has no groups, so the result is false. Otherwise the teacher
      // compared is that of the group not being taken.
      return groups && who == (taken->group == cp::GROUP_1 ? groups->teacher_2 : groups->teacher_1);
    };
    switch (kind) {
      case TEACHER: {
        // Of six equally likely draws, 0 clears the teacher, 1 sets the any-teacher mark and 2 to
        // 5 use the drawn teacher.
        const auto choice = rng.below(6);
        const std::string to = choice == 0 ? "" : choice == 1 ? std::string(core::ANY_TEACHER) : teacher;
        what += " to '" + to + "'";
        // One teacher for both groups would be a structural error of the workbook.
        const bool refused =
            stored && !to.empty() && to != item.teacher_id &&
            to == (item.group == cp::GROUP_1 ? stored->teacher_2 : stored->teacher_1);
        // The flag is drawn at random but left out of the expected refusal, so the outcome must be
        // the same for both values.
        const bool capability = rng.below(2) == 0;
        if (!refusable(refused, [&] { return cp::set_teacher(result, aliases, item, to, capability); })) continue;
        break;
      }
      case ROOM: {
        const auto to = rng.below(4) == 0 ? std::nullopt : std::optional<std::string>(room);
        what += " to '" + to.value_or("none") + "'";
        // So would both groups in a room for one group.
        bool refused = false;
        // Setting the room the class already has is not expected to be refused. Otherwise the new
        // room goes into a copy of the groups, on the side of this class only, and the clash is
        // judged on that pair.
        if (stored && to != item.room_id) {
          auto groups = *stored;
          (item.group == cp::GROUP_1 ? groups.room_1 : groups.room_2) = to;
          refused = cp::room_clash(data, item, groups).has_value();
        }
        if (!refusable(refused, [&] { return cp::set_room(result, aliases, item, to); })) continue;
        break;
      }
      case PERIODS: {
        const auto periods = rng.between(1, 6);
        what += " to " + std::to_string(periods);
        // Called without the refusal wrapper, as are the form, remove and join operations: an
        // exception from any of them fails the test.
        change = cp::set_periods(result, aliases, item, periods);
        break;
      }
      case FORM: {
        const std::string_view forms[] = {cp::SINGLES, cp::DOUBLES, cp::MIXED};
        const auto form = forms[rng.below(3)];
        what += " to " + std::string(form);
        change = cp::set_form(result, aliases, item, form);
        break;
      }
      case REMOVE:
        change = cp::remove(result, aliases, item);
        break;
      case GIVE:
        what = "give " + subject + " in " + section + " to " + teacher;
        // The drawn class is passed along only as a model for the new lesson; the subject, section
        // and teacher are drawn separately from it.
        if (!refusable(takes_other_group(teacher, subject, section),
                       [&] { return cp::give(result, aliases, teacher, subject, section, &item); }))
          continue;
        break;
      case MOVE: {
        what += " to " + section;
        // Neither a class without a teacher nor a move into the section it is already in can put
        // one teacher on both groups.
        const bool refused = !item.teacher_id.empty() && section != item.section_id &&
                             takes_other_group(item.teacher_id, item.subject_id, section);
        if (!refusable(refused, [&] { return cp::move(result, aliases, item, section); })) continue;
        break;
      }
      case SPLIT: {
        const auto second = rng.below(3) == 0 ? std::nullopt : std::optional<std::string>(room);
        // The first group keeps the subject and teacher of the class and names no room; the second
        // takes the drawn subject, teacher and, two times in three, the drawn room.
        const cp::Groups groups{"G1", "G2", item.subject_id, item.teacher_id, std::nullopt,
                                subject, teacher, second};
        // Both groups in a room for one group, or one teacher for both, would be a structural
        // error of the workbook (no timetable at all): the split refuses exactly those.
        const bool refused = teacher == item.teacher_id || cp::room_clash(data, item, groups).has_value();
        what += " second group " + subject + "/" + teacher + "/" + second.value_or("none");
        if (!refusable(refused, [&] { return cp::split(result, aliases, item, groups); })) continue;
        break;
      }
      case JOIN:
        change = cp::join(result, aliases, item);
        break;
      // Not a kind that can be drawn; it is listed so that the switch names each value of the
      // enum.
      case KINDS:
        break;
    }
    // An operation that would leave the workbook as it is gives no change. It is not counted, and
    // the project stays fresh.
    if (!change) continue;
    ++done;
    kinds_done.insert(kind);

    std::set<std::string> displaced;
    for (const auto& placement : project.displaced()) displaced.insert(placement->block_id);
    // Both predictions have to be made before the edit is applied, since they read the loaded
    // data. The first gives one set of blocks, the second the same question divided into removed
    // and shelved blocks.
    const auto predicted = cp::would_leave(data, *change, displaced);
    const auto found = cp::leaving(data, *change, displaced);
    // These count operations, not blocks: an operation adds at most one to each, and may add to
    // both.
    removing += !found.removed.empty();
    shelving += !found.shelved.empty();
    const auto before = placed_blocks(project);
    fresh = false;
    // The late blocks handed over here come from the same change the prediction used; with a
    // different set the two results could not be compared.
    ASSERT_TRUE(project.apply_data_edit(change->edits, {}, cp::apply_late(*change))) << what;
    const auto after = placed_blocks(project);
    // Only blocks that lost their place are collected. Blocks that are placed after the edit but
    // were not before play no part in the comparison.
    std::set<std::string> left;
    for (const auto& block : before)
      if (!after.count(block)) left.insert(block);
    EXPECT_EQ(predicted, left) << "operation " << done << ": " << what;  // `data` is gone from here on
  }
  // Fewer would mean that the limit on attempts ended the loop.
  EXPECT_EQ(done, 200);
  // The operations reach every kind, and some leave blocks behind in both ways.
  EXPECT_EQ(kinds_done.size(), static_cast<std::size_t>(KINDS));
  // Without operations that really leave blocks behind, the comparisons above could all have
  // passed on empty sets.
  EXPECT_GT(removing, 0);
  EXPECT_GT(shelving, 0);
}

}  // namespace classplan_test
