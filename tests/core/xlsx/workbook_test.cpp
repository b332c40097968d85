#include "core/xlsx/workbook.hpp"

#include <algorithm>

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "core/base/text.hpp"
#include "core/xlsx/errors.hpp"
#include "core/xlsx/format_limit.hpp"
#include "tests/core/xlsx/xlsx_fixtures.hpp"
#include "tests/support/support.hpp"

namespace workbook_test {

namespace xl = core::xlsx;
using nlohmann::json;
using test_support::TempDir;
using xlsx_fixtures::python;
using xlsx_fixtures::python_json;

// What `pelantro-dev xlsx dump` says, as {sheet: {ref: [type, value, formula]}} for non-empty cells.
json dump_cells(const std::filesystem::path& wb) {
  const auto r = test_support::run_dev({"xlsx", "dump", wb.string()});
  if (r.status != 0) throw std::runtime_error("dump failed: " + r.err);
  const json d = json::parse(r.out);
  json out = json::object();
  for (const auto& s : d["sheets"]) {
    json cells = json::object();
    for (const auto& c : s["cells"])
      if (c["type"] != "empty" || !c["formula"].is_null())
        cells[c["ref"].get<std::string>()] = json::array({c["type"], c["value"], c["formula"]});
    out[s["title"].get<std::string>()] = {{"state", s["state"]}, {"cells", cells}};
  }
  return out;
}

// Compares two cell listings; numbers compared with a relative tolerance of 1e-12.
void expect_same_cells(const json& ours, const json& theirs) {
  ASSERT_EQ(ours.size(), theirs.size()) << ours.dump() << "\n" << theirs.dump();
  for (const auto& [title, sheet] : theirs.items()) {
    ASSERT_TRUE(ours.contains(title)) << title;
    EXPECT_EQ(ours[title]["state"], sheet["state"]) << title;
    const auto& a = ours[title]["cells"];
    const auto& b = sheet["cells"];
    for (const auto& [ref, cell] : b.items()) {
      ASSERT_TRUE(a.contains(ref)) << title << "!" << ref << " missing from our reading: " << cell.dump();
      const auto& mine = a[ref];
      if (cell[1].is_number() && mine[1].is_number())
        EXPECT_NEAR(mine[1].get<double>(), cell[1].get<double>(), 1e-12 * std::max(1.0, std::abs(cell[1].get<double>())))
            << title << "!" << ref;
      else
        EXPECT_EQ(mine[1], cell[1]) << title << "!" << ref;
      EXPECT_EQ(mine[0], cell[0]) << title << "!" << ref;
      EXPECT_EQ(mine[2], cell[2]) << title << "!" << ref;
    }
    for (const auto& [ref, cell] : a.items())
      EXPECT_TRUE(b.contains(ref)) << title << "!" << ref << " only in our reading: " << cell.dump();
  }
}

class XlsxOpenpyxl : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TempDir();
    python(xlsx_fixtures::RICH_WORKBOOK, {rich().string(), (*dir_ / "dot.png").string()});
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  static std::filesystem::path rich() { return *dir_ / "rich.xlsx"; }
  static TempDir* dir_;
};
TempDir* XlsxOpenpyxl::dir_ = nullptr;

TEST_F(XlsxOpenpyxl, DumpAgreesWithOpenpyxl) {
  expect_same_cells(dump_cells(rich()), python_json(xlsx_fixtures::OPENPYXL_CELLS, {rich().string()}));
}

TEST_F(XlsxOpenpyxl, ReadsValuesFormulasAndExtent) {
  auto wb = xl::Workbook::open(rich());
  EXPECT_EQ(wb->sheet_titles(), (std::vector<std::string>{"Data", "Other", "Secret"}));
  EXPECT_EQ(wb->sheet_at(2).state(), xl::SheetState::Hidden);
  auto& data = wb->sheet_at(0);
  EXPECT_EQ(data.value(2, 8), xl::Value{std::string("   ")});       // blanks are kept
  EXPECT_EQ(data.value(3, 8), xl::Value{std::string("0042")});
  EXPECT_EQ(data.value(2, 4), (xl::Value{xl::Time{7, 45, 0, 0}}));    // not 07:44
  EXPECT_EQ(data.value(6, 3), (xl::Value{xl::DateTime{2025, 3, 1, 7, 45, 0, 0}}));
  EXPECT_EQ(data.value(2, 5), xl::Value{xl::Duration{(26LL * 3600 + 30 * 60) * 1'000'000}});
  const auto f = data.cell(3, 9);
  ASSERT_TRUE(f && f->formula);
  EXPECT_EQ(*f->formula, "F3*2");
  EXPECT_TRUE(xl::is_empty_value(f->value));  // openpyxl stores no cached result
  EXPECT_EQ(data.extent().last_row, 12u);    // the styled cell A12 counts
  EXPECT_EQ(data.frozen_at(), (xl::CellPos{2, 1}));
  EXPECT_EQ(data.merged_ranges().size(), 2u);
  const auto header = wb->style(data.cell(1, 1)->style);
  EXPECT_TRUE(header.font.bold);
  EXPECT_EQ(header.fill, "DDE3EA");
  EXPECT_EQ(data.column_width(2), 20.0);
}

TEST_F(XlsxOpenpyxl, EditedWorkbookKeepsEverythingUntouched) {
  const auto out = *dir_ / "edited.xlsx";
  const auto r = test_support::run_dev({"xlsx", "edit", rich().string(), out.string(), "--set", "Data!B3=Zoe",
                                        "--set-number", "Data!F6=99", "--set", "Data!H2==SUM(A1:A2)",
                                        "--delete-row", "Data!4", "--add-sheet", "Added", "--set", "Added!A1=new",
                                        "--hide", "Added"});
  ASSERT_EQ(r.status, 0) << r.err;
  // openpyxl reads the result; every untouched cell, style, merge, validation, conditional
  // format, hyperlink, table and image is compared with the original, rows below 4 moved up.
  const json problems = python_json(R"PY(
import openpyxl
orig_path, new_path = sys.argv[1], sys.argv[2]
o = openpyxl.load_workbook(orig_path); n = openpyxl.load_workbook(new_path)
problems = []
def check(cond, what):
    if not cond: problems.append(what)
check(n.sheetnames == ["Data", "Other", "Secret", "Added"], "sheet order %r" % n.sheetnames)
check(n["Secret"].sheet_state == "hidden" and n["Added"].sheet_state == "hidden", "states")
check(n["Added"]["A1"].value == "new", "added sheet value")
od, nd = o["Data"], n["Data"]
def style(c):
    return (c.font.b, c.font.i, str(c.font.color.rgb)[-6:] if c.font.color is not None else None,
            c.fill.fill_type, str(c.fill.fgColor.rgb)[-6:], c.number_format, c.alignment.wrap_text, c.alignment.vertical)
for row in range(1, 14):
    src = row if row < 4 else row + 1
    for col in range(1, 15):
        a, b = od.cell(src, col), nd.cell(row, col)
        want = a.value
        if (row, col) == (3, 2): want = "Zoe"
        if (row, col) == (5, 6): want = 99
        if (row, col) == (2, 8): want = "=SUM(A1:A2)"
        if src != row and isinstance(want, str) and want == "=F%d*2" % src: want = "=F%d*2" % row  # follows its row
        check(b.value == want, "Data %s: %r != %r" % (b.coordinate, b.value, want))
        if (row, col) == (2, 8): check(b.data_type == "s", "text written as a formula")
        check(style(a) == style(b), "style of Data %s" % b.coordinate)
check(nd.row_dimensions[4].height == 30 and nd.row_dimensions[5].height == 40, "row heights moved up")
check(sorted(str(m) for m in nd.merged_cells.ranges) == ["J2:K3", "J4:K5"], "merges %r" % nd.merged_cells.ranges)
dvs = sorted((str(d.sqref), d.formula1) for d in nd.data_validations.dataValidation)
check(dvs == [("G2:G19", '"yes,no"'), ("H4", '"a,b"')], "validations %r" % dvs)
cfs = [str(r.sqref) for r in nd.conditional_formatting]
check(cfs == ["F2:F19"], "conditional formats %r" % cfs)
links = sorted((c.coordinate, c.hyperlink.target) for row in nd.iter_rows() for c in row if c.hyperlink)
check(links == [("B2", "https://example.org/ana"), ("B5", "https://example.org/dan")], "hyperlinks %r" % links)
check(len(nd._images) == 1, "image lost")
check(nd.freeze_panes == "A2", "frozen panes")
check(nd.column_dimensions["B"].width == 20, "column width")
for ws in ("Other", "Secret"):
    for row in o[ws].iter_rows():
        for c in row:
            check(n[ws][c.coordinate].value == c.value, "%s %s" % (ws, c.coordinate))
check("Codes" in n["Other"].tables and n["Other"].tables["Codes"].ref == "A5:B7", "table")
print(json.dumps(problems))
)PY",
                                    {rich().string(), out.string()});
  EXPECT_TRUE(problems.empty()) << problems.dump(1);
}

TEST_F(XlsxOpenpyxl, UntouchedPartsAreCopiedByteForByte) {
  auto wb = xl::Workbook::open(rich());
  wb->find_sheet("Other")->set_value(1, 1, xl::Value{std::string("changed")});
  const auto out = *dir_ / "one-edit.xlsx";
  wb->save(out);
  const json diff = python_json(R"PY(
a = zipfile.ZipFile(sys.argv[1]); b = zipfile.ZipFile(sys.argv[2])
ia = {i.filename: i for i in a.infolist()}; ib = {i.filename: i for i in b.infolist()}
changed = sorted(n for n in ia if n not in ib or (ia[n].CRC, ia[n].compress_size, ia[n].compress_type) != (ib[n].CRC, ib[n].compress_size, ib[n].compress_type))
print(json.dumps({"changed": changed, "added": sorted(set(ib) - set(ia))}))
)PY",
                                {rich().string(), out.string()});
  // The edited sheet, and the workbook part that now asks for recalculation; nothing else.
  EXPECT_EQ(diff["changed"], json::array({"xl/workbook.xml", "xl/worksheets/sheet2.xml"})) << diff.dump();
  EXPECT_EQ(diff["added"], json::array());

  // Without edits nothing changes, and saving is deterministic.
  auto same = xl::Workbook::open(rich());
  const std::string first = same->save_to_bytes();
  EXPECT_EQ(first, same->save_to_bytes());
  test_support::write_file(*dir_ / "unchanged.xlsx", first);
  const json none = python_json(R"PY(
a = zipfile.ZipFile(sys.argv[1]); b = zipfile.ZipFile(sys.argv[2])
print(json.dumps([i.filename for i in a.infolist() if (i.CRC, i.compress_size) != (b.getinfo(i.filename).CRC, b.getinfo(i.filename).compress_size)]))
)PY",
                                {rich().string(), (*dir_ / "unchanged.xlsx").string()});
  EXPECT_EQ(none, json::array());
}

TEST(XlsxWorkbook, DumpAgreesWithOpenpyxlOn1904Dates) {
  TempDir dir;
  const auto path = dir / "mac.xlsx";
  python(R"PY(
import openpyxl
from openpyxl.utils.datetime import CALENDAR_MAC_1904
wb = openpyxl.Workbook(); wb.epoch = CALENDAR_MAC_1904
ws = wb.active
ws["A1"] = datetime.datetime(2025, 3, 1, 7, 45); ws["A2"] = datetime.datetime(1904, 1, 2); ws["A3"] = datetime.time(7, 45)
wb.save(sys.argv[1])
)PY",
         {path.string()});
  EXPECT_TRUE(xl::Workbook::open(path)->date1904());
  expect_same_cells(dump_cells(path), python_json(xlsx_fixtures::OPENPYXL_CELLS, {path.string()}));
}

TEST(XlsxWorkbook, ReadsSharedRichInlineAndEscapedStrings) {
  TempDir dir;
  const auto path = dir / "strings.xlsx";
  python(R"PY(
strings = ['<si><t>plain</t></si>',
           '<si><r><rPr><b/></rPr><t>bo</t></r><r><t xml:space="preserve">ld </t></r><rPh sb="0" eb="1"><t>PH</t></rPh></si>',
           '<si><t>tab_x0009_and_x005F_x0041_</t></si>']
minimal(sys.argv[1], '<sheetData><row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c>'
        '<c r="C1" t="s"><v>2</v></c><c r="D1" t="inlineStr"><is><t xml:space="preserve">   </t></is></c>'
        '<c r="E1" t="e"><v>#N/A</v></c><c r="F1" t="b"><v>1</v></c><c r="G1" t="str"><f>"a"&amp;"b"</f><v>ab</v></c>'
        '<c r="H1" t="d"><v>2025-03-01T08:30:00</v></c><c r="I1"><v>123456789012345678901234</v></c></row></sheetData>',
        strings=strings)
)PY",
         {path.string()});
  auto wb = xl::Workbook::open(path);
  auto& s = wb->sheet_at(0);
  EXPECT_EQ(s.value(1, 1), xl::Value{std::string("plain")});
  EXPECT_EQ(s.value(1, 2), xl::Value{std::string("bold ")});  // runs joined, phonetic text skipped
  EXPECT_EQ(s.value(1, 3), xl::Value{std::string("tab\tand_x0041_")});
  EXPECT_EQ(s.value(1, 4), xl::Value{std::string("   ")});
  EXPECT_EQ(s.value(1, 5), xl::Value{xl::ErrorValue{"#N/A"}});
  EXPECT_EQ(s.value(1, 6), xl::Value{true});
  EXPECT_EQ(s.value(1, 7), xl::Value{std::string("ab")});
  EXPECT_EQ(s.cell(1, 7)->formula, "\"a\"&\"b\"");
  EXPECT_EQ(s.value(1, 8), (xl::Value{xl::DateTime{2025, 3, 1, 8, 30, 0, 0}}));
  EXPECT_EQ(s.value(1, 9), xl::Value{1.2345678901234568e23});  // too long for an integer
}

