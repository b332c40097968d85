/*
 * Checks the demo schools from the built records to the files handed to the user. The build tests
 * compare each variant with the sample data it starts from. The localize tests run on a small
 * hand-made school whose odd rows (a repeated teacher id, periods out of order, a section id
 * without a dot) each aim at one rule. The file tests point PELANTRO_DATA_DIR at a temporary
 * folder first, so that paths, copies and cached figures belong to that test. Records are shared
 * as pointers to const, so a test that varies one puts a new record in its place.
 */
#include "core/samples/demos.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <numeric>
#include <set>
#include <stdexcept>
#include <thread>
#include <tuple>
#include <vector>

#include "core/base/app_info.hpp"
#include "core/base/text.hpp"
#include "core/i18n/app_paths.hpp"
#include "core/i18n/i18n.hpp"
#include "core/samples/sample_data.hpp"
#include "core/workbook/excel_io.hpp"
#include "tests/support/support.hpp"

namespace core::demos {
namespace demos_test {

namespace fs = std::filesystem;

// The names are written out in full here, so a reordering of the demos cannot renumber the files
// unnoticed. An id that is not a demo throws and gets no default name.
TEST(Demos, FileNamesCarryTheirOwnNumbers) {
  struct Case {
    std::string_view id;
    const char* name;
  };
  const Case cases[] = {{BASIC, "demo_1_basic.xlsx"},     {INTERMEDIATE, "demo_2_intermediate.xlsx"},
                        {ADVANCED, "demo_3_advanced.xlsx"}, {COMPLEX, "demo_4_complex.xlsx"},
                        {ERRORS, "demo_5_errors.xlsx"},     {LARGE, "demo_6_large.xlsx"}};
  for (const auto& c : cases) EXPECT_EQ(file_name(c.id), c.name);
  EXPECT_THROW(file_name("huge"), std::out_of_range);
}

TEST(Demos, AWorkingCopyIsFreshAndTheBuiltWorkbookIsMadeOnce) {
  test_support::TempDir dir;
  // Must be set before the first path is asked for, since both the built workbook and the working
  // copy are looked up below this folder.
  test_support::ScopedEnv data("PELANTRO_DATA_DIR", dir.path().string());
  const fs::path copy = working_copy(BASIC, "en");
  // The process id in the path keeps two running instances from overwriting each other's copy.
  EXPECT_EQ(copy, dir.path() / "demos" / "work" / std::to_string(::getpid()) / "demo_1_basic.pelantro.xlsx");
  const fs::path built = built_path(BASIC, "en");
  ASSERT_TRUE(fs::is_regular_file(built));
  const auto built_time = fs::last_write_time(built);
  EXPECT_EQ(excel_io::load_workbook(copy).data.teachers.size(), excel_io::load_workbook(built).data.teachers.size());

  // Stands for a user's edits. The second call must return the same path with these bytes replaced
  // by those of the built workbook.
  test_support::write_file(copy, "changed by the user");
  EXPECT_EQ(working_copy(BASIC, "en"), copy);
  EXPECT_EQ(test_support::read_file(copy), test_support::read_file(built));  // a fresh copy again
  EXPECT_EQ(fs::last_write_time(built), built_time);                       // not rebuilt
  // Counts what lies beside the copy: a single entry shows that the second call replaced the file
  // and left no temporary or numbered one.
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(copy.parent_path())) ++files;
  EXPECT_EQ(files, 1u);
}

// The sweep spares an entry for one of three reasons: it is the folder passed as keep, its name is
// the id of a live process, or it is too recent. Each folder below but the last has just one of
// these reasons to stay.
TEST(Demos, TheSweepRemovesOnlyOldEntriesOfEndedInstances) {
  test_support::TempDir dir;
  const fs::path work = dir.path();
  const auto now = fs::file_time_type::clock::now();
  // Creates the folder first and dates it afterwards, as creation sets the time to the present.
  // All ages count back from one fixed now.
  const auto aged = [&](const fs::path& p, std::chrono::seconds age) {
    fs::create_directories(p);
    fs::last_write_time(p, now - age);
    return p;
  };
  const fs::path keep = aged(work / "999999991", std::chrono::hours(5));
  // The parent of the test process is certain to be alive while the test runs, so its id serves as
  // that of another running instance, five hours old and still kept.
  const fs::path running = aged(work / std::to_string(::getppid()), std::chrono::hours(5));
  const fs::path recent = aged(work / "999999992", std::chrono::minutes(10));
  // 3590 seconds is ten short of an hour: old enough to come close to the limit, with some seconds
  // to spare for a slow run.
  const fs::path edge = aged(work / "999999993", std::chrono::seconds(3590));
  const fs::path old = aged(work / "999999994", std::chrono::hours(2));
  test_support::write_file(old / "demo_1_basic.pelantro.xlsx", "x");
  // Writing a file into the folder renewed the folder's modification time, so the age has to be
  // set again or the sweep would take it for recent.
  fs::last_write_time(old, now - std::chrono::hours(2));
  // A plain file whose name is no process id: nothing but its age can decide, and at three hours
  // it goes.
  const fs::path loose = work / "stray.txt";
  test_support::write_file(loose, "x");
  fs::last_write_time(loose, now - std::chrono::hours(3));

  clean_work(work, keep);
  EXPECT_TRUE(fs::exists(keep));
  EXPECT_TRUE(fs::exists(running));
  EXPECT_TRUE(fs::exists(recent));
  EXPECT_TRUE(fs::exists(edge));
  EXPECT_FALSE(fs::exists(old));
  EXPECT_FALSE(fs::exists(loose));
}

// Wraps a record as the school data holds it: shared and const. Equality of two schools in these
// tests therefore has to look at the records' contents, since each call makes new pointers.
template <class T>
Ref<T> make(T record) {
  return std::make_shared<const T>(std::move(record));
}

// A small school in English texts: periods teaching, teaching, break, teaching; two sections on one
// standard homeroom and one lab homeroom.
SchoolData small_school() {
  SchoolData data;
  data.config.school_name = "Built School";
  data.config.institution_type = "Built kind";
  data.config.city = "Builtville";
  // Stored out of order on purpose: by their order numbers they run P1, P2, R, P3, so a label
  // given by position in the list would come out wrong.
  data.periods = {make(Period{"P3", 4, "Third", "", "", false}), make(Period{"P1", 1, "First", "", "", false}),
                  make(Period{"R", 3, "Lunch", "", "", true}), make(Period{"P2", 2, "Second", "", "", false})};
  // T1 appears twice with different names and abbreviations, for the rules on repeated ids.
  // S_NONE, in the subjects below, is taught in no lesson.
  data.teachers = {make(Teacher{"T1", "Ann Old", "AO"}), make(Teacher{"T2", "Bob Old", "BO"}),
                   make(Teacher{"T1", "Ann Old again", "AX"})};
  data.subjects = {make(Subject{"MAT_MATH", "Maths", "MA"}), make(Subject{"S_NONE", "Unlisted", "UN"})};
  data.rooms = {make(Room{"H1", "Home", "H", RoomType::STANDARD}), make(Room{"LAB", "Lab", "L", RoomType::LAB}),
                make(Room{"OTHER", "Other", "O", RoomType::STANDARD})};
  // 4.A and 4.B share the homeroom H1, NODOT sits in the lab, and the room OTHER is no section's
  // homeroom.
  data.sections = {make(Section{"4.A", Level::PRIMARY, "Four", "A", "H1"}),
                   make(Section{"4.B", Level::PRIMARY, "Four", "B", "H1"}),
                   make(Section{"NODOT", Level::PRIMARY, "Other", "C", "LAB"})};
  Lesson lesson{"L1", "4.A", "MAT_MATH", "T1", 2};
  // One label that localizing translates and one that it must leave as it stands.
  lesson.group_1_label = "Grupo A";
  lesson.group_2_label = "Team 2";
  data.lessons = {make(lesson)};
  data.availability = {make(Availability{EntityType::TEACHER, "T1", "mon", "*", "Does not work this day"}),
                       make(Availability{EntityType::TEACHER, "T2", "tue", "*", "Away"})};
  return data;
}

TEST(DemoBuild, AdvancedAddsTheLabAssistantToAFreshCopyEveryTime) {
  const SchoolData first = advanced();
  const SchoolData second = advanced();
  // Compares the pointers, not the contents: two builds hold equal teachers but must not hold the
  // same objects, or a change to one would show in the other.
  EXPECT_NE(first.teachers.front(), second.teachers.front()) << "builds share no record";
  for (const SchoolData* data : {&first, &second}) {
    // Exactly one in both builds. If the assistant were added to a base kept between calls, the
    // second build would hold two.
    EXPECT_EQ(std::count_if(data->teachers.begin(), data->teachers.end(), [](const auto& t) { return t->id == ASSISTANT; }), 1);
    const auto lab = std::find_if(data->rooms.begin(), data->rooms.end(), [](const auto& r) { return r->id == "COMP_D"; });
    ASSERT_NE(lab, data->rooms.end());
    EXPECT_EQ((*lab)->simultaneous_groups, 2);
  }
  EXPECT_TRUE(std::none_of(first.sections.begin(), first.sections.end(), [](const auto& s) { return s->id[0] == 'P'; }));

  const Teacher& assistant = *first.teachers.back();
  EXPECT_EQ(assistant.id, ASSISTANT);
  EXPECT_EQ(assistant.abbreviation, "DAX");
  const SchoolData& base = sample_data::build_s3("en", {"B", "D"}).school;
  std::int64_t lab_periods = 0;
  std::string lab_teacher;
  // Pairs the lessons by index, which relies on the build keeping the order of the base data.
  // Lessons outside COMP_D must be equal in every field; those inside are summed and checked for
  // the split.
  for (std::size_t i = 0; i < first.lessons.size(); ++i) {
    const Lesson& now = *first.lessons[i];
    const Lesson& before = *base.lessons[i];
    if (before.room_id != std::optional<std::string>("COMP_D")) {
      EXPECT_EQ(now, before) << now.id;
      continue;
    }
    // Taken from the base lesson, and from the first one in the lab; the assistant's limits and
    // availability are compared with this teacher's further down.
    if (lab_teacher.empty()) lab_teacher = before.teacher_id;
    lab_periods += now.weekly_periods;
    EXPECT_TRUE(now.is_split);
    EXPECT_EQ(now.aux_teacher_id, std::optional<std::string>(ASSISTANT));
    EXPECT_EQ(now.group_1_label, "Grupo A");
    EXPECT_EQ(now.group_2_label, "Grupo B");
    EXPECT_FALSE(now.aux_room_id);
    EXPECT_FALSE(now.aux_subject_id);
  }
  // Has to stop the test here: without a lab lesson lab_teacher stays empty, the search below
  // finds nobody, and its result is dereferenced unchecked.
  ASSERT_GT(lab_periods, 0);
  EXPECT_EQ(assistant.contract_hours, lab_periods);
  const Teacher& lab = **std::find_if(first.teachers.begin(), first.teachers.end(), [&](const auto& t) { return t->id == lab_teacher; });
  EXPECT_EQ(assistant.max_periods_day, lab.max_periods_day);
  EXPECT_EQ(assistant.max_gaps_day, lab.max_gaps_day);
  // Day, period and reason without the teacher's id, so that the two lists can be equal. As
  // vectors they must also agree in order and in repeated rows.
  std::vector<std::tuple<std::string, std::string, std::string>> lab_rows, assistant_rows;
  for (const auto& a : first.availability) {
    if (a->entity_type != EntityType::TEACHER) continue;
    if (a->entity_id == lab_teacher) lab_rows.emplace_back(a->day, a->period_id, a->reason);
    if (a->entity_id == ASSISTANT) assistant_rows.emplace_back(a->day, a->period_id, a->reason);
  }
  EXPECT_EQ(assistant_rows, lab_rows);
}

// The faults are a teacher row that repeats the last id, a first lesson in a room that does not
// exist, and a last subject without a colour. The equal counts of lessons, subjects and rooms show
// that no rows came or went elsewhere.
TEST(DemoBuild, ErrorsCarriesItsThreeFaultsAndNothingElse) {
  const SchoolData base = sample_data::s1("en");
  const SchoolData data = with_errors();
  ASSERT_EQ(data.teachers.size(), base.teachers.size() + 1);
  const Teacher& copy = *data.teachers.back();
  const Teacher& last = *data.teachers[data.teachers.size() - 2];
  EXPECT_EQ(copy.id, last.id);
  EXPECT_EQ(copy.name, last.name + " 2");
  EXPECT_EQ(copy.abbreviation, "JZ");
  EXPECT_EQ(copy.max_periods_day, 4);
  EXPECT_EQ(copy.contract_hours, std::nullopt);
  EXPECT_EQ(data.lessons.front()->room_id, std::optional<std::string>("AULA_QUE_NO_EXISTE"));
  EXPECT_FALSE(data.subjects.back()->color_hex);
  EXPECT_EQ(data.lessons.size(), base.lessons.size());
  EXPECT_EQ(data.subjects.size(), base.subjects.size());
  EXPECT_EQ(data.rooms.size(), base.rooms.size());

  // The finished build also fills in subjects and localizes the names. The repeated row must still
  // match its original afterwards, or the fault would change its nature.
  const SchoolData built = build(ERRORS, "en");
  EXPECT_EQ(built.teachers.back()->subjects_taught, built.teachers[built.teachers.size() - 2]->subjects_taught);
  EXPECT_EQ(built.teachers.back()->name, built.teachers[built.teachers.size() - 2]->name + " 2");
}

TEST(DemoBuild, LimitsCapabilitiesAndShortNamesFollowTheDemo) {
  EXPECT_THROW(build("tiny", "en"), std::out_of_range);
  SchoolData plain = sample_data::s1("en");
  const ProjectMeta meta = plain.meta;
  EXPECT_EQ(apply_demo_limits(plain, BASIC).meta, meta);
  // A leftover value, set so that the next call has something to clear; on an empty field the
  // check would pass without any clearing.
  plain.meta.global_max_consecutive_gaps = 1;
  apply_demo_limits(plain, LARGE);
  EXPECT_EQ(plain.meta.global_max_gaps_day, 5);
  EXPECT_EQ(plain.meta.global_max_consecutive_gaps, std::nullopt) << "an absent limit clears its field";
  EXPECT_EQ(plain.meta.global_max_section_gaps, 0);

  SchoolData school = small_school();
  // The stored record is const, so the change is made on a copy that then replaces it.
  auto declared = std::make_shared<Teacher>(*school.teachers[1]);
  // T2 has no lesson, so the list comes from what is declared: S_NONE is a subject of the school
  // and stays, GONE is not and is dropped. T1 declares nothing and gets MAT_MATH from lesson L1,
  // on both of its rows.
  declared->subjects_taught = {"S_NONE", "GONE"};
  school.teachers[1] = declared;
  with_capabilities(school);
  EXPECT_EQ(school.teachers[0]->subjects_taught, std::vector<std::string>{"MAT_MATH"});
  EXPECT_EQ(school.teachers[1]->subjects_taught, std::vector<std::string>{"S_NONE"});
  EXPECT_EQ(school.teachers[2]->subjects_taught, std::vector<std::string>{"MAT_MATH"}) << "one id, one list";

  const SchoolData es = build(BASIC, "es");
  const SchoolData en = build(BASIC, "en");
  std::set<std::string> short_names;
  for (const auto& section : es.sections) {
    EXPECT_FALSE(section->short_name.empty());
    short_names.insert(section->short_name);
  }
  // A set drops duplicates, so equal sizes mean that no two sections share a short name.
  EXPECT_EQ(short_names.size(), es.sections.size());
  EXPECT_EQ(es.sections[0]->short_name, "4.º grado A");
  EXPECT_EQ(en.sections[0]->short_name, "4th Grade A") << "short names follow the translated grade";
  ASSERT_EQ(es.lessons.size(), en.lessons.size());
  // Lessons are compared by value across the languages: translating changes the wording around
  // them but no id, count or label in this demo.
  for (std::size_t i = 0; i < es.lessons.size(); ++i) EXPECT_EQ(*es.lessons[i], *en.lessons[i]);
  EXPECT_EQ(es.meta, en.meta);
}

TEST(DemoLocalize, WithoutTextsOrNamesOnlyTheInstitutionWordingChanges) {
  // Catalogues that hold the institution wording and no demo texts.
  test_support::TempDir catalogues;
  test_support::write_file(catalogues / "en.json", R"({"institution": {"school": {"stored": "School"}}})");
  i18n::reset_for_tests(catalogues.path());
  // Puts the usual catalogues back even if a check ends the test early. Declared after the
  // temporary folder, it is destroyed before it, so the catalogues never point at a removed
  // folder.
  struct Restore {
    ~Restore() { i18n::reset_for_tests(); }
  } restore;
  SchoolData data = small_school();
  const SchoolData before = small_school();
  // No catalogue or name list exists for xx. The institution wording still comes out as the text
  // of en.json.
  localize(data, BASIC, "xx");
  SchoolData expected = before;
  // Takes over the one field that may differ, so that the comparison covers the whole rest of the
  // school; the field itself is checked on its own below.
  expected.config.institution_type = data.config.institution_type;
  EXPECT_EQ(data, expected);
  EXPECT_EQ(data.config.institution_type, "School");
}

TEST(DemoLocalize, TextsComeFromTheCataloguesByRule) {
  SchoolData data = small_school();
  localize(data, BASIC, "en");
  EXPECT_EQ(data.config.school_name, "Mini School");
  EXPECT_EQ(data.config.institution_type, "School");
  EXPECT_EQ(data.subjects[0]->name, "Mathematics");
  EXPECT_EQ(data.subjects[1]->name, "Unlisted");
  EXPECT_EQ(data.rooms[0]->name, "Room 4.B") << "the later section on one homeroom names it";
  EXPECT_EQ(data.rooms[1]->name, "Lab") << "a lab homeroom goes by its own key";
  EXPECT_EQ(data.sections[0]->grade_name, "4th Grade");
  EXPECT_EQ(data.sections[2]->grade_name, "Other") << "a grade part without a dot is the whole id";
  std::vector<std::string> labels;
  // The break takes no number: the orders 1, 2, 3, 4 give Period 1, Period 2, Break and then
  // Period 3, not Period 4.
  for (const auto& p : data.ordered_periods()) labels.push_back(p->label);
  EXPECT_EQ(labels, (std::vector<std::string>{"Period 1", "Period 2", "Break", "Period 3"}));
  EXPECT_EQ(data.availability[0]->reason, "Does not work this day");
  EXPECT_EQ(data.availability[1]->reason, "Away");
  EXPECT_EQ(data.lessons[0]->group_1_label, "Group A");
  EXPECT_EQ(data.lessons[0]->group_2_label, "Team 2");
}

// A stored word is recognised in either language and shown in that of the demo; one that is not
// known, such as the last row's, passes through unchanged.
TEST(DemoLocalize, TheShiftIsTheFormsWordInTheDemosLanguage) {
  for (const auto& [stored, language, shown] : std::vector<std::tuple<std::string, std::string, std::string>>{
           {"Matutina", "en", "Morning"}, {"Matutina", "es", "Matutino"}, {"Vespertino", "en", "Afternoon"},
           {"Morning", "es", "Matutino"}, {"Afternoon", "es", "Vespertino"}, {"Jornada única", "en", "Jornada única"}}) {
    SchoolData data = small_school();
    data.config.shift = stored;
    localize(data, BASIC, language);
    EXPECT_EQ(data.config.shift, shown) << stored << " in " << language;
  }
  // Every demo, whichever language its school is built in.
  for (const std::string_view demo : ORDER)
    for (const char* language : {"en", "es"}) {
      const std::string shift = build(demo, language).config.shift;
      // A demo may leave its shift unset, and then there is no word to check.
      if (shift.empty()) continue;
      EXPECT_TRUE(shift == i18n::translate(language, "school.shift.morning") ||
                  shift == i18n::translate(language, "school.shift.afternoon"))
          << demo << " in " << language << ": " << shift;
    }
}

TEST(DemoLocalize, NamesComeFromTheSequenceWithFreshInitials) {
  using nlohmann::ordered_json;
  {
    SchoolData data = small_school();
    // Each new teacher id takes the next pair, moving on in both lists: Amy Bell, then Bea Cole.
    // The third row repeats T1 and uses up no pair.
    rename_people(data, ordered_json{{"given", {"Amy", "Bea"}}, {"family", {"Bell", "Cole", "Dunn"}}});
    EXPECT_EQ(data.teachers[0]->name, "Amy Bell");
    EXPECT_EQ(data.teachers[1]->name, "Bea Cole");
    EXPECT_EQ(data.teachers[2]->name, "Amy Bell 2") << "a repeated id takes its first row's name";
    EXPECT_EQ(data.teachers[2]->abbreviation, "AX") << "and keeps its abbreviation";
    // A third distinct id needs a third pair, which lists of these lengths cannot give; the call
    // must throw rather than hand out a name twice.
    data.teachers.push_back(make(Teacher{"T3", "Cy", "CY"}));
    EXPECT_THROW(rename_people(data, ordered_json{{"given", {"Amy", "Bea"}}, {"family", {"Bell", "Cole", "Dunn"}}}),
                 std::runtime_error)
        << "two given and three family names hold two pairs only";
  }
  {
    // "AB" is held by the second teacher as built: the first takes AB2, the second its own AB.
    SchoolData data = small_school();
    data.teachers = {make(Teacher{"T1", "x", "AX"}), make(Teacher{"T2", "y", "AB"})};
    // Both new names, Al Bo and Abe Bix, shorten to AB, which makes the two teachers compete for
    // one code.
    rename_people(data, ordered_json{{"given", {"Al", "Abe"}}, {"family", {"Bo", "Bix", "Bu"}}});
    EXPECT_EQ(data.teachers[0]->abbreviation, "AB2");
    EXPECT_EQ(data.teachers[1]->abbreviation, "AB");
  }
  // Upper-casing can lengthen a letter: ß becomes SS, so the result has three letters.
  EXPECT_EQ(initials("ßen", "élan", {}), "SSÉ");
  EXPECT_EQ(initials("Al", "Bo", {"AB", "AB2"}), "AB3");
  // Fills AB and AB2 to AB99, so no numbered form is left and the search must end in an error.
  std::set<std::string> all{"AB"};
  for (int n = 2; n <= 99; ++n) all.insert("AB" + std::to_string(n));
  EXPECT_THROW(initials("Al", "Bo", all), std::runtime_error);

  SchoolData unchanged = small_school();
  // An empty object means nothing to rename, while a given list without a family list is an error.
  rename_people(unchanged, ordered_json::object());
  EXPECT_EQ(unchanged, small_school());
  EXPECT_THROW(rename_people(unchanged, ordered_json{{"given", {"A"}}}), std::runtime_error);
}

TEST(DemoLocalize, TheNameFileSetsSubjectsCountryAndFilledSchoolFieldsOfTheRightKind) {
  SchoolData data = small_school();
  // The school fields cover one case each: city is filled and replaced, motto is empty and stays
  // so, school_name gets the wrong type, no_field does not exist, and solver_attempts is unset.
  // The subject GONE matches no row and is passed over.
  rename_people(data, nlohmann::ordered_json::parse(R"({
    "given": ["Amy", "Bo"], "family": ["Bell", "Cole", "Dunn", "Eyre"],
    "subjects": {"MAT_MATH": "MT", "GONE": "GN"},
    "country": "ES",
    "school": {"city": "Newtown", "motto": "Empty stays empty", "school_name": 5, "no_field": "x", "solver_attempts": 3}
  })"));
  EXPECT_EQ(data.subjects[0]->abbreviation, "MT");
  EXPECT_EQ(data.subjects[1]->abbreviation, "UN");
  EXPECT_EQ(data.config.country, "ES");
  EXPECT_EQ(data.config.city, "Newtown");
  EXPECT_EQ(data.config.motto, "");
  EXPECT_EQ(data.config.school_name, "Built School") << "a number for a text field is ignored";
  EXPECT_EQ(data.config.solver_attempts, std::nullopt) << "an unset field stays unset";
}

TEST(DemoLocalize, EveryShippedNameFileGivesEnoughDistinctPairs) {
  const fs::path folder = app_paths::resource_path(std::string(NAMES_FOLDER));
  int files = 0;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const auto list = names(entry.path().stem().string());
    const std::int64_t g = list["given"].size(), f = list["family"].size();
    // Gives the number of pairs before the sequence repeats. For the two given and three family
    // names used above it is 2 * 3 / gcd(15, 3) = 2, which is where that test runs out. Lengths
    // with a common divisor here lose pairs, however long the lists are.
    EXPECT_GE(g * f / std::gcd(1 + 7 * g, f), 130) << entry.path();
    ++files;
  }
  EXPECT_GE(files, 2);
  EXPECT_TRUE(names("xx").is_null());
  // A language that is a path must be refused before any file is opened, unlike an unknown one,
  // which just gives null.
  EXPECT_THROW(names("../en"), std::invalid_argument);
}

