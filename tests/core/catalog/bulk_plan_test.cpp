/*
 * Checks how pasted lines of a weekly class plan are judged and then turned into lessons. Rows of
 * text go to plan::check with a loaded workbook and a choice of columns, and come back with a
 * status, a reason and, when new, typed fields. That result goes on to plan::edits, whose edits
 * are laid over the same workbook in a second load, so lessons and teachers can be compared before
 * and after. A book has to be filled before it is loaded, and the edits are made from the load
 * that was checked.
 */
#include "core/catalog/bulk_plan.hpp"

#include <gtest/gtest.h>

#include "core/i18n/i18n.hpp"
#include "tests/core/base_school.hpp"

namespace bulk_plan_test {

namespace plan = core::bulk_plan;
namespace cp = core::class_plan;
using base_school::Book;
using Cols = std::vector<std::optional<std::string>>;

const auto& aliases() { return workbook_fixture::aliases(); }

// Chooses the plan sheet's columns in their own order, so cell i of a row belongs to column i. The
// rows below rely on it: grade, subject, periods, form, teacher, room.
Cols all_columns() {
  Cols out;
  for (const auto key : core::bulk::columns(plan::PLAN)) out.emplace_back(std::string(key));
  return out;
}

// Keeps the book beside its load result because applying edits needs book.path() again. The
// constructor fills before it loads, or result would lack the school.
struct School {
  Book book;
  core::excel_io::LoadResult result;
  School() {
    base_school::fill(book);
    result = book.load();
  }
};

std::string text(const core::FieldValue* value) {
  if (value == nullptr) return "<absent>";
  if (const auto* s = std::get_if<std::string>(value)) return *s;
  if (const auto* n = std::get_if<std::int64_t>(value)) return std::to_string(*n);
  if (std::holds_alternative<std::monostate>(*value)) return "<none>";
  return "<other>";
}

TEST(BulkPlan, FormOfReadsBuiltInAndCatalogueWords) {
  // A missing form means the word was not understood, which differs from a blank or a lone dash,
  // both read as singles. Without that difference a mistyped form would quietly become single
  // periods.
  const struct {
    std::string text;
    std::optional<std::string_view> form;
  } cases[] = {
      {"", cp::SINGLES},
      {"  ", cp::SINGLES},
      {"D", cp::DOUBLES},
      {"dobles", cp::DOUBLES},
      {"Doubles", cp::DOUBLES},
      {"M", cp::MIXED},
      {"s", cp::SINGLES},
      {core::i18n::translate("es", "classes.form_singles"), cp::SINGLES},
      {core::i18n::translate("en", "classes.form_doubles"), cp::DOUBLES},
      {core::i18n::translate("es", "classes.form_mixed"), cp::MIXED},
      {"triple", std::nullopt},
      {"-", cp::SINGLES},
      {"двойные", std::nullopt},  // a word in another script is no form, not the default one
  };
  for (const auto& c : cases) EXPECT_EQ(plan::form_of(c.text), c.form) << c.text;
  EXPECT_TRUE(plan::is_any_teacher(core::i18n::translate("es", "classes.any_teacher")));
  EXPECT_TRUE(plan::is_any_teacher(" " + core::i18n::translate("en", "classes.any_teacher") + " "));
  EXPECT_FALSE(plan::is_any_teacher("Ana"));
  EXPECT_FALSE(plan::is_any_teacher("Пётр"));
}

// Two teachers whose names have no Latin letter: a line gets the teacher it names.
TEST(BulkPlan, TeachersNamedInAnotherScriptAreFoundByTheirOwnName) {
  Book book;
  base_school::fill(book);
  book.row("teachers", 5, {{"teacher_id", workbook_fixture::S("T5")}, {"name", workbook_fixture::S("Иван")},
                           {"abbreviation", workbook_fixture::S("ИВ")}});
  book.row("teachers", 6, {{"teacher_id", workbook_fixture::S("T6")}, {"name", workbook_fixture::S("Пётр")},
                           {"abbreviation", workbook_fixture::S("ПЁ")}});
  const auto result = book.load();
  const core::bulk::Rows rows{{"3rd B", "Art", "2", "", "Пётр"},
                              {"3rd C", "Mathematics", "2", "", "ИВАН"},
                              {"5th A", "Art", "2", "", "Некто"}};
  const auto found = plan::check(result, rows, all_columns(), false);
  ASSERT_EQ(found.rows.size(), 3u);
  // Were names reduced to their Latin letters, both teachers would share one empty key and one
  // could take the other's lines.
  EXPECT_EQ(text(found.rows[0].fields.find("teacher_id")), "T6") << found.rows[0].reason.first;
  EXPECT_EQ(text(found.rows[1].fields.find("teacher_id")), "T5") << found.rows[1].reason.first;
  EXPECT_EQ(found.rows[2].status, "error");
  EXPECT_EQ(found.rows[2].reason, (core::bulk::Reason{"bulk.reason.no_teacher", {{"value", "Некто"}}}));
}

TEST(BulkPlan, GradesAreFoundByIdShortNameAndLabelInAnySpelling) {
  const School school;
  // The map is keyed by folded text, so a lookup folds its word first: " 3rd  b " and "3RD-B" both
  // become "3rdb".
  const auto grades = plan::grades_by_name(school.result.data);
  for (const char* written : {"3rd B", "3rdB", "3RD-B", "3B", "3.B", " 3rd  b "})
    EXPECT_EQ(grades.at(core::bulk::fold(written)), "3B") << written;
  EXPECT_EQ(grades.at(core::bulk::fold("3rd C")), "3C");
}

TEST(BulkPlan, CheckJudgesEveryLine) {
  const School school;
  const std::string any = core::i18n::translate("en", "classes.any_teacher");
  const core::bulk::Rows rows{
      {"3rd B", "Mathematics", "5", "D", "Bo", "Lab"},  // 1 new, doubles 2, Bo granted Mathematics
      {"3rd C", "Mat", "5", "dobles", "Bo", ""},        // 2 new, no second warning
      {"5th A", "mathematics", "3", "", "bo", "lab"},   // 3 new
      {"3RD-B", "Mathematics", "2"},                    // 4 repeats line 1
      {"4th A", "Mathematics", "2"},                    // 5 the project has the class
      {"4th A", "Art", "2"},                            // 6 the project has it as a split class
      {"5th A", "Art", "1", "M"},                       // 7 mixed with one period
      {"5th A", "Art", "4.0"},                          // 8
      {"5th A", "Art", "four"},                         // 9
      {"5th A", "Art", " -2 "},                         // 10
      {"5th A", "Art", "100000"},                       // 11 beyond the week
      {"5th A", "Art", "2", "triple"},                  // 12
      {"5th A", "Art", "2", "", "Nobody"},              // 13
      {"5th A", "Art", "2", "", "", "Nowhere"},         // 14
      {"5th A", "Art", "1", "doubles", any, ""},        // 15 new: earlier failures record nothing
      {"", "Art", ""},                                  // 16
      {"6th", "Art", "1"},                              // 17
      {"5th A", "Chem", "1"},                           // 18
      {"3rd C", "Science, Nature", "2", "", "Ana"},     // 19 Ana already teaches it
  };
  const auto found = plan::check(school.result, rows, all_columns(), false);
  ASSERT_EQ(found.rows.size(), rows.size());
  EXPECT_FALSE(found.truncated);
  EXPECT_TRUE(found.missing_rooms.empty());
  const struct {
    const char* status;
    const char* key;
    core::Params params;
  } expected[] = {
      {"new", "", {}},
      {"new", "", {}},
      {"new", "", {}},
      {"repeated", "bulk.reason.repeated", {{"row", std::int64_t{1}}}},
      {"repeated", "bulk.reason.class_exists", {}},
      {"repeated", "bulk.reason.class_exists", {}},
      {"error", "bulk.reason.form_periods", {{"count", std::int64_t{1}}}},
      {"error", "bulk.reason.periods", {{"value", "4.0"}}},
      {"error", "bulk.reason.periods", {{"value", "four"}}},
      {"error", "bulk.reason.periods", {{"value", "-2"}}},
      {"error", "bulk.reason.periods", {{"value", "100000"}}},
      {"error", "bulk.reason.form", {{"value", "triple"}}},
      {"error", "bulk.reason.no_teacher", {{"value", "Nobody"}}},
      {"error", "bulk.reason.no_room", {{"value", "Nowhere"}}},
      {"new", "", {}},
      {"error", "bulk.reason.required", {{"column", "plan_grade"}}},
      {"error", "bulk.reason.no_grade", {{"value", "6th"}}},
      {"error", "bulk.reason.no_subject", {{"value", "Chem"}}},
      {"new", "", {}},
  };
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const auto& row = found.rows[i];
    EXPECT_EQ(row.number, static_cast<std::int64_t>(i + 1));
    EXPECT_EQ(row.status, expected[i].status) << "line " << i + 1;
    EXPECT_EQ(row.reason.first, expected[i].key) << "line " << i + 1;
    EXPECT_EQ(row.reason.second, expected[i].params) << "line " << i + 1;
    // Only new lines carry typed fields; an error or a repeat has none that could be stored.
    EXPECT_EQ(row.fields.empty(), row.status != "new") << "line " << i + 1;
  }
  // The grant is announced once for the teacher and subject, on the first line.
  ASSERT_EQ(found.rows[0].warnings.size(), 1u);
  EXPECT_EQ(found.rows[0].warnings[0].first, "bulk.warning.granted");
  EXPECT_EQ(found.rows[0].warnings[0].second, (core::Params{{"subject", "Mathematics"}}));
  for (std::size_t i = 1; i < rows.size(); ++i) EXPECT_TRUE(found.rows[i].warnings.empty()) << "line " << i + 1;

