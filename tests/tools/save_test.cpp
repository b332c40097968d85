// pelantro-dev save and edit on a workbook a user filled and formatted in another program
// (openpyxl): what that program sees of the saved file.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/school/excel_schema.hpp"
#include "core/workbook/excel_aliases.hpp"
#include "tests/support/support.hpp"

namespace save_test {

namespace fs = std::filesystem;
namespace schema = core::excel_schema;
using Json = nlohmann::json;
using test_support::TempDir;

// Fills the template's sheets below its example rows and formats them as a user would: own fonts,
// fills, borders and number formats, wider columns, a column of notes the schema does not know, a
// picture, conditional formatting, and a sheet of the user's own with merged cells and a formula.
const char* const DECORATE = R"PY(
import sys, json, datetime, openpyxl
from openpyxl.styles import Font, PatternFill, Border, Side, Alignment
from openpyxl.formatting.rule import CellIsRule
from openpyxl.drawing.image import Image
from PIL import Image as Picture
path, plan_path, png = sys.argv[1:4]
plan = json.load(open(plan_path))
wb = openpyxl.load_workbook(path)
def put(key, row, cells):
    ws = wb[plan["sheets"][key]["title"]]
    for column, value in cells.items():
        ws.cell(row, plan["sheets"][key]["columns"][column]).value = value
    return ws
w = plan["words"]
put("periods", 4, {"period_id": "P1", "order": 1, "label": "First", "start_time": "07:00", "end_time": "07:45",
                   "is_break": w["no"], "applies_to": w["all"]})
put("periods", 5, {"period_id": "P2", "order": 2, "label": "Second", "start_time": "07:45", "end_time": "08:30",
                   "is_break": w["no"], "applies_to": w["all"]})
teachers = put("teachers", 4, {"teacher_id": "T1", "name": "Ana López", "abbreviation": "AL", "subjects_taught": "MAT"})
put("teachers", 5, {"teacher_id": "T2", "name": "Ben Ruiz", "abbreviation": "BR", "subjects_taught": "MAT"})
put("subjects", 4, {"subject_id": "MAT", "name": "Mathematics", "abbreviation": "MA"})
put("rooms", 4, {"room_id": "R1", "name": "Room 1", "abbreviation": "R1", "type": w["standard"]})
put("sections", 4, {"section_id": "1A", "level": w["primary"], "grade_name": "First", "section": "A",
                    "homeroom_id": "R1"})
lessons = put("lessons", 4, {"lesson_id": "L1", "section_id": "1A", "subject_id": "MAT", "teacher_id": "T1",
                             "weekly_periods": 4, "block_length": 1, "is_split": w["no"]})
put("availability", 4, {"entity_type": w["teacher"], "entity_id": "T2", "day": w["mon"], "period_id": "P1"})

teachers["B4"].font = Font(name="Georgia", size=13, bold=True, color="FFC00000")
for ref in ("A4", "B4", "C4"):
    teachers[ref].fill = PatternFill("solid", fgColor="FFFFF2CC")
teachers["B5"].border = Border(bottom=Side(style="thick", color="FF1F4E79"))
teachers["C5"].alignment = Alignment(horizontal="center", vertical="center")
teachers.column_dimensions["B"].width = 33.5
notes = teachers.max_column + 2
teachers.cell(1, notes).value = "My notes"
teachers.cell(4, notes).value = "Head of maths"
teachers.cell(4, notes).font = Font(italic=True)
teachers.column_dimensions[openpyxl.utils.get_column_letter(notes)].width = 40
Picture.new("RGB", (24, 16), (30, 120, 200)).save(png)
teachers.add_image(Image(png), "T2")
lessons["E4"].number_format = "0.00"
lessons.conditional_formatting.add("E2:E200", CellIsRule(operator="greaterThan", formula=["4"],
                                                         fill=PatternFill("solid", bgColor="FFFFC7CE")))
own = wb.create_sheet("Own sheet")
own["A1"] = "Term plan"
own.merge_cells("A1:C1")
own["A2"] = datetime.date(2026, 2, 1)
own["B2"] = 12.5
own["C2"] = "=B2*2"
wb.save(path)
)PY";

// Every difference openpyxl sees between two workbooks, sheet by sheet ("Sheet!A1 what"): sheets,
// their states, cell values, fonts, fills, borders, alignments, number formats and protections,
// column widths, merged cells, validations, conditional formats and pictures. The meta sheet is
// the program's own and is compared only for keeping the entries the first file had.
const char* const COMPARE = R"PY(
import sys, json, openpyxl
a, b = (openpyxl.load_workbook(p) for p in sys.argv[1:3])
diffs = []
if a.sheetnames != b.sheetnames:
    diffs.append("sheets %s / %s" % (a.sheetnames, b.sheetnames))