TEST(DemoLocalize, ATranslatedDemoCodesItsSubjectsInItsOwnLanguage) {
  for (std::string_view demo : ORDER) {
    const SchoolData es = build(demo, "es");
    const SchoolData en = build(demo, "en");
    std::set<std::string> codes;
    for (const auto& subject : es.subjects) {
      // insert reports false for a code already in the set, so a repeated code is named at the
      // subject that repeats it.
      EXPECT_TRUE(codes.insert(subject->abbreviation).second) << demo << ": " << subject->abbreviation << " twice";
      const auto english = std::find_if(en.subjects.begin(), en.subjects.end(),
                                        [&](const auto& s) { return s->id == subject->id; });
      // Nothing to check where the name is the same in both languages: such a subject may keep its
      // English code.
      if (english == en.subjects.end() || (*english)->name == subject->name) continue;
      // A translated name gets a code that starts as one of its words does ("CL" or "Len" for
      // Comunicación y Lenguaje, never the English "Sp").
      const std::string first = core::text::casefold(core::text::left(subject->abbreviation, 1));
      bool starts_a_word = false;
      // The space put in front lets the first word be found like the others, by the space before
      // it. For Comunicación y Lenguaje the starts tried are c, y and l, so both CL and Len pass.
      // Comparing first.size() bytes keeps an accented first letter whole.
      std::string word_start = " " + core::text::casefold(subject->name);
      for (std::size_t at = 0; (at = word_start.find(' ', at)) != std::string::npos; ++at)
        starts_a_word = starts_a_word || word_start.compare(at + 1, first.size(), first) == 0;
      EXPECT_TRUE(starts_a_word) << demo << ": " << subject->name << " coded " << subject->abbreviation;
    }
  }
  // The English demos keep their codes.
  const SchoolData en = build(BASIC, "en");
  std::vector<std::string> english;
  for (const auto& subject : en.subjects) english.push_back(subject->abbreviation);
  EXPECT_EQ(english, (std::vector<std::string>{"Ma", "Sp", "Sc", "En"}));
}

