// pelantro-dev base-write and base-rows: the base lists workbook as another program (openpyxl,
// LibreOffice) sees it.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/catalog/base_file.hpp"
#include "core/i18n/i18n.hpp"
#include "tests/core/base_school.hpp"
#include "tests/support/support.hpp"

#include <unistd.h>

namespace dev_base_file_test {

using Json = nlohmann::json;
using test_support::TempDir;
namespace base = core::base_file;

// For commands that must succeed and print JSON. A failure is recorded with the tool's error text
// before the parse, which throws on empty output. Calls that ignore the result still check the
// exit status.
Json dev_json(const std::vector<std::string>& args) {
  const auto run = test_support::run_dev(args);
  EXPECT_EQ(run.status, 0) << run.err;
  return Json::parse(run.out);
}

// Prints one JSON object about the workbook named by its argument. The first five sheets are taken
// as the data sheets, with a note in A1, headers in row 3 and data from row 4. Formulas are read
// as written, not as computed values, because the workbook is loaded without data_only. Defined
// names are read through definedName, so the script needs an openpyxl that offers that list.
const char* const INSPECT = R"PY(
import sys, json, openpyxl, zipfile
wb = openpyxl.load_workbook(sys.argv[1])
# openpyxl reads an absent showErrorMessage as true: look at the file itself.
package = zipfile.ZipFile(sys.argv[1])
error_boxes = sum(package.read(n).count(b'showErrorMessage="1"') for n in package.namelist() if "worksheets/" in n)
out = {"sheets": [[ws.title, ws.sheet_state] for ws in wb.worksheets], "active": wb.active.title,
       "names": {d.name: d.attr_text for d in wb.defined_names.definedName}, "data": []}
for ws in wb.worksheets[:5]:
    tables = [[t.name, t.displayName, t.ref, t.tableStyleInfo.name, bool(t.tableStyleInfo.showRowStripes),
               t.autoFilter.ref if t.autoFilter is not None else None] for t in ws.tables.values()]
    a1 = ws["A1"]
    widths = {k: v.width for k, v in ws.column_dimensions.items() if v.width}
    rows = [[c.value for c in row] for row in ws.iter_rows(min_row=4, max_row=ws.max_row)]
    out["data"].append({
        "tables": tables, "headers": [c.value for c in ws[3]], "note": a1.value,
        "merged": [str(r) for r in ws.merged_cells.ranges], "italic": bool(a1.font.i),
        "wrap": bool(a1.alignment.wrap_text), "vertical": a1.alignment.vertical,
        "height": ws.row_dimensions[1].height, "widths": widths, "freeze": ws.freeze_panes,
        "validations": [[v.type, v.formula1, str(v.sqref), bool(v.allow_blank)]
                        for v in ws.data_validations.dataValidation],
        "rows": rows, "types": [[c.data_type for c in row] for row in ws.iter_rows(min_row=4, max_row=ws.max_row)]})
lists = wb["_PELANTRO_LISTS"]
out["lists"] = {k: lists[k].value for k in ("A1", "A3", "B4", "C2", "D4", "E1", "E2", "E501", "F1", "F500", "E502")}
mark = wb["_PELANTRO_BASE"]
out["mark"] = [[c.value for c in row] for row in mark.iter_rows()]
out["mark_types"] = [c.data_type for c in mark["B"]]
out["error_boxes"] = error_boxes
print(json.dumps(out))
)PY";

// Lets openpyxl, not the program's own reader, judge the file, so a mistake shared by the
// program's writer and reader can't hide.
Json inspect(const std::filesystem::path& path) {
  const auto seen = test_support::run_python(INSPECT, {path.string()});
  EXPECT_EQ(seen.status, 0) << seen.err;
  return Json::parse(seen.out);
}

