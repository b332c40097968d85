/*
 * Exercises the path from clipboard text to workbook edits for teachers, subjects, rooms and
 * sections. Text is split by bulk::read, columns are proposed by guess_columns, bulk::check judges
 * the rows against a loaded workbook, and bulk::edits turns the new ones into edits that a further
 * load applies. Folding of names and the making of abbreviations are tested on their own too, as
 * matching and filled values depend on them. Most tests start from the small workbook that
 * school() builds, and a change to a book counts only once it is loaded again.
 */
#include "core/catalog/bulk.hpp"

#include <set>

#include <gtest/gtest.h>

#include "core/base/text.hpp"
#include "core/school/excel_schema.hpp"
#include "core/school/short_names.hpp"
#include "tests/core/workbook_fixture.hpp"

namespace bulk_test {

namespace bulk = core::bulk;
using workbook_fixture::Book;
using workbook_fixture::I;
using workbook_fixture::S;
using Cols = std::vector<std::optional<std::string>>;

const auto& aliases() { return workbook_fixture::aliases(); }

// The English display texts, as the screens would show them.
std::string shown(std::string_view enumeration, std::string_view value) {
  // Only the primary level gets a text that differs from its stored value, so a test can tell
  // whether a match went through the shown text.
  if (enumeration == "level") return std::string(value == "primary" ? "Primary school" : value);
  return aliases().enum_table(enumeration).alias(value, "en");
}

// A null pointer stands for a pasted column that is assigned to no field.
Cols cols(std::initializer_list<const char*> keys) {
  Cols out;
  for (const char* k : keys) out.push_back(k ? std::optional<std::string>(k) : std::nullopt);
  return out;
}

// Checks rows that have no header, so row numbers match positions in the list plus one. Rooms may
// be created unless a test says otherwise.
bulk::Check run(const core::excel_io::LoadResult& result, std::string_view sheet, const bulk::Rows& rows,
                const Cols& columns, bool create_rooms = true) {
  return bulk::check(result, sheet, rows, columns, false, aliases(), shown, create_rooms);
}

std::string text(const core::FieldValue* value) {
  if (value == nullptr) return "<absent>";
  if (const auto* s = std::get_if<std::string>(value)) return *s;
  if (const auto* n = std::get_if<std::int64_t>(value)) return std::to_string(*n);
  if (std::holds_alternative<std::monostate>(*value)) return "<none>";
  return "<other>";
}

TEST(Bulk, ReadTakesClipboardTextApart) {
  struct Case {
    std::string text;
    bulk::Rows rows;
  };
  // A quote opens a quoted cell only as its very first character: after a blank, or in the middle
  // as in a"b, it is plain text. Inside quotes tabs and line breaks belong to the cell, CRLF
  // becomes a single line feed, and a doubled quote gives one. A quote left open takes in the rest
  // of the text. Rows without content are dropped, even if made of quoted empty cells, but a
  // trailing empty cell of a kept row stays. Each invalid byte becomes one replacement character.
  const std::vector<Case> cases{
      {"", {}},
      {" \t\n\r\n\t \n", {}},
      {"a\tb\nc", {{"a", "b"}, {"c"}}},
      {"a\tb\r\nc\rd\r\n", {{"a", "b"}, {"c"}, {"d"}}},
      {"a\n\n\t\t\nb\n", {{"a"}, {"b"}}},
      {"  x  \t\" y \"", {{"x", "y"}}},
      {"\"t\tx\r\ny\"\tz", {{"t\tx\ny", "z"}}},
      {"\"\"\"ab\"\"\"", {{"\"ab\""}}},
      {"\"\"\t\"\"\nk", {{"k"}}},
      {" \"x\"\tq", {{"\"x\"", "q"}}},
      {"a\"b", {{"a\"b"}}},
      {"\"ab\"cd\te", {{"abcd", "e"}}},
      {"a\t\"open\tb\nc", {{"a", "open\tb\nc"}}},
      {"a\tb\t\nc", {{"a", "b", ""}, {"c"}}},
      {"\xC2\xA0x\xC2\xA0\t\xE2\x80\x8By\xE2\x80\x8B", {{"x", "y"}}},  // a zero-width space trimmed as a blank
      {"ok\t\xFF\xFE!\n", {{"ok", "\xEF\xBF\xBD\xEF\xBF\xBD!"}}},
  };
  for (const auto& c : cases) EXPECT_EQ(bulk::read(c.text), c.rows) << c.text;
}

// A limit counts the rows kept (blank rows are none), and what lies after them is never read: an
// unclosed quote there changes nothing.
TEST(Bulk, ReadStopsAtItsRowLimit) {
  struct Case {
    std::string text;
    std::size_t limit;
    bulk::Rows rows;
  };
  // A line break inside quotes does not end a row: with limit 1, the row x, break, y and z is kept
  // whole and "q" is left. A limit above the row count changes nothing, and a limit of 0 keeps
  // nothing.
  const std::vector<Case> cases{
      {"a\nb\nc\n", 2, {{"a"}, {"b"}}},
      {"a\n\t\n\nb\nc", 2, {{"a"}, {"b"}}},
      {"a\r\nb\r\n\"open", 2, {{"a"}, {"b"}}},
      {"\"x\ny\"\tz\nq", 1, {{"x\ny", "z"}}},
      {"a\nb", 5, {{"a"}, {"b"}}},
      {"a\nb", 0, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(bulk::read(c.text, c.limit), c.rows) << c.text << " / " << c.limit;
}

TEST(Bulk, FoldKeepsTheAsciiCoreOfALatinTextAndCaseFoldsAnyOther) {
  const std::vector<std::pair<std::string, std::string>> cases{
      {"Teléfono", "telefono"},      {" Nombre-Corto ", "nombrecorto"}, {"E-mail", "email"},
      {"Año_lectivo", "anolectivo"}, {"ĄBC-d.e f_g", "abcdefg"},        {"ﬁle", "file"},
      {"Room #2", "room#2"},
      // Letters the ASCII form would drop keep the whole name, case-folded, without separators.
      {"Имя", "имя"},                {"ПЁТР", "пётр"},                  {"Пе\u0308тр", "пётр"},
      {"Иван 2", "иван2"},           {"Straße", "strasse"},             {"Σοφία", "σοφία"},
      // Nothing but separators: the trimmed text; only a blank text folds to nothing.
      {" - ", "-"},                  {"\u2014", "\u2014"},              {" \t", ""},
  };
  // The result of fold is in decomposed form, so the expected text is decomposed as well. Compared
  // as written here, "пётр" with a composed ё would differ in bytes from the same word with a
  // separate mark.
  for (const auto& [in, out] : cases) EXPECT_EQ(bulk::fold(in), core::text::nfkd(out)) << in;
  EXPECT_NE(bulk::fold("Пётр"), bulk::fold("Иван"));
  // With the Cyrillic letters dropped, both names would shrink to "2" and one would be taken for
  // the other.
  EXPECT_NE(bulk::fold("Иван 2"), bulk::fold("Пётр 2"));
}

// Teachers named in Cyrillic only: each name matches itself in any case and no other.
TEST(Bulk, NamesInAnotherScriptMatchOnlyThemselves) {
  Book book;
  book.row("teachers", 2, {{"teacher_id", S("T1")}, {"name", S("Иван")}, {"abbreviation", S("ИВ")}});
  book.row("teachers", 3, {{"teacher_id", S("T2")}, {"name", S("Пётр")}, {"abbreviation", S("ПЁ")}});
  const auto result = book.load();
  // The third and fifth rows show two kinds of repeat: "ПЁТР" is found in the project and the
  // reason gives the stored spelling, while "анна" repeats the first pasted row and the reason
  // gives its number, counted from 1.
  const auto teachers = run(result, "teachers", {{"Анна"}, {"иван"}, {"ПЁТР"}, {"Некто"}, {"анна"}}, cols({"name"}));
  ASSERT_EQ(teachers.rows.size(), 5u);
  const struct {
    const char* status;
    const char* key;
    core::Params params;
  } expected[] = {{"new", "", {}},
                  {"repeated", "bulk.reason.exists", {{"name", "Иван"}}},
                  {"repeated", "bulk.reason.exists", {{"name", "Пётр"}}},
                  {"new", "", {}},
                  {"repeated", "bulk.reason.repeated", {{"row", 1}}}};
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(teachers.rows[i].status, expected[i].status) << i;
    EXPECT_EQ(teachers.rows[i].reason.first, expected[i].key) << i;
    EXPECT_EQ(teachers.rows[i].reason.second, expected[i].params) << i;
  }

  // A homeroom teacher is found by name; an unknown one is only a warning, never the first teacher.
  book.row("rooms", 2, {{"room_id", S("R1")}, {"name", S("Aula")}});
  // The room was added after the first load, so the book is loaded again; result above knows
  // nothing of it.
  const auto sections = run(book.load(), "sections",
                            {{"Primary school", "1", "A", "", "Aula", "пётр"}, {"Primary school", "1", "B", "", "Aula", "Некто"}},
                            cols({"level", "grade_name", "section", "student_count", "homeroom_id", "homeroom_teacher_id"}));
  ASSERT_EQ(sections.rows.size(), 2u);
  EXPECT_EQ(text(sections.rows[0].fields.find("homeroom_teacher_id")), "T2");
  EXPECT_EQ(text(sections.rows[1].fields.find("homeroom_teacher_id")), "<absent>");
  ASSERT_EQ(sections.rows[1].warnings.size(), 1u);
  EXPECT_EQ(sections.rows[1].warnings[0].first, "bulk.warning.no_teacher");
}

TEST(Bulk, GuessReadsAHeaderInAnyLanguage) {
  const auto word = [](const char* key, const char* language) {
    return aliases().column_table("teachers").alias(key, language);
  };
  for (const char* language : {"en", "es"}) {
    // The header has four cells and the data row five, and the guess is as wide as the widest row.
    // An unknown word and the second of two equal titles stay unassigned, so no field is claimed
    // twice.
    const bulk::Rows rows{{word("abbreviation", language), "??", word("name", language), word("name", language)},
                          {"AP", "x", "Ana", "Ana", "spare"}};
    const auto guess = bulk::guess_columns("teachers", rows, aliases(), {});
    EXPECT_TRUE(guess.header) << language;
    EXPECT_EQ(guess.columns, cols({"abbreviation", nullptr, "name", nullptr, nullptr})) << language;
  }
  // An identifier column is not pasted; a shown name can still claim a cell (the last one wins).
  bulk::ShownNames names;
  // Both names fold to "movil", so phone and notes compete for the same cell.
  names["phone"] = {"Móvil"};
  names["notes"] = {"movil", "Remarks"};
  const auto guess = bulk::guess_columns(
      "teachers", {{aliases().column_table("teachers").alias("teacher_id", "en"), "MOVIL"}}, aliases(), names);
  EXPECT_EQ(guess.columns, cols({nullptr, "notes"}));
  // One recognised title is enough to take the row for a header, even beside a cell that is not
  // assigned.
  EXPECT_TRUE(guess.header);
}

TEST(Bulk, GuessWithoutHeaderTakesTheColumnOrder) {
  // No cell is a known title, so the first row is data and the fields are given out from left to
  // right.
  auto guess = bulk::guess_columns("rooms", {{"Lab 1", "L1", "lab"}, {"Gym"}}, aliases(), {});
  EXPECT_FALSE(guess.header);
  EXPECT_EQ(guess.columns, cols({"name", "abbreviation", "type"}));
  // There are nine cells and six fields to paste, so the last three columns stay unassigned.
  guess = bulk::guess_columns("subjects", {{"a", "b", "c", "d", "e", "f", "g", "h", "i"}}, aliases(), {});
  EXPECT_EQ(guess.columns, cols({"name", "abbreviation", "cognitive_load", "required_room_id", "color_hex", "notes",
                                 nullptr, nullptr, nullptr}));
  // Without rows there is nothing to guess from, and the result equals a default Guess.
  EXPECT_EQ(bulk::guess_columns("plan", {}, aliases(), {}), bulk::Guess{});
}

TEST(Bulk, EnumsAndLevelsMatchWordsAndShownTexts) {
  // Whichever language the word is in, the stored value comes back and not the word. Blanks and
  // case do not count, and an unknown word gives no value, so the caller can report it.
  EXPECT_EQ(bulk::enum_value(aliases(), "room_type", aliases().enum_table("room_type").alias("lab", "es"), shown), "lab");
  EXPECT_EQ(bulk::enum_value(aliases(), "room_type", "  laboratory ", shown), "lab");
  EXPECT_EQ(bulk::enum_value(aliases(), "room_type", "kitchen", shown), std::nullopt);
  // Folding drops the hyphen and the case, which makes this equal to the shown "Primary school".
  EXPECT_EQ(bulk::level_of("PRIMARY-school", aliases(), shown), core::Level::PRIMARY);
  EXPECT_EQ(bulk::level_of("nothing", aliases(), shown), std::nullopt);
}

TEST(Bulk, InitialsAvoidTakenAbbreviations) {
  // The set holds case-folded abbreviations, and initials adds its own result to it. "Mat" clashes
  // with "mat", so a number replaces the last letter, "Ma2", and the next call finds that taken
  // and goes on to "Ma3". A caller therefore passes the same set for a whole series and need not
  // insert anything.
  std::set<std::string> taken{"mat"};
  EXPECT_EQ(bulk::initials("Mathematics", taken), "Ma2");
  EXPECT_EQ(bulk::initials("mathematics", taken), "Ma3");
  EXPECT_TRUE(taken.count("ma3"));
  std::set<std::string> fresh;
  // Two words give the first initial followed by the start of the last word, N and Sc, up to the
  // length asked for, which is 3 when none is given. One word gives just its own start.
  EXPECT_EQ(bulk::initials(" Natural   Sciences ", fresh), "NSc");
  EXPECT_EQ(bulk::initials("duz dedav", fresh), "Dde");
  EXPECT_EQ(bulk::initials("Science Laboratory", fresh, 4), "SLab");
  EXPECT_EQ(bulk::initials("Library", fresh, 4), "Libr");
  EXPECT_EQ(bulk::initials("", fresh), "");
  // Case folding is the full one: "Maß" clashes with "MASS".
  std::set<std::string> mass{core::text::casefold("MASS")};
  // The name has three characters and folds to "mass", so the number is appended within the length
  // of 4 and no letter has to go.
  EXPECT_EQ(bulk::initials("Maß", mass, 4), "Maß2");
  std::set<std::string> full{"abc"};
  // With "abc" and "ab2" to "ab9" taken, the number needs two digits. The result grows to four
  // characters, past the usual three, since a distinct abbreviation matters more than a short one.
  for (int n = 2; n <= 9; ++n) full.insert("ab" + std::to_string(n));
  EXPECT_EQ(bulk::initials("abc", full), "Ab10");
  // Names told apart by their last digits keep as few of them as tell them apart, so that each
  // abbreviation follows its own name; a repeated name has none of its own and counts on.
  std::set<std::string> rooms;
  // Two digits are enough until "Room X0100", whose "RX00" belongs to "Room X0000". Three digits
  // are then kept and the X gives way within four characters: "R100". The same name again becomes
  // "RX100", longer than 4 but still within 6. Digits of other scripts are treated as digits too.
  const std::vector<std::pair<std::string, std::string>> numbered{
      {"Room X0000", "RX00"}, {"Room X0001", "RX01"}, {"Room X0002", "RX02"}, {"Room X0010", "RX10"},
      {"Room X0100", "R100"}, {"Room X0100", "RX100"}, {"Lab ٣", "L٣"}, {"Lab ٣", "Lab٣"},
  };
  for (const auto& [name, expected] : numbered) EXPECT_EQ(bulk::initials(name, rooms, 4, 6), expected) << name;
  // A last word that starts with the first word's initial writes it once, as the last word alone
  // is abbreviated, whatever its case.
  std::set<std::string> teachers;
  // Here the letter is written once because a number follows it: "Teacher T5" gives "T5", not
  // "TT5". "Tom Tim" has no number and keeps both letters.
  const std::vector<std::pair<std::string, std::string>> lettered{
      {"Teacher T0000", "T00"}, {"T0000", "T000"}, {"Teacher T0009", "T09"}, {"teacher t0010", "T10"},
      {"Teacher T5", "T5"},     {"Tom Tim", "TTi"},  {"Teacher 7", "T7"},
  };
  for (const auto& [name, expected] : lettered) EXPECT_EQ(bulk::initials(name, teachers, 3, 4), expected) << name;
  // A character that draws nothing in the name stays out of its abbreviation, and an abbreviation
  // that reads like a taken one is taken.
  std::set<std::string> az{"az"};
  // The soft hyphen is skipped, which gives "AZ". That is taken, so the result is "A2", and the
  // next name, with its zero-width space, meets the same clash and gets "A3".
  EXPECT_EQ(bulk::initials("Amy \u00ADZoe", az, 2), "A2");
  EXPECT_EQ(bulk::initials("Ana \u200BZed", az, 2), "A3");
  std::set<std::string> none;
  EXPECT_EQ(bulk::initials("Cel\u00ADia O\u200Bak", none), "COa");
}

// Teachers DOC_1, DOC_2 and X-9 (rows 2-4, Math taught by DOC_1); subjects Matematicas (MAT_1, with
// colour) and Art; rooms Lab 1 and Room 9 abbreviated R9; sections P1.A and P1.B of grade Primero.
workbook_fixture::V type(const char* value) { return workbook_fixture::V{shown("room_type", value)}; }

// Rows run from 2 to at most 4 on each sheet, and tests that add rows count on the ones below
// being free. Teachers have no subjects here; a test that needs them writes the row again. Room
// types are stored as shown texts, while the level is stored as its plain value.
Book school() {
  Book book;
  book.row("teachers", 2, {{"teacher_id", S("DOC_1")}, {"name", S("Ana Pérez")}, {"abbreviation", S("APE")}});
  book.row("teachers", 3, {{"teacher_id", S("DOC_2")}, {"name", S("Bo Li")}, {"abbreviation", S("BLI")}});
  book.row("teachers", 4, {{"teacher_id", S("X-9")}, {"name", S("Carla")}, {"abbreviation", S("CAR")}});
  book.row("subjects", 2, {{"subject_id", S("MAT_1")}, {"name", S("Matematicas")}, {"abbreviation", S("Mat")},
                           {"color_hex", S("#1E88E5")}});
  book.row("subjects", 3, {{"subject_id", S("ART")}, {"name", S("Art")}, {"abbreviation", S("Art")}});
  book.row("rooms", 2, {{"room_id", S("R1")}, {"name", S("lab 1")}, {"abbreviation", S("LAB1")}, {"type", type("lab")}});
  book.row("rooms", 3, {{"room_id", S("R9")}, {"name", S("Room Nine")}, {"abbreviation", S("R9")}, {"type", type("standard")}});
  for (const auto& [row, id, letter] : {std::tuple{2u, "P1.A", "A"}, std::tuple{3u, "P1.B", "B"}})
    book.row("sections", row, {{"section_id", S(id)}, {"level", S("primary")}, {"grade_name", S("Primero")},
                               {"section", S(letter)}, {"homeroom_id", S("R1")}});
  return book;
}

// Numbered names pasted one paste after another, as many as pastes hold, are each abbreviated
// after their own number: every abbreviation is free, ends in the number of its own name (leading
// zeros aside) and stays within the length of the column wherever the number fits in it.
TEST(Bulk, PastedNumberedNamesAreAbbreviatedAfterTheirOwnNumbers) {
  const struct {
    const char* sheet;
    const char* prefix;
    int first, last, width;  // names prefix + first..last, written with at least `width` digits
  } cases[] = {
      {"teachers", "Teacher T", 0, 1'999, 4}, {"teachers", "Teacher ", 1, 2'000, 1},
      {"subjects", "Subject ", 1, 2'000, 1},  {"subjects", "Unit U", 0, 1'999, 4},
      {"rooms", "Room X", 0, 1'999, 4},       {"rooms", "Lab ", 2, 1'000, 1},  // "lab 1" is the school's
      {"rooms", "Room ", 1, 2'000, 1},
  };
  // The digits that make a number's value: leading zeros left out, one digit at least.
  const auto value = [](std::string digits) {
    // For "0010" the first other digit is at 2, which gives "10". For "0000" nothing is found and
    // the minimum keeps the last zero, "0". The text must not be empty, since size() - 1 would
    // wrap round.
    const std::size_t start = std::min(digits.find_first_not_of('0'), digits.size() - 1);
    return digits.substr(start);
  };
  for (const auto& c : cases) {
    const std::string sheet = c.sheet;
    // The limit comes from the schema of the sheet, so the test follows a change of it.
    const auto longest =
        static_cast<std::size_t>(*core::excel_schema::sheet(sheet).column("abbreviation").max_length);
    std::vector<std::string> names;
    for (int n = c.first; n <= c.last; ++n) {
      std::string number = std::to_string(n);
      // Pads with zeros on the left: 7 at width 4 becomes "0007". The maximum with 0 stops a
      // number longer than the width, such as 2000 at width 1, from giving a negative count that
      // would turn huge when cast.
      number.insert(0, static_cast<std::size_t>(std::max(0, c.width - static_cast<int>(number.size()))), '0');
      names.push_back(c.prefix + number);
    }
    // The project holds what the pastes before added, abbreviations included.
    Book book = school();
    // Holds the case-folded abbreviations in use on this sheet, those of the school first.
    // Inserting fails on a clash, which is how a double shows up below.
    std::set<std::string> seen;
    const auto held = book.load();
    const auto add = [&seen](const auto& entities) {
      for (const auto& e : entities) seen.insert(core::text::casefold(e->abbreviation));
    };
    // Both branches of the conditional must have one type, so a sheet that is not being tested
    // adds an empty container of the same kind. Abbreviations need to differ only within a sheet.
    add(sheet == "teachers" ? held.data.teachers : std::decay_t<decltype(held.data.teachers)>{});
    add(sheet == "subjects" ? held.data.subjects : std::decay_t<decltype(held.data.subjects)>{});
    add(sheet == "rooms" ? held.data.rooms : std::decay_t<decltype(held.data.rooms)>{});
    const std::string pk = sheet == "teachers" ? "teacher_id" : sheet == "subjects" ? "subject_id" : "room_id";
    // The school's rows end at row 4, so writing from row 10 overwrites none of them.
    std::uint32_t next_row = 10;
    // Pastes hold MAX_ROWS names each, 500, so 2,000 names take four. Each paste loads the book
    // again, because abbreviations given by the earlier ones must count as taken.
    for (std::size_t from = 0; from < names.size(); from += bulk::MAX_ROWS) {
      bulk::Rows rows;
      for (std::size_t i = from; i < std::min(names.size(), from + bulk::MAX_ROWS); ++i) rows.push_back({names[i]});
      const auto found = run(book.load(), sheet, rows, cols({"name"}));
      ASSERT_EQ(found.count(bulk::NEW), static_cast<std::int64_t>(rows.size())) << c.prefix << " from " << from;
      for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::string& name = rows[i][0];
        const std::string abbreviation = text(found.rows[i].fields.find("abbreviation"));
        EXPECT_TRUE(seen.insert(core::text::casefold(abbreviation)).second) << name << " -> " << abbreviation;
        const std::string number = name.substr(name.find_last_not_of("0123456789") + 1);
        // For "RX07" the last character that is no digit is at 1, so 4 - 1 - 1 = 2 digits. If
        // there were digits only, the position would be npos and the unsigned arithmetic would
        // still give the full size.
        const std::size_t digits = abbreviation.size() - abbreviation.find_last_not_of("0123456789") - 1;
        const std::string own = digits == 0 ? "" : abbreviation.substr(abbreviation.size() - digits);
        // Both conditions are needed. "00" does end the number "0100", but its value is 0 and not
        // 100, so it would read as the number of another name. "07" for "0007" passes both.
        EXPECT_TRUE(digits > 0 && number.ends_with(own) && value(own) == value(number))
            << name << " -> " << abbreviation;
        // The series reads as one: the letters before the number never double the initial.
        const std::string letters = abbreviation.substr(0, abbreviation.size() - digits);
        EXPECT_FALSE(letters.size() >= 2 && letters[0] == letters[1]) << name << " -> " << abbreviation;
        // A number with more digits than the column allows cannot be shortened without losing its
        // value, so the length is tested only where the number fits.
        if (value(number).size() <= longest) {
          EXPECT_LE(core::text::length(abbreviation), longest) << name << " -> " << abbreviation;
        }
        // Writes the row into the book as it would be added, id included, so that the next load
        // sees its name and abbreviation.
        std::vector<std::pair<std::string, workbook_fixture::V>> cells{
            {pk, workbook_fixture::V{text(found.rows[i].fields.find(pk))}},
            {"name", workbook_fixture::V{name}},
            {"abbreviation", workbook_fixture::V{abbreviation}}};
        if (sheet == "rooms") cells.emplace_back("type", type("standard"));
        book.row(sheet, next_row++, cells);
      }
    }
  }
}

TEST(Bulk, CheckGivesNewIdsLikeTheProjectsOwn) {
  Book book = school();
  const auto result = book.load();
  auto found = run(result, "teachers", {{"Dan"}, {"Eve", "EV"}}, cols({"name", "abbreviation"}));
  ASSERT_EQ(found.count(bulk::NEW), 2);
  // The prefix follows the project's ids and the number follows the count of teachers: three are
  // there, so the next is 4, although the highest DOC_ number is 2. The second new row goes on to
  // 5.
  EXPECT_EQ(text(found.rows[0].fields.find("teacher_id")), "DOC_4");
  EXPECT_EQ(found.rows[0].fields.begin()->first, "teacher_id");
  EXPECT_EQ(text(found.rows[0].fields.find("abbreviation")), "Dan");
  // Lists the columns that check filled in by itself. The generated id is not among them, and Eve,
  // who came with an abbreviation, has none.
  EXPECT_EQ(found.rows[0].filled, std::vector<std::string>{"abbreviation"});
  EXPECT_EQ(text(found.rows[1].fields.find("teacher_id")), "DOC_5");
  EXPECT_TRUE(found.rows[1].filled.empty());

  // The homeroom is found by its id "R1" as well as by the name "lab 1" written "lab-1". The first
  // row continues the ids P1.A and P1.B, since its grade has them already.
  found = run(result, "sections", {{"Primary", "primero", "C", "R1"}, {"primary", "Segundo", "A", "lab-1"}},
              cols({"level", "grade_name", "section", "homeroom_id"}));
  ASSERT_EQ(found.count(bulk::NEW), 2) << found.rows[0].reason.first;
  EXPECT_EQ(text(found.rows[0].fields.find("section_id")), "P1.C");
  EXPECT_EQ(text(found.rows[0].fields.find("level")), "primary");
  EXPECT_EQ(text(found.rows[0].fields.find("homeroom_id")), "R1");
  EXPECT_EQ(found.rows[0].filled, std::vector<std::string>{"short_name"});
  // No dotted id of that grade and no number in its name: known by its short name, never by
  // another grade's prefix ("P1.4" would read as a section of Primero).
  EXPECT_EQ(text(found.rows[1].fields.find("section_id")), text(found.rows[1].fields.find("short_name")));
}

TEST(Bulk, CheckFindsRepeatsBeforeValues) {
  Book book = school();
  const auto result = book.load();
  // The first row is a repeat and its bad colour is not mentioned, because the name is compared
  // before the values are read. The second row fails on its colour and so does not claim its name,
  // which leaves the third free to be new. The fourth then repeats row 3, not row 2.
  const auto found = run(result, "subjects",
                         {{"matemáticas", "#GG0000"}, {"Física", "#GG0000"}, {"física", "#123456"},
                          {"FISICA", ""}, {"", "#123456"}, {"Art"}},
                         cols({"name", "color_hex"}));
  ASSERT_EQ(found.rows.size(), 6u);
  const auto expect = [&](std::size_t i, std::string_view status, const std::string& key, const core::Params& params) {
    EXPECT_EQ(found.rows[i].status, status) << i;
    EXPECT_EQ(found.rows[i].reason.first, key) << i;
    EXPECT_EQ(found.rows[i].reason.second, params) << i;
  };
  expect(0, bulk::REPEATED, "bulk.reason.exists", {{"name", "Matematicas"}});
  expect(1, bulk::ERROR, "catalog.rule.hex", {{"column", "color_hex"}});
  expect(2, bulk::NEW, "", {});
  expect(3, bulk::REPEATED, "bulk.reason.repeated", {{"row", 3}});
  expect(4, bulk::ERROR, "bulk.reason.required", {{"column", "name"}});
  expect(5, bulk::REPEATED, "bulk.reason.exists", {{"name", "Art"}});
  EXPECT_TRUE(found.rows[1].fields.empty());
  EXPECT_EQ(text(found.rows[2].fields.find("color_hex")), "#123456");
}

// A row already in the project names it as the screens do; a teacher already there keeps its
// subjects, and the row's subjects it does not give yet are said to be left out.
TEST(Bulk, ARepeatNamesWhatIsThereAndTheSubjectsATeacherDoesNotTake) {
  Book book = school();
  // Writes row 2 again, this time with a subject, so Ana already gives Matematicas.
  book.row("teachers", 2, {{"teacher_id", S("DOC_1")}, {"name", S("Ana Pérez")}, {"abbreviation", S("APE")},
                           {"subjects_taught", S("MAT_1")}});
  const auto result = book.load();
  // Subjects may be separated by commas or semicolons. In the second row Matematicas is already
  // given and "art" comes twice, so the reason lists "Art, Música"; Música is named as well,
  // though the project has no such subject.
  const auto teachers = run(result, "teachers",
                            {{"ANA PÉREZ", "Matematicas"}, {"ana pérez", "matematicas; Art, Música, art"}, {"Bo Li", ""},
                             {"Carla", "Art"}},
                            cols({"name", "subjects_taught"}));
  ASSERT_EQ(teachers.rows.size(), 4u);
  const struct {
    const char* key;
    core::Params params;
  } expected[] = {{"bulk.reason.exists", {{"name", "Ana Pérez"}}},
                  {"bulk.reason.exists_subjects", {{"name", "Ana Pérez"}, {"subjects", "Art, Música"}}},
                  {"bulk.reason.exists", {{"name", "Bo Li"}}},
                  {"bulk.reason.exists_subjects", {{"name", "Carla"}, {"subjects", "Art"}}}};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(teachers.rows[i].status, bulk::REPEATED) << i;
    EXPECT_EQ(teachers.rows[i].reason.first, expected[i].key) << i;
    EXPECT_EQ(teachers.rows[i].reason.second, expected[i].params) << i;
  }

  const auto sections = run(result, "sections", {{"Primary school", "primero", "a", "R1"}},
                            cols({"level", "grade_name", "section", "homeroom_id"}));
  ASSERT_EQ(sections.rows.size(), 1u);
  EXPECT_EQ(sections.rows[0].reason.first, "bulk.reason.exists");
  // A section has no name column, so the reason uses the label built from the stored section, here
  // the first one, P1.A.
  EXPECT_EQ(sections.rows[0].reason.second,
            (core::Params{{"name", core::short_names::label(*result.data.sections.front())}}));
}

TEST(Bulk, CheckParsesValuesByColumn) {
  Book book = school();
  const auto result = book.load();
  struct Case {
    const char* column;
    const char* cell;
    const char* key;  // the row's reason, "" when new
    const char* stored;
  };
  // A number that is not whole, one below the minimum and one too large for 64 bits each have
  // their own reason. A blank type falls back to "standard" and is no error, while an unknown word
  // is. A written abbreviation is kept as it stands, even with eight letters.
  const Case cases[] = {
      {"capacity", "-1", "catalog.rule.minimum", ""},
      {"capacity", "+3", "", "3"},
      {"capacity", "3.5", "catalog.rule.integer", ""},
      {"capacity", "99999999999999999999", "catalog.rule.out_of_range", ""},
      {"simultaneous_groups", "0", "catalog.rule.minimum", ""},
      {"type", " Laboratory ", "", "lab"},
      {"type", "kitchen", "bulk.reason.value", ""},
      {"type", "", "", "standard"},
      {"abbreviation", "ABCDEFGH", "", "ABCDEFGH"},
  };
  for (const auto& c : cases) {
    const auto found = run(result, "rooms", {{"New room", c.cell}}, cols({"name", c.column}));
    ASSERT_EQ(found.rows.size(), 1u);
    const auto& row = found.rows[0];
    EXPECT_EQ(row.reason.first, c.key) << c.column << " " << c.cell;
    if (*c.key == 0) {
      EXPECT_EQ(text(row.fields.find(c.column)), c.stored) << c.column << " " << c.cell;
    } else {
      EXPECT_EQ(row.status, bulk::ERROR);
      // The reason has to name the column, otherwise a row with several cells would not show which
      // one to correct.
      const auto* column = row.reason.second.find("column");
      ASSERT_NE(column, nullptr);
      EXPECT_EQ(*column, core::ParamValue(std::string(c.column)));
    }
  }
  auto found = run(result, "rooms", {{"A", "-1"}}, cols({"name", "capacity"}));
  EXPECT_EQ(found.rows[0].reason.second, (core::Params{{"column", "capacity"}, {"minimum", 0}}));
  found = run(result, "rooms", {{"A", "kitchen "}}, cols({"name", "type"}));
  EXPECT_EQ(found.rows[0].reason.second, (core::Params{{"column", "type"}, {"value", "kitchen"}}));
  found = run(result, "subjects", {{"Bio", "abc123"}}, cols({"name", "color_hex"}));
  // The missing "#" is added and the letters become capitals, so equal colours are stored alike.
  EXPECT_EQ(text(found.rows[0].fields.find("color_hex")), "#ABC123");

  found = run(result, "teachers", {{"Dan", "Art; Matemáticas, , Unknown;mat"}, {"Eve", "Nope"}},
              cols({"name", "subjects_taught"}));
  ASSERT_EQ(found.count(bulk::NEW), 2);
  const auto* taught = found.rows[0].fields.find("subjects_taught");
  ASSERT_NE(taught, nullptr);
  // The blank item is skipped, and "mat" is the abbreviation of a subject already listed, so it
  // adds nothing. The ids follow the project's order, not the order in the cell, where Art comes
  // first.
  EXPECT_EQ(std::get<std::vector<std::string>>(*taught), (std::vector<std::string>{"MAT_1", "ART"}));
  EXPECT_EQ(found.rows[0].warnings,
            (std::vector<bulk::Reason>{{"bulk.warning.no_subject", {{"value", "Unknown"}}}}));
  // With no subject recognised the field has no value, and the teacher is still added.
  EXPECT_EQ(text(found.rows[1].fields.find("subjects_taught")), "<none>");
}

TEST(Bulk, CheckRefusesATextNoCellCanHold) {
  Book book = school();
  const auto result = book.load();
  std::string astral;  // characters beyond the basic plane count twice
  // An Excel cell holds up to 32,767 UTF-16 units. Each of these characters takes two, so 16,384
  // of them make 32,768, one too many.
  for (int i = 0; i < 16384; ++i) astral += "\U0001F600";
  // The last case cuts one character, four bytes in UTF-8, which leaves 32,766 units and fits.
  // Counting characters would accept both texts, and counting bytes would refuse both.
  const struct {
    std::string name;
    std::string_view status;
  } cases[] = {{std::string(32767, 'n'), bulk::NEW},
               {std::string(32768, 'n'), bulk::ERROR},
               {std::string(100000, 'n'), bulk::ERROR},
               {astral, bulk::ERROR},
               {astral.substr(4), bulk::NEW}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name.size());
    const auto found = run(result, "rooms", {{"Fine room"}, {c.name}}, cols({"name"}));
    ASSERT_EQ(found.rows.size(), 2u);
    EXPECT_EQ(found.rows[0].status, bulk::NEW) << "the other rows stay";
    EXPECT_EQ(found.rows[1].status, c.status);
    if (c.status == bulk::ERROR) {
      EXPECT_EQ(found.rows[1].reason,
                (bulk::Reason{"bulk.reason.too_long", {{"column", "name"}, {"maximum", 32767}}}));
    }
  }
}