TEST(XlsxWorkbook, WritesEveryValueKindSoThatOthersReadItBack) {
  TempDir dir;
  auto wb = xl::Workbook::create();
  auto& s = wb->sheet_at(0);
  const std::vector<xl::Value> values{
      std::string("=1+1"), std::string("0042"), std::string("  padded  "), std::string("two\nlines"),
      std::int64_t{-7}, 2.5, true, xl::DateTime{2025, 3, 1, 7, 45, 0, 0}, xl::Time{7, 45, 0, 0},
      xl::Duration{(26LL * 3600 + 30 * 60) * 1'000'000}, xl::ErrorValue{"#N/A"}};
  EXPECT_EQ(s.append_row(values), 1u);
  const auto path = dir / "kinds.xlsx";
  wb->save(path);
  auto back = xl::Workbook::open(path);
  for (std::size_t i = 0; i < values.size(); ++i)
    EXPECT_EQ(back->sheet_at(0).value(1, static_cast<std::uint32_t>(i + 1)), values[i]) << i;
  const json theirs = python_json(xlsx_fixtures::OPENPYXL_CELLS, {path.string()});
  const json cells = theirs["Sheet1"]["cells"];
  EXPECT_EQ(cells["A1"], json::array({"text", "=1+1", nullptr}));  // text, never a formula
  EXPECT_EQ(cells["C1"][1], "  padded  ");
  EXPECT_EQ(cells["H1"][1], "2025-03-01T07:45:00");
  EXPECT_EQ(cells["I1"][1], "07:45:00");
  EXPECT_EQ(cells["J1"][1], 95400.0);
  EXPECT_EQ(cells["K1"], json::array({"error", "#N/A", nullptr}));
  expect_same_cells(dump_cells(path), theirs);

  // Control characters and texts that look like the file's escapes come back as written.
  const std::string tricky = "ctl\x01\r_x0041_";
  s.set_value(2, 1, xl::Value{tricky});
  EXPECT_EQ(xl::Workbook::open_bytes(wb->save_to_bytes())->sheet_at(0).value(2, 1), xl::Value{tricky});

  // Refused values leave the cell as it was.
  EXPECT_THROW(s.set_value(1, 1, xl::Value{std::string(40000, 'x')}), xl::XlsxError);
  EXPECT_THROW(s.set_value(1, 1, xl::Value{std::numeric_limits<double>::infinity()}), xl::XlsxError);
  EXPECT_EQ(s.value(1, 1), xl::Value{std::string("=1+1")});
  EXPECT_THROW(s.set_value(0, 1, xl::Value{std::int64_t{1}}), std::out_of_range);
}

// A malformed sequence is one character for the cell limit and in the saved file, as the text
// helpers read it: a text that the program's own checks let pass is never refused by the save.
TEST(XlsxWorkbook, CountsAndWritesMalformedTextAsTheTextHelpersReadIt) {
  auto wb = xl::Workbook::create();
  auto& s = wb->sheet_at(0);
  const std::vector<std::string> texts{"\xE2\x82", "a\xF0\x9F\x98", "\xC3(\xFF", "\xED\xA0\x80z"};
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const std::string& text = texts[i];
    const auto row = static_cast<std::uint32_t>(i + 1);
    s.set_value(row, 1, xl::Value{text});
    EXPECT_EQ(xl::Workbook::open_bytes(wb->save_to_bytes())->sheet_at(0).value(row, 1),
              xl::Value{core::text::encode(core::text::decode(text))})
        << i;
    // Filled up to the limit as the helpers count it: written, one unit more refused.
    const std::string full = std::string(xl::MAX_CELL_TEXT - core::text::utf16_length(text), 'x') + text;
    ASSERT_EQ(core::text::utf16_length(full), xl::MAX_CELL_TEXT);
    EXPECT_NO_THROW(s.set_value(row, 2, xl::Value{full})) << i;
    EXPECT_THROW(s.set_value(row, 3, xl::Value{"x" + full}), xl::XlsxError) << i;
  }
}

TEST(XlsxWorkbook, BuildsSheetsWithStylesWidthsPanesValidationsAndNames) {
  TempDir dir;
  auto wb = xl::Workbook::create();
  wb->remove_sheet(wb->sheet_at(0));
  auto& rooms = wb->add_sheet("Rooms");
  auto& lessons = wb->add_sheet("Lab's lessons");
  auto& readme = wb->add_sheet("Readme", 0);
  auto& meta = wb->add_sheet("_META");
  xl::StyleChange header;
  header.font = xl::Font{};
  header.font->bold = true;
  header.fill = "DDE3EA";
  for (std::uint32_t c = 1; c <= 3; ++c) {
    rooms.set_value(1, c, xl::Value{std::string("h") + std::to_string(c)});
    rooms.set_style(1, c, header);
    rooms.set_column_width(c, 12 + c);
  }
  rooms.set_column_width(2, 44);  // replaces the width just set
  rooms.freeze_panes({2, 1});
  xl::ListValidation literal;
  literal.range = "B2:B1000";
  literal.items = {"standard", "lab"};
  rooms.add_list_validation(literal);
  xl::ListValidation reference;
  reference.range = "C2:C1000";
  reference.source = "=pn_rooms_ids";
  reference.show_error = false;
  lessons.add_list_validation(reference);
  xl::StyleChange title;
  title.font = xl::Font{};
  title.font->bold = true;
  title.font->size = 14;
  title.alignment = xl::Alignment{};
  title.alignment->wrap = true;
  title.alignment->vertical = "top";
  readme.set_value(1, 1, xl::Value{std::string("Title")});
  readme.set_style(1, 1, title);
  xl::StyleChange example;
  example.font = xl::Font{};
  example.font->italic = true;
  example.font->color = "808080";
  lessons.set_style(2, 1, example);
  lessons.set_style(2, 2, example);
  wb->set_defined_name(xl::DefinedName{"pn_rooms_ids", "'Rooms'!$A$2:$A$1000", std::nullopt, false});
  wb->set_defined_name(xl::DefinedName{"PN_ROOMS_IDS", "'Rooms'!$A$2:$A$999", std::nullopt, false});  // same name: replaced
  wb->set_sheet_state(meta, xl::SheetState::Hidden);
  wb->set_active_sheet(0);
  EXPECT_THROW(wb->set_active_sheet(3), xl::XlsxError);
  EXPECT_EQ(wb->defined_names().size(), 1u);

  const auto path = dir / "built.xlsx";
  wb->save(path);
  const json got = python_json(R"PY(
import openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
rooms, lessons, readme = wb["Rooms"], wb["Lab's lessons"], wb["Readme"]
h = rooms["A1"]
print(json.dumps({
  "sheets": wb.sheetnames, "states": [ws.sheet_state for ws in wb], "active": wb.index(wb.active),
  "header": [h.value, h.font.b, h.font.i, str(h.fill.fgColor.rgb)[-6:], h.fill.fill_type],
  "widths": [rooms.column_dimensions[c].width for c in "ABC"],
  "freeze": rooms.freeze_panes,
  "validations": [[str(d.sqref), d.type, d.formula1, bool(d.allow_blank), bool(d.showErrorMessage)]
                  for ws in (rooms, lessons) for d in ws.data_validations.dataValidation],
  "names": [[n.name, n.attr_text] for n in wb.defined_names.definedName],
  "title": [readme["A1"].font.b, readme["A1"].font.sz, readme["A1"].alignment.wrap_text, readme["A1"].alignment.vertical],
  "example": [lessons["B2"].font.i, str(lessons["B2"].font.color.rgb)[-6:], lessons["B2"].value],
}))
)PY",
                               {path.string()});
  EXPECT_EQ(got["sheets"], json::array({"Readme", "Rooms", "Lab's lessons", "_META"}));
  EXPECT_EQ(got["states"], json::array({"visible", "visible", "visible", "hidden"}));
  EXPECT_EQ(got["active"], 0);
  EXPECT_EQ(got["header"], json::array({"h1", true, false, "DDE3EA", "solid"}));
  EXPECT_EQ(got["widths"], json::array({13.0, 44.0, 15.0}));
  EXPECT_EQ(got["freeze"], "A2");
  EXPECT_EQ(got["validations"], json::parse(R"([["B2:B1000","list","\"standard,lab\"",true,true],
                                                ["C2:C1000","list","pn_rooms_ids",true,false]])"));
  EXPECT_EQ(got["names"], json::parse(R"([["PN_ROOMS_IDS","'Rooms'!$A$2:$A$999"]])"));
  EXPECT_EQ(got["title"], json::array({true, 14.0, true, "top"}));
  EXPECT_EQ(got["example"], json::array({true, "808080", nullptr}));
}

TEST(XlsxWorkbook, LiteralListsDoubleTheirQuotesAndRefuseWhatTheyCannotHold) {
  auto wb = xl::Workbook::create();
  auto& s = wb->sheet_at(0);
  xl::ListValidation quoted;
  quoted.range = "A2:A10";
  quoted.items = {"say \"hi\"", "b"};
  s.add_list_validation(quoted);
  EXPECT_EQ(xl::Workbook::open_bytes(wb->save_to_bytes())->sheet_at(0).list_validations().at(0).items, quoted.items);
  TempDir dir;
  wb->save(dir / "q.xlsx");
  const json got = python_json(R"PY(
import openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).active
print(json.dumps([d.formula1 for d in ws.data_validations.dataValidation]))
)PY",
                               {(dir / "q.xlsx").string()});
  EXPECT_EQ(got, json::array({"\"say \"\"hi\"\",b\""}));

  xl::ListValidation comma = quoted;
  comma.items = {"a,b", "c"};
  EXPECT_THROW(s.add_list_validation(comma), xl::XlsxError);
  xl::ListValidation longest = quoted;
  longest.items = {std::string(125, 'x'), std::string(129, 'y')};  // 255 with the comma
  EXPECT_NO_THROW(s.add_list_validation(longest));
  longest.items = {std::string(125, 'x'), std::string(128, 'y') + "\""};  // the quote counts twice
  EXPECT_THROW(s.add_list_validation(longest), xl::XlsxError);
}

TEST(XlsxWorkbook, RestoresACheckpoint) {
  auto wb = xl::Workbook::create();
  wb->sheet_at(0).set_value(1, 1, xl::Value{"kept"});
  auto before = wb->checkpoint();
  wb->sheet_at(0).set_value(1, 1, xl::Value{"changed"});
  wb->sheet_at(0).delete_row(1);
  auto& added = wb->add_sheet("Added");
  wb->set_defined_name(xl::DefinedName{"pn_x", "'Added'!$A$1", std::nullopt, false});
  wb->set_sheet_state(added, xl::SheetState::Hidden);
  wb->restore(std::move(before));
  EXPECT_EQ(wb->sheet_titles(), (std::vector<std::string>{"Sheet1"}));
  EXPECT_TRUE(wb->defined_names().empty());
  EXPECT_EQ(wb->sheet_at(0).value(1, 1), xl::Value{"kept"});
  EXPECT_TRUE(wb->modified());
  // Restored, it edits and saves as before.
  wb->add_sheet("Later").set_value(2, 2, xl::Value{std::int64_t{7}});
  const auto again = xl::Workbook::open_bytes(wb->save_to_bytes());
  EXPECT_EQ(again->sheet_titles(), (std::vector<std::string>{"Sheet1", "Later"}));
  EXPECT_EQ(again->find_sheet("Later")->value(2, 2), xl::Value{std::int64_t{7}});
}

TEST(XlsxWorkbook, RefusesSheetTitlesThatSpreadsheetsReject) {
  auto wb = xl::Workbook::create();
  wb->add_sheet("Ñandú");
  struct Case {
    std::string title;
    xl::XlsxError::Kind kind;
  };
  const Case cases[] = {
      {"", xl::XlsxError::Kind::InvalidTitle},
      {std::string(32, 'a'), xl::XlsxError::Kind::InvalidTitle},
      {"a/b", xl::XlsxError::Kind::InvalidTitle},
      {"what?", xl::XlsxError::Kind::InvalidTitle},
      {"'quoted'", xl::XlsxError::Kind::InvalidTitle},
      {"SHEET1", xl::XlsxError::Kind::DuplicateTitle},
      {"ÑANDÚ", xl::XlsxError::Kind::DuplicateTitle},
  };
  for (const auto& c : cases) {
    try {
      wb->add_sheet(c.title);
      ADD_FAILURE() << "accepted " << c.title;
    } catch (const xl::XlsxError& e) {
      EXPECT_EQ(e.kind(), c.kind) << c.title;
    }
  }
  // 31 characters counted as characters, not bytes.
  EXPECT_NO_THROW(wb->add_sheet("ñññññññññññññññññññññññññññññññ"));
  EXPECT_EQ(wb->sheet_count(), 3u);
}

TEST(XlsxWorkbook, KeepsOneVisibleAndSelectedActiveSheet) {
  TempDir dir;
  auto wb = xl::Workbook::create();
  auto& second = wb->add_sheet("Second");
  wb->set_active_sheet(1);
  wb->set_sheet_state(second, xl::SheetState::Hidden);  // the active sheet moves to a visible one
  EXPECT_EQ(wb->active_sheet_index(), 0u);
  EXPECT_THROW(wb->set_sheet_state(wb->sheet_at(0), xl::SheetState::Hidden), xl::XlsxError);
  const auto path = dir / "active.xlsx";
  wb->save(path);
  const json got = python_json(R"PY(
import openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
print(json.dumps([wb.index(wb.active), [bool(ws.sheet_view.tabSelected) for ws in wb]]))
)PY",
                               {path.string()});
  EXPECT_EQ(got, json::parse("[0, [true, false]]"));
}

// A selection changed in sheets that were only scanned is saved with the cells written into them,
// whether they are written before or after it and whether a copy of the workbook makes the edits.
TEST(XlsxWorkbook, SelectionChangesOfScannedSheetsSurviveWritesIntoThem) {
  std::string bytes;
  {
    auto made = xl::Workbook::create();
    made->add_sheet("Second").set_value(1, 1, xl::Value{std::string("b")});
    made->sheet_at(0).set_value(1, 1, xl::Value{std::string("a")});
    bytes = made->save_to_bytes();  // the first sheet active and selected
  }
  // Whether each sheet's saved part marks its view selected.
  const auto selected = [](const std::string& saved) {
    auto wb = xl::Workbook::open_bytes(saved);
    auto pkg = xl::Package::open(saved, "saved.xlsx", {});
    std::vector<bool> out;
    for (std::size_t i = 0; i < wb->sheet_count(); ++i)
      out.push_back(pkg->read(wb->sheet_at(i).part_name()).find("tabSelected=\"1\"") != std::string::npos);
    return std::make_pair(wb->active_sheet_index(), out);
  };
  ASSERT_EQ(selected(bytes), std::make_pair(std::size_t{0}, std::vector<bool>{true, false}));
  enum class Order { WriteThenSelect, SelectThenWrite, SelectCopyWrite };
  for (const Order order : {Order::WriteThenSelect, Order::SelectThenWrite, Order::SelectCopyWrite}) {
    SCOPED_TRACE(static_cast<int>(order));
    auto wb = xl::Workbook::open_bytes(bytes);
    for (std::size_t i = 0; i < wb->sheet_count(); ++i) wb->sheet_at(i).for_each_cell([](const xl::Cell&) {});
    ASSERT_TRUE(wb->sheet_at(0).holds_read_cells());
    const auto write = [](xl::Workbook& book) {
      for (std::size_t i = 0; i < book.sheet_count(); ++i)
        book.sheet_at(i).set_value(2, 1, xl::Value{std::int64_t{static_cast<std::int64_t>(i)}});
    };
    if (order == Order::WriteThenSelect) write(*wb);
    wb->set_active_sheet(1);
    std::unique_ptr<xl::Workbook> copy;
    if (order == Order::SelectCopyWrite) copy = wb->copy();
    xl::Workbook& edited = copy ? *copy : *wb;
    if (order != Order::WriteThenSelect) write(edited);
    const std::string saved = edited.save_to_bytes();
    EXPECT_EQ(selected(saved), std::make_pair(std::size_t{1}, std::vector<bool>{false, true}));
    auto reread = xl::Workbook::open_bytes(saved);
    for (std::size_t i = 0; i < reread->sheet_count(); ++i) {
      EXPECT_EQ(reread->sheet_at(i).value(1, 1), xl::Value{std::string(i == 0 ? "a" : "b")});
      EXPECT_EQ(reread->sheet_at(i).value(2, 1), xl::Value{std::int64_t{static_cast<std::int64_t>(i)}});
    }
  }
}

