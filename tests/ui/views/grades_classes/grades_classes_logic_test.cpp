// The grades and classes screen's model: roster figures and cells, new sections, locked slots,
// status checks, the centre's rows and their content, the teacher pick list and the tick edits.
#include "ui/views/grades_classes/grades_classes_logic.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <map>

#include "core/base/text.hpp"
#include "core/base/write_errors.hpp"
#include "core/catalog/bulk_plan.hpp"
#include "core/catalog/catalog_edits.hpp"
#include "core/i18n/i18n.hpp"
#include "core/school/short_names.hpp"
#include "tests/core/base_school.hpp"
#include "tests/core/school_fixtures.hpp"
#include "tests/core/workbook_fixture.hpp"
#include "tests/support/small_disk.hpp"
#include "tests/support/support.hpp"

// A named namespace: the batched build joins test files whose helpers would meet.
namespace grades_classes_logic_test {

namespace gc = ui::views::grades_classes;
namespace cp = core::class_plan;
namespace pl = ui::views::pick_list;
namespace al = ui::views::assign_list;
using core::Level;
using core::make_ref;
using core::Ref;
using core::SchoolData;
using core::Section;
using Strings = std::vector<std::string>;

// Short texts that show their parameters, so a result names the key and the values it was given.
const char* const CATALOGUE = R"({
  "_meta": {"language_name": "English"},
  "format": {"empty": "—"},
  "level": {"primary": "Primary", "lower_secondary": "Lower"},
  "assign": {"separator": "; "},
  "catalog": {"grades_classes": {
    "periods_cell": "{used}/{available}", "new_grade": "New grade", "short_name_hint": "HINT",
    "foot": "{used} of {available}", "center_title": "PLAN", "center_none": "NONE",
    "center_many_one": "PLAN {count}", "center_many_other": "PLAN {count}",
    "check_configured_one": "configured {count}", "check_configured_other": "configured {count}",
    "check_over_one": "over {count}", "check_over_other": "over {count}",
    "check_free_one": "free {count}", "check_free_other": "free {count}"}},
  "classes": {
    "any_teacher": "ANY", "any_teacher_tip": "ANY TIP", "no_teacher": "NOBODY", "no_teacher_option_tip": "NOBODY TIP",
    "not_received_tip": "NOT RECEIVED", "note_whole_one": "{count} with {teacher}",
    "note_whole_other": "{count} with {teacher}", "note_grade": "{grade}: {periods}",
    "several": "SEVERAL", "title": "{subject} in {grade}", "title_many_one": "{subject} in {count} section",
    "title_many_other": "{subject} in {count} sections", "other_separator": "SEP", "other_teachers": "OTHERS",
    "other_teachers_tip": "OTHERS TIP", "remove_title": "REMOVE", "remove_ok": "REMOVE OK",
    "split_remove": "{subject} split in {grade}", "capability_title": "CAN?", "capability_text": "{teacher} lacks {subject}",
    "capability_ok": "GIVE", "split_tip": "{group_1} {subject_1} / {group_2} {subject_2}",
    "no_teacher_tip": "NO TEACHER TIP", "select_row": "SELECT", "mark_to_add": "MARK"}
})";

class GradesClasses : public ::testing::Test {
 protected:
  void SetUp() override {
    test_support::write_file(dir.path() / "en.json", CATALOGUE);
    core::i18n::reset_for_tests(dir.path());
    core::i18n::set_language("en");
  }
  void TearDown() override { core::i18n::reset_for_tests(); }

  test_support::TempDir dir;
};

// Tests on a workbook: the shipped catalogues, which hold the workbook vocabulary.
class GradesClassesBook : public ::testing::Test {
 protected:
  void SetUp() override {
    core::i18n::reset_for_tests();
    core::i18n::set_language("en");
  }
  void TearDown() override { core::i18n::reset_for_tests(); }
};

Ref<Section> section(std::string id, Level level, std::string grade, std::string letter, std::string homeroom = "R1") {
  return make_ref(Section{.id = std::move(id), .level = level, .grade_name = std::move(grade),
                          .section = std::move(letter), .homeroom_id = std::move(homeroom)});
}

Ref<core::Lesson> lesson(std::string id, std::string section_id, std::string subject, std::string teacher,
                         std::int64_t weekly, std::int64_t length = 1) {
  return make_ref(fixtures::lesson(std::move(id), std::move(section_id), std::move(subject), std::move(teacher), weekly,
                                   length));
}

Ref<core::Lesson> split(std::string id, std::string section_id, std::string subject, std::string teacher,
                        std::string aux_subject, std::string aux_teacher, std::int64_t weekly) {
  core::Lesson item = fixtures::lesson(std::move(id), std::move(section_id), std::move(subject), std::move(teacher), weekly);
  item.is_split = true;
  item.group_1_label = "G1";
  item.group_2_label = "G2";
  item.aux_subject_id = std::move(aux_subject);
  item.aux_teacher_id = std::move(aux_teacher);
  return make_ref(std::move(item));
}

// Labels that show the class and the number of its siblings; tips as the class-editing layer gives
// them (a split class, an unsplit class without teacher, else none).
gc::ClassTexts texts() {
  return {[](const cp::SchoolClass& item, const std::vector<cp::SchoolClass>& siblings) {
            return item.subject_id + "#" + std::to_string(item.group) + "/" + std::to_string(siblings.size());
          },
          [](const cp::SchoolClass& item) -> std::string {
            if (item.is_split()) return "SPLIT TIP";
            return item.teacher_id.empty() ? "NO TEACHER TIP" : "";
          }};
}

Strings keys(const std::vector<gc::ClassRow>& rows) {
  Strings out;
  for (const auto& row : rows) out.push_back(row.key);
  return out;
}

// ---- the roster, locked slots and checks --------------------------------------------------------------

// Monday and Tuesday; P1, P2, a break, P3 and a second break for the lower secondary only. A primary
// section has 2 teaching periods a day, a lower secondary one 3.
SchoolData week() {
  SchoolData data;
  data.config.school_days = {"mon", "tue"};
  data.periods = {fixtures::period("P1", 1), fixtures::period("P2", 2), fixtures::period("B1", 3, true),
                  fixtures::period("P3", 4, false, {Level::LOWER_SECONDARY}),
                  fixtures::period("B2", 5, true, {Level::LOWER_SECONDARY})};
  data.rooms = {fixtures::room("R1"), fixtures::room("R2")};
  data.teachers = {fixtures::teacher("T1")};
  return data;
}