TEST(Bulk, CheckLooksAtNoMoreThanMaxRows) {
  Book book = school();
  const auto result = book.load();
  // The header does not count towards the limit: with 501 names after it, 500 are judged and
  // truncated tells that something was left out.
  for (const std::size_t n : {bulk::MAX_ROWS, bulk::MAX_ROWS + 1}) {
    bulk::Rows rows{{"Name"}};
    for (std::size_t i = 0; i < n; ++i) rows.push_back({"Teacher " + std::to_string(i)});
    const auto found =
        bulk::check(result, "teachers", rows, cols({"name"}), true, aliases(), shown, true);
    EXPECT_EQ(found.rows.size(), bulk::MAX_ROWS);
    EXPECT_EQ(found.truncated, n > bulk::MAX_ROWS);
    // Numbers start after the header, so the last row judged is 500.
    EXPECT_EQ(found.rows.back().number, 500);
  }
  const auto only_header = bulk::check(result, "teachers", {{"Name"}}, cols({"name"}), true, aliases(), shown, true);
  EXPECT_TRUE(only_header.rows.empty());
  EXPECT_FALSE(only_header.truncated);
}

TEST(Bulk, MissingHomeroomsAreListedOnlyForRowsThatCanBeAdded) {
  Book book = school();
  const auto result = book.load();
  // "Room 7", "room  7" and "room-7" fold to one name, so the room is listed once, in its first
  // spelling. The last row fails on its student count, and "Hall" is therefore not listed.
  const bulk::Rows rows{{"primary", "Tercero", "A", "Room 7", "12"},
                        {"primary", "Tercero", "B", "room  7", "x"},  // an error: no orphan room
                        {"primary", "Tercero", "C", "Aula Z", ""},
                        {"primary", "Tercero", "D", "room-7", ""},
                        {"primary", "Tercero", "E", "Hall", "-4"}};
  const auto chosen = cols({"level", "grade_name", "section", "homeroom_id", "student_count"});
  auto found = run(result, "sections", rows, chosen);
  EXPECT_EQ(found.missing_rooms, (std::vector<std::string>{"Room 7", "Aula Z"}));
  EXPECT_EQ(found.rows[0].new_rooms, std::vector<std::string>{"Room 7"});
  // The room has no id yet, so the field is left out and the wanted name is kept in new_rooms
  // instead.
  EXPECT_EQ(found.rows[0].fields.find("homeroom_id"), nullptr);
  EXPECT_EQ(found.rows[1].reason.first, "catalog.rule.integer");
  EXPECT_EQ(found.count(bulk::NEW), 3);

  // With rooms not to be created, the unknown homeroom itself refuses the row, and none of the
  // five is new.
  found = run(result, "sections", rows, chosen, false);
  EXPECT_EQ(found.rows[0].reason,
            (bulk::Reason{"bulk.reason.no_homeroom", {{"value", "Room 7"}}}));
  // A homeroom refused only because rooms are not to be created stays on offer.
  EXPECT_EQ(found.missing_rooms, (std::vector<std::string>{"Room 7", "Aula Z", "Hall"}));
  EXPECT_EQ(found.count(bulk::NEW), 0);
}

