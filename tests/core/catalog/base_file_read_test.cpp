// Reading a base lists file back and planning its import into a project.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>

#include "core/base/logging.hpp"
#include "core/catalog/base_file.hpp"
#include "core/i18n/i18n.hpp"
#include "core/samples/demos.hpp"
#include "core/school/short_names.hpp"
#include "core/xlsx/workbook.hpp"
#include "tests/core/base_school.hpp"
#include "tests/support/support.hpp"

namespace base_file_read_test {

namespace base = core::base_file;
namespace fs = std::filesystem;
using base_school::Book;
using Strings = std::vector<std::string>;
using Cols = std::vector<std::optional<std::string>>;

const auto& aliases() { return workbook_fixture::aliases(); }

std::string shown_en(std::string_view enumeration, std::string_view value) {
  return core::i18n::translate("en", std::string(enumeration) + "." + std::string(value));
}

TEST(BaseFileRead, CellTextsAreThoseOfTheFile) {
  using V = core::xlsx::Value;
  const std::vector<std::pair<V, std::string>> cases{
      {V{}, ""},
      {V{3.0}, "3"},
      {V{100000.0}, "100000"},
      {V{2.5}, "2.5"},
      {V{1e-05}, "1e-05"},
      {V{0.0001}, "0.0001"},
      {V{-0.0}, "0"},
      {V{std::int64_t{12}}, "12"},
      {V{core::xlsx::DateTime{2025, 3, 1, 8, 30, 59, 0}}, "2025-03-01 08:30"},
      {V{core::xlsx::Time{7, 5, 9, 0}}, "07:05:09"},
      {V{true}, "True"},
      {V{false}, "False"},
      {V{std::string("  Ana \xC2\xA0")}, "Ana"},
      {V{core::xlsx::ErrorValue{"#N/A"}}, "#N/A"},
      {V{std::nan("")}, "nan"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(base::cell_text(value), text) << text;
}

TEST(BaseFileRead, WrittenFileReadsBackWithItsRows) {
  Book book;
  base_school::fill(book);
  book.row("sections", 6, {{"section_id", workbook_fixture::S("01")}, {"level", workbook_fixture::S("Primary")},
                           {"grade_name", workbook_fixture::S("0042")}, {"section", workbook_fixture::S("01")},
                           {"homeroom_id", workbook_fixture::S("R1")}});
  const auto result = book.load();
  const auto rows = base::current_rows(result.data, "es");
  test_support::TempDir dir;
  const auto path = dir / "base.xlsx";
  base::write(path, "es", {core::Level::PRIMARY}, &rows);

  EXPECT_EQ(base::kind_of(path, aliases()), base::KIND);
  const auto file = base::read(path, aliases());
  EXPECT_EQ(file.path, path);
  EXPECT_EQ(file.language, "es");
  EXPECT_EQ(file.version, "1.0");
  Strings keys;
  for (const auto& [key, title] : file.titles) {
    keys.push_back(key);
    EXPECT_EQ(title, base::sheet_title(key, "es"));
  }
  EXPECT_EQ(keys, (Strings{"subjects", "rooms", "teachers", "sections", "plan"}));
  for (const auto sheet : base::ORDER) {
    base::Table expected{base::headers(sheet, "es")};
    for (const auto& row : *rows.find(std::string(sheet))) expected.push_back(row);
    EXPECT_EQ(*file.tables.find(std::string(sheet)), expected) << sheet;
  }
  EXPECT_EQ((*file.tables.find("sections")).back()[1], "0042");

  // The project workbook itself is no base lists file.
  EXPECT_EQ(base::kind_of(book.path(), aliases()), std::nullopt);
}

TEST(BaseFileRead, TheMarkDecides) {
  test_support::TempDir dir;
  const auto path = dir / "base.xlsx";
  base::write(path, "en", {});
  const auto marked = [&](const char* version, const char* kind, const char* name) {
    auto book = core::xlsx::Workbook::open(path);
    auto& mark = *book->find_sheet(base::MARK_SHEET);
    mark.set_value(3, 2, core::xlsx::Value{std::string(version)});
    mark.set_value(2, 2, core::xlsx::Value{std::string(kind)});
    const auto out = dir / name;
    book->save(out);
    return out;
  };
  EXPECT_EQ(base::read(marked("1.9", "pelantro-base ", "v19.xlsx"), aliases()).version, "1.9");
  EXPECT_EQ(base::read(marked("", "pelantro-base", "none.xlsx"), aliases()).version, "1.0");
  try {
    base::read(marked("2.0", "pelantro-base", "v2.xlsx"), aliases());
    FAIL() << "read";
  } catch (const base::BaseFileError& e) {
    EXPECT_EQ(e.message_key, "base_file.error.version");
    EXPECT_EQ(e.params, (core::Params{{"file", "v2.xlsx"}, {"version", "2.0"}}));
  }
  // Another kind is no mark; the five sheets still make it a base lists file, without a language.
  const auto other = base::read(marked("2.0", "Pelantro-base", "kind.xlsx"), aliases());
  EXPECT_EQ(other.language, "");
  EXPECT_EQ(other.version, "1.0");
  EXPECT_EQ(other.tables.size(), 5u);

  // Two recognised sheets and no mark.
  {
    auto book = core::xlsx::Workbook::open(path);
    book->remove_sheet(*book->find_sheet(base::MARK_SHEET));
    for (const auto sheet : {"teachers", "sections", "plan"})
      book->remove_sheet(*book->find_sheet(base::sheet_title(sheet, "en")));
    book->save(dir / "two.xlsx");
  }
  EXPECT_EQ(base::kind_of(dir / "two.xlsx", aliases()), std::nullopt);
  try {
    base::read(dir / "two.xlsx", aliases());
    FAIL() << "read";
  } catch (const base::BaseFileError& e) {
    EXPECT_EQ(e.message_key, "base_file.error.not_base");
    EXPECT_EQ(e.params, (core::Params{{"file", "two.xlsx"}}));
  }
}

TEST(BaseFileRead, FilesThatCannotBeReadGiveTheirErrors) {
  test_support::TempDir dir;
  test_support::write_file(dir / "text.xlsx", "just some text\n");
  const struct {
    fs::path path;
    const char* key;
  } cases[] = {{dir / "missing.xlsx", "error.file_not_found"}, {dir / "text.xlsx", "error.unreadable_workbook"}};
  for (const auto& c : cases) {
    EXPECT_EQ(base::kind_of(c.path, aliases()), std::nullopt) << c.path;
    try {
      base::read(c.path, aliases());
      ADD_FAILURE() << c.path;
    } catch (const base::BaseFileError& e) {
      EXPECT_EQ(e.message_key, c.key);
      ASSERT_NE(e.params.find("file"), nullptr);
      EXPECT_EQ(*e.params.find("file"), core::ParamValue(c.path.filename().string()));
    }
  }
}

// The rows are read from the cells present: a text in the sheet's last cell costs its own row and
// no grid up to it; rows that together reach too far to the right are refused, naming the sheet.
TEST(BaseFileRead, FarCellsCostTheirRowsAloneAndTooManyAreRefused) {
  test_support::TempDir dir;
  const auto path = dir / "base.xlsx";
  base::write(path, "en", {});
  const std::string teachers = base::sheet_title("teachers", "en");
  {
    auto book = core::xlsx::Workbook::open(path);
    for (const std::string& title : {teachers, std::string(base::MARK_SHEET)})
      book->find_sheet(title)->set_value(1048576, 16384, core::xlsx::Value{std::string("far")});
    book->save(dir / "far.xlsx");
  }
  EXPECT_EQ(base::kind_of(dir / "far.xlsx", aliases()), base::KIND);
  const auto far = base::read(dir / "far.xlsx", aliases());
  EXPECT_EQ(far.language, "en");
  const base::Table& table = *far.tables.find("teachers");
  ASSERT_EQ(table.size(), 2u);  // the header and the far row
  const std::size_t width = table[0].size();
  EXPECT_GE(width, 2u);
  EXPECT_LT(width, 100u);
  ASSERT_EQ(table[1].size(), 16384u);
  EXPECT_EQ(table[1].back(), "far");
  EXPECT_TRUE(table[1].front().empty());

  {
    auto book = core::xlsx::Workbook::open(path);
    for (std::uint32_t row = 2; row < 140; ++row)
      book->find_sheet(teachers)->set_value(row, 16384, core::xlsx::Value{"far " + std::to_string(row)});
    book->save(dir / "wide.xlsx");
  }
  try {
    base::read(dir / "wide.xlsx", aliases());
    ADD_FAILURE() << "rows reaching 138 times to the last column were read";
  } catch (const base::BaseFileError& e) {
    EXPECT_EQ(e.message_key, "error.workbook_too_large");
    EXPECT_EQ(*e.params.find("sheet"), core::ParamValue(teachers));
    EXPECT_EQ(*e.params.find("file"), core::ParamValue(std::string("wide.xlsx")));
    EXPECT_EQ(*e.params.find("limit"), core::ParamValue(2'000'000));
  }

  // A sheet over the row limit of every workbook read is refused as the workbook loader refuses it.
  const core::xlsx::Limits limits;
  {
    auto book = core::xlsx::Workbook::open(path);
    for (std::uint32_t row = 2; row <= limits.max_sheet_rows + 1; ++row)
      book->find_sheet(teachers)->set_value(row, 1, core::xlsx::Value{"T" + std::to_string(row)});
    book->save(dir / "long.xlsx");
  }
  try {
    base::read(dir / "long.xlsx", aliases());
    ADD_FAILURE() << "a sheet over the row limit was read";
  } catch (const base::BaseFileError& e) {
    EXPECT_EQ(e.message_key, "error.workbook_too_large");
    EXPECT_EQ(*e.params.find("file"), core::ParamValue(std::string("long.xlsx")));
    EXPECT_EQ(*e.params.find("sheet"), core::ParamValue(teachers));
    EXPECT_GT(e.params.find("rows")->as_int(), static_cast<std::int64_t>(limits.max_sheet_rows));
    EXPECT_EQ(*e.params.find("row_limit"), core::ParamValue(static_cast<std::int64_t>(limits.max_sheet_rows)));
  }
}

TEST(BaseFileRead, TheHeaderRowNamesTwoColumnsWithinTheFirstTenRows) {
  const base::Table header{{"Name", "Capacity"}};
  for (const std::size_t above : {std::size_t{0}, std::size_t{4}, std::size_t{9}, std::size_t{10}}) {
    base::Table rows(above, std::vector<std::string>{"Room list"});
    rows.insert(rows.end(), header.begin(), header.end());
    const auto found = base::heading("rooms", rows, aliases());
    if (above < 10)
      EXPECT_EQ(found, above);
    else
      EXPECT_EQ(found, std::nullopt);
  }
  // One recognised cell is not a header row; the recognised names may be in any language.
  EXPECT_EQ(base::heading("rooms", {{"Name", "Remarks"}, {"NOMBRE", "cupo"}}, aliases()), 1u);
  EXPECT_EQ(base::heading("plan", {{"Grado y sección", "Materia"}}, aliases()), 0u);
}

TEST(BaseFileRead, EnumerationTextsOfAnyLanguageBecomeTheShownOnes) {
  const auto shown = [](std::string_view enumeration, std::string_view value) {
    return "shown " + std::string(enumeration) + "." + std::string(value);
  };
  const base::Table rows{{"Name", "Type", "Capacity"},
                         {"Lab", "LABORATORIO", "30"},
                         {"Hall", " standard ", ""},
                         {"Gym", "Gymnasium"},
                         {"Short"}};
  const auto out = base::in_app_terms(rows, Cols{"name", "type", "capacity"}, true, shown);
  EXPECT_EQ(out, (base::Table{{"Name", "Type", "Capacity"},
                              {"Lab", "shown room_type.lab", "30"},
                              {"Hall", "shown room_type.standard", ""},
                              {"Gym", "Gymnasium"},
                              {"Short"}}));
  EXPECT_EQ(base::in_app_terms(rows, Cols{"name", std::nullopt, "capacity"}, true, shown), rows);
}

// The project of the small school and a file that adds a subject and a teacher of it.
struct Import {
  Book book;
  core::excel_io::LoadResult result;
  base::BaseFile file;

  Import() {
    base_school::fill(book);
    result = book.load();
    file.version = "1.0";
    file.tables.insert_or_assign("teachers", base::Table{{"Name", "Subjects taught"}, {"Dee", "Biology, Mathematics"}});
    file.tables.insert_or_assign("rooms", base::Table{{"Name", "Classroom type"}});
    file.tables.insert_or_assign("subjects", base::Table{{"Name", "Abbreviation"}, {"Biology", ""}, {"Mathematics", "M"}});
  }
  core::excel_io::LoadResult scratch() const { return core::excel_io::load_workbook(book.path(), &aliases()); }
};

TEST(BaseFilePlan, LaterSheetsSeeWhatEarlierOnesAdd) {
  const Import in;
  const auto plan = base::plan(in.scratch(), in.file, aliases(), shown_en);
  ASSERT_EQ(plan.sheets.size(), 5u);
  Strings order;
  for (const auto& s : plan.sheets) order.push_back(s.sheet);
  EXPECT_EQ(order, (Strings{"subjects", "rooms", "teachers", "sections", "plan"}));
  for (const auto& s : plan.sheets) EXPECT_TRUE(s.included) << s.sheet;

  const auto& subjects = plan.sheets[0];
  ASSERT_EQ(subjects.found.rows.size(), 2u);  // the header row is not checked
  EXPECT_EQ(subjects.found.rows[0].status, "new");
  EXPECT_EQ(subjects.found.rows[1].status, "repeated");
  ASSERT_EQ(subjects.added.size(), 1u);
  EXPECT_TRUE(plan.sheets[1].found.rows.empty());  // a header alone
  EXPECT_TRUE(plan.sheets[1].added.empty());
  const auto& teachers = plan.sheets[2];
  ASSERT_EQ(teachers.found.rows.size(), 1u);
  EXPECT_EQ(teachers.found.rows[0].status, "new");
  EXPECT_TRUE(teachers.found.rows[0].warnings.empty());
  EXPECT_TRUE(plan.sheets[3].found.rows.empty());
  EXPECT_EQ(plan.count("new"), 2);
  EXPECT_EQ(plan.count("repeated"), 1);

  // The edits, applied in order to the project as it was, give the new subject and its teacher.
  const auto after = core::excel_io::load_workbook(in.book.path(), &aliases(), plan.edits);
  ASSERT_EQ(after.data.subjects.size(), in.result.data.subjects.size() + 1);
  EXPECT_EQ(after.data.subjects.back()->id, subjects.added[0]);
  EXPECT_EQ(after.data.subjects.back()->name, "Biology");
  EXPECT_TRUE(after.data.subjects.back()->color_hex.has_value());
  const auto& dee = *after.data.teachers.back();
  EXPECT_EQ(dee.name, "Dee");
  EXPECT_EQ(dee.subjects_taught, (Strings{"MAT", subjects.added[0]}));
}

TEST(BaseFilePlan, OnlyTheChosenSheetsReachTheProject) {
  const Import in;
  const auto plan = base::plan(in.scratch(), in.file, aliases(), shown_en, core::subject_colors::DEFAULT_PALETTE,
                               std::set<std::string>{"teachers"});
  EXPECT_FALSE(plan.sheets[0].included);
  EXPECT_EQ(plan.sheets[0].found.count("new"), 1);  // still checked, for the preview
  EXPECT_FALSE(plan.sheets[1].included);           // a header alone follows the choice
  EXPECT_TRUE(plan.sheets[2].included);
  EXPECT_TRUE(plan.sheets[3].included);  // missing from the file
  const auto& dee = plan.sheets[2].found.rows[0];
  EXPECT_EQ(dee.status, "new");
  ASSERT_EQ(dee.warnings.size(), 1u);
  EXPECT_EQ(dee.warnings[0].first, "bulk.warning.no_subject");
  EXPECT_EQ(dee.warnings[0].second, (core::Params{{"value", "Biology"}}));
  EXPECT_EQ(plan.count("new"), 1);
  EXPECT_EQ(plan.count("repeated"), 0);
  const auto after = core::excel_io::load_workbook(in.book.path(), &aliases(), plan.edits);
  EXPECT_EQ(after.data.subjects.size(), in.result.data.subjects.size());
  EXPECT_EQ(after.data.teachers.back()->subjects_taught, (Strings{"MAT"}));

  const auto none = base::plan(in.scratch(), in.file, aliases(), shown_en, core::subject_colors::DEFAULT_PALETTE,
                               std::set<std::string>{});
  EXPECT_TRUE(none.edits.empty());
  for (const char* status : {"new", "repeated", "error"}) EXPECT_EQ(none.count(status), 0) << status;
  EXPECT_EQ(none.sheets[2].found.rows.size(), 1u);
}

// Sections the file adds are known by the name the grids show for them, never by a bare running
// number ("La sección 1" in every message that names them); a name already taken falls back to one.
TEST(BaseFilePlan, NewSectionsAreKnownByTheirShownName) {
  Import in;
  in.file.tables.insert_or_assign("sections", base::Table{{"Level", "Grade", "Section", "Students", "Homeroom", "Short name"},
                                                         {"Primary", "Primero Básico", "A", "20", "Lab", ""},
                                                         {"Primary", "Sixth", "B", "20", "Lab", "6.B"},
                                                         {"Primary", "Third", "X", "20", "Lab", "3b"}});
  const auto plan = base::plan(in.scratch(), in.file, aliases(), shown_en);
  const auto& sections = plan.sheets[3];
  ASSERT_EQ(sections.added.size(), 3u);
  const auto after = core::excel_io::load_workbook(in.book.path(), &aliases(), plan.edits);
  std::map<std::string, std::pair<std::string, std::string>> by_id;
  for (const auto& s : after.data.sections) by_id[s->id] = {s->grade_name, s->short_name};
  EXPECT_EQ(sections.added[0], core::short_names::suggest("Primero Básico", "A"));
  EXPECT_EQ(by_id[sections.added[0]], (std::pair<std::string, std::string>{"Primero Básico", sections.added[0]}));
  EXPECT_EQ(sections.added[1], "6.B");
  // "3b" is the project's "3B" once folded: the section gets a number that is free.
  EXPECT_EQ(by_id.count("3b"), 0u);
  EXPECT_EQ(by_id[sections.added[2]].first, "Third");
  EXPECT_TRUE(std::all_of(sections.added[2].begin(), sections.added[2].end(), ::isdigit)) << sections.added[2];
}

// A download of the large demo's lists with rows added below its last ones: every row is read,
// however far down; new grades and sections of a grade the school lacks get ids after their own
// grade; and what the import changes in rows already there (a teacher given the subject of a new
// class, a homeroom made as a classroom) is told apart from the new rows.
TEST(BaseFilePlan, EveryRowOfALongDownloadIsReadAndItsChangesToRowsThereAreSaid) {
  core::logging::set_stderr_enabled(false);
  test_support::TempDir dir;
  const auto path = dir / "large.pelantro.xlsx";
  core::excel_io::create_workbook(core::demos::build("large", "en"), path, "en");
  const auto result = core::excel_io::load_workbook(path, &aliases());
  const core::SchoolData& data = result.data;
  base::BaseFile file;
  file.language = "en";
  file.version = "1.0";
  // As a download writes them: each list's headers, then its rows.
  for (const auto& [key, table] : base::current_rows(data, "en")) {
    base::Table rows{base::headers(key, "en")};
    rows.insert(rows.end(), table.begin(), table.end());
    file.tables.insert_or_assign(key, rows);
  }
  const auto at = [&file](std::string_view sheet, std::string_view column) {
    const base::Table& table = *file.tables.find(std::string(sheet));
    const auto found = std::find(table[0].begin(), table[0].end(), base::header("en", column));
    EXPECT_NE(found, table[0].end()) << sheet << " " << column;
    return static_cast<std::size_t>(found - table[0].begin());
  };

  // A class below the last of far more than a paste holds: a subject the first section does not
  // plan, by a teacher who does not teach it.
  base::Table& plan_rows = *file.tables.find("plan");
  ASSERT_GT(plan_rows.size(), core::bulk::MAX_ROWS + 1);
  const core::Section& section = *data.sections.front();
  std::set<std::string> planned;
  for (const auto& lesson : data.lessons)
    if (lesson->section_id == section.id) planned.insert(lesson->subject_id);
  const auto subject = std::find_if(data.subjects.begin(), data.subjects.end(),
                                    [&](const auto& s) { return !planned.count(s->id); });
  ASSERT_NE(subject, data.subjects.end());
  const auto teacher = std::find_if(data.teachers.begin(), data.teachers.end(), [&](const auto& t) {
    return std::find(t->subjects_taught.begin(), t->subjects_taught.end(), (*subject)->id) == t->subjects_taught.end();
  });
  ASSERT_NE(teacher, data.teachers.end());
  std::vector<std::string> added = plan_rows[1];
  added[at("plan", "plan_grade")] = base::grade_label(section.grade_name, section.section);
  added[at("plan", "plan_subject")] = (*subject)->name;
  added[at("plan", "plan_periods")] = "1";
  added[at("plan", "plan_teacher")] = (*teacher)->name;
  added[at("plan", "plan_room")] = "";
  plan_rows.push_back(added);

  // Two sections of a grade the school lacks, whose number no section's id starts with, in a new homeroom.
  int number = 1;
  const auto used = [&data](const std::string& prefix) {
    return std::any_of(data.sections.begin(), data.sections.end(),
                       [&](const auto& s) { return s->id.substr(0, s->id.rfind('.')) == prefix; });
  };
  while (used(std::to_string(number))) ++number;
  const std::string grade = std::to_string(number) + "th Grade Annex";
  base::Table& sections = *file.tables.find("sections");
  for (const char* letter : {"A", "B"}) {
    std::vector<std::string> row = sections[1];
    row[at("sections", "grade_name")] = grade;
    row[at("sections", "section")] = letter;
    row[at("sections", "homeroom_id")] = "Annex Room";
    row[at("sections", "homeroom_teacher_id")] = "";
    row[at("sections", "short_name")] = "";
    sections.push_back(row);
  }

  // And one of a new grade whose number is another grade's: known by its short name, never by
  // another grade's number.
  const std::string taken_number = data.sections.back()->id.substr(0, data.sections.back()->id.rfind('.'));
  {
    std::vector<std::string> row = sections[1];
    row[at("sections", "grade_name")] = taken_number + "th Grade Annex";
    row[at("sections", "section")] = "Z";
    row[at("sections", "homeroom_id")] = "Annex Room";
    row[at("sections", "homeroom_teacher_id")] = "";
    row[at("sections", "short_name")] = "Annex Z";
    sections.push_back(row);
  }

  const auto plan = base::plan(core::excel_io::load_workbook(path, &aliases()), file, aliases(), shown_en);
  const base::SheetImport& classes = plan.sheets[4];
  ASSERT_EQ(classes.sheet, "plan");
  EXPECT_FALSE(classes.found.truncated);
  EXPECT_EQ(classes.found.rows.size(), plan_rows.size() - 1);
  EXPECT_EQ(classes.found.count(core::bulk::NEW), 1);
  EXPECT_EQ(classes.found.rows.back().status, core::bulk::NEW) << classes.found.rows.back().reason.first;
  EXPECT_EQ(classes.granted, (std::vector<base::Granted>{{(*teacher)->name, (*subject)->name}}));

  const base::SheetImport& grades = plan.sheets[3];
  ASSERT_EQ(grades.sheet, "sections");
  EXPECT_EQ(grades.added, (Strings{std::to_string(number) + ".A", std::to_string(number) + ".B", "Annex Z"}));
  EXPECT_EQ(grades.rooms_made, 1);
  EXPECT_EQ(plan.sheets[1].made_elsewhere, 1);

  const auto after = core::excel_io::load_workbook(path, &aliases(), plan.edits);
  EXPECT_EQ(after.data.lessons.size(), data.lessons.size() + 1);
  EXPECT_EQ(after.data.rooms.size(), data.rooms.size() + 1);
  core::logging::set_stderr_enabled(true);
}

}  // namespace base_file_read_test
