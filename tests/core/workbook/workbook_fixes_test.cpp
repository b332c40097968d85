/*
 * Checks two steps of workbook repair: turning an audit finding into a list of raw edits, and
 * applying such a list to a workbook. The raw-edit tests build a small in-memory workbook, run a
 * batch through apply and read the cells back. The audit tests feed a hand-built read result and
 * an issue to edits_for and compare the edits it returns. The last test joins both steps, passing
 * the edits to reinterpret and computing the next fix from the result it returns. Edits are
 * positional, so their order within a batch is part of what is checked.
 */
#include "core/workbook/workbook_fixes.hpp"

#include <gtest/gtest.h>

#include "core/school/excel_schema.hpp"
#include "core/workbook/excel_io.hpp"
#include "core/workbook/template.hpp"
#include "core/xlsx/errors.hpp"
#include "tests/core/workbook_fixture.hpp"

namespace workbook_fixes_test {

namespace xl = core::xlsx;
namespace fixes = core::workbook_fixes;
using core::excel_aliases::ExcelAliases;
using fixes::AssetRow;
using fixes::RawEdit;
using Json = nlohmann::ordered_json;

// Built once and shared by the tests through the static local. The Spanish catalog leaves out the
// lessons title and the room_id heading on purpose of the fallback checks: a lookup in "es" finds
// "Aulas" and "Nombre" but has to go to English for "Room ID".
const ExcelAliases& vocabulary() {
  static const ExcelAliases a = ExcelAliases::from_catalogs({
      {"en", Json::parse(R"({"excel": {"sheets": {"lessons": "Lessons", "rooms": "Rooms"},
                                       "columns": {"rooms": {"room_id": "Room ID", "name": "Name"}}}})")},
      {"es", Json::parse(R"({"excel": {"sheets": {"rooms": "Aulas"}, "columns": {"rooms": {"name": "Nombre"}}}})")},
  });
  return a;
}

// A workbook with one sheet "Data" whose rows 1 to 10 hold "r1".."r10" in column A.
std::unique_ptr<xl::Workbook> data_book() {
  // The new workbook already has a sheet at index 0. "Data" is added before that one is removed,
  // so the workbook is at no point without a sheet, and "Data" ends up at index 0, where the tests
  // look for it.
  auto wb = xl::Workbook::create();
  xl::Sheet& s = wb->add_sheet("Data");
  wb->remove_sheet(wb->sheet_at(0));
  for (std::uint32_t r = 1; r <= 10; ++r) s.set_value(r, 1, xl::Value{"r" + std::to_string(r)});
  return wb;
}

// Column A of every used row of a sheet, as text ("" for an empty cell), in row order up to the last row.
std::vector<std::string> column_a(xl::Sheet& s) {
  std::vector<std::string> out;
  for (std::uint32_t r = 1; r <= s.extent().last_row; ++r) {
    // A value of another type, such as a number, also comes out as "", so this helper cannot tell
    // a numeric cell from an empty one.
    const xl::Value v = s.value(r, 1);
    out.push_back(std::holds_alternative<std::string>(v) ? std::get<std::string>(v) : "");
  }
  return out;
}

// An empty xl::Value as v asks for the cell to be cleared; row and column count from 1.
RawEdit set_cell(const char* sheet, int row, int column, xl::Value v) {
  return {std::string(fixes::SET_CELL), sheet, row, column, std::move(v)};
}
// Column and value keep their defaults, since a deletion needs just the sheet and the row.
RawEdit delete_row(const char* sheet, int row) { return {std::string(fixes::DELETE_ROW), sheet, row}; }

void apply(xl::Workbook& wb, const std::vector<RawEdit>& edits, const char* language = "en") {
  fixes::apply_edits(wb, edits, language, vocabulary());
}

