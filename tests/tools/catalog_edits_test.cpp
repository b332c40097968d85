// pelantro-dev catalog-edits and catalog-apply on a Spanish workbook a user filled in another
// program (openpyxl): the edits printed, and what that program sees of the saved file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "core/school/excel_schema.hpp"
#include "core/workbook/excel_aliases.hpp"
#include "core/workbook/excel_io.hpp"
#include "tests/support/support.hpp"

namespace dev_catalog_edits_test {

namespace schema = core::excel_schema;
using Json = nlohmann::json;
using test_support::TempDir;
namespace fs = std::filesystem;

// Fills the template below its example rows: teachers T0, " T1 " (row 5) and T2 with a user column
// "Notas de jefatura" right of the last one and a filled header; lessons naming T1 three times
// (L2 as both teachers); T1 homeroom teacher of 1A; two availability rows of T1 and one of a room.
// With "narrow", the abbreviation and e-mail columns are then deleted.
const char* const FILL = R"PY(
import sys, json, openpyxl
from openpyxl.styles import PatternFill
path, plan_path, variant = sys.argv[1:4]
plan = json.load(open(plan_path))
wb = openpyxl.load_workbook(path)
def put(key, row, cells):
    ws = wb[plan["sheets"][key]["title"]]
    for column, value in cells.items():
        ws.cell(row, plan["sheets"][key]["columns"][column]).value = value
    return ws
w = plan["words"]
for row, tid in ((4, "T0"), (5, " T1 "), (6, "T2")):
    teachers = put("teachers", row, {"teacher_id": tid, "name": "Nombre " + tid.strip(), "abbreviation": tid.strip(),
                                     "notes": "nota " + tid.strip()})
put("subjects", 4, {"subject_id": "MAT", "name": "Matemática", "abbreviation": "MA"})
put("subjects", 5, {"subject_id": "ART", "name": "Arte", "abbreviation": "AR"})
put("rooms", 4, {"room_id": "R1", "name": "Aula 1", "abbreviation": "A1", "type": w["standard"]})
put("sections", 4, {"section_id": "1A", "level": w["primary"], "grade_name": "Primero", "section": "A",
                    "homeroom_id": "R1", "homeroom_teacher_id": "T1"})
for row, (lid, subject, teacher, aux) in enumerate((("L1", "MAT", "T1", None), ("L2", "MAT", "T1", "T1"),
                                                     ("L3", "ART", "T2", None), ("L4", "ART", "T1", None)), 4):
    put("lessons", row, {"lesson_id": lid, "section_id": "1A", "subject_id": subject, "teacher_id": teacher,
                         "weekly_periods": 2, "block_length": 1, "is_split": w["yes"] if aux else w["no"]})
    if aux:
        put("lessons", row, {"aux_teacher_id": aux, "aux_subject_id": "ART"})
put("availability", 4, {"entity_type": w["teacher"], "entity_id": "T1", "day": w["mon"], "period_id": "*"})
put("availability", 5, {"entity_type": w["room"], "entity_id": "T1", "day": w["mon"], "period_id": "*"})
put("availability", 6, {"entity_type": w["teacher"], "entity_id": " T1", "day": "*", "period_id": "P2"})
for row, (pid, start, end) in enumerate((("P1", "07:00", "07:45"), ("P2", "07:45", "08:30"), ("P3", "08:30", "09:15")), 4):
    put("periods", row, {"period_id": pid, "order": row - 3, "label": pid, "start_time": start, "end_time": end,
                         "is_break": w["no"], "applies_to": w["all"]})
if variant == "week":
  availability = put("availability", 7, {"entity_type": w["teacher"], "entity_id": "T1", "day": "Lunez", "period_id": "P1",
                                         "reason": "typo"})
  availability.cell(1, 6).value = "Nota"
  availability.cell(4, 6).value = "nota de T1"
own = teachers.max_column + 1
teachers.cell(1, own).value = "Notas de jefatura"
teachers.cell(5, own).value = "coordina"
teachers["A1"].fill = PatternFill("solid", fgColor="FFFFF2CC")
if variant == "narrow":
    teachers.delete_cols(plan["sheets"]["teachers"]["columns"]["email"])
    teachers.delete_cols(plan["sheets"]["teachers"]["columns"]["abbreviation"])
wb.save(path)
)PY";

// Every cell of the visible sheets that differs between two workbooks, as [title, cell, before,
// after], and the fill of the teachers' A1 in the second.
const char* const DIFF = R"PY(
import sys, json, openpyxl
a, b, teachers = openpyxl.load_workbook(sys.argv[1]), openpyxl.load_workbook(sys.argv[2]), sys.argv[3]
changed = []
for ws in a.worksheets:
    if ws.title.startswith("_"):
        continue
    other = b[ws.title]
    for r in range(1, max(ws.max_row, other.max_row) + 1):
        for c in range(1, max(ws.max_column, other.max_column) + 1):
            x, y = ws.cell(r, c).value, other.cell(r, c).value
            if x != y:
                changed.append([ws.title, ws.cell(r, c).coordinate, x, y])
print(json.dumps({"changed": changed, "fill": b[teachers]["A1"].fill.fgColor.rgb}))
)PY";