def meta(ws):
    return {r[0]: r[1] for r in ws.iter_rows(min_row=2, values_only=True) if r and r[0]}
for wa in a:
    if wa.title not in b.sheetnames:
        continue
    wb_ = b[wa.title]
    if wa.title == "_PELANTRO_META":
        old, new = meta(wa), meta(wb_)
        diffs += ["meta %s" % k for k, v in old.items() if new.get(k) != v]
        continue
    if wa.sheet_state != wb_.sheet_state:
        diffs.append("%s state" % wa.title)
    for row in range(1, max(wa.max_row, wb_.max_row) + 1):
        for col in range(1, max(wa.max_column, wb_.max_column) + 1):
            ca, cb = wa.cell(row, col), wb_.cell(row, col)
            if ca.value != cb.value:
                diffs.append("%s!%s value" % (wa.title, ca.coordinate))
            for what in ("font", "fill", "border", "alignment", "number_format", "protection"):
                if repr(getattr(ca, what)) != repr(getattr(cb, what)):
                    diffs.append("%s!%s %s" % (wa.title, ca.coordinate, what))
    widths = lambda ws: {k: v.width for k, v in ws.column_dimensions.items() if v.customWidth}
    if widths(wa) != widths(wb_):
        diffs.append("%s widths" % wa.title)
    if sorted(map(str, wa.merged_cells.ranges)) != sorted(map(str, wb_.merged_cells.ranges)):
        diffs.append("%s merged" % wa.title)
    lists = lambda ws: [(str(d.sqref), d.formula1) for d in ws.data_validations.dataValidation]
    if lists(wa) != lists(wb_):
        diffs.append("%s validations" % wa.title)
    def formats(ws):
        out = []
        for cf in ws.conditional_formatting:
            for r in cf.rules:
                out.append((str(cf.sqref), r.type, r.operator, list(r.formula or []),
                            r.dxf.fill.bgColor.rgb if r.dxf and r.dxf.fill else None))
        return out
    if formats(wa) != formats(wb_):
        diffs.append("%s conditional formats" % wa.title)
    pictures = lambda ws: [(i.anchor._from.col, i.anchor._from.row, i.width, i.height) for i in ws._images]
    if pictures(wa) != pictures(wb_):
        diffs.append("%s pictures %s / %s" % (wa.title, pictures(wa), pictures(wb_)))
print(json.dumps({"diffs": diffs, "pictures": sum(len(ws._images) for ws in a),
                  "formats": sum(len(list(ws.conditional_formatting)) for ws in a)}))
)PY";

// Sheet titles, column numbers (the template writes the schema's columns from A on) and the English
// words the user picks from the drop-down lists.
Json plan() {
  // The tool's own alias tables supply the titles and words, so what DECORATE looks up or types is
  // what the program calls them in English; a copy typed here could drift from the tables.
  const auto& a = core::excel_aliases::load_aliases();
  Json sheets = Json::object();
  for (const auto key : schema::TABLE_SHEETS) {
    Json columns = Json::object();
    int n = 0;
    // ++n before the assignment gives the first column 1, the number ws.cell() uses for column A.
    // The schema's order therefore decides which cell put() fills, and a column the template wrote
    // elsewhere would get its neighbour's value without an error.
    for (const auto& column : schema::sheet(key).columns) columns[std::string(column.key)] = ++n;
    sheets[std::string(key)] = {{"title", a.sheets.alias(key, "en")}, {"columns", columns}};
  }
  const Json words = {{"no", a.enum_table("boolean").alias("false", "en")},
                      {"all", a.enum_table("applies_to").alias("all", "en")},
                      {"standard", a.enum_table("room_type").alias("standard", "en")},
                      {"primary", a.enum_table("level").alias("primary", "en")},
                      {"teacher", a.enum_table("entity_type").alias("teacher", "en")},
                      {"mon", a.enum_table("day").alias("mon", "en")}};
  return {{"sheets", sheets}, {"words", words}};
}

std::string title(std::string_view key) { return core::excel_aliases::load_aliases().sheets.alias(key, "en"); }

// Each test gets a folder of its own with a freshly made and decorated workbook, since gtest
// builds the fixture anew for every TEST_F. The tests write to a second path and leave user as it
// was, because it is the first side of the comparison and the source of the expected hash and
// counts.
class SaveToolSlow : public ::testing::Test {
 protected:
  TempDir dir;
  // Initialised from dir, so it has to stay declared after it: members are built in the order of
  // their declaration.
  fs::path user = dir / "school.pelantro.xlsx";