// A row number means the row at that position when its edit runs, not when the batch was put
// together. Callers that build several deletions from one reading must allow for the shift.
TEST(RawEdits, RowsAreAddressedAsTheEarlierEditsLeftThem) {
  using V = std::vector<std::string>;
  struct Case {
    const char* name;
    std::vector<RawEdit> edits;
    V column_a;
  };
  // Deleting row 4 moves r5 up into row 4, so the write that follows replaces r5 and not r6.
  // Deleting 7 then 3 loses r7 and r3, but 3 then 7 loses r3 and r8, because r8 has moved up to
  // row 7 by then. Edits that name an absent sheet or an unknown kind are passed over without an
  // exception, and sheet titles match by exact case here, so "data" does not reach "Data".
  const Case cases[] = {
      {"delete then write the same number", {delete_row("Data", 4), set_cell("Data", 4, 1, xl::Value{"x"})},
       {"r1", "r2", "r3", "x", "r6", "r7", "r8", "r9", "r10"}},
      {"delete 7 then 3", {delete_row("Data", 7), delete_row("Data", 3)},
       {"r1", "r2", "r4", "r5", "r6", "r8", "r9", "r10"}},
      {"delete 3 then 7", {delete_row("Data", 3), delete_row("Data", 7)},
       {"r1", "r2", "r4", "r5", "r6", "r7", "r9", "r10"}},
      {"delete below the last row", {delete_row("Data", 40)},
       {"r1", "r2", "r3", "r4", "r5", "r6", "r7", "r8", "r9", "r10"}},
      {"write below the last row", {set_cell("Data", 12, 1, xl::Value{"new"})},
       {"r1", "r2", "r3", "r4", "r5", "r6", "r7", "r8", "r9", "r10", "", "new"}},
      {"a title differing in case only", {delete_row("data", 1), set_cell("DATA", 1, 1, xl::Value{"x"})},
       {"r1", "r2", "r3", "r4", "r5", "r6", "r7", "r8", "r9", "r10"}},
      {"a sheet the workbook lacks, an unknown kind",
       {delete_row("Gone", 1), RawEdit{"rename_sheet", "Data", 1, 1, xl::Value{"x"}}},
       {"r1", "r2", "r3", "r4", "r5", "r6", "r7", "r8", "r9", "r10"}},
      {"empty value clears", {set_cell("Data", 2, 1, xl::Value{})},
       {"r1", "", "r3", "r4", "r5", "r6", "r7", "r8", "r9", "r10"}},
  };
  for (const auto& c : cases) {
    // Each case gets a fresh workbook, as the shifted rows of one case would spoil the next.
    auto wb = data_book();
    apply(*wb, c.edits);
    EXPECT_EQ(column_a(wb->sheet_at(0)), c.column_a) << c.name;
  }
}

TEST(RawEdits, RowAndColumnEditsTouchOnlyTheirCells) {
  auto wb = data_book();
  xl::Sheet& s = wb->sheet_at(0);
  // Column 2 is filled beforehand in the row that set_row writes, to show that columns missing
  // from the pair list keep their content.
  s.set_value(12, 2, xl::Value{"keep"});
  // The pairs name column 1 twice and skip column 2. The add_column edit carries row 5 although a
  // heading belongs in row 1; the checks below look at both places.
  apply(*wb, {RawEdit{std::string(fixes::SET_ROW), "Data", 12, 0,
                      fixes::RowCells{{1, xl::Value{"L9"}}, {3, xl::Value{std::int64_t{4}}}, {1, xl::Value{"L10"}}}},
              RawEdit{std::string(fixes::ADD_COLUMN), "Data", 5, 9, xl::Value{"Notes"}}});
  EXPECT_EQ(s.value(12, 1), xl::Value{"L10"});  // list order: the later pair wins
  EXPECT_EQ(s.value(12, 2), xl::Value{"keep"});
  EXPECT_EQ(s.value(12, 3), xl::Value{std::int64_t{4}});
  EXPECT_EQ(s.value(1, 9), xl::Value{"Notes"});  // row 1, whatever the edit's row
  EXPECT_TRUE(xl::is_empty_value(s.value(5, 9)));
}

