// pelantro-dev bulk-read, bulk-check and bulk-apply: pasted text from files, checked against a
// project and appended to it, and what another program (openpyxl) sees of the saved file.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/core/base_school.hpp"
#include "tests/core/workbook_fixture.hpp"
#include "tests/support/support.hpp"

namespace dev_bulk_test {

using Json = nlohmann::json;
using test_support::TempDir;
using workbook_fixture::Book;
using workbook_fixture::S;

// A non-zero status is recorded without stopping. When the output is then no JSON, parse throws
// and ends the test, with the tool's error text already in the report.
Json dev_json(const std::vector<std::string>& args) {
  const auto run = test_support::run_dev(args);
  EXPECT_EQ(run.status, 0) << run.err;
  return Json::parse(run.out);
}

TEST(BulkTool, ReadGivesTheClipboardRows) {
  TempDir dir;
  struct Case {
    std::string text;
    Json rows;
  };
  // Rows end at CRLF, LF or a lone CR, and a final break adds no row. A cell that opens with a
  // quote may hold tabs and breaks, a CRLF inside it becomes LF, and doubled quotes become one;
  // after a leading space a quote is plain text. Blank rows and rows of tabs vanish, while a
  // trailing tab leaves an empty cell. No-break and zero-width spaces are trimmed at the ends, an
  // unclosed quote runs to the end of the text, and a broken UTF-8 byte becomes U+FFFD.
  const std::vector<Case> cases{
      {"a\tb\r\nc\rd\r\n", Json::parse(R"([["a","b"],["c"],["d"]])")},
      {"\"q\tx\r\ny\"\t\"\"\"z\"\"\"\n\n\t\t\n \"s\"\tx\t\n", Json::parse(R"([["q\tx\ny","\"z\""],["\"s\"","x",""]])")},
      {"\xC2\xA0n\xC2\xA0\t\xE2\x80\x8Bw\nok\t\"open\tb\nc", Json::parse(R"([["n","w"],["ok","open\tb\nc"]])")},
      {"bad\t\xC3(\n", Json::parse(R"([["bad","\ufffd("]])")},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const auto path = dir / ("paste" + std::to_string(i) + ".txt");
    test_support::write_file(path, cases[i].text);
    EXPECT_EQ(dev_json({"bulk-read", path.string()})["rows"], cases[i].rows) << i;
  }
  EXPECT_NE(test_support::run_dev({"bulk-read"}).status, 0);
}

// Teachers in rows 2..10 (DOC_1..DOC_9), one room, and a user column with a bold cell on the
// teachers sheet, added by openpyxl as a user would.
const char* const DECORATE = R"PY(
import sys, openpyxl
from openpyxl.styles import Font
path, title = sys.argv[1:3]
wb = openpyxl.load_workbook(path)
ws = wb[title]
col = ws.max_column + 1
ws.cell(1, col).value = "My remarks"
ws.cell(5, col).value = "keeps the keys"
ws.cell(5, 2).font = Font(bold=True)
wb.save(path)
print(col)
)PY";

// Reads names from column 2 and homerooms from column 6 by fixed number, which the test asserts
// against the schema beforehand; the user's column comes in as an argument, since its place
// depends on the sheet's width.
const char* const INSPECT = R"PY(
import sys, json, openpyxl
path, teachers, rooms, sections, col = sys.argv[1:6]
wb = openpyxl.load_workbook(path)
t = wb[teachers]
out = {"names": [t.cell(r, 2).value for r in range(2, t.max_row + 1)],
       "remark": [t.cell(1, int(col)).value, t.cell(5, int(col)).value],
       "bold": bool(t.cell(5, 2).font.b)}
r = wb[rooms]
out["rooms"] = [[c.value for c in row] for row in r.iter_rows(min_row=2, max_col=4)]
s = wb[sections]
out["homerooms"] = [s.cell(row, 6).value for row in range(2, s.max_row + 1)]
print(json.dumps(out))
)PY";

