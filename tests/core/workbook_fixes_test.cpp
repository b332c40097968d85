/*
 * Exercises apply_edits on small in-memory workbooks: cell, row, column, sheet and asset edits,
 * and batches that fail. A test builds a workbook with data_book, sends a list of RawEdit values
 * through apply with the shared vocabulary, and reads titles or cells back. Edits run in list
 * order against the state left by those before them, and a batch that throws must leave the
 * workbook unchanged.
 */
#include "core/workbook_fixes.hpp"

#include <gtest/gtest.h>

#include "core/excel_schema.hpp"
#include "core/template.hpp"
#include "core/xlsx/errors.hpp"

namespace {

namespace xl = core::xlsx;
namespace fixes = core::workbook_fixes;
using core::excel_aliases::ExcelAliases;
using fixes::AssetRow;
using fixes::RawEdit;
using Json = nlohmann::ordered_json;

// The Spanish catalog is incomplete, so one vocabulary covers a Spanish word ("Nombre"), the step
// back to English ("Room ID") and a heading that neither language has.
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
  auto wb = xl::Workbook::create();
  xl::Sheet& s = wb->add_sheet("Data");
  // Removing index 0 drops the sheet that create() supplied. It comes after add_sheet so that one
  // sheet always remains, and it makes "Data" the sheet at index 0.
  wb->remove_sheet(wb->sheet_at(0));
  for (std::uint32_t r = 1; r <= 10; ++r) s.set_value(r, 1, xl::Value{"r" + std::to_string(r)});
  return wb;
}

// Column A of every used row of a sheet, as text ("" for an empty cell), in row order up to the last row.
std::vector<std::string> column_a(xl::Sheet& s) {
  std::vector<std::string> out;
  for (std::uint32_t r = 1; r <= s.extent().last_row; ++r) {
    const xl::Value v = s.value(r, 1);
    // Numbers turn into "" as well, so use this only where column A holds text.
    out.push_back(std::holds_alternative<std::string>(v) ? std::get<std::string>(v) : "");
  }
  return out;
}

RawEdit set_cell(const char* sheet, int row, int column, xl::Value v) {
  return {std::string(fixes::SET_CELL), sheet, row, column, std::move(v)};
}
RawEdit delete_row(const char* sheet, int row) { return {std::string(fixes::DELETE_ROW), sheet, row}; }

void apply(xl::Workbook& wb, const std::vector<RawEdit>& edits, const char* language = "en") {
  fixes::apply_edits(wb, edits, language, vocabulary());
}

// Positions are resolved when an edit runs, so a deletion changes what later row numbers refer to.
TEST(RawEdits, RowsAreAddressedAsTheEarlierEditsLeftThem) {
  using V = std::vector<std::string>;
  struct Case {
    const char* name;
    std::vector<RawEdit> edits;
    V column_a;
  };
  // After row 3 is deleted, row 7 holds r8, so "3 then 7" removes r3 and r8; in the order "7 then
  // 3" nothing above row 7 has moved yet and r7 goes. A deletion past the end changes nothing,
  // while a write to row 12 stretches the sheet and leaves row 11 empty. Unmatched titles and
  // unknown kinds are skipped silently.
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
    auto wb = data_book();
    apply(*wb, c.edits);
    EXPECT_EQ(column_a(wb->sheet_at(0)), c.column_a) << c.name;
  }
}

TEST(RawEdits, RowAndColumnEditsTouchOnlyTheirCells) {
  auto wb = data_book();
  xl::Sheet& s = wb->sheet_at(0);
  s.set_value(12, 2, xl::Value{"keep"});
  // Column 1 appears twice and column 2 not at all, which checks both the order of writing and
  // that an unnamed cell is left alone.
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
  // The repeated edit must not add a second sheet or fail, so a batch may ask for the same sheet
  // more than once.
  apply(*wb, {create, create}, "es");
  EXPECT_EQ(wb->sheet_titles(), (std::vector<std::string>{"Data", "My rooms", "Aulas"}));
  xl::Sheet& rooms = *wb->find_sheet("Aulas");
  // Spanish where Spanish has a word, then English, then the key.
  EXPECT_EQ(rooms.value(1, 1), xl::Value{"Room ID"});
  EXPECT_EQ(rooms.value(1, 2), xl::Value{"Nombre"});
  EXPECT_EQ(rooms.value(1, 3), xl::Value{"abbreviation"});
  EXPECT_EQ(rooms.frozen_at(), (xl::CellPos{2, 1}));

  // For a language without a catalog, English supplies the title.
  apply(*wb, {RawEdit{std::string(fixes::CREATE_SHEET), "lessons"}}, "fr");
  EXPECT_NE(wb->find_sheet("Lessons"), nullptr);
  // A title that differs only in letter case is the same title to a spreadsheet.
  auto other = data_book();
  // The existing "aulas" blocks the new "Aulas", since titles are compared without regard to case
  // when a sheet is created.
  other->add_sheet("aulas");
  apply(*other, {create}, "es");
  EXPECT_EQ(other->sheet_titles(), (std::vector<std::string>{"Data", "aulas"}));
}