TEST_F(GradesClasses, RosterCellsTagsAndChecks) {
  SchoolData data = week();
  Section a = *section("1.A", Level::PRIMARY, "First", "A");
  a.student_count = 0;
  a.short_name = "1A";
  Section b = *section("1.B", Level::PRIMARY, "First", "B", "RX");
  b.homeroom_teacher_id = "";
  Section c = *section("7.A", Level::LOWER_SECONDARY, "Seventh", "A", "R2");
  c.student_count = 30;
  c.homeroom_teacher_id = "T1";
  Section d = *section("7.B", Level::LOWER_SECONDARY, "Seventh", "B", "R2");
  d.homeroom_teacher_id = "TX";
  data.sections = {make_ref(a), make_ref(b), make_ref(c), make_ref(d)};
  // 1.A closed on Monday P1: 3 free slots, 3 planned (not over); 1.B: 4 free, 5 planned (over);
  // 7.A: 6 free, 6 planned; 7.B: nothing planned.
  data.availability = {fixtures::closed(core::EntityType::SECTION, "1.A", "mon", "P1")};
  data.lessons = {lesson("L1", "1.A", "MAT", "T1", 3), lesson("L2", "1.B", "MAT", "T1", 4),
                  lesson("L3", "1.B", "ART", "", 1), lesson("L4", "7.A", "MAT", "T1", 6)};

  const gc::Roster roster = gc::fill_roster(&data);
  EXPECT_EQ(gc::row_cells(roster, a), (Strings{"1A", "Primary", "First", "0", "Room R1", "—", "3/3"}));
  EXPECT_EQ(gc::row_cells(roster, b), (Strings{"", "Primary", "First", "—", "RX", "—", "5/4"}));
  EXPECT_EQ(gc::row_cells(roster, c), (Strings{"", "Lower", "Seventh", "30", "Room R2", "Teacher T1", "6/6"}));
  EXPECT_EQ(gc::row_cells(roster, d), (Strings{"", "Lower", "Seventh", "—", "Room R2", "TX", "0/6"}));
  EXPECT_EQ(gc::row_tags(roster, a), Strings{});
  EXPECT_EQ(gc::row_tags(roster, b), Strings{"warn"});
  EXPECT_EQ(gc::row_tags(roster, c), Strings{});
  EXPECT_EQ(gc::fill_roster(nullptr).slots.size(), 0u);

  // The figures are taken when the checks are made: a later change of the data does not reach them.
  const auto checks = gc::status_checks(data);
  data.lessons.push_back(lesson("L5", "7.A", "ART", "T1", 9));
  data.sections.clear();
  ASSERT_EQ(checks.size(), 3u);
  EXPECT_EQ(checks[0]().text, "configured 4");
  EXPECT_TRUE(checks[0]().ok);
  EXPECT_EQ(checks[1]().text, "over 1");
  EXPECT_FALSE(checks[1]().ok);
  EXPECT_EQ(checks[2]().text, "free 0");
  EXPECT_TRUE(checks[2]().ok);
}

TEST_F(GradesClasses, LockedSlotsAreThePeriodsOfOtherLevels) {
  const SchoolData data = week();
  const auto primary = section("1.A", Level::PRIMARY, "First", "A");
  const auto lower = section("7.A", Level::LOWER_SECONDARY, "Seventh", "A");
  // Breaks included; periods without a level list never locked.
  EXPECT_EQ(gc::locked_slots(data, *primary),
            (std::set<ui::views::catalog::Slot>{{"mon", "P3"}, {"mon", "B2"}, {"tue", "P3"}, {"tue", "B2"}}));
  EXPECT_TRUE(gc::locked_slots(data, *lower).empty());
}

// ---- new sections ----------------------------------------------------------------------------------------

TEST_F(GradesClasses, NextLetter) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> sections;  // (grade name, letter); the last is the template
    const char* expected;
  };
  std::vector<std::pair<std::string, std::string>> every;
  for (char letter : gc::LETTERS) every.emplace_back("Fifth", std::string(1, letter));
  const Case cases[] = {
      {"letter case aside", {{"Fifth", "a"}, {"Fifth", "B"}}, "C"},
      {"all 26 used", every, "A"},
      {"grade names compared exactly", {{"Fifth ", "A"}, {"Fifth ", "B"}, {"Fifth", "C"}}, "A"},
      {"another grade's letters", {{"Sixth", "A"}, {"Fifth", "B"}}, "A"},
  };
  for (const auto& c : cases) {
    SchoolData data;
    int n = 0;
    for (const auto& [grade, letter] : c.sections)
      data.sections.push_back(section("S" + std::to_string(++n), Level::PRIMARY, grade, letter));
    EXPECT_EQ(gc::next_letter(data, data.sections.back().get()), c.expected) << c.name;
  }
  SchoolData data;
  data.sections = {section("S1", Level::PRIMARY, "", "A")};
  EXPECT_EQ(gc::next_letter(data, nullptr), "A");  // no template: nothing in use
}

// A workbook with rooms R1, R2 and the sections given as (id, grade, letter, homeroom).
struct Sections {
  workbook_fixture::Book book;
  core::excel_io::LoadResult result;

  explicit Sections(const std::vector<std::array<const char*, 4>>& rows, bool rooms = true) {
    using workbook_fixture::S;
    if (rooms) {
      book.row("rooms", 2, {{"room_id", S("R1")}, {"name", S("One")}, {"abbreviation", S("R1")}, {"type", S("Standard")}});
      book.row("rooms", 3, {{"room_id", S("R2")}, {"name", S("Two")}, {"abbreviation", S("R2")}, {"type", S("Standard")}});
    }
    std::uint32_t n = 2;
    for (const auto& [id, grade, letter, homeroom] : rows)
      book.row("sections", n++, {{"section_id", S(id)}, {"level", S("Lower secondary")}, {"grade_name", S(grade)},
                                 {"section", S(letter)}, {"homeroom_id", S(homeroom)}});
    result = book.load();
  }
  const Section* shown(std::string_view id) const {
    for (const auto& s : result.data.sections)
      if (s->id == id) return s.get();
    return nullptr;
  }
  std::string generic() const { return core::catalog_edits::suggest_id(result, core::catalog_edits::SECTIONS); }
};

