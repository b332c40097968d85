/*
 * Compares the words and rows shown to the user with fixed expectations: headers, sheet titles,
 * enumeration texts, joined grade labels and the five tables of current_rows. The rows start in
 * base_school::fill and pass through the fixture workbook's load, so a changed row there has to be
 * carried into the tables here. Some expected cells are looked up in the catalogue and follow a
 * rewording; the literal ones break with it.
 */
#include "core/base_file.hpp"

#include <gtest/gtest.h>

#include "core/i18n.hpp"
#include "tests/core/base_school.hpp"

namespace {

namespace base = core::base_file;
using Strings = std::vector<std::string>;

TEST(BaseFile, VocabularyComesFromTheCatalogues) {
  EXPECT_EQ(base::headers("plan", "en"),
            (Strings{"Grade and section", "Subject", "Periods per week", "Form", "Teacher", "Classroom"}));
  EXPECT_EQ(base::headers("teachers", "es").size(), 7u);
  EXPECT_EQ(base::sheet_title("rooms", "es"), "Aulas");
  EXPECT_EQ(base::form_name("en", "mixed"), core::i18n::translate("en", "classes.form_mixed"));
  EXPECT_EQ(base::shown("es", "room_type", "lab"), "Laboratorio");
  // A key without a text comes back in brackets, so a gap in a catalogue shows up as a visible
  // cell instead of an empty one.
  EXPECT_EQ(base::shown("en", "nothing", "here"), "[nothing.here]");

  // Two texts per shipped language, field caption first, in file-name order of the catalogues.
  const auto names = base::shown_names("rooms");
  Strings keys;
  for (const auto& [key, texts] : names) keys.push_back(key);
  EXPECT_EQ(keys, (Strings{"name", "abbreviation", "type", "capacity", "simultaneous_groups"}));
  // "Name" stands twice because both English texts are the same; duplicates are kept.
  EXPECT_EQ(*names.find("name"), (Strings{"Name", "Name", "Nombre", "Nombre completo"}));
  EXPECT_EQ(*names.find("type"), (Strings{"Classroom type", "Type", "Tipo de aula", "Tipo"}));
}

TEST(BaseFile, GradeLabelJoinsWithOneBlank) {
  // \xC2\xA0 is a no-break space in UTF-8: two of them and a plain blank shrink to one blank. An
  // empty part adds no blank of its own.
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
  ASSERT_EQ(subjects.size(), 5u);
  EXPECT_EQ(subjects[0], (Strings{"Mathematics", "Mat", "High", "Lab", "#AA0000", "core"}));
  EXPECT_EQ(subjects[2], (Strings{"Science, Nature", "Sci", "", "", "", ""}));

  // A capacity of 0 is shown as "0" and a missing one as an empty cell, while Hall's missing group
  // count is shown as 1.
  EXPECT_EQ(*rows.find("rooms"), (std::vector<Strings>{{"Lab", "Lab", "Laboratory", "0", "2"},
                                                       {"Hall", "Hall", "Standard", "", "1"}}));

  // A comma name by its abbreviation, by its id when the abbreviation is empty or holds a separator
  // too; an unknown subject by its id.
  EXPECT_EQ(*rows.find("teachers"),
            (std::vector<Strings>{{"Ana", "AN", "20", "Mathematics, Sci, GONE", "", "0042123456", ""},
                                  {"Bo", "BO", "", "", "", "", ""},
                                  {"Cy", "CY", "", "SOC, HIS", "", "", ""}}));

  const std::string primary = core::i18n::translate("en", "level.primary");
  // The blank after "3rd " is gone, and the unknown room NOPE and teacher TX leave empty cells.
  // The rows keep the order of the sheet, 5th before 4th.
  EXPECT_EQ(*rows.find("sections"), (std::vector<Strings>{{primary, "3rd", "B", "30", "Lab", "Ana", "3.B"},
                                                          {primary, "3rd", "C", "", "Hall", "", ""},
                                                          {primary, "5th", "A", "", "", "", ""},
                                                          {primary, "4th", "A", "", "Hall", "", ""}}));

  // The split class and the class of a missing section are left out; an unknown teacher is empty.
  const std::string any = core::i18n::translate("en", "classes.any_teacher");
  const std::string singles = base::form_name("en", "singles");
  std::vector<Strings> plan = *rows.find("plan");
  std::sort(plan.begin(), plan.end());
  // Lessons L4 (2 periods, block length 2) and L5 (1 period, block length 1) share section,
  // subject and teacher, so they become one row of 2 + 1 = 3 periods in mixed form.
  EXPECT_EQ(plan, (std::vector<Strings>{{"3rd C", "Art", "3", base::form_name("en", "mixed"), "", ""},
                                        {"4th A", "Mathematics", "4", singles, "Ana", "Lab"},
                                        {"4th A", "Science, Nature", "3", singles, any, ""}}));

  const auto spanish = base::current_rows(result.data, "es");
  EXPECT_EQ((*spanish.find("rooms"))[0][2], "Laboratorio");
  EXPECT_EQ((*spanish.find("subjects"))[0][2], "Alta");

  // A school without data still yields the five keys, each with an empty table.
  const auto empty = base::current_rows(core::SchoolData{}, "en");
  for (const auto& [key, table] : empty) EXPECT_TRUE(table.empty()) << key;
  EXPECT_EQ(empty.size(), 5u);
}

}  // namespace
