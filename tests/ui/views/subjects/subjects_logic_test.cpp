// The subjects screen's model: the centre pane of teachers and their classes with the demand line,
// the level that fits, the week cells and the picks on them, the detail's decision and the routing
// of ticks and picks, the roster and its checks, the abbreviation preview, and the colours of
// recolouring and of a new subject.
#include "ui/views/subjects/subjects_logic.hpp"

#include <gtest/gtest.h>

#include <cctype>

#include "core/i18n/i18n.hpp"
#include "core/school/subject_colors.hpp"
#include "tests/core/school_fixtures.hpp"
#include "tests/support/support.hpp"

// A named namespace: the batched build joins test files whose helpers would meet.
namespace subjects_logic_test {

namespace sv = ui::views::subjects;
namespace cp = core::class_plan;
namespace al = ui::views::assign_list;
namespace ag = ui::widgets::availability_grid;
using core::make_ref;
using core::Ref;
using core::SchoolData;
using Strings = std::vector<std::string>;

// Texts that name their key and show their parameters.
const char* const CATALOGUE = R"json({
  "_meta": {"language_name": "English"},
  "assign": {"separator": ", ", "joined": "{first} & {last}"},
  "cognitive_load": {"high": "HIGH", "normal": "NORMAL"},
  "catalog": {"subjects": {
    "center_title": "TITLE", "center_none": "NONE",
    "cannot_teach_tip": "catalog.subjects.cannot_teach_tip", "no_classes_whole": "WHOLE",
    "mark_to_teach": "MARK", "demand_none": "catalog.subjects.demand_none",
    "demand_one": "catalog.subjects.demand_one {count}/{weekly}", "demand_other": "catalog.subjects.demand_other {count}/{weekly}",
    "demand_periods_one": "{count}p", "demand_periods_other": "{count}ps",
    "demand_short_one": "short {count}/{periods}", "demand_short_other": "short {count}/{periods}",
    "demand_grades_one": "g{count}", "demand_grades_other": "g{count}",
    "without_one": "catalog.subjects.without_one {count}", "without_other": "catalog.subjects.without_other {count}",
    "without_short_one": "-{count}", "without_short_other": "-{count}",
    "demand_tip": "EXPLAIN", "without_tip": "missing in {grades}",
    "week_grades_one": "catalog.subjects.week_grades_one {count}", "week_grades_other": "catalog.subjects.week_grades_other {count}",
    "week_grades_short_one": "catalog.subjects.week_grades_short_one {count}",
    "week_grades_short_other": "catalog.subjects.week_grades_short_other {count}",
    "check_count_one": "subject {count}", "check_count_other": "subjects {count}",
    "check_unused_one": "unused {count}", "check_unused_other": "unused {count}",
    "new_name": "NEW", "new_abbreviation": "NW"}},
  "classes": {
    "any_teacher": "ANY", "no_teacher": "NOBODY", "no_classes": "classes.no_classes",
    "note_teacher_one": "{count} in {grade}", "note_teacher_other": "{count} in {grade}", "qualified": "classes.qualified {subject} ({detail})",
    "singles_one": "{count} single", "singles_other": "{count} singles",
    "doubles_count_one": "{count} double", "doubles_count_other": "{count} doubles",
    "mixed_text": "{doubles} + {singles}", "split_tip": "{group_1}/{group_2} {subject_1}|{subject_2}",
    "no_teacher_tip": "NO TEACHER TIP", "select_row": "SELECT", "several_classes": "SEVERAL {grade}",
    "title": "{subject} in {grade}"}
})json";

// Fixture that swaps the program's texts for CATALOGUE, so the expected strings show which key was
// used and with which parameters, whatever the real wording is. The file is written before the
// language is chosen, and TearDown puts the usual texts back while the directory still exists.
class Subjects : public ::testing::Test {
 protected:
  void SetUp() override {
    test_support::write_file(dir.path() / "en.json", CATALOGUE);
    core::i18n::reset_for_tests(dir.path());
    core::i18n::set_language("en");
  }
  void TearDown() override { core::i18n::reset_for_tests(); }

  test_support::TempDir dir;
};

Ref<core::Teacher> teacher(std::string id, std::string name, std::vector<std::string> taught = {}) {
  // The id is copied, not moved, because the abbreviation is built from it right after: T4 gets
  // "abT4".
  return make_ref(core::Teacher{.id = id, .name = std::move(name), .abbreviation = "ab" + id,
                                .subjects_taught = std::move(taught)});
}

Ref<core::Lesson> lesson(std::string id, std::string section, std::string subject, std::string teacher,
                         std::int64_t weekly, std::int64_t length = 1) {
  return make_ref(fixtures::lesson(std::move(id), std::move(section), std::move(subject), std::move(teacher), weekly,
                                   length));
}