  const auto& first = found.rows[0].fields;
  ASSERT_EQ(first.size(), 6u);
  EXPECT_EQ(text(first.find("section_id")), "3B");
  EXPECT_EQ(text(first.find("subject_id")), "MAT");
  EXPECT_EQ(text(first.find("periods")), "5");
  // Five periods in doubles make two blocks of two and leave one single.
  EXPECT_EQ(text(first.find("doubles")), "2");
  EXPECT_EQ(text(first.find("teacher_id")), "T2");
  EXPECT_EQ(text(first.find("room_id")), "R1");
  EXPECT_EQ(text(found.rows[1].fields.find("room_id")), "<none>");
  EXPECT_EQ(text(found.rows[2].fields.find("doubles")), "0");
  EXPECT_EQ(text(found.rows[14].fields.find("teacher_id")), "*");
  EXPECT_EQ(text(found.rows[14].fields.find("doubles")), "0");  // doubles of one period: a single
}

TEST(BulkPlan, PeriodsStopAtTheWeeksTeachingSlots) {
  const School school;
  const std::int64_t limit = plan::period_limit(school.result.data);
  ASSERT_GT(limit, 0);
  ASSERT_LE(limit, 256);
  // The limit depends on the loaded school, so the rows are built around it: the limit itself
  // passes and one more is refused. The third number does not fit in 64 bits and must get the same
  // reason, not wrap round to a small count.
  const core::bulk::Rows rows{{"5th A", "Art", std::to_string(limit)},
                              {"5th A", "Mathematics", std::to_string(limit + 1)},
                              {"5th A", "Science, Nature", "99999999999999999999999"}};
  const auto found = plan::check(school.result, rows, all_columns(), false);
  EXPECT_EQ(found.rows[0].status, "new");
  EXPECT_EQ(found.rows[1].reason.first, "bulk.reason.periods");
  EXPECT_EQ(found.rows[2].reason.first, "bulk.reason.periods");
}

