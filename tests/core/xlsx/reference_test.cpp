#include "core/xlsx/reference.hpp"

#include <gtest/gtest.h>

namespace xl = core::xlsx;

TEST(XlsxReference, ConvertsColumnLettersBothWays) {
  const std::pair<std::uint32_t, const char*> cases[] = {{1, "A"}, {26, "Z"}, {27, "AA"}, {52, "AZ"},
                                                         {703, "AAA"}, {16384, "XFD"}};
  for (const auto& [n, letters] : cases) {
    EXPECT_EQ(xl::column_letters(n), letters);
    EXPECT_EQ(xl::column_number(letters), n);
  }
  EXPECT_EQ(xl::column_number("xfd"), 16384u);
  for (const char* bad : {"", "XFE", "AAAA", "A1"}) EXPECT_FALSE(xl::column_number(bad)) << bad;
  EXPECT_THROW(xl::column_letters(0), std::out_of_range);
}

TEST(XlsxReference, ParsesCellsAndRanges) {
  EXPECT_EQ(xl::parse_cell_reference("$B$3"), (xl::CellPos{3, 2}));
  for (const char* bad : {"B0", "B1048577", "3B", "B", "B3:C4", "XFE1"}) EXPECT_FALSE(xl::parse_cell_reference(bad)) << bad;
  EXPECT_EQ(xl::parse_range("C3:A1"), (xl::Range{{1, 1}, {3, 3}}));
  EXPECT_EQ(xl::parse_range("B:C"), (xl::Range{{1, 2}, {xl::MAX_ROW, 3}}));
  EXPECT_EQ(xl::parse_range("2:5"), (xl::Range{{2, 1}, {5, xl::MAX_COLUMN}}));
  EXPECT_EQ(xl::range_text({{2, 3}, {2, 3}}), "C2");
  EXPECT_EQ(xl::quote_sheet_title("Lab's annex"), "'Lab''s annex'");
  EXPECT_EQ(xl::quote_sheet_title("Rooms"), "'Rooms'");
}

TEST(XlsxReference, ShiftsRangesWhenARowIsDeleted) {
  struct Case {
    const char* sqref;
    std::uint32_t row;
    const char* expected;
  };
  const Case cases[] = {
      {"A1:B2", 5, "A1:B2"},             // above: unchanged
      {"A6:B8", 5, "A5:B7"},             // below: moves up
      {"A4:B8", 5, "A4:B7"},             // across: one row shorter
      {"C5", 5, ""},                     // only that row: gone
      {"C5 D2:D9 E7", 5, "D2:D8 E6"},    // lists keep their order
      {"A:A", 5, "A:A"},                 // whole columns stay whole
      {"X2:X1000", 2, "X2:X999"},
  };
  for (const auto& c : cases) EXPECT_EQ(xl::sqref_after_row_deletion(c.sqref, c.row), c.expected) << c.sqref;
}

TEST(XlsxReference, TranslatesRelativeReferencesInFormulas) {
  struct Case {
    const char* formula;
    int rows, cols;
    const char* expected;
  };
  const Case cases[] = {
      {"B2*2", 3, 0, "B5*2"},
      {"SUM(A1:B2)+$C$1+C$1+$C1", 1, 1, "SUM(B2:C3)+$C$1+D$1+$C2"},
      {"Sheet2!A1+'My Sheet'!B2", 1, 0, "Sheet2!A2+'My Sheet'!B3"},
      {"\"A1\"&A1", 1, 0, "\"A1\"&A2"},                  // strings stay
      {"LOG10(A1)+ATAN2(B1,C1)", 1, 0, "LOG10(A2)+ATAN2(B2,C2)"},  // functions stay
      {"Table1[Col A1]+A1", 1, 0, "Table1[Col A1]+A2"},  // structured references stay
      {"SUM(A:A)+SUM(2:3)+SUM($B:C)", 1, 1, "SUM(B:B)+SUM(3:4)+SUM($B:D)"},
      {"1E5+A1+1.5E+3", 1, 0, "1E5+A2+1.5E+3"},          // numbers are not references
      {"A1", -1, 0, "#REF!"},                            // moved off the sheet
      {"_xlfn.XLOOKUP(A1,B:B,C:C)", 2, 0, "_xlfn.XLOOKUP(A3,B:B,C:C)"},
  };
  for (const auto& c : cases) EXPECT_EQ(xl::translate_formula(c.formula, c.rows, c.cols), c.expected) << c.formula;
}
