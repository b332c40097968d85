#include "core/school/capabilities.hpp"

#include <gtest/gtest.h>

namespace capabilities_test {

using namespace core;
namespace cap = core::capabilities;

Ref<Subject> subject(std::string id, std::string abbreviation) {
  return make_ref(Subject{.id = std::move(id), .name = "Name of " + id, .abbreviation = std::move(abbreviation)});
}

Ref<Teacher> teacher(std::string id, std::vector<std::string> taught = {}) {
  return make_ref(Teacher{.id = std::move(id), .name = "", .abbreviation = "", .subjects_taught = std::move(taught)});
}

Ref<Lesson> lesson(std::string teacher_id, std::string subject_id, bool split = false,
                   std::optional<std::string> aux_teacher = std::nullopt,
                   std::optional<std::string> aux_subject = std::nullopt) {
  return make_ref(Lesson{.id = "L", .section_id = "1A", .subject_id = std::move(subject_id),
                         .teacher_id = std::move(teacher_id), .weekly_periods = 2, .is_split = split,
                         .aux_teacher_id = std::move(aux_teacher), .aux_subject_id = std::move(aux_subject)});
}

TEST(Capabilities, ResolvesIdentifiersBeforeAbbreviationsIgnoringCaseAndBlanks) {
  const std::vector<Ref<Subject>> subjects{subject("MAT", "MA"), subject("Art", "X1"), subject("ART", "X2"),
                                           subject("FIS1", "FIS"), subject("FIS2", "fis "), subject("QUI", "MAT"),
                                           subject("STRASSE", "VK")};
  struct Case {
    const char* written;
    std::optional<std::string> subject_id;
    std::optional<std::string> problem;
    std::vector<std::string> candidates;
  };
  const std::vector<Case> cases{
      {" mat ", "MAT", std::nullopt, {}},           // trimmed, case folded
      {"ma", "MAT", std::nullopt, {}},              // one abbreviation
      {"art", "Art", std::nullopt, {}},             // ids equal but for case: the first wins
      {"Mat", "MAT", std::nullopt, {}},             // an id beats another subject's abbreviation
      {"Fis", std::nullopt, "ambiguous", {"FIS1", "FIS2"}},
      {"Name of MAT", std::nullopt, "unknown", {}},  // names are never compared
      {"straße", "STRASSE", std::nullopt, {}},       // full case folding
  };
  for (const auto& c : cases) {
    const cap::Item item = cap::resolve(c.written, subjects);
    EXPECT_EQ(item.written, c.written);
    EXPECT_EQ(item.subject_id, c.subject_id) << c.written;
    EXPECT_EQ(item.problem, c.problem) << c.written;
    EXPECT_EQ(item.candidates, c.candidates) << c.written;
  }

  SchoolData data;
  data.subjects = subjects;
  const auto found = cap::problems(data, {"MAT", "zzz", "fis", "zzz"});
  ASSERT_EQ(found.size(), 3u);  // only the unresolved, in order, repeats kept
  EXPECT_EQ(found[0].written, "zzz");
  EXPECT_EQ(found[1].problem, "ambiguous");
  EXPECT_EQ(found[2].written, "zzz");
}

TEST(Capabilities, ResolveListsReplacesOnlyTeachersWhoseListChanges) {
  SchoolData data;
  data.subjects = {subject("MAT", "MA"), subject("FIS1", "FIS"), subject("FIS2", "FIS")};
  const Ref<Teacher> as_written = teacher("T1", {"MAT", "zzz"});
  const Ref<Teacher> none = teacher("T2");
  const Ref<Teacher> abbreviations = teacher("T3", {" ma", "fis", "MAT", "zzz", "Mat"});
  data.teachers = {as_written, none, abbreviations};

  EXPECT_TRUE(cap::resolve_lists(data));
  EXPECT_EQ(data.teachers[0], as_written);  // nothing to resolve: the very same record
  EXPECT_EQ(data.teachers[1], none);
  EXPECT_NE(data.teachers[2], abbreviations);
  // Resolved to ids, unresolved and ambiguous entries as written, repeats after resolving dropped.
  EXPECT_EQ(data.teachers[2]->subjects_taught, (std::vector<std::string>{"MAT", "fis", "zzz"}));
  EXPECT_EQ(abbreviations->subjects_taught.size(), 5u);  // the old record is left as it was
  EXPECT_FALSE(cap::resolve_lists(data));
}

TEST(Capabilities, EffectiveJoinsDeclaredAndTaughtSubjects) {
  SchoolData data;
  data.subjects = {subject("MAT", "MA"), subject("BIO", "BI"), subject("EF", "EF"), subject("ART", "AR")};
  data.teachers = {teacher("T1", {"MAT", "mat", "GONE"}), teacher("T2"), teacher("T3"), teacher("T4"),
                   teacher("T1", {"ART"})};
  data.lessons = {
      lesson("T2", "BIO"),
      lesson("*", "MAT"),                           // any teacher: nobody gains MAT
      lesson("T1", "EF", true, "T3"),               // split without aux subject: T3 gets EF
      lesson("T2", "EF", true, "T4", "ART"),        // split with aux subject: T4 gets ART
      lesson("T2", "EF", false, "T3", "BIO"),       // not split: its aux fields give nothing
      lesson("T9", "XYZ"),                          // a teacher only in lessons gets no entry
  };
  const auto map = cap::effective(data);
  EXPECT_EQ(map.keys(), (std::vector<std::string>{"T1", "T2", "T3", "T4"}));
  EXPECT_EQ(map.at("T1"), (std::set<std::string>{"MAT", "EF"}));  // "mat" and "GONE" are not declared
  EXPECT_EQ(map.at("T2"), (std::set<std::string>{"BIO", "EF"}));
  EXPECT_EQ(map.at("T3"), (std::set<std::string>{"EF"}));
  EXPECT_EQ(map.at("T4"), (std::set<std::string>{"ART"}));
  EXPECT_TRUE(cap::declared(data, "NOBODY").empty());
}

TEST(Capabilities, WrittenIdsFollowTheSubjectList) {
  SchoolData data;
  data.subjects = {subject("C", "c"), subject("A", "a"), subject("B", "b"), subject("A", "a2")};
  EXPECT_EQ(cap::written_ids(data, {"A", "B", "C", "NOPE"}), (std::vector<std::string>{"C", "A", "B"}));
  EXPECT_EQ(cap::written_ids(data, {"B"}), (std::vector<std::string>{"B"}));
  EXPECT_TRUE(cap::written_ids(data, {"x"}).empty());
}

}  // namespace capabilities_test