TEST(XlsxWorkbook, SavesToMemoryToADescriptorAndToAPath) {
  TempDir dir;
  auto wb = xl::Workbook::create();
  wb->sheet_at(0).set_value(1, 1, xl::Value{std::string("x")});
  const std::string bytes = wb->save_to_bytes();
  const auto fd_path = dir / "fd.xlsx";
  const int fd = ::open(fd_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  wb->save_to_fd(fd);
  ::close(fd);
  EXPECT_EQ(test_support::read_file(fd_path), bytes);
  wb->save(dir / "path.xlsx");
  EXPECT_EQ(test_support::read_file(dir / "path.xlsx"), bytes);
  EXPECT_EQ(xl::Workbook::open_bytes(bytes)->sheet_at(0).value(1, 1), xl::Value{std::string("x")});
  try {
    wb->save(dir / "missing" / "x.xlsx");
    ADD_FAILURE() << "saved into a missing folder";
  } catch (const xl::XlsxError& e) {
    EXPECT_EQ(e.kind(), xl::XlsxError::Kind::NotFound);
  }
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2);  // no temporary file left
}

// A shared formula in B1:B5 ("A1*2" copied down), an array formula in C1:C2, a calculation chain.
class XlsxSharedFormulas : public ::testing::Test {
 protected:
  void SetUp() override {
    python(R"PY(
rows = "".join('<row r="%d"><c r="A%d"><v>%d</v></c><c r="B%d">%s<v>%d</v></c>%s</row>' % (
    r, r, r, r, '<f t="shared" ref="B1:B5" si="0">A1*2</f>' if r == 1 else '<f t="shared" si="0"/>', 2 * r,
    '<c r="C1"><f t="array" ref="C1:C2">A1:A2*3</f><v>3</v></c>' if r == 1 else ('<c r="C2"><v>6</v></c>' if r == 2 else ""))
    for r in range(1, 6))
minimal(sys.argv[1], '<dimension ref="A1:C5"/><sheetData>%s</sheetData>' % rows, calc_chain=True)
)PY",
           {path().string()});
  }
  std::filesystem::path path() const { return dir_ / "shared.xlsx"; }
  // Applies each edit to a fresh copy and reads every result with openpyxl (in one run).
  json formulas_after(const std::vector<std::function<void(xl::Sheet&)>>& edits) {
    std::vector<std::string> outs;
    for (std::size_t i = 0; i < edits.size(); ++i) {
      auto wb = xl::Workbook::open(path());
      edits[i](wb->sheet_at(0));
      outs.push_back((dir_ / ("out" + std::to_string(i) + ".xlsx")).string());
      wb->save(outs.back());
    }
    return python_json(R"PY(
import openpyxl
print(json.dumps([[[c.value for c in row] for row in openpyxl.load_workbook(p).active.iter_rows(min_col=1, max_col=2)]
                  for p in sys.argv[1:]]))
)PY",
                       outs);
  }
  TempDir dir_;
};

TEST_F(XlsxSharedFormulas, ReadsEachCellsFormulaAtItsOwnPosition) {
  auto wb = xl::Workbook::open(path());
  auto& s = wb->sheet_at(0);
  EXPECT_EQ(s.cell(4, 2)->formula, "A4*2");
  EXPECT_EQ(s.value(4, 2), xl::Value{std::int64_t{8}});
  EXPECT_EQ(s.cell(1, 3)->formula, "A1:A2*3");
}

TEST_F(XlsxSharedFormulas, OverwritingOrDeletingTheFirstCellKeepsTheOthersFormulas) {
  const json got = formulas_after({
      [](xl::Sheet& s) { s.set_value(1, 2, xl::Value{std::string("x")}); },
      [](xl::Sheet& s) { s.clear(1, 2); },
      // Deleted rows take their cells along, and the references follow the rows.
      [](xl::Sheet& s) { s.delete_row(1); },
      [](xl::Sheet& s) { s.delete_row(3); },
  });
  EXPECT_EQ(got[0], json::parse(R"([[1,"x"],[2,"=A2*2"],[3,"=A3*2"],[4,"=A4*2"],[5,"=A5*2"]])"));
  EXPECT_EQ(got[1], json::parse(R"([[1,null],[2,"=A2*2"],[3,"=A3*2"],[4,"=A4*2"],[5,"=A5*2"]])"));
  EXPECT_EQ(got[2], json::parse(R"([[2,"=A1*2"],[3,"=A2*2"],[4,"=A3*2"],[5,"=A4*2"]])"));
  EXPECT_EQ(got[3], json::parse(R"([[1,"=A1*2"],[2,"=A2*2"],[4,"=A3*2"],[5,"=A4*2"]])"));
}

TEST_F(XlsxSharedFormulas, AnEditDropsTheCalculationChainAndAsksForRecalculation) {
  const auto check = R"PY(
z = zipfile.ZipFile(sys.argv[1])
names = z.namelist()
print(json.dumps({"chain": "xl/calcChain.xml" in names,
                  "rel": "calcChain" in z.read("xl/_rels/workbook.xml.rels").decode(),
                  "type": "calcChain" in z.read("[Content_Types].xml").decode(),
                  "full": 'fullCalcOnLoad="1"' in z.read("xl/workbook.xml").decode()}))
)PY";
  const auto untouched = dir_ / "untouched.xlsx";
  xl::Workbook::open(path())->save(untouched);
  EXPECT_EQ(python_json(check, {untouched.string()}), json::parse(R"({"chain":true,"rel":true,"type":true,"full":false})"));
  auto wb = xl::Workbook::open(path());
  wb->sheet_at(0).set_value(5, 1, xl::Value{std::int64_t{50}});
  const auto edited = dir_ / "edited.xlsx";
  wb->save(edited);
  EXPECT_EQ(python_json(check, {edited.string()}), json::parse(R"({"chain":false,"rel":false,"type":false,"full":true})"));
}

// A deleted row takes its comment along, and what points at rows of its sheet follows them:
// comments and their shapes, formulas of that sheet and of others, names, tables and auto-filters
// above, on and below the row.
TEST(XlsxWorkbook, DeletingARowMovesWhatPointsAtTheRowsBelow) {
  TempDir dir;
  const auto source = dir / "staff.xlsx";
  python(xlsx_fixtures::ROW_DELETION_WORKBOOK, {source.string()});
  struct Case {
    const char* sheet;
    std::uint32_t row;
    const char* expected;  // the members of ROW_DELETION_CHECK's reading that the deletion changes
  };
  const json original = python_json(xlsx_fixtures::ROW_DELETION_CHECK, {source.string()});
  const Case cases[] = {
      {"Teachers", 5, R"J({
         "names": ["Ana", "Bram", "Celia", "Eva", "Finn", "Gus", "Hana", null],
         "comments": {"B3": ["Bram", "Bram"], "B6": ["Finn", "Finn"]},
         "shape_rows": [2, 5],
         "d": ["=C2*2", "=C3*2", "=C4*2", "=C5*2", "=C6*2", "=C7*2", "=C8*2", null],
         "e1": ["=SUM(C2:C8)", null],
         "notes": ["=Teachers!B3", "=#REF!", "=teachers!$B$6", "=SUM(Teachers!C2:C8)", "=\"Teachers!B7\"", "=B7"],
         "defined": {"pn_above": "Teachers!$B$3", "pn_on": "#REF!", "pn_below": "Teachers!$B$6", "pn_all": "Teachers!$B$2:$B$8"},
         "tables": {"Above": "J1:K3", "Across": "M2:N7", "Below": "S6:T8"},
         "filters": ["A1:D8", "A3:B6"]})J"},
      {"Rooms", 2, R"({"filters": ["A1:D9", "A2:B5"]})"},  // the filter below the row
      {"Rooms", 4, R"({"filters": ["A1:D9", "A3:B5"]})"},  // across it
      {"Rooms", 8, R"({"filters": ["A1:D9", "A3:B6"]})"},  // above it
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.sheet) + " row " + std::to_string(c.row));
    auto wb = xl::Workbook::open(source);
    wb->find_sheet(c.sheet)->delete_row(c.row);
    const auto out = dir / "out.xlsx";
    wb->save(out);
    json want = original;
    const json changes = json::parse(c.expected);
    for (const auto& [key, value] : changes.items()) want[key] = value;
    const json got = python_json(xlsx_fixtures::ROW_DELETION_CHECK, {out.string()});
    for (const auto& [key, value] : want.items()) EXPECT_EQ(got[key], value) << key;
  }
}

// The user's own rules follow the rows as the cells' formulas do: conditional formats and
// validations on the sheet whose row goes and on others, a colour scale's value given by a
// formula, and a chart's series and categories. The formulas expected are those a spreadsheet
// program writes for the same delete; a sheet whose rules name no row that moves is left as it was.
TEST(XlsxWorkbook, DeletingARowRewritesConditionalFormatsValidationsAndCharts) {
  TempDir dir;
  const auto source = dir / "rules.xlsx";
  python(xlsx_fixtures::RULES_WORKBOOK, {source.string()});
  const json before = python_json(xlsx_fixtures::RULES_CHECK, {source.string()});
  auto wb = xl::Workbook::open(source);
  wb->find_sheet("Teachers")->delete_row(3);
  const auto out = dir / "out.xlsx";
  wb->save(out);
  const json got = python_json(xlsx_fixtures::RULES_CHECK, {out.string()});
  // A rule whose first row goes is written for the cell that comes first after: each cell left
  // reads the rows it read, the first of them the row above instead of the one deleted.
  EXPECT_EQ(got["Teachers"], json::parse(R"([
      ["C11:C24", ["$H11>=18"]],
      ["D3:D7", ["$H3>$H$2"]],
      ["E2", ["#REF!>0"]],
      ["F2:F24", ["$H$19"]],
      ["I3:I7", ["$H2>0"]],
      ["J3:J7", ["$H4>$H$2"]],
      ["K3:K7", ["K3<>$B2"]]])"));
  EXPECT_EQ(got["My notes"], json::parse(R"([
      ["A1:A5", ["Teachers!$B$9=\"Ivy Quenby\""]],
      ["E2:E30", ["E2<=Teachers!$H$9"]],
      ["F2:F30", ["Teachers!$B$2:$B$24"]]])"));
  // The categories come first in the chart, then the values.
  EXPECT_EQ(got["chart"], json::parse(R"(["'Teachers'!$B$2:$B$24", "'Teachers'!$H$2:$H$24"])"));
  EXPECT_EQ(got["Rooms"], before["Rooms"]);
  EXPECT_EQ(got["rooms"], before["rooms"]);  // its part is saved as it came

  // A row of another sheet moves none of them.
  auto other = xl::Workbook::open(source);
  other->find_sheet("Rooms")->delete_row(1);
  other->save(out);
  const json kept = python_json(xlsx_fixtures::RULES_CHECK, {out.string()});
  for (const char* key : {"Teachers", "My notes", "chart"}) EXPECT_EQ(kept[key], before[key]) << key;
}

// Newer validations and conditional formats, kept in the sheet's extensions, name their formulas
// in <xm:f> and their ranges in <xm:sqref>: both follow the rows.
TEST(XlsxWorkbook, DeletingARowRewritesTheRulesOfTheSheetsExtensions) {
  TempDir dir;
  const auto path = dir / "ext.xlsx";
  python(R"PY(
rows = "".join('<row r="%d"><c r="A%d"><v>%d</v></c></row>' % (r, r, r) for r in range(1, 8))
X14 = "http://schemas.microsoft.com/office/spreadsheetml/2009/9/main"
XM = "http://schemas.microsoft.com/office/excel/2006/main"
ext = ('<extLst><ext uri="{CCE6A557-97BC-4b89-ADB6-D9C93CAAB3DF}" xmlns:x14="%s">'
       '<x14:dataValidations xmlns:xm="%s" count="1"><x14:dataValidation type="list" allowBlank="1">'
       '<x14:formula1><xm:f>Data!$A$4:$A$7</xm:f></x14:formula1><xm:sqref>B2:B6</xm:sqref>'
       '</x14:dataValidation></x14:dataValidations></ext>'
       '<ext uri="{78C0D931-6437-407d-A8EE-F0AAD7539E65}" xmlns:x14="%s">'
       '<x14:conditionalFormattings><x14:conditionalFormatting xmlns:xm="%s">'
       '<x14:cfRule type="expression" priority="1" id="{00000000-0000-0000-0000-000000000001}">'
       '<xm:f>$A2&gt;Data!$A$7</xm:f></x14:cfRule><xm:sqref>C2:C6</xm:sqref>'
       '</x14:conditionalFormatting></x14:conditionalFormattings></ext></extLst>') % (X14, XM, X14, XM)
minimal(sys.argv[1], '<sheetData>%s</sheetData>%s' % (rows, ext))
)PY",
         {path.string()});
  auto wb = xl::Workbook::open(path);
  wb->sheet_at(0).delete_row(2);
  const auto out = dir / "out.xlsx";
  wb->save(out);
  const json got = python_json(R"PY(
import re
x = zipfile.ZipFile(sys.argv[1]).read("xl/worksheets/sheet1.xml").decode()
print(json.dumps([re.findall(r"<xm:f>([^<]*)</xm:f>", x), re.findall(r"<xm:sqref>([^<]*)</xm:sqref>", x)]))
)PY",
                               {out.string()});
  // The format's first cell, C2, goes with its row: C3's formula, $A3>..., becomes C2's again.
  EXPECT_EQ(got, json::parse(R"([["Data!$A$3:$A$6", "$A2&gt;Data!$A$6"], ["B2:B5", "C2:C5"]])"));
}

