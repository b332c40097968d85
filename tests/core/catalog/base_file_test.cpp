/*
 * Checks the texts and rows of a base lists file and then its writer: how texts become typed
 * cells, how headers become structured references, and what a refused write leaves behind. The row
 * tests go from base_school::fill through load to current_rows. The writer tests in
 * BaseFileCatalogues redirect the catalogue folder for the whole process, so texts looked up after
 * use() come from the changed copies until TearDown resets them.
 */
#include "core/catalog/base_file.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "core/i18n/i18n.hpp"
#include "core/workbook/xlsx_writer.hpp"
#include "core/xlsx/workbook.hpp"
#include "tests/core/base_school.hpp"

namespace catalog_base_file_test {

namespace base = core::base_file;
using Strings = std::vector<std::string>;

TEST(BaseFile, VocabularyComesFromTheCatalogues) {
  EXPECT_EQ(base::headers("plan", "en"),
            (Strings{"Grade and section", "Subject", "Periods per week", "Form", "Teacher", "Classroom"}));
  // Seven headers, matching the seven cells of each teacher row expected further down.
  EXPECT_EQ(base::headers("teachers", "es").size(), 7u);
  EXPECT_EQ(base::sheet_title("rooms", "es"), "Aulas");
  EXPECT_EQ(base::form_name("en", "mixed"), core::i18n::translate("en", "classes.form_mixed"));
  EXPECT_EQ(base::shown("es", "room_type", "lab"), "Laboratorio");
  EXPECT_EQ(base::shown("en", "nothing", "here"), "[nothing.here]");

  // Two texts per shipped language, field caption first, in file-name order of the catalogues.
  const auto names = base::shown_names("rooms");
  Strings keys;
  for (const auto& [key, texts] : names) keys.push_back(key);
  // The order counts here: the fields come in the column order of the rooms table, not
  // alphabetically.
  EXPECT_EQ(keys, (Strings{"name", "abbreviation", "type", "capacity", "simultaneous_groups"}));
  EXPECT_EQ(*names.find("name"), (Strings{"Name", "Name", "Nombre", "Nombre completo"}));
  EXPECT_EQ(*names.find("type"), (Strings{"Classroom type", "Type", "Tipo de aula", "Tipo"}));
}

TEST(BaseFile, GradeLabelJoinsWithOneBlank) {
  // Blanks at the ends of either part are dropped, tabs included, and no-break spaces inside a
  // grade count as blanks.
  const std::vector<std::tuple<std::string, std::string, std::string>> cases{
      {" 5th \t", "\tB", "5th B"}, {"5th", "", "5th"}, {"", "", ""},
      {"Primero\xC2\xA0\xC2\xA0 básico", "A", "Primero básico A"}, {"", " B ", "B"}};
  for (const auto& [grade, section, label] : cases) EXPECT_EQ(base::grade_label(grade, section), label) << grade;
}

TEST(BaseFile, CurrentRowsSpeakTheUsersTerms) {
  workbook_fixture::Book book;
  base_school::fill(book);
  const auto result = book.load();
  const auto rows = base::current_rows(result.data, "en");
  Strings keys;
  for (const auto& [key, table] : rows) keys.push_back(key);
  EXPECT_EQ(keys, (Strings{"subjects", "rooms", "teachers", "sections", "plan"}));

  const auto& subjects = *rows.find("subjects");
  // An assertion that stops the test, because the lines below index into the table.
  ASSERT_EQ(subjects.size(), 5u);
  EXPECT_EQ(subjects[0], (Strings{"Mathematics", "Mat", "High", "Lab", "#AA0000", "core"}));
  EXPECT_EQ(subjects[2], (Strings{"Science, Nature", "Sci", "", "", "", ""}));

  // Lab has a capacity of 0 and Hall has none, and the two must stay distinguishable: "0" against
  // an empty cell.
  EXPECT_EQ(*rows.find("rooms"), (std::vector<Strings>{{"Lab", "Lab", "Laboratory", "0", "2"},
                                                       {"Hall", "Hall", "Standard", "", "1"}}));

  // A comma name by its abbreviation, by its id when the abbreviation is empty or holds a separator
  // too; an unknown subject by its id.
  EXPECT_EQ(*rows.find("teachers"),
            (std::vector<Strings>{{"Ana", "AN", "20", "Mathematics, Sci, GONE", "", "0042123456", ""},
                                  {"Bo", "BO", "", "", "", "", ""},
                                  {"Cy", "CY", "", "SOC, HIS", "", "", ""}}));

  const std::string primary = core::i18n::translate("en", "level.primary");
  // Homerooms and teachers are shown by name, not by id: R1 becomes Lab and T1 becomes Ana. Ids
  // that match nothing, NOPE and TX, become empty cells.
  EXPECT_EQ(*rows.find("sections"), (std::vector<Strings>{{primary, "3rd", "B", "30", "Lab", "Ana", "3.B"},
                                                          {primary, "3rd", "C", "", "Hall", "", ""},
                                                          {primary, "5th", "A", "", "", "", ""},
                                                          {primary, "4th", "A", "", "Hall", "", ""}}));

  // The split class and the class of a missing section are left out; an unknown teacher is empty.
  const std::string any = core::i18n::translate("en", "classes.any_teacher");
  const std::string singles = base::form_name("en", "singles");
  // A sorted copy, so that the comparison does not depend on the order in which classes are
  // listed.
  std::vector<Strings> plan = *rows.find("plan");
  std::sort(plan.begin(), plan.end());
  // The Art row joins two lessons of 3C, 2 periods and 1 period, whose block lengths differ; that
  // gives 3 periods and the mixed form.
  EXPECT_EQ(plan, (std::vector<Strings>{{"3rd C", "Art", "3", base::form_name("en", "mixed"), "", ""},
                                        {"4th A", "Mathematics", "4", singles, "Ana", "Lab"},
                                        {"4th A", "Science, Nature", "3", singles, any, ""}}));

  // The same data in another language: the enumeration texts change with it, from "Laboratory" to
  // "Laboratorio" and from "High" to "Alta".
  const auto spanish = base::current_rows(result.data, "es");
  EXPECT_EQ((*spanish.find("rooms"))[0][2], "Laboratorio");
  EXPECT_EQ((*spanish.find("subjects"))[0][2], "Alta");

  const auto empty = base::current_rows(core::SchoolData{}, "en");
  for (const auto& [key, table] : empty) EXPECT_TRUE(table.empty()) << key;
  EXPECT_EQ(empty.size(), 5u);
}

}  // namespace catalog_base_file_test