TEST(BulkTool, ApplyAppendsRowsAndHomerooms) {
  Book book;
  // Row n holds DOC_(n-1), so row 2 is DOC_1 and row 10 is DOC_9. The first free number is then
  // 10, and the names take the form Teacher DOC_3, which the pasted text repeats.
  for (std::uint32_t row = 2; row <= 10; ++row) {
    const std::string id = "DOC_" + std::to_string(row - 1);
    book.row("teachers", row, {{"teacher_id", S(id.c_str())}, {"name", S(("Teacher " + id).c_str())},
                               {"abbreviation", S(("T" + std::to_string(row)).c_str())}});
  }
  book.row("rooms", 2, {{"room_id", S("R1")}, {"name", S("Room One")}, {"abbreviation", S("Hall")},
                        {"type", workbook_fixture::V{workbook_fixture::aliases().enum_table("room_type").alias("standard", "en")}}});
  book.load();
  ASSERT_EQ(Book::column("teachers", "name"), 2u);
  ASSERT_EQ(Book::column("sections", "homeroom_id"), 6u);
  TempDir dir;
  const auto decorated = test_support::run_python(DECORATE, {book.path().string(), book.title("teachers")});
  ASSERT_EQ(decorated.status, 0) << decorated.err;
  const std::string column = decorated.out.substr(0, decorated.out.find('\n'));

  const auto& headers = workbook_fixture::aliases().column_table("teachers");
  // The header mixes a Spanish and an English column name, and both are understood. Of the five
  // rows Ana, Bo and Di are new, Teacher DOC_3 is already there and Cy fails on -1 hours, so the
  // three new ones take DOC_10 to DOC_12 with no number lost to the skipped rows.
  test_support::write_file(dir / "teachers.txt", headers.alias("name", "es") + "\t" +
                                                     headers.alias("contract_hours", "en") + "\nAna\t20\nBo\t\nTeacher DOC_3\t\nCy\t-1\nDi\t\n");
  const auto first = dir / "first.xlsx";
  auto out = dev_json({"bulk-apply", book.path().string(), "teachers", (dir / "teachers.txt").string(), first.string()});
  EXPECT_EQ(out["added"], Json::parse(R"(["DOC_10","DOC_11","DOC_12"])"));
  EXPECT_EQ(out["counts"], Json::parse(R"({"new":3,"repeated":1,"error":1})"));

  test_support::write_file(dir / "sections.txt",
                           "primary\tFirst\tA\t\tHall Alpha\nprimary\tFirst\tB\t\tHall Alpine\nprimary\tFirst\tC\t\troom one\n");
  const auto second = dir / "second.xlsx";
  // The second step works on the file the first one wrote, so what INSPECT sees has gone through
  // both saves. The third section's "room one" matches Room One despite its case and needs no new
  // room.
  out = dev_json({"bulk-apply", first.string(), "sections", (dir / "sections.txt").string(), second.string()});
  EXPECT_EQ(out["added"].size(), 3u);

  const auto seen = test_support::run_python(
      INSPECT, {second.string(), book.title("teachers"), book.title("rooms"), book.title("sections"), column});
  ASSERT_EQ(seen.status, 0) << seen.err;
  const Json got = Json::parse(seen.out);
  ASSERT_EQ(got["names"].size(), 12u);
  EXPECT_EQ(got["names"][9], "Ana");
  EXPECT_EQ(got["names"][10], "Bo");
  EXPECT_EQ(got["names"][11], "Di");
  EXPECT_EQ(got["remark"], Json::parse(R"(["My remarks","keeps the keys"])"));
  EXPECT_TRUE(got["bold"]);
  // Two rooms for the missing homerooms, standard, abbreviations apart from each other and "Hall".
  const std::string standard = workbook_fixture::aliases().enum_table("room_type").alias("standard", "en");
  ASSERT_EQ(got["rooms"].size(), 3u);
  EXPECT_EQ(got["rooms"][1][1], "Hall Alpha");
  EXPECT_EQ(got["rooms"][2][1], "Hall Alpine");
  EXPECT_EQ(got["rooms"][1][3], standard);
  // Both names shorten to HAlp, and the second ends in 2 to stay apart.
  EXPECT_EQ(got["rooms"][1][2], "HAlp");
  EXPECT_EQ(got["rooms"][2][2], "HAl2");
  const Json homerooms = got["homerooms"];
  ASSERT_EQ(homerooms.size(), 3u);
  EXPECT_EQ(homerooms[0], got["rooms"][1][0]);
  EXPECT_EQ(homerooms[1], got["rooms"][2][0]);
  EXPECT_EQ(homerooms[2], "R1");

  // The check as JSON: chosen columns, reasons and warnings.
  test_support::write_file(dir / "subjects.txt", "Bio\tabc123\tR1\nChem\tzz\t\nArt\t\tNowhere\n");
  // The text has no header, so --columns says what its three columns are. A bad colour makes the
  // row fail with a reason, while an unknown room only earns a warning; abc123 comes back as
  // #ABC123.
  out = dev_json({"bulk-check", second.string(), "subjects", "--columns", "name,color_hex,required_room_id",
                  (dir / "subjects.txt").string()});
  ASSERT_EQ(out["rows"].size(), 3u);
  EXPECT_EQ(out["rows"][0]["fields"]["color_hex"], "#ABC123");
  EXPECT_EQ(out["rows"][0]["fields"]["required_room_id"], "R1");
  EXPECT_EQ(out["rows"][1]["reason"], Json::parse(R"({"key":"catalog.rule.hex","params":{"column":"color_hex"}})"));
  EXPECT_EQ(out["rows"][2]["warnings"],
            Json::parse(R"([{"key":"bulk.warning.no_room","params":{"value":"Nowhere"}}])"));
  EXPECT_FALSE(out["guess"]["header"]);
}