Ref<core::Section> section(std::string id) {
  core::Section s{.id = id, .level = core::Level::PRIMARY, .grade_name = "", .section = "", .homeroom_id = ""};
  // The short name differs from the id, 1A becoming "s1A", so an expected text shows whether a
  // name or a bare id was printed.
  s.short_name = "s" + id;
  return make_ref(std::move(s));
}

// Sections listed 2A, 1A, 1B, 2B, 3A. Subject M: "ana" (T1) in 1A; "Ana" (T2) with two classes in
// 2A; "Zoe" (T4) as group 2 of a split in 1A; a class without teacher in 1B and one of any teacher
// in 2B. "Carla" (T5) declares M without a class; "Bruno" (T3) cannot teach it.
SchoolData school() {
  SchoolData data;
  // Deliberately out of alphabetical order, so that following the section list can be told from
  // sorting by name.
  for (const char* id : {"2A", "1A", "1B", "2B", "3A"}) data.sections.push_back(section(id));
  data.subjects = {make_ref(core::Subject{.id = "M", .name = "Maths", .abbreviation = "MA", .color_hex = "#112233"}),
                   make_ref(core::Subject{.id = "P", .name = "Physics", .abbreviation = "PH"})};
  data.teachers = {teacher("T1", "ana"), teacher("T2", "Ana"), teacher("T3", "Bruno", {"P"}), teacher("T4", "Zoe"),
                   teacher("T5", "Carla", {"M"})};
  // Group 1 is Physics with T3 and group 2 is Maths with T4, so the one lesson serves both
  // subjects. It stays a plain value until its split fields are set, then goes into a Ref.
  core::Lesson split = fixtures::lesson("L5", "1A", "P", "T3", 2);
  split.is_split = true;
  split.aux_subject_id = "M";
  split.aux_teacher_id = "T4";
  split.group_2_label = "Lab";
  data.lessons = {lesson("L1", "1A", "M", "T1", 4), lesson("L3", "2A", "M", "T2", 2), lesson("L4", "2A", "M", "T2", 3),
                  make_ref(split), lesson("L6", "1B", "M", "", 3), lesson("L7", "2B", "M", "*", 2)};
  return data;
}

Strings keys(const std::vector<sv::ClassRow>& rows) {
  Strings out;
  for (const auto& row : rows) out.push_back(row.key);
  return out;
}

core::entity_week::Occupant occupant(std::string lesson, std::string section, std::string teacher, int group = 0,
                                     int length = 1) {
  // Group 0 stands for the whole class, any other number for one half of a split. The period ids
  // are the same whichever cell the occupant is put into; a length of 2 gives two of them.
  core::entity_week::Occupant o;
  o.lesson_id = std::move(lesson);
  o.section_id = std::move(section);
  o.teacher_id = std::move(teacher);
  o.group = group;
  o.is_split = group != 0;
  o.period_ids = length == 2 ? Strings{"P1", "P2"} : Strings{"P1"};
  return o;
}

// ---- the centre -----------------------------------------------------------------------------------------