// A shared formula whose cells a deletion moves alike keeps its form; one whose cells it would
// move differently becomes one formula per cell.
TEST(XlsxWorkbook, DeletingARowRewritesSharedFormulasCellByCell) {
  TempDir dir;
  const auto path = dir / "shared.xlsx";
  python(R"PY(
def row(r):
    cells = '<c r="A%d"><v>%d</v></c>' % (r, r)
    if r == 6: cells += '<c r="B6"><f t="shared" ref="B6:B8" si="0">A6*2</f><v>12</v></c>'
    elif r in (7, 8): cells += '<c r="B%d"><f t="shared" si="0"/><v>%d</v></c>' % (r, 2 * r)
    if r == 1: cells += '<c r="C1"><f t="shared" ref="C1:C3" si="1">A2+1</f><v>3</v></c>'
    elif r in (2, 3): cells += '<c r="C%d"><f t="shared" si="1"/><v>%d</v></c>' % (r, r + 2)
    return '<row r="%d">%s</row>' % (r, cells)
minimal(sys.argv[1], '<sheetData>%s</sheetData>' % "".join(row(r) for r in range(1, 9)))
)PY",
         {path.string()});
  auto wb = xl::Workbook::open(path);
  auto& s = wb->sheet_at(0);
  s.delete_row(4);
  // B6:B8 (now B5:B7) all point below the row; C1:C3 points at rows 2 to 4, across it.
  EXPECT_EQ(s.cell(5, 2)->formula, "A5*2");
  EXPECT_EQ(s.cell(7, 2)->formula, "A7*2");
  EXPECT_EQ(s.cell(7, 2)->value, xl::Value{std::int64_t{16}});  // the cells moved: their results hold
  EXPECT_EQ(s.cell(1, 3)->formula, "A2+1");
  EXPECT_EQ(s.cell(3, 3)->formula, "#REF!+1");
  EXPECT_TRUE(xl::is_empty_value(s.cell(3, 3)->value));  // a result that may no longer hold goes
  const auto out = dir / "out.xlsx";
  wb->save(out);
  const json got = python_json(R"PY(
z = zipfile.ZipFile(sys.argv[1])
x = z.read("xl/worksheets/sheet1.xml").decode()
import re
print(json.dumps([len(re.findall(r't="shared"', x)), re.findall(r'<c r="C\d"[^>]*><f>([^<]*)</f>', x)]))
)PY",
                               {out.string()});
  EXPECT_EQ(got, json::parse(R"([3, ["A2+1", "A3+1", "#REF!+1"]])"));
}

TEST(XlsxWorkbook, EditsSheetsWhoseElementsCarryANamespacePrefix) {
  TempDir dir;
  const auto path = dir / "prefixed.xlsx";
  python(R"PY(
minimal(sys.argv[1], '<x:sheetData><x:row r="1"><x:c r="A1"><x:v>1</x:v></x:c></x:row><x:row r="3"><x:c r="A3"><x:v>3</x:v></x:c></x:row></x:sheetData>', prefix="x")
)PY",
         {path.string()});
  // Its rows count against the row limit under their prefixed name too.
  xl::Limits one_row;
  one_row.max_sheet_rows = 1;
  try {
    xl::Workbook::open(path, one_row)->sheet_at(0).extent();
    ADD_FAILURE() << "two prefixed rows were read under a limit of one";
  } catch (const xl::CellLimitError& e) {
    EXPECT_TRUE(e.rows_over());
    EXPECT_EQ(e.rows(), 2u);
    EXPECT_EQ(e.cells(), 2u);
  }
  auto wb = xl::Workbook::open(path);
  auto& s = wb->sheet_at(0);
  EXPECT_EQ(s.value(3, 1), xl::Value{std::int64_t{3}});
  s.set_value(2, 2, xl::Value{std::string("new")});
  s.delete_row(1);
  const auto out = dir / "out.xlsx";
  wb->save(out);
  const json got = python_json(R"PY(
import openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).active
print(json.dumps([[c.value for c in row] for row in ws.iter_rows()]))
)PY",
                               {out.string()});
  EXPECT_EQ(got, json::parse(R"([[null,"new"],[3,null]])"));
}

TEST(XlsxWorkbook, HostileOrBrokenFilesGiveAClearError) {
  TempDir dir;
  python(R"PY(
d = sys.argv[1]
minimal(d + "/ok.xlsx", '<sheetData><row r="1"><c r="A1"><v>1</v></c></row></sheetData>')
data = open(d + "/ok.xlsx", "rb").read()
open(d + "/truncated.xlsx", "wb").write(data[: len(data) // 2])
open(d + "/text.xlsx", "wb").write(b"this is not a workbook\n")
minimal(d + "/entity.xlsx", '<sheetData/>', doctype='<!DOCTYPE workbook [<!ENTITY a "aaaaaaaaaa"><!ENTITY b "&a;&a;&a;&a;">]>')
minimal(d + "/far.xlsx", '<sheetData><row r="1048577"><c r="A1048577"><v>1</v></c></row></sheetData>')
minimal(d + "/badsst.xlsx", '<sheetData><row r="1"><c r="A1" t="s"><v>7</v></c></row></sheetData>', strings=['<si><t>only</t></si>'])
# A bomb: 16 MB of blanks in a sheet compress about a thousandfold.
pad = " " * (16 << 20)
minimal(d + "/bomb.xlsx", '<sheetData/>' + pad)
# The same with sizes in the headers that lie: 2 MB declared as 100 bytes.
minimal(d + "/liar.xlsx", '<sheetData/>' + " " * (2 << 20))
raw = bytearray(open(d + "/liar.xlsx", "rb").read())
z = zipfile.ZipFile(d + "/liar.xlsx")
info = z.getinfo("xl/worksheets/sheet1.xml")
import struct
struct.pack_into("<I", raw, info.header_offset + 22, 100)
pos = 0
while True:
    pos = raw.find(b"PK\x01\x02", pos)
    name_len = struct.unpack_from("<H", raw, pos + 28)[0]
    if raw[pos + 46: pos + 46 + name_len] == b"xl/worksheets/sheet1.xml":
        struct.pack_into("<I", raw, pos + 24, 100)
        break
    pos += 4
open(d + "/liar.xlsx", "wb").write(bytes(raw))
)PY",
         {dir.path().string()});
  using K = xl::XlsxError::Kind;
  struct Case {
    const char* file;
    std::vector<K> kinds;
  };
  const Case cases[] = {
      {"truncated.xlsx", {K::NotAWorkbook, K::Damaged}},
      {"text.xlsx", {K::NotAWorkbook}},
      {"entity.xlsx", {K::Unsupported}},
      {"far.xlsx", {K::TooLarge}},
      {"badsst.xlsx", {K::Damaged}},
      {"bomb.xlsx", {K::TooLarge}},
      {"liar.xlsx", {K::TooLarge, K::Damaged}},
      {"missing.xlsx", {K::NotFound}},
  };
  for (const auto& c : cases) {
    try {
      auto wb = xl::Workbook::open(dir / c.file);
      for (std::size_t i = 0; i < wb->sheet_count(); ++i) wb->sheet_at(i).for_each_cell([](const xl::Cell&) {});
      ADD_FAILURE() << c.file << " was read";
    } catch (const xl::XlsxError& e) {
      EXPECT_NE(std::find(c.kinds.begin(), c.kinds.end(), e.kind()), c.kinds.end()) << c.file << ": " << e.detail();
      EXPECT_EQ(e.file(), c.file);
      EXPECT_FALSE(e.detail().empty());
      EXPECT_EQ(e.message_key, std::string("xlsx.error.") + xl::XlsxError::kind_name(e.kind()));
    }
  }
  EXPECT_EQ(xl::Workbook::open(dir / "ok.xlsx")->sheet_at(0).value(1, 1), xl::Value{std::int64_t{1}});
}

// LibreOffice is slow to start: one conversion run serves the whole suite. It converts the rich
// fixture (a LibreOffice-written workbook for the reader), our edit of it, a workbook built
// from scratch (both must convert without complaint) and a staff list with a teacher's row
// deleted (LibreOffice computes its formulas).
class XlsxLibreOfficeSlow : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TempDir();
    python(xlsx_fixtures::RICH_WORKBOOK, {(*dir_ / "rich.xlsx").string(), (*dir_ / "dot.png").string()});
    const auto r = test_support::run_dev({"xlsx", "edit", (*dir_ / "rich.xlsx").string(), (*dir_ / "edited.xlsx").string(),
                                          "--set", "Data!B3=Zoe", "--delete-row", "Data!4", "--add-sheet", "Added",
                                          "--set", "Added!A1=new", "--hide", "Added"});
    if (r.status != 0) throw std::runtime_error(r.err);
    auto wb = xl::Workbook::create();
    auto& s = wb->sheet_at(0);
    xl::StyleChange bold;
    bold.font = xl::Font{};
    bold.font->bold = true;
    bold.fill = "DDE3EA";
    s.set_value(1, 1, xl::Value{std::string("header")});
    s.set_style(1, 1, bold);
    s.set_column_width(1, 30);
    s.freeze_panes({2, 1});
    xl::ListValidation list;
    list.range = "A2:A100";
    list.items = {"yes", "no"};
    s.add_list_validation(list);
    wb->set_defined_name(xl::DefinedName{"pn_ids", "'Sheet1'!$A$2:$A$100", std::nullopt, false});
    wb->add_sheet("Hidden");
    wb->set_sheet_state(*wb->find_sheet("Hidden"), xl::SheetState::Hidden);
    wb->save(*dir_ / "built.xlsx");
    python(xlsx_fixtures::ROW_DELETION_WORKBOOK, {(*dir_ / "staff.xlsx").string()});
    auto staff = xl::Workbook::open(*dir_ / "staff.xlsx");
    staff->find_sheet("Teachers")->delete_row(5);
    staff->save(*dir_ / "rows.xlsx");
    std::filesystem::create_directories(*dir_ / "lo");
    const std::string profile = "file://" + (*dir_ / "profile").string();
    conversion_ = new test_support::RunResult(test_support::run(
        {"soffice", "-env:UserInstallation=" + profile, "--headless", "--convert-to", "xlsx", "--outdir",
         (*dir_ / "lo").string(), (*dir_ / "rich.xlsx").string(), (*dir_ / "edited.xlsx").string(),
         (*dir_ / "built.xlsx").string(), (*dir_ / "rows.xlsx").string()}));
  }
  static void TearDownTestSuite() {
    delete conversion_;
    delete dir_;
  }
  // Has LibreOffice open `source`, delete row `row` of the sheet titled `sheet` itself and save the
  // result as `result`. The conversion above made the profile; its macro library gets a module
  // that deletes a row.
  static void delete_as_libreoffice(const std::filesystem::path& source, const std::filesystem::path& result,
                                    const std::string& sheet, int row) {
    const auto module = *dir_ / "profile" / "user" / "basic" / "Standard" / "Module1.xba";
    ASSERT_TRUE(std::filesystem::exists(module)) << module;
    test_support::write_file(module, R"XML(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE script:module PUBLIC "-//OpenOffice.org//DTD OfficeDocument 1.0//EN" "module.dtd">
<script:module xmlns:script="http://openoffice.org/2000/script" script:name="Module1" script:language="StarBasic">
Sub DeleteRow(src As String, dst As String, sheetName As String, rowNumber As Long)
  Dim hidden(0) As New com.sun.star.beans.PropertyValue
  hidden(0).Name = &quot;Hidden&quot;
  hidden(0).Value = True
  Dim doc As Object
  doc = StarDesktop.loadComponentFromURL(ConvertToURL(src), &quot;_blank&quot;, 0, hidden())
  doc.Sheets.getByName(sheetName).Rows.removeByIndex(rowNumber - 1, 1)
  Dim filter(0) As New com.sun.star.beans.PropertyValue
  filter(0).Name = &quot;FilterName&quot;
  filter(0).Value = &quot;Calc MS Excel 2007 XML&quot;
  doc.storeToURL(ConvertToURL(dst), filter())
  doc.close(True)
End Sub
</script:module>
)XML");
    const std::string profile = "file://" + (*dir_ / "profile").string();
    const auto r = test_support::run({"soffice", "-env:UserInstallation=" + profile, "--headless",
                                      "macro:///Standard.Module1.DeleteRow(\"" + source.string() + "\",\"" +
                                          result.string() + "\",\"" + sheet + "\"," + std::to_string(row) + ")"});
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_TRUE(std::filesystem::exists(result)) << r.out << r.err;
  }
  static TempDir* dir_;
  static test_support::RunResult* conversion_;
};
TempDir* XlsxLibreOfficeSlow::dir_ = nullptr;
test_support::RunResult* XlsxLibreOfficeSlow::conversion_ = nullptr;

TEST_F(XlsxLibreOfficeSlow, ConvertsOurWorkbooksWithoutComplaint) {
  ASSERT_EQ(conversion_->status, 0) << conversion_->err;
  EXPECT_EQ(conversion_->err.find("Error"), std::string::npos) << conversion_->err;
  const json got = python_json(R"PY(
import openpyxl
e = openpyxl.load_workbook(sys.argv[1]); b = openpyxl.load_workbook(sys.argv[2])
print(json.dumps([e.sheetnames, e["Data"]["B3"].value, e["Data"]["A4"].value, e["Added"].sheet_state,
                  b.sheetnames, b["Sheet1"]["A1"].value, b["Sheet1"]["A1"].font.b, b["Hidden"].sheet_state]))
)PY",
                               {(*dir_ / "lo" / "edited.xlsx").string(), (*dir_ / "lo" / "built.xlsx").string()});
  EXPECT_EQ(got, json::parse(R"([["Data","Other","Secret","Added"],"Zoe","T4","hidden",
                                 ["Sheet1","Hidden"],"header",true,"hidden"])"));
}