// FILL reads this as plan.json: per sheet the Spanish title and the number of each column, and
// under words the Spanish cell values for flags, levels, days and the like. Titles and positions
// thus come from the schema and the aliases, and the script's put needs no change when a column
// moves.
Json plan() {
  const auto& a = core::excel_aliases::load_aliases();
  Json sheets = Json::object();
  for (const auto key : schema::TABLE_SHEETS) {
    Json columns = Json::object();
    int n = 0;
    // Counted from 1, as openpyxl numbers columns, in the order of the schema; this holds for a
    // workbook that template has just made.
    for (const auto& column : schema::sheet(key).columns) columns[std::string(column.key)] = ++n;
    sheets[std::string(key)] = {{"title", a.sheets.alias(key, "es")}, {"columns", columns}};
  }
  const auto word = [&](const char* table, const char* key) { return a.enum_table(table).alias(key, "es"); };
  return {{"sheets", sheets},
          {"words",
           {{"no", word("boolean", "false")}, {"yes", word("boolean", "true")}, {"standard", word("room_type", "standard")},
            {"primary", word("level", "primary")}, {"teacher", word("entity_type", "teacher")},
            {"room", word("entity_type", "room")}, {"mon", word("day", "mon")}, {"all", word("applies_to", "all")}}}};
}

// The Spanish workbook, filled; "narrow" drops two columns of the teachers sheet.
std::string school(const TempDir& dir, const std::string& variant = "full") {
  // The variant names the file, so full and narrow can stand side by side in one folder. A failed
  // step is only recorded, and the path is returned all the same.
  const std::string path = (dir / (variant + ".xlsx")).string();
  const auto made = test_support::run_dev({"template", path, "--lang", "es"});
  EXPECT_EQ(made.status, 0) << made.err;
  test_support::write_file(dir / "plan.json", plan().dump());
  const auto filled = test_support::run_python(FILL, {path, (dir / "plan.json").string(), variant});
  EXPECT_EQ(filled.status, 0) << filled.err;
  return path;
}

Json dev_json(const std::vector<std::string>& args) {
  const auto run = test_support::run_dev(args);
  EXPECT_EQ(run.status, 0) << run.err;
  // A failed run gives null, which then differs from what the caller expects, without a parse
  // error on top.
  return run.status == 0 ? Json::parse(run.out) : Json();
}

// The printed JSON with its keys in the printed order, compactly.
std::string dev_text(const std::vector<std::string>& args) {
  const auto run = test_support::run_dev(args);
  EXPECT_EQ(run.status, 0) << run.err;
  // Json would sort the keys by name; ordered_json keeps sections, lessons, availability as
  // printed, and that order is part of what is compared.
  return run.status == 0 ? nlohmann::ordered_json::parse(run.out).dump() : std::string();
}

// For results whose order is not under test. Rows compare element by element, so fri comes before
// mon, and rows of one day go by period.
Json sorted(Json list) {
  std::sort(list.begin(), list.end());
  return list;
}

// Mirrors the JSON of one edit. Row and column count from 1; 0 stands where an edit has no single
// cell, as the column of set_row and both numbers of set_asset.
Json edit(const char* kind, const char* sheet, int row, int column, Json value) {
  return {{"kind", kind}, {"sheet", sheet}, {"row", row}, {"column", column}, {"value", std::move(value)}};
}

TEST(DevCatalogEdits, FieldEditsAddressTheSpanishSheetsAsFound) {
  TempDir dir;
  const std::string full = school(dir), narrow = school(dir, "narrow");
  // The id cell holds T1 with spaces around it and is found all the same: row 5, with the name in
  // column 2.
  EXPECT_EQ(dev_json({"catalog-edits", full, "set_field", "teachers", "T1", "name", "Duz"}),
            Json({{"edits", {edit("set_cell", "Docentes", 5, 2, "Duz")}}}));
  // Case does count: t1 is no teacher here. Listing the edits then gives an empty list, while
  // catalog-apply treats the same id as an error.
  EXPECT_EQ(dev_json({"catalog-edits", full, "set_field", "teachers", "t1", "name", "Duz"}),
            Json({{"edits", Json::array()}}));
  EXPECT_EQ(dev_json({"catalog-edits", full, "row_of", "teachers", "T1"}), Json({{"row", 5}}));

  // Eleven schema columns and the user's own are left: new ones go right of the user's.
  EXPECT_EQ(dev_json({"catalog-edits", narrow, "set_field", "teachers", "T1", "abbreviation", "DZ"}),
            Json({{"edits", {edit("add_column", "Docentes", 1, 13, "Abreviatura"), edit("set_cell", "Docentes", 5, 13, "DZ")}}}));
  // The three operations share the columns they need: the first adds Abreviatura, the second
  // Correo, and the new teacher uses both, so the added row needs no further column.
  test_support::write_file(dir / "ops.json", R"([["set_field", "teachers", "T1", "abbreviation", "DZ"],
                                                 ["set_field", "teachers", "T2", "email", "d@x.org"],
                                                 ["add_entity", "teachers", {"teacher_id": "T7", "name": "Siete",
                                                                             "email": "s@x.org", "abbreviation": "S"}]])");
  const Json batch = dev_json({"catalog-edits", narrow, "--ops", (dir / "ops.json").string()});
  // Edits 0 and 1 come from the first operation, 2 and 3 from the second and 4 from the third. A
  // column is added before the cell under it is written, and the second new one takes 14 because
  // 13 is taken by then.
  EXPECT_EQ(batch["edits"][0], edit("add_column", "Docentes", 1, 13, "Abreviatura"));
  EXPECT_EQ(batch["edits"][2], edit("add_column", "Docentes", 1, 14, "Correo"));
  // T2 is the last teacher, in row 6, so T7 goes to row 7. The value lists column and value pairs
  // by column number, 13 before 14, although the operation names the e-mail first.
  EXPECT_EQ(batch["edits"][4], edit("set_row", "Docentes", 7, 0, Json::array({{1, "T7"}, {2, "Siete"}, {13, "S"}, {14, "s@x.org"}})));
  EXPECT_EQ(batch["edits"].size(), 5u);

  const std::string out = (dir / "out.xlsx").string();
  const Json applied = dev_json({"catalog-apply", narrow, out, "--ops", (dir / "ops.json").string()});
  EXPECT_EQ(applied["edits"], 5);
  const auto diff = test_support::run_python(DIFF, {narrow, out, "Docentes"});
  ASSERT_EQ(diff.status, 0) << diff.err;
  // Columns 13 and 14 are M and N. The list runs by sheet, row and column and holds the cells that
  // differ, so the user's own column L and the other visible sheets are shown to keep their
  // values.
  EXPECT_EQ(Json::parse(diff.out)["changed"],
            Json::parse(R"([["Docentes", "M1", null, "Abreviatura"], ["Docentes", "N1", null, "Correo"],
                            ["Docentes", "M5", null, "DZ"], ["Docentes", "N6", null, "d@x.org"],
                            ["Docentes", "A7", null, "T7"], ["Docentes", "B7", null, "Siete"],
                            ["Docentes", "M7", null, "S"], ["Docentes", "N7", null, "s@x.org"]])"));
}