TEST_F(Subjects, CentreListsTeacherlessClassesThenTeachersThenIdleAndUnableOnes) {
  const SchoolData data = school();
  // The periods come from the roster, as the demand line prints them beside the number of grades;
  // tests that pass an empty map see 0 there.
  const sv::Center c = sv::center(&data, {"M"}, "", sv::fill_roster(&data).periods);
  ASSERT_TRUE(c.active);
  EXPECT_TRUE(c.enabled);
  EXPECT_EQ(c.title, "TITLE");
  // Within the teachers "ana" (T1) stands before "Ana" (T2), where a plain byte sort would put the
  // capital first. L5 appears as "L5/2", since its first group belongs to Physics.
  EXPECT_EQ(keys(c.rows), (Strings{"L6", "L7", "L1", "L3", "L4", "L5/2", "teacher:T5", "teacher:T3"}));
  Strings labels;
  for (const auto& row : c.rows) labels.push_back(row.label);
  // A bare name is enough for a teacher with one class. Ana's two classes in 2A need their lesson
  // counts to tell them apart, and Zoe's half of a split takes its group label.
  EXPECT_EQ(labels, (Strings{"NOBODY", "ANY", "ana", "classes.qualified Ana (2 singles)",
                             "classes.qualified Ana (3 singles)", "classes.qualified Zoe (Lab)", "Carla", "Bruno"}));
  for (const auto& key : Strings{"L6", "L7", "L1", "L3", "L4", "L5/2", "teacher:T5"}) EXPECT_EQ(c.states.at(key), al::ON) << key;
  EXPECT_EQ(c.states.at("teacher:T3"), al::OFF);
  // Carla is ticked because she declares the subject, but quiet because no class of hers stands
  // behind the tick.
  EXPECT_EQ(c.quiet, Strings{"teacher:T5"});
  EXPECT_EQ(c.notes.at("teacher:T5"), (al::Note{"classes.no_classes", "WHOLE"}));
  // The number is how many classes the teacher has in that grade: L3 and L4 make 2 for Ana in 2A.
  EXPECT_EQ(c.notes.at("L3"), (al::Note{"s2A", "2 in s2A"}));
  EXPECT_EQ(c.tips.at("teacher:T3"), "catalog.subjects.cannot_teach_tip");
  EXPECT_EQ(c.tips.at("L6"), "NO TEACHER TIP");
  // The fixture names only the second group, so the first shows as "G1" beside "Lab".
  EXPECT_EQ(c.tips.at("L5/2"), "G1/Lab Physics|Maths");
  EXPECT_FALSE(c.tips.contains("L1"));
  // A class of any teacher, L7, is warned about and listed like L6, although the demand line below
  // counts only L6.
  EXPECT_EQ(c.warnings, (Strings{"L6", "L7"}));
  EXPECT_EQ(c.without, (Strings{"L6", "L7"}));
  EXPECT_EQ(c.row_teacher.at("L6"), "");
  EXPECT_EQ(c.row_teacher.at("L7"), "*");
  EXPECT_EQ(c.row_teacher.at("teacher:T3"), "T3");
  // A class row is found by its teacher's abbreviation, id and grade; a teacher row by the first two.
  EXPECT_EQ(c.elements[2].search, "abT1 T1 s1A");
  EXPECT_EQ(c.elements[7].search, "abT3 T3");
  // Row 5 is "L5/2". Its classes are filed under T4, who teaches that half, not under T3, who has
  // the lesson's first group.
  EXPECT_EQ(c.rows[5].plan_classes.keys(), Strings{"T4"});

  // Grades 1A, 2A, 1B, 2B; 16 periods; only 1B's class counts as without teacher ("*" does not).
  ASSERT_EQ(c.demand_texts.size(), 3u);
  // The levels run from the fullest wording to the shortest, and the last drops the periods. The
  // 16 is 4 + 2 + 3 + 2 + 3 + 2 over L1, L3, L4, L5, L6 and L7.
  EXPECT_EQ(c.demand_texts[0],
            (sv::DemandLevel{"catalog.subjects.demand_other 4/16ps", "catalog.subjects.without_one 1"}));
  EXPECT_EQ(c.demand_texts[1], (sv::DemandLevel{"short 4/16", "-1"}));
  EXPECT_EQ(c.demand_texts[2], (sv::DemandLevel{"g4", "-1"}));
  // Both L6 and L7 are passed in, but the tip leaves out the "*" class by itself.
  EXPECT_EQ(sv::without_tip(&data, {"M"}, c.without), "missing in s1B");
}

TEST_F(Subjects, CentreWithoutSubjectOrClassesAndWithBlockedEditing) {
  SchoolData data = school();
  const sv::Center none = sv::center(&data, {}, "", {});
  EXPECT_FALSE(none.active);
  EXPECT_FALSE(none.enabled);
  EXPECT_EQ(none.reason, "NONE");
  EXPECT_TRUE(none.rows.empty());
  // One blank level, not an empty list, so that code choosing a level still has one to take.
  EXPECT_EQ(none.demand_texts, (std::vector<sv::DemandLevel>{{}}));
  EXPECT_FALSE(sv::center(nullptr, {"M"}, "", {}).active);

  // A teacher id that names no teacher: no row, yet its grade counts.
  data.lessons.push_back(lesson("L8", "3A", "M", "T9", 1));
  const sv::Center stray = sv::center(&data, {"M"}, "", {});
  EXPECT_EQ(stray.rows.size(), 8u);
  // 3A joins the four grades to make 5; the periods read 0 because no roster figures were passed.
  EXPECT_EQ(stray.demand_texts[0].first, "catalog.subjects.demand_other 5/0ps");

  const sv::Center blocked = sv::center(&data, {"M"}, "BUSY", {});
  // Blocking leaves the pane active and passes the caller's reason through; it just takes away the
  // editing.
  EXPECT_TRUE(blocked.active);
  EXPECT_FALSE(blocked.enabled);
  EXPECT_EQ(blocked.reason, "BUSY");

  // P has only the split's first group: Bruno's class; the others are idle (none declares P) or
  // unable; only the "*" class is teacherless: no count, no tooltip, yet it is in `without`.
  data.lessons = {data.lessons[3], lesson("L9", "1B", "M", "*", 2)};
  const sv::Center p = sv::center(&data, {"P"}, "", {});
  EXPECT_EQ(p.demand_texts[0].first, "catalog.subjects.demand_one 1/0ps");
  EXPECT_EQ(p.demand_texts[0].second, "");
  const sv::Center m = sv::center(&data, {"M"}, "", {});
  // Maths now has Zoe's half of L5 and the "*" class L9. The key is kept in the list while the
  // count and the tip stay blank.
  EXPECT_EQ(m.without, Strings{"L9"});
  EXPECT_EQ(m.demand_texts[0].second, "");
  EXPECT_EQ(sv::without_tip(&data, {"M"}, m.without), "");

  data.lessons.clear();
  const sv::Center unused = sv::center(&data, {"M"}, "", {});
  EXPECT_EQ(unused.demand_texts, (std::vector<sv::DemandLevel>{{"catalog.subjects.demand_none", ""}}));
  // With no classes left, Carla leads because she declares the subject; the teachers who cannot
  // teach it follow by name: ana, Ana, Bruno, Zoe.
  EXPECT_EQ(keys(unused.rows), (Strings{"teacher:T5", "teacher:T1", "teacher:T2", "teacher:T3", "teacher:T4"}));
  EXPECT_EQ(unused.quiet, Strings{"teacher:T5"});
}