// LibreOffice shows each comment on the teacher it was written for and computes every formula
// from the rows as they now stand: Dov's row (row 5) was deleted.
TEST_F(XlsxLibreOfficeSlow, ShowsCommentsAndFormulasWhereADeletedRowLeftThem) {
  ASSERT_EQ(conversion_->status, 0) << conversion_->err;
  const json got = python_json(xlsx_fixtures::ROW_DELETION_CHECK, {(*dir_ / "lo" / "rows.xlsx").string()});
  EXPECT_EQ(got["names"], json::parse(R"(["Ana", "Bram", "Celia", "Eva", "Finn", "Gus", "Hana", null])"));
  EXPECT_EQ(got["comments"], json::parse(R"({"B3": ["Bram", "Bram"], "B6": ["Finn", "Finn"]})"));
  EXPECT_EQ(got["d_values"], json::parse("[8, 12, 16, 24, 28, 32, 36, null]"));
  EXPECT_EQ(got["e1"][1], 78);
  EXPECT_EQ(got["note_values"], json::parse(R"(["Bram", "#REF!", "Finn", 78, "Teachers!B7", "mine"])"));
  EXPECT_EQ(got["defined"]["pn_below"], "Teachers!$B$6");
  EXPECT_EQ(got["tables"], json::parse(R"({"Above": "J1:K3", "Across": "M2:N7", "Below": "S6:T8"})"));
}

// LibreOffice, deleting the same teacher's row of the same staff list, leaves the user's rules and
// the chart as we do (sheet names aside, which it writes without quotes), but for the rules whose
// first row goes: it reads their formulas at that row, which keeps the references above it and so
// agrees with us on a formula that reads the row above; but it makes "#REF!" of one that reads its
// own row and moves one that reads the row below up, so that every cell left reads the row above
// the one it read. We write the formula for the cell that comes first after, as each cell left
// reads it.
TEST_F(XlsxLibreOfficeSlow, DeletesARowAsLibreOfficeDoesForTheUsersRulesAndCharts) {
  ASSERT_EQ(conversion_->status, 0) << conversion_->err;
  const auto source = *dir_ / "rules.xlsx", ours = *dir_ / "rules_ours.xlsx", theirs = *dir_ / "rules_lo.xlsx";
  python(xlsx_fixtures::RULES_WORKBOOK, {source.string()});
  auto wb = xl::Workbook::open(source);
  wb->find_sheet("Teachers")->delete_row(3);
  wb->save(ours);
  ASSERT_NO_FATAL_FAILURE(delete_as_libreoffice(source, theirs, "Teachers", 3));
  const auto read = [](const std::filesystem::path& path) {
    json got = python_json(xlsx_fixtures::RULES_CHECK, {path.string()});
    got.erase("rooms");
    // Quoted sheet names as LibreOffice writes them: without quotes where none are needed.
    for (auto& [key, value] : got.items()) {
      std::string text = value.dump();
      for (std::size_t at; (at = text.find("'Teachers'!")) != std::string::npos;) text.replace(at, 11, "Teachers!");
      value = json::parse(text);
    }
    return got;
  };
  json mine = read(ours), lo = read(theirs);
  struct FirstRowGone {
    const char* range;
    const char* ours;
    bool as_libreoffice;
  };
  const FirstRowGone first_row_gone[] = {
      {"D3:D7", "$H3>$H$2", false},  // its own row
      {"I3:I7", "$H2>0", true},      // the row above
      {"J3:J7", "$H4>$H$2", false},  // the row below, and a fixed row
      {"K3:K7", "K3<>$B2", false},   // a validation of its own cell against the row above
  };
  const auto take = [](json& rules, std::string_view range) {
    for (auto it = rules.begin(); it != rules.end(); ++it)
      if ((*it)[0] == range) {
        json formulas = (*it)[1];
        rules.erase(it);
        return formulas;
      }
    return json();
  };
  for (const auto& rule : first_row_gone) {
    SCOPED_TRACE(rule.range);
    const json formulas = take(mine["Teachers"], rule.range), theirs_formulas = take(lo["Teachers"], rule.range);
    EXPECT_EQ(formulas, json::array({rule.ours}));
    ASSERT_FALSE(theirs_formulas.is_null()) << "LibreOffice has no rule on " << rule.range;
    if (rule.as_libreoffice) {
      EXPECT_EQ(theirs_formulas, formulas);
    }
  }
  EXPECT_EQ(mine, lo);
}

// What else LibreOffice moves when it deletes a row, and what we do alike: the manual page breaks
// (the one above the row goes with it, those below move up), the pictures and charts anchored to
// the cells below, and references to a range of sheets holding the sheet, which name the same rows
// of the others: only the row itself and ranges across it change.
TEST_F(XlsxLibreOfficeSlow, DeletesARowAsLibreOfficeDoesForPageBreaksDrawingsAndRangesOfSheets) {
  ASSERT_EQ(conversion_->status, 0) << conversion_->err;
  const auto source = *dir_ / "laid_out.xlsx", ours = *dir_ / "laid_out_ours.xlsx",
             theirs = *dir_ / "laid_out_lo.xlsx";
  python(xlsx_fixtures::LAID_OUT_WORKBOOK, {source.string(), (*dir_ / "square.png").string()});
  auto wb = xl::Workbook::open(source);
  wb->find_sheet("Teachers")->delete_row(3);
  wb->save(ours);
  ASSERT_NO_FATAL_FAILURE(delete_as_libreoffice(source, theirs, "Teachers", 3));
  const json mine = python_json(xlsx_fixtures::LAID_OUT_CHECK, {ours.string()});
  const json lo = python_json(xlsx_fixtures::LAID_OUT_CHECK, {theirs.string()});
  EXPECT_EQ(mine["breaks"], json::parse("[3, 9]"));
  EXPECT_EQ(mine["breaks"], lo["breaks"]);
  EXPECT_EQ(mine["anchors"], lo["anchors"]);
  EXPECT_EQ(mine["anchors"]["11"], json::parse("[0, 4]")) << "across the row, sizing with its cells";
  EXPECT_EQ(mine["anchors"]["15"], json::parse("[8]")) << "below the row";
  EXPECT_EQ(mine["formulas"], lo["formulas"]);
  EXPECT_EQ(mine["formulas"]["A2"], "SUM(#REF!)");
}

TEST_F(XlsxLibreOfficeSlow, DumpAgreesWithOpenpyxlOnALibreOfficeWorkbook) {
  ASSERT_EQ(conversion_->status, 0) << conversion_->err;
  const auto lo = *dir_ / "lo" / "rich.xlsx";
  expect_same_cells(dump_cells(lo), python_json(xlsx_fixtures::OPENPYXL_CELLS, {lo.string()}));
}

// A cell as text, to compare two readings and show where they differ.
std::string cell_text(const xl::Cell& c) {
  std::string value = std::visit(
      [](const auto& v) -> std::string {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::monostate>) return "empty";
        else if constexpr (std::is_same_v<T, std::string>) return "text:" + v;
        else if constexpr (std::is_same_v<T, std::int64_t>) return "int:" + std::to_string(v);
        else if constexpr (std::is_same_v<T, double>) return "double:" + xl::number_text(v);
        else if constexpr (std::is_same_v<T, bool>) return v ? "bool:1" : "bool:0";
        else if constexpr (std::is_same_v<T, xl::ErrorValue>) return "error:" + v.code;
        else if constexpr (std::is_same_v<T, xl::DateTime> || std::is_same_v<T, xl::Time>) return "date:" + xl::iso_text(v);
        else return "duration:" + std::to_string(v.microseconds);
      },
      c.value);
  return xl::cell_reference(c.row, c.column) + " s" + std::to_string(c.style) + " " + value +
         (c.formula ? " =" + *c.formula : "");
}

// Everything a sheet's cells say, or the error reading them gives: extent, used rows, every cell,
// each row's cells and a few single cells.
std::vector<std::string> reading(xl::Sheet& s) {
  std::vector<std::string> out;
  try {
    const xl::Extent e = s.extent();
    out.push_back("extent " + std::to_string(e.last_row) + "x" + std::to_string(e.last_column));
    for (const std::uint32_t row : s.used_rows()) {
      out.push_back("row " + std::to_string(row));
      for (const auto& c : s.row_cells(row)) out.push_back(cell_text(c));
    }
    s.for_each_cell([&](const xl::Cell& c) { out.push_back(cell_text(c)); });
    for (std::uint32_t row = 1; row <= 9; ++row)
      for (std::uint32_t column = 1; column <= 3; ++column)
        if (const auto c = s.cell(row, column)) out.push_back("at " + cell_text(*c));
  } catch (const xl::XlsxError& e) {
    out.push_back(std::string("error ") + xl::XlsxError::kind_name(e.kind()) + ": " + e.detail());
  }
  return out;
}

// A sheet that is only read is scanned from its text instead of being parsed into an XML tree;
// whatever the text holds, the cells read exactly as the tree gives them (or fail the same way).
TEST(XlsxWorkbook, ScannedSheetsReadAsTheirXmlTreeReads) {
  TempDir dir;
  const json cases = python_json(R"PY(
d = sys.argv[1]
strings = ['<si><t>first</t></si>', '<si><r><t>ri</t></r><r><t>ch</t></r></si>']
bodies = [
  # entities, character references and escapes, in inline strings, formula texts and <v>
  '<sheetData><row r="1"><c r="A1" t="inlineStr"><is><t>a &amp; b &lt;c&gt; &quot;d&quot; &apos;e&apos; &#65;&#x42;&#x1F600;&#233;</t></is></c>'
  '<c r="B1" t="str"><v>x&amp;y_x0009_z</v></c><c r="C1" t="e"><v> #DIV/0! </v></c></row></sheetData>',
  # references the parser leaves as written, carriage returns, CDATA and comments
  '<sheetData><row r="1"><c r="A1" t="inlineStr"><is><t>a&nbsp;b &amp c</t></is></c></row></sheetData>',
  '<sheetData><row r="1"><c r="A1" t="str"><v>one\r\ntwo\rthree</v></c></row></sheetData>',
  '<sheetData><row r="1"><c r="A1" t="inlineStr"><is><t><![CDATA[<raw> & ]]></t></is></c></row></sheetData>',
  '<sheetData><!-- note --><row r="1"><c r="A1"><v>1<!-- x -->2</v></c></row></sheetData>',
  # rows and cells out of order, rows and cells without a reference
  '<sheetData><row r="3"><c r="C3"><v>3</v></c><c r="A3"><v>1</v></c></row><row r="1"><c><v>7</v></c><c><v>8</v></c></row>'
  '<row><c r="B2"><v>2</v></c></row></sheetData>',
  # blanks, empty and self-closing elements, styles, a second <v>
  '<sheetData><row r="1"><c r="A1" t="inlineStr" s="2"><is><t xml:space="preserve">   </t></is></c><c r="B1"><v> 12 </v></c>'
  '<c r="C1" s="4"/></row><row r="2"/><row r="3" spans="1:3"><c r="A3" t="inlineStr"/><c r="B3"><v/></c>'
  '<c r="C3" t="inlineStr"><v>from v</v></c></row><row r="4"><c r="A4"><v>1</v><v>2</v></c>'
  '<c r="B4" t="inlineStr"><is><t>x</t></is><is><t>y</t></is></c><c r="C4" s="x9"><v>5</v></c></row></sheetData>',
  # rich text, several <t>, phonetic runs and other elements inside a cell
  '<sheetData><row r="1"><c r="A1" t="inlineStr"><is><r><rPr><b/></rPr><t>bo</t></r><r><t>ld</t></r><rPh><t>P</t></rPh></is></c>'
  '<c r="B1" t="inlineStr"><is><t>a</t><t>b</t></is></c><c r="C1" t="inlineStr"><is><rPh><t>P</t></rPh><t>c</t></is></c></row>'
  '<row r="2"><c r="A2"><extLst/><v>4</v></c></row></sheetData>',
  # formulas, shared and plain
  '<sheetData><row r="1"><c r="A1"><f t="shared" ref="A1:A3" si="0">B1*2</f><v>2</v></c></row>'
  '<row r="2"><c r="A2"><f t="shared" si="0"/><v>4</v></c></row><row r="3"><c r="A3" t="str"><f>"a"&amp;"b"</f><v>ab</v></c></row></sheetData>',
  # only the first sheetData counts; only rows and cells in their places count
  '<sheetData><foo><row r="7"><c r="A7"><v>1</v></c></row></foo><row r="1"><bar><c r="B1"><v>2</v></c></bar><c r="A1"><v>3</v></c></row></sheetData>'
  '<sheetData><row r="9"><c r="A9"><v>9</v></c></row></sheetData>',
  # shared strings, truth values, errors, ISO dates and numbers of every form
  '<sheetData><row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v> 1 </v></c><c r="C1" t="b"><v>true</v></c></row>'
  '<row r="2"><c r="A2" t="d"><v>2025-03-01T08:30:00</v></c><c r="B2" t="d"><v>soon</v></c><c r="C2"><v>+1e3</v></c></row>'
  '<row r="3"><c r="A3"><v>-0.5</v></c><c r="B3"><v>12abc</v></c><c r="C3" t="n"><v>123456789012345678901234</v></c></row></sheetData>',
  # quoting and blanks inside tags
  "<sheetData ><row r='1' ><c r = 'A1'\tt='inlineStr' ><is ><t >q</t ></is ></c ><c r=\"B1\" r=\"Z9\"><v>5</v></c></row></sheetData >",
  # attributes the scan cannot take as written
  '<sheetData><row r="1"><c r="A1" t="inlineStr&#x20;"><is><t>x</t></is></c><c r=" B1"><v>1</v></c></row></sheetData>',
  # damage: a repeated cell or row, a bad row number, a cell outside its row, broken XML
  '<sheetData><row r="1"><c r="A1"><v>1</v></c><c r="A1"><v>2</v></c></row></sheetData>',
  '<sheetData><row r="2"><c r="A2"><v>1</v></c></row><row r="2"/></sheetData>',
  '<sheetData><row r="0"><c r="A1"><v>1</v></c></row></sheetData>',
  '<sheetData><row r="1"><c r="A2"><v>1</v></c></row></sheetData>',
  '<sheetData><row r="1"><c r="A1"><v>1</v></row></sheetData>',
  '<sheetData><row r="1"><c r="A1"><v>1</v></c></row></sheetData><extra',
  '<sheetData><row r="1048577"><c r="A1048577"><v>1</v></c></row></sheetData>',
]
names = []
for i, body in enumerate(bodies):
    minimal(d + "/case%d.xlsx" % i, body, strings=strings)
    names.append("case%d.xlsx" % i)
for i, prefix in enumerate(["x", ""]):
    minimal(d + "/prefix%d.xlsx" % i, '<%(p)ssheetData><%(p)srow r="1"><%(p)sc r="A1" t="inlineStr"><%(p)sis><%(p)st>p</%(p)st></%(p)sis></%(p)sc>'
            '<c r="B1"><v>1</v></c></%(p)srow></%(p)ssheetData>' % {"p": prefix + ":" if prefix else ""}, prefix=prefix)
    names.append("prefix%d.xlsx" % i)
# Another encoding, and a byte-order mark.
for name, head, text in [("latin1.xlsx", '<?xml version="1.0" encoding="ISO-8859-1"?>', "caf\xe9".encode("latin-1")),
                         ("bom.xlsx", '\ufeff<?xml version="1.0" encoding="utf-8"?>', "caf\xe9".encode("utf-8"))]:
    minimal(d + "/" + name, '<sheetData/>')
    src = zipfile.ZipFile(d + "/" + name)
    parts = {n: src.read(n) for n in src.namelist()}
    src.close()
    parts["xl/worksheets/sheet1.xml"] = (head.encode("utf-8") + ('<worksheet xmlns="%s"><sheetData><row r="1"><c r="A1" t="inlineStr"><is><t>' % MAIN).encode()
                                         + text + b'</t></is></c></row></sheetData></worksheet>')
    with zipfile.ZipFile(d + "/" + name, "w", zipfile.ZIP_DEFLATED) as z:
        for n, data in parts.items():
            z.writestr(n, data)
    names.append(name)
print(json.dumps(names))
)PY",
                                 {dir.path().string()});
  for (const auto& name : cases) {
    const auto path = dir / name.get<std::string>();
    auto scanned = xl::Workbook::open(path);
    auto parsed = xl::Workbook::open(path);
    std::vector<std::string> tree;
    try {
      parsed->sheet_at(0).merged_ranges();  // builds the XML tree first
      tree = reading(parsed->sheet_at(0));
    } catch (const xl::XlsxError& e) {
      tree.push_back(std::string("error ") + xl::XlsxError::kind_name(e.kind()) + ": " + e.detail());
    }
    const std::vector<std::string> scan = reading(scanned->sheet_at(0));
    EXPECT_EQ(scan, tree) << name;
    EXPECT_GT(scan.size(), 0u) << name;
    // A sheet that let go of its text, keeping only its values' texts, reads the same.
    auto released = xl::Workbook::open(path);
    std::vector<std::string> values;
    try {
      released->sheet_at(0).used_rows();
      released->sheet_at(0).release_text();
      values = reading(released->sheet_at(0));
    } catch (const xl::XlsxError& e) {
      values.push_back(std::string("error ") + xl::XlsxError::kind_name(e.kind()) + ": " + e.detail());
    }
    EXPECT_EQ(values, tree) << name;
  }
}

