/*
 * Checks the vocabulary that maps words written in a workbook to internal keys. A word is first
 * reduced to a normalised form, an AliasTable maps that form to a key and the languages using it,
 * and ExcelAliases::from_catalogs fills one table per kind of word from JSON catalogues. The tests
 * follow that path upward: forms, single tables, tables built from inline catalogues, catalogues
 * read from files, and the shared vocabulary from load_aliases. Lookups go from any known word to
 * a key, while alias goes back from a key to the word for one language.
 */
#include "core/workbook/excel_aliases.hpp"

#include <gtest/gtest.h>

#include "core/base/text.hpp"
#include "tests/support/support.hpp"

namespace excel_aliases_test {

using namespace core::excel_aliases;
using Json = nlohmann::ordered_json;

// The sheet form is the ordinary form without one leading number and its separator, so a numbered
// tab such as "03 - Teachers" and a plain "Teachers" both end as "teachers".
TEST(ExcelAliases, NormalisedForms) {
  struct Case {
    const char* text;
    const char* form;
    const char* sheet_form;
  };
  // Runs of spaces, hyphens and underscores become one underscore and vanish at the ends, but the
  // en dash is an ordinary character, hence "a_–_b". The number prefix goes only when a separator
  // follows the digits: "3. Teachers" keeps it because of the dot, "2024" has nothing after it,
  // and "01_02_Plan" loses just the first number.
  const Case cases[] = {
      {" Teacher  ID ", "teacher_id", "teacher_id"},
      {"Año-Escolar", "ano_escolar", "ano_escolar"},
      {"__Notes__", "notes", "notes"},
      {"Straße", "strasse", "strasse"},
      {"STRASSE", "strasse", "strasse"},
      {"ﬁle", "file", "file"},
      {"Ｔｅａｃｈｅｒｓ", "teachers", "teachers"},
      {"A – B", "a_–_b", "a_–_b"},
      {"N.º", "n.o", "n.o"},
      {"03_Teachers", "03_teachers", "teachers"},
      {"03 - Teachers", "03_teachers", "teachers"},
      {"3. Teachers", "3._teachers", "3._teachers"},
      {"2024", "2024", "2024"},
      {"01_02_Plan", "01_02_plan", "02_plan"},
      {"\u00a0x\u2003-\ty ", "x_y", "x_y"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(normalize(c.text), c.form) << c.text;
    EXPECT_EQ(normalize_sheet(c.text), c.sheet_form) << c.text;
  }
}

// Words of nothing but ASCII take a shorter way to their form and to the example check; they end
// where any other word does. A trailing no-break space, white space that trimming removes, sends the
// same word the long way, which gives the reference.
TEST(ExcelAliases, AsciiWordsReadAsEveryOtherWord) {
  // The literal "a\x7f\x01" "b" is split in two because a hex escape takes every hex digit that
  // follows; unsplit, the b would become part of the escape.
  std::vector<std::string> words{"",          " Teacher  ID ", "\x1c A-b \x1f", "__x--y__", "A\tB\nC\rD\vE\fF",
                                 "Mixed_Case-Words", " ", "-", "a\x7f\x01" "b", "03 - Teachers", "Yes", "No", "EX-1"};
  // Puts each ASCII character at both ends of a Z, where trimming and separator handling apply.
  // Building from a std::string of length 1 keeps the zero character, which a C string would treat
  // as its end.
  for (int c = 0; c < 128; ++c) words.push_back(std::string(1, static_cast<char>(c)) + "Z" + static_cast<char>(c));
  for (const std::string& word : words) {
    EXPECT_EQ(normalize(word), normalize(word + "\u00a0")) << word;
    EXPECT_EQ(normalize_sheet(word), normalize_sheet(word + "\u00a0")) << word;
  }
  // The loop above shows only that both ways agree, so these fixed results also pin what they
  // agree on. The control characters \x1c and \x1f are trimmed like spaces.
  EXPECT_EQ(normalize("\x1c A-b \x1f"), "a_b");
  EXPECT_EQ(normalize("A\tB\nC\rD\vE\fF"), "a_b_c_d_e_f");

  // Words whose letters beyond ASCII are all of U+00C0..U+00FF take a shorter way too (those that
  // fold to an ASCII letter), in the forms and in a table's lookup.
  for (char32_t c = 0xC0; c <= 0xFF; ++c) {
    const std::string letter = core::text::encode(c);
    // Three shapes per letter: alone, at several places among ASCII letters and separators, and
    // behind "1_", which makes normalize_sheet remove a number prefix as well.
    for (const std::string& word : {letter, " x" + letter + "-Y" + letter + "Z ", "1_" + letter + "\t" + letter}) {
      const std::string long_way = word + "\u00a0";
      EXPECT_EQ(normalize(word), normalize(long_way)) << word;
      EXPECT_EQ(normalize_sheet(word), normalize_sheet(long_way)) << word;
      // A new table for every word, because different letters share a form (À and Á both give "a")
      // and an entry left by an earlier letter could answer for a later one.
      AliasTable table("test");
      table.add(long_way, "key", "es");
      const Resolved* hit = table.find(word);
      ASSERT_NE(hit, nullptr) << word;
      EXPECT_EQ(hit->key, "key");
    }
  }
  EXPECT_EQ(normalize("ÁÉÍÓÚ-Ññ Üü"), "aeiou_nn_uu");
  // Folding strips accents but does not split every letter: Æ is merely lowercased, while ß
  // becomes two letters.
  EXPECT_EQ(normalize("Æ ß"), "æ_ss");

  // Three kinds of marker at once: one ending in a separator, one with an accented letter, and one
  // whose surrounding spaces are ignored. An id is an example if it matches the marker of any
  // language.
  const ExcelAliases a = ExcelAliases::from_catalogs(
      {{"en", Json::parse(R"({"excel": {"example_prefix": "EX-"}})")},
       {"es", Json::parse(R"({"excel": {"example_prefix": "Éj"}})")},
       {"fr", Json::parse(R"({"excel": {"example_prefix": " Ex "}})")}});
  // "\x1c" stands apart from "ex 2" because the e is a hex digit and would be read into the
  // escape.
  for (const char* id : {"EX-1", " ex-1 ", "\tEX", "Ex1", "Exa", "ej-1", "EJ", "EXAM", "", "   ", "E", "\x1c" "ex 2"}) {
    const std::string long_way = std::string(id) + "\u00a0";
    EXPECT_EQ(a.is_example_id(id), a.is_example_id(long_way)) << id;
  }
  for (const char* id : {"EX-1", " ex-1 ", "\tEX", "\x1c" "ex 2", "éj-1", "ÉJ"}) EXPECT_TRUE(a.is_example_id(id)) << id;
  // "Ex1" fails since the bare marker "Ex" may not run on into a digit, and "ej-1" fails since
  // accents count here, unlike in the normalised forms: "éj-1" matches and "ej-1" does not.
  for (const char* id : {"Ex1", "Exa", "ej-1", "EJ", "EXAM", "", "   ", "E"}) EXPECT_FALSE(a.is_example_id(id)) << id;
}

TEST(ExcelAliases, TablesResolveAnyLanguageAndWriteOne) {
  AliasTable table("enum day");
  table.add("Monday", "mon", "en");
  table.add("Lunes", "mon", "es");
  table.add("monday", "mon", "fr");
  // A word added without a language resolves to its key but adds no language to the result, and it
  // is absent from what aliases returns below.
  table.add("x", "mon", std::nullopt);
  // "Monday" and "monday" share one form, so a single entry collects both languages, while alias
  // still returns each language's own spelling.
  EXPECT_EQ(table.resolve(" MONDAY "), (Resolved{"mon", {"en", "fr"}}));
  EXPECT_EQ(table.resolve("X"), (Resolved{"mon", {}}));
  EXPECT_EQ(table.resolve("Tuesday"), std::nullopt);
  EXPECT_EQ(table.alias("mon", "es"), "Lunes");
  EXPECT_EQ(table.alias("mon", "fr"), "monday");
  // A language without a word of its own falls back to another language's word, here "Monday"; a
  // key the table does not know comes back unchanged, as "tue" does on the next line.
  EXPECT_EQ(table.alias("mon", "de"), "Monday");
  EXPECT_EQ(table.alias("tue", "es"), "tue");
  EXPECT_EQ(table.aliases("mon"), (std::map<std::string, std::string>{{"en", "Monday"}, {"es", "Lunes"}, {"fr", "monday"}}));

  try {
    table.add("LUNES", "tue", "es");
    FAIL() << "a form naming two keys was accepted";
  } catch (const AliasCollisionError& e) {
    EXPECT_EQ(e.scope, "enum day");
    EXPECT_EQ(e.keys, (std::pair<std::string, std::string>{"mon", "tue"}));
    // The message quotes the normalised form, not the "LUNES" passed in, and names the key already
    // in the table before the rejected one.
    EXPECT_STREQ(e.what(), "Alias collision in enum day: 'lunes' means both 'mon' and 'tue'");
  }
  // The rejected add must leave the earlier entry as it was.
  EXPECT_EQ(table.resolve("lunes")->key, "mon");

  // The second argument makes the table use sheet forms, so a number prefix is ignored both when
  // looking up and when adding: "1_docentes" below collides with "Docentes".
  AliasTable sheets("sheets", true);
  sheets.add("Docentes", "teachers", "es");
  EXPECT_EQ(sheets.resolve("03 - docentes")->key, "teachers");
  EXPECT_THROW(sheets.add("1_docentes", "subjects", "es"), AliasCollisionError);
}

// Looking a word up makes its form in a buffer shared by every table of the thread: a word after a
// longer one, of another table or of the sheets' forms, finds only what its own form names.
TEST(ExcelAliases, LookupsOneAfterAnotherFindTheirOwnForm) {
  AliasTable columns("columns of teachers");
  columns.add("Teacher ID", "teacher_id", "en");
  columns.add("ID", "id", "en");
  columns.add("Año", "year", "es");
  AliasTable sheets("sheets", true);
  sheets.add("Teachers", "teachers", "en");
  struct Case {
    const AliasTable* table;
    const char* word;
    const char* key;  // nullptr: no entry
  };
  // Neighbouring cases are chosen to expose leftovers: "I" follows words that begin with or
  // contain more letters, and "03 - Teachers" is tried on both tables, where only the one using
  // sheet forms knows it.
  const Case cases[] = {
      {&columns, " teacher-ID ", "teacher_id"},
      {&columns, "Id", "id"},
      {&columns, "I", nullptr},
      {&columns, "ANO", "year"},
      {&columns, "año", "year"},
      {&sheets, "03 - Teachers", "teachers"},
      {&columns, "03 - Teachers", nullptr},
      {&sheets, "Teacher", nullptr},
      {&columns, "teacher_id_x", nullptr},
      {&columns, "", nullptr},
  };
  // Twice over, so that every word also follows every other one.
  for (int round = 0; round < 2; ++round)
    for (const Case& c : cases) {
      const Resolved* hit = c.table->find(c.word);
      // One side is a std::string so that the texts are compared; two plain C strings would be
      // compared by address.
      EXPECT_EQ(hit ? hit->key.c_str() : "(none)", std::string(c.key ? c.key : "(none)")) << c.word;
      EXPECT_EQ(c.table->resolve(c.word).has_value(), hit != nullptr) << c.word;
    }
}

TEST(ExcelAliases, CatalogsBuildTheTablesInEveryLanguage) {
  // Alongside usable words the catalogues hold entries that must add nothing: unknown keys
  // ("nonsense", "colour", "xyz"), an empty word, a number in place of a word, and a list where an
  // object of columns is expected.
  const Catalogs catalogs{
      {"en", Json::parse(R"({"excel": {
         "sheets": {"teachers": "Teachers", "readme": "Read me", "nonsense": "Ignored", "rooms": ""},
         "columns": {"teachers": {"teacher_id": "Teacher ID", "colour": "Not a column", "name": 7},
                     "config": {"key": "Setting"}},
         "config_keys": {"school_year": "School year"},
         "enums": {"day": {"mon": "Mon", "xyz": "Nope"}, "boolean": {"true": "Yes", "false": "No"},
                   "level": {"primary": "Primary", "preprimary": "Pre-primary"}, "applies_to": {"all": "All"}},
         "example_prefix": "EX-"}})")},
      {"es", Json::parse(R"({"excel": {
         "sheets": {"teachers": "Docentes"},
         "columns": ["a list", "contributes nothing"],
         "enums": {"day": {"mon": "Lunes"}, "boolean": {"false": "No"}, "level": {"primary": "Primaria"}}}})")},
      {"fr", Json::parse(R"({"excel": {}})")},
      {"pt", Json::parse(R"({"other": 1})")},
  };
  const ExcelAliases a = ExcelAliases::from_catalogs(catalogs);
  // A language counts once its catalogue has an "excel" member, even an empty one as in "fr"; "pt"
  // has none and is left out.
  EXPECT_EQ(a.languages, (std::vector<std::string>{"en", "es", "fr"}));

