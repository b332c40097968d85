/*
 * Runs tables of cell texts through cr::check, which returns the first broken rule or nothing, and
 * cr::parse, which returns the typed value to store. Both take a sheet and a column name to pick
 * the rules; check also takes the values of other rows for its duplicate and likeness rules. Bad
 * text comes back from check as a Problem but makes parse throw, and an unknown sheet or column is
 * an exception rather than a Problem. The two helpers build the expected Problems, so a row names
 * just the end of the rule key and its parameters.
 */
#include "core/catalog/catalog_rules.hpp"

#include <gtest/gtest.h>

namespace catalog_rules_test {

namespace cr = core::catalog_rules;
using cr::Problem;
using Strings = std::vector<std::string>;

// The comparison covers the params too: error("minimum") without {{"minimum", 1}} would not match
// a Problem that carries the limit.
Problem error(const char* rule, core::Params params = {}) {
  return {"error", std::string("catalog.rule.") + rule, std::move(params)};
}
// Differs from error() in the severity alone. The rows expect it for abbreviations that are too
// long or repeated, while a repeated identifier is an error.
Problem warning(const char* rule, core::Params params = {}) {
  return {"warning", std::string("catalog.rule.") + rule, std::move(params)};
}

TEST(CatalogRules, CheckAppliesTheFirstRuleThatFits) {
  struct Case {
    const char* sheet;
    const char* column;
    // A std::string, since some rows build their text at run time, such as 32767 letters plus
    // blanks around them.
    std::string text;
    // Values the text is compared with. Their order need not decide which one is reported: "ab"
    // against "Ab" and "AB" names "AB", the second.
    Strings others;
    // std::nullopt means that no rule objects, not even with a warning.
    std::optional<Problem> expected;
  };
  // Two lengths are measured in different units. The abbreviation limit of 3 counts characters, so
  // three emoji pass although they take 6 UTF-16 units; the cell limit counts units, so 32766
  // letters and one emoji make 32766 + 2 = 32768, one too many. The cell limit applies after
  // trimming: a blank, 32767 letters and a line break pass. For numbers, the whole text must be
  // digits after an optional sign before its size matters, so "99x99..." is "integer" and not
  // "out_of_range".
  const Case cases[] = {
      {"teachers", "name", "   ", {}, error("required")},
      {"teachers", "email", " \u00a0 ", {}, std::nullopt},
      {"teachers", "max_periods_day", "0", {}, error("minimum", {{"minimum", 1}})},
      {"teachers", "max_periods_day", " +1 ", {}, std::nullopt},
      {"teachers", "max_periods_day", "+007", {}, std::nullopt},
      {"teachers", "max_gaps_day", "-1", {}, error("minimum", {{"minimum", 0}})},
      {"teachers", "max_gaps_day", "123456", {}, std::nullopt},
      {"lessons", "block_length", "3", {}, error("maximum", {{"maximum", 2}})},
      {"lessons", "block_length", "2", {}, std::nullopt},
      {"teachers", "max_periods_day", "1.0", {}, error("integer")},
      {"teachers", "max_periods_day", "1e3", {}, error("integer")},
      {"teachers", "max_periods_day", "one", {}, error("integer")},
      {"teachers", "max_periods_day", "1_000", {}, error("integer")},
      {"teachers", "max_periods_day", "+", {}, error("integer")},
      // Digits beyond 64 bits are a number out of range, on the side of a limit where there is one.
      {"teachers", "max_periods_day", std::string(30, '9'), {}, error("out_of_range")},
      {"rooms", "capacity", "99999999999999999999", {}, error("out_of_range")},
      {"rooms", "capacity", "-99999999999999999999", {}, error("minimum", {{"minimum", 0}})},
      {"lessons", "block_length", "99999999999999999999", {}, error("maximum", {{"maximum", 2}})},
      {"rooms", "capacity", "9223372036854775807", {}, std::nullopt},
      {"rooms", "capacity", "9223372036854775808", {}, error("out_of_range")},
      {"rooms", "capacity", "99x99999999999999999999", {}, error("integer")},
      {"teachers", "max_periods_day", "\uff11\uff12", {}, std::nullopt},
      {"teachers", "max_periods_day", "\u0661\u0662", {}, std::nullopt},
      {"teachers", "color_hex", "#1a2B3c", {}, std::nullopt},
      {"teachers", "color_hex", "1a2B3c", {}, std::nullopt},
      {"teachers", "color_hex", "#1a2B3", {}, error("hex")},
      {"teachers", "color_hex", "##a1b2c3", {}, error("hex")},
      {"teachers", "color_hex", "#1a2B3g", {}, error("hex")},
      {"subjects", "subject_id", "MAT_1", {"MAT_1", "mat_2"}, error("duplicate_id", {{"value", "MAT_1"}})},
      {"subjects", "subject_id", "MAT_2", {"MAT_1", "mat_2"}, error("case_id", {{"other", "mat_2"}})},
      {"subjects", "subject_id", " MAT_3 ", {"MAT_1", "mat_2"}, std::nullopt},
      {"subjects", "subject_id", "ab", {"Ab", "AB"}, error("case_id", {{"other", "AB"}})},
      {"rooms", "room_id", "STRASSE", {"straße"}, error("case_id", {{"other", "straße"}})},
      // A no-break or other wide blank reads as a plain one: the two ids would read alike.
      {"teachers", "teacher_id", "DOC_X\u00a0Y", {"DOC_X Y"}, error("alike_id", {{"other", "DOC_X Y"}})},
      {"teachers", "teacher_id", "DOC_X Y", {"DOC_A", "doc_x\u2007y"}, error("alike_id", {{"other", "doc_x\u2007y"}})},
      {"teachers", "teacher_id", "DOC_X  Y", {"DOC_X Y"}, error("alike_id", {{"other", "DOC_X Y"}})},
      {"teachers", "teacher_id", "DOC_XY", {"DOC_X Y"}, std::nullopt},
      {"teachers", "teacher_id", "*", {}, error("reserved_id", {{"value", "*"}})},
      {"subjects", "subject_id", "A,B", {}, error("reserved_id", {{"value", "A,B"}})},
      {"subjects", "subject_id", "A;B", {}, error("reserved_id", {{"value", "A;B"}})},
      {"subjects", "name", "A,B", {}, std::nullopt},
      {"subjects", "abbreviation", "Math", {"math"}, warning("too_long", {{"maximum", 3}, {"shown", "Mat"}})},
      {"subjects", "abbreviation", "Müll", {}, warning("too_long", {{"maximum", 3}, {"shown", "Mül"}})},
      {"subjects", "abbreviation", "😀😀😀😀", {}, warning("too_long", {{"maximum", 3}, {"shown", "😀😀😀"}})},
      {"subjects", "abbreviation", "😀😀😀", {}, std::nullopt},
      {"subjects", "abbreviation", "MAT", {"mat"}, warning("duplicate_abbreviation", {{"value", "MAT"}})},
      {"subjects", "name", "Math", {"Math"}, std::nullopt},
      // A cell holds 32 767 UTF-16 units: a character beyond U+FFFF counts two.
      {"teachers", "name", std::string(32767, 'a'), {}, std::nullopt},
      {"teachers", "name", std::string(32768, 'a'), {}, error("cell_limit", {{"maximum", 32767}, {"count", 32768}})},
      {"teachers", "name", " " + std::string(32767, 'a') + "\n", {}, std::nullopt},
      {"teachers", "name", std::string(32765, 'a') + "😀", {}, std::nullopt},
      {"teachers", "name", std::string(32766, 'a') + "😀", {}, error("cell_limit", {{"maximum", 32767}, {"count", 32768}})},
      {"rooms", "capacity", std::string(40000, '1'), {}, error("cell_limit", {{"maximum", 32767}, {"count", 40000}})},
      // A character that draws nothing: an identifier refuses it as it would read as another one,
      // and abbreviations compare as they read, so "D\u200bB" is the "DB" of another row.
      {"teachers", "teacher_id", "DOC_B0\u200b5", {"DOC_B05"}, error("invisible_id")},
      {"teachers", "teacher_id", "DOC\u00adB", {}, error("invisible_id")},
      {"teachers", "teacher_id", "\u200eDOC_B\u2066X\u2069", {}, error("invisible_id")},
      {"teachers", "teacher_id", " DOC_B06\u200b ", {"DOC_B05"}, std::nullopt},
      {"teachers", "teacher_id", "\u200b\ufeff", {}, error("required")},
      {"teachers", "abbreviation", "D\u200bB", {"DB"}, warning("duplicate_abbreviation", {{"value", "D\u200bB"}})},
      {"teachers", "abbreviation", "db", {"\u2060D\u00adB"}, warning("duplicate_abbreviation", {{"value", "db"}})},
      {"teachers", "abbreviation", "D\u200bC", {"DB"}, std::nullopt},
      {"teachers", "name", "Oak\u00adhurst", {}, std::nullopt},
      // Tabs and line breaks are blanks: the same identifier is the same.
      {"subjects", "subject_id", "MAT\t1", {"MAT 1"}, error("duplicate_id", {{"value", "MAT 1"}})},
  };
  // EXPECT_EQ lets the loop go on after a mismatch, so one run reports each failing row; the
  // streamed sheet, column and text tell which row it was.
  for (const auto& c : cases)
    EXPECT_EQ(cr::check(c.sheet, c.column, c.text, c.others), c.expected) << c.sheet << "." << c.column << " " << c.text;
  EXPECT_THROW(cr::check("nonsense", "name", "x"), std::out_of_range);
  // The sheet is known here and just the column is not, so both lookups are covered.
  EXPECT_THROW(cr::check("subjects", "colour", "x"), std::out_of_range);
}

// parse does not repeat the checks. It turns " -3 " into -3 for max_gaps_day, where check reports
// a minimum of 0, and accepts "##a1b2c3", which check refuses as "hex". A value from parse alone
// is therefore not proof that the text keeps the rules.
TEST(CatalogRules, ParseGivesTheStoredValue) {
  struct Case { const char* sheet; const char* column; std::string text; core::FieldValue expected; };
  // Blank text in a number column becomes std::monostate, so an empty cell stays distinct from 0.
  // In names the ends are trimmed but inner double blanks stay, as in "Ana  López", while "\r\n"
  // becomes a single blank and not two.
  const Case cases[] = {
      {"teachers", "max_periods_day", "+007", std::int64_t{7}},
      {"teachers", "max_gaps_day", " -3 ", std::int64_t{-3}},
      {"teachers", "max_periods_day", "\uff11\uff12", std::int64_t{12}},
      {"teachers", "max_periods_day", "  ", std::monostate{}},
      {"teachers", "color_hex", "#a1b2c3", std::string("#A1B2C3")},
      {"teachers", "color_hex", "a1b2c3", std::string("#A1B2C3")},
      {"teachers", "color_hex", "##a1b2c3", std::string("#A1B2C3")},
      {"teachers", "name", "  Ana  López ", std::string("Ana  López")},
      // Every field is one line: a pasted tab or line break is a blank.
      {"teachers", "name", "Tab\there\nNew line\r\nend\n", std::string("Tab here New line end")},
      {"teachers", "notes", "a\u2028b\rc", std::string("a b c")},
  };
  for (const auto& c : cases) EXPECT_EQ(cr::parse(c.sheet, c.column, c.text), c.expected) << c.text;
  // Text that is not a number has no value to return, so parse throws where check would return the
  // "integer" Problem.
  EXPECT_THROW(cr::parse("teachers", "max_periods_day", "many"), std::invalid_argument);
  // Thirty nines are all digits but exceed the 64-bit maximum 9223372036854775807; parse throws
  // instead of wrapping or clamping.
  EXPECT_THROW(cr::parse("teachers", "max_periods_day", std::string(30, '9')), std::invalid_argument);
  // An unknown column has another exception type than bad text, and neither type derives from the
  // other, so a caller can tell the two apart.
  EXPECT_THROW(cr::parse("teachers", "colour", "x"), std::out_of_range);
}

}  // namespace catalog_rules_test