// Two changes of a format that the format tests derive.
xl::StyleChange wrapped() {
  xl::StyleChange change;
  change.alignment = xl::Alignment{};
  change.alignment->wrap = true;
  return change;
}

xl::StyleChange bold_font() {
  xl::StyleChange change;
  change.font = xl::Font{};
  change.font->bold = true;
  return change;
}

// A derived format is the first existing one written out the same way, else a new one: the same
// attributes in another order, another value or another child make a different format.
TEST(XlsxWorkbook, DerivedFormatsReuseOnlyFormatsWrittenTheSameWay) {
  TempDir dir;
  const auto path = dir / "formats.xlsx";
  python(R"PY(
plain = 'numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"'
styles = ('<fonts count="2"><font><sz val="11"/></font><font><b/></font></fonts>'
          '<fills count="1"><fill><patternFill patternType="none"/></fill></fills><borders count="1"><border/></borders>'
          '<cellXfs count="8"><xf %s/>'
          '<xf fontId="0" numFmtId="14" fillId="0" borderId="0" xfId="0" applyNumberFormat="1"/>'
          '<xf numFmtId="14" fontId="0" fillId="0" borderId="0" xfId="0" applyNumberFormat="0"/>'
          '<xf numFmtId="14" fontId="0" fillId="0" borderId="0" xfId="0" applyNumberFormat="1"/>'
          '<xf %s applyAlignment="1"><alignment wrapText="1"/><protection locked="0"/></xf>'
          '<xf %s applyAlignment="1"><alignment wrapText="1"/></xf>'
          '<xf %s>a</xf><xf %s>b</xf></cellXfs>' % ((plain,) * 5))
minimal(sys.argv[1], '<sheetData/>', styles=styles)
)PY",
         {path.string()});
  auto wb = xl::Workbook::open(path);
  xl::StyleChange date;
  date.number_format = "mm-dd-yy";
  const xl::StyleChange wrap = wrapped();
  const xl::StyleChange bold = bold_font();
  const xl::StyleChange none;
  const struct {
    std::uint32_t base;
    const xl::StyleChange& change;
    std::uint32_t want;
  } cases[] = {
      {0, none, 0}, {1, none, 1}, {2, none, 2},
      {0, date, 3},  // not 1 (attributes in another order) nor 2 (another value)
      {0, wrap, 5},  // not 4 (another child)
      {6, none, 6}, {7, none, 7},  // formats holding text
      {0, bold, 8}, {0, bold, 8},  // added once, its font found among the fonts
      {5, date, 9}, {6, date, 10}, {5, date, 9},  // a format with a child, one holding text
  };
  for (const auto& c : cases) EXPECT_EQ(wb->derive_style(c.base, c.change), c.want) << c.base;
  EXPECT_TRUE(wb->style(8).font.bold);
  EXPECT_TRUE(wb->style(9).alignment.wrap);
  EXPECT_EQ(wb->style(9).number_format, "mm-dd-yy");
  wb->save(path);
  // Read again, the formats holding text lie before those added: found all the same.
  auto again = xl::Workbook::open(path);
  for (const auto& c : cases) EXPECT_EQ(again->derive_style(c.base, c.change), c.want) << c.base << " again";
  const json got = python_json(R"PY(
import re
with zipfile.ZipFile(sys.argv[1]) as z:
    text = z.read("xl/styles.xml").decode()
print(json.dumps([re.search(r'<fonts count="(\d+)"', text).group(1), len(re.findall(r'<font>', text)),
                  re.search(r'<cellXfs count="(\d+)"', text).group(1), len(re.findall(r'<xf ', text))]))
)PY",
                               {path.string()});
  EXPECT_EQ(got, json::array({"2", 2, "11", 11}));
}

// A format derived again gives what it gave, in the workbook that derived it only: a copy derives
// its own from then on, a checkpoint restored forgets those added since, and a format derived from
// a missing index reads its base again once a format is added there.
TEST(XlsxWorkbook, DerivedFormatsFollowCopiesAndCheckpoints) {
  auto wb = xl::Workbook::create();
  const xl::StyleChange wrap = wrapped();
  const xl::StyleChange bold = bold_font();
  xl::StyleChange date;
  date.number_format = "yyyy-mm-dd";
  const auto checkpoint = wb->checkpoint();
  ASSERT_EQ(wb->derive_style(0, wrap), 1u);
  EXPECT_EQ(wb->derive_style(0, wrap), 1u);
  auto copy = wb->copy();
  EXPECT_EQ(copy->derive_style(0, wrap), 1u);
  EXPECT_EQ(copy->derive_style(0, bold), 2u);
  EXPECT_EQ(wb->derive_style(0, date), 2u);  // the copy's format 2 is not this one's
  EXPECT_EQ(copy->derive_style(0, date), 3u);
  EXPECT_EQ(wb->derive_style(2, bold), 3u);
  EXPECT_EQ(copy->derive_style(2, bold), 2u);  // bold already
  EXPECT_TRUE(wb->style(3).font.bold);
  EXPECT_EQ(wb->style(3).number_format, "yyyy-mm-dd");
  EXPECT_FALSE(copy->style(3).font.bold);
  EXPECT_EQ(copy->style(3).number_format, "yyyy-mm-dd");

  // From an index with no format the default one is changed, until one is added there.
  EXPECT_EQ(copy->derive_style(5, wrap), 1u);
  ASSERT_EQ(copy->derive_style(3, wrap), 4u);
  ASSERT_EQ(copy->derive_style(3, bold), 5u);
  const std::uint32_t again = copy->derive_style(5, wrap);
  EXPECT_EQ(again, 6u);  // format 5 is bold: wrapped and bold is new
  EXPECT_TRUE(copy->style(again).font.bold);
  EXPECT_TRUE(copy->style(again).alignment.wrap);

  wb->restore(checkpoint);
  EXPECT_EQ(wb->derive_style(0, date), 1u);
  EXPECT_EQ(wb->derive_style(0, wrap), 2u);
  auto reread = xl::Workbook::open_bytes(wb->save_to_bytes());
  EXPECT_EQ(reread->style(1).number_format, "yyyy-mm-dd");
  EXPECT_TRUE(reread->style(2).alignment.wrap);
  EXPECT_EQ(reread->derive_style(0, wrap), 2u);
}

TEST(XlsxWorkbook, RowsReadIntoOneVectorReadAsEachRowAlone) {
  TempDir dir;
  const auto path = dir / "rows.xlsx";
  python(R"PY(
styles = ('<numFmts count="1"><numFmt numFmtId="164" formatCode="yyyy-mm-dd"/></numFmts><fonts count="1"><font/></fonts>'
          '<fills count="1"><fill><patternFill patternType="none"/></fill></fills><borders count="1"><border/></borders>'
          '<cellXfs count="2"><xf numFmtId="0"/><xf numFmtId="164" applyNumberFormat="1"/></cellXfs>')
minimal(sys.argv[1], '<sheetData>'
        '<row r="1"><c r="A1" t="inlineStr"><is><t>a text far longer than any short one</t></is></c><c r="B1" t="s"><v>0</v></c>'
        '<c r="C1" s="1"><v>45000</v></c><c r="D1" t="b"><v>1</v></c><c r="E1" t="e"><v>#N/A</v></c></row>'
        '<row r="2"><c r="A2"><v/></c><c r="B2" t="inlineStr"/><c r="C2" t="str"><v>x_x0009_y &amp; z</v></c>'
        '<c r="D2" t="d"><v>2025-03-01T08:30:00</v></c><c r="E2"><v>12abc</v></c></row>'
        '<row r="3"><c r="A3" t="s"><v>1</v></c><c r="B3"><v> 12 </v></c><c r="D3" t="inlineStr"><is><t>short</t></is></c></row>'
        '<row r="4"><c r="B4" s="1"/></row><row r="5"/>'
        '<row r="6"><c r="A6"><v>-0.5</v></c><c r="B6" t="s"><v>0</v></c><c r="C6" t="d"><v>soon</v></c><c r="D6" t="b"><v>0</v></c>'
        '<c r="E6" t="inlineStr"><is><t>a text far longer than any short one, again</t></is></c></row>'
        '</sheetData>', strings=['<si><t>a shared text longer than sixteen bytes</t></si>', '<si><t>s</t></si>'], styles=styles)
)PY",
         {path.string()});
  const std::vector<std::uint32_t> order{1, 2, 3, 4, 5, 6, 1, 6, 3, 2, 9, 1, 4};
  for (const bool tree : {false, true}) {
    auto wb = xl::Workbook::open(path);
    xl::Sheet& sheet = wb->sheet_at(0);
    if (tree) sheet.merged_ranges();  // builds the XML tree first
    std::vector<xl::Cell> cells;
    std::size_t read = 0;
    for (const std::uint32_t row : order) {
      std::vector<std::string> alone, reused;
      for (const auto& c : sheet.row_cells(row)) alone.push_back(cell_text(c));
      sheet.row_cells(row, cells);
      for (const auto& c : cells) reused.push_back(cell_text(c));
      EXPECT_EQ(reused, alone) << "row " << row << (tree ? " (tree)" : "");
      read += cells.size();
    }
    EXPECT_EQ(read, 43u) << tree;
    std::vector<std::string> each, single;
    sheet.for_each_cell([&](const xl::Cell& c) {
      each.push_back(cell_text(c));
      single.push_back(cell_text(*sheet.cell(c.row, c.column)));
    });
    EXPECT_EQ(each, single) << tree;
    EXPECT_EQ(each.size(), 19u) << tree;
  }
}

