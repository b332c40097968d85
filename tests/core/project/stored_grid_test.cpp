// The hidden timetable sheet as another program may leave it, through the whole road of a
// document: opened, edited elsewhere, saved twice and opened again. Every row the sheet held is
// still in it, or the opening was refused naming the sheet and what it could not read.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/base/logging.hpp"
#include "core/base/text.hpp"
#include "core/project/project.hpp"
#include "core/school/excel_schema.hpp"
#include "core/workbook/excel_io.hpp"
#include "core/workbook/excel_values.hpp"
#include "core/xlsx/workbook.hpp"
#include "tests/core/project_fixture.hpp"
#include "tests/support/support.hpp"

namespace core::project {
namespace stored_grid_test {

namespace fs = std::filesystem;
namespace schema = core::excel_schema;
using test_support::TempDir;
using Rows = std::vector<std::vector<std::string>>;  // the sheet from row 1, "" an empty cell

// The school of the project tests (L1#1, L1#2, L2#1 on mon/tue, P1-P3, room R1) with its hidden
// timetable sheet replaced by `rows`.
fs::path school_with_sheet(const fs::path& path, const Rows& rows) {
  // The fixture first writes a whole school with three placements, so the workbook already has a
  // timetable sheet. The lookup below dereferences the sheet without a check and relies on that.
  project_fixture::write_school(path, {{"L1#1", "mon", "P1", "R1"}, {"L1#2", "tue", "P1", "R1"}, {"L2#1", "mon", "P2", "R1"}});
  auto book = xlsx::Workbook::open(path);
  xlsx::Sheet& sheet = *book->find_sheet(schema::GRID_SHEET);
  // Rows go from the last one up, so deleting one cannot change the numbers of those still to go.
  // The counter is unsigned and stops at 0 because the sheet's rows count from 1.
  for (std::uint32_t r = sheet.extent().last_row; r >= 1; --r) sheet.delete_row(r);
  // The vectors count from 0 and the sheet from 1, hence the + 1 on both. An empty string writes
  // no cell: {"", "tue", "P2", "R1"} leaves column 1 blank and puts "tue" in column 2. Everything
  // is written as text, "true" included.
  for (std::uint32_t r = 0; r < rows.size(); ++r)
    for (std::uint32_t c = 0; c < rows[r].size(); ++c)
      if (!rows[r][c].empty()) sheet.set_value(r + 1, c + 1, xlsx::Value{rows[r][c]});
  book->save(path);
  return path;
}

// Letter case is folded away before cells are compared, so a block written as L2#1 is compared as
// l2#1. Expected values in the tests must be given in lower case.
std::string folded(const xlsx::Value& v) { return text::casefold(excel_values::parse_text(v)); }

// Each row of the sheet as its cells by header name (the header is the row naming block_id), the
// header row left out; cells that are empty are not listed.
std::vector<std::map<std::string, std::string>> sheet_rows(const fs::path& path) {
  auto book = xlsx::Workbook::open(path);
  xlsx::Sheet& sheet = *book->find_sheet(schema::GRID_SHEET);
  // 0 means no header has been found yet. The first row naming block_id wins; a second header
  // further down is then listed like any other row.
  std::uint32_t header = 0;
  for (const std::uint32_t r : sheet.used_rows())
    for (const xlsx::Cell& c : sheet.row_cells(r))
      if (!header && excel_io::grid_header_name(c.value) == "block_id") header = r;
  std::map<std::uint32_t, std::string> names;
  for (const xlsx::Cell& c : sheet.row_cells(header)) names[c.column] = excel_io::grid_header_name(c.value);
  std::vector<std::map<std::string, std::string>> out;
  for (const std::uint32_t r : sheet.used_rows()) {
    // Only the header itself is skipped. A title above it counts as a row too: "Stored timetable"
    // in column 1 becomes block_id=stored timetable, so the saves must keep it as well.
    if (r == header) continue;
    std::map<std::string, std::string> row;
    // A value in a column for which the header row has no cell is kept under its column number,
    // such as #6, so its loss would still be noticed.
    for (const xlsx::Cell& c : sheet.row_cells(r))
      if (!xlsx::is_empty_value(c.value)) row[names.count(c.column) ? names[c.column] : "#" + std::to_string(c.column)] = folded(c.value);
    if (!row.empty()) out.push_back(std::move(row));
  }
  return out;
}

// The rows of `before` that no row of `after` holds (each of `after` answering for one).
std::vector<std::map<std::string, std::string>> missing_rows(const std::vector<std::map<std::string, std::string>>& before,
                                                             std::vector<std::map<std::string, std::string>> after) {
  std::vector<std::map<std::string, std::string>> missing;
  for (const auto& row : before) {
    // A row matches when the other has at least its cells with equal values. Extra cells on the
    // other side are allowed, so a row that gained pinned=false still answers for one without it,
    // while a changed or lost cell does not.
    const auto holds = [&](const std::map<std::string, std::string>& other) {
      return std::all_of(row.begin(), row.end(), [&](const auto& cell) {
        const auto it = other.find(cell.first);
        return it != other.end() && it->second == cell.second;
      });
    };
    const auto found = std::find_if(after.begin(), after.end(), holds);
    // A matched row is removed from the copy of `after`, so two equal rows before need two after;
    // a single one would leave the second reported as missing.
    if (found == after.end()) missing.push_back(row);
    else after.erase(found);
  }
  return missing;
}

// No rows give an empty string, so comparing the result with "" both checks that nothing is
// missing and prints the missing rows when something is.
std::string shown(const std::vector<std::map<std::string, std::string>>& rows) {
  std::string out;
  for (const auto& row : rows) {
    out += "{";
    for (const auto& [k, v] : row) out += k + "=" + v + " ";
    out += "} ";
  }
  return out;
}

// The cases below change this header by position: 0 is block_id, 2 start_period_id, 3 room_id, 5
// pinned and 7 displaced. Reordering it means changing those indexes too.
const std::vector<std::string> HEADER{"block_id", "day", "start_period_id", "room_id", "aux_room_id", "pinned", "origin", "displaced"};
// These rows stop after room_id, so the cells under aux_room_id and the flags stay empty.
const std::vector<std::string> R1{"L1#1", "mon", "P1", "R1"}, R2{"L1#2", "tue", "P1", "R1"}, R3{"L2#1", "mon", "P2", "R1"};

// A case with `refused` set uses neither `placed` nor `finding`, as the test moves on after the
// refusal. The fields are filled by position, so a new one belongs at the end.
struct Case {
  const char* name;
  Rows rows;
  std::size_t placed = 3;         // placements the opening reads (those set aside among them)
  const char* finding = nullptr;  // the import check's finding, with its text's key
  const char* finding_key = nullptr;
  const char* refused = nullptr;  // the opening's refusal
  const char* named = nullptr;    // what the refusal names (its "columns" or "first" row)
};

TEST(StoredGridSheet, EveryRowStaysThroughEditsAndSavesOrTheOpeningSaysWhy) {
  logging::set_stderr_enabled(false);
  std::vector<std::string> day_first = HEADER;
  std::swap(day_first[0], day_first[1]);
  const auto swapped = [](std::vector<std::string> row) {
    std::swap(row[0], row[1]);
    return row;
  };
  std::vector<std::string> pins = HEADER;
  pins[5] = "PİNNED";
  std::vector<std::string> noted = HEADER;
  noted.push_back("note");
  const auto renamed = [](std::size_t at, const char* name) {
    std::vector<std::string> header = HEADER;
    header[at] = name;
    return header;
  };
  // This row has values under room_id, pinned and displaced, so renaming one of those headers
  // leaves data below a name that is not known. The older sheet lacks the two flag columns
  // altogether and is accepted.
  const std::vector<std::string> pinned{"L1#1", "mon", "P1", "R1", "", "true", "manual", "true"};
  const std::vector<std::string> without_flags{"block_id", "day", "start_period_id", "room_id", "aux_room_id", "origin"};
  std::vector<std::string> without_c = HEADER;
  // The rows of this case leave out the period as well, so their rooms still stand under room_id.
  without_c.erase(without_c.begin() + 2);
  // `placed` shows which faulty rows still become placements. With three good rows, a fourth on
  // "sun" gives 4, but one on "Funday" or without a block gives 3. The P99 and GONE rows replace a
  // good one and still count, so the total stays 3.
  const std::vector<Case> cases{
      {"as written", {HEADER, R1, R2, R3}},
      {"a title row above the header", {{"Stored timetable"}, HEADER, R1, R2, R3}, 3, "AUD-W24", "audit.W24.incomplete"},
      {"sorted with the header among the rows", {R1, R2, HEADER, R3}},
      {"columns in another order", {day_first, swapped(R1), swapped(R2), swapped(R3)}},
      {"pins under a capital dotted I", {pins, {"L1#1", "mon", "P1", "R1", "", "true"}, R2, R3}},
      {"a column of the user's", {noted, {"L1#1", "mon", "P1", "R1", "", "", "", "", "first"}, R2,
                                  {"L2#1", "mon", "P2", "R1", "", "", "", "", "third"}, {"", "", "", "", "", "", "", "", "alone"}}},
      {"a day the school does not have", {HEADER, R1, R2, R3, {"L1#1", "sun", "P1", "R1"}}, 4, "AUD-W24", "audit.W24.day"},
      {"a day that is no day", {HEADER, R1, R2, R3, {"L1#2", "Funday", "P1", "R1"}}, 3, "AUD-W24", "audit.W24.day"},
      {"a period the school does not have", {HEADER, R1, {"L1#2", "tue", "P99", "R1"}, R3}, 3, "AUD-W24", "audit.W24.period"},
      {"a block of no class", {HEADER, R1, R2, R3, {"L9#1", "tue", "P3", "R1"}}, 4, "AUD-W24", "audit.W24.block"},
      {"a block beyond its class's", {HEADER, R1, R2, R3, {"L2#2", "tue", "P3", "R1"}}, 4, "AUD-W24", "audit.W24.block"},
      {"a room the school does not have", {HEADER, R1, {"L1#2", "tue", "P1", "GONE"}, R3}, 3, "AUD-W23", "audit.W23.message"},
      {"a row without a block", {HEADER, R1, R2, R3, {"", "tue", "P2", "R1"}}, 3, "AUD-W24", "audit.W24.incomplete"},
      {"a header renamed", {{"block_id", "weekday", "start_period_id", "room_id"}, R1, R2, R3}, 0, nullptr, nullptr,
       "error.grid_header_missing", "day"},
      {"a header spelt apart", {{"Block ID", "day", "start_period_id", "room_id"}, R1, R2, R3}, 0, nullptr, nullptr,
       "error.grid_header_missing", "block_id"},
      {"a column deleted", {without_c, {"L1#1", "mon", "R1"}, {"L1#2", "tue", "R1"}}, 0, nullptr, nullptr,
       "error.grid_header_missing", "start_period_id"},
      {"pinned renamed", {renamed(5, "pinned?"), pinned, R2, R3}, 0, nullptr, nullptr, "error.grid_header_missing", "pinned"},
      {"room_id renamed", {renamed(3, "room"), pinned, R2, R3}, 0, nullptr, nullptr, "error.grid_header_missing", "room_id"},
      {"pinned's name cleared", {renamed(5, ""), pinned, R2, R3}, 0, nullptr, nullptr, "error.grid_header_missing",
       "pinned"},
      {"displaced renamed", {renamed(7, "displaced?"), pinned, R2, R3}, 0, nullptr, nullptr, "error.grid_header_missing",
       "displaced"},
      {"an older sheet without the flags", {without_flags, R1, R2, R3}},
      {"the header twice", {HEADER, R1, R2, HEADER, R3}, 0, nullptr, nullptr, "error.grid_header_repeated", "1"},
      {"a column named twice", {{"block_id", "day", "start_period_id", "room_id", "Day"}, R1}, 0, nullptr, nullptr,
       "error.grid_column_repeated", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const fs::path path = school_with_sheet(dir / "school.pelantro.xlsx", c.rows);
    // Both the rows and the raw bytes are taken before the project opens the file, as the state
    // that the saves or the refusal are measured against.
    const auto before = sheet_rows(path);
    const std::string bytes = test_support::read_file(path);
    Project p;
    if (c.refused) {
      try {
        p.open(path);
        // This records the failure without leaving the test, so the remaining cases still run.
        ADD_FAILURE() << "opened";
      } catch (const excel_io::WorkbookError& e) {
        EXPECT_EQ(e.message_key, c.refused);
        EXPECT_EQ(e.params.find("sheet")->as_text(), schema::GRID_SHEET);
        // A missing header is named in "columns" as text, a repeated header row in "first" as a
        // number. Each is compared only if the refusal carries it.
        if (c.named && e.params.find("columns")) {
          EXPECT_EQ(e.params.find("columns")->as_text(), c.named);
        }
        if (c.named && e.params.find("first") && e.params.find("first")->is_int()) {
          EXPECT_EQ(std::to_string(e.params.find("first")->as_int()), c.named);
        }
      }
      EXPECT_EQ(test_support::read_file(path), bytes) << "a refusal changes nothing";
      continue;
    }
    p.open(path);
    EXPECT_EQ(p.data()->placements.size(), c.placed);
    ASSERT_TRUE(p.report());
    if (c.finding) {
      const auto found = p.report()->with_code(c.finding);
      ASSERT_EQ(found.size(), 1u);
      EXPECT_EQ(found[0].message_key, c.finding_key);
    }
    // AUD-W24 may appear only where the case expects it. The GONE room expects AUD-W23, so an
    // AUD-W24 beside it fails.
    EXPECT_TRUE(p.report()->with_code("AUD-W24").empty() || (c.finding && std::string(c.finding) == "AUD-W24"));

    // Edited elsewhere, saved; edited again, saved again.
    const auto name = [&](const char* text) {
      // The sheet is looked up at each call, so the second edit uses the result held after the
      // first save.
      const auto& teachers = p.result()->source.sheets.at("teachers");
      return workbook_fixes::RawEdit{std::string(workbook_fixes::SET_CELL), teachers.title, 2,
                                     teachers.columns.at("name"), xlsx::Value{std::string(text)}};
    };
    ASSERT_TRUE(p.apply_data_edit({name("Ana María")}));
    p.save();
    // A different name makes this a real change again, so the second save has something new to
    // write.
    ASSERT_TRUE(p.apply_data_edit({name("Ana Sofía")}));
    p.save();

    EXPECT_EQ(shown(missing_rows(before, sheet_rows(path))), "") << "rows left out by the saves";
    // A new project knows only what the file holds. The same count and a single finding show that
    // the faulty row was neither dropped nor doubled.
    Project reopened;
    reopened.open(path);
    EXPECT_EQ(reopened.data()->placements.size(), c.placed);
    if (c.finding) {
      EXPECT_EQ(reopened.report()->with_code(c.finding).size(), 1u);
    }
  }
}

// A column the user added beside the timetable's keeps its header and values in their cells, and
// a value follows its row's block when the timetable changes under it.
TEST(StoredGridSheet, AColumnOfTheUsersKeepsItsCells) {
  logging::set_stderr_enabled(false);
  TempDir dir;
  std::vector<std::string> noted = HEADER;
  // The eight timetable columns are followed by this one, so the note is column 9 in the checks at
  // the end.
  noted.push_back("note");
  const fs::path path = school_with_sheet(
      dir / "school.pelantro.xlsx",
      {noted, {"L1#1", "mon", "P1", "R1", "", "false", "solver", "false", "first"},
       {"L1#2", "tue", "P1", "R1", "", "false", "solver", "false"},
       {"L2#1", "mon", "P2", "R1", "", "false", "solver", "false", "third"}});
  Project p;
  p.open(path);
  const auto& teachers = p.result()->source.sheets.at("teachers");
  ASSERT_TRUE(p.apply_data_edit({workbook_fixes::RawEdit{std::string(workbook_fixes::SET_CELL), teachers.title, 2,
                                                         teachers.columns.at("name"), xlsx::Value{std::string("Zed")}}}));
  p.save();
  // The second save has no edit before it and must leave the note's cells in place too.
  p.save();
  auto book = xlsx::Workbook::open(path);
  xlsx::Sheet& sheet = *book->find_sheet(schema::GRID_SHEET);
  EXPECT_EQ(folded(sheet.value(1, 9)), "note");
  EXPECT_EQ(folded(sheet.value(2, 9)), "first");
  // The row of L1#2 was given no note, so its cell must stay empty rather than take a neighbour's
  // value.
  EXPECT_EQ(folded(sheet.value(3, 9)), "");
  EXPECT_EQ(folded(sheet.value(4, 9)), "third");
  // This ties "third" to its block: row 4 must still be the row of L2#1.
  EXPECT_EQ(folded(sheet.value(4, 1)), "l2#1");
}

}  // namespace stored_grid_test
}  // namespace core::project