TEST(BaseFileTool, EmptyWorkbookHasTheFormat) {
  TempDir dir;
  const auto path = dir / "lists.pelantro-base.xlsx";
  // A fixed time makes the creation mark predictable. Its fraction .999 must be cut off, not
  // rounded up: the mark checked below ends in 15 seconds, not 16.
  dev_json({"base-write", "--lang", "en", "--now", "2025-03-01T08:30:15.999", path.string()});
  const Json got = inspect(path);

  // The expected sheets follow base::ORDER, with the two hidden sheets last. The script and the
  // loops below rely on the data sheets being the first five.
  Json titles = Json::array();
  for (const auto sheet : base::ORDER) titles.push_back({base::sheet_title(sheet, "en"), "visible"});
  titles.push_back({"_PELANTRO_LISTS", "hidden"});
  titles.push_back({"_PELANTRO_BASE", "hidden"});
  EXPECT_EQ(got["sheets"], titles);
  EXPECT_EQ(got["active"], base::sheet_title("subjects", "en"));

  // One entry for each sheet in base::ORDER; the last letter gives the number of columns, so F
  // means six. Each table spans the header in row 3 and one row below it, as a table needs a data
  // row even when there is nothing to list.
  const char* const refs[] = {"A3:F4", "A3:E4", "A3:G4", "A3:G4", "A3:F4"};
  const char* const merged[] = {"A1:F1", "A1:E1", "A1:G1", "A1:G1", "A1:F1"};
  for (std::size_t i = 0; i < 5; ++i) {
    const auto sheet = base::ORDER[i];
    const Json& data = got["data"][i];
    const std::string table(base::table_name(sheet));
    // The reference stands twice in the expected list, once for the table and once for its filter,
    // since both must cover the same cells. The outer array has one element because each sheet
    // holds a single table.
    EXPECT_EQ(data["tables"], Json::array({{table, table, refs[i], "TableStyleMedium2", true, refs[i]}})) << sheet;
    EXPECT_EQ(data["headers"], Json(base::headers(sheet, "en"))) << sheet;
    EXPECT_EQ(data["note"], core::i18n::translate("en", "base_file.note." + std::string(sheet)));
    EXPECT_EQ(data["merged"], Json::array({merged[i]})) << sheet;
    EXPECT_TRUE(data["italic"]);
    EXPECT_TRUE(data["wrap"]);
    EXPECT_EQ(data["vertical"], "top");
    EXPECT_EQ(data["height"], 48);
    EXPECT_EQ(data["freeze"], "A4");
    EXPECT_EQ(data["rows"], Json::array()) << sheet;  // the table's one data row is empty
  }
  // Widths: the base widths, widened to the header's length plus 4.
  EXPECT_EQ(got["data"][0]["widths"], Json::parse(R"({"A":30,"B":16,"C":18,"D":22,"E":16,"F":30})"));
  EXPECT_EQ(got["data"][1]["widths"], Json::parse(R"({"A":30,"B":16,"C":18,"D":16,"E":23})"));
  EXPECT_EQ(got["data"][2]["widths"], Json::parse(R"({"A":30,"B":16,"C":20,"D":34,"E":26,"F":16,"G":30})"));
  EXPECT_EQ(got["data"][3]["widths"], Json::parse(R"({"A":16,"B":24,"C":16,"D":16,"E":16,"F":26,"G":16})"));
  EXPECT_EQ(got["data"][4]["widths"], Json::parse(R"({"A":22,"B":24,"C":20,"D":16,"E":28,"F":16})"));

  // Drop-down rules can't name a table column directly, so defined names stand between them and
  // the tables. MAX(1, ...) keeps the height of PN_GradeNames from falling to 0, which OFFSET
  // answers with an error. PN_PlanTeachers adds 1 for the entry in E1 that stands for any teacher:
  // with three teachers it covers E1 to E4.
  EXPECT_EQ(got["names"], Json::parse(R"J({
    "PN_Forms": "'_PELANTRO_LISTS'!$A$1:$A$3",
    "PN_GradeNames": "OFFSET('_PELANTRO_LISTS'!$F$1,0,0,MAX(1,COUNTA(PN_Grades[Grade])),1)",
    "PN_Levels": "'_PELANTRO_LISTS'!$B$1:$B$4",
    "PN_Loads": "'_PELANTRO_LISTS'!$C$1:$C$2",
    "PN_PlanTeachers": "OFFSET('_PELANTRO_LISTS'!$E$1,0,0,1+COUNTA(PN_Teachers[Name]),1)",
    "PN_RoomTypes": "'_PELANTRO_LISTS'!$D$1:$D$4",
    "PN_RoomsNames": "PN_Rooms[Name]",
    "PN_SubjectsNames": "PN_Subjects[Name]",
    "PN_TeachersNames": "PN_Teachers[Name]"})J"));

  // Every rule checked here is a list that allows blanks. Ranges such as C4:C503 cover 500 rows,
  // far past the one-row table, so rows typed in later get their drop-downs too.
  const auto list = [](const char* formula, const char* range) { return Json::array({"list", formula, range, true}); };
  EXPECT_EQ(got["data"][0]["validations"], Json::array({list("PN_Loads", "C4:C503"), list("PN_RoomsNames", "D4:D503")}));
  EXPECT_EQ(got["data"][1]["validations"], Json::array({list("PN_RoomTypes", "C4:C503")}));
  // The teachers sheet has no drop-down at all, not even for its subjects, where one cell can hold
  // several names.
  EXPECT_EQ(got["data"][2]["validations"], Json::array());
  EXPECT_EQ(got["data"][3]["validations"],
            Json::array({list("PN_Levels", "A4:A503"), list("PN_RoomsNames", "E4:E503"),
                         list("PN_TeachersNames", "F4:F503")}));
  EXPECT_EQ(got["data"][4]["validations"],
            Json::array({list("PN_GradeNames", "A4:A503"), list("PN_SubjectsNames", "B4:B503"),
                         list("PN_Forms", "D4:D503"), list("PN_PlanTeachers", "E4:E503"),
                         list("PN_RoomsNames", "F4:F503")}));
  // With no error box switched on, the spreadsheet program offers the lists but doesn't stop a
  // value outside them.
  EXPECT_EQ(got["error_boxes"], 0);

  const Json& lists = got["lists"];
  EXPECT_EQ(lists["A1"], base::form_name("en", "singles"));
  EXPECT_EQ(lists["A3"], base::form_name("en", "mixed"));
  EXPECT_EQ(lists["B4"], core::i18n::translate("en", "level.upper_secondary"));
  EXPECT_EQ(lists["C2"], base::shown("en", "cognitive_load", "normal"));
  EXPECT_EQ(lists["D4"], base::shown("en", "room_type", "special"));
  EXPECT_EQ(lists["E1"], core::i18n::translate("en", "classes.any_teacher"));
  // Column E is shifted by one because E1 holds the any-teacher entry: E2 shows teacher 1 and E501
  // teacher 500. Joining with an empty text makes a blank name show as blank instead of 0, and
  // IFERROR blanks the cells past the end of the table.
  EXPECT_EQ(lists["E2"], "=IFERROR(\"\"&INDEX(PN_Teachers[Name],1),\"\")");
  EXPECT_EQ(lists["E501"], "=IFERROR(\"\"&INDEX(PN_Teachers[Name],500),\"\")");
  // Column F has no extra entry, so F1 shows grade 1 and F500 grade 500. TRIM drops the space left
  // over when the grade or its section is blank.
  EXPECT_EQ(lists["F1"], "=IFERROR(TRIM(INDEX(PN_Grades[Grade],1)&\" \"&INDEX(PN_Grades[Section],1)),\"\")");
  EXPECT_EQ(lists["F500"], "=IFERROR(TRIM(INDEX(PN_Grades[Grade],500)&\" \"&INDEX(PN_Grades[Section],500)),\"\")");
  // The helper column ends at the 500th teacher; nothing may be written below it.
  EXPECT_EQ(lists["E502"], nullptr);

  EXPECT_EQ(got["mark"], Json::parse(R"([["key","value"],["kind","pelantro-base"],["format_version","1.0"],
                                         ["language","en"],["created_at","2025-03-01T08:30:15"]])"));
  // Every value is a text, the version included: as a number, 1.0 would lose its ending and read
  // as 1.
  EXPECT_EQ(got["mark_types"], Json::parse(R"(["s","s","s","s","s"])"));

  // An offset is kept; the file written again replaces the first one.
  dev_json({"base-write", "--lang", "es", "--now", "2025-03-01T08:30:15+02:00", path.string()});
  const Json again = inspect(path);
  // Row 4 of the mark, counted from 0 with its header, is created_at; column 1 is the value.
  EXPECT_EQ(again["mark"][4][1], "2025-03-01T08:30:15+02:00");
  EXPECT_EQ(again["sheets"][0][0], base::sheet_title("subjects", "es"));
}

