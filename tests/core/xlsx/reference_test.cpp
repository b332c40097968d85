#include "core/xlsx/reference.hpp"

#include <string>
#include <vector>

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

TEST(XlsxReference, RewritesFormulasWhenARowIsDeleted) {
  // Row 10 of "Teachers" is deleted. `home`: the sheet the formula is on ("" for none).
  struct Case {
    const char* formula;
    const char* home;
    const char* expected;
    bool cut;
  };
  const Case cases[] = {
      {"H12*2", "Teachers", "H11*2", false},                            // below: moves up
      {"H9*2+H10", "Teachers", "H9*2+#REF!", true},                       // above stays, on it goes
      {"$H$12+H$12+$H12", "Teachers", "$H$11+H$11+$H11", false},        // anchored or not
      {"Teachers!B10", "My notes", "#REF!", true},
      {"Teachers!B11&teachers!B9", "My notes", "Teachers!B10&teachers!B9", false},  // letter case aside
      {"'Teachers'!$B$12", "My notes", "'Teachers'!$B$11", false},
      {"SUM(Teachers!O2:O25)", "My notes", "SUM(Teachers!O2:O24)", true},  // across: shorter
      {"SUM(O10:P10)", "Teachers", "SUM(#REF!)", true},                  // only that row: gone
      {"SUM(O25:O2)", "Teachers", "SUM(O24:O2)", true},                  // written bottom first
      {"SUM(O10:O12)+SUM(O2:O10)", "Teachers", "SUM(O10:O11)+SUM(O2:O9)", true},
      {"SUM(12:14)+SUM($10:$10)+SUM(1:1)", "Teachers", "SUM(11:13)+SUM(#REF!)+SUM(1:1)", true},
      {"COUNTA(B:B)", "Teachers", "COUNTA(B:B)", true},                  // whole columns stay
      {"B12", "My notes", "B12", false},                                 // another sheet's own cell
      {"'My notes'!B12+Rooms!C12", "Teachers", "'My notes'!B12+Rooms!C12", false},
      {"\"B12\"&\"Teachers!B12\"&B12", "Teachers", "\"B12\"&\"Teachers!B12\"&B11", false},  // strings stay
      {"'It''s'!A12+A12", "It's", "'It''s'!A12+A12", false},        // another sheet
      {"[1]Teachers!B12+'[1]Teachers'!B12", "My notes", "[1]Teachers!B12+'[1]Teachers'!B12", false},
      {"SUM(Teachers:Rooms!B12)+SUM('Teachers:Rooms'!B12)", "My notes",
       "SUM(Teachers:Rooms!B12)+SUM('Teachers:Rooms'!B12)", false},   // ranges of sheets: rows below stay
      {"Staff[Name]&LOG10(B12)&pn_ids", "Teachers", "Staff[Name]&LOG10(B11)&pn_ids", false},
      {"Teachers!$B$2:$B$25", "", "Teachers!$B$2:$B$24", true},          // a defined name
      {"$B$12", "", "$B$12", false},                                     // no sheet: left alone
      {"#REF!+B12", "Teachers", "#REF!+B11", false},
  };
  for (const auto& c : cases) {
    bool cut = false;
    const std::optional<std::string_view> home = *c.home ? std::optional<std::string_view>(c.home) : std::nullopt;
    EXPECT_EQ(xl::formula_after_row_deletion(c.formula, home, "Teachers", 10, &cut), c.expected) << c.formula;
    EXPECT_EQ(cut, c.cut) << c.formula;
  }
  bool cut = false;
  EXPECT_EQ(xl::formula_after_row_deletion("'It''s'!A12", std::nullopt, "It's", 10, &cut), "'It''s'!A11");
}

// A range of sheets names the same rows on each: only the deleted row and ranges across it change.
TEST(XlsxReference, RewritesRangesOfSheetsHoldingTheSheetAtTheDeletedRowAlone) {
  // Row 10 of "Teachers" is deleted; the sheets in tab order:
  const std::vector<std::string> tabs{"Rooms", "Teachers", "My notes", "Halls"};
  struct Case {
    const char* formula;
    const char* expected;
    bool cut;
  };
  const Case cases[] = {
      {"SUM(Teachers:Rooms!B10)+1", "SUM(#REF!)+1", true},
      {"Rooms:Teachers!B9+Rooms:Teachers!B12+Rooms:Teachers!$B$12",
       "Rooms:Teachers!B9+Rooms:Teachers!B12+Rooms:Teachers!$B$12", false},              // above and below stay
      {"SUM(Rooms:Teachers!B2:B20)", "SUM(Rooms:Teachers!B2:B19)", true},               // across: shorter
      {"SUM(Rooms:Teachers!B10:C10)+SUM(Rooms:Teachers!B12:B20)", "SUM(#REF!)+SUM(Rooms:Teachers!B12:B20)", true},
      {"SUM('Rooms:My notes'!B10)", "SUM(#REF!)", true},                                // between its ends
      {"SUM('My notes:Rooms'!B10)", "SUM(#REF!)", true},                                // written last first
      {"SUM('My notes:Halls'!B10)", "SUM('My notes:Halls'!B10)", false},                // without it
      {"[1]Rooms:Teachers!B10", "[1]Rooms:Teachers!B10", false},                        // another workbook's
  };
  for (const auto& c : cases) {
    bool cut = false;
    EXPECT_EQ(xl::formula_after_row_deletion(c.formula, "My notes", "Teachers", 10, &cut, tabs), c.expected)
        << c.formula;
    EXPECT_EQ(cut, c.cut) << c.formula;
  }
  // Without the tab order, only a range that names the sheet at an end holds it.
  EXPECT_EQ(xl::formula_after_row_deletion("'Rooms:My notes'!B10", "My notes", "Teachers", 10), "'Rooms:My notes'!B10");
}

// The rule of cells that all lay below the deleted row, given as its first cell read it: each cell
// far enough below reads what it read. Row 3 of "Teachers" is deleted; the formulas are as read
// at row 4, the rule's first cell left, and come back as read at its new place, row 3.
TEST(XlsxReference, RewritesTheRuleOfCellsBelowTheDeletedRowAsTheyReadIt) {
  const std::pair<const char*, const char*> cases[] = {
      {"$H3>0", "$H2>0"},                                  // the row above (the first cell's was deleted)
      {"$H4>0", "$H3>0"},                                  // its own row
      {"$H5>0", "$H4>0"},                                  // the row below
      {"$H$2+$H$3+$H$5", "$H$2+#REF!+$H$4"},               // anchored rows follow the deletion
      {"SUM($H2:$H5)", "SUM($H1:$H4)"},                    // a relative range goes along
      {"SUM($H$2:$H4)+SUM($H$3:$H4)", "SUM($H$2:$H3)+SUM($H$3:$H3)"},  // an anchored start at the row or above stays
      {"SUM($H4:$H$10)", "SUM($H3:$H$9)"},                 // an anchored end below moves up
      {"Teachers!B4&'My notes'!A4", "Teachers!B3&'My notes'!A4"},  // another sheet's rows stay
  };
  for (const auto& [formula, expected] : cases)
    EXPECT_EQ(xl::rule_formula_after_row_deletion(formula, "Teachers", 3), expected) << formula;
}
