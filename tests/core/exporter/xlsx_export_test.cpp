/*
 * Builds small timetable sheets in memory and checks the workbook model made from them, cell by
 * cell. The helpers give a fresh five-day sheet with four lessons and a break, which a test
 * changes through its pointer and hands to one stage: names, block texts, the entity sheet, the
 * master sheet or the whole book. Expected positions follow from that fixed layout, so a change to
 * the helper's days or rows moves the numbers in the tests. Only the last test writes files, into
 * a temporary directory.
 */
#include "core/exporter/xlsx_export.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

#include "core/base/text.hpp"
#include "core/exporter/colors.hpp"
#include "tests/support/support.hpp"

namespace xlsx_export_test {

namespace sh = core::exporter::sheets;
namespace xe = core::exporter::xlsx_export;

sh::Row period(std::string id) { return {id, "", "08:00", "08:45", false}; }
sh::Row pause(std::string id) { return {id, "", "09:00", "09:15", true}; }
// The short title is the first three letters, so "Maths" becomes "Mat"; the master sheet test
// relies on it.
sh::CellPart part(std::string title, std::optional<std::string> color = std::nullopt) {
  return {title, title.substr(0, 3), "Ana", "", std::move(color)};
}

// Five days; rows P1 P2 B P3 P4.
std::shared_ptr<sh::TimetableSheet> grade(std::string key) {
  auto s = std::make_shared<sh::TimetableSheet>(sh::TimetableSheet{
      sh::SheetKind::GRADE, key, key, sh::School{"School", "City", "2027", "", std::nullopt},
      {"mon", "tue", "wed", "thu", "fri"}, {period("P1"), period("P2"), pause("B"), period("P3"), period("P4")}});
  return s;
}

// A merge of one cell fails, and so does any pair that shares a cell; starting j after i compares
// each pair once.
void expect_sound_merges(const xe::SheetModel& sheet) {
  for (std::size_t i = 0; i < sheet.merges.size(); ++i) {
    const auto& a = sheet.merges[i];
    EXPECT_FALSE(a.first_row == a.last_row && a.first_col == a.last_col) << sheet.title;
    for (std::size_t j = i + 1; j < sheet.merges.size(); ++j) EXPECT_FALSE(a.intersects(sheet.merges[j])) << sheet.title;
  }
}

bool has_merge(const xe::SheetModel& sheet, xe::Range range) {
  return std::find(sheet.merges.begin(), sheet.merges.end(), range) != sheet.merges.end();
}

TEST(TimetableXlsxSheetName, CleansCutsAndNumbersTitles) {
  struct Case {
    std::vector<std::string> before;  // titles given first
    std::string wanted;
    std::string expected;
  };
  const std::string forty(40, 'x');
  // Titles are cut at 31 characters and a suffix must fit within them: 27 letters plus the four of
  // " (2)" make 31. With 30 letters and "'b" the cut leaves an apostrophe last, which is dropped
  // too, so 30 remain.
  const Case cases[] = {
      {{}, "7A: Math/Sci", "7A_ Math_Sci"},
      {{}, "", "_"},
      {{}, "   ", "_"},
      {{}, "''", "_"},
      {{}, " 'Quoted' ", "Quoted"},
      {{"Room 1"}, "Room 1", "Room 1 (2)"},
      {{"Room 1", "Room 1"}, "Room 1", "Room 1 (3)"},
      {{"Room 1"}, "ROOM 1", "ROOM 1 (2)"},
      {{"STRASSE"}, "straße", "straße (2)"},
      {{}, forty, std::string(31, 'x')},
      {{forty}, forty, std::string(27, 'x') + " (2)"},
      // mends: control characters, an apostrophe left at the end by the cut, a reserved title
      {{}, "a\tb\nc", "a_b_c"},
      {{}, std::string(30, 'a') + "'b", std::string(30, 'a')},
      {{}, "History", "History (2)"},
      {{}, "HISTORY", "HISTORY (2)"},
  };
  for (const auto& c : cases) {
    // sheet_name records each title it gives in this set, so the earlier titles must go through it
    // first and each case needs a set of its own.
    std::set<std::string> taken;
    for (const auto& b : c.before) xe::sheet_name(b, taken);
    EXPECT_EQ(xe::sheet_name(c.wanted, taken), c.expected) << c.wanted;
    // Taken titles are stored casefolded while the returned one keeps its case, which is how
    // "STRASSE" collides with "straße".
    EXPECT_TRUE(taken.count(core::text::casefold(c.expected))) << c.wanted;
  }
}

TEST(TimetableXlsxBlocks, TextsFillsAndPaper) {
  const sh::CellPart one{"Maths", "Mat", "", "Room 1", "#FF0000"};
  EXPECT_EQ(xe::_text({1, {one}}, false), "Maths\nRoom 1");
  // The short form drops the room but keeps the line break even when there is no teacher.
  EXPECT_EQ(xe::_text({1, {one}}, true), "Mat\n");
  const sh::CellPart a{"Eng (A)", "Eng (A)", "Bo", "", std::nullopt};
  const sh::CellPart b{"Sci (B)", "Sci (B)", "Zed", "Lab", std::nullopt};
  EXPECT_EQ(xe::_text({1, {a, b}}, false), "Eng (A) · Bo\nSci (B) · Zed · Lab");
  EXPECT_EQ(xe::_text({1, {a, b}}, true), "Eng (A) · Bo\nSci (B) · Zed");

  EXPECT_EQ(xe::_fill(std::nullopt), "E1E3E8");
  // A fill mixes 30% of the colour with 70% white: for 1F, 31 * 0.3 + 255 * 0.7 = 187.8, which
  // rounds to 188, or BC.
  EXPECT_EQ(xe::_fill("#FF0000"), "FFB2B2");
  EXPECT_EQ(xe::_fill("#1F77B4"), "BCD6E8");
  EXPECT_EQ(xe::_fill("#000000"), "B2B2B2");
  EXPECT_THROW(xe::_fill("#zz0000"), core::exporter::colors::ColorError);

  for (const auto& [paper, code] : std::vector<std::pair<std::string, int>>{{"letter", 1}, {"oficio", 14}, {"legal", 5}, {"a4", 9}}) {
    xe::SheetModel sheet;
    xe::_print_setup(sheet, {.paper = paper});
    ASSERT_TRUE(sheet.page);
    EXPECT_EQ(sheet.page->paper_code, code);
  }
  xe::SheetModel sheet;
  EXPECT_THROW(xe::_print_setup(sheet, {.paper = "b5"}), std::out_of_range);
}

TEST(TimetableXlsxEntitySheet, BreakBandsStayWholeAndLessonsFillOnlyTeachingRows) {
  auto s = grade("7A");
  s->cells.insert({"mon", "P1"}, sh::Cell{2, {part("Maths", "#FF0000")}});    // a double: rows 7-8
  s->cells.insert({"tue", "P2"}, sh::Cell{3, {part("Science", "#1F77B4")}});  // P2, the break, P3
  s->cells.insert({"wed", "B"}, sh::Cell{1, {part("Art")}});                   // on the break itself
  s->cells.insert({"sat", "P1"}, sh::Cell{1, {part("Club")}});                 // not a day of the sheet
  s->unavailable.insert({"thu", "P3"});
  s->closed.insert({"thu", "P3"}, "Assembly");
  s->closed.insert({"mon", "P1"}, "Hidden");
  s->pending = {{"Maths", 2}};
  xe::SheetModel sheet;
  xe::_entity_sheet(sheet, *s, {});
  expect_sound_merges(sheet);

  // Row 7 is the first period and column 2 is Monday, so the break, third in the list, is row 9
  // and Friday is column 6.
  EXPECT_TRUE(has_merge(sheet, {9, 2, 9, 6}));  // the break band B:F
  EXPECT_EQ(sheet.at(9, 2).text, "Break");
  EXPECT_TRUE(has_merge(sheet, {7, 2, 8, 2}));
  EXPECT_EQ(sheet.at(7, 2).text, "Maths\nAna");  // over the closed slot's reason
  EXPECT_EQ(sheet.at(7, 2).style.fill, "FFB2B2");
  // the triple keeps its text in P2 and its fill in P3, the break between them untouched
  EXPECT_EQ(sheet.at(8, 3).text, "Science\nAna");
  EXPECT_EQ(sheet.at(10, 3).style.fill, "BCD6E8");
  EXPECT_FALSE(sheet.at(10, 3).text.has_value());
  EXPECT_EQ(sheet.at(9, 3).style.fill, "F1F2F4");
  EXPECT_EQ(sheet.at(10, 5).text, "Assembly");
  EXPECT_EQ(sheet.at(10, 5).style.fill, "F1F2F4");
  for (const auto& [pos, cell] : sheet.cells)
    if (cell.text) {
      EXPECT_EQ(cell.text->find("Club"), std::string::npos);
    }
  EXPECT_EQ(sheet.at(13, 1).text, "Still to be placed: Maths (2)");
  EXPECT_EQ(sheet.print_area, (xe::Range{1, 1, 13, 6}));
  EXPECT_EQ(sheet.freeze, (std::pair{7, 2}));
  EXPECT_EQ(sheet.heights.at(7), 46);
  EXPECT_EQ(sheet.heights.at(9), 18);

  // Turning colour off removes the grey of breaks and closed slots as well as the lesson tints,
  // but must not change the merges.
  xe::SheetModel plain;
  xe::_entity_sheet(plain, *s, {.color = false});
  for (const auto& [pos, cell] : plain.cells) EXPECT_FALSE(cell.style.fill) << pos.first << "," << pos.second;
  EXPECT_EQ(plain.merges, sheet.merges);

  // An unknown day is skipped, as with "sat" above, but an unknown row such as P9 throws.
  auto bad = grade("7B");
  bad->cells.insert({"mon", "P9"}, sh::Cell{1, {part("Maths")}});
  xe::SheetModel failed;
  EXPECT_THROW(xe::_entity_sheet(failed, *bad, {}), std::out_of_range);
}

TEST(TimetableXlsxMaster, MergesOnlyOverItsDaysTeachingColumns) {
  auto first = grade("7A");
  first->cells.insert({"mon", "P1"}, sh::Cell{2, {part("Maths", "#FF0000")}});
  first->cells.insert({"tue", "P2"}, sh::Cell{2, {part("Science")}});  // P2 and the break: one column
  first->cells.insert({"tue", "P4"}, sh::Cell{1, {part("Art")}});
  auto second = grade("7B");
  // The master keeps to the four teaching periods of 7A, so P9 gets no column and the double from
  // P4 is cut at column 21.
  second->rows.push_back(period("P9"));
  second->cells.insert({"fri", "P4"}, sh::Cell{2, {part("Maths")}});  // runs into a row the master lacks
  second->cells.insert({"mon", "P9"}, sh::Cell{1, {part("Club")}});
  xe::SheetModel sheet;
  xe::_master_sheet(sheet, {first, second}, {});
  expect_sound_merges(sheet);
  // four teaching periods a day: Monday B:E, Friday R:U
  EXPECT_TRUE(has_merge(sheet, {4, 2, 4, 5}));
  EXPECT_TRUE(has_merge(sheet, {6, 2, 6, 3}));
  // Columns count teaching periods only: Tuesday P2 is 2 + 4 + 1 = 7. Its second row is the break,
  // which has no column, so nothing is left to merge.
  EXPECT_EQ(sheet.at(6, 7).text, "Sci\nAna");
  for (const auto& m : sheet.merges) EXPECT_NE(m.first_col, 7);
  EXPECT_EQ(sheet.at(7, 21).text, "Mat\nAna");
  for (const auto& m : sheet.merges) EXPECT_LE(m.last_col, 21);
  EXPECT_EQ(sheet.at(5, 6).number, 1);
  EXPECT_EQ(sheet.print_area, (xe::Range{1, 1, 7, 21}));
  EXPECT_EQ(sheet.at(6, 2).style.size, 8);

  xe::SheetModel empty;
  xe::_master_sheet(empty, {}, {});
  EXPECT_TRUE(empty.cells.empty());
  EXPECT_FALSE(empty.page);
}

TEST(TimetableXlsxWorkbook, OrderTitlesLinksAndEmptyInputs) {
  auto a = grade("Index");  // clashes with the index sheet's title
  auto room = std::make_shared<sh::TimetableSheet>(*grade("LAB"));
  room->kind = sh::SheetKind::ROOM;
  room->name = "Lab's annex";
  const auto book = xe::build({a}, {}, {room}, {});
  ASSERT_EQ(book.sheets.size(), 4u);
  EXPECT_EQ(book.sheets[2].title, "Index (2)");
  EXPECT_EQ(book.sheets[3].title, "Room Lab's annex");
  const auto& index = book.sheets[0];
  // The index lists the other sheets in book order from row 5. A link puts the sheet name in
  // single quotes and doubles an apostrophe inside it.
  EXPECT_EQ(index.cells.at({5, 1}).link, "'Master'!A1");
  EXPECT_EQ(index.cells.at({6, 1}).link, "'Index (2)'!A1");
  EXPECT_EQ(index.cells.at({7, 1}).link, "'Room Lab''s annex'!A1");
  EXPECT_EQ(index.cells.at({2, 1}).text, "School year 2027");
  EXPECT_FALSE(index.cells.count({3, 1}));
  EXPECT_EQ(book.title, "School");
  for (const auto& s : book.sheets) expect_sound_merges(s);

  const auto none = xe::build({}, {}, {}, {});
  ASSERT_EQ(none.sheets.size(), 2u);
  EXPECT_EQ(none.title, "");
  // With the last argument true the empty book still has one sheet, but no title at all where the
  // normal form has an empty one.
  const auto single_none = xe::build({}, {}, {}, {}, true);
  ASSERT_EQ(single_none.sheets.size(), 1u);
  EXPECT_FALSE(single_none.title);

  test_support::TempDir dir;
  // write returns the number of sheets; a missing folder is not created but makes it throw.
  EXPECT_EQ(xe::write({a}, {}, {room}, dir / "book.xlsx", {}), 4);
  EXPECT_EQ(xe::write({}, {}, {}, dir / "empty.xlsx", {}, true), 1);
  EXPECT_THROW(xe::write({a}, {}, {}, dir / "no" / "book.xlsx", {}), std::runtime_error);
}

}  // namespace xlsx_export_test
