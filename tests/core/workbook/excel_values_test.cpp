/*
 * Checks the conversion between raw spreadsheet cells and model values, in both directions. Most
 * tests are tables that pair a raw value with the expected Parsed, which holds a value and an
 * optional problem code, and a loop runs the parser over them. Where a reader needs words for
 * booleans, enumerations, days or levels, a small hand-built vocabulary is passed in, so those
 * results do not hang on the shipped catalogues. The formatting tests go from model value to cell
 * and feed some of the written text back through the parser. The last test repeats that round trip
 * with the shipped vocabulary in its languages.
 */
#include "core/workbook/excel_values.hpp"

#include <gtest/gtest.h>

#include "tests/support/support.hpp"

namespace excel_values_test {

using namespace core;
using namespace core::excel_values;
namespace schema = core::excel_schema;
using xlsx::DateTime;
using xlsx::Duration;
using xlsx::Time;
using List = std::vector<std::string>;

// A small two-language vocabulary, built the way the catalogues build it: words per language, the
// fixed boolean words in no language, and every level's words also in the applies-to table.
const ExcelAliases& vocabulary() {
  // The lambda runs once, on the first call, and the static keeps the result alive, so the tests
  // share one read-only vocabulary and may hold references to it.
  static const ExcelAliases aliases = [] {
    ExcelAliases a;
    a.languages = {"en", "es"};
    // at() relies on a default-constructed ExcelAliases already having this table. A misspelt
    // table name throws here instead of quietly adding an empty one.
    auto& boolean = a.enums.at("boolean");
    boolean.add("Yes", "true", "en");
    boolean.add("No", "false", "en");
    boolean.add("Sí", "true", "es");
    boolean.add("No", "false", "es");
    // A word in no language is recognised whatever the workbook language is. The "x" that the
    // boolean test reads as true comes from here, since none of the words added above spells it.
    for (const auto& [word, key] : schema::FIXED_BOOLEANS) boolean.add(word, key, std::nullopt);
    auto& day = a.enums.at("day");
    day.add("Monday", "mon", "en");
    day.add("Tuesday", "tue", "en");
    day.add("Lunes", "mon", "es");
    day.add("Martes", "tue", "es");
    // Wednesday has a Spanish word but no English one. The formatting test depends on that gap to
    // show what is written when a language lacks a word.
    day.add("Miércoles", "wed", "es");
    auto& level = a.enums.at("level");
    level.add("Primary", "primary", "en");
    level.add("Primaria", "primary", "es");
    level.add("Pre-primary", "preprimary", "en");
    auto& applies = a.enums.at("applies_to");
    applies.add("All levels", "all", "en");
    applies.add("Todos", "all", "es");
    applies.add("Primary", "primary", "en");
    applies.add("Primaria", "primary", "es");
    applies.add("Pre-primary", "preprimary", "en");
    // "sports" and "special" are left without a word on purpose of the fallback: formatting
    // "sports" has to give the key itself.
    auto& rooms = a.enums.at("room_type");
    rooms.add("Standard", "standard", "en");
    rooms.add("Laboratory", "lab", "en");
    rooms.add("Laboratorio", "lab", "es");
    return a;
  }();
  return aliases;
}

// A successful result has no problem code. value({}) therefore means an empty field that is still
// accepted, which differs from an empty list.
Parsed value(FieldValue v) { return {std::move(v), std::nullopt}; }
// By default a problem carries an empty value. Cell range errors pass the parsed number as well,
// because the reader hands back the number it refused.
Parsed problem(std::string_view code, FieldValue v = {}) { return {std::move(v), std::string(code)}; }

// Looks the column up in the real schema, so the limits noted beside the integer columns must
// agree with the schema or the range cases fail.
const schema::ColumnSpec& column(const char* sheet, const char* key) { return schema::sheet(sheet).column(key); }

TEST(CellValues, EmptinessAndText) {
  struct Case {
    Raw raw;
    bool empty;
    const char* text;
  };
  // Blank means no value, or text that is empty once trimmed, and trimming includes tabs and the
  // no-break space. Zero and false are real entries and must not count as blank. Numbers print
  // without an exponent or a trailing ".0", negative zero loses its sign, and the fourth field of
  // Time is microseconds: 250 gives ".000250".
  const Case cases[] = {
      {Raw{}, true, ""},
      {Raw{std::string("")}, true, ""},
      {Raw{std::string(" \t\u00a0 ")}, true, ""},
      {Raw{std::int64_t{0}}, false, "0"},
      {Raw{false}, false, "False"},
      {Raw{true}, false, "True"},
      {Raw{std::string("0")}, false, "0"},
      {Raw{3.0}, false, "3"},
      {Raw{-0.0}, false, "0"},
      {Raw{1e20}, false, "100000000000000000000"},
      {Raw{2.5}, false, "2.5"},
      {Raw{DateTime{2025, 3, 1, 8, 0, 0}}, false, "2025-03-01 08:00:00"},
      {Raw{Time{8, 0, 0}}, false, "08:00:00"},
      {Raw{Time{8, 0, 0, 250}}, false, "08:00:00.000250"},
      {Raw{std::string("\u00a0Room A ")}, false, "Room A"},
      {Raw{xlsx::ErrorValue{"#N/A"}}, false, "#N/A"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_empty(c.raw), c.empty) << c.text;
    EXPECT_EQ(parse_text(c.raw), c.text);
  }
}

// Python itself is the reference here, so the test needs a working interpreter. The durations
// cover the awkward forms of its timedelta text: 30599 seconds is "8:29:59", exactly one day is "1
// day, 0:00:00", and minus one minute is "-1 day, 23:59:00", because the days go negative while
// the clock part stays positive.
TEST(CellValues, TextFormsOfDatesAndDurationsMatchPython) {
  const std::vector<std::int64_t> durations{0, 30'599'000'000, 86'400'000'000, 172'800'000'001, -60'000'000,
                                            -86'400'000'000 * 3 + 5};
  std::vector<std::string> args;
  std::string ours;
  // The same microsecond counts go to both sides in the same order, one line per value, so the two
  // outputs can be compared as whole strings.
  for (const auto us : durations) {
    args.push_back(std::to_string(us));
    ours += text_form(Raw{Duration{us}}) + "\n";
  }
  // A year below 1000 checks the padding to four digits, and the 6 is microseconds: "0987-01-02
  // 03:04:05.000006". The script prints this line last too.
  ours += text_form(Raw{DateTime{987, 1, 2, 3, 4, 5, 6}}) + "\n";
  const auto r = test_support::run_python(
      "import sys, datetime\n"
      "for a in sys.argv[1:]: print(datetime.timedelta(microseconds=int(a)))\n"
      "print(datetime.datetime(987, 1, 2, 3, 4, 5, 6))\n",
      args);
  // Stops at a failed interpreter run and shows its error output, rather than reporting a
  // misleading text difference.
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ours, r.out);
}

TEST(CellValues, IntegerColumns) {
  const auto& order = column("periods", "order");  // minimum 1
  const auto& block = column("lessons", "block_length");  // 1..2
  const auto& free = column("rooms", "capacity");  // minimum 0
  struct Case {
    const schema::ColumnSpec& col;
    Raw raw;
    Parsed expected;
  };
  // Text may have a sign, leading zeros, full-width digits and a fraction made of zeros, so "2.00"
  // is 2, but "2." and "1e3" are refused. A true cell is not taken as 1. Twenty nines exceed the
  // 64-bit maximum of about 9.2e18 and must give TYPE instead of wrapping round. A number outside
  // the column's limits gives RANGE and keeps the number.
  const Case cases[] = {
      {free, Raw{std::string("2.0")}, value(std::int64_t{2})},
      {free, Raw{std::string("2.00")}, value(std::int64_t{2})},
      {free, Raw{std::string("+7")}, value(std::int64_t{7})},
      {free, Raw{std::string("-0")}, value(std::int64_t{0})},
      {free, Raw{std::string("007")}, value(std::int64_t{7})},
      {free, Raw{std::string(" 12 ")}, value(std::int64_t{12})},
      {free, Raw{std::string("１２")}, value(std::int64_t{12})},
      {free, Raw{2.0}, value(std::int64_t{2})},
      {free, Raw{std::int64_t{40}}, value(std::int64_t{40})},
      {free, Raw{std::string("2.5")}, problem(TYPE)},
      {free, Raw{2.5}, problem(TYPE)},
      {free, Raw{true}, problem(TYPE)},
      {free, Raw{std::string("1e3")}, problem(TYPE)},
      {free, Raw{std::string("2.")}, problem(TYPE)},
      {free, Raw{std::string("1,000")}, problem(TYPE)},
      {free, Raw{std::string("99999999999999999999")}, problem(TYPE)},
      {free, Raw{1e20}, problem(TYPE)},
      {free, Raw{DateTime{2025, 1, 1}}, problem(TYPE)},
      {order, Raw{std::int64_t{0}}, problem(RANGE, std::int64_t{0})},
      {order, Raw{std::int64_t{1}}, value(std::int64_t{1})},
      {block, Raw{std::int64_t{3}}, problem(RANGE, std::int64_t{3})},
      {block, Raw{std::int64_t{2}}, value(std::int64_t{2})},
  };
  // parse_cell picks the reader from the column spec, so this covers both the choice of reader and
  // the limits. The key in the failure text tells which column was used.
  for (const auto& c : cases)
    EXPECT_EQ(parse_cell(c.col, c.raw, vocabulary()), c.expected) << text_form(c.raw) << " in " << c.col.key;
}

// Settings differ from cells in two ways. The text "2.0" is refused although the number 2.0 is
// accepted, and a RANGE problem comes back without the number. Blank text is a TYPE problem here,
// not an empty value.
TEST(CellValues, ConfigurationIntegersAreStricter) {
  const auto& attempts = schema::config_key("solver_attempts");  // 1..5
  struct Case {
    Raw raw;
    Parsed expected;
  };
  const Case cases[] = {
      {Raw{2.0}, value(std::int64_t{2})},
      {Raw{std::int64_t{3}}, value(std::int64_t{3})},
      {Raw{std::string(" +4 ")}, value(std::int64_t{4})},
      {Raw{std::string("2.0")}, problem(TYPE)},
      {Raw{2.5}, problem(TYPE)},
      {Raw{true}, problem(TYPE)},
      {Raw{std::string("")}, problem(TYPE)},
      {Raw{std::int64_t{6}}, problem(RANGE)},
      {Raw{std::int64_t{0}}, problem(RANGE)},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_config(attempts, c.raw, vocabulary()), c.expected) << text_form(c.raw);
}

TEST(CellValues, Times) {
  struct Case {
    Raw raw;
    Parsed expected;
  };
  const auto hhmm = [](const char* t) { return value(std::string(t)); };
  // Text needs one or two hour digits and exactly two minute digits. Seconds are optional, must be
  // two digits, and are dropped without a range check, so "07:05:99" is 07:05. A fractional number
  // is a part of a day from 0 up to but not including 1 and is rounded to the minute: 1439.5
  // minutes rounds to 1440, which would be 24:00, and is refused. Durations, dates and times are
  // cut instead, so 8:30:59 stays 08:30. Integers are refused, even 0, although 0.0 is midnight.
  const Case cases[] = {
      {Raw{std::string("7:05")}, hhmm("07:05")},
      // Digits of other scripts, and ASCII texts read after them: none sees what another left.
      {Raw{std::string("\u0667:\u0660\u0665")}, hhmm("07:05")},
      {Raw{std::string("9:4")}, problem(TYPE)},
      {Raw{std::string("\uff11\uff12:\uff13\uff14:\uff15\uff16")}, hhmm("12:34")},
      {Raw{std::string(" 07:05:59 ")}, hhmm("07:05")},
      {Raw{std::string("07:05:99")}, hhmm("07:05")},
      {Raw{std::string("23:59")}, hhmm("23:59")},
      {Raw{std::string("24:00")}, problem(TYPE)},
      {Raw{std::string("23:60")}, problem(TYPE)},
      {Raw{std::string("7:5")}, problem(TYPE)},
      {Raw{std::string("7.30")}, problem(TYPE)},
      {Raw{std::string("0730")}, problem(TYPE)},
      {Raw{std::string("07:05:5")}, problem(TYPE)},
      {Raw{std::string("107:05")}, problem(TYPE)},
      {Raw{0.5}, hhmm("12:00")},
      {Raw{0.0}, hhmm("00:00")},
      {Raw{1.0}, problem(TYPE)},
      {Raw{-0.1}, problem(TYPE)},
      // 0.5 minutes past 00:00 rounds to the even minute 0; 1.5 minutes to 2.
      {Raw{0.5 / 1440}, hhmm("00:00")},
      {Raw{1.5 / 1440}, hhmm("00:02")},
      {Raw{1439.5 / 1440}, problem(TYPE)},
      {Raw{std::int64_t{8}}, problem(TYPE)},
      {Raw{std::int64_t{0}}, problem(TYPE)},
      {Raw{Duration{(8 * 3600 + 30 * 60 + 59) * 1'000'000LL}}, hhmm("08:30")},
      {Raw{Duration{24 * 3600 * 1'000'000LL}}, problem(TYPE)},
      {Raw{Duration{-1}}, problem(TYPE)},
      {Raw{DateTime{2025, 3, 1, 8, 30, 59}}, hhmm("08:30")},
      {Raw{Time{13, 7, 45}}, hhmm("13:07")},
      {Raw{true}, problem(TYPE)},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_time(c.raw), c.expected) << text_form(c.raw);
}

TEST(CellValues, BooleansAndEnumerations) {
  struct Case {
    Raw raw;
    Parsed expected;
  };
  // Only the numbers 0 and 1 stand for truth values; 2 and 0.5 are ENUM problems, not "anything
  // but zero". Words match without regard to case, accents or outer spaces, which is why "si"
  // finds "Sí".
  const Case cases[] = {
      {Raw{std::int64_t{1}}, value(true)},
      {Raw{1.0}, value(true)},
      {Raw{std::string("x")}, value(true)},
      {Raw{std::string(" X ")}, value(true)},
      {Raw{std::string("Sí")}, value(true)},
      {Raw{std::string("si")}, value(true)},
      {Raw{std::string("NO")}, value(false)},
      {Raw{std::int64_t{0}}, value(false)},
      {Raw{0.0}, value(false)},
      {Raw{std::int64_t{2}}, problem(ENUM)},
      {Raw{0.5}, problem(ENUM)},
      {Raw{std::string("maybe")}, problem(ENUM)},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_boolean(c.raw, vocabulary()), c.expected) << text_form(c.raw);
  // A truth value is itself, without the vocabulary.
  EXPECT_EQ(parse_boolean(Raw{true}, ExcelAliases{}), value(true));
  // With an empty vocabulary the same "x" is unknown, which shows that the mark is looked up as a
  // word and not built into the reader.
  EXPECT_EQ(parse_boolean(Raw{std::string("x")}, ExcelAliases{}), problem(ENUM));

  // An enumeration gives the key, not the word written, in any language.
  const auto& type = column("rooms", "type");
  // The column names its enumeration, and the lookup covers the words of all languages at once, so
  // no workbook language is passed when reading.
  EXPECT_EQ(parse_cell(type, Raw{std::string("laboratorio")}, vocabulary()), value(std::string("lab")));
  EXPECT_EQ(parse_cell(type, Raw{std::string("Laboratory")}, vocabulary()), value(std::string("lab")));
  EXPECT_EQ(parse_cell(type, Raw{std::string("garage")}, vocabulary()), problem(ENUM));
}

TEST(CellValues, DatesAndColours) {
  const Date march7{2025, 3, 7};
  struct Case {
    Raw raw;
    Parsed expected;
  };
  // With the year first, only hyphens separate the parts. With the year last, slashes or hyphens
  // do, and the day comes before the month: "07/03/2025" is 7 March, and "03/31/2025" fails
  // because there is no month 31. Day and month may have one or two digits, the year needs four.
  // The calendar is checked too, so 29 February passes in 2024 while 30 February is refused. A
  // date-time cell loses its time, but text with a time is refused.
  const Case dates[] = {
      {Raw{std::string("2025-3-7")}, value(march7)},
      {Raw{std::string("\uff12\uff10\uff12\uff15-\uff13-\uff17")}, value(march7)},
      {Raw{std::string("2025-3")}, problem(TYPE)},
      {Raw{std::string("07/03/2025")}, value(march7)},
      {Raw{std::string(" 7-3-2025 ")}, value(march7)},
      {Raw{DateTime{2025, 3, 7, 10, 0, 0}}, value(march7)},
      {Raw{std::string("2024-02-29")}, value(Date{2024, 2, 29})},
      {Raw{std::string("03/31/2025")}, problem(TYPE)},
      {Raw{std::string("2025-02-30")}, problem(TYPE)},
      {Raw{std::string("2025/03/07")}, problem(TYPE)},
      {Raw{std::string("2025-03-07 10:00")}, problem(TYPE)},
      {Raw{std::string("25-03-07")}, problem(TYPE)},
      {Raw{std::string("2025-003-07")}, problem(TYPE)},
      {Raw{std::int64_t{20250307}}, problem(TYPE)},
  };
  for (const auto& c : dates) EXPECT_EQ(parse_date(c.raw), c.expected) << text_form(c.raw);

  // The "#" is optional, six hex digits are required, and the result is upper-cased with one "#".
  // A colour such as 123456 may arrive as an integer cell, so integers are read by their digits;
  // the same number as a double is refused.
  const Case colours[] = {
      {Raw{std::string("#ff8800")}, value(std::string("#FF8800"))},
      {Raw{std::string(" ff8800 ")}, value(std::string("#FF8800"))},
      {Raw{std::int64_t{123456}}, value(std::string("#123456"))},
      {Raw{std::string("#fff")}, problem(TYPE)},
      {Raw{std::string("##ff8800")}, problem(TYPE)},
      {Raw{std::string("#gg8800")}, problem(TYPE)},
      {Raw{123456.0}, problem(TYPE)},
      {Raw{true}, problem(TYPE)},
  };
  for (const auto& c : colours) EXPECT_EQ(parse_hex(c.raw), c.expected) << text_form(c.raw);
}

TEST(CellValues, Lists) {
  // Commas and semicolons both separate, items are trimmed, and the empty pieces between or after
  // separators vanish.
  EXPECT_EQ(split_list(Raw{std::string("a, b;; c ,")}), (List{"a", "b", "c"}));
  const auto& ids = column("teachers", "subjects_taught");
  // Repeated ids are kept once, at their first position. Ids are not looked up here, so unknown
  // ones would not show as a problem at this stage.
  EXPECT_EQ(parse_cell(ids, Raw{std::string("T1, T2; T1")}, vocabulary()), value(List{"T1", "T2"}));
  // Separators alone count as an empty cell for an id list. The level and day lists below treat
  // the same kind of text as an ENUM problem.
  EXPECT_EQ(parse_cell(ids, Raw{std::string(", ;")}, vocabulary()), value({}));

  struct Case {
    const char* written;
    Parsed expected;
  };
  const Case levels[] = {
      {"All levels", value(List{})},
      {"Primary, todos", value(List{})},
      {"Primary, PRIMARIA; pre primary", value(List{"primary", "preprimary"})},
      {"Todos, nonsense", value(List{})},
      {"nonsense, Todos", problem(ENUM)},
      {",;", problem(ENUM)},
  };
  for (const auto& c : levels)
    EXPECT_EQ(parse_cell(column("periods", "applies_to"), Raw{std::string(c.written)}, vocabulary()), c.expected)
        << c.written;

  // Days keep the order in which they were written and are not sorted into week order. Two words
  // for one day, such as "Monday" and "lunes", give one entry. The "*" wildcard is not a day here,
  // unlike in the availability sheet.
  const Case days[] = {
      {"Monday, lunes; MARTES", value(List{"mon", "tue"})},
      {"martes,monday", value(List{"tue", "mon"})},
      {"Monday, *", problem(ENUM)},
      {"Monday, Funday", problem(ENUM)},
      {",;", problem(ENUM)},
  };
  for (const auto& c : days)
    EXPECT_EQ(parse_config(schema::config_key("school_days"), Raw{std::string(c.written)}, vocabulary()), c.expected)
        << c.written;

  // In availability, "*" is a legal entry for both the day and the period, and it comes back as
  // "*" rather than being expanded into a list.
  const auto& day = column("availability", "day");
  EXPECT_EQ(parse_cell(day, Raw{std::string(" * ")}, vocabulary()), value(std::string("*")));
  EXPECT_EQ(parse_cell(day, Raw{std::string("miercoles")}, vocabulary()), value(std::string("wed")));
  // The last argument decides whether the wildcard is allowed; with false, "*" is just an unknown
  // word.
  EXPECT_EQ(parse_day(Raw{std::string("*")}, vocabulary(), false), problem(ENUM));
  EXPECT_EQ(parse_cell(column("availability", "period_id"), Raw{std::string(" * ")}, vocabulary()),
            value(std::string("*")));
}

TEST(CellValues, FormattingInTheWorkbookLanguage) {
  struct Case {
    const schema::ColumnSpec& col;
    FieldValue value;
    const char* language;
    CellValue expected;
  };
  const Case cases[] = {
      {column("rooms", "capacity"), std::int64_t{0}, "es", std::int64_t{0}},
      {column("rooms", "capacity"), FieldValue{}, "es", CellValue{}},
      {column("lessons", "is_split"), false, "es", std::string("No")},
      {column("lessons", "is_split"), true, "es", std::string("Sí")},
      {column("lessons", "is_split"), true, "fr", std::string("Yes")},
      {column("periods", "applies_to"), List{}, "es", std::string("Todos")},
      {column("periods", "applies_to"), List{"primary", "preprimary"}, "es", std::string("Primaria,Pre-primary")},
      {column("teachers", "subjects_taught"), List{"M1", "M2"}, "en", std::string("M1, M2")},
      {column("teachers", "subjects_taught"), List{}, "en", CellValue{}},
      {column("rooms", "type"), std::string("lab"), "es", std::string("Laboratorio")},
      {column("rooms", "type"), std::string("sports"), "es", std::string("sports")},
      {column("availability", "day"), std::string("wed"), "es", std::string("Miércoles")},
      {column("availability", "day"), std::string("wed"), "en", std::string("wed")},
      {column("availability", "day"), std::string("*"), "en", std::string("*")},
      {column("teachers", "name"), std::string(""), "en", CellValue{}},
      {column("teachers", "name"), std::string("=1+1"), "en", std::string("=1+1")},
      {column("periods", "start_time"), std::string("08:00"), "en", std::string("08:00")},
  };
  for (const auto& c : cases)
    EXPECT_EQ(format_cell(c.col, c.value, vocabulary(), c.language), c.expected) << c.col.key << " " << c.language;

  // For school days an empty list means nothing was chosen, so the cell stays empty; it has no
  // "all" word as the level list does.
  EXPECT_EQ(format_config(schema::config_key("school_days"), List{}, vocabulary(), "es"), CellValue{});
  EXPECT_EQ(format_config(schema::config_key("school_days"), List{"mon", "tue"}, vocabulary(), "es"),
            CellValue{std::string("Lunes,Martes")});
  // Dates are written as year-first text in any case, with no regard to how the language orders
  // day and month; the date reader accepts that form.
  EXPECT_EQ(format_config(schema::config_key("valid_from"), Date{2025, 3, 7}, vocabulary(), "es"),
            CellValue{std::string("2025-03-07")});
  EXPECT_EQ(format_config(schema::config_key("max_gaps_day"), std::int64_t{0}, vocabulary(), "es"),
            CellValue{std::int64_t{0}});
  EXPECT_EQ(format_config(schema::config_key("school_name"), std::string(""), vocabulary(), "es"), CellValue{});

  // What is written reads back as the same model value.
  for (const auto& [col, v] : {std::pair{column("periods", "applies_to"), FieldValue{List{"primary"}}},
                               std::pair{column("lessons", "is_split"), FieldValue{true}},
                               std::pair{column("teachers", "subjects_taught"), FieldValue{List{"A", "B"}}}}) {
    // The three values chosen here are all written as text. std::get would throw on a number or an
    // empty cell.
    const auto cell = format_cell(col, v, vocabulary(), "es");
    EXPECT_EQ(parse_cell(col, Raw{std::get<std::string>(cell)}, vocabulary()), value(v)) << col.key;
  }
}

// Whatever the program writes in a shipped language reads back as the same value.
TEST(CellValues, ShippedVocabularyReadsBackWhatItWrites) {
  const auto& aliases = excel_aliases::load_aliases();
  // Without a language the loops below would check nothing and the test would pass.
  ASSERT_FALSE(aliases.languages.empty());
  for (const auto& language : aliases.languages) {
    for (const auto& sheet : schema::SHEETS)
      for (const auto& col : sheet.columns) {
        // Stays empty for column types that use no vocabulary, such as plain text or integers, so
        // those columns are skipped without a separate test.
        std::vector<FieldValue> values;
        if (col.type == schema::ColumnType::ENUM)
          for (const auto v : schema::enum_values(*col.enum_)) values.emplace_back(std::string(v));
        if (col.type == schema::ColumnType::BOOLEAN) values = {true, false};
        if (col.type == schema::ColumnType::DAY)
          for (const auto d : DAYS) values.emplace_back(std::string(d));
        // The empty list stands for all levels and must survive as the word for "all". After it
        // come lists of one level each, so a wrong word points at a single level.
        if (col.type == schema::ColumnType::LEVEL_LIST) {
          values.emplace_back(List{});
          for (const auto l : schema::vocab::LEVEL) values.emplace_back(List{std::string(l)});
        }
        for (const auto& v : values) {
          const auto cell = format_cell(col, v, aliases, language);
          // Checked first because std::get below throws on a cell that is not text. A fatal
          // assertion ends the whole test, not just this column.
          ASSERT_TRUE(std::holds_alternative<std::string>(cell)) << col.key;
          // Reading takes no language, so this also catches a word that one language uses for one
          // key and another language for a different key in the same table.
          EXPECT_EQ(parse_cell(col, Raw{std::get<std::string>(cell)}, aliases), value(v))
              << language << " " << sheet.key << "." << col.key << ": " << std::get<std::string>(cell);
        }
      }
    // School days are a setting, not a column, so the sheet loop above does not reach them. The
    // full week in order covers the words of all seven days in one list.
    const List week(DAYS.begin(), DAYS.end());
    const auto days = format_config(schema::config_key("school_days"), week, aliases, language);
    EXPECT_EQ(parse_config(schema::config_key("school_days"), Raw{std::get<std::string>(days)}, aliases), value(week))
        << language;
  }
}

}  // namespace excel_values_test