TEST(DevCatalogEdits, RenameChangesExactlyTheReferringCells) {
  TempDir dir;
  const std::string path = school(dir);
  // These are rows, not cells: L2 names T1 as both teachers and counts once. The availability row
  // of a room that is also called T1 is left out, and the one written with a leading space is
  // counted.
  EXPECT_EQ(dev_text({"catalog-edits", path, "reference_counts", "teachers", "T1"}),
            R"({"sections":1,"lessons":3,"availability":2})");
  const std::string out = (dir / "renamed.xlsx").string();
  const Json applied = dev_json({"catalog-apply", path, out, "rename_id", "teachers", "T1", "T9"});
  // One id cell, one homeroom teacher, four lesson cells in three rows (D4, D5, J5, D7) and two
  // availability cells: 1 + 1 + 4 + 2 = 8.
  EXPECT_EQ(applied["edits"], 8);
  EXPECT_EQ(applied["saved"], out);
  const auto diff = test_support::run_python(DIFF, {path, out, "Docentes"});
  ASSERT_EQ(diff.status, 0) << diff.err;
  const Json found = Json::parse(diff.out);
  EXPECT_EQ(found["changed"], Json::parse(R"([["Docentes", "A5", " T1 ", "T9"], ["Secciones", "G4", "T1", "T9"],
      ["Plan de clases", "D4", "T1", "T9"], ["Plan de clases", "D5", "T1", "T9"], ["Plan de clases", "J5", "T1", "T9"],
      ["Plan de clases", "D7", "T1", "T9"], ["Disponibilidad", "B4", "T1", "T9"], ["Disponibilidad", "B6", " T1", "T9"]])"));
  EXPECT_EQ(found["fill"], "FFFFF2CC");
  // The same counts under the new id show that the renamed references are still read as references
  // to this teacher.
  EXPECT_EQ(dev_text({"catalog-edits", out, "reference_counts", "teachers", "T9"}),
            R"({"sections":1,"lessons":3,"availability":2})");
  EXPECT_EQ(dev_json({"catalog-edits", out, "modes", "teachers", "T9"}), Json::parse(R"(["reassign", "cascade"])"));
}

TEST(DevCatalogEdits, LogoRowsCarryTheDigestOfTheirOwnBytes) {
  TempDir dir;
  const std::string path = school(dir), png = (dir / "logo.png").string();
  const auto made = test_support::run_python(
      "import sys\nfrom PIL import Image\nImage.new('RGB', (300, 200), (200, 30, 40)).save(sys.argv[1])\n", {png});
  ASSERT_EQ(made.status, 0) << made.err;
  const Json edits = dev_json({"catalog-edits", path, "set_logo", png});
  // The whole logo is one edit: its value is a list of rows, a header row followed by the
  // picture's base64 text in numbered parts.
  ASSERT_EQ(edits["edits"].size(), 1u);
  EXPECT_EQ(edits["edits"][0]["kind"], "set_asset");
  EXPECT_EQ(edits["edits"][0]["sheet"], "logo");
  test_support::write_file(dir / "rows.json", edits["edits"][0]["value"].dump());
  // The header gives type, pixel size, number of parts and SHA-256; a header of another form makes
  // m.group fail and the script exit non-zero. The parts are joined before decoding, since a part
  // need not be valid base64 by itself, and validate=True turns a stray character into an error.
  const auto check = test_support::run_python(
      "import sys, json, base64, hashlib, re\n"
      "rows = json.load(open(sys.argv[1]))\n"
      "head = rows[0][2]\n"
      "m = re.fullmatch(r'image/png;(\\d+)x(\\d+);(\\d+);sha256:([0-9a-f]{64})', head)\n"
      "data = base64.b64decode(''.join(r[2] for r in rows[1:]), validate=True)\n"
      "open(sys.argv[2], 'wb').write(data)\n"
      "print(json.dumps([rows[0][:2], [r[1] for r in rows[1:]], int(m.group(3)), m.group(4), data[:8].hex()]))\n",
      {(dir / "rows.json").string(), (dir / "decoded.png").string()});
  ASSERT_EQ(check.status, 0) << check.err;
  const Json found = Json::parse(check.out);
  EXPECT_EQ(found[0], Json::parse(R"(["logo", 0])"));
  const auto parts = found[1].size();
  EXPECT_EQ(found[2], parts);
  // The header is number 0 and the parts run from 1 without a gap, so index i holds part i + 1.
  for (std::size_t i = 0; i < parts; ++i) EXPECT_EQ(found[1][i], i + 1);
  EXPECT_EQ(found[4], "89504e470d0a1a0a");
  // The digest is of the decoded picture bytes, not of the base64 text. sha256sum prints it as 64
  // hex digits before the file name.
  const auto sum = test_support::run({"sha256sum", (dir / "decoded.png").string()});
  EXPECT_EQ(sum.out.substr(0, 64), found[3]);

  const std::string out = (dir / "logo.xlsx").string(), back = (dir / "back.png").string();
  dev_json({"catalog-apply", path, out, "set_logo", png});
  dev_json({"logo", "get", out, back});
  // The logo read back is compared with the decoded parts, not with logo.png, because the stored
  // bytes are the ones the digest covers.
  EXPECT_EQ(test_support::read_file(back), test_support::read_file(dir / "decoded.png"));
  const Json removed = dev_json({"catalog-edits", out, "set_logo", "none"});
  // No rows means no logo, so removal is the same kind of edit with an empty list.
  EXPECT_EQ(removed, Json({{"edits", {edit("set_asset", "logo", 0, 0, Json::array())}}}));
}