namespace catalog_base_file_test {

namespace fs = std::filesystem;

TEST(BaseFileWrite, CellValuesKeepLeadingZerosAndNeverTurnTextIntoFormulas) {
  using V = base::CellValue;
  // A number is written just where the column is numeric and the text is a plain numeral: nine
  // digits pass, ten stay text, "0" passes, "0042" stays text to keep its zeros. Signs, decimals,
  // exponents, blanks and non-ASCII digits stay text too. An empty text gives no value, and "=1+1"
  // remains a string.
  const struct {
    const char* column;
    const char* text;
    V value;
  } cases[] = {
      {"capacity", "7", std::int64_t{7}},
      {"plan_periods", "123456789", std::int64_t{123456789}},
      {"student_count", "0", std::int64_t{0}},
      {"capacity", "0042", std::string("0042")},
      {"capacity", "1234567890", std::string("1234567890")},
      {"capacity", "-5", std::string("-5")},
      {"capacity", "3.5", std::string("3.5")},
      {"capacity", "1e3", std::string("1e3")},
      {"capacity", "12 ", std::string("12 ")},
      {"capacity", "\xD9\xA3", std::string("\xD9\xA3")},  // an Arabic-Indic digit
      {"capacity", "", std::monostate{}},
      {"section", "01", std::string("01")},
      {"phone", "7", std::string("7")},
      {"name", "=1+1", std::string("=1+1")},
  };
  // The comparison covers the held type as well as the value, so the number 7 does not match the
  // text "7".
  for (const auto& c : cases) EXPECT_EQ(base::cell_value(c.column, c.text), c.value) << c.column << " " << c.text;
}

TEST(BaseFileWrite, StructuredReferencesEscapeTheirHeaders) {
  // Inside a structured reference the apostrophe is the escape character: brackets, # and the
  // apostrophe itself each get one in front. Unescaped, the bracket in "Room [main]" would end the
  // column name early.
  const std::vector<std::tuple<std::string, std::string, std::string>> cases{
      {"PN_Rooms", "Room [main]", "PN_Rooms[Room '[main']]"},
      {"PN_Teachers", "Teacher's name", "PN_Teachers[Teacher''s name]"},
      {"PN_Grades", "# pupils", "PN_Grades['# pupils]"},
      {"PN_Teachers", "Name", "PN_Teachers[Name]"},
  };
  for (const auto& [table, header, reference] : cases) EXPECT_EQ(base::structured(table, header), reference);
  // This overload takes a sheet key, a language and a field, and finds the table name and the
  // header itself; the table of "sections" is named PN_Grades.
  EXPECT_EQ(base::structured("sections", "es", "grade_name"), "PN_Grades[Curso]");
  // A long header widens its column, 30 characters giving 34. Short ones leave a width that
  // depends on the column: 30 for name, 16 for plan_form.
  EXPECT_EQ(base::column_width("capacity", std::string(30, 'x')), 34);
  EXPECT_EQ(base::column_width("name", "Short"), 30);
  EXPECT_EQ(base::column_width("plan_form", "Forma"), 16);
}

TEST(BaseFileWrite, MomentsAreWrittenToTheSecond) {
  // Fractions of a second are cut, not rounded: 15.999999 stays 15.
  EXPECT_EQ(base::moment_text({{2025, 3, 1, 8, 30, 15, 999999}}), "2025-03-01T08:30:15");
  EXPECT_EQ(base::moment_text({{2025, 3, 1, 8, 30, 15, 0}, 120}), "2025-03-01T08:30:15+02:00");
  // The offset is in minutes and its sign covers hours and minutes together: -330 is 5 hours 30
  // minutes behind, "-05:30".
  EXPECT_EQ(base::moment_text({{2025, 12, 31, 23, 59, 59, 0}, -330}), "2025-12-31T23:59:59-05:30");
  // 19 characters are a date and time without an offset, so now_local carries none.
  EXPECT_EQ(base::moment_text(base::now_local()).size(), 19u);
}

// Catalogues whose headers test the writer's guards: the shipped ones with some texts changed.
class BaseFileCatalogues : public testing::Test {
 protected:
  // Has to stay above dir, whose initialiser uses it; members are initialised in the order of
  // their declaration.
  test_support::TempDir tmp;
  fs::path dir = tmp.path() / "i18n";
  // Read when the fixture is built, before use() redirects the catalogues. Each use() starts from
  // these files again, so changes do not add up over several calls.
  const fs::path shipped = core::i18n::i18n_dir();