TEST_F(GradesClassesBook, NewSectionIds) {
  const Sections fifth({{"5.A", "Fifth", "A", "R1"}, {"5.B", "Fifth", "B", "R1"}, {"5.C", "Fifth", "C", "R1"},
                        {"5.D", "Fifth", "D", "R1"}, {"QUINTO", "Fifth", "X", "R1"}, {"a.b.C", "Other", "C", "R1"}});
  const auto& data = fifth.result.data;
  EXPECT_EQ(gc::new_id(fifth.result, data, fifth.shown("5.D")), "5.E");
  EXPECT_EQ(gc::new_id(fifth.result, data, fifth.shown("a.b.C")), "a.b.A");  // only the last part replaced
  EXPECT_EQ(gc::new_id(fifth.result, data, fifth.shown("QUINTO")), fifth.generic());
  EXPECT_EQ(gc::new_id(fifth.result, data, nullptr), fifth.generic());

  // "5.e" is taken by a section of another grade: the candidate "5.E" is taken, letter case aside.
  const Sections taken({{"5.A", "Fifth", "A", "R1"}, {"5.B", "Fifth", "B", "R1"}, {"5.C", "Fifth", "C", "R1"},
                        {"5.D", "Fifth", "D", "R1"}, {"5.e", "Other", "A", "R1"}});
  const std::string id = gc::new_id(taken.result, taken.result.data, taken.shown("5.D"));
  EXPECT_EQ(id, taken.generic());
  EXPECT_NE(core::text::casefold(id), "5.e");
}

TEST_F(GradesClassesBook, NewSectionFields) {
  using Fields = core::OrderedMap<std::string, std::string>;
  // No sections: the defaults, the first room, the short name suggested for the new grade's text.
  const Sections none({});
  const std::string grade = core::i18n::t("catalog.grades_classes.new_grade");
  EXPECT_EQ(gc::template_section(&none.result.data, nullptr), nullptr);
  EXPECT_EQ(gc::new_section(none.result.data, nullptr),
            (gc::NewSection{Fields{{"level", "primary"}, {"grade_name", grade}, {"section", "A"}, {"homeroom_id", "R1"},
                                   {"short_name", core::short_names::suggest(grade, "A")}},
                            0}));
  EXPECT_EQ(gc::new_id(none.result, none.result.data, nullptr), none.generic());

  // The template is the section shown, else the sheet's last; a room no section has is the homeroom.
  const Sections some({{"7.A", "Seventh", "A", "R1"}, {"8.A", "Eighth", "A", "R1"}});
  const auto& sections = some.result.data.sections;
  ASSERT_EQ(sections.size(), 2u);
  EXPECT_EQ(gc::template_section(&some.result.data, nullptr), sections.back());
  EXPECT_EQ(gc::template_section(&some.result.data, sections.front()), sections.front());
  EXPECT_EQ(gc::new_section(some.result.data, sections.front().get()),
            (gc::NewSection{Fields{{"level", "lower_secondary"}, {"grade_name", "Seventh"}, {"section", "B"},
                                   {"homeroom_id", "R2"}, {"short_name", core::short_names::suggest("Seventh", "B")}},
                            0}));

  // Every room already a homeroom: the section is still added, sharing one, and the screen says so.
  const Sections full({{"7.A", "Seventh", "A", "R2"}, {"8.A", "Eighth", "A", "R1"}, {"8.B", "Eighth", "B", "R2"}});
  const auto shared = gc::new_section(full.result.data, full.shown("7.A"));
  ASSERT_TRUE(shared);
  EXPECT_EQ(shared->fields.at("homeroom_id"), "R1");
  EXPECT_EQ(shared->fields.at("section"), "B");
  EXPECT_EQ(gc::shared_homeroom_note(full.result.data, *shared),
            core::i18n::tn("catalog.grades_classes.shared_standard_homeroom", 1, {{"room", "One"}}));
  EXPECT_EQ(gc::shared_homeroom_note(some.result.data, *gc::new_section(some.result.data, nullptr)), "");

  // No room at all: no section can be added.
  const Sections roomless({{"7.A", "Seventh", "A", "R1"}}, false);
  EXPECT_EQ(gc::new_section(roomless.result.data, roomless.shown("7.A")), std::nullopt);
}

// The homeroom of a new section by the rooms' kinds and the sections they home already: a free
// ordinary classroom first, else the ordinary classroom homing the fewest; another kind only in a
// school without ordinary classrooms. Homerooms compare with letter case and spacing aside.
TEST(GradesClassesHomeroom, AnOrdinaryClassroomFreeFirstThenTheLeastShared) {
  using core::RoomType;
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, RoomType>> rooms;
    std::vector<const char*> homerooms;  // of the sections there are
    const char* expected;
    std::int64_t sharing;
  };
  const RoomType standard = RoomType::STANDARD, lab = RoomType::LAB, sports = RoomType::SPORTS;
  const std::vector<Case> cases{
      {"a lab listed first is passed over", {{"LAB", lab}, {"R1", standard}}, {}, "R1", 0},
      {"the first free classroom", {{"R1", standard}, {"R2", standard}, {"R3", standard}}, {"R1"}, "R2", 0},
      {"taken in another spelling", {{"R1", standard}, {"R2", standard}}, {" r1 "}, "R2", 0},
      {"all taken: the least shared", {{"R1", standard}, {"R2", standard}}, {"R1", "R2", "R1"}, "R2", 1},
      {"all taken twice: the first", {{"R1", standard}, {"R2", standard}}, {"R2", "R1", "R1", "R2"}, "R1", 2},
      {"a free lab is not taken over a shared classroom", {{"R1", standard}, {"LAB", lab}}, {"R1"}, "R1", 1},
      {"no classroom: a free room of another kind", {{"GYM", sports}, {"LAB", lab}}, {"GYM"}, "LAB", 0},
      {"no classroom, none free", {{"GYM", sports}, {"LAB", lab}}, {"GYM", "LAB", "GYM"}, "LAB", 1},
  };
  for (const Case& c : cases) {
    SchoolData data;
    for (const auto& [id, type] : c.rooms) {
      core::Room room;
      room.id = id;
      room.name = std::string("Room ") + id;
      room.room_type = type;
      data.rooms.push_back(make_ref(room));
    }
    char letter = 'A';
    for (const char* homeroom : c.homerooms) {
      data.sections.push_back(section(std::string("5.") + letter, Level::PRIMARY, "Fifth", std::string(1, letter), homeroom));
      ++letter;
    }
    const auto added = gc::new_section(data, nullptr);
    ASSERT_TRUE(added) << c.name;
    EXPECT_EQ(added->fields.at("homeroom_id"), c.expected) << c.name;
    EXPECT_EQ(added->sharing, c.sharing) << c.name;
    EXPECT_EQ(gc::shared_homeroom_note(data, *added).empty(), c.sharing == 0) << c.name;
    // It says which rooms are all taken: the standard ones where there are any (a lab may home
    // none), every room where there are none.
    if (c.sharing > 0) {
      const bool any_standard =
          std::any_of(c.rooms.begin(), c.rooms.end(), [&](const auto& r) { return r.second == standard; });
      const std::string key =
          any_standard ? "catalog.grades_classes.shared_standard_homeroom" : "catalog.grades_classes.shared_homeroom";
      EXPECT_EQ(gc::shared_homeroom_note(data, *added),
                core::i18n::tn(key, c.sharing, {{"room", std::string("Room ") + c.expected}}))
          << c.name;
    }
  }
}

