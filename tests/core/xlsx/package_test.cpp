/*
 * Checks workbook saving and reading at the level of the zip archive, with Python's zipfile and
 * openpyxl as the independent second reader and as the maker of unusual archives. Files lie in a
 * TempDir of each test, so the tests share no state. Data goes from set_value through
 * save_to_bytes to a file, then back through open or open_bytes and the cell readers. Failures are
 * expected as XlsxError, whose kind and detail are checked where damage is intended.
 */
#include "core/xlsx/package.hpp"

#include <gtest/gtest.h>

#include "core/xlsx/errors.hpp"
#include "core/xlsx/workbook.hpp"
#include "tests/core/xlsx/xlsx_fixtures.hpp"
#include "tests/support/support.hpp"

namespace xl = core::xlsx;
using nlohmann::json;
using test_support::TempDir;
using xlsx_fixtures::python;
using xlsx_fixtures::python_json;

// A save compresses the parts it writes anew itself and hands them to the archive as they are;
// the result is a zip that others read, with the right checksums, and that reads back the same.
TEST(XlsxPackage, ALargeRewrittenSheetIsSavedSoThatOthersAndWeReadItBack) {
  TempDir dir;
  const auto original = dir / "small.xlsx";
  python(R"PY(
minimal(sys.argv[1], '<sheetData><row r="1"><c r="A1"><v>1</v></c></row></sheetData>', strings=['<si><t>kept</t></si>'])
)PY",
         {original.string()});
  // The row count is also written out in the Python script (rows 1, 777 and 20000) and in the
  // expected JSON, so changing it here alone breaks those checks.
  constexpr std::uint32_t ROWS = 20'000;
  auto wb = xl::Workbook::open(original);
  auto& sheet = wb->sheet_at(0);
  for (std::uint32_t r = 1; r <= ROWS; ++r) {
    sheet.set_value(r, 1, xl::Value{std::int64_t{r}});
    sheet.set_value(r, 2, xl::Value{"row " + std::to_string(r) + " of the plan"});
    // Eighths are exact in binary, so the comparisons below can ask for equality: row 777 gives
    // 97.125 and row 19999 gives 2499.875.
    sheet.set_value(r, 3, xl::Value{r / 8.0});
  }
  const auto saved = dir / "saved.xlsx";
  test_support::write_file(saved, wb->save_to_bytes());

  const json theirs = python_json(R"PY(
import openpyxl
z = zipfile.ZipFile(sys.argv[1])
info = z.getinfo("xl/worksheets/sheet1.xml")
bad = z.testzip()
ws = openpyxl.load_workbook(sys.argv[1], read_only=True)["Data"]
rows = total = 0
texts = {}
for row in ws.iter_rows(values_only=True):
    rows += 1
    total += row[0]
    if rows in (1, 777, 20000): texts[str(rows)] = [row[1], row[2]]
print(json.dumps({"bad": bad, "method": info.compress_type, "size": info.file_size, "packed": info.compress_size,
                  "strings_packed": z.getinfo("xl/sharedStrings.xml").compress_size,
                  "rows": rows, "total": total, "texts": texts}))
)PY",
                                  {saved.string()});
  // testzip returns the name of the first part whose checksum fails, or None, which arrives here
  // as JSON null.
  EXPECT_TRUE(theirs["bad"].is_null()) << theirs.dump();
  EXPECT_EQ(theirs["method"], 8);  // deflated
  // Over a million bytes of sheet text, packed to less than a quarter, shows that the part is
  // really large and really compressed.
  EXPECT_GT(theirs["size"].get<std::uint64_t>(), 1'000'000u);
  EXPECT_LT(theirs["packed"].get<std::uint64_t>() * 4, theirs["size"].get<std::uint64_t>());
  EXPECT_EQ(theirs["rows"], ROWS);
  // The sum of column A, 20000 * 20001 / 2 = 200010000, catches lost, doubled or altered rows that
  // the three sampled texts would miss.
  EXPECT_EQ(theirs["total"], std::uint64_t{ROWS} * (ROWS + 1) / 2);
  // The last number may come from Python as 2500 or 2500.0: json compares integers and floats by
  // value, so either matches.
  EXPECT_EQ(theirs["texts"], json::parse(R"({"1": ["row 1 of the plan", 0.125], "777": ["row 777 of the plan", 97.125],
                                             "20000": ["row 20000 of the plan", 2500]})"));

  auto again = xl::Workbook::open(saved);
  auto& read = again->sheet_at(0);
  std::uint64_t cells = 0;
  std::uint64_t total = 0;
  read.for_each_cell([&](const xl::Cell& c) {
    ++cells;
    // std::get throws if a number of column A comes back as anything but an integer, so the type
    // is checked along with the sum.
    if (c.column == 1) total += static_cast<std::uint64_t>(std::get<std::int64_t>(c.value));
  });
  EXPECT_EQ(cells, std::uint64_t{ROWS} * 3);
  EXPECT_EQ(total, std::uint64_t{ROWS} * (ROWS + 1) / 2);
  EXPECT_EQ(read.value(12'345, 2), xl::Value{std::string("row 12345 of the plan")});
  EXPECT_EQ(read.value(ROWS - 1, 3), xl::Value{2499.875});
}

// A compressed part whose inflated text is not what its headers declare (longer, shorter, another
// checksum) is damaged; the same part stored uncompressed, or declared truthfully, reads.
TEST(XlsxPackage, PartsThatInflateToOtherThanTheirHeadersSayAreDamaged) {
  TempDir dir;
  // The good file has 199 rows with a number in A and an inline text in B. patch changes the same
  // field in the local header and in the central directory record, so the two agree with each
  // other and only the inflated data contradicts them. Declaring 5 bytes fewer makes the text
  // longer than declared, 5 more makes it shorter, and the checksum gets one bit flipped. The
  // central record is found by walking the signatures until the name after the 46 fixed bytes
  // matches.
  python(R"PY(
import struct
d = sys.argv[1]
rows = "".join('<row r="%d"><c r="A%d"><v>%d</v></c><c r="B%d" t="inlineStr"><is><t>line %d</t></is></c></row>' % (r, r, r, r, r)
               for r in range(1, 200))
minimal(d + "/ok.xlsx", '<sheetData>' + rows + '</sheetData>')
NAME = "xl/worksheets/sheet1.xml"
def patch(out, local_at, central_at, change):
    raw = bytearray(open(d + "/ok.xlsx", "rb").read())
    info = zipfile.ZipFile(d + "/ok.xlsx").getinfo(NAME)
    pos = raw.find(b"PK\x01\x02")
    while raw[pos + 46: pos + 46 + struct.unpack_from("<H", raw, pos + 28)[0]] != NAME.encode():
        pos = raw.find(b"PK\x01\x02", pos + 4)
    for at in (info.header_offset + local_at, pos + central_at):
        struct.pack_into("<I", raw, at, change(struct.unpack_from("<I", raw, at)[0]))
    open(d + "/" + out, "wb").write(bytes(raw))
patch("longer.xlsx", 22, 24, lambda size: size - 5)
patch("shorter.xlsx", 22, 24, lambda size: size + 5)
patch("crc.xlsx", 14, 16, lambda crc: crc ^ 0x10)
with zipfile.ZipFile(d + "/ok.xlsx") as src, zipfile.ZipFile(d + "/stored.xlsx", "w", zipfile.ZIP_STORED) as dst:
    for i in src.infolist(): dst.writestr(i.filename, src.read(i.filename))
)PY",
         {dir.path().string()});
  for (const char* file : {"longer.xlsx", "shorter.xlsx", "crc.xlsx"}) {
    // Opening and visiting the cells share one try, since the test accepts the error from either
    // step; an exception of another type escapes and fails the test.
    try {
      auto wb = xl::Workbook::open(dir / file);
      wb->sheet_at(0).for_each_cell([](const xl::Cell&) {});
      ADD_FAILURE() << file << " was read";
    } catch (const xl::XlsxError& e) {
      EXPECT_EQ(e.kind(), xl::XlsxError::Kind::Damaged) << file << ": " << e.detail();
      // The detail has to name the part, so that a user can tell which one is damaged.
      EXPECT_NE(e.detail().find("sheet1.xml"), std::string::npos) << file << ": " << e.detail();
    }
  }
  for (const char* file : {"ok.xlsx", "stored.xlsx"}) {
    auto wb = xl::Workbook::open(dir / file);
    // Row 199 is the last one, so finding it shows that the part was read to its end.
    EXPECT_EQ(wb->sheet_at(0).value(199, 1), xl::Value{std::int64_t{199}}) << file;
    EXPECT_EQ(wb->sheet_at(0).value(42, 2), xl::Value{std::string("line 42")}) << file;
  }
}

