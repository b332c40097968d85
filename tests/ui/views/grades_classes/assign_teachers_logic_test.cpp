// The assign-teachers dialog without a display: its rows from the proposals and the teachers' loads,
// its summary, the answer of its choices and which answered teachers may be written.
#include "ui/views/grades_classes/assign_teachers_logic.hpp"

#include <gtest/gtest.h>

#include "core/catalog/catalog_stats.hpp"
#include "core/i18n/i18n.hpp"
#include "tests/core/school_fixtures.hpp"
#include "tests/support/support.hpp"

namespace assign_teachers_logic_test {

namespace at = ui::views::assign_teachers;
using core::teacher_assign::Proposal;
using Options = std::vector<std::pair<std::string, std::string>>;

// Texts that show their parameters, so a row names the key and the values it was given.
const char* const CATALOGUE = R"({
  "_meta": {"language_name": "English"},
  "assign_teachers": {
    "row": "{grade}/{subject}", "option": "{name} {load}/{contract}", "option_free_one": "{name} {count}",
    "option_free_other": "{name} {count}",
    "unassigned": "NOBODY", "summary": "{assigned} of {total}",
    "reason": {"nobody": "R-NOBODY", "contract": "R-CONTRACT", "availability": "R-AVAILABILITY"}}
})";

class AssignTeachers : public ::testing::Test {
 protected:
  void SetUp() override {
    test_support::write_file(dir.path() / "en.json", CATALOGUE);
    core::i18n::reset_for_tests(dir.path());
    core::i18n::set_language("en");
  }
  void TearDown() override { core::i18n::reset_for_tests(); }

  test_support::TempDir dir;
};

// T1 teaches 20 periods with a contract of 24; T2 has no contract and no lessons; T9 is a
// candidate no teacher record has (a hand-edited workbook).
core::SchoolData school() {
  core::SchoolData data;
  auto t1 = core::make_ref(core::Teacher{.id = "T1", .name = "Ana", .abbreviation = "AN", .contract_hours = 24});
  data.teachers = {t1, fixtures::teacher("T2")};
  data.subjects = {core::make_ref(core::Subject{.id = "MAT", .name = "Maths", .abbreviation = "M"})};
  data.sections = {fixtures::section("S1", core::Level::PRIMARY, "R1"), fixtures::section("S2", core::Level::PRIMARY, "R1")};
  data.lessons = {core::make_ref(fixtures::lesson("L1", "S1", "MAT", "T1", 12)),
                  core::make_ref(fixtures::lesson("L2", "S2", "MAT", "T1", 8))};
  return data;
}

std::string label(const std::string& section) { return "G" + section; }

TEST_F(AssignTeachers, RowsOfferEveryCandidateWithItsLoadAndTheReasonOfAnEmptyProposal) {
  const core::SchoolData data = school();
  const std::vector<Proposal> proposals{
      {.section_id = "S1", .subject_id = "MAT", .periods = 4, .teacher_id = "T1", .candidates = {"T1", "T2"}},
      // T1 again: its load counts only this row's periods on top of the planned ones.
      {.section_id = "S2", .subject_id = "MAT", .periods = 3, .teacher_id = "T1", .candidates = {"T1", "T9"}},
      {.section_id = "S2", .subject_id = "ART", .periods = 2, .reason = "nobody"},
      {.section_id = "S3", .subject_id = "MAT", .periods = 5, .reason = "contract", .candidates = {"T1"}},
      {.section_id = "S3", .subject_id = "PE", .periods = 1, .reason = "availability", .candidates = {"T2"}},
  };
  const auto rows = at::assign_rows(data, proposals, core::catalog_stats::teacher_load(data), label);
  const std::vector<at::AssignRow> expected{
      {{"S1", "MAT"}, "GS1/Maths", "T1", Options{{"T1", "Ana 24/24"}, {"T2", "Teacher T2 4"}}, ""},
      {{"S2", "MAT"}, "GS2/Maths", "T1", Options{{"T1", "Ana 23/24"}, {"T9", "T9 3"}}, ""},
      {{"S2", "ART"}, "GS2/ART", "", Options{}, "R-NOBODY"},
      {{"S3", "MAT"}, "GS3/Maths", "", Options{{"T1", "Ana 25/24"}}, "R-CONTRACT"},
      {{"S3", "PE"}, "GS3/PE", "", Options{{"T2", "Teacher T2 1"}}, "R-AVAILABILITY"},
  };
  ASSERT_EQ(rows.size(), expected.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].key, expected[i].key) << i;
    EXPECT_EQ(rows[i].label, expected[i].label) << i;
    EXPECT_EQ(rows[i].teacher_id, expected[i].teacher_id) << i;
    EXPECT_EQ(rows[i].options, expected[i].options) << i;
    EXPECT_EQ(rows[i].problem, expected[i].problem) << i;
  }

  // A row nobody can take offers only the no-teacher option and starts on it; a proposed teacher
  // is preselected behind it.
  EXPECT_EQ(at::choice_options(rows[2]), (ui::widgets::ChoiceOptions{{std::string(at::NONE), "NOBODY"}}));
  EXPECT_EQ(at::start_value(rows[2]), at::NONE);
  EXPECT_EQ(at::choice_options(rows[0]).size(), 3u);
  EXPECT_EQ(at::choice_options(rows[0]).front().value, at::NONE);
  EXPECT_EQ(at::start_value(rows[0]), "T1");
  EXPECT_EQ(at::summary(rows), "2 of 5");
}

TEST_F(AssignTeachers, TheAnswerMapsEveryRowAndNoneToNoTeacher) {
  const std::vector<at::AssignRow> rows{
      {{"S1", "MAT"}, "a", "T1", Options{{"T1", "x"}}},
      {{"S2", "MAT"}, "b", "T1", Options{{"T1", "x"}, {"T2", "y"}}},
      {{"S3", "MAT"}, "c", "", Options{}},
  };
  const at::Answer got = at::answer(rows, {{{"S1", "MAT"}, std::string(at::NONE)},
                                           {{"S2", "MAT"}, std::string("T2")},
                                           {{"S3", "MAT"}, std::nullopt}});
  EXPECT_EQ(got, (at::Answer{{{"S1", "MAT"}, ""}, {{"S2", "MAT"}, "T2"}, {{"S3", "MAT"}, ""}}));
}

}  // namespace assign_teachers_logic_test
