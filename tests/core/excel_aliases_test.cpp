/*
 * Checks the matching of spreadsheet headings and sheet titles: text is reduced to a normal form,
 * and an AliasTable maps that form to a key and the languages using it, then gives back a word for
 * a key and language.
 */
#include "core/excel_aliases.hpp"

#include <gtest/gtest.h>

namespace {

using namespace core::excel_aliases;

TEST(ExcelAliases, NormalisedForms) {
  struct Case {
    const char* text;
    const char* form;
    const char* sheet_form;
  };
  // Runs of blanks, underscores and ASCII hyphens become one underscore, while the en dash stays.
  // The sheet form also drops one leading number with a separator after it: "01_02_Plan" loses
  // just "01", "2024" has nothing behind it, and the dot in "3. Teachers" is no separator.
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

TEST(ExcelAliases, TablesResolveAnyLanguageAndWriteOne) {
  AliasTable table("enum day");
  table.add("Monday", "mon", "en");
  table.add("Lunes", "mon", "es");
  table.add("monday", "mon", "fr");
  table.add("x", "mon", std::nullopt);
  EXPECT_EQ(table.resolve(" MONDAY "), (Resolved{"mon", {"en", "fr"}}));
  EXPECT_EQ(table.resolve("X"), (Resolved{"mon", {}}));
  EXPECT_EQ(table.resolve("Tuesday"), std::nullopt);
  EXPECT_EQ(table.alias("mon", "es"), "Lunes");
  EXPECT_EQ(table.alias("mon", "fr"), "monday");
  // With no German word the English one is used; a key the table lacks comes back as itself.
  EXPECT_EQ(table.alias("mon", "de"), "Monday");
  EXPECT_EQ(table.alias("tue", "es"), "tue");
  EXPECT_EQ(table.aliases("mon"), (std::map<std::string, std::string>{{"en", "Monday"}, {"es", "Lunes"}, {"fr", "monday"}}));

  try {
    table.add("LUNES", "tue", "es");
    FAIL() << "a form naming two keys was accepted";
  } catch (const AliasCollisionError& e) {
    EXPECT_EQ(e.scope, "enum day");
    EXPECT_EQ(e.keys, (std::pair<std::string, std::string>{"mon", "tue"}));
    EXPECT_STREQ(e.what(), "Alias collision in enum day: 'lunes' means both 'mon' and 'tue'");
  }
  // The refused add must leave the old mapping intact.
  EXPECT_EQ(table.resolve("lunes")->key, "mon");

  AliasTable sheets("sheets", true);
  sheets.add("Docentes", "teachers", "es");
  EXPECT_EQ(sheets.resolve("03 - docentes")->key, "teachers");
  // In a sheet table "1_docentes" loses its number and meets the form already held for teachers.
  EXPECT_THROW(sheets.add("1_docentes", "subjects", "es"), AliasCollisionError);
}

}  // namespace
