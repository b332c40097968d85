#include "core/catalog/teacher_assign.hpp"

#include <gtest/gtest.h>

#include "core/catalog/catalog_edits.hpp"
#include "tests/core/school_fixtures.hpp"
#include "tests/core/workbook_fixture.hpp"

namespace teacher_assign_test {

using namespace core;
using namespace fixtures;
namespace ta = core::teacher_assign;

// Five days of six periods; subjects MAT, BIO, ART; primary sections S1..S3 and secondary X1.
SchoolData school() {
  SchoolData data;
  data.config.school_days = {"mon", "tue", "wed", "thu", "fri"};
  for (int p = 1; p <= 6; ++p) data.periods.push_back(period("P" + std::to_string(p), p));
  data.subjects = {subject("MAT"), subject("BIO"), subject("ART")};
  for (const char* id : {"S1", "S2", "S3"}) data.sections.push_back(section(id, Level::PRIMARY, "R"));
  data.sections.push_back(section("X1", Level::LOWER_SECONDARY, "R"));
  return data;
}

void add_teacher(SchoolData& data, std::string id, std::string name, std::optional<std::int64_t> contract,
                 std::vector<std::string> subjects) {
  data.teachers.push_back(make_ref(Teacher{.id = std::move(id), .name = std::move(name), .abbreviation = "",
                                           .contract_hours = contract, .subjects_taught = std::move(subjects)}));
}

// A lesson that gives the teacher `load` periods of ART in section S3 (ART is then theirs too).
void add_load(SchoolData& data, const std::string& teacher, std::int64_t load) {
  data.lessons.push_back(make_ref(lesson("load_" + teacher, "S3", "ART", teacher, load)));
}

void add_pending(SchoolData& data, std::string section, std::string subject, std::int64_t periods) {
  data.lessons.push_back(make_ref(lesson("p_" + section + subject + std::to_string(data.lessons.size()), section,
                                         subject, "*", periods)));
}

TEST(TeacherAssign, ContractAndAvailabilityPassAtEquality) {
  struct Case {
    std::optional<std::int64_t> contract;
    std::int64_t load;
    int blocked;  // Monday periods closed to the teacher
    std::int64_t periods;
    const char* teacher;
    const char* reason;
  };
  const Case cases[] = {
      {20, 18, 0, 2, "T1", ""},            {20, 18, 0, 3, "", "contract"},
      {0, 0, 0, 1, "", "contract"},        {std::nullopt, 20, 5, 5, "T1", ""},  // 25 free, load 20
      {std::nullopt, 20, 5, 6, "", "availability"},
  };
  for (const auto& c : cases) {
    SchoolData data = school();
    add_teacher(data, "T1", "Ana", c.contract, {"MAT"});
    if (c.load) add_load(data, "T1", c.load);
    for (int p = 1; p <= c.blocked; ++p)
      data.availability.push_back(closed(EntityType::TEACHER, "T1", "mon", "P" + std::to_string(p)));
    add_pending(data, "S1", "MAT", c.periods);
    const auto found = ta::propose(data);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0], (ta::Proposal{"S1", "MAT", c.periods, c.teacher, c.reason, {"T1"}}))
        << c.load << "+" << c.periods << " blocked " << c.blocked;
  }

  SchoolData no_days = school();
  no_days.config.school_days.clear();
  add_teacher(no_days, "T1", "Ana", std::nullopt, {"MAT"});
  add_pending(no_days, "S1", "MAT", 1);
  add_pending(no_days, "S1", "BIO", 1);
  const auto found = ta::propose(no_days);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0], (ta::Proposal{"S1", "BIO", 1, "", "nobody", {}}));
  EXPECT_EQ(found[1].reason, "availability");
}