TEST(BaseFileTool, PrefilledWorkbookKeepsTextsAsText) {
  // A project workbook made by the fixture is the source of the rows. Here, as in the other tests,
  // the rows are added before load() and path() is used after it.
  workbook_fixture::Book book;
  base_school::fill(book);
  // A name that looks like a formula. It must arrive as the text =1+1 and not as a cell that the
  // spreadsheet program would compute.
  book.row("teachers", 5, {{"teacher_id", workbook_fixture::S("T4")}, {"name", workbook_fixture::S("=1+1")},
                           {"abbreviation", workbook_fixture::S("EQ")}, {"contract_hours", workbook_fixture::I(7)}});
  // Texts made of digits: read as numbers, 0042 and 01 would lose their zeros.
  book.row("sections", 6, {{"section_id", workbook_fixture::S("01")}, {"level", workbook_fixture::S("Primary")},
                           {"grade_name", workbook_fixture::S("0042")}, {"section", workbook_fixture::S("01")},
                           {"homeroom_id", workbook_fixture::S("R1")}});
  book.load();
  TempDir dir;
  // Neither folder exists yet, so base-write has to make both of them.
  const auto path = dir / "folder" / "new" / "filled.xlsx";
  dev_json({"base-write", "--lang", "en", "--rows", book.path().string(), path.string()});
  const Json got = inspect(path);
  const Json& teachers = got["data"][2];
  // Header row 3 and four teachers in rows 4 to 7. Filled tables end at the last record, with no
  // spare empty row.
  EXPECT_EQ(teachers["tables"][0][2], "A3:G7");
  EXPECT_EQ(teachers["rows"][0], Json::parse(R"(["Ana","AN",20,"Mathematics, Sci, GONE",null,"0042123456",null])"));
  // Column 5, counted from 0, holds 0042123456. Its type must be text, as a matching value alone
  // wouldn't show how the cell is stored.
  EXPECT_EQ(teachers["types"][0][5], "s");
  EXPECT_EQ(teachers["rows"][3], Json::parse(R"(["=1+1","EQ",7,null,null,null,null])"));
  EXPECT_EQ(teachers["types"][3][0], "s");
  const Json& sections = got["data"][3];
  EXPECT_EQ(sections["tables"][0][2], "A3:G8");
  EXPECT_EQ(sections["rows"][4][1], "0042");
  EXPECT_EQ(sections["rows"][4][2], "01");
  // A student count stays a number: only texts are kept as texts, and not every cell is turned
  // into one.
  EXPECT_EQ(sections["rows"][0][3], 30);
  EXPECT_EQ(got["data"][4]["rows"].size(), 3u);
  EXPECT_EQ(got["data"][0]["tables"][0][2], "A3:F8");
  // The project's levels only.
  EXPECT_EQ(got["names"]["PN_Levels"], "'_PELANTRO_LISTS'!$B$1:$B$1");
  EXPECT_EQ(got["lists"]["B4"], nullptr);
}