TEST(DemoFigures, CountsFollowTheirRules) {
  EXPECT_EQ(figures_of(SchoolData{}), Figures{});
  // A school without blocks still shows one second, never zero.
  EXPECT_EQ(Figures{}.seconds(), 1);
  // About a second for the large demo's 2276 blocks, growing faster than the blocks do.
  for (const auto& [classes, seconds] : std::vector<std::pair<int, int>>{{163, 1}, {2276, 1}, {4000, 3}, {10000, 11}}) {
    Figures f;
    // The estimate is read off the number of classes here, with every other figure left at zero.
    f.classes = classes;
    EXPECT_EQ(f.seconds(), seconds) << classes;
  }
  SchoolData data = small_school();
  // Five weekly periods in blocks of two, the case where the division leaves a remainder.
  Lesson doubles{"L2", "4.B", "MAT_MATH", "T2", 5, 2};
  doubles.is_split = true;
  // The second of these lessons has a block length of 0, which must count as 1 and not divide by
  // zero.
  data.lessons = {make(doubles), make(Lesson{"L3", "4.B", "MAT_MATH", "T2", 4, 1}),
                  make(Lesson{"L4", "4.B", "MAT_MATH", "T2", 3, 0})};
  data.availability = {make(Availability{EntityType::TEACHER, "T1", "mon", "*"}),
                       make(Availability{EntityType::TEACHER, "T1", "tue", "*"}),
                       make(Availability{EntityType::TEACHER, "T2", "mon", "P1"}),
                       make(Availability{EntityType::TEACHER, "T2", "*", "*"}),
                       make(Availability{EntityType::TEACHER, "NOBODY", "fri", "*"}),
                       make(Availability{EntityType::SCHOOL, "*", "*", "*"}),
                       make(Availability{EntityType::LEVEL, "primary", "mon", "P1"}),
                       make(Availability{EntityType::ROOM, "LAB", "mon", "*"})};
  // The last two arguments come back unchanged as the errors and warnings; they are not counted
  // from the data.
  const Figures f = figures_of(data, 3, 2);
  EXPECT_EQ(f.teachers, 3) << "every teacher row, as the dashboard counts them: T1 twice";
  EXPECT_EQ(f.subjects, 2);
  EXPECT_EQ(f.sections, 3);
  EXPECT_EQ(f.rooms, 3);
  // L2 gives 5 / 2 = 2 blocks with the odd period dropped, L3 gives 4 and L4, at length 0, gives
  // 3. The periods below still include the dropped one: 5 + 4 + 3 = 12.
  EXPECT_EQ(f.classes, 2 + 4 + 3);
  EXPECT_EQ(f.periods, 12);
  EXPECT_EQ(f.doubles, 2);
  EXPECT_EQ(f.splits, 1);
  // Five of the rows name a teacher, so this is not a count of rows.
  EXPECT_EQ(f.hourly, 2);
  EXPECT_EQ(f.shared_rooms, 1);
  EXPECT_EQ(f.closed, 2);
  EXPECT_EQ(f.errors, 3);
  EXPECT_EQ(f.warnings, 2);
}