TEST(TeacherAssign, ScarceSubjectsGoFirstAndChoicesAreNeverRevisited) {
  SchoolData data = school();
  add_teacher(data, "T1", "Ana", 5, {"MAT", "BIO"});
  add_teacher(data, "T2", "Aaron", 0, {"MAT"});
  add_pending(data, "S1", "MAT", 3);  // two candidates: handled after BIO
  add_pending(data, "S2", "BIO", 3);  // T1 alone
  const auto found = ta::propose(data);
  ASSERT_EQ(found.size(), 2u);  // by section, then subject
  EXPECT_EQ(found[0], (ta::Proposal{"S1", "MAT", 3, "", "contract", {"T2", "T1"}}));  // candidates that failed stay
  EXPECT_EQ(found[1], (ta::Proposal{"S2", "BIO", 3, "T1", "", {"T1"}}));
}

TEST(TeacherAssign, ChoosesGiversThenRoomThenFoldedNameThenId) {
  {  // No contract leaves more room than any contract.
    SchoolData data = school();
    add_teacher(data, "T1", "Zoe", std::nullopt, {"MAT"});
    add_teacher(data, "T2", "Abel", 30, {"MAT"});
    add_load(data, "T1", 10);
    add_pending(data, "S1", "MAT", 2);
    EXPECT_EQ(ta::propose(data)[0].teacher_id, "T1");
  }
  {  // A teacher who already gives the subject at the level beats one with more room, and so does a
     // teacher proposed for it earlier in the run; another level does not count.
    SchoolData data = school();
    add_teacher(data, "T1", "Ana", 10, {"MAT"});
    add_teacher(data, "T2", "Ben", std::nullopt, {"MAT"});
    add_teacher(data, "T3", "Cid", 20, {"BIO"});
    add_teacher(data, "T4", "Dan", 20, {"BIO"});
    data.lessons.push_back(make_ref(lesson("given", "S3", "MAT", "T1", 2)));
    data.lessons.push_back(make_ref(lesson("other", "X1", "BIO", "T3", 1)));
    add_pending(data, "S1", "MAT", 2);
    add_pending(data, "S1", "BIO", 2);
    add_pending(data, "S2", "BIO", 2);
    const auto found = ta::propose(data);
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0].subject_id, "BIO");
    EXPECT_EQ(found[0].teacher_id, "T4");  // T3 gives BIO at another level only: room decides (20 > 19)
    EXPECT_EQ(found[1].teacher_id, "T1");  // a giver with 8 left beats no contract
    EXPECT_EQ(found[2].teacher_id, "T4");  // proposed earlier: 18 left, yet before T3 with 19
  }
  {  // Equal standing: case-folded name by code point, then id.
    SchoolData data = school();
    add_teacher(data, "T9", "eva", std::nullopt, {"MAT"});
    add_teacher(data, "T5", "Émile", std::nullopt, {"MAT"});
    add_teacher(data, "T1", "Eva", std::nullopt, {"MAT"});
    add_pending(data, "S1", "MAT", 1);
    const auto found = ta::propose(data);
    EXPECT_EQ(found[0].candidates, (std::vector<std::string>{"T1", "T9", "T5"}));
    EXPECT_EQ(found[0].teacher_id, "T1");
  }
}

TEST(TeacherAssign, PendingClassesAreThoseWithAnyTeacher) {
  SchoolData data = school();
  add_teacher(data, "T1", "Ana", std::nullopt, {"MAT", "ART"});
  Lesson both = lesson("both", "S1", "MAT", "*", 3);  // both groups "*", one subject: one proposal of 6
  both.is_split = true;
  both.aux_teacher_id = "*";
  Lesson alone = lesson("alone", "S2", "ART", "*", 2);  // second group without a teacher: not pending
  alone.is_split = true;
  alone.aux_subject_id = "BIO";
  data.lessons = {make_ref(both), make_ref(alone), make_ref(lesson("none", "S3", "MAT", "", 2)),
                  make_ref(lesson("lost", "ZZ", "MAT", "*", 1))};
  const auto waiting = ta::pending(data);
  ASSERT_EQ(waiting.size(), 4u);
  const auto found = ta::propose(data);
  ASSERT_EQ(found.size(), 3u);
  EXPECT_EQ(found[0], (ta::Proposal{"S1", "MAT", 6, "T1", "", {"T1"}}));
  EXPECT_EQ(found[1], (ta::Proposal{"S2", "ART", 2, "T1", "", {"T1"}}));
  EXPECT_EQ(found[2].section_id, "ZZ");  // a missing section still gets its proposal
  EXPECT_EQ(found[2].teacher_id, "T1");

  SchoolData done = school();
  add_teacher(done, "T1", "Ana", std::nullopt, {"MAT"});
  done.lessons = {make_ref(lesson("a", "S1", "MAT", "T1", 2))};
  EXPECT_TRUE(ta::pending(done).empty());
  EXPECT_TRUE(ta::propose(done).empty());
}