TEST(BaseFileToolSlow, SpreadsheetProgramOpensTheWorkbook) {
  workbook_fixture::Book book;
  base_school::fill(book);
  book.load();
  TempDir dir;
  dev_json({"base-write", "--lang", "es", "--rows", book.path().string(), (dir / "base.xlsx").string()});
  // A profile folder of its own keeps LibreOffice away from the user's settings and from an
  // instance that is already open, which could otherwise take over the request. It lies in the
  // temporary folder and goes away with it.
  const auto r = test_support::run({"soffice", "-env:UserInstallation=file://" + (dir / "profile").string(),
                                    "--headless", "--convert-to", "pdf", "--outdir", dir.path().string(),
                                    (dir / "base.xlsx").string()});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  // Leaving out the first letter matches both Error and error.
  EXPECT_EQ(r.err.find("rror"), std::string::npos) << r.err;
  // The PDF itself is checked because soffice can end with status 0 without having converted
  // anything.
  EXPECT_TRUE(std::filesystem::exists(dir / "base.pdf")) << r.out << r.err;
}

}  // namespace dev_base_file_test

namespace dev_base_file_test {

namespace fs = std::filesystem;

// Builds a workbook that lacks the program's own layout and marks. The subjects have a heading in
// row 1 and their headers in row 5, then a blank row, a row of spaces, and cells holding a date, a
// boolean and a fraction. Two sheets could serve as the classrooms, and the first of them is
// hidden. Titles mix Spanish and English, and the teachers' headers stand in row 1.
const char* const FOREIGN = R"PY(
import sys, datetime, openpyxl
wb = openpyxl.Workbook()
s = wb.active
s.title = "ASIGNATURAS"
s["A1"] = "Lista de asignaturas"
s.append([]); s.append([]); s.append([])
s.append(["NOMBRE", "ABREVIATURA", "NOTAS"])
s.append(["Biología", "Bio", datetime.datetime(2025, 3, 1, 8, 30, 59)])
s.append([])
s.append(["Química", None, True])
s.append(["  ", None, None])
s.append(["Física", "Fis", 2.5])
hidden = wb.create_sheet("AULAS")
hidden.append(["Nombre", "Tipo de aula"])
hidden.append(["Escondida", "Estándar"])
hidden.sheet_state = "hidden"
r = wb.create_sheet("CLASSROOMS")
for _ in range(4): r.append([])
r.append(["Name", "Type", "Capacity"])
r.append(["Lab 2", "LABORATORIO", 30.0])
t = wb.create_sheet("DOCENTES")
t.append(["NOMBRE", "ASIGNATURAS QUE IMPARTE", "TELEFONO"])
t.append(["Eva", "Biología", "0042"])
wb.save(sys.argv[1])
)PY";