  EXPECT_EQ(a.sheets.resolve("02 - DOCENTES"), (Resolved{"teachers", {"es"}}));
  EXPECT_EQ(a.sheets.alias("readme", "es"), "Read me");
  EXPECT_EQ(a.sheets.resolve("Ignored"), std::nullopt);
  EXPECT_EQ(a.sheets.resolve("rooms"), std::nullopt);  // keys are known only through catalogue words
  EXPECT_EQ(a.column_table("teachers").resolve("teacher id")->key, "teacher_id");
  EXPECT_EQ(a.column_table("teachers").resolve("Not a column"), std::nullopt);
  EXPECT_EQ(a.column_table("teachers").resolve("7"), std::nullopt);
  EXPECT_EQ(a.column_table("config").resolve("setting")->key, "key");
  EXPECT_EQ(a.config_keys.alias("school_year", "es"), "School year");
  EXPECT_EQ(a.enum_table("day").resolve("lunes"), (Resolved{"mon", {"es"}}));
  EXPECT_EQ(a.enum_table("day").resolve("Nope"), std::nullopt);

  // The fixed boolean words count in every workbook, in no language, and are never written.
  const AliasTable& boolean = a.enum_table("boolean");
  EXPECT_EQ(boolean.resolve("NO"), (Resolved{"false", {"en", "es"}}));
  EXPECT_EQ(boolean.resolve(" 1 "), (Resolved{"true", {}}));
  EXPECT_EQ(boolean.resolve("X")->key, "true");
  EXPECT_EQ(boolean.resolve("0")->key, "false");
  EXPECT_EQ(boolean.alias("true", "es"), "Yes");
  EXPECT_EQ(boolean.alias("true", "fr"), "Yes");