// Batched with another edit that adds a column to the teachers sheet, the granted subjects take a
// column of their own: an e-mail never lands under the subjects' header.
TEST(TeacherAssign, EditsShareTheColumnPlanOfTheirBatch) {
  using workbook_fixture::S;
  workbook_fixture::Book book;
  const auto& aliases = workbook_fixture::aliases();
  book.row("subjects", 2, {{"subject_id", S("MAT")}, {"name", S("Maths")}, {"abbreviation", S("MA")}});
  book.row("teachers", 2, {{"teacher_id", S("T1")}, {"name", S("One")}, {"abbreviation", S("ON")}});
  book.row("rooms", 2, {{"room_id", S("R1")}, {"name", S("Room")}, {"abbreviation", S("R1")}, {"type", S("standard")}});
  book.row("sections", 2, {{"section_id", S("S1")}, {"level", S("primary")}, {"grade_name", S("First")},
                           {"section", S("A")}, {"homeroom_id", S("R1")}});
  book.row("lessons", 2, {{"lesson_id", S("L1")}, {"section_id", S("S1")}, {"subject_id", S("MAT")},
                          {"teacher_id", S("*")}, {"weekly_periods", workbook_fixture::I(2)},
                          {"block_length", workbook_fixture::I(1)}, {"is_split", S("false")}});
  for (const char* column : {"subjects_taught", "email"})
    book.sheet("teachers").set_value(1, workbook_fixture::Book::column("teachers", column), workbook_fixture::V{});
  const auto result = book.load();
  ASSERT_EQ(result.data.teachers.size(), 1u);
  ASSERT_EQ(ta::pending(result.data).size(), 1u);

  core::catalog_edits::ColumnPlan plan(result, aliases);
  auto batch = core::catalog_edits::set_field(result, "teachers", "T1", "email", std::string("one@school.org"), aliases,
                                              &plan);
  for (auto& edit : ta::edits(result, aliases, {{{"S1", "MAT"}, "T1"}}, &plan)) batch.push_back(std::move(edit));
  const auto reread = book.load(batch);
  ASSERT_EQ(reread.data.teachers.size(), 1u);
  const Teacher& one = *reread.data.teachers.front();
  EXPECT_EQ(one.email, "one@school.org");
  EXPECT_EQ(one.subjects_taught, (std::vector<std::string>{"MAT"}));
  ASSERT_EQ(reread.data.lessons.size(), 1u);
  EXPECT_EQ(reread.data.lessons.front()->teacher_id, "T1");
}