TEST(RawEdits, CreateSheetAddsADataSheetOnceInTheWorkbookLanguage) {
  auto wb = data_book();
  wb->add_sheet("My rooms");  // a rooms sheet under a title of the user's
  const RawEdit create{std::string(fixes::CREATE_SHEET), "rooms"};
  // The same edit twice in one batch must give one sheet: the second finds "Aulas" already there.
  // "My rooms" does not count as the rooms sheet, because the check goes by the title in the given
  // language and not by what a sheet is used for.
  apply(*wb, {create, create}, "es");
  EXPECT_EQ(wb->sheet_titles(), (std::vector<std::string>{"Data", "My rooms", "Aulas"}));
  xl::Sheet& rooms = *wb->find_sheet("Aulas");
  // Spanish where Spanish has a word, then English, then the key.
  EXPECT_EQ(rooms.value(1, 1), xl::Value{"Room ID"});
  // Columns follow the schema's order, so the heading of column 3 has no entry in either catalog
  // and shows the bare key.
  EXPECT_EQ(rooms.value(1, 2), xl::Value{"Nombre"});
  EXPECT_EQ(rooms.value(1, 3), xl::Value{"abbreviation"});
  EXPECT_EQ(rooms.frozen_at(), (xl::CellPos{2, 1}));

  // The vocabulary has no "fr" catalog, so the title comes from English.
  apply(*wb, {RawEdit{std::string(fixes::CREATE_SHEET), "lessons"}}, "fr");
  EXPECT_NE(wb->find_sheet("Lessons"), nullptr);
  // A title that differs only in letter case is the same title to a spreadsheet.
  auto other = data_book();
  // Creating "Aulas" beside "aulas" would clash, so the edit is dropped. This comparison ignores
  // case, unlike the exact match used to find the sheet of a cell or row edit.
  other->add_sheet("aulas");
  apply(*other, {create}, "es");
  EXPECT_EQ(other->sheet_titles(), (std::vector<std::string>{"Data", "aulas"}));
}

// Replacing an asset means deleting its rows wherever they stand and appending the new ones at the
// end, so rows of other assets move up but keep their order.
TEST(RawEdits, SetAssetReplacesOnlyThatAssetsRows) {
  namespace schema = core::excel_schema;
  auto wb = data_book();
  // A set_asset edit without rows means removal of the asset.
  const RawEdit remove_logo{std::string(fixes::SET_ASSET), "logo"};
  apply(*wb, {remove_logo});
  EXPECT_EQ(wb->find_sheet(schema::ASSETS_SHEET), nullptr);  // removing never creates the sheet

  xl::Sheet& assets = core::workbook_template::ensure_assets_sheet(*wb);
  // Rows of "logo" are mixed with others to catch a deletion that skips rows as they shift. " logo
  // " counts as the same asset because blanks around the name are ignored, while "Logo" is a
  // different one because case matters.
  const std::vector<std::tuple<const char*, std::int64_t, const char*>> rows = {
      {"logo", 0, "old header"}, {"seal", 0, "seal header"}, {" logo ", 1, "old chunk"},
      {"seal", 1, "seal chunk"},  {"Logo", 1, "not ours"},   {"logo", 2, "old chunk 2"}};
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // Row 1 holds the header, so the first entry goes to row 2 and the last of the six to row 7.
    const auto r = static_cast<std::uint32_t>(i + 2);
    assets.set_value(r, 1, xl::Value{std::get<0>(rows[i])});
    assets.set_value(r, 2, xl::Value{std::get<1>(rows[i])});
    assets.set_value(r, 3, xl::Value{std::get<2>(rows[i])});
  }
  wb->set_sheet_state(assets, xl::SheetState::Visible);  // a user showed it
  apply(*wb, {RawEdit{std::string(fixes::SET_ASSET), "logo", 0, 0,
                      fixes::AssetRows{{"logo", 0, "new header"}, {"logo", 1, "new chunk"}}}});
  // The sheet is looked up again after the batch, and writing the asset has hidden it once more.
  xl::Sheet& after = *wb->find_sheet(schema::ASSETS_SHEET);
  EXPECT_EQ(after.state(), xl::SheetState::Hidden);
  // Rows 2, 4 and 7 go, which leaves seal, seal and Logo in rows 2 to 4; the new rows land in 5
  // and 6.
  EXPECT_EQ(column_a(after), (std::vector<std::string>{"asset", "seal", "seal", "Logo", "logo", "logo"}));
  EXPECT_EQ(after.value(5, 3), xl::Value{"new header"});
  EXPECT_EQ(after.value(6, 2), xl::Value{std::int64_t{1}});

  apply(*wb, {remove_logo});
  EXPECT_EQ(column_a(after), (std::vector<std::string>{"asset", "seal", "seal", "Logo"}));
}