TEST(BaseFileTool, ForeignFileIsReadByTitlesAndHeaders) {
  TempDir dir;
  const auto path = dir / "foreign.xlsx";
  const auto made = test_support::run_python(FOREIGN, {path.string()});
  ASSERT_EQ(made.status, 0) << made.err;
  // The kind is recognised from the sheets alone, as this workbook has no hidden mark sheet to say
  // what it is.
  EXPECT_EQ(dev_json({"base-kind", path.string()})["kind"], "pelantro-base");
  const Json got = dev_json({"base-read", path.string()});
  // Without a mark the language stays empty instead of being guessed from the Spanish titles,
  // while the version falls back to 1.0.
  EXPECT_EQ(got["language"], "");
  EXPECT_EQ(got["version"], "1.0");
  // The hidden AULAS comes first in the workbook, yet the visible CLASSROOMS is taken for the
  // rooms. The sheets that the file lacks are left out of the map.
  EXPECT_EQ(got["titles"], Json::parse(R"({"subjects":"ASIGNATURAS","rooms":"CLASSROOMS","teachers":"DOCENTES"})"));
  // Every cell comes back as text: the date loses its 59 seconds without rounding, the missing
  // abbreviation becomes an empty text, and True keeps its capital. The blank row and the row of
  // spaces vanish, so the three subjects follow each other directly.
  EXPECT_EQ(got["tables"]["subjects"], Json::parse(R"([["NOMBRE","ABREVIATURA","NOTAS"],
      ["Biología","Bio","2025-03-01 08:30"],["Química","","True"],["Física","Fis","2.5"]])"));
  // Excel files hold 30.0 as a plain number; a whole number is given without a decimal part.
  EXPECT_EQ(got["tables"]["rooms"], Json::parse(R"([["Name","Type","Capacity"],["Lab 2","LABORATORIO","30"]])"));
  EXPECT_EQ(got["tables"]["teachers"][1], Json::parse(R"(["Eva","Biología","0042"])"));
}