TEST_F(Subjects, WithoutTipNamesEachSectionOnceInSectionOrder) {
  SchoolData data = school();
  // No second subject is set, so group 2 counts as the lesson's own subject and both halves turn
  // up under Maths.
  core::Lesson both = fixtures::lesson("L10", "2A", "M", "", 2);
  both.is_split = true;  // both groups without teacher
  data.lessons = {lesson("L11", "3A", "M", "", 1), make_ref(both), lesson("L12", "1A", "M", "", 1)};
  const sv::Center c = sv::center(&data, {"M"}, "", {});
  // The rows follow the section list 2A, 1A, 3A, not the order of the lessons, which begin with
  // 3A.
  EXPECT_EQ(c.without, (Strings{"L10/1", "L10/2", "L12", "L11"}));
  EXPECT_EQ(sv::without_tip(&data, {"M"}, c.without), "missing in s2A, s1A & s3A");
  // Four classes lack a teacher but they sit in three sections, and it is the sections that are
  // counted.
  EXPECT_EQ(c.demand_texts[0].second, "catalog.subjects.without_other 3");
}

TEST_F(Subjects, ChoosesTheFullestLevelThatFits) {
  const std::vector<sv::DemandLevel> levels{{"abcdef", "gh"}, {"abcd", "e"}, {"ab", "c"}};
  // One pixel per character makes the widths easy to add up: both texts of a level count, giving
  // 8, 5 and 3.
  const auto one_px = [](std::string_view text) { return static_cast<int>(text.size()); };
  struct Case {
    int room;
    std::size_t level;
  };
  // A level fits when its width equals the room, as at 8, and 7 drops to the next. With less room
  // than the last level needs, even a negative amount, the last is still chosen.
  for (const Case& c : {Case{20, 0}, Case{8, 0}, Case{7, 1}, Case{5, 1}, Case{4, 2}, Case{3, 2}, Case{2, 2}, Case{-5, 2}})
    EXPECT_EQ(sv::choose_level(levels, c.room, one_px), c.level) << c.room;
  // The room is the width less the reserve and the title; an unlaid header shows the fullest level.
  EXPECT_EQ(sv::fit_level(levels, 1, 40, 10, one_px), 0u);
  // 57 - 40 - 10 leaves 7 and the 8-wide level misses by one; at 58 it fits exactly.
  EXPECT_EQ(sv::fit_level(levels, 57, 40, 10, one_px), 1u);
  EXPECT_EQ(sv::fit_level(levels, 58, 40, 10, one_px), 0u);
  EXPECT_EQ(sv::demand_tip(levels), "abcdefgh\nEXPLAIN");
  // With a blank level there is no first line, so the line break goes too.
  EXPECT_EQ(sv::demand_tip({{}}), "EXPLAIN");
}

// ---- the week grid --------------------------------------------------------------------------------------

TEST_F(Subjects, WeekCellsCountGradesNameTheOneTeacherAndKeepOnlyReadableColours) {
  SchoolData data = school();
  // Gives "g1A" where the section's own short name is "s1A", which proves that the cells use the
  // function passed in.
  const auto grade = [](const std::string& id) { return "g" + id; };
  sv::Week week;
  week[{"mon", "P1"}] = {occupant("L1", "1A", "T1"), occupant("L3", "2A", "T2", 0, 2)};
  week[{"mon", "P3"}] = {occupant("L5", "1A", "T4", 2)};
  week[{"tue", "P1"}] = {occupant("L7", "2B", "*")};
  week[{"tue", "P2"}] = {occupant("L5", "1A", "T3", 1), occupant("L5", "1A", "T4", 2)};
  const ag::Cells cells = sv::week_cells(&data, "M", week, false, grade);
  ASSERT_EQ(cells.size(), 4u);
  const ag::GridCell& both = cells.at({"mon", "P1"});
  // With its short form for a cell too narrow for it.
  EXPECT_EQ(both.parts, (std::vector<ag::CellPart>{{"catalog.subjects.week_grades_other 2", "", "#112233",
                                                   "catalog.subjects.week_grades_short_other 2"}}));
  // The longest lesson in the cell decides: L1 covers one period and L3 two.
  EXPECT_EQ(both.span, 2);
  EXPECT_FALSE(both.split);
  const ag::GridCell& group = cells.at({"mon", "P3"});
  // With a single grade the cell names it instead of counting, and adds the teacher's
  // abbreviation, since just one teacher is there.
  EXPECT_EQ(group.parts, (std::vector<ag::CellPart>{{"g1A", "abT4", "#112233"}}));
  EXPECT_TRUE(group.split);
  EXPECT_EQ(cells.at({"tue", "P1"}).parts.front().secondary, "");  // "*" names no teacher
  EXPECT_EQ(cells.at({"tue", "P2"}).parts.front().secondary, "");  // two teachers
  // The flag switches from the abbreviation "abT4" to the teacher's full name.
  EXPECT_EQ(sv::week_cells(&data, "M", week, true, grade).at({"mon", "P3"}).parts.front().secondary, "Zoe");

  // A malformed colour draws as none.
  data.subjects[0] = make_ref(core::Subject{.id = "M", .name = "Maths", .abbreviation = "MA", .color_hex = "red"});
  // The part is still drawn without its colour; a malformed value costs the cell nothing else.
  EXPECT_EQ(sv::week_cells(&data, "M", week, false, grade).at({"mon", "P3"}).parts.front().color, std::nullopt);
}