  // The steps depend on each other: the script opens the template the tool has just made and reads
  // plan.json. ASSERT stops at the first failure, and gtest then skips the test body, so no test
  // runs on a half-made workbook.
  void SetUp() override {
    const auto made = test_support::run_dev({"template", user.string(), "--year", "2026"});
    ASSERT_EQ(made.status, 0) << made.err;
    test_support::write_file(dir / "plan.json", plan().dump());
    // The three arguments fill path, plan_path and png in the script. It saves over user itself,
    // so from here on user is the decorated workbook, and it writes logo.png first because the
    // picture is read from that file.
    const auto decorated =
        test_support::run_python(DECORATE, {user.string(), (dir / "plan.json").string(), (dir / "logo.png").string()});
    ASSERT_EQ(decorated.status, 0) << decorated.err;
  }

  // Runs COMPARE with the decorated workbook first and the tool's result second. EXPECT is used
  // because ASSERT needs a function returning void; after a failed run the caller gets a JSON
  // null, and r.out is not parsed.
  Json compare(const fs::path& other) {
    const auto r = test_support::run_python(COMPARE, {user.string(), other.string()});
    EXPECT_EQ(r.status, 0) << r.err;
    return r.status == 0 ? Json::parse(r.out) : Json();
  }

  Json dev(const std::vector<std::string>& args) {
    const auto r = test_support::run_dev(args);
    EXPECT_EQ(r.status, 0) << r.err;
    return r.status == 0 ? Json::parse(r.out) : Json();
  }
};

TEST_F(SaveToolSlow, SavingUnchangedKeepsEveryCellAndFormatOfTheUsersWorkbook) {
  const fs::path saved = dir / "saved.pelantro.xlsx";
  const Json out = dev({"save", user.string(), saved.string()});
  const Json seen = compare(saved);
  EXPECT_EQ(seen["diffs"], Json::array());
  EXPECT_EQ(seen["pictures"], 1);  // the comparison saw what it compares
  EXPECT_EQ(seen["formats"], 1);
  // The same school, read again.
  EXPECT_EQ(out["input_hash"], dev({"hash", user.string()})["input_hash"]);
  EXPECT_EQ(dev({"load", saved.string()})["counts"], dev({"load", user.string()})["counts"]);
}

TEST_F(SaveToolSlow, AfterEditsOnlyTheEditedCellsDiffer) {
  const fs::path edited = dir / "edited.pelantro.xlsx";
  const std::string teachers = title("teachers"), lessons = title("lessons");
  // The three cells carry formatting from DECORATE: B4 has its own font and fill, B5 a thick
  // bottom border, E4 the number format 0.00. An edit that dropped a cell's style would therefore
  // add a font, border or number_format entry to the differences.
  const Json out = dev({"edit", user.string(), edited.string(), "--set", teachers + "!B4=Ana María López",
                        "--set-number", lessons + "!E4=5", "--clear", teachers + "!B5"});
  EXPECT_EQ(out["edits"], 3);
  const Json seen = compare(edited);
  // JSON arrays compare in order, and COMPARE lists differences sheet by sheet and row by row.
  // That is why the two teacher cells stand together here, although B5 is cleared last on the
  // command line.
  EXPECT_EQ(seen["diffs"], Json::array({teachers + "!B4 value", teachers + "!B5 value", lessons + "!E4 value"}));
  EXPECT_NE(out["input_hash"], dev({"hash", user.string()})["input_hash"]);

  // The teacher without a name no longer yields a record; the class plan holds five periods.
  const Json loaded = dev({"load", edited.string()});
  // SetUp put T1 and T2 in rows 4 and 5; clearing B5 leaves one, so the template's example rows
  // add nothing to the count. The load still has to succeed although the availability sheet keeps
  // a row for T2.
  EXPECT_EQ(loaded["counts"]["teachers"], 1);
}

TEST_F(SaveToolSlow, BadArgumentsAreRefused) {
  const fs::path out = dir / "out.pelantro.xlsx";
  // The first element names its type so that the braced list can be deduced as a list of string
  // vectors. In turn the cases lack the output path, name a cell without its sheet, ask for row 0
  // although rows start at 1, and pass --rename, which must be refused too.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"save", user.string()}, {"edit", user.string(), out.string(), "--set", "B4=x"},
        {"edit", user.string(), out.string(), "--delete-row", title("teachers") + "!0"},
        {"edit", user.string(), out.string(), "--rename", "x"}}) {
    const auto r = test_support::run_dev(args);
    // Exit status 2 stands for a wrong command line, as opposed to 1 for a run that failed; the
    // last argument names the case in the message.
    EXPECT_EQ(r.status, 2) << args.back() << ": " << r.err;
  }
  // Checked before the next run, which names the same output path, so a file here could only come
  // from a refused edit.
  EXPECT_FALSE(fs::exists(out));
  // This command line is complete, so the status is 1 and not 2: the fault lies in the input file,
  // which was never made, and the error text carries its key.
  const auto missing = test_support::run_dev({"save", (dir / "none.xlsx").string(), out.string()});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("error.file_not_found"), std::string::npos) << missing.err;
}

}  // namespace save_test