TEST(BulkPlan, CheckReadsAtMostMaxRowsAfterTheHeader) {
  const School school;
  for (const std::size_t lines : {std::size_t{500}, std::size_t{501}}) {
    core::bulk::Rows rows{{"Grade and section", "Subject", "Periods per week"}};
    // The header takes one row, so this leaves exactly 500 or 501 equal lines after it.
    rows.resize(lines + 1, {"5th A", "Art", "2"});
    const auto found = plan::check(school.result, rows, {"plan_grade", "plan_subject", "plan_periods"}, true);
    EXPECT_EQ(found.rows.size(), 500u);
    EXPECT_EQ(found.truncated, lines == 501);
    EXPECT_EQ(found.rows[0].status, "new");
    EXPECT_EQ(found.rows[499].reason.second, (core::Params{{"row", std::int64_t{1}}}));
  }
}

TEST(BulkPlan, EditsAddTheNewLinesAsClassesInOneBatch) {
  const School school;
  const std::string any = core::i18n::translate("es", "classes.any_teacher");
  const core::bulk::Rows rows{
      {"3rd B", "Mathematics", "5", "D", "Bo", "Lab"}, {"3rd C", "Mathematics", "4", "", "Bo"},
      {"5th A", "Mathematics", "4", "doubles", "Bo"},  {"5th A", "Art", "2", "", any},
      {"3rd B", "Art", "3", "M", ""},                  {"4th A", "Art", "2"},
  };
  const auto found = plan::check(school.result, rows, all_columns(), false);
  // The second result lists the sections touched, once each and in order of first use: 3B has two
  // new lines but one entry. The last line is already in the project and adds nothing.
  const auto [edits, sections] = plan::edits(school.result, found, aliases());
  EXPECT_EQ(sections, (std::vector<std::string>{"3B", "3C", "5A"}));
  const auto after = core::excel_io::load_workbook(school.book.path(), &aliases(), edits);

  struct Added {
    std::string section, subject, teacher;
    std::int64_t periods, length;
    std::optional<std::string> room;
  };
  std::vector<Added> added;
  // New lessons follow those already loaded, so the old count is the index of the first one added.
  for (std::size_t i = school.result.data.lessons.size(); i < after.data.lessons.size(); ++i) {
    const auto& l = *after.data.lessons[i];
    added.push_back({l.section_id, l.subject_id, l.teacher_id, l.weekly_periods, l.block_length, l.room_id});
  }
  // A lesson has one block length, so a line may need two lessons. Five periods in doubles give 4
  // periods in blocks of 2 plus 1 single, three mixed give 2 and 1, and four in doubles leave no
  // single over.
  const std::vector<std::tuple<std::string, std::string, std::string, std::int64_t, std::int64_t, std::string>> want{
      {"3B", "MAT", "T2", 4, 2, "R1"}, {"3B", "MAT", "T2", 1, 1, "R1"}, {"3C", "MAT", "T2", 4, 1, ""},
      {"5A", "MAT", "T2", 4, 2, ""},   {"5A", "ART", "*", 2, 1, ""},    {"3B", "ART", "", 2, 2, ""},
      {"3B", "ART", "", 1, 1, ""},
  };
  ASSERT_EQ(added.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    const auto& [section, subject, teacher, periods, length, room] = want[i];
    EXPECT_EQ(added[i].section, section) << i;
    EXPECT_EQ(added[i].subject, subject) << i;
    EXPECT_EQ(added[i].teacher, teacher) << i;
    EXPECT_EQ(added[i].periods, periods) << i;
    EXPECT_EQ(added[i].length, length) << i;
    EXPECT_EQ(added[i].room.value_or(""), room) << i;
  }
  // Bo is given Mathematics once; nobody is given anything for the any-teacher or empty lines.
  for (const auto& t : after.data.teachers) {
    // Teachers are paired by id; the edits add none, so each is found in the first load.
    const auto& before = *std::find_if(school.result.data.teachers.begin(), school.result.data.teachers.end(),
                                       [&](const auto& b) { return b->id == t->id; });
    if (t->id == "T2")
      EXPECT_EQ(t->subjects_taught, (std::vector<std::string>{"MAT"}));
    else
      EXPECT_EQ(t->subjects_taught, before->subjects_taught) << t->id;
  }

  // These rows keep their fields and lose only the status "new", which shows that edits goes by
  // the status and not by the fields present.
  core::bulk::Check none;
  none.rows = found.rows;
  for (auto& row : none.rows) row.status = "repeated";
  const auto [no_edits, no_sections] = plan::edits(school.result, none, aliases());
  EXPECT_TRUE(no_edits.empty());
  EXPECT_TRUE(no_sections.empty());
}

TEST(BulkPlan, ExampleRowsHaveSixTextsInTheLanguage) {
  for (const char* language : {"en", "es"}) {
    // The first row holds the column titles and the second the example; index 3 is the form.
    const auto rows = plan::example_rows(language);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].size(), 6u);
    EXPECT_EQ(rows[1].size(), 6u);
    EXPECT_EQ(rows[0][0], core::i18n::translate(language, "catalog.field.plan_grade"));
    EXPECT_EQ(rows[1][3], core::i18n::translate(language, "bulk.example.plan_form"));
  }
}

}  // namespace bulk_plan_test