// Cells written into a sheet that was only scanned go into its text, not through an XML tree: the
// sheet reads, saves and reads back exactly as one edited through the tree, rows the edits leave
// alone keep their bytes, and building the tree afterwards (to delete a row) keeps what was written.
TEST(XlsxWorkbook, CellsWrittenIntoAScannedSheetReadAndSaveAsThroughTheTree) {
  TempDir dir;
  const json cases = python_json(R"PY(
d = sys.argv[1]
styles = ('<numFmts count="1"><numFmt numFmtId="164" formatCode="yyyy-mm-dd"/></numFmts><fonts count="1"><font/></fonts>'
          '<fills count="1"><fill><patternFill patternType="none"/></fill></fills><borders count="1"><border/></borders>'
          '<cellXfs count="3"><xf numFmtId="0"/><xf numFmtId="164" applyNumberFormat="1"/><xf numFmtId="0"/></cellXfs>')
rows = ('<row r="1" spans="1:3"><c r="A1" t="inlineStr"><is><t>one</t></is></c><c r="C1" s="2"><v>3</v></c></row>'
        "<row r='2' ht='20' customHeight='1'><c r='A2' s='1'><v>45000</v></c><c r='B2' t='b'><v>1</v></c></row>"
        '<row r="4"/><row r="5"><c r="A5" s="2"/><c r="B5" t="s"><v>0</v></c><c r="C5" ph="1"><v>7</v></c></row>'
        '<row r="6"><c r="A6"><extLst/><v>6</v></c></row>'
        "<row r='9'><c r='A9'><v>9</v></c></row>")
names = []
for i, prefix in enumerate(["", "x"]):
    p = prefix + ":" if prefix else ""
    body = '<%(p)sdimension ref="A1:C9"/><%(p)ssheetData>%(rows)s</%(p)ssheetData>' % {"p": p, "rows": rows.replace("<", "<" + p).replace("<" + p + "/", "</" + p)}
    minimal(d + "/edit%d.xlsx" % i, body, prefix=prefix, strings=['<si><t>shared</t></si>'], styles=styles)
    names.append("edit%d.xlsx" % i)
print(json.dumps(names))
)PY",
                                 {dir.path().string()});
  const std::vector<std::tuple<std::uint32_t, std::uint32_t, xl::Value>> edits{
      {1, 1, xl::Value{std::string(" a <b> & \"c\" _x0041_ \r\n")}},  // over a text, blanks kept
      {1, 2, xl::Value{std::int64_t{42}}},                            // a new cell between two
      {1, 3, xl::Value{2.5}},                                         // over a styled number
      {2, 1, xl::Value{xl::DateTime{2025, 3, 1, 8, 30}}},             // a date in a date format
      {2, 3, xl::Value{xl::Time{7, 45}}},                             // a time: a new format
      {2, 2, xl::Value{}},                                            // cleared: gone
      {5, 1, xl::Value{}},                                            // cleared: keeps its format
      {7, 3, xl::Value{}},                                            // nothing to clear
      {4, 2, xl::Value{false}},                                       // into an empty row
      {3, 1, xl::Value{xl::ErrorValue{"#N/A"}}},                      // a new row between two
      {12, 2, xl::Value{xl::Duration{-90'000'000}}},                  // a new row at the end
      {5, 2, xl::Value{std::string("replaces a shared string")}},
      {1, 2, xl::Value{std::int64_t{43}}},                            // the same cell again
  };
  for (const auto& name : cases) {
    const auto path = dir / name.get<std::string>();
    auto scanned = xl::Workbook::open(path);
    auto parsed = xl::Workbook::open(path);
    parsed->sheet_at(0).merged_ranges();  // builds the XML tree first
    // Read first and let go of its text: the first write scans the part again, with its text.
    auto released = xl::Workbook::open(path);
    reading(released->sheet_at(0));
    released->sheet_at(0).release_text();
    ASSERT_TRUE(released->sheet_at(0).holds_read_cells()) << name;
    for (const auto& [row, column, value] : edits) {
      scanned->sheet_at(0).set_value(row, column, value);
      parsed->sheet_at(0).set_value(row, column, value);
      released->sheet_at(0).set_value(row, column, value);
      ASSERT_EQ(reading(scanned->sheet_at(0)), reading(parsed->sheet_at(0))) << name << " after R" << row << "C" << column;
      ASSERT_EQ(reading(released->sheet_at(0)), reading(parsed->sheet_at(0))) << name << " after R" << row << "C" << column;
    }
    const std::string scanned_bytes = scanned->save_to_bytes();
    EXPECT_EQ(released->save_to_bytes(), scanned_bytes) << name;
    auto scanned_again = xl::Workbook::open_bytes(scanned_bytes);
    auto parsed_again = xl::Workbook::open_bytes(parsed->save_to_bytes());
    EXPECT_EQ(reading(scanned_again->sheet_at(0)), reading(parsed_again->sheet_at(0))) << name;
    // Saving again gives the same file; the rows left alone keep their bytes.
    EXPECT_EQ(scanned->save_to_bytes(), scanned_bytes) << name;
    const auto saved = dir / ("saved-" + name.get<std::string>());
    scanned->save(saved);
    const json check = python_json(R"PY(
import openpyxl
z = zipfile.ZipFile(sys.argv[1])
xml = z.read("xl/worksheets/sheet1.xml").decode()
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb.active
cells = {c.coordinate: [str(c.value), c.number_format] for row in ws.iter_rows() for c in row if c.value is not None}
print(json.dumps({"kept": "r='9'>" in xml, "styled": 'r="A5" s="2"/>' in xml, "dimension": ws.calculate_dimension(), "cells": cells}))
)PY",
                                   {saved.string()});
    EXPECT_TRUE(check["kept"].get<bool>()) << name;
    EXPECT_EQ(check["dimension"], "A1:C12") << name;
    EXPECT_EQ(check["cells"]["A1"][0].get<std::string>().rfind(" a <b> & \"c\" ", 0), 0u) << name;
    EXPECT_EQ(check["cells"]["B1"][0], "43") << name;
    EXPECT_EQ(check["cells"]["A2"], json::array({"2025-03-01 08:30:00", "yyyy-mm-dd"})) << name;
    EXPECT_EQ(check["cells"]["A3"][0], "#N/A") << name;
    EXPECT_FALSE(check["cells"].contains("B2")) << name;
    EXPECT_FALSE(check["cells"].contains("A5")) << name;
    EXPECT_TRUE(check["styled"].get<bool>()) << name;  // still there for its format

    // Cells holding more than a value are written through the tree, which starts from the writes.
    for (xl::Workbook* wb : {scanned.get(), parsed.get()}) {
      wb->sheet_at(0).set_value(5, 3, xl::Value{std::int64_t{8}});
      wb->sheet_at(0).set_value(6, 1, xl::Value{std::int64_t{60}});
      wb->sheet_at(0).delete_row(2);
    }
    EXPECT_EQ(reading(scanned->sheet_at(0)), reading(parsed->sheet_at(0))) << name;
    EXPECT_EQ(reading(xl::Workbook::open_bytes(scanned->save_to_bytes())->sheet_at(0)),
              reading(xl::Workbook::open_bytes(parsed->save_to_bytes())->sheet_at(0)))
        << name;
  }
}

// Cells replaced or cleared in rows amid the sheet change those rows where they lie; a row that
// gains a cell afterwards still reads and saves whole, as do the rows around it.
TEST(XlsxWorkbook, CellsChangedAmidAScannedSheetKeepEveryRowWhole) {
  TempDir dir;
  python(R"PY(
rows = "".join('<row r="%d"><c r="A%d"><v>%d</v></c><c r="B%d"><v>%d</v></c><c r="C%d" t="inlineStr"><is><t>c%d</t></is></c></row>'
               % (r, r, r, r, r * 10, r, r) for r in range(1, 7))
minimal(sys.argv[1] + "/amid.xlsx", '<dimension ref="A1:C6"/><sheetData>' + rows + "</sheetData>")
)PY",
         {dir.path().string()});
  const std::vector<std::tuple<std::uint32_t, std::uint32_t, xl::Value>> edits{
      {2, 2, xl::Value{}},                              // cleared amid its row
      {2, 3, xl::Value{std::string("second")}},         // replaced after the cleared one
      {3, 1, xl::Value{std::int64_t{-3}}},              // replaced, first of its row
      {4, 1, xl::Value{}},                              // a row cleared cell by cell...
      {4, 3, xl::Value{}},
      {4, 2, xl::Value{}},                              // ...until nothing is left
      {2, 2, xl::Value{2.5}},                           // the cleared cell back: the row grows
      {3, 4, xl::Value{true}},                          // a row that was changed in place grows
      {5, 3, xl::Value{}},                              // cleared, last of its row
      {4, 2, xl::Value{std::string("again")}},          // the emptied row gets a cell again
      {6, 2, xl::Value{std::int64_t{66}}},
  };
  auto scanned = xl::Workbook::open(dir / "amid.xlsx");
  auto parsed = xl::Workbook::open(dir / "amid.xlsx");
  parsed->sheet_at(0).merged_ranges();  // builds the XML tree first
  for (const auto& [row, column, value] : edits) {
    scanned->sheet_at(0).set_value(row, column, value);
    parsed->sheet_at(0).set_value(row, column, value);
    ASSERT_EQ(reading(scanned->sheet_at(0)), reading(parsed->sheet_at(0))) << "after R" << row << "C" << column;
  }
  const std::string bytes = scanned->save_to_bytes();
  EXPECT_EQ(reading(xl::Workbook::open_bytes(bytes)->sheet_at(0)),
            reading(xl::Workbook::open_bytes(parsed->save_to_bytes())->sheet_at(0)));
  EXPECT_EQ(scanned->save_to_bytes(), bytes);
  test_support::write_file(dir / "saved.xlsx", bytes);
  const json cells = python_json(R"PY(
import openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).active
print(json.dumps({c.coordinate: str(c.value) for row in ws.iter_rows() for c in row if c.value is not None}))
)PY",
                                 {(dir / "saved.xlsx").string()});
  const json expected = {{"A1", "1"},  {"B1", "10"},     {"C1", "c1"},    {"A2", "2"},    {"B2", "2.5"},
                         {"C2", "second"}, {"A3", "-3"}, {"B3", "30"},    {"C3", "c3"},   {"D3", "True"},
                         {"B4", "again"}, {"A5", "5"},   {"B5", "50"},    {"A6", "6"},    {"B6", "66"},
                         {"C6", "c6"}};
  EXPECT_EQ(cells, expected);
}

// Deleting a row of a scanned sheet below its last row element changes nothing and keeps the
// scan; a row above an empty row element (no cell below it) still moves that element up. Either
// way the workbook saves as one whose XML tree was built first.
TEST(XlsxWorkbook, DeletingRowsBelowAScannedSheetsRowsKeepsItScanned) {
  std::string bytes;
  {
    auto made = xl::Workbook::create();
    xl::Sheet& sheet = made->sheet_at(0);
    for (std::uint32_t row = 1; row <= 3; ++row) sheet.set_value(row, 1, xl::Value{std::int64_t{row}});
    sheet.set_value(5, 2, xl::Value{std::string("gone")});
    sheet.clear(5, 2);  // row 5 stays, empty
    bytes = made->save_to_bytes();
  }
  const std::string part = xl::Workbook::open_bytes(bytes)->sheet_at(0).part_name();
  const auto rows_saved = [&](const std::string& saved) {
    const std::string text = xl::Package::open(saved, "saved.xlsx", {})->read(part);
    std::vector<int> out;
    for (int row = 1; row <= 6; ++row)
      if (text.find("<row r=\"" + std::to_string(row) + "\"") != std::string::npos) out.push_back(row);
    return out;
  };
  ASSERT_EQ(rows_saved(bytes), (std::vector<int>{1, 2, 3, 5}));
  const struct {
    std::vector<std::uint32_t> deleted;
    bool scanned;
    std::vector<int> rows;
  } cases[] = {
      {{6, 1048576}, true, {1, 2, 3, 5}},
      {{5}, false, {1, 2, 3}},
      {{4}, false, {1, 2, 3, 4}},
      {{6, 2}, false, {1, 2, 4}},
  };
  for (const auto& c : cases) {
    std::string saved[2];
    for (const bool tree : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.deleted.front() << (tree ? " tree" : " scanned"));
      auto wb = xl::Workbook::open_bytes(bytes);
      xl::Sheet& sheet = wb->sheet_at(0);
      if (tree) sheet.merged_ranges();
      else sheet.for_each_cell([](const xl::Cell&) {});
      for (const std::uint32_t row : c.deleted) sheet.delete_row(row);
      EXPECT_EQ(sheet.holds_read_cells(), !tree && c.scanned);
      EXPECT_EQ(wb->modified(), !c.scanned);
      EXPECT_EQ(sheet.value(1, 1), xl::Value{std::int64_t{1}});
      saved[tree] = wb->save_to_bytes();
      EXPECT_EQ(rows_saved(saved[tree]), c.rows);
    }
    EXPECT_EQ(saved[0], saved[1]) << c.deleted.front();
  }
}

// A copy holds every edit made so far, in scanned sheets and in sheets held as XML trees (rows
// deleted included), saves to the same bytes, and changes from then on without the other one.
TEST(XlsxWorkbook, ACopyCarriesTheEditsSoFarAndIsEditedAlone) {
  std::string bytes;
  {
    auto made = xl::Workbook::create();
    made->add_sheet("Second");
    for (std::uint32_t row = 1; row <= 5; ++row)
      for (xl::Sheet* sheet : {&made->sheet_at(0), &made->sheet_at(1)}) {
        sheet->set_value(row, 1, xl::Value{std::int64_t{row}});
        sheet->set_value(row, 2, xl::Value{"text " + std::to_string(row)});
      }
    bytes = made->save_to_bytes();
  }
  auto original = xl::Workbook::open_bytes(bytes);
  original->sheet_at(0).set_value(2, 2, xl::Value{std::string("edited")});  // written into the scanned text
  original->sheet_at(0).set_value(6, 1, xl::Value{2.5});
  original->sheet_at(1).delete_row(2);                                     // the tree, rows renumbered
  original->sheet_at(1).set_value(1, 3, xl::Value{true});
  const auto readings = [](xl::Workbook& wb) {
    return std::vector<std::vector<std::string>>{reading(wb.sheet_at(0)), reading(wb.sheet_at(1))};
  };
  const auto before = readings(*original);

  auto copy = original->copy();
  EXPECT_EQ(readings(*copy), before);
  EXPECT_TRUE(copy->modified());
  const std::string saved = original->save_to_bytes();
  EXPECT_EQ(copy->save_to_bytes(), saved);

  copy->sheet_at(0).set_value(2, 2, xl::Value{std::string("copy only")});
  copy->sheet_at(1).delete_row(1);
  copy->add_sheet("Third");
  EXPECT_EQ(readings(*original), before);
  EXPECT_EQ(original->sheet_count(), 2u);
  EXPECT_EQ(original->save_to_bytes(), saved);

  original.reset();  // the copy owns all it uses
  copy->sheet_at(0).set_value(3, 3, xl::Value{std::int64_t{33}});
  auto reread = xl::Workbook::open_bytes(copy->save_to_bytes());
  EXPECT_EQ(reread->sheet_titles(), (std::vector<std::string>{"Sheet1", "Second", "Third"}));
  EXPECT_EQ(reread->sheet_at(0).value(2, 2), xl::Value{std::string("copy only")});
  EXPECT_EQ(reread->sheet_at(0).value(3, 3), xl::Value{std::int64_t{33}});
  EXPECT_EQ(reread->sheet_at(0).value(6, 1), xl::Value{2.5});
  EXPECT_EQ(reread->sheet_at(1).value(1, 1), xl::Value{std::int64_t{3}});  // rows 1 and 2 deleted
  EXPECT_EQ(reread->sheet_at(1).extent().last_row, 3u);
}