  // Levels are also words of the applies-to table, in their own languages.
  const AliasTable& applies = a.enum_table("applies_to");
  EXPECT_EQ(applies.resolve("primaria"), (Resolved{"primary", {"es"}}));
  EXPECT_EQ(applies.alias("primary", "es"), "Primaria");
  EXPECT_EQ(applies.alias("preprimary", "es"), "Pre-primary");
  EXPECT_EQ(applies.resolve("all")->key, "all");

  EXPECT_EQ(a.example_prefix("en"), "EX-");
  // The Spanish catalogue sets no marker, so the English one is returned.
  EXPECT_EQ(a.example_prefix("es"), "EX-");
  // Only the marker as written, letter case aside, makes an example; an id that merely shares its
  // letters is real data.
  for (const char* id : {"EX-T1", " ex-T1", "Ex-1", "EX-"}) EXPECT_TRUE(a.is_example_id(id)) << id;
  // The hyphen is part of the marker "EX-" and is compared literally: "ex_1" and "EX T1" are real
  // ids, although normalisation treats those separators alike.
  for (const char* id : {"EXAM", "ex_1", "Ex 1", "EX T1", "T1", "E-X1", ""}) EXPECT_FALSE(a.is_example_id(id)) << id;
  // A marker ending in a letter must not run on into another letter or digit.
  const ExcelAliases bare = ExcelAliases::from_catalogs({{"en", Json::parse(R"({"excel": {"example_prefix": "Ex"}})")}});
  for (const char* id : {"EX 1", "ex-P1", "Ex"}) EXPECT_TRUE(bare.is_example_id(id)) << id;
  for (const char* id : {"EXAM", "Ex1", "Exterior"}) EXPECT_FALSE(bare.is_example_id(id)) << id;
}