TEST_F(GradesClasses, OnlyTheShortNameHasATooltip) {
  EXPECT_EQ(gc::field_tooltip({.column = "short_name"}), "HINT");
  EXPECT_EQ(gc::field_tooltip({.column = "grade_name"}), "");
}

// ---- the centre -------------------------------------------------------------------------------------------

SchoolData plan_school() {
  SchoolData data = week();
  data.subjects = {fixtures::subject("MAT"), fixtures::subject("ART"), fixtures::subject("MUS"),
                   fixtures::subject("PE")};
  data.teachers = {fixtures::teacher("T1"), fixtures::teacher("T2")};
  Section a = *section("1.A", Level::PRIMARY, "First", "A");
  a.short_name = "1A";
  data.sections = {make_ref(a), section("1.B", Level::PRIMARY, "First", "B")};
  return data;
}

TEST_F(GradesClasses, OneSectionRowsStandAtTheirSubjectsPlaces) {
  SchoolData data = plan_school();
  // A split MAT class whose second group takes MUS.
  data.lessons = {split("L1", "1.A", "MAT", "T1", "MUS", "T2", 2)};
  const gc::Center shown = gc::center(&data, {"1.A"}, "", texts());
  EXPECT_TRUE(shown.active);
  EXPECT_TRUE(shown.enabled);
  EXPECT_EQ(shown.title, "PLAN");
  EXPECT_EQ(keys(shown.rows), (Strings{"L1/1", "subject:ART", "L1/2", "subject:PE"}));
  EXPECT_EQ(shown.rows[0].label, "MAT#1/1");
  EXPECT_EQ(shown.rows[2].label, "MUS#2/1");
  EXPECT_EQ(shown.rows[1].label, "ART");
  EXPECT_EQ(shown.rows[2].plan_classes.keys(), Strings{"1.A"});
  EXPECT_EQ(shown.states, (std::map<std::string, std::string>{
                              {"L1/1", "on"}, {"subject:ART", "off"}, {"L1/2", "on"}, {"subject:PE", "off"}}));
  EXPECT_EQ(shown.tips, (std::map<std::string, std::string>{{"L1/1", "SPLIT TIP"},
                                                            {"subject:ART", "NOT RECEIVED"},
                                                            {"L1/2", "SPLIT TIP"},
                                                            {"subject:PE", "NOT RECEIVED"}}));
  EXPECT_EQ(shown.notes.at("L1/1"), (al::Note{"2", "2 with Teacher T1"}));
  EXPECT_EQ(shown.notes.at("L1/2"), (al::Note{"2", "2 with Teacher T2"}));
  EXPECT_FALSE(shown.notes.contains("subject:ART"));
  EXPECT_TRUE(shown.warnings.empty());
  // 2 planned of the 4 free slots of a primary section's week.
  EXPECT_EQ(shown.label, "2 of 4");
  EXPECT_EQ(shown.elements[0], (al::Element{"L1/1", "MAT#1/1", "MAT MAT"}));
}

TEST_F(GradesClasses, ClassesWithoutAParticularTeacher) {
  SchoolData data = plan_school();
  data.lessons = {lesson("L1", "1.A", "MAT", "*", 3), lesson("L2", "1.A", "ART", "", 2),
                  lesson("L3", "1.A", "MUS", "TX", 1), lesson("L4", "1.A", "PE", "T1", 1)};
  const gc::Center shown = gc::center(&data, {"1.A"}, "", texts());
  EXPECT_EQ(shown.notes.at("L1"), (al::Note{"3", "3 with ANY"}));
  EXPECT_EQ(shown.notes.at("L2"), (al::Note{"2", "2 with NOBODY"}));
  EXPECT_EQ(shown.notes.at("L3"), (al::Note{"1", "1 with TX"}));  // an unknown teacher is named by its id
  EXPECT_EQ(shown.warnings, (Strings{"L1", "L2"}));
  EXPECT_FALSE(shown.tips.contains("L1"));
  EXPECT_EQ(shown.tips.at("L2"), "NO TEACHER TIP");
  EXPECT_FALSE(shown.tips.contains("L4"));
}

TEST_F(GradesClasses, TheScreensTextsAreTheClassEditors) {
  SchoolData data = plan_school();
  data.lessons = {split("L1", "1.A", "MAT", "T1", "MUS", "T2", 2), lesson("L2", "1.A", "ART", "", 2),
                  lesson("L3", "1.A", "PE", "*", 1)};
  const gc::Center shown = gc::center(&data, {"1.A"}, "", gc::class_texts(data));
  const std::string both = "G1 " + gc::subject_name(data, "MAT") + " / G2 " + gc::subject_name(data, "MUS");
  EXPECT_EQ(shown.tips, (std::map<std::string, std::string>{
                            {"L1/1", both}, {"L1/2", both}, {"L2", "NO TEACHER TIP"}}));
  for (const auto& row : shown.rows)
    if (!row.plan_classes.empty()) {
      EXPECT_EQ(row.label, ui::views::class_editing::class_label(&data, row.plan_classes.begin()->second.front(), 1));
    }
}

TEST_F(GradesClasses, SeveralSectionsOneRowPerSubject) {
  SchoolData data = plan_school();
  data.lessons = {lesson("L1", "1.A", "MAT", "T1", 4), lesson("L2", "1.B", "MAT", "T1", 4),
                  lesson("L3", "1.A", "ART", "T1", 4), lesson("L4", "1.B", "ART", "", 3),
                  lesson("L5", "1.B", "ART", "T2", 2), lesson("L6", "1.B", "MUS", "T2", 2)};
  const gc::Center shown = gc::center(&data, {"1.B", "1.A"}, "", texts());
  EXPECT_EQ(keys(shown.rows), (Strings{"subject:MAT", "subject:ART", "subject:MUS", "subject:PE"}));
  EXPECT_EQ(shown.title, "PLAN 2");
  EXPECT_EQ(shown.label, "");
  EXPECT_EQ(shown.states, (std::map<std::string, std::string>{
                              {"subject:MAT", "on"}, {"subject:ART", "on"}, {"subject:MUS", "mixed"}, {"subject:PE", "off"}}));
  // Selection order; each section's sum of its classes of the subject.
  EXPECT_EQ(shown.notes.at("subject:MAT"), (al::Note{"4", "1.B: 4; 1A: 4"}));
  EXPECT_EQ(shown.notes.at("subject:ART"), (al::Note{"SEVERAL", "1.B: 5; 1A: 4"}));
  EXPECT_EQ(shown.notes.at("subject:MUS"), (al::Note{"2", "1.B: 2"}));
  EXPECT_FALSE(shown.notes.contains("subject:PE"));
  EXPECT_EQ(shown.rows[1].plan_classes.keys(), (Strings{"1.B", "1.A"}));
  EXPECT_EQ(shown.rows[1].plan_classes.at("1.B").size(), 2u);
  EXPECT_EQ(shown.warnings, Strings{"subject:ART"});
  EXPECT_EQ(shown.tips.at("subject:PE"), "NOT RECEIVED");
  EXPECT_FALSE(shown.tips.contains("subject:MUS"));  // one class with a teacher: no tip
}