// The allowance of all parts bounds one reading of the file: a part read again, by its package or
// by a copy of it, compressed or stored, spends nothing more of it. A workbook read, let go and
// copied over and over, as every edit of a long sitting does, never runs out of an allowance of
// exactly its parts.
TEST(XlsxPackage, APartReadAgainOrByACopySpendsNothingMoreOfTheAllowanceOfAllParts) {
  TempDir dir;
  auto made = xl::Workbook::create();
  for (std::uint32_t r = 1; r <= 2'000; ++r) {
    made->sheet_at(0).set_value(r, 1, xl::Value{"line " + std::to_string(r) + " of the notes"});
    made->sheet_at(0).set_value(r, 2, xl::Value{r * 0.5});
  }
  // The rounds below write only into this second sheet, which keeps the cells of the large one
  // comparable with the first reading.
  made->add_sheet("Other").set_value(1, 1, xl::Value{std::string("kept")});
  const auto deflated = dir / "deflated.xlsx";
  test_support::write_file(deflated, made->save_to_bytes());
  python(R"PY(
with zipfile.ZipFile(sys.argv[1]) as src, zipfile.ZipFile(sys.argv[2], "w", zipfile.ZIP_STORED) as dst:
    for i in src.infolist(): dst.writestr(i.filename, src.read(i.filename))
)PY",
         {deflated.string(), (dir / "stored.xlsx").string()});
  // The cells of the large sheet, as text.
  const auto cells = [](xl::Workbook& book) {
    std::vector<std::string> out;
    book.sheet_at(0).for_each_cell([&](const xl::Cell& c) {
      const auto* text = std::get_if<std::string>(&c.value);
      const auto* number = std::get_if<double>(&c.value);
      out.push_back(xl::cell_reference(c.row, c.column) + "=" + (text ? *text : number ? xl::number_text(*number) : "?"));
    });
    return out;
  };
  for (const char* file : {"deflated.xlsx", "stored.xlsx"}) {
    const std::string bytes = test_support::read_file(dir / file);
    // The least allowance the file opens with: its parts' declared sizes together.
    xl::Limits limits;
    // Binary search for the smallest limit that opens: a success lowers high to the limit tried,
    // an error raises low to one above it. The starting high is taken to be enough; if it were
    // not, the open after the loop would throw and fail the test.
    std::uint64_t low = 1, high = std::uint64_t{bytes.size()} * 1'000;
    while (low < high) {
      limits.max_total_size = (low + high) / 2;
      try {
        xl::Workbook::open_bytes(bytes, file, limits);
        high = limits.max_total_size;
      } catch (const xl::XlsxError&) {
        low = limits.max_total_size + 1;
      }
    }
    // The last limit tried may be one that failed: with a least of 6 between 1 and 8, the search
    // tries 4, 6 and 5, and leaves 5 in limits while low is 6.
    limits.max_total_size = low;
    auto book = xl::Workbook::open_bytes(bytes, file, limits);
    const std::vector<std::string> expected = cells(*book);
    // Two cells in each of 2000 rows. Stopping here on a mismatch also protects the index below,
    // where B1 comes second because cells are visited along the row.
    ASSERT_EQ(expected.size(), 4'000u) << file;
    ASSERT_EQ(expected[1], "B1=0.5") << file;
    for (int round = 0; round < 50; ++round) {
      try {
        // Letting go of the cells makes the next reading fetch them again, which would exceed the
        // exact allowance if it were charged twice.
        for (std::size_t i = 0; i < book->sheet_count(); ++i) book->sheet_at(i).release_read();
        EXPECT_EQ(cells(*book), expected) << file << " " << round;
        // Released once more just before copying, so that the copy has to read the large sheet
        // itself.
        book->sheet_at(0).release_read();
        auto copy = book->copy();
        EXPECT_EQ(cells(*copy), expected) << file << " " << round;
        // The round number differs each time, so a save that still held the previous round's value
        // would be noticed.
        copy->sheet_at(1).set_value(2, 1, xl::Value{std::int64_t{round}});
        EXPECT_EQ(xl::Workbook::open_bytes(copy->save_to_bytes())->sheet_at(1).value(2, 1),
                  xl::Value{std::int64_t{round}});
        // The copy replaces its source, so the next round copies a copy and the chain grows to 50
        // generations.
        book = std::move(copy);
      } catch (const xl::XlsxError& e) {
        FAIL() << file << " round " << round << ": " << e.detail();
      }
    }
  }
}