// A batch is all or nothing: an error in its last edit must leave no trace of the edits before it.
TEST(RawEdits, AFailingBatchLeavesTheWorkbookAsItWas) {
  struct Case {
    const char* name;
    RawEdit failing;
  };
  // Rows count from 1, an xlsx sheet ends at column 16384 and a cell holds at most 32767
  // characters, so 0, 20000 and 40000 all fall outside. The last case gives set_row a plain value
  // where it needs a RowCells list. These are errors, whereas an absent sheet or an unknown kind
  // is just skipped.
  const Case cases[] = {
      {"row 0", set_cell("Data", 0, 1, xl::Value{"x"})},
      {"column beyond the sheet", set_cell("Data", 1, 20000, xl::Value{"x"})},
      {"text too long for a cell", set_cell("Data", 1, 1, xl::Value{std::string(40000, 'a')})},
      {"a number that is not finite", set_cell("Data", 1, 1, xl::Value{std::nan("")})},
      {"a sheet key the schema lacks", RawEdit{std::string(fixes::CREATE_SHEET), "timetable"}},
      {"a set_row without cells", RawEdit{std::string(fixes::SET_ROW), "Data", 3, 0, xl::Value{"x"}}},
  };
  for (const auto& c : cases) {
    auto wb = data_book();
    // The bad edit comes last, after a cell change, a row deletion, a new sheet and a new assets
    // sheet, so there is something of each sort to leave undone.
    const std::vector<RawEdit> batch = {set_cell("Data", 1, 1, xl::Value{"changed"}), delete_row("Data", 2),
                                        RawEdit{std::string(fixes::CREATE_SHEET), "rooms"},
                                        RawEdit{std::string(fixes::SET_ASSET), "logo", 0, 0,
                                                fixes::AssetRows{{"logo", 0, "header"}}},
                                        c.failing};
    EXPECT_ANY_THROW(apply(*wb, batch)) << c.name;
    // Neither the rooms sheet nor the assets sheet may remain.
    EXPECT_EQ(wb->sheet_titles(), (std::vector<std::string>{"Data"})) << c.name;
    EXPECT_EQ(column_a(wb->sheet_at(0)),
              (std::vector<std::string>{"r1", "r2", "r3", "r4", "r5", "r6", "r7", "r8", "r9", "r10"}))
        << c.name;
    // The workbook goes on working.
    apply(*wb, {set_cell("Data", 1, 2, xl::Value{"after"})});
    // Saving and opening again shows that the failed batch left no damage that would surface only
    // in the written file.
    EXPECT_EQ(xl::Workbook::open_bytes(wb->save_to_bytes())->sheet_at(0).value(1, 2), xl::Value{"after"}) << c.name;
  }
}

}  // namespace workbook_fixes_test

// ---- audit fixes ---------------------------------------------------------------------------------