TEST_F(GradesClasses, SubjectsOnceEachThenUnknownIdsSorted) {
  SchoolData data = plan_school();
  // The subjects sheet names MAT twice: one row, with the first name.
  core::Subject again = *fixtures::subject("MAT");
  again.name = "Maths again";
  data.subjects.push_back(make_ref(again));
  data.lessons = {lesson("L1", "1.A", "Z9", "T1", 1), lesson("L2", "1.B", "A1", "T1", 1),
                  lesson("L3", "1.B", "Z9", "T1", 1), lesson("L4", "1.A", "MAT", "T1", 1)};
  const auto rows = gc::class_rows(data, {"1.A", "1.B"}, texts());
  EXPECT_EQ(keys(rows), (Strings{"subject:MAT", "subject:ART", "subject:MUS", "subject:PE", "subject:A1", "subject:Z9"}));
  EXPECT_EQ(rows[0].label, "MAT");
  EXPECT_EQ(rows[4].label, "A1");
  EXPECT_EQ(gc::search_text(data, "MAT"), "MAT MAT");
  EXPECT_EQ(gc::search_text(data, "A1"), "A1");
  // One section: the unknown ids it uses only.
  EXPECT_EQ(keys(gc::class_rows(data, {"1.A"}, texts())),
            (Strings{"L4", "subject:ART", "subject:MUS", "subject:PE", "L1"}));
  // A row is one line: a break or tab stored in a subject's name reads as a blank, with one
  // section and with several.
  core::Subject art = *data.subjects[1];
  art.name = "Visual\nArts\tand\r\ncraft";
  data.subjects[1] = make_ref(art);
  EXPECT_EQ(gc::class_rows(data, {"1.A", "1.B"}, texts())[1].label, "Visual Arts and craft");
  EXPECT_EQ(gc::class_rows(data, {"1.A"}, texts())[1].label, "Visual Arts and craft");
}

TEST_F(GradesClasses, CentreWithoutSectionsDataOrEditing) {
  SchoolData data = plan_school();
  data.lessons = {lesson("L1", "1.A", "MAT", "", 2)};
  const gc::Center none = gc::center(&data, {}, "", texts());
  EXPECT_FALSE(none.active);
  EXPECT_FALSE(none.enabled);
  EXPECT_EQ(none.reason, "NONE");
  EXPECT_EQ(none.title, "PLAN");
  EXPECT_TRUE(none.rows.empty() && none.elements.empty() && none.states.empty() && none.label.empty());

  const gc::Center closed = gc::center(nullptr, {"1.A"}, "No project", texts());
  EXPECT_FALSE(closed.active);
  EXPECT_EQ(closed.reason, "No project");
  EXPECT_EQ(closed.title, "PLAN");

  // Blocked: everything built, nothing tickable.
  const gc::Center blocked = gc::center(&data, {"1.A"}, "Solving", texts());
  EXPECT_TRUE(blocked.active);
  EXPECT_FALSE(blocked.enabled);
  EXPECT_EQ(blocked.reason, "Solving");
  EXPECT_EQ(blocked.warnings, Strings{"L1"});
}

TEST_F(GradesClasses, DetailTitle) {
  const SchoolData data = plan_school();
  const gc::ClassRow row{"subject:MAT", "Maths", "MAT"};
  EXPECT_EQ(gc::detail_title(data, {"1.A"}, row), "Maths in 1A");
  EXPECT_EQ(gc::detail_title(data, {"1.A", "1.B"}, row), "Maths in 2 sections");
}

// ---- the teacher pick list ----------------------------------------------------------------------------

// Able to teach MAT: "ana" (T5) and "Ana" (T3), by their lists; "Bea" (T2) by a lesson. Not able:
// "Carl" (T4), "Dora" (T6).
SchoolData staff() {
  SchoolData data = plan_school();
  const auto person = [](std::string id, std::string name, std::vector<std::string> subjects) {
    return make_ref(core::Teacher{.id = std::move(id), .name = std::move(name), .abbreviation = "",
                                  .subjects_taught = std::move(subjects)});
  };
  data.teachers = {person("T6", "Dora", {}), person("T5", "ana", {"MAT"}), person("T4", "Carl", {"ART"}),
                   person("T3", "Ana", {"MAT"}), person("T2", "Bea", {})};
  data.lessons = {lesson("L9", "1.B", "MAT", "T2", 1)};
  return data;
}

// "id name load+added", or the bare value and label of an entry that is no teacher's.
Strings shown_options(const gc::Options& options) {
  Strings out;
  for (const auto& o : options) out.push_back(o.value.value_or("(none)") + " " + o.label + (o.state.empty() ? "" : " [" + o.state + "]"));
  return out;
}

cp::SchoolClass target(std::string section_id, std::string teacher, std::int64_t periods) {
  return cp::SchoolClass{.section_id = std::move(section_id), .subject_id = "MAT", .teacher_id = std::move(teacher),
                         .room_id = std::nullopt, .periods = periods};
}