TEST(ExcelAliases, CollisionsNameTheEarlierKeyFirst) {
  struct Case {
    const char* name;
    const char* en;
    const char* es;
    const char* message;
  };
  // Each case fixes the order in which words are added: catalogue by catalogue, then by position
  // in the object, with the fixed boolean words after the catalogues' own, so "false" is named
  // before "true" for "x".
  const Case cases[] = {
      {"across languages", R"({"sheets": {"teachers": "Docentes"}})", R"({"sheets": {"subjects": "docentes"}})",
       "Alias collision in sheets: 'docentes' means both 'teachers' and 'subjects'"},
      {"within a language, in the object's order", R"({"columns": {"rooms": {"name": "Name", "abbreviation": "NAME"}}})",
       "{}", "Alias collision in columns of rooms: 'name' means both 'name' and 'abbreviation'"},
      {"with a fixed boolean word", R"({"enums": {"boolean": {"false": "x"}}})", "{}",
       "Alias collision in enum boolean: 'x' means both 'false' and 'true'"},
      {"a quote in the word", R"({"config_keys": {"motto": "Who's", "city": "who's"}})", "{}",
       "Alias collision in config keys: \"who's\" means both 'motto' and 'city'"},
  };
  for (const auto& c : cases) {
    // The ordered JSON type keeps members as written, so "name" precedes "abbreviation"; sorting
    // by key would swap the two names in the expected message.
    const Catalogs catalogs{{"en", Json{{"excel", Json::parse(c.en)}}}, {"es", Json{{"excel", Json::parse(c.es)}}}};
    try {
      ExcelAliases::from_catalogs(catalogs);
      // ADD_FAILURE records the failure and lets the loop go on, so one case without a collision
      // does not hide the remaining ones.
      ADD_FAILURE() << c.name << ": no collision";
    } catch (const AliasCollisionError& e) {
      // The word is quoted with double quotes when it contains an apostrophe itself, as in the
      // "who's" case.
      EXPECT_STREQ(e.what(), c.message) << c.name;
    }
  }
  // The same word for one key, in one language or several, only widens its languages.
  const Catalogs same{{"en", Json::parse(R"({"excel": {"sheets": {"config": "Config"}}})")},
                      {"es", Json::parse(R"({"excel": {"sheets": {"config": "config"}}})")}};
  EXPECT_EQ(ExcelAliases::from_catalogs(same).sheets.resolve("CONFIG"), (Resolved{"config", {"en", "es"}}));
}