  // The shipped catalogues with one text changed.
  void use(const std::string& key, const std::string& text) {
    fs::create_directories(dir);
    for (const char* language : {"en", "es"}) {
      auto catalog = nlohmann::ordered_json::parse(test_support::read_file(shipped / (std::string(language) + ".json")));
      nlohmann::ordered_json* node = &catalog;
      std::size_t start = 0;
      // Walks down one object per dot. For "catalog.field.name" the dots at 7 and 13 lead into
      // "catalog" and then "field", and start ends at 14, where the last part "name" begins.
      for (std::size_t dot = key.find('.'); dot != std::string::npos; start = dot + 1, dot = key.find('.', start))
        node = &(*node)[key.substr(start, dot - start)];
      (*node)[key.substr(start)] = text;
      test_support::write_file(dir / (std::string(language) + ".json"), catalog.dump(2));
    }
    // Comes after both languages are written, so the reset finds a complete folder.
    core::i18n::reset_for_tests(dir);
  }
  // Runs after a failed assertion too, which keeps changed texts out of later tests.
  void TearDown() override { core::i18n::reset_for_tests(); }
};

TEST_F(BaseFileCatalogues, AnEscapedHeaderGivesItsReference) {
  use("catalog.field.name", "Room [main]");
  EXPECT_EQ(base::structured("rooms", "en", "name"), "PN_Rooms[Room '[main']]");
  const auto path = tmp.path() / "bracket.xlsx";
  base::write(path, "en", {});
  auto book = core::xlsx::Workbook::open(path);
  // Stays empty if the workbook defines no such name, and the comparison below then fails.
  std::string rooms;
  for (const auto& name : book->defined_names())
    if (name.name == "PN_RoomsNames") rooms = name.value;
  EXPECT_EQ(rooms, "PN_Rooms[Room '[main']]");
}

TEST_F(BaseFileCatalogues, AFormulaTooLongForTheFileIsRefusedAndTheEarlierFileStays) {
  const auto path = tmp.path() / "base.xlsx";
  // A good file has to exist first, as the refusal below must leave its bytes untouched.
  base::write(path, "en", {});
  const std::string before = test_support::read_file(path);
  use("catalog.field.name", std::string(68, 'N'));  // PN_PlanTeachers: 60 bytes around the header
  try {
    base::write(path, "en", {});
    FAIL() << "written";
  } catch (const core::xlsx_writer::InvalidContent& e) {
    // The message names the defined name at fault, which tells which formula grew too long.
    EXPECT_NE(std::string(e.what()).find("PN_PlanTeachers"), std::string::npos) << e.what();
  }
  EXPECT_EQ(test_support::read_file(path), before);
  // Two entries also mean that the refused write left no temporary file beside the old one.
  EXPECT_EQ(std::distance(fs::directory_iterator(tmp.path()), fs::directory_iterator()), 2);  // the file, i18n

  // One letter fewer is accepted, which pins the limit between 67 and 68 for this header.
  use("catalog.field.name", std::string(67, 'N'));
  EXPECT_NO_THROW(base::write(path, "en", {}));
  // The name header is back to "Name" here, since use() starts from the shipped texts, and so it
  // collides with "name".
  use("catalog.field.abbreviation", "name");  // two headers of one table equal ignoring case
  EXPECT_THROW(base::write(path, "en", {}), core::xlsx_writer::InvalidContent);
  use("base_file.sheet.rooms", "subjects");  // two sheets of one title ignoring case
  EXPECT_THROW(base::write(path, "en", {}), core::xlsx_writer::InvalidContent);
}

TEST(BaseFileWrite, AFolderThatCannotBeWrittenIsAFileSystemError) {
  // Permission bits do not hold root back, so the write below would succeed and the expected
  // exception would not come.
  if (geteuid() == 0) GTEST_SKIP() << "root writes anywhere";
  test_support::TempDir tmp;
  fs::create_directories(tmp / "locked");
  // Read and execute let the folder be entered, but without write no file can be created in it.
  fs::permissions(tmp / "locked", fs::perms::owner_read | fs::perms::owner_exec);
  EXPECT_THROW(base::write(tmp / "locked" / "base.xlsx", "en", {}), fs::filesystem_error);
  // Gives access back before tmp is cleaned up. EXPECT_THROW does not end the test, so this line
  // is reached even when the check fails.
  fs::permissions(tmp / "locked", fs::perms::owner_all);
}

}  // namespace catalog_base_file_test