TEST_F(GradesClasses, TeacherOptions) {
  const SchoolData data = staff();
  const gc::Counts loads{{"T2", 1}, {"T4", 7}};
  const gc::TeacherOption option = [](const core::Teacher& t, const gc::Counts& l, std::int64_t added) {
    const std::int64_t* load = l.find(t.id);
    return gc::PickOption{t.id, t.name + " " + std::to_string(load ? *load : 0) + "+" + std::to_string(added)};
  };
  const Strings tail{"* ANY", " NOBODY"};
  const auto list = [&](const std::vector<cp::SchoolClass>& targets, bool others) {
    return shown_options(gc::teacher_options(data, targets, gc::current_teacher(targets), others, loads, option));
  };

  // A held teacher who cannot teach the subject heads the list and is not repeated among the others;
  // a teacher already on some targets gains only the others' periods.
  const std::vector<cp::SchoolClass> held{target("1.A", "T4", 3), target("1.B", "T4", 2)};
  EXPECT_EQ(list(held, true), (Strings{"T4 Carl 7+0", "T3 Ana 0+5", "T5 ana 0+5", "T2 Bea 1+5", "* ANY", " NOBODY",
                                       "__separator__ SEP [separator]", "T6 Dora 0+5"}));
  EXPECT_EQ(list(held, false), (Strings{"T4 Carl 7+0", "T3 Ana 0+5", "T5 ana 0+5", "T2 Bea 1+5", "* ANY", " NOBODY",
                                        "__others__ OTHERS [muted]"}));

  // Different teachers: no current one, nothing inserted at the head.
  const std::vector<cp::SchoolClass> mixed{target("1.A", "T2", 3), target("1.B", "", 2)};
  EXPECT_EQ(gc::current_teacher(mixed), std::nullopt);
  EXPECT_EQ(list(mixed, true), (Strings{"T3 Ana 0+5", "T5 ana 0+5", "T2 Bea 1+2", "* ANY", " NOBODY",
                                        "__separator__ SEP [separator]", "T4 Carl 7+5", "T6 Dora 0+5"}));

  // No teacher, any teacher, an able teacher: no head entry. An unknown teacher heads by its id.
  for (const char* current : {"", "*", "T3"}) {
    const std::vector<cp::SchoolClass> targets{target("1.A", current, 3)};
    EXPECT_EQ(gc::current_teacher(targets), std::optional<std::string>(current));
    EXPECT_EQ(list(targets, false).front(), current == std::string("T3") ? "T3 Ana 0+0" : "T3 Ana 0+3") << current;
  }
  EXPECT_EQ(list({target("1.A", "TX", 3)}, false).front(), "TX TX");
  const auto options = gc::teacher_options(data, {target("1.A", "", 3)}, "", false, loads, option);
  EXPECT_EQ(options[3].tip, "ANY TIP");
  EXPECT_EQ(options[4].tip, "NOBODY TIP");
  EXPECT_EQ(options[5].tip, "OTHERS TIP");

  // Everyone able: the list ends with the no-teacher entry.
  SchoolData able = data;
  able.teachers = {able.teachers[1], able.teachers[3]};
  const auto all = gc::teacher_options(able, {target("1.A", "", 3)}, "", true, loads, option);
  EXPECT_EQ(shown_options(all), (Strings{"T3 Ana 0+3", "T5 ana 0+3", "* ANY", " NOBODY"}));
}

TEST_F(GradesClasses, DetailOfTheFocusedRow) {
  SchoolData data = staff();  // 1.B: MAT with Bea (T2), 1 period
  data.lessons.push_back(lesson("L8", "1.A", "MAT", "T3", 2));
  const Strings both{"1.A", "1.B"};
  const auto rows = gc::class_rows(data, both, texts());
  const gc::Counts loads;
  const auto values = [](const gc::Options& options) {
    Strings out;
    for (const auto& o : options) out.push_back(o.value.value_or("(none)"));
    return out;
  };

  // Nothing to edit: no data, editing blocked, no focused row, a row without classes.
  EXPECT_EQ(gc::detail(nullptr, both, rows, "subject:MAT", "", false, loads).message, "SELECT");
  EXPECT_EQ(gc::detail(&data, both, rows, "subject:MAT", "BLOCKED", false, loads).message, "SELECT");
  EXPECT_EQ(gc::detail(&data, both, rows, std::nullopt, "", false, loads).message, "SELECT");
  EXPECT_EQ(gc::detail(&data, both, rows, "subject:ART", "", false, loads).message, "MARK");

  // Two sections with different teachers: counted title, no one teacher, the able teachers first.
  const auto mixed = gc::detail(&data, both, rows, "subject:MAT", "", false, loads);
  EXPECT_EQ(mixed.message, "");
  EXPECT_EQ(mixed.title, gc::subject_name(data, "MAT") + " in 2 sections");
  EXPECT_EQ(mixed.other_value, std::string(ui::views::class_panel::SEVERAL));
  EXPECT_EQ(mixed.periods, std::nullopt);
  EXPECT_EQ(values(mixed.other), (Strings{"T3", "T5", "T2", "*", "", "__others__"}));
  EXPECT_FALSE(mixed.legend.empty());
  EXPECT_EQ(values(gc::detail(&data, both, rows, "subject:MAT", "", true, loads).other),
            (Strings{"T3", "T5", "T2", "*", "", "__separator__", "T4", "T6"}));

  // One section: its class, titled with the section's label, its teacher chosen.
  const auto one_rows = gc::class_rows(data, {"1.A"}, texts());
  const auto one = gc::detail(&data, {"1.A"}, one_rows, "L8", "", false, loads);
  EXPECT_EQ(one.title, one_rows.front().label + " in 1A");
  EXPECT_EQ(one.other_value, std::optional<std::string>("T3"));
  EXPECT_EQ(one.periods, 2);
}

TEST_F(GradesClasses, CapabilityQuestionOnlyForARealTeacherWhoLacksTheSubject) {
  const SchoolData data = staff();
  EXPECT_FALSE(gc::asks_capability(data, "", "MAT"));
  EXPECT_FALSE(gc::asks_capability(data, "*", "MAT"));  // any teacher: set as no teacher is
  EXPECT_FALSE(gc::asks_capability(data, "T3", "MAT"));
  EXPECT_TRUE(gc::asks_capability(data, "T6", "MAT"));
  EXPECT_TRUE(gc::asks_capability(data, "TX", "MAT"));
  EXPECT_EQ(gc::capability_question(data, "T6", "MAT"), (gc::Question{"CAN?", "Dora lacks MAT", "GIVE"}));
}

// ---- ticks ------------------------------------------------------------------------------------------------

// Subjects MAT and ART; T1 the one teacher able to teach MAT; sections X1..X3 of one grade (X3 with
// a short name); X1 has MAT as 4 singles with T1, X3 a split ART class.
struct Plan {
  workbook_fixture::Book book;
  core::excel_io::LoadResult result;
  const core::excel_aliases::ExcelAliases& aliases = workbook_fixture::aliases();