TEST(BaseFileTool, UnreadableFilesGiveTheirErrors) {
  TempDir dir;
  // The counterpart of dev_json for commands that must fail: status 1, with a JSON object on the
  // error stream whose error field is returned for the caller to compare.
  const auto fails = [](const std::vector<std::string>& args) {
    const auto run = test_support::run_dev(args);
    EXPECT_EQ(run.status, 1) << run.out;
    return Json::parse(run.err)["error"];
  };
  EXPECT_EQ(fails({"base-read", (dir / "missing.xlsx").string()}), "error.file_not_found");
  test_support::write_file(dir / "text.xlsx", "not a workbook");
  EXPECT_EQ(fails({"base-read", (dir / "text.xlsx").string()}), "error.unreadable_workbook");
  // base-kind answers null with status 0 for the same file that base-read refuses: not being a
  // lists workbook is an answer there, not a failure.
  EXPECT_EQ(dev_json({"base-kind", (dir / "text.xlsx").string()})["kind"], nullptr);

  // A shared-strings part that unpacks to far more than its size in the file.
  dev_json({"base-write", "--lang", "en", (dir / "base.xlsx").string()});
  // Copies a good workbook part by part and puts 64 << 20 = 67,108,864 spaces before the root
  // element of the shared strings. A run of one character packs down to a tiny part of its length,
  // so the file stays small while that part unpacks to more than 64 MiB.
  const auto bomb = test_support::run_python(R"PY(
import sys, zipfile
src, dst = sys.argv[1:3]
with zipfile.ZipFile(src) as a, zipfile.ZipFile(dst, "w", zipfile.ZIP_DEFLATED) as b:
    for item in a.infolist():
        data = a.read(item.filename)
        if item.filename == "xl/sharedStrings.xml":
            data = data.replace(b"<sst ", b" " * (64 << 20) + b"<sst ", 1)
        b.writestr(item.filename, data)
)PY",
                                             {(dir / "base.xlsx").string(), (dir / "bomb.xlsx").string()});
  ASSERT_EQ(bomb.status, 0) << bomb.err;
  // Guards the premise of the test: the file must be under 2 << 20 = 2,097,152 bytes, so the
  // refusal below can't be put down to the size of the file on disk.
  ASSERT_LT(fs::file_size(dir / "bomb.xlsx"), 2u << 20);
  EXPECT_EQ(fails({"base-read", (dir / "bomb.xlsx").string()}), "error.unreadable_workbook");
  EXPECT_EQ(dev_json({"base-kind", (dir / "bomb.xlsx").string()})["kind"], nullptr);

  // Root can read a file whatever its permission bits say, so the locked case can't be produced
  // there and is left out.
  if (geteuid() != 0) {
    fs::permissions(dir / "base.xlsx", fs::perms::none);
    EXPECT_EQ(fails({"base-read", (dir / "base.xlsx").string()}), "error.workbook_locked");
    fs::permissions(dir / "base.xlsx", fs::perms::owner_read | fs::perms::owner_write);
  }
}

// Prints column B of each sheet named after the path, from row 2 down. It relies on the name being
// the second column of the sheets asked for.
const char* const NAMES = R"PY(
import sys, json, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
out = {}
for title in sys.argv[2:]:
    ws = wb[title]
    out[title] = [ws.cell(r, 2).value for r in range(2, ws.max_row + 1)]
print(json.dumps(out))
)PY";

// The records of the school lists, compared by value.
template <class T>
std::vector<T> values(const std::vector<core::Ref<T>>& list) {
  // Copies each record out of its Ref, so lists loaded from two different workbooks compare by
  // content and print their records on failure. No Ref in the list may be null.
  std::vector<T> out;
  for (const auto& r : list) out.push_back(*r);
  return out;
}