TEST(Bulk, EditsAppendNewRowsBelowTheLastRow) {
  Book book = school();
  // Six more teachers fill rows 5 to 10, which makes nine in all and row 10 the last one used.
  // They are written before the load, so that result knows where the sheet ends.
  for (std::uint32_t row = 5; row <= 10; ++row)
    book.row("teachers", row, {{"teacher_id", S(("T" + std::to_string(row)).c_str())}, {"name", S("x")}, {"abbreviation", S("X")}});
  const auto result = book.load();
  // Bo Li is a repeat and Fay has negative hours, so three of the five rows are added. They take
  // rows 11 to 13 without gaps where the others were left out.
  const auto found = run(result, "teachers", {{"Dan", "", "art, matematicas"}, {"Bo Li"}, {"Eve"}, {"Fay", "-2"}, {"Gus"}},
                         cols({"name", "contract_hours", "subjects_taught"}));
  const auto [edits, added] = bulk::edits(result, "teachers", found, aliases(), true);
  ASSERT_EQ(added.size(), 3u);
  std::vector<std::int64_t> rows;
  // The batch may hold other kinds of edit, so only those that write a row are compared.
  for (const auto& e : edits)
    if (e.kind == core::workbook_fixes::SET_ROW) rows.push_back(e.row);
  EXPECT_EQ(rows, (std::vector<std::int64_t>{11, 12, 13}));
  const auto reread = book.load(edits);
  ASSERT_EQ(reread.data.teachers.size(), 12u);
  // Nine teachers come first, so index 9 is the first one added.
  EXPECT_EQ(reread.data.teachers[9]->name, "Dan");
  EXPECT_EQ(reread.data.teachers[9]->id, added[0]);
  EXPECT_EQ(reread.data.teachers[9]->subjects_taught, (std::vector<std::string>{"MAT_1", "ART"}));
  EXPECT_EQ(reread.data.teachers[11]->name, "Gus");

  const auto none = bulk::edits(result, "teachers", run(result, "teachers", {{"Carla"}}, cols({"name"})), aliases(), true);
  EXPECT_TRUE(none.first.empty());
  EXPECT_TRUE(none.second.empty());
}