// Removing a sheet drops the parts only it reaches (its drawing, its comments) and keeps a part
// another sheet's drawing still reaches (the image), with their content types. A copy and the
// workbook it copies each remove a sheet of their own and save as if each alone had removed it.
TEST(XlsxWorkbook, RemovingASheetDropsOnlyThePartsNothingElseReaches) {
  TempDir dir;
  const auto path = dir / "parts.xlsx";
  python(R"PY(
path = sys.argv[1]
RELS = "http://schemas.openxmlformats.org/package/2006/relationships"
T = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
def rels(*items):
    return ('<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="%s">' % RELS +
            "".join('<Relationship Id="rId%d" Type="%s%s" Target="%s"/>' % (i + 1, T, t, target) for i, (t, target) in enumerate(items)) +
            "</Relationships>")
WS = "application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"
DR = "application/vnd.openxmlformats-officedocument.drawing+xml"
CM = "application/vnd.openxmlformats-officedocument.spreadsheetml.comments+xml"
overrides = [("/xl/workbook.xml", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml")]
overrides += [("/xl/worksheets/sheet%d.xml" % i, WS) for i in (1, 2, 3)]
overrides += [("/xl/drawings/drawing%d.xml" % i, DR) for i in (1, 2)] + [("/xl/comments3.xml", CM)]
ct = ('<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
      '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
      '<Default Extension="xml" ContentType="application/xml"/><Default Extension="png" ContentType="image/png"/>' +
      "".join('<Override PartName="%s" ContentType="%s"/>' % o for o in overrides) + "</Types>")
wb = ('<?xml version="1.0" encoding="UTF-8"?><workbook xmlns="%s" xmlns:r="%s"><sheets>' % (MAIN, REL) +
      "".join('<sheet name="%s" sheetId="%d" r:id="rId%d"/>' % (t, i, i) for i, t in ((1, "A"), (2, "B"), (3, "C"))) +
      "</sheets></workbook>")
def sheet(n):
    return ('<?xml version="1.0" encoding="UTF-8"?><worksheet xmlns="%s" xmlns:r="%s"><sheetData><row r="1"><c r="A1"><v>%d</v></c></row></sheetData></worksheet>' % (MAIN, REL, n))
with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr("[Content_Types].xml", ct)
    z.writestr("_rels/.rels", rels(("officeDocument", "xl/workbook.xml")))
    z.writestr("xl/workbook.xml", wb)
    z.writestr("xl/_rels/workbook.xml.rels", rels(*[("worksheet", "worksheets/sheet%d.xml" % i) for i in (1, 2, 3)]))
    for i in (1, 2, 3):
        z.writestr("xl/worksheets/sheet%d.xml" % i, sheet(i))
    z.writestr("xl/worksheets/_rels/sheet1.xml.rels", rels(("drawing", "../drawings/drawing1.xml")))
    z.writestr("xl/worksheets/_rels/sheet2.xml.rels", rels(("drawing", "/xl/drawings/drawing2.xml")))
    z.writestr("xl/worksheets/_rels/sheet3.xml.rels", rels(("comments", "../comments3.xml")))
    for i in (1, 2):
        z.writestr("xl/drawings/drawing%d.xml" % i, '<?xml version="1.0" encoding="UTF-8"?><wsDr xmlns="http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing"/>')
        z.writestr("xl/drawings/_rels/drawing%d.xml.rels" % i, rels(("image", "../media/image1.png")))
    z.writestr("xl/media/image1.png", b"\x89PNG")
    z.writestr("xl/comments3.xml", '<?xml version="1.0" encoding="UTF-8"?><comments xmlns="%s"/>' % MAIN)
)PY",
         {path.string()});
  const std::string bytes = test_support::read_file(path);
  const std::vector<std::string> all = xl::Package::open(bytes, "parts.xlsx", {})->part_names();
  // The parts of a saved workbook, and whether its content types still name a part.
  const auto parts = [](const std::string& saved) { return xl::Package::open(saved, "saved.xlsx", {})->part_names(); };
  const auto typed = [](const std::string& saved, const std::string& part) {
    return xl::Package::open(saved, "saved.xlsx", {})->read("[Content_Types].xml").find(part) != std::string::npos;
  };
  const auto without = [&all](std::vector<std::string> gone) {
    std::vector<std::string> out;
    for (const auto& p : all)
      if (std::find(gone.begin(), gone.end(), p) == gone.end()) out.push_back(p);
    return out;
  };
  const auto removed_alone = [&bytes](const char* title) {
    auto book = xl::Workbook::open_bytes(bytes);
    book->remove_sheet(*book->find_sheet(title));
    return book->save_to_bytes();
  };

  auto original = xl::Workbook::open_bytes(bytes);
  for (std::size_t i = 0; i < original->sheet_count(); ++i) original->sheet_at(i).for_each_cell([](const xl::Cell&) {});
  auto copy = original->copy();
  original->remove_sheet(*original->find_sheet("A"));
  copy->remove_sheet(*copy->find_sheet("C"));
  const std::string from_original = original->save_to_bytes();
  const std::string from_copy = copy->save_to_bytes();

  EXPECT_EQ(parts(from_original), without({"xl/worksheets/sheet1.xml", "xl/worksheets/_rels/sheet1.xml.rels",
                                            "xl/drawings/drawing1.xml", "xl/drawings/_rels/drawing1.xml.rels"}));
  EXPECT_FALSE(typed(from_original, "drawing1.xml"));
  EXPECT_FALSE(typed(from_original, "sheet1.xml"));
  EXPECT_TRUE(typed(from_original, "comments3.xml"));
  EXPECT_EQ(parts(from_copy),
            without({"xl/worksheets/sheet3.xml", "xl/worksheets/_rels/sheet3.xml.rels", "xl/comments3.xml"}));
  EXPECT_FALSE(typed(from_copy, "comments3.xml"));
  EXPECT_TRUE(typed(from_copy, "drawing1.xml"));
  EXPECT_EQ(from_original, removed_alone("A"));
  EXPECT_EQ(from_copy, removed_alone("C"));
  EXPECT_EQ(xl::Workbook::open_bytes(from_copy)->sheet_titles(), (std::vector<std::string>{"A", "B"}));

  // With both other sheets gone, the image goes too.
  original->remove_sheet(*original->find_sheet("B"));
  EXPECT_EQ(parts(original->save_to_bytes()),
            without({"xl/worksheets/sheet1.xml", "xl/worksheets/_rels/sheet1.xml.rels", "xl/drawings/drawing1.xml",
                     "xl/drawings/_rels/drawing1.xml.rels", "xl/worksheets/sheet2.xml",
                     "xl/worksheets/_rels/sheet2.xml.rels", "xl/drawings/drawing2.xml",
                     "xl/drawings/_rels/drawing2.xml.rels", "xl/media/image1.png"}));
}

// The cells are counted as the text arrives in pieces: a tag cut between two pieces, at any of its
// bytes, counts once. Sheets whose text is shifted by 0 to 12 bytes put the cuts at every place.
TEST(XlsxWorkbook, CountsCellsExactlyWhereverTheTextIsCut) {
  TempDir dir;
  constexpr int ROWS = 6000, COLUMNS = 7, SHIFTS = 13;
  python(R"PY(
rows, columns, shifts = int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
for shift in range(shifts):
    body = "".join('<row r="%d">%s</row>' % (r, "".join('<c r="%s%d"%s><v>%d</v></c>' % ("ABCDEFG"[c], r, " " * shift if c == 0 else "", r)
                                                        for c in range(columns))) for r in range(1, rows + 1))
    minimal("%s/cut%d.xlsx" % (sys.argv[1], shift), "<sheetData>" + body + "</sheetData>")
)PY",
         {dir.path().string(), std::to_string(ROWS), std::to_string(COLUMNS), std::to_string(SHIFTS)});
  constexpr std::uint64_t CELLS = std::uint64_t{ROWS} * COLUMNS;
  for (int shift = 0; shift < SHIFTS; ++shift) {
    const auto bytes = test_support::read_file(dir / ("cut" + std::to_string(shift) + ".xlsx"));
    xl::Limits exact;
    exact.max_sheet_cells = CELLS;
    EXPECT_EQ(xl::Workbook::open_bytes(bytes, "cut.xlsx", exact)->sheet_at(0).extent().last_row, std::uint32_t{ROWS})
        << shift;
    xl::Limits one_less;
    one_less.max_sheet_cells = CELLS - 1;
    try {
      xl::Workbook::open_bytes(bytes, "cut.xlsx", one_less)->sheet_at(0).extent();
      ADD_FAILURE() << "read over the limit, shifted by " << shift;
    } catch (const xl::CellLimitError& e) {
      EXPECT_EQ(e.cells(), CELLS) << shift;
      EXPECT_FALSE(e.rows_over()) << shift;
    }
    // The rows are counted the same way, against their own limit.
    xl::Limits rows_exact;
    rows_exact.max_sheet_rows = ROWS;
    EXPECT_EQ(xl::Workbook::open_bytes(bytes, "cut.xlsx", rows_exact)->sheet_at(0).extent().last_row,
              std::uint32_t{ROWS})
        << shift;
    xl::Limits rows_less;
    rows_less.max_sheet_rows = ROWS - 1;
    try {
      xl::Workbook::open_bytes(bytes, "cut.xlsx", rows_less)->sheet_at(0).extent();
      ADD_FAILURE() << "read over the row limit, shifted by " << shift;
    } catch (const xl::CellLimitError& e) {
      EXPECT_TRUE(e.rows_over()) << shift;
      EXPECT_EQ(e.rows(), std::uint64_t{ROWS}) << shift;
      EXPECT_EQ(e.row_limit(), std::uint64_t{ROWS - 1}) << shift;
      EXPECT_EQ(e.sheet(), "Data") << shift;
    }
  }
}

// Only rows that hold a cell count toward the row limit: a sheet another program formatted to its
// last row carries a row element for each row, every one empty.
TEST(XlsxWorkbook, RowsThatHoldNoCellDoNotCountTowardTheRowLimit) {
  TempDir dir;
  python(R"PY(
header = '<row r="1">' + "".join('<c r="%s1" t="inlineStr"><is><t>h%d</t></is></c>' % (chr(65 + c), c) for c in range(14)) + "</row>"
styled = "".join('<row r="%d" s="1" customFormat="1"/>' % r for r in range(2, 1048577))
minimal(sys.argv[1] + "/styled.xlsx", "<sheetData>" + header + styled + "</sheetData>")
# Rows with cells among empty ones, open and closed, one holding only a styled empty cell.
mixed = ('<row r="1"><c r="A1"><v>1</v></c></row>' + "".join('<row r="%d" s="1"/>' % r for r in range(2, 40)) +
         '<row r="40"></row><row r="41" spans="1:3"><c r="B41"><v>41</v></c><c r="C41"><v>42</v></c></row>' +
         "".join('<row r="%d"/>' % r for r in range(42, 60)) + '<row r="60"><c r="A60" s="1"/></row><row r="61"/>')
minimal(sys.argv[1] + "/mixed.xlsx", "<sheetData>" + mixed + "</sheetData>")
)PY",
         {dir.path().string()});
  auto styled = xl::Workbook::open(dir / "styled.xlsx");
  EXPECT_EQ(styled->sheet_at(0).value(1, 14), xl::Value{std::string("h13")});

  const std::string mixed = test_support::read_file(dir / "mixed.xlsx");
  xl::Limits three;
  three.max_sheet_rows = 3;
  EXPECT_EQ(xl::Workbook::open_bytes(mixed, "mixed.xlsx", three)->sheet_at(0).value(41, 3),
            xl::Value{std::int64_t{42}});
  xl::Limits two;
  two.max_sheet_rows = 2;
  try {
    xl::Workbook::open_bytes(mixed, "mixed.xlsx", two)->sheet_at(0).extent();
    ADD_FAILURE() << "three rows with cells were read under a limit of two";
  } catch (const xl::CellLimitError& e) {
    EXPECT_TRUE(e.rows_over());
    EXPECT_EQ(e.rows(), 3u);
    EXPECT_EQ(e.cells(), 4u);
  }
}

// A styles part of more cell formats than can be read is refused before it is parsed; one of
// exactly as many opens, prefixed names and tags cut anywhere counting the same.
TEST(XlsxWorkbook, RefusesAStylesPartOfMoreCellFormatsThanTheLimit) {
  TempDir dir;
  python(R"PY(
limit = int(sys.argv[2])
for name, count, p in (("exact", limit, ""), ("over", limit + 1, ""), ("prefixed", limit + 1, "s:")):
    # Attributes of varied length put the cuts between the inflated pieces at every byte of a tag.
    xfs = "".join('<%sxf numFmtId="%d" fontId="0"%s/>' % (p, i % 50, " " * (i % 7)) for i in range(count))
    styles = '<%sfonts count="1"><%sfont/></%sfonts><%scellXfs count="%d">%s</%scellXfs>' % (p, p, p, p, count, xfs, p)
    path = "%s/%s.xlsx" % (sys.argv[1], name)
    minimal(path, '<sheetData><row r="1"><c r="A1" s="3"><v>1</v></c></row></sheetData>', styles=styles)
    if p:
        with zipfile.ZipFile(path) as z:
            items = {i.filename: z.read(i.filename) for i in z.infolist()}
        items["xl/styles.xml"] = ('<?xml version="1.0" encoding="UTF-8"?><s:styleSheet xmlns:s="%s">%s</s:styleSheet>'
                                  % (MAIN, styles)).encode()
        with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
            for n, data in items.items():
                z.writestr(n, data)
)PY",
         {dir.path().string(), std::to_string(xl::MAX_CELL_FORMATS)});
  EXPECT_EQ(xl::Workbook::open(dir / "exact.xlsx")->sheet_at(0).value(1, 1), xl::Value{std::int64_t{1}});
  for (const char* name : {"over.xlsx", "prefixed.xlsx"}) {
    try {
      xl::Workbook::open(dir / name);
      ADD_FAILURE() << name << " was opened";
    } catch (const xl::FormatLimitError& e) {
      EXPECT_EQ(e.kind(), xl::XlsxError::Kind::TooLarge) << name;
      EXPECT_GT(e.formats(), xl::MAX_CELL_FORMATS) << name;
      EXPECT_EQ(e.too_many_params(name).find("limit")->as_int(), static_cast<std::int64_t>(xl::MAX_CELL_FORMATS));
    }
  }
}

// Reading a sheet counts its cells first: a sheet, or a workbook, with more than the limits allow
// is refused before its cells take memory, naming the sheet and its size.
TEST(XlsxWorkbook, RefusesSheetsWithMoreCellsThanTheLimits) {
  TempDir dir;
  const auto path = dir / "cells.xlsx";
  python(R"PY(
minimal(sys.argv[1], '<sheetData><row r="1"><c r="A1"><v>1</v></c><c r="B1"/><c r="C1" t="inlineStr"><is><t>&lt;c r="D1"/&gt;</t></is></c></row>'
        '<row r="2"><c r="A2"><f>A1+1</f><v>2</v></c></row></sheetData>')
)PY",
         {path.string()});
  const auto bytes = test_support::read_file(path);
  struct Case {
    std::uint64_t sheet_limit, book_limit;
    bool refused;
  };
  const Case cases[] = {{4, 4, false}, {3, 10, true}, {10, 3, true}};
  for (const auto& c : cases) {
    xl::Limits limits;
    limits.max_sheet_cells = c.sheet_limit;
    limits.max_cells = c.book_limit;
    auto wb = xl::Workbook::open_bytes(bytes, "cells.xlsx", limits);
    try {
      EXPECT_EQ(wb->sheet_at(0).value(2, 1), xl::Value{std::int64_t{2}});
      EXPECT_FALSE(c.refused) << c.sheet_limit << "/" << c.book_limit;
    } catch (const xl::CellLimitError& e) {
      EXPECT_TRUE(c.refused) << c.sheet_limit << "/" << c.book_limit;
      EXPECT_EQ(e.kind(), xl::XlsxError::Kind::TooLarge);
      EXPECT_EQ(e.sheet(), "Data");
      EXPECT_EQ(e.cells(), 4u);
      EXPECT_EQ(e.limit(), 3u);
      EXPECT_EQ(e.file(), "cells.xlsx");
    }
  }
  // The workbook's limit counts every sheet read so far; an edit of an unread sheet counts too.
  xl::Limits limits;
  limits.max_cells = 4;
  auto wb = xl::Workbook::open_bytes(bytes, "cells.xlsx", limits);
  auto& copy = wb->add_sheet("Copy");
  copy.set_value(1, 1, xl::Value{std::int64_t{5}});
  auto again = xl::Workbook::open_bytes(wb->save_to_bytes(), "cells.xlsx", limits);
  again->sheet_at(1).set_value(1, 2, xl::Value{std::int64_t{6}});
  EXPECT_THROW(again->sheet_at(0).extent(), xl::CellLimitError);
}

}  // namespace workbook_test