TEST(DevCatalogEdits, AvailabilityIsRewrittenInTheOwnersRowsOnly) {
  TempDir dir;
  const std::string path = school(dir, "week"), out = (dir / "out.xlsx").string();
  // Monday with * blocks P1 to P3, and * with P2 blocks P2 on five days; Monday P2 is in both and
  // appears once, 3 + 5 - 1 = 7. The room's row does not count, and Lunez is no day, so its row
  // blocks nothing.
  EXPECT_EQ(sorted(dev_json({"catalog-edits", path, "blocked_slots", "teachers", "T1"})),
            Json::parse(R"([["fri", "P2", ""], ["mon", "P1", ""], ["mon", "P2", ""], ["mon", "P3", ""], ["thu", "P2", ""],
                            ["tue", "P2", ""], ["wed", "P2", ""]])"));
  const std::string week = R"([["tue", "P1", "Curso"], ["wed", "P3", ""], ["mon", "P2", "x"]])";
  // The rows come back by reason, the empty one first, then Curso, then x. The saved rows follow
  // this order too, which decides what lands in rows 4, 6 and 8.
  EXPECT_EQ(dev_json({"catalog-edits", path, "compact", week}),
            Json::parse(R"([["wed", "P3", ""], ["tue", "P1", "Curso"], ["mon", "P2", "x"]])"));
  const Json edits = dev_json({"catalog-edits", path, "set_availability", "teachers", "T1", week});
  std::vector<int> rows;
  for (const auto& e : edits["edits"]) rows.push_back(e["row"].get<int>());
  // T1's two readable rows, 4 and 6, are written over, and the third slot goes below the last
  // filled row. Row 5 is the room's, and row 7, whose day cannot be read, stays as it was.
  EXPECT_EQ(rows, (std::vector<int>{4, 6, 8}));
  EXPECT_EQ(dev_json({"catalog-apply", path, out, "set_availability", "teachers", "T1", week})["edits"], 3);
  EXPECT_EQ(sorted(dev_json({"catalog-edits", out, "blocked_slots", "teachers", "T1"})),
            Json::parse(R"([["mon", "P2", "x"], ["tue", "P1", "Curso"], ["wed", "P3", ""]])"));
  const auto diff = test_support::run_python(DIFF, {path, out, "Docentes"});
  ASSERT_EQ(diff.status, 0) << diff.err;
  std::vector<std::string> cells;
  const Json changed = Json::parse(diff.out)["changed"];
  for (const auto& change : changed) cells.push_back(change[1]);
  // Row 4 goes from Monday * to Wednesday P3, so just day and period change, and the note in F4
  // stays. In row 6, B is among the changes because the id loses its leading space. Row 8 was
  // empty and gets its five cells.
  EXPECT_EQ(cells, (std::vector<std::string>{"C4", "D4", "B6", "C6", "D6", "E6", "A8", "B8", "C8", "D8", "E8"}))
      << diff.out;
  EXPECT_EQ(changed[4], Json::parse(R"(["Disponibilidad", "D6", "P2", "P1"])"));
  const auto& a = core::excel_aliases::load_aliases();
  EXPECT_EQ(dev_json({"catalog-edits", out, "morning_periods"}), Json::parse(R"(["P1", "P2"])"));
  // P3 is the one period that is not a morning one. The preset adds it and keeps the Tuesday P1
  // block with its reason; the slot it adds has an empty one.
  EXPECT_EQ(dev_json({"catalog-edits", out, "preset", "afternoons", R"([["tue", "P1", "Curso"]])", R"([["tue", "P1"], ["tue", "P3"]])"}),
            Json::parse(R"([["tue", "P1", "Curso"], ["tue", "P3", ""]])"));
  const Json common = dev_json({"catalog-edits", out, "set_common_blocks", "primary", R"([["mon", "P1"]])"});
  // Index 1 of the row is the pair for column 2: the level is written as the Spanish word from the
  // aliases, not as the key primary.
  EXPECT_EQ(common["edits"][0]["value"][1], Json::array({2, a.enum_table("level").alias("primary", "es")}));
  // mat differs from the MAT in use by case alone, which is an error for an id; a value with
  // nothing against it gives null.
  EXPECT_EQ(dev_json({"catalog-edits", out, "check", "subjects", "subject_id", "mat", R"(["MAT"])"}),
            Json::parse(R"({"severity": "error", "key": "catalog.rule.case_id", "params": {"other": "MAT"}})"));
  EXPECT_EQ(dev_json({"catalog-edits", out, "check", "subjects", "name", "Arte"}), Json(nullptr));
  // Six hex digits are read as a colour, with # put in front and the letters made capitals.
  EXPECT_EQ(dev_json({"catalog-edits", out, "parse", "teachers", "color_hex", "a1b2c3"}), "#A1B2C3");
}