TEST(DemoFiles, FiguresAreReadOncePerModificationTimeAndFailuresAreNotKept) {
  test_support::TempDir dir;
  test_support::ScopedEnv data("PELANTRO_DATA_DIR", dir.path().string());
  const fs::path built = built_path(BASIC, "en");
  EXPECT_EQ(built, dir.path() / "demos" / "built" / std::string(app_info::APP_VERSION) / "en" / "demo_1_basic.xlsx");
  const Figures first = figures(BASIC, "en");
  EXPECT_EQ(first.teachers, 4);
  EXPECT_EQ(first.classes, 40);

  // Unreadable bytes under the same modification time: the cache answers without reading.
  const std::string good = test_support::read_file(built);
  const auto stamp = fs::last_write_time(built);
  test_support::write_file(built, "not a workbook");
  // The write above moved the modification time, so it is set back; otherwise the figures would be
  // read anew and fail.
  fs::last_write_time(built, stamp);
  EXPECT_EQ(figures(BASIC, "en"), first);
  // A new time is read again; its failure is not kept.
  fs::last_write_time(built, stamp + std::chrono::seconds(5));
  EXPECT_ANY_THROW(figures(BASIC, "en"));
  test_support::write_file(built, good);
  // The same time as that of the failed reading. Had the failure been kept for this time, the good
  // bytes would not be read.
  fs::last_write_time(built, stamp + std::chrono::seconds(5));
  EXPECT_EQ(figures(BASIC, "en"), first);
}