namespace workbook_fixes_test {

namespace at = core::audit_types;
namespace io = core::excel_io;
using workbook_fixture::I;
using workbook_fixture::S;

// The code, severity and message key are the same for every issue, so in these tests the edits
// depend on the place and the fix alone.
at::AuditIssue issue(std::optional<std::string> sheet, std::optional<std::int64_t> row,
                     std::optional<std::string> column, std::optional<at::Fix> fix,
                     at::Value current = nullptr) {
  at::AuditIssue out{"AUD-E05", std::string(at::ERROR), "audit.E05.type"};
  out.sheet = std::move(sheet);
  out.row = row;
  out.column = std::move(column);
  out.fix = std::move(fix);
  out.current_value = std::move(current);
  return out;
}

// The middle member stays empty; value carries what the kind needs, such as the suggested value,
// the list item to replace or the plan of a split.
at::Fix fix(std::string_view kind, at::Value value = nullptr) { return at::Fix{std::string(kind), {}, std::move(value)}; }

// A workbook as read, described by hand: a lessons sheet "Plan" and a teachers sheet "Staff"
// (columns as the template places them, last used column 9) and the settings "Settings" with
// the key in column 1 and the value in column 3.
io::LoadResult read_school() {
  io::LoadResult r{core::SchoolData{}, io::WorkbookSource{"plan.xlsx", "es"}};
  io::SheetSource lessons{"lessons", "Plan", {"es"}};
  for (const char* key : {"lesson_id", "section_id", "subject_id", "teacher_id", "weekly_periods", "block_length"})
    lessons.columns.insert(key, workbook_fixture::Book::column("lessons", key));
  lessons.columns.insert("notes", 9);
  lessons.last_column = 9;
  lessons.last_row = 40;
  // The ids L12_2 and L12_3 are taken, one before and one after L12, so a split of L12 must search
  // all rows and settle on L12_4.
  for (const auto& [number, id] : std::vector<std::pair<int, const char*>>{{6, "L12_2"}, {7, "L12"}, {8, "L12_3"}}) {
    io::RowSource row{number};
    row.raw.insert("lesson_id", S(id));
    row.raw.insert("section_id", S("1A"));
    row.raw.insert("weekly_periods", I(5));
    row.raw.insert("block_length", I(2));
    row.raw.insert("notes", S("kept"));
    lessons.rows.push_back(std::move(row));
  }
  io::SheetSource teachers{"teachers", "Staff", {"es"}};
  teachers.columns.insert("teacher_id", 1);
  teachers.columns.insert("subjects_taught", 9);
  io::RowSource teacher{4};
  // The list goes into the parsed values and not the raw cells, with "X" in it twice to test
  // replacement and the dropping of repeats.
  teacher.values.insert("subjects_taught", core::FieldValue{std::vector<std::string>{"A", "X", "B", "X"}});
  teachers.rows.push_back(std::move(teacher));
  io::SheetSource config{"config", "Settings", {"es"}};
  config.columns.insert("key", 1);
  config.columns.insert("value", 3);
  r.source.sheets.insert("lessons", std::move(lessons));
  r.source.sheets.insert("teachers", std::move(teachers));
  r.source.sheets.insert("config", std::move(config));
  return r;
}

// An issue can be carried out only if it has a fix and the kind is a known one; the two lists
// together are checked entry by entry.
TEST(AuditFixes, WhichFixesTheProgramCarriesOut) {
  EXPECT_FALSE(fixes::can_fix(issue("lessons", 7, "notes", std::nullopt)));
  EXPECT_FALSE(fixes::can_fix(issue("lessons", 7, "notes", fix("rewrite"))));
  for (const auto kind : fixes::BUTTON_FIXES) EXPECT_TRUE(fixes::can_fix(issue("lessons", 7, "notes", fix(kind))));
  for (const auto kind : fixes::VALUE_FIXES) EXPECT_TRUE(fixes::can_fix(issue("lessons", 7, "notes", fix(kind))));
}

// edits_for only computes: it takes the read result and returns edits, and where the place cannot
// be found it returns an empty list instead of throwing.
TEST(AuditFixes, EditsForEachKindOfFix) {
  const io::LoadResult r = read_school();
  const ExcelAliases& a = workbook_fixture::aliases();
  // Column numbers come from the fixture's template, so these cases follow a change in column
  // order; the bare 1, 2 and 9 below do not.
  const int weekly = workbook_fixture::Book::column("lessons", "weekly_periods");
  const int block = workbook_fixture::Book::column("lessons", "block_length");
  const auto cell = [](const char* sheet, int row, int column, xl::Value v) { return set_cell(sheet, row, column, std::move(v)); };
  struct Case {
    const char* what;
    at::AuditIssue issue;
    // What the user typed or picked, or null for a fix that needs no input.
    at::Value value;
    std::vector<RawEdit> edits;
  };
  // Typed text is trimmed, and becomes an integer only in a number column and only if all of it is
  // a whole number, so "007" gives 7 but "4.5" stays text. For id lists, A, X, B, X with X
  // replaced by B becomes A, B, B, B and then "A, B". The split plan [[4, 2], [1, 1]] holds pairs
  // of periods and block length: row 7 drops from 5 periods to 4 and keeps its blocks of 2, and
  // row 41 takes 1 period in a block of 1. With 0 in the first pair no row is added, and only the
  // block length changes.
  const Case cases[] = {
      {"a missing sheet, though the workbook lacks it", issue("rooms", std::nullopt, std::nullopt, fix(at::FIX_CREATE_SHEET)),
       nullptr, {RawEdit{std::string(fixes::CREATE_SHEET), "rooms"}}},
      {"a missing column: right of the last one, in the workbook's language",
       issue("lessons", 1, "room_id", fix(at::FIX_ADD_COLUMN)), nullptr,
       {RawEdit{std::string(fixes::ADD_COLUMN), "Plan", 1, 10, xl::Value{a.column_table("lessons").alias("room_id", "es")}}}},
      {"a column that is there already", issue("lessons", 1, "notes", fix(at::FIX_ADD_COLUMN)), nullptr, {}},
      {"a suggested value, whatever the user gives", issue("lessons", 7, "lesson_id", fix(at::FIX_SUGGEST, "L13")), "zz",
       {cell("Plan", 7, 1, S("L13"))}},
      {"an accepted number", issue("lessons", 7, "weekly_periods", fix(at::FIX_ACCEPT, 4)), nullptr,
       {cell("Plan", 7, weekly, I(4))}},
      {"a typed whole number in a number column", issue("lessons", 7, "weekly_periods", fix(at::FIX_EDIT)), " 42 ",
       {cell("Plan", 7, weekly, I(42))}},
      {"a plus sign", issue("lessons", 7, "weekly_periods", fix(at::FIX_EDIT)), "+7", {cell("Plan", 7, weekly, I(7))}},
      {"a minus sign", issue("lessons", 7, "weekly_periods", fix(at::FIX_EDIT)), "-3", {cell("Plan", 7, weekly, I(-3))}},
      {"leading zeros", issue("lessons", 7, "weekly_periods", fix(at::FIX_EDIT)), "007", {cell("Plan", 7, weekly, I(7))}},
      {"digits of another script", issue("lessons", 7, "weekly_periods", fix(at::FIX_EDIT)), "\u0664\u0662",
       {cell("Plan", 7, weekly, I(42))}},
      {"a decimal stays text", issue("lessons", 7, "weekly_periods", fix(at::FIX_EDIT)), "4.5", {cell("Plan", 7, weekly, S("4.5"))}},
      {"a unit stays text", issue("lessons", 7, "weekly_periods", fix(at::FIX_EDIT)), "42 kg", {cell("Plan", 7, weekly, S("42 kg"))}},
      {"empty text", issue("lessons", 7, "weekly_periods", fix(at::FIX_EDIT)), "", {cell("Plan", 7, weekly, S(""))}},
      {"a text column keeps text", issue("lessons", 7, "section_id", fix(at::FIX_CHOOSE)), " 42 ", {cell("Plan", 7, 2, S("42"))}},
      {"settings: into the value column, as text", issue("config", 12, "max_gaps_day", fix(at::FIX_EDIT)), " 42 ",
       {cell("Settings", 12, 3, S("42"))}},
      {"an id-list item replaced everywhere", issue("teachers", 4, "subjects_taught", fix(at::FIX_CHOOSE), "X"), "C",
       {cell("Staff", 4, 9, S("A, C, B"))}},
      {"an id-list item replaced by one already there", issue("teachers", 4, "subjects_taught", fix(at::FIX_CHOOSE), "X"), "B",
       {cell("Staff", 4, 9, S("A, B"))}},
      {"an item not in the list: repeats dropped", issue("teachers", 4, "subjects_taught", fix(at::FIX_EDIT), "Q"), "C",
       {cell("Staff", 4, 9, S("A, X, B"))}},
      {"no item for an id list", issue("teachers", 4, "subjects_taught", fix(at::FIX_CHOOSE), "X"), "", {}},
      {"a split: whole blocks stay, the rest goes below the last row with a free id",
       issue("lessons", 7, "weekly_periods", fix(at::FIX_SPLIT_ROWS, at::Value::parse("[[4, 2], [1, 1]]"))), nullptr,
       {cell("Plan", 7, weekly, I(4)),
        RawEdit{std::string(fixes::SET_ROW), "Plan", 41, 0,
                fixes::RowCells{{1, S("L12_4")}, {2, S("1A")}, {weekly, I(1)}, {block, I(1)}, {9, S("kept")}}}}},
      {"a split of a row shorter than one block", issue("lessons", 7, "weekly_periods", fix(at::FIX_SPLIT_ROWS, at::Value::parse("[[0, 2], [1, 1]]"))),
       nullptr, {cell("Plan", 7, block, I(1))}},
      {"no fix", issue("lessons", 7, "notes", std::nullopt), nullptr, {}},
      {"no sheet", issue(std::nullopt, 7, "notes", fix(at::FIX_EDIT)), "x", {}},
      {"a sheet the workbook lacks", issue("rooms", 2, "name", fix(at::FIX_EDIT)), "x", {}},
      {"no row", issue("lessons", std::nullopt, "notes", fix(at::FIX_EDIT)), "x", {}},
      {"a column the sheet lacks", issue("lessons", 7, "room_id", fix(at::FIX_EDIT)), "x", {}},
      {"a split of a row not read", issue("lessons", 9, "weekly_periods", fix(at::FIX_SPLIT_ROWS, at::Value::parse("[[4, 2], [1, 1]]"))), nullptr, {}},
      {"an unknown kind", issue("lessons", 7, "notes", fix("rewrite")), "x", {}},
  };
  // The comparison covers the order of the edits and the type of each value, so I(42) and S("42")
  // count as different.
  for (const auto& c : cases) EXPECT_EQ(fixes::edits_for(r, c.issue, c.value, a), c.edits) << c.what;
  // A plan that is not a list of pairs is an error in the fix itself and throws, unlike a place
  // that cannot be found.
  EXPECT_THROW(fixes::edits_for(r, issue("lessons", 7, "weekly_periods", fix(at::FIX_SPLIT_ROWS, 3)), nullptr, a),
               std::invalid_argument);
}

// Fixes applied to a real workbook, read again: the finding is gone and nothing else changed.
TEST(AuditFixes, AppliedEditsRepairTheWorkbookAsRead) {
  workbook_fixture::Book b("es");
  b.row("lessons", 2, {{"lesson_id", S("L1")}, {"section_id", S("1A")}, {"subject_id", S("MAT")},
                       {"teacher_id", S("T1")}, {"weekly_periods", I(5)}, {"block_length", I(2)}, {"is_split", S("No")}});
  b.row("lessons", 3, {{"lesson_id", S("L2")}, {"section_id", S("1A")}, {"subject_id", S("LEN")},
                       {"teacher_id", S("T1")}, {"weekly_periods", S("cinco")}, {"block_length", I(1)}, {"is_split", S("No")}});
  // With the sheet gone before loading, the read result reports rooms as missing, which the last
  // fix then has to clear.
  b.workbook().remove_sheet(b.sheet("rooms"));
  io::LoadResult r = b.load();
  const ExcelAliases& a = workbook_fixture::aliases();

  auto edits = fixes::edits_for(r, issue("lessons", 2, "weekly_periods", fix(at::FIX_SPLIT_ROWS, at::Value::parse("[[4, 2], [1, 1]]"))),
                                nullptr, a);
  // Each fix is computed from the newest result. The split adds row 4, and edits worked out from
  // an older reading could use outdated rows or ids.
  r = io::reinterpret(r, a, edits);
  edits = fixes::edits_for(r, issue("lessons", 3, "weekly_periods", fix(at::FIX_EDIT)), " 3 ", a);
  r = io::reinterpret(r, a, edits);
  r = io::reinterpret(r, a, fixes::edits_for(r, issue("rooms", std::nullopt, std::nullopt, fix(at::FIX_CREATE_SHEET)), nullptr, a));

  std::vector<std::tuple<std::string, std::int64_t, std::int64_t>> lessons;
  for (const auto& l : r.data.lessons) lessons.emplace_back(l->id, l->weekly_periods, l->block_length);
  // L1 had 5 periods in blocks of 2 and is now 4 and 2; its remainder L1_2 comes last because it
  // was written below L2. "cinco" has given way to the number 3.
  EXPECT_EQ(lessons, (std::vector<std::tuple<std::string, std::int64_t, std::int64_t>>{
                         {"L1", 4, 2}, {"L2", 3, 1}, {"L1_2", 1, 1}}));
  // The new row takes over the cells the split does not change, such as the subject.
  EXPECT_EQ(r.data.lessons[2]->subject_id, "MAT");
  EXPECT_EQ(r.source.sheets.at("lessons").rows.back().number, 4);
  EXPECT_TRUE(r.source.missing_sheets.empty());
  EXPECT_EQ(r.source.sheets.at("rooms").title, b.title("rooms"));
  // A row that still held an unreadable value, as row 3 did with "cinco", would show it here.
  for (const auto& row : r.source.sheets.at("lessons").rows) EXPECT_TRUE(row.problems.empty()) << row.number;
}

}  // namespace workbook_fixes_test
