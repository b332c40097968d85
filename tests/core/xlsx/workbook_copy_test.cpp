// Copies of a workbook share the sheets they read until one of them changes a sheet: what one copy
// writes never shows in another, whatever the order of the edits and whichever thread makes them.
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "core/xlsx/workbook.hpp"

namespace workbook_copy_test {

namespace xl = core::xlsx;

constexpr std::uint32_t ROWS = 300;

// A workbook whose first sheet holds ROWS rows of a number, a text and a flag (row 5 empty but
// styled, so a row without values is among them) and a second, small sheet.
std::string workbook_bytes() {
  auto made = xl::Workbook::create();
  xl::Sheet& data = made->sheet_at(0);
  for (std::uint32_t row = 1; row <= ROWS; ++row) {
    if (row == 5) continue;
    data.set_value(row, 1, xl::Value{std::int64_t{row}});
    data.set_value(row, 2, xl::Value{"text <" + std::to_string(row) + "> & more"});
    data.set_value(row, 4, xl::Value{row % 2 == 0});
  }
  xl::StyleChange bold;
  bold.font = xl::Font{};
  bold.font->bold = true;
  data.set_style(5, 3, bold);
  made->add_sheet("Notes").set_value(1, 1, xl::Value{std::string("note")});
  return made->save_to_bytes();
}

std::string text_of(const xl::Value& v) {
  if (const auto* s = std::get_if<std::string>(&v)) return "'" + *s;
  if (const auto* i = std::get_if<std::int64_t>(&v)) return std::to_string(*i);
  if (const auto* d = std::get_if<double>(&v)) return xl::number_text(*d);
  if (const auto* b = std::get_if<bool>(&v)) return *b ? "TRUE" : "FALSE";
  return xl::is_empty_value(v) ? "empty" : "other";
}

// Every cell of every sheet, as text: through each way of reading cells.
std::vector<std::string> reading(xl::Workbook& book) {
  std::vector<std::string> out;
  const auto put = [&out](const xl::Cell& c) {
    out.push_back(xl::cell_reference(c.row, c.column) + " s" + std::to_string(c.style) + " " + text_of(c.value));
  };
  for (std::size_t i = 0; i < book.sheet_count(); ++i) {
    xl::Sheet& sheet = book.sheet_at(i);
    const xl::Extent extent = sheet.extent();
    out.push_back(sheet.title() + " " + std::to_string(extent.last_row) + "x" + std::to_string(extent.last_column));
    sheet.for_each_cell(put);
    for (const std::uint32_t row : sheet.used_rows())
      for (const xl::Cell& c : sheet.row_cells(row))
        if (const auto again = sheet.cell(row, c.column)) put(*again);
  }
  return out;
}

// A workbook opened from bytes with all its cells read (its sheets scanned).
std::unique_ptr<xl::Workbook> opened(const std::string& bytes) {
  auto book = xl::Workbook::open_bytes(bytes);
  reading(*book);
  return book;
}

// The edits one side makes: a value replaced, a cell added to a row and to a new row, a cell
// cleared, a cell written in the row without values.
void edit(xl::Workbook& book, const std::string& mark) {
  xl::Sheet& data = book.sheet_at(0);
  data.set_value(2, 2, xl::Value{mark});
  data.set_value(3, 7, xl::Value{std::int64_t{7}});
  data.set_value(ROWS + 2, 1, xl::Value{mark + " below"});
  data.clear(4, 1);
  data.set_value(5, 1, xl::Value{2.5});
}

// A copy shares the sheets' text and cells with the workbook it copies, and keeps sharing them
// while cells are written; each side reads and saves only its own edits, and both read back as
// they read in memory.
TEST(XlsxWorkbookCopy, SharesTheSheetsAndKeepsEachSidesWritesApart) {
  const std::string bytes = workbook_bytes();
  auto original = opened(bytes);
  const std::vector<std::string> before = reading(*original);
  const std::string saved_before = original->save_to_bytes();

  auto copy = original->copy();
  EXPECT_TRUE(copy->sheet_at(0).shares_storage_with(original->sheet_at(0)));
  EXPECT_FALSE(copy->sheet_at(0).shares_storage_with(copy->sheet_at(1)));

  edit(*copy, "copy");
  EXPECT_TRUE(copy->sheet_at(0).shares_storage_with(original->sheet_at(0)));
  EXPECT_EQ(reading(*original), before);
  EXPECT_EQ(original->save_to_bytes(), saved_before);
  const std::vector<std::string> copy_read = reading(*copy);
  EXPECT_NE(copy_read, before);
  const std::string copy_saved = copy->save_to_bytes();
  EXPECT_EQ(reading(*xl::Workbook::open_bytes(copy_saved)), copy_read);
  EXPECT_EQ(copy->sheet_at(0).value(2, 2), xl::Value{std::string("copy")});
  EXPECT_EQ(copy->sheet_at(0).value(4, 1), xl::Value{});

  // The other way round: the original written after the copy, and a copy of the copy.
  auto second = copy->copy();
  edit(*original, "original");
  EXPECT_EQ(reading(*copy), copy_read);
  EXPECT_EQ(reading(*second), copy_read);
  EXPECT_EQ(copy->save_to_bytes(), copy_saved);
  EXPECT_EQ(original->sheet_at(0).value(2, 2), xl::Value{std::string("original")});
  EXPECT_EQ(original->sheet_at(0).value(3, 2), xl::Value{std::string("text <3> & more")});

  // Written the same way, both save the same bytes; the shared text outlives the workbook read.
  edit(*second, "original");
  original.reset();
  auto fresh = opened(bytes);
  edit(*fresh, "original");
  EXPECT_EQ(second->save_to_bytes(), fresh->save_to_bytes());
}

// An edit that builds a sheet's XML tree from its text (deleting a row) takes the text only when
// no copy shares it: the other side keeps reading and saving it, on either side.
TEST(XlsxWorkbookCopy, BuildingTheTreeLeavesTheOtherSideItsText) {
  const std::string bytes = workbook_bytes();
  for (const bool edit_original : {false, true}) {
    SCOPED_TRACE(edit_original ? "the original edited" : "the copy edited");
    auto original = opened(bytes);
    original->sheet_at(0).set_value(1, 2, xl::Value{std::string("written before the copy")});
    auto copy = original->copy();
    xl::Workbook& edited = edit_original ? *original : *copy;
    xl::Workbook& kept = edit_original ? *copy : *original;
    const std::vector<std::string> kept_read = reading(kept);
    const std::string kept_saved = kept.save_to_bytes();

    edited.sheet_at(0).delete_row(3);
    EXPECT_FALSE(edited.sheet_at(0).shares_storage_with(kept.sheet_at(0)));
    EXPECT_EQ(edited.sheet_at(0).value(3, 2), xl::Value{std::string("text <4> & more")});
    EXPECT_EQ(edited.sheet_at(0).value(1, 2), xl::Value{std::string("written before the copy")});
    EXPECT_EQ(reading(kept), kept_read);
    EXPECT_EQ(kept.save_to_bytes(), kept_saved);
  }
  // Without a copy the text is handed to the tree; the workbook reads as before.
  auto alone = opened(bytes);
  alone->sheet_at(0).delete_row(ROWS + 1);
  EXPECT_EQ(reading(*alone), reading(*opened(bytes)));
}

// The parsed parts (the workbook's, the formats, the relationships, a sheet held as an XML tree)
// are shared by a copy until a side changes them: the side that changes them saves as a workbook
// never copied, and the other saves as before, whichever side holds the sheet's tree.
TEST(XlsxWorkbookCopy, ParsedPartsChangeOnOneSideOnly) {
  const std::string bytes = workbook_bytes();
  const auto before_copy = [](xl::Workbook& book) {
    book.sheet_at(1).delete_row(1);  // the tree of the second sheet is built
    book.sheet_at(0).set_value(1, 2, xl::Value{std::string("written before")});
  };
  const auto after_copy = [](xl::Workbook& book) {
    book.sheet_at(1).set_value(3, 3, xl::Value{std::string("into the tree")});
    book.sheet_at(1).delete_row(2);
    xl::StyleChange bold;
    bold.font = xl::Font{};
    bold.font->bold = true;
    book.sheet_at(1).set_style(1, 1, bold);
    book.add_sheet("Third").set_value(1, 1, xl::Value{true});
    book.set_active_sheet(2);
    book.set_defined_name({"pn_mark", "Third!$A$1", std::nullopt, false});
  };
  for (const bool edit_original : {false, true}) {
    SCOPED_TRACE(edit_original ? "the original edited" : "the copy edited");
    auto original = opened(bytes);
    before_copy(*original);
    auto copy = original->copy();
    xl::Workbook& edited = edit_original ? *original : *copy;
    xl::Workbook& kept = edit_original ? *copy : *original;
    // What the kept side should read and save, found without reading it (which would give its
    // sheet a tree of its own before the other side changes the one it holds).
    auto unedited = opened(bytes);
    before_copy(*unedited);
    const std::vector<std::string> kept_read = reading(*unedited);
    const std::string kept_saved = unedited->save_to_bytes();

    after_copy(edited);
    auto alone = opened(bytes);
    before_copy(*alone);
    after_copy(*alone);
    EXPECT_EQ(edited.save_to_bytes(), alone->save_to_bytes());
    EXPECT_EQ(reading(edited), reading(*alone));
    EXPECT_EQ(kept.save_to_bytes(), kept_saved);
    EXPECT_EQ(reading(kept), kept_read);
    EXPECT_EQ(kept.sheet_count(), 2u);
    EXPECT_TRUE(kept.defined_names().empty());
    EXPECT_EQ(kept.active_sheet_index(), 0u);
  }
}

// Making a read sheet of a copy the selected one parses the text the sheet read, not the file's
// part again: the copy saves as a workbook that selects the sheet without having read it, and the
// workbook it was copied from stays as it was. So too after the sheet let go of its text.
TEST(XlsxWorkbookCopy, SelectingAReadSheetSavesAsSelectingItUnread) {
  const std::string bytes = workbook_bytes();
  for (const bool released : {false, true}) {
    SCOPED_TRACE(released ? "text let go" : "text kept");
    auto original = opened(bytes);
    if (released)
      for (std::size_t i = 0; i < original->sheet_count(); ++i) original->sheet_at(i).release_text();
    ASSERT_TRUE(original->sheet_at(1).holds_read_cells());
    const std::string original_saved = original->save_to_bytes();
    auto copy = original->copy();
    copy->set_active_sheet(1);

    auto unread = xl::Workbook::open_bytes(bytes);
    unread->set_active_sheet(1);
    const std::string expected = unread->save_to_bytes();
    EXPECT_NE(expected, bytes);
    EXPECT_EQ(copy->save_to_bytes(), expected);
    EXPECT_EQ(reading(*copy), reading(*unread));
    EXPECT_EQ(xl::Workbook::open_bytes(copy->save_to_bytes())->active_sheet_index(), 1u);
    EXPECT_EQ(original->save_to_bytes(), original_saved);
    EXPECT_EQ(original->active_sheet_index(), 0u);
  }
}

// Copies used at once from two threads: one writes and saves its copy while the other reads the
// workbook it was copied from (and saves it once the first is done: saving reads the local time
// zone through the C library, whose lock the thread checker does not see); each ends as it would
// alone.
TEST(XlsxWorkbookCopy, CopiesAreUsedFromTwoThreadsAtOnce) {
  const std::string bytes = workbook_bytes();
  std::string expected_written;
  {
    auto alone = opened(bytes);
    for (std::uint32_t row = 1; row <= ROWS; row += 3) alone->sheet_at(0).set_value(row, 2, xl::Value{row * 2.5});
    expected_written = alone->save_to_bytes();
  }
  auto original = opened(bytes);
  const std::vector<std::string> before = reading(*original);
  const std::string saved_before = original->save_to_bytes();
  for (int round = 0; round < 4; ++round) {
    auto copy = original->copy();
    std::string written;
    std::thread writer([&copy, &written] {
      for (std::uint32_t row = 1; row <= ROWS; row += 3) copy->sheet_at(0).set_value(row, 2, xl::Value{row * 2.5});
      written = copy->save_to_bytes();
      copy.reset();
    });
    std::vector<std::string> read;
    for (int i = 0; i < 3; ++i) read = reading(*original);
    writer.join();
    const std::string saved = original->save_to_bytes();
    EXPECT_EQ(read, before);
    EXPECT_EQ(saved, saved_before);
    EXPECT_EQ(written, expected_written);
  }
}

// A sheet read and let go reads the same again, from the part, without counting its cells twice
// against the workbook's allowance; a sheet written into keeps what was written; and the saved bytes
// are those of a workbook that never let go of anything.
TEST(XlsxWorkbookRelease, ASheetLetGoReadsTheSameAgainAndKeepsItsAllowance) {
  const std::string bytes = workbook_bytes();
  auto kept = opened(bytes);
  const std::vector<std::string> expected = reading(*kept);

  xl::Limits limits;
  // An allowance only a little larger than every cell once (rows hold three cells at most).
  limits.max_cells = 0;
  for (std::size_t i = 0; i < kept->sheet_count(); ++i) limits.max_cells += kept->sheet_at(i).used_rows().size() * 3;
  limits.max_cells -= 1;

  auto book = xl::Workbook::open_bytes(bytes, "book.xlsx", limits);
  for (int round = 0; round < 3; ++round) {
    EXPECT_EQ(reading(*book), expected) << round;
    ASSERT_TRUE(book->sheet_at(0).holds_read_cells());
    book->sheet_at(0).release_read();
    EXPECT_FALSE(book->sheet_at(0).holds_read_cells());
  }
  EXPECT_EQ(book->save_to_bytes(), kept->save_to_bytes());

  // Written cells are never let go.
  edit(*book, "mine");
  edit(*kept, "mine");
  book->sheet_at(0).release_read();
  EXPECT_EQ(reading(*book), reading(*kept));
  EXPECT_EQ(book->save_to_bytes(), kept->save_to_bytes());
}

// A sheet that let go of its text reads the same. Writing into it, building its tree or writing
// into a copy of its workbook reads the part again without counting its cells twice against the
// allowance; each side keeps its own writes, and every save gives the bytes of a workbook that kept
// its text.
TEST(XlsxWorkbookRelease, ASheetThatLetGoOfItsTextReadsWritesAndCopiesAsOneThatKeptIt) {
  const std::string bytes = workbook_bytes();
  auto kept = opened(bytes);
  const std::vector<std::string> expected = reading(*kept);
  const std::string kept_saved = kept->save_to_bytes();

  xl::Limits limits;
  // An allowance only a little larger than every cell once (rows hold three cells at most).
  limits.max_cells = 0;
  for (std::size_t i = 0; i < kept->sheet_count(); ++i) limits.max_cells += kept->sheet_at(i).used_rows().size() * 3;
  limits.max_cells -= 1;
  const auto released = [&] {
    auto book = xl::Workbook::open_bytes(bytes, "book.xlsx", limits);
    reading(*book);
    for (std::size_t i = 0; i < book->sheet_count(); ++i) book->sheet_at(i).release_text();
    return book;
  };

  auto book = released();
  EXPECT_TRUE(book->sheet_at(0).holds_read_cells());
  EXPECT_EQ(reading(*book), expected);
  EXPECT_EQ(book->save_to_bytes(), kept_saved);

  // A copy shares the cells kept; what it writes stays its own.
  auto copy = book->copy();
  EXPECT_TRUE(copy->sheet_at(0).shares_storage_with(book->sheet_at(0)));
  edit(*copy, "copy");
  auto copy_expected = opened(bytes);
  edit(*copy_expected, "copy");
  EXPECT_EQ(reading(*copy), reading(*copy_expected));
  EXPECT_EQ(copy->save_to_bytes(), copy_expected->save_to_bytes());
  EXPECT_EQ(reading(*book), expected);

  // Written into, and then through its tree (a row deleted, a format set).
  edit(*book, "mine");
  edit(*kept, "mine");
  EXPECT_EQ(reading(*book), reading(*kept));
  EXPECT_EQ(book->save_to_bytes(), kept->save_to_bytes());
  auto other = released();
  auto other_kept = opened(bytes);
  for (xl::Workbook* wb : {other.get(), other_kept.get()}) {
    wb->sheet_at(0).delete_row(3);
    wb->sheet_at(1).set_style_index(1, 1, 0);
  }
  EXPECT_EQ(reading(*other), reading(*other_kept));
  EXPECT_EQ(other->save_to_bytes(), other_kept->save_to_bytes());
}

}  // namespace workbook_copy_test