TEST_F(Subjects, PicksStepThroughTheRowsMeetingInACellAndTheFocusedClassGlows) {
  const SchoolData data = school();
  const sv::Center c = sv::center(&data, {"M"}, "", {});
  sv::Week week;
  week[{"mon", "P1"}] = {occupant("L1", "1A", "T1"), occupant("L3", "2A", "T2")};
  week[{"mon", "P2"}] = {occupant("L1", "1A", "T1")};
  week[{"tue", "P1"}] = {occupant("L5", "1A", "T3", 1), occupant("L5", "1A", "T4", 2)};
  // L99 is in the week but has no row in the centre, so a pick on this cell has nothing to land
  // on.
  week[{"wed", "P1"}] = {occupant("L99", "1A", "T1")};

  std::optional<std::string> focused;
  Strings picked;
  for (int i = 0; i < 3; ++i) {
    // Each answer is fed back as the focus for the next pick, as repeated clicks on one cell would
    // do. After L3, the last in the cell, it wraps round to L1.
    focused = sv::next_pick(c.rows, week, {"mon", "P1"}, focused);
    picked.push_back(focused.value_or("none"));
  }
  EXPECT_EQ(picked, (Strings{"L1", "L3", "L1"}));
  // A focused row that is not in the cell gives no place to step on from, so the pick starts at
  // the cell's first class.
  EXPECT_EQ(sv::next_pick(c.rows, week, {"mon", "P1"}, "teacher:T5"), "L1");
  // The first group belongs to P: only the second group's row is found.
  EXPECT_EQ(sv::next_pick(c.rows, week, {"tue", "P1"}, std::nullopt), "L5/2");
  EXPECT_EQ(sv::next_pick(c.rows, week, {"wed", "P1"}, std::nullopt), std::nullopt);
  EXPECT_EQ(sv::next_pick(c.rows, week, {"fri", "P1"}, std::nullopt), std::nullopt);

  const cp::SchoolClass t1 = c.rows[2].plan_classes.at("T1").front();
  const ag::Highlight glow = sv::highlight(week, sv::Targets(std::vector{t1}));
  EXPECT_EQ(glow.keys(), (std::vector<ag::Slot>{{"mon", "P1"}, {"mon", "P2"}}));
  // The numbers are positions within the cell: 0 is L1, while L3 at position 1 stays dark.
  EXPECT_EQ(glow.at({"mon", "P1"}), std::set<int>{0});
  const cp::SchoolClass group = c.rows[5].plan_classes.at("T4").front();
  // L5 has both halves in this slot and the target is the second, Zoe's.
  EXPECT_EQ(sv::highlight(week, sv::Targets(std::vector{group})).keys(), (std::vector<ag::Slot>{{"tue", "P1"}}));
  // Targets holds either a message or classes. A message lights nothing, and neither does more
  // than one class.
  EXPECT_TRUE(sv::highlight(week, sv::Targets(std::string("SELECT"))).empty());
  EXPECT_TRUE(sv::highlight(week, sv::Targets(std::vector{t1, group})).empty());
}

// ---- the detail, ticks and picks ------------------------------------------------------------------------