TEST(Bulk, EditsCreateMissingHomeroomsFirst) {
  Book book = school();
  book.row("rooms", 4, {{"room_id", S("AULA_7")}, {"name", S("Other")}, {"abbreviation", S("HALP")},
                        {"type", type("standard")}});
  const auto result = book.load();
  // The first and third names fold alike and must share one new room. The fourth names a room that
  // exists, so four sections need just two new rooms.
  const bulk::Rows rows{{"primary", "Cuarto", "A", "Hall Alpha"},
                        {"primary", "Cuarto", "B", "Hall Alpine"},
                        {"primary", "Cuarto", "C", "hall-alpha"},
                        {"primary", "Cuarto", "D", "Room Nine"}};
  const auto chosen = cols({"level", "grade_name", "section", "homeroom_id"});
  const auto found = run(result, "sections", rows, chosen);
  const auto [edits, added] = bulk::edits(result, "sections", found, aliases(), true);
  ASSERT_EQ(added.size(), 4u);
  const auto reread = book.load(edits);
  ASSERT_EQ(reread.data.rooms.size(), 5u);
  const auto& a = *reread.data.rooms[3];
  const auto& b = *reread.data.rooms[4];
  EXPECT_EQ(a.name, "Hall Alpha");
  EXPECT_EQ(b.name, "Hall Alpine");
  EXPECT_EQ(a.room_type, core::RoomType::STANDARD);
  // Both names give "HAlp", which the project uses: the two new rooms avoid it and each other.
  EXPECT_EQ(a.abbreviation, "HAl2");
  EXPECT_EQ(b.abbreviation, "HAl3");
  // The number follows the count of rooms again: three are there, so the new ones are 4 and 5,
  // although AULA_7 exists.
  EXPECT_EQ(a.id, "AULA_4");
  EXPECT_EQ(b.id, "AULA_5");
  ASSERT_EQ(reread.data.sections.size(), 6u);
  // The sections point to rooms created in the same batch, so the ids must be settled before the
  // sections are written.
  EXPECT_EQ(reread.data.sections[2]->homeroom_id, a.id);
  EXPECT_EQ(reread.data.sections[3]->homeroom_id, b.id);
  EXPECT_EQ(reread.data.sections[4]->homeroom_id, a.id);
  EXPECT_EQ(reread.data.sections[5]->homeroom_id, "R9");
  // The rooms come first in the batch.
  EXPECT_EQ(edits.front().sheet, book.title("rooms"));

  // Without creating rooms, the sections that lack one are left out.
  const auto [plain, kept] = bulk::edits(result, "sections", found, aliases(), false);
  // Only the section in "Room Nine" has a homeroom already, and it gets the same id as in the full
  // batch.
  EXPECT_EQ(kept, std::vector<std::string>{added[3]});
}

TEST(Bulk, EditsColourNewSubjects) {
  Book book = school();
  const auto result = book.load();
  const auto found = run(result, "subjects", {{"Bio", "#00FF00"}, {"Chem", ""}, {"Geo"}}, cols({"name", "color_hex"}));
  const auto [edits, added] = bulk::edits(result, "subjects", found, aliases(), true);
  ASSERT_EQ(added.size(), 3u);
  const auto reread = book.load(edits);
  ASSERT_EQ(reread.data.subjects.size(), 5u);
  EXPECT_EQ(reread.data.subjects[2]->color_hex, "#00FF00");
  // Both subjects came without a colour and are given one. It must differ from the project's, from
  // the one pasted with Bio in the same batch, and from each other's.
  for (std::size_t i : {3u, 4u}) {
    ASSERT_TRUE(reread.data.subjects[i]->color_hex.has_value());
    EXPECT_NE(*reread.data.subjects[i]->color_hex, "#00FF00");
    EXPECT_NE(*reread.data.subjects[i]->color_hex, "#1E88E5");
  }
  EXPECT_NE(reread.data.subjects[3]->color_hex, reread.data.subjects[4]->color_hex);
}

}  // namespace bulk_test