  Plan() {
    using workbook_fixture::I;
    using workbook_fixture::S;
    book.row("subjects", 2, {{"subject_id", S("MAT")}, {"name", S("Maths")}, {"abbreviation", S("M")}});
    book.row("subjects", 3, {{"subject_id", S("ART")}, {"name", S("Art")}, {"abbreviation", S("A")}});
    book.row("teachers", 2, {{"teacher_id", S("T1")}, {"name", S("One")}, {"abbreviation", S("O")},
                             {"subjects_taught", S("MAT")}});
    book.row("teachers", 3, {{"teacher_id", S("T2")}, {"name", S("Two")}, {"abbreviation", S("TW")}});
    book.row("rooms", 2, {{"room_id", S("R1")}, {"name", S("Room")}, {"abbreviation", S("R1")}, {"type", S("Standard")}});
    for (std::uint32_t i = 0; i < 3; ++i) {
      const std::string id = "X" + std::to_string(i + 1);
      book.row("sections", 2 + i, {{"section_id", S(id.c_str())}, {"level", S("Primary")}, {"grade_name", S("First")},
                                   {"section", S(id.c_str())}, {"homeroom_id", S("R1")}});
    }
    book.row("sections", 4, {{"short_name", S("Third")}});
    book.row("lessons", 2, {{"lesson_id", S("L1")}, {"section_id", S("X1")}, {"subject_id", S("MAT")},
                            {"teacher_id", S("T1")}, {"weekly_periods", I(4)}, {"block_length", I(1)},
                            {"is_split", S("No")}});
    book.row("lessons", 3, {{"lesson_id", S("L2")}, {"section_id", S("X3")}, {"subject_id", S("ART")},
                            {"teacher_id", S("T1")}, {"weekly_periods", I(2)}, {"block_length", I(1)},
                            {"is_split", S("Yes")}, {"aux_teacher_id", S("T2")}});
    result = book.load();
  }
};

TEST_F(GradesClassesBook, TickOnAddsTheSuggestedClassToTheSectionsWithoutIt) {
  Plan plan;
  const auto& data = plan.result.data;
  const Strings grades{"X1", "X2"};
  const auto rows = gc::class_rows(data, grades, texts());
  ASSERT_FALSE(rows.empty());
  ASSERT_EQ(rows[0].key, "subject:MAT");
  cp::Writer writer(plan.result, plan.aliases);
  gc::tick_on(plan.result, plan.aliases, grades, rows[0], writer);
  const auto change = writer.change();
  ASSERT_TRUE(change);
  const auto after = plan.book.load(change->edits);
  const auto added = cp::of_grade(after.data, "X2");
  ASSERT_EQ(added.size(), 1u);
  EXPECT_EQ(added[0].subject_id, "MAT");
  EXPECT_EQ(added[0].periods, 4);  // as X1 has it
  EXPECT_EQ(added[0].teacher_id, "T1");
  EXPECT_EQ(added[0].room_id, std::nullopt);
  EXPECT_EQ(cp::of_grade(after.data, "X1"), cp::of_grade(data, "X1"));
  EXPECT_EQ(after.data.lessons.size(), data.lessons.size() + 1);

  // Every section has it: nothing to write.
  cp::Writer nothing(plan.result, plan.aliases);
  gc::tick_on(plan.result, plan.aliases, {"X1"}, gc::class_rows(data, {"X1"}, texts())[0], nothing);
  EXPECT_EQ(nothing.change(), std::nullopt);

  // With one section, the focus goes to the first class row of the subject.
  const auto refreshed = gc::class_rows(after.data, {"X2"}, texts());
  EXPECT_EQ(gc::focus_after_tick(refreshed, "subject:MAT", 1, true), added[0].key());
  EXPECT_EQ(gc::focus_after_tick(refreshed, "subject:MAT", 1, false), std::nullopt);
  EXPECT_EQ(gc::focus_after_tick(refreshed, "subject:MAT", 2, true), std::nullopt);
  EXPECT_EQ(gc::focus_after_tick(refreshed, added[0].key(), 1, true), std::nullopt);
  EXPECT_EQ(gc::focus_after_tick(refreshed, "subject:ART", 1, true), std::nullopt);
}

TEST_F(GradesClassesBook, TickOffRemovesEveryClassAskingForASplitOne) {
  Plan plan;
  const auto& data = plan.result.data;
  const Strings grades{"X1", "X3"};
  const auto rows = gc::class_rows(data, grades, texts());
  ASSERT_EQ(keys(rows), (Strings{"subject:MAT", "subject:ART"}));

  const auto plain = gc::tick_off_items(rows[0]);
  EXPECT_EQ(plain.size(), 1u);
  EXPECT_EQ(gc::split_question(data, rows[0], plain), std::nullopt);

  // The ART row holds both groups of X3's split class; the question names the section's label.
  const auto items = gc::tick_off_items(rows[1]);
  ASSERT_EQ(items.size(), 2u);
  const auto question = gc::split_question(data, rows[1], items);
  ASSERT_TRUE(question);
  EXPECT_EQ(question->title, core::i18n::t("classes.remove_title"));
  EXPECT_EQ(question->ok, core::i18n::t("classes.remove_ok"));
  EXPECT_EQ(question->text, core::i18n::t("classes.split_remove", {{"subject", "Art"}, {"grade", "Third"}}));
  EXPECT_EQ(question->text.find("X3"), std::string::npos);
  cp::Writer writer(plan.result, plan.aliases);
  gc::tick_off(plan.result, plan.aliases, items, writer);
  const auto after = plan.book.load(writer.change()->edits);
  EXPECT_TRUE(cp::of_grade(after.data, "X3").empty());
  EXPECT_EQ(cp::of_grade(after.data, "X1").size(), 1u);
}

// ---- the class plan paste and its example workbook ---------------------------------------------------

std::vector<std::string> shipped_languages() {
  std::vector<std::string> out;
  for (const auto& [code, name] : core::i18n::available_languages()) out.push_back(code);
  std::sort(out.begin(), out.end());
  return out;
}

std::string tsv(const std::vector<Strings>& rows) {
  std::string out;
  for (const auto& row : rows) {
    for (std::size_t i = 0; i < row.size(); ++i) out += (i ? "\t" : "") + row[i];
    out += "\r\n";
  }
  return out;
}