TEST_F(Subjects, DetailDependsOnTheFocusedRow) {
  using Kind = sv::DetailPlan::Kind;
  const SchoolData data = school();
  const sv::Center c = sv::center(&data, {"M"}, "", {});
  const auto plan = [&](std::optional<std::string> key, std::string_view tick = al::ON, bool blocked = false,
                        const SchoolData* d = nullptr, Strings ids = {"M"}) {
    // A null d stands for the school above, so the case of no data at all cannot go through this
    // helper and calls plan_detail directly.
    return sv::plan_detail(d ? d : &data, blocked, ids, c.rows, key, c.row_teacher, tick);
  };
  EXPECT_EQ(plan(std::nullopt).message, "SELECT");
  // Blocked editing, no subject and no data each outweigh a focused row and give the same message
  // as no focus.
  EXPECT_EQ(plan("L1", al::ON, true).message, "SELECT");
  EXPECT_EQ(plan("L1", al::ON, false, &data, {}).message, "SELECT");
  EXPECT_EQ(sv::plan_detail(nullptr, false, {"M"}, c.rows, "L1", c.row_teacher, al::ON).message, "SELECT");
  // An unticked teacher is first asked to be marked; once ticked, a teacher without classes gets
  // the grade chooser, as Carla does next.
  EXPECT_EQ(plan("teacher:T3", al::OFF).message, "MARK");

  const sv::DetailPlan chooser = plan("teacher:T5");
  EXPECT_EQ(chooser.kind, Kind::GradeChooser);
  EXPECT_EQ(chooser.title, "Carla");
  EXPECT_EQ(chooser.teacher, "T5");
  EXPECT_EQ(chooser.subject, "M");

  const sv::DetailPlan teachers = plan("L6");
  EXPECT_EQ(teachers.kind, Kind::Teachers);
  // The title joins the row's label with its grade, so a qualified label such as Zoe's is carried
  // over whole.
  EXPECT_EQ(teachers.title, "NOBODY in s1B");
  ASSERT_EQ(teachers.targets.size(), 1u);
  EXPECT_EQ(teachers.targets.front().key(), "L6");

  // A class of any teacher has a teacher: it moves between grades.
  EXPECT_EQ(plan("L7").kind, Kind::Grades);
  const sv::DetailPlan grades = plan("L5/2");
  EXPECT_EQ(grades.kind, Kind::Grades);
  EXPECT_EQ(grades.teacher, "T4");
  EXPECT_EQ(grades.title, "classes.qualified Zoe (Lab) in s1A");
}

TEST_F(Subjects, TicksAndPicksGoWhereTheRowSays) {
  using CA = sv::CheckRoute::Action;
  using OA = sv::OtherRoute::Action;
  const SchoolData data = school();
  const sv::Center c = sv::center(&data, {"M"}, "", {});
  const Strings ids{"M"};

  // A class with no teacher has nobody to take the subject from, so unticking it leads to the row
  // instead of changing data.
  EXPECT_EQ(sv::route_check(ids, false, {{"L6", false}}, c.row_teacher), (sv::CheckRoute{.action = CA::Focus, .key = "L6"}));
  // "*" counts as a teacher here, so the untick is applied like any other.
  EXPECT_EQ(sv::route_check(ids, false, {{"L7", false}}, c.row_teacher),
            (sv::CheckRoute{.action = CA::ApplyCenter, .subject = "M", .teacher = "*", .ticked = false}));
  EXPECT_EQ(sv::route_check(ids, false, {{"teacher:T3", true}}, c.row_teacher),
            (sv::CheckRoute{.action = CA::ApplyCenter, .subject = "M", .teacher = "T3", .ticked = true}));
  EXPECT_EQ(sv::route_check(ids, true, {{"teacher:T3", true}}, c.row_teacher).action, CA::Nothing);
  EXPECT_EQ(sv::route_check({}, false, {{"teacher:T3", true}}, c.row_teacher).action, CA::Nothing);

  const auto route = [&](std::optional<std::string> key, std::optional<std::string> value, bool blocked = false) {
    return sv::route_other(c.rows, key, c.row_teacher, value, blocked);
  };
  // The separator is an entry of the list but no real choice: the detail is drawn afresh and no
  // edit follows.
  EXPECT_EQ(route("L1", "__separator__").action, OA::RefreshDetail);
  EXPECT_EQ(route(std::nullopt, "2B").action, OA::Nothing);
  EXPECT_EQ(route("L1", std::nullopt).action, OA::Nothing);
  EXPECT_EQ(route("L1", "2B", true).action, OA::Nothing);
  EXPECT_EQ(route("L1", "1A").action, OA::Nothing);  // its own grade

  const sv::OtherRoute give = route("L6", "T5");
  // What the picked value means depends on the row: a teacher id when the class has no teacher, a
  // section id otherwise.
  EXPECT_EQ(give.action, OA::GiveTeacher);
  EXPECT_EQ(give.item->key(), "L6");
  EXPECT_EQ(give.value, "T5");
  // An empty string is a value and is acted on, unlike the nullopt above, which means that nothing
  // was picked.
  EXPECT_EQ(route("L6", "").action, OA::GiveTeacher);  // no teacher chosen is a choice too

  const sv::OtherRoute move = route("L1", "2B");
  EXPECT_EQ(move.action, OA::Move);
  EXPECT_EQ(move.item->key(), "L1");
  EXPECT_EQ(move.value, "2B");
  EXPECT_EQ(move.teacher, "T1");
  EXPECT_EQ(route("L7", "3A").action, OA::Move);

  // An idle teacher's row has no class to move, so the route carries no item and names the subject
  // and teacher for a new class.
  EXPECT_EQ(route("teacher:T5", "3A"), (sv::OtherRoute{.action = OA::Give, .value = "3A", .teacher = "T5", .subject = "M"}));
}