// Deleting a teacher takes their row's comment along and leaves a later teacher's comment on that
// teacher; a formula on a sheet of the user's own follows the teacher it pointed at.
TEST(DevCatalogEdits, DeletingATeacherKeepsCommentsAndFormulasOnTheirTeachers) {
  TempDir dir;
  const std::string path = (dir / "school.xlsx").string();
  const std::string out = (dir / "out.xlsx").string();
  ASSERT_EQ(test_support::run_dev({"demo", "build", "large", "en", path}).status, 0);
  // Run before and after the delete. A comment is listed with the value of its cell, so the test
  // sees which teacher it is on and not just its address.
  const char* const READ = R"PY(
import sys, json, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
t = wb["Teachers"]
print(json.dumps({"comments": {c.coordinate: [c.comment.text, c.value] for row in t.iter_rows() for c in row if c.comment},
                  "notes": [wb["My notes"]["A1"].value, wb["My notes"]["A2"].value], "b3": t["B3"].value}))
)PY";
  // B3 is in the row to be deleted and B5 in one that moves up; the two formulas point at a row
  // below the deleted one and at the deleted one itself.
  const auto dressed = test_support::run_python(R"PY(
import sys, openpyxl
from openpyxl.comments import Comment
wb = openpyxl.load_workbook(sys.argv[1])
t = wb["Teachers"]
t["B3"].comment = Comment("deputy head", "lead")
t["B5"].comment = Comment("leaves in June", "lead")
notes = wb.create_sheet("My notes")
notes["A1"] = "=Teachers!B10"
notes["A2"] = "=Teachers!B3"
wb.save(sys.argv[1])
)PY",
                                                {path});
  ASSERT_EQ(dressed.status, 0) << dressed.err;
  const auto before = test_support::run_python(READ, {path});
  ASSERT_EQ(before.status, 0) << before.err;
  const Json was = Json::parse(before.out);
  const std::string bram = was["b3"], dorian = was["comments"]["B5"][1];
  dev_json({"catalog-apply", path, out, "delete_entity", "teachers", "DOC_002"});
  const auto after = test_support::run_python(READ, {out});
  ASSERT_EQ(after.status, 0) << after.err;
  const Json got = Json::parse(after.out);
  // Row 3 now holds another teacher. The comment from B5 is at B4 on the same name as before, and
  // "deputy head" has gone with the teacher it was on.
  EXPECT_NE(got["b3"], bram);
  EXPECT_EQ(got["comments"], (Json{{"B4", {"leaves in June", dorian}}}));
  // B10 moved up by one, so the first formula reads B9. The cell behind the other is gone, and it
  // becomes #REF! instead of taking on the next teacher.
  EXPECT_EQ(got["notes"], Json::parse(R"(["=Teachers!B9", "=#REF!"])"));
}

// Each operation of a batch works on the workbook the ones before it left, as the window applies
// one action after another: a batch of deletes saves what the same deletes applied one by one save.
TEST(DevCatalogEdits, ABatchOfDeletesIsTheDeletesOneByOne) {
  TempDir dir;
  const std::string demo = (dir / "demo.pelantro.xlsx").string();
  ASSERT_EQ(test_support::run_dev({"demo", "build", "intermediate", "en", demo}).status, 0);
  const auto& aliases = core::excel_aliases::load_aliases();
  const core::excel_io::LoadResult before = core::excel_io::load_workbook(demo, &aliases);
  struct Case {
    const char* name;
    std::vector<std::vector<std::string>> ops;  // each [sheet, id, mode, replacement...]
    std::vector<std::string> gone;              // the teachers deleted
  };
  // The first case deletes twice on one sheet, where rows below the first deleted one move up
  // before the second is looked up. In the second a reassign precedes cascades on three sheets;
  // gone lists teachers only, so MAT_MUS and AULA_COMP do not appear in it.
  const std::vector<Case> cases{
      {"two teachers",
       {{"teachers", "DOC_JESTRADA", "cascade"}, {"teachers", "DOC_RSOLIS", "cascade"}},
       {"DOC_JESTRADA", "DOC_RSOLIS"}},
      {"four entities of three sheets",
       {{"teachers", "DOC_RSOLIS", "reassign", "DOC_YOLANDA"},
        {"subjects", "MAT_MUS", "cascade"},
        {"teachers", "DOC_JESTRADA", "cascade"},
        {"rooms", "AULA_COMP", "cascade"}},
       {"DOC_RSOLIS", "DOC_JESTRADA"}},
  };
  // The school as the sheets give it: the stored timetable and the meta stamped on saving aside.
  const auto school_of = [&](const std::string& path) {
    core::SchoolData d = core::excel_io::load_workbook(path, &aliases).data;
    d.placements.clear();
    d.meta = {};
    return d;
  };
  for (const Case& c : cases) {
    Json ops = Json::array();
    for (const auto& op : c.ops) {
      // An operation in the file has the same words as the command line: name, sheet, id, mode
      // and, for reassign, the replacement.
      Json item = Json::array({"delete_entity"});
      for (const auto& arg : op) item.push_back(arg);
      ops.push_back(item);
    }
    const fs::path list = dir / "ops.json";
    test_support::write_file(list, ops.dump());
    const std::string batch = (dir / "batch.xlsx").string();
    dev_json({"catalog-apply", demo, batch, "--ops", list.string()});

    // Each step reads the file the step before wrote, starting from the demo. The step names
    // repeat from case to case and are overwritten.
    std::string previous = demo;
    for (std::size_t i = 0; i < c.ops.size(); ++i) {
      const std::string next = (dir / ("step" + std::to_string(i) + ".xlsx")).string();
      std::vector<std::string> args{"catalog-apply", previous, next, "delete_entity"};
      args.insert(args.end(), c.ops[i].begin(), c.ops[i].end());
      dev_json(args);
      previous = next;
    }
    const core::SchoolData together = school_of(batch);
    EXPECT_TRUE(together == school_of(previous)) << c.name;
    // Two files in which nothing was deleted would be equal too; fewer lessons than before shows
    // that the cascade took effect.
    EXPECT_LT(together.lessons.size(), before.data.lessons.size()) << c.name;
    // Exactly the teachers named went, every other one stayed.
    std::vector<std::string> kept;
    // Both lists keep the stored order, so the comparison also catches a teacher who changed
    // place.
    for (const auto& t : before.data.teachers)
      if (std::find(c.gone.begin(), c.gone.end(), t->id) == c.gone.end()) kept.push_back(t->id);
    std::vector<std::string> left;
    for (const auto& t : together.teachers) left.push_back(t->id);
    EXPECT_EQ(left, kept) << c.name;
  }
}

// A batch of room renames moves the solved timetable's rooms as the renames one by one do, a room
// renamed twice included.
TEST(DevCatalogEdits, ABatchOfRoomRenamesMovesTheTimetableAsTheRenamesOneByOne) {
  TempDir dir;
  const std::string demo = (dir / "demo.xlsx").string(), solved = (dir / "solved.xlsx").string();
  ASSERT_EQ(test_support::run_dev({"demo", "build", "intermediate", "en", demo}).status, 0);
  // The demo has to be solved first: the test is about the rooms named in stored placements.
  const auto solving = test_support::run_dev({"project", demo, "--solve", "--seed", "1", "--save-as", solved});
  ASSERT_EQ(solving.status, 0) << solving.err;
  const auto& aliases = core::excel_aliases::load_aliases();
  // The rooms of the stored timetable, as "block@room[+aux room]" in stored order.
  const auto grid = [&](const std::string& path) {
    std::vector<std::string> out;
    for (const auto& p : core::excel_io::load_workbook(path, &aliases).data.placements)
      out.push_back(p->block_id + "@" + p->room_id + (p->aux_room_id ? "+" + *p->aux_room_id : ""));
    return out;
  };
  const std::vector<std::string> before = grid(solved);
  // Finds a room as the main or the auxiliary one by the sign before it. The id is matched by its
  // beginning, so a room asked for here must not be the start of another room's id.
  const auto uses = [](const std::vector<std::string>& rows, const std::string& room) {
    return std::any_of(rows.begin(), rows.end(), [&](const std::string& row) {
      return row.find("@" + room) != std::string::npos || row.find("+" + room) != std::string::npos;
    });
  };
  // Without both rooms in use beforehand, the later checks that the old names are gone would prove
  // nothing.
  ASSERT_TRUE(uses(before, "AULA_5A") && uses(before, "AULA_5B"));
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> renames;
    std::vector<std::string> gone, named;  // rooms the grid no longer names / names afterwards
  };
  // In the second case ROOM_X exists only once the first rename is done, so the next has to find
  // it in the placements too. AULA_5B is not renamed there and must still be named.
  const std::vector<Case> cases{
      {"two rooms", {{"AULA_5A", "ROOM_5A"}, {"AULA_5B", "ROOM_5B"}}, {"AULA_5A", "AULA_5B"}, {"ROOM_5A", "ROOM_5B"}},
      {"one room twice", {{"AULA_5A", "ROOM_X"}, {"ROOM_X", "ROOM_Y"}}, {"AULA_5A", "ROOM_X"}, {"ROOM_Y", "AULA_5B"}},
  };
  for (const Case& c : cases) {
    Json ops = Json::array();
    for (const auto& [from, to] : c.renames) ops.push_back(Json::array({"rename_id", "rooms", from, to}));
    test_support::write_file(dir / "ops.json", ops.dump());
    const std::string batch = (dir / "batch.xlsx").string();
    dev_json({"catalog-apply", solved, batch, "--ops", (dir / "ops.json").string()});
    std::string previous = solved;
    for (std::size_t i = 0; i < c.renames.size(); ++i) {
      const std::string next = (dir / ("step" + std::to_string(i) + ".xlsx")).string();
      dev_json({"catalog-apply", previous, next, "rename_id", "rooms", c.renames[i].first, c.renames[i].second});
      previous = next;
    }
    const std::vector<std::string> together = grid(batch);
    // Rows are compared in stored order, so blocks must keep their place as well as their rooms;
    // the equal size shows that no placement was dropped.
    EXPECT_EQ(together, grid(previous)) << c.name;
    EXPECT_EQ(together.size(), before.size()) << c.name;
    for (const auto& room : c.gone) EXPECT_FALSE(uses(together, room)) << c.name << ": " << room;
    for (const auto& room : c.named) EXPECT_TRUE(uses(together, room)) << c.name << ": " << room;
  }
}