TEST(BaseFileTool, ImportAddsTheFileOnceThenFindsItRepeated) {
  workbook_fixture::Book school;
  base_school::fill(school);
  school.row("sections", 4, {{"homeroom_id", workbook_fixture::S("R2")}});
  school.load();
  // The project that receives the import. It must stay unchanged, as the checks below plan against
  // it again.
  workbook_fixture::Book empty;
  empty.load();
  TempDir dir;
  const auto file = dir / "lists.xlsx";
  dev_json({"base-write", "--lang", "en", "--rows", school.path().string(), file.string()});

  const auto first = dir / "first.xlsx";
  // Takes the project, the lists file and the path of the result, in that order. The result goes
  // to a new file instead of over the project.
  const Json imported = dev_json({"base-import", empty.path().string(), file.string(), first.string()});
  EXPECT_EQ(imported["counts"]["error"], 0);
  EXPECT_EQ(imported["counts"]["repeated"], 0);
  // Subjects, rooms, teachers, sections and class plan rows, in the order of the sheets: 17 in
  // all, the number that must come back as repeated further down.
  EXPECT_EQ(imported["counts"]["new"], 5 + 2 + 3 + 4 + 3);
  EXPECT_EQ(imported["added"]["subjects"].size(), 5u);
  EXPECT_EQ(imported["added"]["plan"].size(), 2u);  // the sections given classes

  // The same as planning in this process and applying the edits to the project by hand.
  const auto& aliases = workbook_fixture::aliases();
  // Plans directly through the library with the same two inputs as the command. The lambda joins
  // its two parts with a dot to form the key of a translated text.
  const auto plan = base::plan(core::excel_io::load_workbook(empty.path(), &aliases), base::read(file, aliases),
                               aliases, [](std::string_view e, std::string_view v) {
                                 return core::i18n::t(std::string(e) + "." + std::string(v));
                               });
  EXPECT_EQ(plan.edits.size(), imported["edits"].get<std::size_t>());
  // Loading with the edits applies them to the data in memory, so the result can be set against
  // the file that base-import saved and read back.
  const auto by_hand = core::excel_io::load_workbook(empty.path(), &aliases, plan.edits).data;
  const auto saved = core::excel_io::load_workbook(first, &aliases).data;
  EXPECT_EQ(values(saved.subjects), values(by_hand.subjects));
  EXPECT_EQ(values(saved.rooms), values(by_hand.rooms));
  EXPECT_EQ(values(saved.teachers), values(by_hand.teachers));
  EXPECT_EQ(values(saved.sections), values(by_hand.sections));
  EXPECT_EQ(values(saved.lessons), values(by_hand.lessons));
  // Three class plan rows become four lessons, so counts of rows and counts of lessons must not be
  // mixed up.
  EXPECT_EQ(saved.lessons.size(), 4u);  // the mixed class in two rows
  EXPECT_EQ(saved.sections[0]->homeroom_id, saved.rooms[0]->id);  // the room added by the earlier sheet

  // Planning the same file against the project that already took it in must find nothing to do.
  // All 17 rows are recognised, so a second import can't double the records.
  const Json again = dev_json({"base-plan", first.string(), file.string()});
  EXPECT_EQ(again["edits"], 0);
  EXPECT_EQ(again["counts"], Json::parse(R"({"new":0,"repeated":17,"error":0})"));
  // The subjects are left out here, so the teachers are planned against a project without them.
  // Their rows still count as new, but the first one warns that its subject is missing.
  const Json teachers_only = dev_json({"base-plan", empty.path().string(), file.string(), "--only", "teachers"});
  EXPECT_EQ(teachers_only["counts"]["new"], 3);
  // A sheet left out by --only stays in the list with included set to false, which keeps the index
  // of the sheets after it: teachers are still at 2.
  EXPECT_FALSE(teachers_only["sheets"][0]["included"]);
  EXPECT_EQ(teachers_only["sheets"][2]["rows"][0]["warnings"][0]["key"], "bulk.warning.no_subject");

  const auto seen = test_support::run_python(NAMES, {first.string(), empty.title("subjects"), empty.title("teachers")});
  ASSERT_EQ(seen.status, 0) << seen.err;
  const Json names = Json::parse(seen.out);
  // Names that contain commas or semicolons must come through whole, though teachers list their
  // subjects in one cell with commas between them.
  EXPECT_EQ(names[empty.title("subjects")],
            Json::parse(R"(["Mathematics","Art","Science, Nature","Social; Civic","History, Old"])"));
  EXPECT_EQ(names[empty.title("teachers")], Json::parse(R"(["Ana","Bo","Cy"])"));
}