// ---- the roster and its checks ------------------------------------------------------------------------

TEST_F(Subjects, RosterCellsAndChecks) {
  SchoolData data = school();
  data.rooms = {make_ref(core::Room{.id = "LAB", .name = "Laboratory", .abbreviation = "LB"})};
  data.subjects.push_back(make_ref(core::Subject{.id = "A", .name = "Art", .abbreviation = "AR",
                                                 .cognitive_load = core::CognitiveLoad::HIGH, .required_room_id = "LAB"}));
  // Its room id matches no room in the data; the roster then shows the id itself, where Art shows
  // its room's name.
  data.subjects.push_back(make_ref(core::Subject{.id = "C", .name = "Chem", .abbreviation = "", .required_room_id = "GONE"}));
  data.subjects.push_back(make_ref(core::Subject{.id = "E", .name = "Extra", .abbreviation = ""}));
  core::Lesson shared = fixtures::lesson("L20", "3A", "E", "T3", 2);
  shared.is_split = true;
  shared.aux_subject_id = "E";  // both groups the same subject: counted once
  core::Lesson other = fixtures::lesson("L21", "3A", "P", "T3", 1);
  other.is_split = true;
  other.aux_subject_id = "C";  // only as a second group's subject
  data.lessons.push_back(make_ref(shared));
  data.lessons.push_back(make_ref(other));

  const sv::Roster roster = sv::fill_roster(&data);
  // The cells are id, abbreviation, load, room and weekly periods.
  EXPECT_EQ(sv::row_cells(roster, *data.subjects[0]), (Strings{"M", "MA", "NORMAL", "", "16"}));
  EXPECT_EQ(sv::row_cells(roster, *data.subjects[2]), (Strings{"A", "AR", "HIGH", "Laboratory", "0"}));
  // The 1 comes from L21, where Chem is the second group's subject, so the periods do include
  // second groups.
  EXPECT_EQ(sv::row_cells(roster, *data.subjects[3]), (Strings{"C", "", "NORMAL", "GONE", "1"}));
  // L20 names Extra for both halves, yet its 2 periods are not doubled to 4.
  EXPECT_EQ(sv::row_cells(roster, *data.subjects[4]), (Strings{"E", "", "NORMAL", "", "2"}));
  // Two periods from L5 and one from L21.
  EXPECT_EQ(sv::row_cells(roster, *data.subjects[1])[4], "3");  // P: the split L5 and L21
  EXPECT_TRUE(sv::fill_roster(nullptr).periods.empty());

  // A and C have no lesson of their own; the checks keep their figures and render on each call.
  const auto checks = sv::status_checks(data);
  // The subjects are emptied after the checks were made, and the counts below still read 5 and 2,
  // so the checks do not look back at the data.
  data.subjects.clear();
  ASSERT_EQ(checks.size(), 2u);
  EXPECT_EQ(checks[0]().text, "subjects 5");
  EXPECT_TRUE(checks[0]().ok);
  // Chem is unused here in spite of the 1 period in its roster cell: this check looks at a
  // lesson's own subject, not the second group's.
  EXPECT_EQ(checks[1]().text, "unused 2");
  EXPECT_FALSE(checks[1]().ok);
  const auto empty = sv::status_checks(data);
  // No subject at all is nothing to tick.
  EXPECT_EQ(empty[0]().text, "subjects 0");
  EXPECT_FALSE(empty[0]().ok);
  EXPECT_EQ(empty[1]().text, "unused 0");
  // Zero unused subjects would pass by number alone; without any subject the check still stays
  // open.
  EXPECT_FALSE(empty[1]().ok);
}

TEST(SubjectsPreview, AbbreviationPreviewIsTheFirstThreeCharactersAfterBlanks) {
  struct Case {
    const char* typed;
    const char* preview;
  };
  // Characters are counted, not bytes, so the two-byte í and Á take one place. A no-break space
  // counts as a blank, blanks at the end are dropped too, and one between letters is kept and uses
  // a place.
  for (const Case& c : {Case{"  Quím", "Quí"}, Case{"\u00a0Ab ", "Ab"}, Case{"M", "M"}, Case{"   ", ""}, Case{"", ""},
                        Case{"ÁÉÍÓ", "ÁÉÍ"}, Case{"a b c", "a b"}})
    EXPECT_EQ(sv::abbreviation_preview(c.typed), c.preview) << c.typed;
}

// ---- colours --------------------------------------------------------------------------------------------

TEST(SubjectsColors, OnlySevenCharacterHexColoursAreColours) {
  struct Case {
    std::optional<std::string> text;
    bool valid;
  };
  for (const Case& c : {Case{"#1A2b3C", true}, Case{"#FFFFFF", true}, Case{"red", false}, Case{"#12345", false},
                        Case{"#1234567", false}, Case{"112233", false}, Case{"#12345G", false}, Case{"", false},
                        Case{std::nullopt, false}})
    EXPECT_EQ(sv::valid_color(c.text).has_value(), c.valid) << c.text.value_or("(none)");
  EXPECT_EQ(sv::palette_of("soft"), "soft");
  // A palette name that is not known falls back to "normal".
  EXPECT_EQ(sv::palette_of("pink"), "normal");
}