// A heading in any shipped language, by a column's field name or by one of its further heading
// keys, names that column; so the example workbook's heading row, pasted back, maps all six.
TEST_F(GradesClassesBook, PlanHeadingsOfEveryShippedLanguageNameTheirColumns) {
  const Strings languages = shipped_languages();
  ASSERT_GE(languages.size(), 2u);
  std::vector<std::optional<std::string>> all;
  for (const auto column : core::bulk::columns(core::bulk::PLAN)) all.emplace_back(std::string(column));
  for (const std::string& language : languages) {
    const auto example = core::bulk_plan::example_rows(language);
    const auto paste = gc::plan_paste(tsv(example), workbook_fixture::aliases(), languages);
    ASSERT_TRUE(paste) << language;
    EXPECT_TRUE(paste->header) << language;
    EXPECT_EQ(paste->columns, all) << language;
    EXPECT_EQ(paste->rows, example) << language;
    const struct {
      const char* key;
      const char* column;
    } further[] = {{"catalog.column.short_name", "plan_grade"}, {"catalog.column.grade_name", "plan_grade"},
                   {"catalog.column.section_id", "plan_grade"}, {"classes.periods", "plan_periods"},
                   {"classes.form", "plan_form"},               {"catalog.column.teacher", "plan_teacher"}};
    for (const auto& f : further) {
      const std::string heading = core::i18n::translate(language, f.key);
      const auto found = gc::plan_paste(
          tsv({{core::i18n::translate(language, "catalog.field.plan_subject"), heading}, {"Maths", "x"}}),
          workbook_fixture::aliases(), languages);
      ASSERT_TRUE(found);
      EXPECT_TRUE(found->header) << language << " " << f.key;
      EXPECT_EQ(found->columns, (std::vector<std::optional<std::string>>{"plan_subject", f.column}))
          << language << " " << f.key << " " << heading;
    }
  }
}

// guess_columns takes the first column a heading names: two columns sharing a heading text, in
// any language, would map the second one wrong.
TEST_F(GradesClassesBook, NoPlanHeadingTextBelongsToTwoColumns) {
  const core::bulk::ShownNames shown = gc::plan_shown_names(shipped_languages());
  std::map<std::string, std::string> owner;
  for (const auto& [column, texts] : shown) {
    ASSERT_FALSE(texts.empty()) << column;
    for (const std::string& text : texts) {
      EXPECT_EQ(text.find('['), std::string::npos) << column << ": a missing key " << text;
      const auto [it, fresh] = owner.emplace(core::bulk::fold(text), column);
      EXPECT_TRUE(fresh || it->second == column) << '"' << text << "\" heads " << it->second << " and " << column;
    }
  }
}

TEST_F(GradesClassesBook, PlanPasteKeepsOneDataRowMoreThanTheCheckLooksAt) {
  core::bulk::Rows head = {core::bulk_plan::example_rows("en")[0]};
  base_school::Book book;
  base_school::fill(book);
  const core::excel_io::LoadResult result = book.load();
  const struct {
    std::size_t data;
    bool header;
    std::size_t kept;
    bool truncated;
  } cases[] = {
      {3, false, 3, false},        {500, false, 500, false}, {501, false, 501, true},
      {5000, false, 501, true},    {500, true, 501, false},  {501, true, 502, true},
      {5000, true, 502, true},
  };
  for (const auto& c : cases) {
    core::bulk::Rows rows = c.header ? head : core::bulk::Rows{};
    for (std::size_t i = 0; i < c.data; ++i) rows.push_back({"3rd C", "Science", std::to_string(i % 3 + 1)});
    const auto paste = gc::plan_paste(tsv(rows), workbook_fixture::aliases(), {"en"});
    ASSERT_TRUE(paste);
    EXPECT_EQ(paste->header, c.header) << c.data;
    EXPECT_EQ(paste->rows.size(), c.kept) << c.data << " " << c.header;
    const core::bulk::Check found = core::bulk_plan::check(result, paste->rows, paste->columns, paste->header);
    EXPECT_EQ(found.truncated, c.truncated) << c.data << " " << c.header;
    EXPECT_EQ(found.rows.size(), std::min<std::size_t>(c.data, core::bulk::MAX_ROWS)) << c.data;
  }
  EXPECT_FALSE(gc::plan_paste(" \t\r\n\t\n", workbook_fixture::aliases(), {"en"}));
  EXPECT_FALSE(gc::plan_paste("", workbook_fixture::aliases(), {"en"}));
}

TEST_F(GradesClassesBook, PlanToastCountsTheNewClassesAndWarnsOfSkippedRows) {
  const struct {
    int added, repeated, error;
    const char* text;
    const char* level;
  } cases[] = {
      {7, 2, 1, "7 classes added; 3 rows skipped", "WARN"},
      {1, 0, 0, "1 class added", "OK"},
      {4, 0, 1, "4 classes added; 1 row skipped", "WARN"},
  };
  for (const auto& c : cases) {
    core::bulk::Check found;
    for (int i = 0; i < c.added; ++i) found.rows.push_back({.status = std::string(core::bulk::NEW)});
    for (int i = 0; i < c.repeated; ++i) found.rows.push_back({.status = std::string(core::bulk::REPEATED)});
    for (int i = 0; i < c.error; ++i) found.rows.push_back({.status = std::string(core::bulk::ERROR)});
    EXPECT_EQ(gc::plan_toast(found), (ui::views::catalog_rows::Toast{c.text, c.level})) << c.text;
  }
}

namespace fs = std::filesystem;

Strings folder_names(const fs::path& folder) {
  Strings out;
  for (const auto& entry : fs::directory_iterator(folder)) out.push_back(entry.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

// The example workbook goes through a temporary file beside the target: a failed write leaves
// the folder as it was and says why in words the user reads.
TEST_F(GradesClassesBook, AFailedExampleWriteLeavesNothingBehindAndSaysWhy) {
  test_support::TempDir dir;
  fs::create_directories(dir / "taken.xlsx");
  test_support::write_file(dir / "keep.txt", "x");
  try {
    core::bulk_plan::write_example(dir / "taken.xlsx", "en");
    FAIL() << "a folder was replaced by the example";
  } catch (const std::exception& e) {
    EXPECT_EQ(gc::write_failure(e), std::make_error_code(std::errc::is_a_directory).message());
  }
  EXPECT_EQ(folder_names(dir.path()), (Strings{"keep.txt", "taken.xlsx"}));
  EXPECT_TRUE(fs::is_directory(dir / "taken.xlsx"));

  test_support::SmallDisk disk(dir / "small", 64 * 1024);
  if (!disk.mounted()) GTEST_SKIP() << disk.why();
  disk.fill();
  const fs::path target = dir / "small" / "plan.xlsx";
  try {
    core::bulk_plan::write_example(target, "en");
    FAIL() << "the example was written on a full disk";
  } catch (const std::exception& e) {
    EXPECT_EQ(gc::write_failure(e),
              core::i18n::t("error.write.disk_full",
                            {{"file", "plan.xlsx"}, {"folder", core::write_errors::shown_folder(dir / "small").string()}}));
  }
  EXPECT_EQ(folder_names(dir / "small"), (Strings{"filler.bin"}));
}

}  // namespace grades_classes_logic_test