// One teacher chosen for both subjects of a split lesson takes the first group only: the second
// keeps waiting instead of the school losing its timetable to one teacher in two places.
TEST(TeacherAssign, OneTeacherIsNeverWrittenIntoBothGroups) {
  using workbook_fixture::S;
  workbook_fixture::Book book;
  const auto& aliases = workbook_fixture::aliases();
  book.row("subjects", 2, {{"subject_id", S("MAT")}, {"name", S("Maths")}, {"abbreviation", S("MA")}});
  book.row("subjects", 3, {{"subject_id", S("ART")}, {"name", S("Art")}, {"abbreviation", S("AR")}});
  book.row("teachers", 2, {{"teacher_id", S("T1")}, {"name", S("One")}, {"abbreviation", S("ON")},
                           {"subjects_taught", S("MAT, ART")}});
  book.row("rooms", 2, {{"room_id", S("R1")}, {"name", S("Room")}, {"abbreviation", S("R1")}, {"type", S("standard")},
                        {"simultaneous_groups", workbook_fixture::I(2)}});
  book.row("sections", 2, {{"section_id", S("S1")}, {"level", S("primary")}, {"grade_name", S("First")},
                           {"section", S("A")}, {"homeroom_id", S("R1")}});
  book.row("lessons", 2, {{"lesson_id", S("L1")}, {"section_id", S("S1")}, {"subject_id", S("MAT")},
                          {"teacher_id", S("*")}, {"weekly_periods", workbook_fixture::I(2)},
                          {"block_length", workbook_fixture::I(1)}, {"is_split", S("Yes")},
                          {"aux_subject_id", S("ART")}, {"aux_teacher_id", S("*")}});
  const auto result = book.load();
  ASSERT_EQ(ta::pending(result.data).size(), 2u);
  const auto edits = ta::edits(result, aliases, {{{"S1", "MAT"}, "T1"}, {{"S1", "ART"}, "T1"}});
  const auto reread = book.load(edits);
  ASSERT_EQ(reread.data.lessons.size(), 1u);
  EXPECT_EQ(reread.data.lessons.front()->teacher_id, "T1");
  EXPECT_EQ(reread.data.lessons.front()->aux_teacher_id, "*");
}

// Only a teacher a pair offers, or none, is kept, and a choice the dialog could not give is refused
// with the catalogue's reason: a pair that waits for no teacher, a teacher it does not offer, or
// no teacher at all.
TEST(TeacherAssign, OnlyOfferedTeachersOrNoneAreWrittenAndAnyOtherChoiceIsRefused) {
  const std::vector<ta::Proposal> proposals{
      {.section_id = "S1", .subject_id = "MAT", .periods = 3, .teacher_id = "T1", .candidates = {"T1", "T2"}},
      {.section_id = "S2", .subject_id = "ART", .periods = 2, .reason = std::string(ta::NOBODY)},
  };
  using Chosen = std::map<ta::Pair, std::string>;
  const struct {
    const char* why;
    Chosen chosen;
    Chosen kept;
    std::string refused;  // the refusal's key, "" for none
  } cases[] = {
      {"an offered teacher", {{{"S1", "MAT"}, "T2"}}, {{{"S1", "MAT"}, "T2"}}, ""},
      {"an offered teacher beside none", {{{"S1", "MAT"}, "T1"}, {{"S2", "ART"}, ""}},
       {{{"S1", "MAT"}, "T1"}, {{"S2", "ART"}, ""}}, ""},
      {"no teacher", {{{"S1", "MAT"}, ""}, {{"S2", "ART"}, ""}}, {{{"S1", "MAT"}, ""}, {{"S2", "ART"}, ""}},
       "assign_teachers.refused.no_teacher"},
      {"nothing chosen", {}, {}, "assign_teachers.refused.no_teacher"},
      {"an unknown id", {{{"S1", "MAT"}, "T7"}}, {}, "assign_teachers.refused.not_offered"},
      {"the any-teacher mark", {{{"S1", "MAT"}, std::string(core::ANY_TEACHER)}}, {}, "assign_teachers.refused.not_offered"},
      {"a teacher offered on another row only", {{{"S2", "ART"}, "T1"}}, {}, "assign_teachers.refused.not_offered"},
      {"a pair of no row", {{{"S9", "MAT"}, "T1"}, {{"S1", "MAT"}, "T1"}}, {{{"S1", "MAT"}, "T1"}},
       "assign_teachers.refused.waits_for_none"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ta::accepted(proposals, c.chosen), c.kept) << c.why;
    const auto refused = ta::refusal(proposals, c.chosen);
    EXPECT_EQ(refused ? refused->key : "", c.refused) << c.why;
  }
  const auto named = ta::refusal(proposals, {{{"S1", "MAT"}, "T7"}});
  ASSERT_TRUE(named);
  EXPECT_EQ(named->params, (Params{{"teacher", "T7"}, {"section", "S1"}, {"subject", "MAT"}}));
}

}  // namespace teacher_assign_test