// An edit naming an entity the workbook does not hold is an error naming it, and nothing is
// written: alone, after other operations in a batch, or as the replacement of a delete.
TEST(DevCatalogEdits, ApplyingAnEditOfAMissingEntityFailsAndWritesNothing) {
  TempDir dir;
  const std::string path = school(dir), out = (dir / "out.xlsx").string();
  struct Case {
    const char* name;
    Json ops;
    std::string named;
  };
  // Some cases fail on a detail: t1 differs from T1 by case, which is an error even with an empty
  // week, and after T2 became T3 the second step no longer finds T2. T0 exists in the
  // set_field_many case, but T6 alone is enough to refuse the operation.
  const std::vector<Case> cases{
      {"a field", Json::parse(R"([["set_field", "teachers", "T8", "name", "Ocho"]])"), "T8"},
      {"a rename", Json::parse(R"([["rename_id", "rooms", "R7", "R9"]])"), "R7"},
      {"a delete", Json::parse(R"([["delete_entity", "subjects", "FIS"]])"), "FIS"},
      {"a week", Json::parse(R"([["set_availability", "teachers", "t1", []]])"), "t1"},
      {"the replacement", Json::parse(R"([["delete_entity", "teachers", "T2", "reassign", "T5"]])"), "T5"},
      {"one of many", Json::parse(R"([["set_field_many", "teachers", "name", {"T0": "Cero", "T6": "Seis"}]])"), "T6"},
      {"gone before it", Json::parse(R"([["rename_id", "teachers", "T2", "T3"], ["set_field", "teachers", "T2", "name", "Dos"]])"),
       "T2"},
  };
  for (const Case& c : cases) {
    test_support::write_file(dir / "ops.json", c.ops.dump());
    const auto run = test_support::run_dev({"catalog-apply", path, out, "--ops", (dir / "ops.json").string()});
    EXPECT_NE(run.status, 0) << c.name;
    EXPECT_NE(run.err.find(c.named), std::string::npos) << c.name << ": " << run.err;
    EXPECT_FALSE(fs::exists(out)) << c.name;
    // Clears the way for the next case, whose check would otherwise fail on a file left by this
    // one; removing a path that is not there is no error.
    fs::remove(out);
  }
  // An operation naming what is there still applies.
  test_support::write_file(dir / "ops.json", R"([["rename_id", "teachers", "T2", "T3"], ["set_field", "teachers", "T3", "name", "Tres"]])");
  // The counterpart to the last case: with the id the first step gave, the second finds its
  // teacher.
  EXPECT_GT(dev_json({"catalog-apply", path, out, "--ops", (dir / "ops.json").string()})["edits"].get<int>(), 0);
  EXPECT_TRUE(fs::exists(out));
}