TEST(DemoFiles, AReaderAskedForEveryDemoReadsThemInTheOrderOffered) {
  test_support::TempDir dir;
  test_support::ScopedEnv data("PELANTRO_DATA_DIR", dir.path().string());
  // Declared outside the block, so the results outlive the reader, which is destroyed before the
  // checks that follow.
  std::vector<FiguresReader::Result> results;
  {
    FiguresReader reader;
    reader.request_all("en");
    // The first demo is asked for again on this thread while the reader is at work: both get the
    // same figures.
    const Figures here = figures(BASIC, "en");
    // A reader that gets stuck ends in a failed check after two minutes instead of a test that
    // never returns.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (results.size() < ORDER.size() && std::chrono::steady_clock::now() < deadline) {
      // One call may hand over none, one or several finished results. They are appended as they
      // come, so the list shows the order in which the demos were read.
      for (auto& result : reader.take()) results.push_back(std::move(result));
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Must stop the test when results are missing, as front() and the indexing below need one for
    // each demo.
    ASSERT_EQ(results.size(), ORDER.size());
    EXPECT_EQ(results.front().figures, here);
  }
  for (std::size_t i = 0; i < ORDER.size(); ++i) {
    EXPECT_EQ(results[i].demo, ORDER[i]);
    EXPECT_EQ(results[i].language, "en");
    ASSERT_TRUE(results[i].figures.has_value()) << results[i].demo << ": " << results[i].error;
    // Once the reader is done, the figures must be known without another reading, and be the same
    // as those handed over.
    EXPECT_EQ(known_figures(ORDER[i], "en"), results[i].figures);
  }
}

TEST(DemoFiles, AWriteThatFailsMidwayLeavesNothingAtTheTarget) {
  test_support::TempDir dir;
  const fs::path target = dir / "built" / "demo_5_errors.xlsx";
  // Makes the write throw partway. The fault stays set until it is replaced, so it is cleared
  // before the later write that has to succeed.
  testing::set_write_fault([] { throw std::runtime_error("disk gone"); });
  EXPECT_THROW(write(ERRORS, "en", target), std::runtime_error);
  testing::set_write_fault({});
  EXPECT_FALSE(fs::exists(target));
  // The folder itself was created by the failed write and remains; is_empty would throw if it did
  // not exist.
  EXPECT_TRUE(fs::is_empty(target.parent_path())) << "no temporary file left";
  EXPECT_THROW(write(BASIC, "../../x", target), std::invalid_argument);
  EXPECT_EQ(write(ERRORS, "en", target), target);
  const auto read = excel_io::load_workbook(target);
  // The teachers of the sample school and the repeated row: the loader must keep both rows of one
  // id, or the demo would lose the fault it is there to show.
  EXPECT_EQ(read.data.teachers.size(), 5u);
  EXPECT_TRUE(fs::is_regular_file(target));
}

}  // namespace demos_test
}  // namespace core::demos
