// What the audit reads of a loaded workbook: the provenance taken from the loader's result, and the
// vocabulary of the catalogues.
#include "core/audit/audit_source.hpp"

#include <gtest/gtest.h>

#include "core/audit/excel_auditor.hpp"
#include "tests/core/workbook_fixture.hpp"

namespace audit_source_test {

using namespace core;
using namespace workbook_fixture;
namespace ea = core::excel_auditor;
using Table = ea::Vocabulary::Table;

// A Spanish workbook without a classrooms sheet; one lesson names a teacher who does not exist.
Book spanish_school() {
  // Each deviation planted here is picked up by an assertion in the tests below, so changing a row
  // or header means changing those expectations too.
  Book b("es");
  b.setting("school_name", S("Escuela"));
  // The EJEMPLO row is read as an example: it appears among the rows of the sheet but yields no
  // record. The first real teacher is therefore on row 3.
  b.row("teachers", 2, {{"teacher_id", S("EJEMPLO-T1")}, {"name", S("Ejemplo")}, {"abbreviation", S("EJ")}});
  b.row("teachers", 3, {{"teacher_id", S("T1")}, {"name", S("Ana")}, {"abbreviation", S("AN")}});
  b.row("subjects", 2, {{"subject_id", S("MAT")}, {"name", S("Matemática")}, {"abbreviation", S("MA")}});
  b.row("sections", 2, {{"section_id", S("1A")}, {"level", S("Primaria")}, {"grade_name", S("Primero")},
                        {"section", S("A")}, {"homeroom_id", S("A1")}});
  b.row("lessons", 2, {{"lesson_id", S("L1")}, {"section_id", S("1A")}, {"subject_id", S("MAT")},
                       {"teacher_id", S("T9")}, {"weekly_periods", I(4)}, {"block_length", I(1)}, {"is_split", S("No")}});
  // The header has blanks around it and unusual capitals, and must still be recognised as
  // teacher_id. The audit later quotes it trimmed but otherwise as written.
  b.sheet("lessons").set_value(1, Book::column("lessons", "teacher_id"), S(" id-DOCENTE "));
  // Column 30 receives a header that matches no known column, which becomes the unknown header of
  // the lessons sheet.
  b.sheet("lessons").set_value(1, 30, S("Notas internas"));
  // A setting the loader reads but ignores. It must end in config_ignored, and in a warning
  // instead of an error.
  b.setting("solver_attempts", I(99));
  b.workbook().remove_sheet(b.sheet("rooms"));
  return b;
}

// Compares the provenance field by field with the loader's own result instead of with literals, so
// anything dropped or mixed up in the transfer shows.
TEST(AuditSource, ProvenanceMirrorsTheLoadedWorkbook) {
  Book b = spanish_school();
  const excel_io::LoadResult r = b.load();
  const ea::Provenance p = ea::provenance(r);
  EXPECT_EQ(p.language, "es");
  EXPECT_EQ(p.missing_sheets, (std::vector<std::string>{"rooms"}));
  EXPECT_EQ(p.config_rows, r.source.config.rows);
  EXPECT_EQ(p.config_raw, r.source.config.raw);
  EXPECT_EQ(p.config_problems, r.source.config.problems);
  EXPECT_EQ(p.config_ignored, r.source.config.ignored);
  EXPECT_EQ(p.path, b.path());
  EXPECT_EQ(p.current_hash, excel_io::compute_input_hash(r.data));
  EXPECT_EQ(std::make_tuple(p.mixed_languages, p.has_meta, p.has_grid, p.logo_damaged),
            std::make_tuple(r.source.mixed_languages, r.source.has_meta, r.source.has_grid, r.source.logo_damaged));
  ASSERT_EQ(p.sheets.size(), r.source.sheets.size());
  for (const auto& [key, sheet] : r.source.sheets) {
    const ea::SourceSheet& found = p.sheets.at(key);
    EXPECT_EQ(found.title, sheet.title);
    EXPECT_EQ(found.headers, sheet.headers);
    EXPECT_EQ(found.languages, sheet.languages);
    EXPECT_EQ(found.unknown_headers, sheet.unknown_headers);
    // The row counts are asserted, not just expected, because the loop below indexes both lists
    // with the same number.
    ASSERT_EQ(found.rows.size(), sheet.rows.size()) << key;
    for (std::size_t i = 0; i < sheet.rows.size(); ++i) {
      EXPECT_EQ(found.rows[i].number, sheet.rows[i].number);
      EXPECT_EQ(found.rows[i].values, sheet.rows[i].values);
      EXPECT_EQ(found.rows[i].raw, sheet.rows[i].raw);
      EXPECT_EQ(found.rows[i].problems, sheet.rows[i].problems);
      EXPECT_EQ(found.rows[i].is_example, sheet.rows[i].is_example);
      // Rows carry the address of their record as identity, so the loaded data must stay alive as
      // long as the provenance is used for lookups.
      EXPECT_EQ(found.rows[i].entity, excel_io::entity_address(sheet.rows[i].entity));
    }
  }
  EXPECT_TRUE(p.sheets.at("teachers").rows[0].is_example);
  // Second row, first record: the example row above it shifts the two lists against each other.
  EXPECT_EQ(p.sheets.at("teachers").rows[1].entity, r.data.teachers.at(0).get());
  EXPECT_EQ(p.sheets.at("lessons").unknown_headers, std::vector<std::string>{"Notas internas"});
  EXPECT_EQ(p.config_ignored.size(), 1u);
}

TEST(AuditSource, AuditNamesWhatItFindsAsTheWorkbookWritesIt) {
  Book b = spanish_school();
  const excel_io::LoadResult r = b.load();
  const ea::Provenance p = ea::provenance(r);
  const ea::AliasVocabulary vocabulary(aliases());

  EXPECT_EQ(vocabulary.alias(Table::SHEETS, "", "rooms", "es"), "Aulas");
  // No French wording exists for this column, so the English one is expected in its place.
  EXPECT_EQ(vocabulary.alias(Table::COLUMNS, "rooms", "room_id", "fr"), aliases().column_table("rooms").alias("room_id", "en"));
  EXPECT_EQ(vocabulary.aliases(Table::ENUM, "day", "mon"), (std::map<std::string, std::string>{{"en", "Mon"}, {"es", "Lunes"}}));
  EXPECT_EQ(vocabulary.alias(Table::CONFIG_KEYS, "", "school_days", "es"), "Días de clase");

  // The auditor is given the address of the loaded data, so r has to outlive it.
  ea::Auditor auditor(&r.data, p, vocabulary);
  EXPECT_EQ(auditor.sheet_name("rooms"), "Aulas");  // missing: named in the workbook's language
  EXPECT_EQ(auditor.sheet_name("lessons"), b.title("lessons"));
  EXPECT_EQ(auditor.column_name("lessons", "teacher_id"), "id-DOCENTE");  // the header as written
  // The other accepted names leave out the workbook's own language, which here leaves the English
  // one.
  EXPECT_EQ(auditor.other_aliases(Table::SHEETS, "", "rooms"), "Classrooms");
  EXPECT_EQ(auditor.row_of("teachers", r.data.teachers.at(0).get()), 3);

  const auto report = ea::audit(&r.data, p, &vocabulary);
  // The lesson's T9 is the one reference without a target that the fixture plants, so the first
  // AUD-E04 must be that one.
  const auto it = std::find_if(report.issues.begin(), report.issues.end(),
                               [](const auto& issue) { return issue.code == "AUD-E04"; });
  ASSERT_NE(it, report.issues.end());
  EXPECT_EQ(it->sheet, "lessons");
  EXPECT_EQ(it->row, 2);
  EXPECT_EQ(it->column, "teacher_id");
  EXPECT_EQ(it->params["target_name"], b.title("teachers"));
  EXPECT_EQ(it->params["column_name"], "id-DOCENTE");
  EXPECT_EQ(report.with_code("AUD-I03").at(0).params["columns"], "Notas internas");
  EXPECT_EQ(report.with_code("AUD-W14").at(0).params["name"], "Intentos del generador");
  // The loader's result audited directly names things through the shared vocabulary.
  EXPECT_EQ(ea::audit(r).issues, report.issues);
}

}  // namespace audit_source_test