// What the window refuses the tool refuses too, with the window's own checks: an id in use, a
// delete the school blocks or a mode it does not offer, a teacher the assign dialog does not offer
// or a class that waits for none (the dialog lists only those), a change that changes nothing. The exit is not 0, the error
// names the operation and why, and nothing is written; in a batch, one refused step refuses all.
TEST(DevCatalogEdits, ApplyingWhatTheWindowRefusesFailsAndWritesNothing) {
  TempDir dir;
  const std::string demo = (dir / "demo.xlsx").string(), out = (dir / "out.xlsx").string();
  ASSERT_EQ(test_support::run_dev({"demo", "build", "intermediate", "en", demo}).status, 0);
  struct Case {
    const char* name;
    Json ops;
    std::vector<std::string> named;  // what the error names
  };
  // A class is written as section|subject, and the message for 5.A|MAT_MATH is about the class,
  // not about the teacher id given. In the no-break space case the first step makes DOC_X Y with a
  // plain space, and the second is refused because its id reads the same. Operation numbers in the
  // messages count from 1.
  const std::vector<Case> cases{
      {"a rename to an id in use", Json::parse(R"([["rename_id", "teachers", "DOC_YOLANDA", "DOC_RSOLIS"]])"),
       {"rename_id", "DOC_RSOLIS"}},
      {"a rename to the id it has", Json::parse(R"([["rename_id", "teachers", "DOC_YOLANDA", "DOC_YOLANDA"]])"),
       {"rename_id"}},
      {"an added id in use", Json::parse(R"([["add_entity", "rooms", {"room_id": "AULA_5A", "name": "Otra"}]])"),
       {"add_entity", "AULA_5A"}},
      {"a teacher for a class that waits for none", Json::parse(R"([["assign_teachers", {"5.A|MAT_MATH": "DOC_NOPE"}]])"),
       {"assign_teachers", "No class of 5.A in MAT_MATH waits for a teacher."}},
      {"a choice of no teacher", Json::parse(R"([["assign_teachers", {}]])"),
       {"assign_teachers", "The choice names no teacher."}},
      {"a homeroom deleted", Json::parse(R"([["delete_entity", "rooms", "AULA_5A", "cascade"]])"), {"delete_entity"}},
      {"a mode not offered", Json::parse(R"([["delete_entity", "teachers", "DOC_JESTRADA", "bogusmode"]])"),
       {"delete_entity", "bogusmode"}},
      {"a teacher given to herself", Json::parse(R"([["delete_entity", "teachers", "DOC_JESTRADA", "reassign", "DOC_JESTRADA"]])"),
       {"delete_entity"}},
      // A row the window would never write: no id or abbreviation, or an id that is no text.
      {"a teacher with a name only", Json::parse(R"([["add_entity", "teachers", {"name": "Y"}]])"),
       {"add_entity", "teacher_id"}},
      {"an id given as a number",
       Json::parse(R"([["add_entity", "teachers", {"teacher_id": 7, "name": "Y", "abbreviation": "YY"}]])"),
       {"add_entity", "teacher_id"}},
      {"a teacher without an abbreviation",
       Json::parse(R"([["add_entity", "teachers", {"teacher_id": "DOC_NEW", "name": "Y"}]])"),
       {"add_entity", "abbreviation"}},
      // Two ids told apart only by a no-break space read as one.
      {"an id that reads as one in use",
       Json::parse(R"([["rename_id", "teachers", "DOC_YOLANDA", "DOC_X Y"],
                       ["add_entity", "teachers", {"teacher_id": "DOC_X\u00a0Y", "name": "Z", "abbreviation": "ZZ"}]])"),
       {"operation 2", "add_entity", "DOC_X Y"}},
      {"a refused step after one the window makes",
       Json::parse(R"([["set_field", "teachers", "DOC_YOLANDA", "name", "Yolanda B"],
                       ["rename_id", "teachers", "DOC_YOLANDA", "DOC_RSOLIS"]])"),
       {"operation 2", "rename_id", "DOC_RSOLIS"}},
  };
  for (const Case& c : cases) {
    test_support::write_file(dir / "ops.json", c.ops.dump());
    const auto run = test_support::run_dev({"catalog-apply", demo, out, "--ops", (dir / "ops.json").string()});
    // Status 1 is a refused change; wrong use of the command line ends in 2, as WrongUseIsRefused
    // checks.
    EXPECT_EQ(run.status, 1) << c.name << ": " << run.out;
    for (const std::string& word : c.named) EXPECT_NE(run.err.find(word), std::string::npos) << c.name << ": " << run.err;
    EXPECT_FALSE(fs::exists(out)) << c.name;
    fs::remove(out);
  }
  // From the command line as well.
  const auto single = test_support::run_dev({"catalog-apply", demo, out, "rename_id", "teachers", "DOC_YOLANDA", "DOC_RSOLIS"});
  EXPECT_EQ(single.status, 1);
  EXPECT_NE(single.err.find("DOC_RSOLIS"), std::string::npos) << single.err;
  EXPECT_FALSE(fs::exists(out));

  // What the window makes the tool makes: the same changes with what they name free or offered.
  test_support::write_file(dir / "ops.json", Json::array({Json::array({"rename_id", "teachers", "DOC_YOLANDA", "DOC_YBARRIOS"}),
                                                          Json::array({"delete_entity", "teachers", "DOC_JESTRADA", "reassign", "DOC_RSOLIS"})})
                                                 .dump());
  // Both steps have refused twins among the cases above; here the new id is free and the
  // replacement is another teacher.
  const auto made = test_support::run_dev({"catalog-apply", demo, out, "--ops", (dir / "ops.json").string()});
  ASSERT_EQ(made.status, 0) << made.err;
  EXPECT_TRUE(fs::exists(out));
  const Json teachers = dev_json({"catalog-edits", out, "ids", "teachers"});
  EXPECT_EQ(std::count(teachers.begin(), teachers.end(), "DOC_YBARRIOS"), 1) << teachers;
  EXPECT_EQ(std::count(teachers.begin(), teachers.end(), "DOC_YOLANDA"), 0) << teachers;
  EXPECT_EQ(std::count(teachers.begin(), teachers.end(), "DOC_JESTRADA"), 0) << teachers;

  // A day written in capitals is the day; a whole teacher row the window would write is added.
  fs::remove(out);
  test_support::write_file(
      dir / "ops.json",
      R"([["set_availability", "teachers", "DOC_RSOLIS", [["Mon", "P1", "meeting"], ["TUE", "P2", ""]]],
          ["add_entity", "teachers", {"teacher_id": "DOC_NEW", "name": "Nueva", "abbreviation": "NU"}]])");
  const auto days = test_support::run_dev({"catalog-apply", demo, out, "--ops", (dir / "ops.json").string()});
  ASSERT_EQ(days.status, 0) << days.err;
  Json blocked = dev_json({"catalog-edits", out, "blocked_slots", "teachers", "DOC_RSOLIS"});
  std::sort(blocked.begin(), blocked.end());
  // Just the two slots given remain, under lower-case day keys: setting a week replaces what was
  // blocked before instead of adding to it.
  EXPECT_EQ(blocked, Json::parse(R"([["mon", "P1", "meeting"], ["tue", "P2", ""]])"));
  const Json added = dev_json({"catalog-edits", out, "ids", "teachers"});
  EXPECT_EQ(std::count(added.begin(), added.end(), "DOC_NEW"), 1) << added;
}

TEST(DevCatalogEdits, WrongUseIsRefused) {
  TempDir dir;
  const std::string path = school(dir);
  // An unknown operation, set_field without its column and value, and catalog-apply with ids,
  // which only reads and gives no edits to apply. Status 2 tells such calls from a change that was
  // refused with 1.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"catalog-edits", path, "explode", "teachers"},
        std::vector<std::string>{"catalog-edits", path, "set_field", "teachers", "T1"},
        std::vector<std::string>{"catalog-apply", path, (dir / "x.xlsx").string(), "ids", "teachers"}})
    EXPECT_EQ(test_support::run_dev(args).status, 2) << args[2];
}

}  // namespace dev_catalog_edits_test
