/*
 * Checks the model of a step-by-step guide in two halves. The first covers the record of mode,
 * step, flags and passed steps: how copies are derived from it, how it is written as four texts
 * and how leniently those are read back. The second feeds made-up project facts to the step checks
 * and compares the messages they return, where missing items block a step and notes do not.
 * Whether a step counts as done then depends on its check, on the passed set, or on both. The
 * facts hold a plain pointer to the test's school, so edits to the school show in the next check.
 */
#include "core/guide/guide.hpp"

#include <gtest/gtest.h>

#include "core/base/rng.hpp"
#include "tests/core/school_fixtures.hpp"

namespace core::guide {
// GoogleTest finds this overload through the namespace of Message, so it has to stay in
// core::guide to give readable failures.
void PrintTo(const Message& m, std::ostream* os) {
  *os << m.key << " {";
  // A value that is neither an integer nor a text prints as its name and "=" with nothing after
  // it.
  for (const auto& [name, value] : m.params) {
    *os << " " << name << "=";
    if (value.is_int()) *os << value.as_int();
    else if (value.is_text()) *os << '"' << value.as_text() << '"';
  }
  *os << " }";
}
}  // namespace core::guide

namespace guide_model_test {
namespace {

namespace g = core::guide;
using core::GuideState;
using core::Level;
using core::Params;
using core::SchoolData;
using Json = nlohmann::ordered_json;

std::vector<std::string> list(g::StepList steps) { return {steps.begin(), steps.end()}; }

// A key given twice keeps its last value.
GuideState meta(std::initializer_list<std::pair<std::string, std::string>> items) {
  GuideState out;
  for (const auto& [k, v] : items) out.insert_or_assign(k, v);
  return out;
}

// ---- modes, steps and the record -------------------------------------------------------------------

TEST(GuideRecord, StartsEachModeAtItsFirstStep) {
  const g::Record here = g::start(g::HERE);
  EXPECT_EQ(here, (g::Record{"here", "school"}));
  EXPECT_EQ(here.index(), 0u);
  EXPECT_EQ(list(here.steps()), (std::vector<std::string>{"school", "school_day", "subjects", "rooms", "teachers",
                                                          "grades", "generate", "matrix", "save", "export"}));
  const g::Record excel = g::start(g::EXCEL);
  EXPECT_EQ(excel.step, "school");
  EXPECT_EQ(excel.steps().size(), 11u);
  EXPECT_EQ(list(excel.steps()),
            (std::vector<std::string>{"school", "school_day", "download", "import", "review", "availability", "plan",
                                      "generate", "matrix", "save", "export"}));
  // An index is a position in the record's own mode, so the same step can differ: "generate" is 6
  // in one list and 7 in the other, which has one more step before it.
  EXPECT_EQ(here.at("generate").index(), 6u);
  EXPECT_EQ(excel.at("generate").index(), 7u);
  EXPECT_TRUE(excel.flags.empty() && excel.passed.empty());

  // Outside their lists the derived values refuse; the copies validate nothing.
  EXPECT_THROW(g::start("Here"), std::logic_error);
  // "review" is a step of the other mode only. The copy made by at() accepts it, and the error
  // comes when index() looks it up.
  EXPECT_THROW((void)here.at("review").index(), std::logic_error);
  EXPECT_THROW((void)(g::Record{"EXCEL", "school"}.steps()), std::logic_error);
  EXPECT_THROW((void)(g::Record{"nope", "school"}.to_meta()), std::logic_error);
  EXPECT_EQ(here.at("bogus").step, "bogus");
  // Flags and passed steps are sets, so adding one again changes nothing.
  EXPECT_EQ(here.with_flag("downloaded").with_flag("downloaded"), here.with_flag("downloaded"));
  EXPECT_EQ(here.past("school").past("school").passed, (std::set<std::string>{"school"}));
  EXPECT_EQ(here, g::start(g::HERE)) << "the derived copies left the record alone";
}

TEST(GuideRecord, WritesItsFourStoredTexts) {
  // Flags and steps are added out of order on purpose. Flags come out alphabetically, while passed
  // steps follow the mode's step list; sorted by letters, "download" would stand before "school".
  const g::Record record = g::start(g::EXCEL)
                               .at("review")
                               .with_flag("imported")
                               .with_flag("downloaded")
                               .past("import")
                               .past("school_day")
                               .past("school")
                               .past("download");
  const GuideState written = record.to_meta();
  EXPECT_EQ(std::vector(written.begin(), written.end()),
            (std::vector<std::pair<std::string, std::string>>{{"guide_mode", "excel"},
                                                              {"guide_step", "review"},
                                                              {"guide_flags", "downloaded,imported"},
                                                              {"guide_passed", "school,school_day,download,import"}}));
  // Passed values outside the mode's list are never written; an empty record writes empty texts.
  EXPECT_EQ(g::start(g::HERE).past("review").past("matrix").to_meta().at("guide_passed"), "matrix");
  EXPECT_EQ(g::start(g::HERE).past("export").past("school").to_meta().at("guide_passed"), "school,export");
  // The keys of empty sets are still written, with empty texts, and reading those gives empty sets
  // again.
  const GuideState empty = g::start(g::HERE).to_meta();
  EXPECT_EQ(empty.at("guide_flags"), "");
  EXPECT_EQ(empty.at("guide_passed"), "");
  EXPECT_EQ(g::Record::from_meta(empty), g::start(g::HERE));
}

TEST(GuideRecord, ReadsStoredTextsLeniently) {
  // Trimming has to cover the no-break space as well as the ASCII blanks.
  const std::string nbsp = "\u00A0";
  struct Case {
    const char* name;
    GuideState values;
    std::optional<g::Record> expected;
  };
  // Only the mode decides whether there is a record at all. An unknown step falls back to the
  // first one, and unknown list items are dropped one by one. Matching is case-sensitive after
  // trimming, so from ",, downloaded ,x,IMPORTED,downloaded" just "downloaded" is left.
  const Case cases[] = {
      {"empty mapping", {}, std::nullopt},
      {"no mode", meta({{"guide_step", "school_day"}}), std::nullopt},
      {"mode in other case", meta({{"guide_mode", "EXCEL"}}), std::nullopt},
      {"mode capitalised", meta({{"guide_mode", "Here"}}), std::nullopt},
      {"mode with blanks around", meta({{"guide_mode", " excel" + nbsp}}), g::Record{"excel", "school"}},
      {"step of the other mode", meta({{"guide_mode", "excel"}, {"guide_step", "subjects"}}),
       g::Record{"excel", "school"}},
      {"empty step", meta({{"guide_mode", "here"}, {"guide_step", ""}}), g::Record{"here", "school"}},
      {"step trimmed", meta({{"guide_mode", "here"}, {"guide_step", "\tmatrix\n"}}), g::Record{"here", "matrix"}},
      {"flags filtered",
       meta({{"guide_mode", "here"}, {"guide_flags", ",, downloaded ,x,IMPORTED,downloaded"}}),
       g::Record{"here", "school", {"downloaded"}}},
      {"passed filtered by the mode",
       meta({{"guide_mode", "excel"}, {"guide_passed", "review,school,bogus,subjects, review"}}),
       g::Record{"excel", "school", {}, {"review", "school"}}},
  };
  for (const auto& c : cases) EXPECT_EQ(g::Record::from_meta(c.values), c.expected) << c.name;
}

TEST(GuideRecord, ReadsASettingsEntryWhoseValuesAreNotAllTexts) {
  // A value of the wrong JSON type is treated as if its key were absent: the number gives the
  // first step, and the null and the array give empty sets. For the mode that means no record, as
  // it does for an entry that is not an object.
  const Json entry = {{"guide_mode", "here"}, {"guide_step", 5}, {"guide_flags", nullptr},
                      {"guide_passed", Json::array({"school"})}};
  EXPECT_EQ(g::Record::from_meta(entry), (g::Record{"here", "school"}));
  EXPECT_EQ(g::Record::from_meta(Json{{"guide_mode", 1}}), std::nullopt);
  EXPECT_EQ(g::Record::from_meta(Json::object()), std::nullopt);
  EXPECT_EQ(g::Record::from_meta(Json::array({"here"})), std::nullopt);
  EXPECT_EQ(g::Record::from_meta(Json("here")), std::nullopt);
  const Json full = {{"guide_mode", "excel"}, {"guide_step", "plan"}, {"guide_flags", "imported"},
                     {"guide_passed", "school"}};
  EXPECT_EQ(g::Record::from_meta(full), (g::Record{"excel", "plan", {"imported"}, {"school"}}));
}

// Valid records read back equal, from the meta mapping and from a settings entry, also when the
// empty keys are left out of the store: every passed subset of both modes, with every step and
// every flag subset going round among them.
TEST(GuideRecord, EveryValidRecordReadsBackEqual) {
  std::size_t tried = 0;
  // Each bit of passed_mask stands for one step of the mode, so the loop visits all 2^n subsets.
  for (const auto& [mode, steps] : g::STEPS) {
    const std::size_t n = steps.size();
    for (std::uint32_t passed_mask = 0; passed_mask < (1u << n); ++passed_mask) {
      {
        // Steps and flags go round with the same counter instead of multiplying the number of
        // runs. With n = 10 and mask 13 (binary 1101), steps 0, 2 and 3 are passed, the current
        // step is 3, and 13 % 8 = 5 sets flags 0 and 2.
        const std::uint32_t flag_mask = passed_mask % 8;
        g::Record record{std::string(mode), std::string(steps[passed_mask % n])};
        for (std::size_t i = 0; i < n; ++i)
          if (passed_mask & (1u << i)) record.passed.emplace(steps[i]);
        for (std::size_t i = 0; i < 3; ++i)
          if (flag_mask & (1u << i)) record.flags.emplace(g::FLAGS[i]);
        const GuideState written = record.to_meta();
        ASSERT_EQ(g::Record::from_meta(written), record) << written.at("guide_passed");
        // This copy leaves out empty texts, while the JSON entry keeps all four keys; both must
        // read back as the same record.
        GuideState sparse;
        Json entry = Json::object();
        for (const auto& [key, value] : written) {
          if (!value.empty()) sparse.insert_or_assign(key, value);
          entry[key] = value;
        }
        ASSERT_EQ(g::Record::from_meta(sparse), record);
        ASSERT_EQ(g::Record::from_meta(entry), record);
        ++tried;
      }
    }
  }
  // The two modes have 10 and 11 steps, so 1024 + 2048 = 3072 records; the total shows that no
  // subset was skipped.
  EXPECT_EQ(tried, (1u << 10) + (1u << 11));

  // An unknown flag is kept in the record and written out, and is dropped only on reading. Passed
  // steps differ: those outside the mode are already left out on writing.
  const g::Record odd = g::start(g::HERE).with_flag("imported").with_flag("zz-other");
  EXPECT_EQ(odd.to_meta().at("guide_flags"), "imported,zz-other");
  EXPECT_EQ(g::Record::from_meta(odd.to_meta()), g::start(g::HERE).with_flag("imported"));
}

// ---- the step checks ------------------------------------------------------------------------------

struct Facts final : g::ProjectFacts {
  const SchoolData* school = nullptr;
  bool timetable = false;
  int errors = 0;
  bool unsaved = false;
  const SchoolData* data() const override { return school; }
  bool has_timetable() const override { return timetable; }
  int error_count() const override { return errors; }
  bool dirty() const override { return unsaved; }
};

core::Ref<core::Teacher> teacher(std::string id, std::string name, std::vector<std::string> subjects = {}) {
  return core::make_ref(core::Teacher{.id = std::move(id), .name = std::move(name), .abbreviation = "",
                                      .subjects_taught = std::move(subjects)});
}
core::Ref<core::Period> period(std::string id, std::string start, std::string end, bool is_break = false,
                               std::vector<Level> levels = {}) {
  // The counter runs on across all tests, so the order values are not 1, 2, 3 within a case; they
  // only rise in the order the periods are created.
  static std::int64_t order = 0;
  return core::make_ref(core::Period{.id = std::move(id), .order = ++order, .label = "", .start_time = std::move(start),
                                     .end_time = std::move(end), .is_break = is_break,
                                     .applies_to = std::move(levels)});
}
core::Ref<core::Lesson> lesson(std::string section, std::string teacher_id) {
  static int n = 0;
  return core::make_ref(fixtures::lesson("L" + std::to_string(++n), std::move(section), "MAT", std::move(teacher_id), 1));
}

// Puts the missing items before the notes, so one comparison covers both lists. The result no
// longer tells which list a message came from, which is why tests also ask ready() where that
// matters.
std::vector<g::Message> all_of(const g::Check& c) {
  std::vector<g::Message> out = c.missing;
  out.insert(out.end(), c.notes.begin(), c.notes.end());
  return out;
}

TEST(GuideCheck, WithNoWorkbookEveryStepIsReadyAndDoneFollowsPassedWhereItMust) {
  const Facts none;  // no data; the other facts would block if they were read
  // This record belongs to one mode but is used below with the steps of both, so done() must not
  // require the step to be in the record's own list.
  const g::Record record = g::start(g::EXCEL).past("review").past("save");
  for (const auto& [mode, steps] : g::STEPS) {
    for (const auto step : steps) {
      const g::Check c = g::check(step, none, g::Record{std::string(mode), std::string(step)});
      EXPECT_TRUE(c.ready() && c.notes.empty()) << step;
      // These five steps count as done only once they are in the passed set. The others are done
      // as soon as their check has nothing missing, which without a workbook is at once.
      const bool follows_passed = step == "review" || step == "availability" || step == "matrix" ||
                                  step == "export" || step == "save";
      EXPECT_EQ(g::done(step, none, g::Record{std::string(mode), "school"}), !follows_passed) << step;
      EXPECT_EQ(g::done(step, none, record), !follows_passed || step == "review" || step == "save") << step;
    }
  }
}

TEST(GuideCheck, NamesTeachersWithoutSubjects) {
  SchoolData school;
  Facts facts;
  facts.school = &school;
  const g::Record record = g::start(g::HERE);
  // Runs the check anew at each call, so it sees the teachers and lessons as they are at that
  // moment.
  const auto teachers_note = [&] { return g::check(g::TEACHERS, facts, record); };

  // No teachers at all: missing, and no note.
  EXPECT_EQ(all_of(teachers_note()), (std::vector<g::Message>{{"guide.missing.teachers", {}}}));

  school.teachers = {teacher("T1", "A"), teacher("T2", "B"), teacher("T3", "C"), teacher("T4", "D")};
  // The names stop after three while count gives the total: four teachers leave 4 - 3 = 1 for
  // "more", and the message key changes with it.
  EXPECT_EQ(all_of(teachers_note()),
            (std::vector<g::Message>{{"guide.note.no_subjects_more", {{"names", "A, B, C"}, {"count", 4}, {"more", 1}}}}));
  EXPECT_TRUE(teachers_note().ready());

  // A teacher who teaches a lesson, or who has subjects, is not listed; one without a name is
  // listed by id; equal names are all kept.
  school.teachers = {teacher("T1", "A"), teacher("T2", "", {}), teacher("T3", "C", {"MAT"}), teacher("T4", "D"),
                     teacher("T5", "A")};
  school.lessons = {lesson("S1", "T4")};
  // Three names still fit, so "more" is 0 and the shorter key is used.
  EXPECT_EQ(all_of(teachers_note()),
            (std::vector<g::Message>{{"guide.note.no_subjects", {{"names", "A, T2, A"}, {"count", 3}, {"more", 0}}}}));
}

TEST(GuideCheck, TellsClassesFromLessonsOfUnknownSections) {
  SchoolData school;
  school.sections = {fixtures::section("S1", Level::PRIMARY, "R1")};
  // No section ZZ exists. The lesson therefore does not count as a class for the grades and plan
  // steps, but it is enough for the generate step to get past its own test for classes and ask for
  // a run.
  school.lessons = {lesson("ZZ", "T1")};
  Facts facts;
  facts.school = &school;
  const g::Record record = g::start(g::EXCEL);
  const std::vector<g::Message> classes{{"guide.missing.classes", {}}};
  EXPECT_EQ(all_of(g::check(g::GRADES, facts, record)), classes);
  EXPECT_EQ(all_of(g::check(g::PLAN, facts, record)), classes);
  EXPECT_EQ(all_of(g::check(g::GENERATE, facts, record)), (std::vector<g::Message>{{"guide.missing.generate", {}}}));

  // A class of a known section without a teacher yet: ready, with a note counting such classes.
  school.lessons = {lesson("ZZ", "T1"), lesson("S1", "*"), lesson("S1", "T1")};
  const g::Check grades = g::check(g::GRADES, facts, record);
  EXPECT_TRUE(grades.ready());
  // Of the three lessons only the one of S1 with "*" as teacher counts; the ZZ lesson belongs to
  // no known section and the last one has a teacher.
  EXPECT_EQ(grades.notes, (std::vector<g::Message>{{"guide.note.pending_teachers", {{"count", 1}}}}));

  // Generate: a timetable silences it, audit errors come before a missing plan or run.
  struct Case {
    bool timetable;
    int errors;
    bool lessons;
    std::vector<g::Message> expected;
  };
  // The rows follow the order of precedence. In the first, three errors and an empty lesson list
  // are both ignored because a timetable exists.
  const Case cases[] = {
      {true, 3, false, {}},
      {false, 3, false, {{"guide.missing.errors", {{"count", 3}}}}},
      {false, 0, false, {{"guide.missing.classes", {}}}},
      {false, 0, true, {{"guide.missing.generate", {}}}},
  };
  // The loop empties school.lessons for some cases, so the full list is kept here to put back.
  const auto lessons = school.lessons;
  for (const auto& c : cases) {
    facts.timetable = c.timetable;
    facts.errors = c.errors;
    school.lessons = c.lessons ? lessons : decltype(lessons){};
    EXPECT_EQ(all_of(g::check(g::GENERATE, facts, record)), c.expected) << c.timetable << c.errors << c.lessons;
  }
}

TEST(GuideCheck, CountsProblemRowsOfTheSchoolDayOnce) {
  struct Case {
    const char* name;
    std::vector<core::Ref<core::Period>> periods;
    std::vector<g::Message> expected;
  };
  // The count is of rows, not of overlaps: P1 overlaps both P2 and P3, and the result is 3 rather
  // than 4. P2 ending at 09:00 when P3 starts is no overlap. Rows for different levels can still
  // overlap, and a break alone does not count as a period.
  const Case cases[] = {
      {"no days, no periods", {}, {{"guide.missing.days", {}}, {"guide.missing.periods", {}}}},
      {"only breaks", {period("B", "10:00", "10:20", true)}, {{"guide.missing.days", {}}, {"guide.missing.periods", {}}}},
      {"two overlapping rows",
       {period("P1", "08:00", "08:45", false, {Level::PRIMARY}), period("P2", "08:30", "09:15", false, {Level::UPPER_SECONDARY})},
       {{"guide.missing.days", {}}, {"guide.missing.period_problems", {{"count", 2}}}}},
      {"a row overlapping two others",
       {period("P1", "08:00", "10:00"), period("P2", "08:00", "09:00"), period("P3", "09:00", "10:00")},
       {{"guide.missing.days", {}}, {"guide.missing.period_problems", {{"count", 3}}}}},
      {"end not after start", {period("P1", "08:00", "08:00"), period("P2", "09:00", "09:45")},
       {{"guide.missing.days", {}}, {"guide.missing.period_problems", {{"count", 1}}}}},
      // The section's level has no teaching row: the key -1 of the problems adds nothing.
      {"a level without teaching", {period("P1", "08:00", "08:45", false, {Level::UPPER_SECONDARY})},
       {{"guide.missing.days", {}}}},
  };
  for (const auto& c : cases) {
    SchoolData school;
    // The primary section is what leaves the last case with a level that has no teaching row.
    school.sections = {fixtures::section("S1", Level::PRIMARY, "R1")};
    school.periods = c.periods;
    Facts facts;
    facts.school = &school;
    EXPECT_EQ(all_of(g::check(g::SCHOOL_DAY, facts, g::start(g::HERE))), c.expected) << c.name;
    school.config.school_days = {"mon"};
    auto without_days = c.expected;
    // Every expected list begins with the message about missing days, so once a day is set,
    // dropping the first entry gives what should remain.
    without_days.erase(without_days.begin());
    EXPECT_EQ(all_of(g::check(g::SCHOOL_DAY, facts, g::start(g::HERE))), without_days) << c.name;
  }
}

TEST(GuideCheck, SimpleStepsFollowTheirListsFlagsAndFacts) {
  SchoolData school;
  // A name made only of blanks, the no-break space included, counts as missing.
  school.config.school_name = " \u00A0\t";
  Facts facts;
  facts.school = &school;
  const g::Record rec = g::start(g::EXCEL);
  const auto keys = [&](std::string_view step, const g::Record& r) {
    std::vector<std::string> out;
    for (const auto& m : all_of(g::check(step, facts, r))) out.push_back(m.key);
    return out;
  };
  using Keys = std::vector<std::string>;
  EXPECT_EQ(keys(g::SCHOOL, rec), Keys{"guide.missing.school_name"});
  EXPECT_EQ(keys(g::SUBJECTS, rec), Keys{"guide.missing.subjects"});
  EXPECT_EQ(keys(g::ROOMS, rec), Keys{"guide.missing.rooms"});
  EXPECT_EQ(keys(g::DOWNLOAD, rec), Keys{"guide.missing.download"});
  // Having imported does not satisfy the download step; either "downloaded" or "has_filled" does.
  // The import step in turn accepts "imported" and is not satisfied by "downloaded".
  EXPECT_EQ(keys(g::DOWNLOAD, rec.with_flag("imported")), Keys{"guide.missing.download"});
  EXPECT_EQ(keys(g::DOWNLOAD, rec.with_flag("has_filled")), Keys{});
  EXPECT_EQ(keys(g::DOWNLOAD, rec.with_flag("downloaded")), Keys{});
  EXPECT_EQ(keys(g::IMPORT, rec.with_flag("downloaded")), Keys{"guide.missing.import"});
  EXPECT_EQ(keys(g::IMPORT, rec.with_flag("imported")), Keys{});
  EXPECT_EQ(keys(g::AVAILABILITY, rec), Keys{}) << "no teachers, no note";
  EXPECT_EQ(keys(g::SAVE, rec), Keys{});

  school.config.school_name = "Escuela";
  school.subjects = {fixtures::subject("MAT")};
  school.rooms = {fixtures::room("R1")};
  school.teachers = {teacher("T1", "Ana", {"MAT"})};
  // Closed slots of a room or of the whole school do not count as teacher availability, so the
  // note stays until the entry for T1 is added below.
  school.availability = {fixtures::closed(core::EntityType::ROOM, "R1", "mon", "P1"),
                         fixtures::closed(core::EntityType::SCHOOL, "", "mon", "P1")};
  // Unsaved changes and audit errors are set now to show that the steps in the following loop take
  // no notice of them.
  facts.unsaved = true;
  facts.errors = 4;
  for (const auto step : {g::SCHOOL, g::SUBJECTS, g::ROOMS, g::REVIEW, g::MATRIX, g::EXPORT})
    EXPECT_EQ(keys(step, rec), Keys{}) << step;
  const g::Check availability = g::check(g::AVAILABILITY, facts, rec);
  EXPECT_TRUE(availability.ready());
  EXPECT_EQ(all_of(availability), (std::vector<g::Message>{{"guide.note.all_available", {}}}));
  school.availability.push_back(fixtures::closed(core::EntityType::TEACHER, "T1", "mon", "P1"));
  EXPECT_EQ(keys(g::AVAILABILITY, rec), Keys{});
  EXPECT_EQ(keys(g::SAVE, rec), Keys{"guide.missing.save"});

  // Done: the passed-only steps ignore the project; save needs both.
  EXPECT_FALSE(g::done(g::SAVE, facts, rec.past("save")));
  facts.unsaved = false;
  EXPECT_FALSE(g::done(g::SAVE, facts, rec));
  EXPECT_TRUE(g::done(g::SAVE, facts, rec.past("save")));
  EXPECT_FALSE(g::done(g::MATRIX, facts, rec));
  EXPECT_TRUE(g::done(g::MATRIX, facts, rec.past("matrix")));
  EXPECT_TRUE(g::done(g::SCHOOL, facts, rec));
  // Marking generate as passed does not help, since its check still finds four errors and no
  // timetable.
  EXPECT_FALSE(g::done(g::GENERATE, facts, rec.past("generate")));

  // Empty lists are reported as 0 instead of being left out.
  EXPECT_EQ(g::counts(school), (Params{{"subjects", 1}, {"rooms", 1}, {"teachers", 1}, {"sections", 0}, {"lessons", 0}}));
}

TEST(GuideCheck, NewChecksShareNothing) {
  g::Check a;
  g::Check b;
  EXPECT_TRUE(a.ready());
  // A note leaves the check ready; one missing item is enough to block it. The second check must
  // stay empty throughout.
  a.notes.push_back({"guide.note.all_available", {}});
  EXPECT_TRUE(a.ready());
  a.missing.push_back({"guide.missing.save", {}});
  EXPECT_FALSE(a.ready());
  EXPECT_TRUE(b.missing.empty() && b.notes.empty());
}

}  // namespace
}  // namespace guide_model_test