const char* const LESSONS = R"PY(
import sys, json, openpyxl
path, lessons, teachers, id_col, list_col = sys.argv[1:6]
cols = [int(c) for c in sys.argv[6:]]
wb = openpyxl.load_workbook(path)
ws = wb[lessons]
t = wb[teachers]
print(json.dumps({"lessons": [[ws.cell(r, c).value for c in cols] for r in range(2, ws.max_row + 1)],
                  "lists": {t.cell(r, int(id_col)).value: t.cell(r, int(list_col)).value
                            for r in range(2, t.max_row + 1)}}))
)PY";

TEST(BulkTool, ApplyAddsPastedClassesAndGrantsOnce) {
  Book book;
  base_school::fill(book);
  book.load();
  TempDir dir;
  // Form D splits five periods into two lesson rows: four periods in blocks of two and one single,
  // 4 + 1 = 5. Any teacher is stored as *, and a line with no teacher leaves the cell empty. The
  // 4th A and 100000 lines add no lesson, which leaves five new lines and six lesson rows.
  test_support::write_file(dir / "plan.txt",
                           "Grade and section\tSubject\tPeriods per week\tForm\tTeacher\n"
                           "3rd B\tMathematics\t5\tD\tBo\n"
                           "3rd C\tMathematics\t2\t\tBo\n"
                           "5th A\tMathematics\t3\t\tBo\n"
                           "5th A\tArt\t2\t\tAny teacher\n"
                           "3rd B\tArt\t1\n"
                           "4th A\tArt\t2\n"
                           "5th A\tSocial; Civic\t100000\n");
  const auto out_path = dir / "out.xlsx";
  const auto out = dev_json({"bulk-apply", book.path().string(), "plan", (dir / "plan.txt").string(), out_path.string()});
  EXPECT_EQ(out["added"], Json::parse(R"(["3B","3C","5A"])"));
  EXPECT_EQ(out["counts"], Json::parse(R"({"new":5,"repeated":1,"error":1})"));

  std::vector<std::string> args{out_path.string(), book.title("lessons"), book.title("teachers"),
                                std::to_string(Book::column("teachers", "teacher_id")),
                                std::to_string(Book::column("teachers", "subjects_taught"))};
  for (const char* key : {"section_id", "subject_id", "teacher_id", "weekly_periods", "block_length"})
    args.push_back(std::to_string(Book::column("lessons", key)));
  const auto seen = test_support::run_python(LESSONS, args);
  ASSERT_EQ(seen.status, 0) << seen.err;
  const Json got = Json::parse(seen.out);
  // The base school's six lessons come first, so the slice begins with the first added row.
  const Json added(got["lessons"].begin() + 6, got["lessons"].end());
  EXPECT_EQ(added, Json::parse(R"([["3B","MAT","T2",4,2],["3B","MAT","T2",1,1],["3C","MAT","T2",2,1],
                                   ["5A","MAT","T2",3,1],["5A","ART","*",2,1],["3B","ART",null,1,1]])"));
  // Bo teaches Mathematics in three pasted lines, yet MAT is listed once; T1 gets no class here
  // and still has GONE in the list.
  EXPECT_EQ(got["lists"]["T2"], "MAT");
  EXPECT_EQ(got["lists"]["T1"], "MAT, SCI, GONE");

  // The same project's lists as the base lists file would hold them.
  const auto rows = dev_json({"base-rows", out_path.string(), "--lang", "es"});
  ASSERT_EQ(rows["plan"].size(), 8u);
  // Subjects are given by name here, where the sheet holds MAT, and --lang es turns the room type
  // into a Spanish word while the school's own names stay as written.
  EXPECT_EQ(rows["teachers"][1], Json::parse(R"(["Bo","BO","","Mathematics","","",""])"));
  EXPECT_EQ(rows["rooms"][0][2], "Laboratorio");
}

}  // namespace dev_bulk_test