TEST(ExcelAliases, WithoutCatalogsOnlyTheFixedWordsResolve) {
  const ExcelAliases a = ExcelAliases::from_catalogs({});
  EXPECT_TRUE(a.languages.empty());
  EXPECT_EQ(a.enum_table("boolean").resolve("x")->key, "true");
  EXPECT_EQ(a.sheets.resolve("config"), std::nullopt);
  EXPECT_EQ(a.sheets.alias("config", "en"), "config");
  EXPECT_EQ(a.example_prefix("en"), "");
  EXPECT_FALSE(a.is_example_id("anything"));
  // A prefix with nothing but separators is no marker; it counts for nothing.
  const ExcelAliases dashes = ExcelAliases::from_catalogs({{"en", Json::parse(R"({"excel": {"example_prefix": "--"}})")}});
  // The text is still returned as the catalogue gives it, even though it marks no id as an
  // example.
  EXPECT_EQ(dashes.example_prefix("en"), "--");
  EXPECT_FALSE(dashes.is_example_id("T1"));
  EXPECT_FALSE(dashes.is_example_id("--T1"));
}

TEST(ExcelAliases, ReadsOnlyUsableCatalogueFiles) {
  test_support::TempDir dir;
  test_support::write_file(dir / "es.json", R"({"excel": {"sheets": {"teachers": "Docentes"}}})");
  test_support::write_file(dir / "en.json", R"({"app": {}})");
  // The content here is usable; it is the leading underscore, and the dot in the next file's name,
  // that keeps these files out.
  test_support::write_file(dir / "_notes.json", R"({"excel": {}})");
  test_support::write_file(dir / ".hidden.json", R"({"excel": {}})");
  test_support::write_file(dir / "list.json", "[1, 2]");
  test_support::write_file(dir / "broken.json", "{\"excel\": ");
  // The byte \xf3 is ó in Latin-1 but is not valid UTF-8 in this place, so the whole file is
  // skipped instead of just that word.
  test_support::write_file(dir / "latin1.json", "{\"excel\": {\"sheets\": {\"rooms\": \"Sal\xf3n\"}}}");
  test_support::write_file(dir / "bom.json", "\xEF\xBB\xBF{\"excel\": {}}");
  test_support::write_file(dir / "notes.txt", "{}");
  const Catalogs catalogs = read_catalogs(dir.path());
  std::vector<std::string> codes;
  for (const auto& [code, catalog] : catalogs) codes.push_back(code);
  // Codes come from the file names without their extension and arrive sorted, although es.json was
  // written first.
  EXPECT_EQ(codes, (std::vector<std::string>{"en", "es"}));
  const ExcelAliases a = ExcelAliases::from_catalogs(catalogs);
  EXPECT_EQ(a.languages, (std::vector<std::string>{"es"}));  // en has no "excel" member
  EXPECT_EQ(a.sheets.resolve("docentes")->key, "teachers");
  EXPECT_TRUE(read_catalogs(dir / "missing").empty());
}