// A subject's required room named on the same file's classrooms sheet: the room the import adds is
// the subject's required room, as the spreadsheet program reads the imported project.
TEST(BaseFileTool, ARequiredRoomFromTheSameFileIsKept) {
  using workbook_fixture::S;
  workbook_fixture::Book school;
  // Only Chemistry requires a room, and Art has none, so the checks at the end can tell a kept
  // link from one given to every subject.
  school.row("subjects", 2, {{"subject_id", S("CHE")}, {"name", S("Chemistry")}, {"abbreviation", S("Ch")},
                             {"required_room_id", S("LAB")}});
  school.row("subjects", 3, {{"subject_id", S("ART")}, {"name", S("Art")}, {"abbreviation", S("Ar")}});
  school.row("rooms", 2, {{"room_id", S("LAB")}, {"name", S("Chem Lab")}, {"abbreviation", S("CL")},
                          {"type", S("Laboratory")}});
  school.load();
  // The receiving project has no rooms, so Chem Lab can come only from the file being imported.
  workbook_fixture::Book empty;
  empty.load();
  TempDir dir;
  const auto file = dir / "lists.xlsx";
  dev_json({"base-write", "--lang", "en", "--rows", school.path().string(), file.string()});

  const Json planned = dev_json({"base-plan", empty.path().string(), file.string()});
  EXPECT_EQ(planned["sheets"][0]["sheet"], "subjects");
  // Subjects are planned before the classrooms sheet, so the room isn't in the project at that
  // point. No warning may say it is unknown, because the same file brings it.
  EXPECT_EQ(planned["sheets"][0]["rows"][0]["warnings"], Json::array()) << planned["sheets"][0];
  const auto out = dir / "imported.xlsx";
  const Json imported = dev_json({"base-import", empty.path().string(), file.string(), out.string()});
  EXPECT_EQ(imported["counts"]["error"], 0);

  const auto& aliases = workbook_fixture::aliases();
  // Gives the English heading of a column from the alias tables, so the script can look cells up
  // by heading and doesn't depend on the order of the columns.
  const auto header = [&](std::string_view sheet, std::string_view column) {
    return aliases.column_table(sheet).alias(column, "en");
  };
  // Turns each sheet into records keyed by the headings in row 1 and skips rows without a value.
  // It prints each subject's required room and each room's id, both keyed by name. The unpacking
  // accepts exactly seven arguments, in the order given below.
  const auto seen = test_support::run_python(R"PY(
import sys, json, openpyxl
path, subjects, rooms, subject_name, required, room_id, room_name = sys.argv[1:]
wb = openpyxl.load_workbook(path)
def records(title):
    ws = wb[title]
    head = [c.value for c in ws[1]]
    return [dict(zip(head, r)) for r in ws.iter_rows(min_row=2, values_only=True) if any(r)]
print(json.dumps({"subjects": {r[subject_name]: r[required] for r in records(subjects)},
                  "rooms": {r[room_name]: r[room_id] for r in records(rooms)}}))
)PY",
                                             {out.string(), empty.title("subjects"), empty.title("rooms"),
                                              header("subjects", "name"), header("subjects", "required_room_id"),
                                              header("rooms", "room_id"), header("rooms", "name")});
  ASSERT_EQ(seen.status, 0) << seen.err;
  const Json book = Json::parse(seen.out);
  // Checked first because reading a missing key from a const json object is undefined behaviour.
  ASSERT_TRUE(book["rooms"].contains("Chem Lab")) << book;
  // Rules out an empty id, with which the comparison below could hold without any real link.
  EXPECT_FALSE(book["rooms"]["Chem Lab"].get<std::string>().empty());
  // Compares with the id found in the rooms sheet and not with LAB, since the import may give the
  // new room an id of its own.
  EXPECT_EQ(book["subjects"]["Chemistry"], book["rooms"]["Chem Lab"]) << book;
  // The subject without a room must have an empty cell, not the id of the room just added.
  EXPECT_EQ(book["subjects"]["Art"], nullptr) << book;
}

}  // namespace dev_base_file_test