TEST(RawEdits, SetAssetReplacesOnlyThatAssetsRows) {
  namespace schema = core::excel_schema;
  auto wb = data_book();
  // With no rows given, the edit deletes the asset's rows and adds none.
  const RawEdit remove_logo{std::string(fixes::SET_ASSET), "logo"};
  apply(*wb, {remove_logo});
  EXPECT_EQ(wb->find_sheet(schema::ASSETS_SHEET), nullptr);  // removing never creates the sheet

  xl::Sheet& assets = core::workbook_template::ensure_assets_sheet(*wb);
  // The rows of "logo" are scattered, one with blanks around the name, which still counts as a
  // match; "Logo" differs in case and must survive.
  const std::vector<std::tuple<const char*, std::int64_t, const char*>> rows = {
      {"logo", 0, "old header"}, {"seal", 0, "seal header"}, {" logo ", 1, "old chunk"},
      {"seal", 1, "seal chunk"},  {"Logo", 1, "not ours"},   {"logo", 2, "old chunk 2"}};
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // Data begins in row 2, below the header.
    const auto r = static_cast<std::uint32_t>(i + 2);
    assets.set_value(r, 1, xl::Value{std::get<0>(rows[i])});
    assets.set_value(r, 2, xl::Value{std::get<1>(rows[i])});
    assets.set_value(r, 3, xl::Value{std::get<2>(rows[i])});
  }
  wb->set_sheet_state(assets, xl::SheetState::Visible);  // a user showed it
  apply(*wb, {RawEdit{std::string(fixes::SET_ASSET), "logo", 0, 0,
                      fixes::AssetRows{{"logo", 0, "new header"}, {"logo", 1, "new chunk"}}}});
  xl::Sheet& after = *wb->find_sheet(schema::ASSETS_SHEET);
  EXPECT_EQ(after.state(), xl::SheetState::Hidden);
  // Six data rows lose three and gain two: the survivors close up into rows 2 to 4 and the new
  // rows follow in 5 and 6.
  EXPECT_EQ(column_a(after), (std::vector<std::string>{"asset", "seal", "seal", "Logo", "logo", "logo"}));
  EXPECT_EQ(after.value(5, 3), xl::Value{"new header"});
  EXPECT_EQ(after.value(6, 2), xl::Value{std::int64_t{1}});

  apply(*wb, {remove_logo});
  EXPECT_EQ(column_a(after), (std::vector<std::string>{"asset", "seal", "seal", "Logo"}));
}

TEST(RawEdits, AFailingBatchLeavesTheWorkbookAsItWas) {
  struct Case {
    const char* name;
    RawEdit failing;
  };
  // Each entry is invalid for a different reason: a row below 1, a column past the xlsx limit of
  // 16384, text past 32767 characters, NaN, an unknown sheet key, and a set_row whose value is not
  // a list of cells.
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
    // Valid edits of several kinds run ahead of the failing one, so a batch applied only in part
    // would show in the titles or in column A.
    const std::vector<RawEdit> batch = {set_cell("Data", 1, 1, xl::Value{"changed"}), delete_row("Data", 2),
                                        RawEdit{std::string(fixes::CREATE_SHEET), "rooms"},
                                        RawEdit{std::string(fixes::SET_ASSET), "logo", 0, 0,
                                                fixes::AssetRows{{"logo", 0, "header"}}},
                                        c.failing};
    // Any exception type will do, because the cases need not fail in the same way.
    EXPECT_ANY_THROW(apply(*wb, batch)) << c.name;
    EXPECT_EQ(wb->sheet_titles(), (std::vector<std::string>{"Data"})) << c.name;
    EXPECT_EQ(column_a(wb->sheet_at(0)),
              (std::vector<std::string>{"r1", "r2", "r3", "r4", "r5", "r6", "r7", "r8", "r9", "r10"}))
        << c.name;
    // The workbook goes on working.
    apply(*wb, {set_cell("Data", 1, 2, xl::Value{"after"})});
    // The round trip through bytes checks that the workbook can still be saved and read after the
    // failure, not just changed in memory.
    EXPECT_EQ(xl::Workbook::open_bytes(wb->save_to_bytes())->sheet_at(0).value(1, 2), xl::Value{"after"}) << c.name;
  }
}

}  // namespace
