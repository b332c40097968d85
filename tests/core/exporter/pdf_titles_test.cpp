/*
 * Checks the texts printed on a sheet as plain strings, without rendering a PDF: its title, a
 * teacher's load line and the long date. Sheets come from the shared printing school, and the
 * language is passed with each call.
 */
#include <gtest/gtest.h>

#include "core/exporter/pdf_export.hpp"
#include "core/i18n/i18n.hpp"
#include "tests/core/exporter/print_school.hpp"

namespace pdf_titles_test {

namespace sh = core::exporter::sheets;
namespace pdf = core::exporter::pdf_export;

// Resets the translations on both sides of a test, so that no language state leaks in from an
// earlier test or out to a later one.
class PdfTitles : public ::testing::Test {
 protected:
  void SetUp() override { core::i18n::reset_for_tests(); }
  void TearDown() override { core::i18n::reset_for_tests(); }
};

TEST_F(PdfTitles, TitleForEveryKindInEnglishAndSpanish) {
  const auto d = print_fixture::school();
  auto grade_plain = *sh::build_sheet(d, {}, sh::SheetKind::GRADE, "S9");  // no such section: no grade name
  struct Case { sh::TimetableSheet sheet; const char *en, *es; };
  const Case cases[] = {
      {*sh::build_sheet(d, {}, sh::SheetKind::GRADE, "S1"), "First, section A", "First, sección A"},
      {*sh::build_sheet(d, {}, sh::SheetKind::GRADE, "S2"), "Seventh (S2)", "Seventh (S2)"},
      {grade_plain, "Section S9", "Sección S9"},
      {*sh::build_sheet(d, {}, sh::SheetKind::TEACHER, "T1"), "Teacher: Ana", "Docente: Ana"},
      {*sh::build_sheet(d, {}, sh::SheetKind::ROOM, "R1"), "Room: Room one", "Aula: Room one"},
  };
  for (const auto& c : cases) {
    // There is a single candidate, and it equals the title itself. Between languages only the
    // fixed words change; names from the school data, such as "First", stay as entered.
    EXPECT_EQ(pdf::title_candidates(c.sheet, "en"), std::vector<std::string>{c.en});
    EXPECT_EQ(pdf::sheet_title(c.sheet, "en"), c.en);
    EXPECT_EQ(pdf::sheet_title(c.sheet, "es"), c.es);
  }
  // The title is never cut, however long.
  auto long_name = grade_plain;
  // The expected title keeps all 8 + 300 characters.
  long_name.name = std::string(300, 'x');
  EXPECT_EQ(pdf::sheet_title(long_name, "en"), "Section " + std::string(300, 'x'));
}

TEST_F(PdfTitles, LoadLineWithAndWithoutContract) {
  const auto d = print_fixture::school();
  // The placement list is empty, yet the assigned counts are 5, 3 and 2, so they do not depend on
  // what has been placed. A contract of 0 is a real value and is printed; only a missing one drops
  // the second half.
  const auto t1 = sh::build_sheet(d, {}, sh::SheetKind::TEACHER, "T1");  // contract 20
  const auto t3 = sh::build_sheet(d, {}, sh::SheetKind::TEACHER, "T3");  // contract 0
  const auto t2 = sh::build_sheet(d, {}, sh::SheetKind::TEACHER, "T2");  // none
  EXPECT_EQ(pdf::load_line(*t1, "en"), "Assigned periods: 5 of 20 contracted");
  EXPECT_EQ(pdf::load_line(*t3, "en"), "Assigned periods: 3 of 0 contracted");
  EXPECT_EQ(pdf::load_line(*t2, "en"), "Assigned periods: 2");
  EXPECT_EQ(pdf::load_line(*t3, "es"), "Periodos asignados: 3 de 0 contratados");
  EXPECT_EQ(pdf::load_line(*t2, "es"), "Periodos asignados: 2");
}

TEST_F(PdfTitles, LongDate) {
  // The day has no leading zero: 5, not 05.
  EXPECT_EQ(pdf::long_date({2027, 1, 5}, "en"), "January 5, 2027");
  EXPECT_EQ(pdf::long_date({2027, 12, 31}, "es"), "31 de diciembre de 2027");
  EXPECT_EQ(pdf::long_date({2027, 9, 1}, "xx"), "September 1, 2027");  // unknown language: English
}

}  // namespace pdf_titles_test