// Squared distance between two colours over red, green and blue; staying with squares avoids a
// root. From #000000 to #030400 it is 9 + 16 = 25. Both texts must be readable colours, as the
// parsed values are used directly.
int distance_squared(const std::string& a, const std::string& b) {
  const auto x = core::subject_colors::rgb(a), y = core::subject_colors::rgb(b);
  int sum = 0;
  for (int i = 0; i < 3; ++i) sum += ((*x)[i] - (*y)[i]) * ((*x)[i] - (*y)[i]);
  return sum;
}

TEST_F(Subjects, RecolouringKeepsClearOfTakenColoursAndNewSubjectsWorkBesideABadCell) {
  namespace sc = ui::views::subject_colors;
  SchoolData data;
  const std::string first = core::subject_colors::color("soft", 0);
  std::string lower = first;
  // The cast matters because tolower is undefined for negative values, which a plain char may
  // hold.
  for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  data.subjects = {make_ref(core::Subject{.id = "S1", .name = "b", .abbreviation = "", .color_hex = lower}),
                   make_ref(core::Subject{.id = "S2", .name = "a", .abbreviation = ""}),
                   make_ref(core::Subject{.id = "S3", .name = "c", .abbreviation = "", .color_hex = "red"}),
                   make_ref(core::Subject{.id = "S4", .name = "A", .abbreviation = "", .color_hex = ""})};
  // A missing colour, a malformed one and an empty one all count as bare; just S1 has a usable
  // colour.
  EXPECT_EQ(sv::bare_count(data), 3);

  const auto bare = sv::recolor_colors(data, {"soft", std::string(sc::ONLY_BARE), 0});
  // Name order, ties by id: S2 "a", S4 "A", S3 "c"; none near the taken one, lower case or not.
  EXPECT_EQ(bare.keys(), (Strings{"S2", "S4", "S3"}));
  for (const auto& [id, color] : bare) {
    EXPECT_TRUE(sv::valid_color(color)) << id;
    // 18 is the smallest distance allowed, compared as 324 because the helper returns squares.
    EXPECT_GE(distance_squared(color, first), 18 * 18) << id;
  }
  const auto all = sv::recolor_colors(data, {"soft", std::string(sc::ALL), 1});
  EXPECT_EQ(all.keys(), (Strings{"S2", "S4", "S1", "S3"}));
  // When every subject is recoloured, the colour S1 had is no longer taken, so the first subject
  // by name simply gets the first colour of variant 1.
  EXPECT_EQ(all.at("S2"), core::subject_colors::color("soft", 0, 1));

  const auto fields = sv::new_fields(data, "soft");
  EXPECT_EQ(fields.keys(), (Strings{"name", "abbreviation", "color_hex"}));
  EXPECT_EQ(fields.at("name"), "NEW");
  EXPECT_EQ(fields.at("abbreviation"), "NW");
  EXPECT_TRUE(sv::valid_color(fields.at("color_hex")));
  // A new subject keeps the same distance from colours in use, and the malformed "red" of S3 does
  // not get in the way.
  EXPECT_GE(distance_squared(fields.at("color_hex"), first), 18 * 18);

  SchoolData coloured;
  coloured.subjects = {make_ref(core::Subject{.id = "S1", .name = "x", .abbreviation = "", .color_hex = "#ABCDEF"})};
  // Nothing is bare, so there is nothing to write; the result is empty rather than a repeat of the
  // present colours.
  EXPECT_TRUE(sv::recolor_colors(coloured, {"normal", std::string(sc::ONLY_BARE), 0}).empty());
  // With no colours taken, the palette's first one is used as it is.
  EXPECT_EQ(sv::new_fields(SchoolData{}, "vivid").at("color_hex"), core::subject_colors::color("vivid", 0));
}

TEST(SubjectColorsDialog, PreviewRectanglesStandInTheirCells) {
  namespace sc = ui::views::subject_colors;
  const auto rects = sc::swatch_rects("gray", 3, 22, 17);
  ASSERT_EQ(rects.size(), 10u);
  EXPECT_EQ(rects[0], (sc::SwatchRect{1, 1, 20, 17, core::subject_colors::swatch("gray", 10, 3)[0]}));
  // Cell i of width 22 starts at 22 * i, and its rectangle runs from 1 to 20 inside it: cell 9
  // starts at 198, giving 199 to 218.
  EXPECT_EQ(rects[9], (sc::SwatchRect{199, 1, 218, 17, core::subject_colors::swatch("gray", 10, 3)[9]}));
  EXPECT_EQ(sc::ColorChoice{}, (sc::ColorChoice{"normal", "bare", 0}));
}

}  // namespace subjects_logic_test