TEST(ExcelAliases, SharedVocabularyIsBuiltOnceFromTheShippedCatalogues) {
  const ExcelAliases& a = load_aliases();
  // Equal addresses show that repeated calls return the same object, not equal copies.
  EXPECT_EQ(&a, &load_aliases());
  EXPECT_FALSE(a.languages.empty());
  // Going from key to word and back holds whatever Spanish title the shipped catalogue uses, so
  // rewording that title does not break the test.
  EXPECT_EQ(a.sheets.resolve(a.sheets.alias("lessons", "es"))->key, "lessons");
}

// A day cell reads the full names and the short ones of either language, in any case; the words
// written stay the catalogues' display words.
TEST(ExcelAliases, DayCellsReadFullAndShortNamesOfEveryLanguage) {
  const AliasTable& days = load_aliases().enum_table("day");
  struct Case {
    const char* key;
    std::vector<const char*> words;
  };
  const Case cases[] = {
      {"mon", {"Monday", "monday", "MONDAY", "Mon", "mon", "MON", "Lunes", "lunes", "LUNES", "Lun", "lun", " LUN "}},
      {"tue", {"Tuesday", "TUE", "Martes", "mar", "Mar"}},
      {"wed", {"Wednesday", "wed", "Miércoles", "MIERCOLES", "Mié", "mie", "MIÉ"}},
      {"thu", {"thursday", "Thu", "Jueves", "Jue"}},
      {"fri", {"FRIDAY", "Fri", "viernes", "Vie"}},
      {"sat", {"Saturday", "sat", "Sábado", "sabado", "Sáb", "SAB"}},
      {"sun", {"Sunday", "Sun", "Domingo", "dom"}},
  };
  for (const auto& c : cases)
    for (const char* word : c.words) {
      const auto hit = days.resolve(word);
      EXPECT_TRUE(hit && hit->key == c.key) << word << " reads as " << (hit ? hit->key : "nothing");
    }
  // Only a complete name or short name counts: neither a beginning such as "Monda" nor a known
  // name with more letters, such as "Lunesday", is accepted.
  for (const char* word : {"Mo", "Monda", "Lu", "Lunesday", "Sa"}) EXPECT_EQ(days.resolve(word), std::nullopt) << word;
  EXPECT_EQ(days.alias("mon", "en"), "Mon");
  EXPECT_EQ(days.alias("wed", "es"), "Miércoles");
  // Each language lists just its display word; "Saturday" and "Sáb" are read as "sat" above but do
  // not appear here.
  EXPECT_EQ(days.aliases("sat"), (std::map<std::string, std::string>{{"en", "Sat"}, {"es", "Sábado"}}));
}

}  // namespace excel_aliases_test
