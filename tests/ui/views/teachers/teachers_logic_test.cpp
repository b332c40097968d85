// The teachers screen's model: roster cells, tags and colours, form hints, the reassignment warning,
// the status checks, the centre's rows for one and for several teachers, the detail's decision, and
// where ticks, remove-all and opened rows lead.
#include "ui/views/teachers/teachers_logic.hpp"

#include <gtest/gtest.h>

#include "core/i18n/i18n.hpp"
#include "core/school/teacher_colors.hpp"
#include "core/workbook/excel_io.hpp"
#include "tests/core/school_fixtures.hpp"
#include "tests/support/support.hpp"
#include "ui/look/palette.hpp"

// A named namespace: the batched build joins test files whose helpers would meet.
namespace teachers_logic_test {

namespace tm = ui::views::teachers;
namespace cp = core::class_plan;
namespace al = ui::views::assign_list;
namespace ce = ui::views::class_editing;
using core::make_ref;
using core::Ref;
using core::SchoolData;
using core::Teacher;
using Strings = std::vector<std::string>;

// Short texts that show their parameters, so a result names the key and the values it was given.
const char* const CATALOGUE = R"JSON({
  "_meta": {"language_name": "English"},
  "format": {"empty": "-"},
  "assign": {"separator": ", ", "joined": "{first} and {last}"},
  "constraints": {"limits": {"gaps_note": "GAPS"}},
  "catalog": {
    "delete": {"warn_teacher_clash_one": "{name} clashes once", "warn_teacher_clash_other": "{name} clashes {count}",
               "warn_teacher_load_one": "{name} load {count} of {contract}",
               "warn_teacher_load_other": "{name} load {count} of {contract}"},
    "teachers": {
      "load_unset": "{assigned} {empty}", "load_pending_one": "{assigned}/{contract} pending {count}",
      "load_pending_other": "{assigned}/{contract} pending {count}", "load_extra_one": "{assigned}/{contract} extra {count}",
      "load_extra_other": "{assigned}/{contract} extra {count}", "load_cell": "{assigned}/{contract}",
      "assigned_hint_one": "assigned {count}", "assigned_hint_other": "assigned {count}", "global_hint": "global {value}", "no_limit_hint": "NO LIMIT",
      "new_name": "NEW NAME", "new_abbreviation": "NN",
      "check_balanced_one": "balanced {balanced} of {count}", "check_balanced_other": "balanced {balanced} of {count}", "check_idle_one": "idle {count}", "check_idle_other": "idle {count}",
      "center_title": "TITLE", "center_many_one": "MANY {count}", "center_many_other": "MANY {count}",
      "center_none": "NONE", "center_many_detail": "MANY DETAIL",
      "foot": "{assigned} of {contract}", "foot_free_one": "{count} free one", "foot_free_other": "{count} free",
      "sections_short_one": "{count} section", "sections_short_other": "{count} sections",
      "sections_whole": "in {sections}",
      "leave_class_one": "{teacher} leaves {subject} in {grade} ({count})",
      "leave_class_other": "{teacher} leaves {subject} in {grade} ({count})", "without_placed": "{text} / {placed}"}},
  "classes": {
    "note_teacher_one": "{count} in {grade}", "note_teacher_other": "{count} in {grade}", "no_classes": "NO CLASSES", "no_classes_whole": "NO CLASSES WHOLE",
    "cannot_teach_tip": "CANNOT", "mark_to_teach": "MARK", "select_row": "SELECT", "title": "{subject} in {grade}",
    "split_tip": "{group_1}:{subject_1} {group_2}:{subject_2}", "no_teacher_tip": "NO TEACHER",
    "several_classes": "SEVERAL {grade}", "qualified": "{subject} ({detail})",
    "singles_one": "{count} single", "singles_other": "{count} singles",
    "doubles_count_one": "{count} double", "doubles_count_other": "{count} doubles",
    "pair": "{label} with {pair}", "paired_with": "{subject} {group}"}
})JSON";

class Teachers : public ::testing::Test {
 protected:
  void SetUp() override {
    test_support::write_file(dir.path() / "en.json", CATALOGUE);
    core::i18n::reset_for_tests(dir.path());
    core::i18n::set_language("en");
  }
  void TearDown() override { core::i18n::reset_for_tests(); }

  test_support::TempDir dir;
};

Ref<Teacher> teacher(std::string id, std::optional<std::int64_t> contract = std::nullopt,
                     std::vector<std::string> subjects = {}) {
  return make_ref(Teacher{.id = id, .name = "N" + id, .abbreviation = id, .contract_hours = contract,
                          .subjects_taught = std::move(subjects)});
}

Ref<core::Lesson> lesson(std::string id, std::string section, std::string subject, std::string teacher_id,
                         std::int64_t weekly) {
  return make_ref(fixtures::lesson(std::move(id), std::move(section), std::move(subject), std::move(teacher_id), weekly));
}

Ref<core::Lesson> split(std::string id, std::string section, std::string subject, std::string teacher_id,
                        std::string aux_subject, std::string aux_teacher, std::int64_t weekly) {
  core::Lesson item = fixtures::lesson(std::move(id), std::move(section), std::move(subject), std::move(teacher_id), weekly);
  item.is_split = true;
  item.aux_subject_id = std::move(aux_subject);
  item.aux_teacher_id = std::move(aux_teacher);
  return make_ref(std::move(item));
}

Strings keys(const std::vector<tm::ClassRow>& rows) {
  Strings out;
  for (const auto& row : rows) out.push_back(row.key);
  return out;
}

// ---- the roster ----------------------------------------------------------------------------------------

TEST_F(Teachers, LoadCellTagAndContractHintFollowTheBalance) {
  struct Case {
    std::optional<std::int64_t> contract;
    std::int64_t planned;  // 0: no lesson at all
    const char* text;
    bool warn;
  };
  const Case cases[] = {
      {std::nullopt, 12, "12 -", false},
      {20, 18, "18/20 pending 2", true},
      {20, 23, "23/20 extra 3", true},
      {20, 22, "22/20 extra 2", true},
      {0, 0, "0/0", false},
      {5, 0, "0/5 pending 5", true},
      {std::nullopt, 0, "0 -", false},
  };
  for (const Case& c : cases) {
    SchoolData data;
    data.teachers = {teacher("T", c.contract)};
    if (c.planned > 0) data.lessons = {lesson("L1", "S", "M", "T", c.planned)};
    const tm::Roster roster = tm::fill_roster(&data);
    const Teacher& t = *data.teachers.front();
    EXPECT_EQ(tm::row_cells(roster, t), (Strings{"T", "T", c.text})) << c.text;
    EXPECT_EQ(tm::unbalanced(roster.load, t), c.warn) << c.text;
    EXPECT_EQ(tm::row_tags(roster, t), c.warn ? Strings{"warn"} : Strings{}) << c.text;
    const auto hint = tm::field_hint({.column = "contract_hours"}, &data, &t, roster.load);
    const auto& tokens = ui::palette::TOKENS;
    EXPECT_EQ(hint, std::make_pair("assigned " + std::to_string(c.planned), c.warn ? tokens.warning : tokens.text_muted))
        << c.text;
  }
}

TEST_F(Teachers, LimitHintsShowTheSchoolWideLimitsAndTheGapTooltips) {
  SchoolData data;
  data.meta.global_max_periods_day = 7;
  data.meta.global_max_gaps_day = 2;
  const auto own = teacher("A");
  Teacher bare = *own;
  Teacher limited = *own;
  limited.max_consecutive = 3;
  limited.max_periods_day = 4;
  const auto hint = [&](const char* column, const Teacher* t) {
    return tm::field_hint({.column = column, .kind = "integer"}, &data, t, {}).first;
  };
  EXPECT_EQ(hint("max_consecutive_gaps", &bare), "NO LIMIT");
  data.meta.global_max_consecutive_gaps = 2;
  EXPECT_EQ(hint("max_consecutive_gaps", &bare), "global 2");
  EXPECT_EQ(hint("max_consecutive", &limited), "");
  EXPECT_EQ(hint("max_consecutive", &bare), "NO LIMIT");
  // The global limits show whatever the teacher's own value is.
  EXPECT_EQ(hint("max_periods_day", &limited), "global 7");
  EXPECT_EQ(hint("max_gaps_day", &bare), "global 2");
  EXPECT_EQ(hint("name", &bare), "");
  // No teacher shown, or no data: every hint empty and muted.
  EXPECT_EQ(tm::field_hint({.column = "contract_hours"}, &data, nullptr, {}),
            std::make_pair(std::string(), ui::palette::TOKENS.text_muted));
  EXPECT_EQ(tm::field_hint({.column = "max_consecutive"}, nullptr, &bare, {}).first, "");

  EXPECT_EQ(tm::field_tooltip({.column = "max_gaps_day"}), "GAPS");
  EXPECT_EQ(tm::field_tooltip({.column = "max_consecutive_gaps"}), "GAPS");
  EXPECT_EQ(tm::field_tooltip({.column = "max_consecutive"}), "");
  EXPECT_EQ(tm::new_fields(), (core::OrderedMap<std::string, std::string>{{"name", "NEW NAME"}, {"abbreviation", "NN"}}));
}

TEST_F(Teachers, DefaultColoursCountPositionsFromTheFirstTeacherOfAnId) {
  std::vector<Ref<Teacher>> list;
  for (int i = 0; i < 17; ++i) list.push_back(teacher("T" + std::to_string(i)));
  const std::string first(core::teacher_colors::PALETTE[0]);
  EXPECT_EQ(tm::default_color(list, "T16"), first);
  EXPECT_EQ(tm::default_color(list, "T1"), std::string(core::teacher_colors::PALETTE[1]));
  EXPECT_EQ(tm::default_color(list, "nobody"), first);

  // A repeated id: the avatar colour and the inspector's default both come from the first one.
  list.push_back(teacher("T3"));
  Teacher coloured = *teacher("T5");
  coloured.color_hex = "#123456";
  list[5] = make_ref(coloured);
  const auto colors = tm::colors(list);
  EXPECT_EQ(colors.size(), 17u);
  EXPECT_EQ(colors.at("T3"), tm::default_color(list, "T3"));
  EXPECT_EQ(colors.at("T3"), std::string(core::teacher_colors::PALETTE[3]));
  EXPECT_EQ(colors.at("T5"), "#123456");

  struct Case {
    const char* abbreviation;
    const char* letters;
  };
  for (const Case& c : {Case{"ABCDE", "ABC"}, Case{"ÁÉÍÓÚ", "ÁÉÍ"}, Case{"Jo", "Jo"}, Case{"", ""}})
    EXPECT_EQ(tm::avatar_letters(c.abbreviation), c.letters) << c.abbreviation;
  tm::Roster roster{.colors = colors};
  EXPECT_EQ(tm::avatar_color(roster, "T5"), "#123456");
  EXPECT_EQ(tm::avatar_color(roster, "nobody"), std::nullopt);
}

// ---- the reassignment warning and the checks ------------------------------------------------------------

// Old teacher A teaches L1 in three slots (Monday, Tuesday and Wednesday at P1); the new teacher B
// is blocked on Monday and Tuesday at P1 and teaches L2 on Wednesday at P1.
core::excel_io::LoadResult reassign_school(std::optional<std::int64_t> contract) {
  SchoolData data;
  data.config.school_days = {"mon", "tue", "wed"};
  data.periods = {fixtures::period("P1", 1), fixtures::period("P2", 2)};
  data.teachers = {teacher("A", 20), teacher("B", contract)};
  data.lessons = {lesson("L1", "S", "M", "A", 10), lesson("L2", "S", "M", "B", 15)};
  data.availability = {fixtures::closed(core::EntityType::TEACHER, "B", "mon", "P1"),
                       fixtures::closed(core::EntityType::TEACHER, "B", "tue", "P1")};
  core::excel_io::LoadResult result;
  result.data = std::move(data);
  return result;
}

TEST_F(Teachers, ReassignWarningCountsClashesThenTheLoadOverTheContract) {
  const std::vector<Ref<core::Placement>> placed{fixtures::placed("L1#1", "mon", "P1"), fixtures::placed("L1#2", "tue", "P1"),
                                                 fixtures::placed("L1#3", "wed", "P1"), fixtures::placed("L2#1", "wed", "P1")};
  struct Case {
    std::optional<std::int64_t> contract;
    bool placements;
    const char* expected;
  };
  const Case cases[] = {
      {25, true, "NB clashes 3"},
      {24, false, "NB load 25 of 24"},
      {25, false, ""},
      {std::nullopt, false, ""},
      {24, true, "NB clashes 3\nNB load 25 of 24"},
  };
  for (const Case& c : cases) {
    const auto result = reassign_school(c.contract);
    const tm::Roster roster = tm::fill_roster(&result.data);
    EXPECT_EQ(tm::reassign_warning(result.data, result, c.placements ? placed : std::vector<Ref<core::Placement>>{},
                                   roster.load, "A", "B"),
              c.expected);
  }
  const auto result = reassign_school(1);
  EXPECT_EQ(tm::reassign_warning(result.data, result, placed, tm::fill_roster(&result.data).load, "A", "nobody"), "");
}

TEST_F(Teachers, StatusChecksCountBalancedAndIdleTeachers) {
  SchoolData data;
  data.teachers = {teacher("A", 4), teacher("B"), teacher("C", 3), teacher("D", 0)};
  data.lessons = {lesson("L1", "S", "M", "A", 4), lesson("L2", "S", "M", "C", 2)};
  auto checks = tm::status_checks(data);
  ASSERT_EQ(checks.size(), 2u);
  // Of the three with contract periods A (4 of 4) and D (0 of 0) have that load; B has no
  // contract to keep. Idle: B and D.
  EXPECT_EQ(checks[0]().text, "balanced 2 of 3");
  EXPECT_FALSE(checks[0]().ok);
  EXPECT_FALSE(checks[0]().unchecked);
  EXPECT_EQ(checks[1]().text, "idle 2");
  EXPECT_FALSE(checks[1]().ok);
  // A teacher without a contract is no load that holds: nothing to tick, nothing to warn of.
  SchoolData free_only;
  free_only.teachers = {teacher("B")};
  checks = tm::status_checks(free_only);
  EXPECT_EQ(checks[0]().text, core::i18n::t("catalog.teachers.check_no_contract"));
  EXPECT_TRUE(checks[0]().unchecked);
  EXPECT_FALSE(checks[0]().ok);
  // No teacher at all is nothing to tick either.
  checks = tm::status_checks(SchoolData{});
  EXPECT_TRUE(checks[0]().unchecked);
  EXPECT_EQ(checks[1]().text, "idle 0");
  EXPECT_TRUE(checks[1]().unchecked);
  EXPECT_FALSE(checks[1]().ok);
}

// ---- the centre --------------------------------------------------------------------------------------

// Subjects M, P, Q, R in that order; sections C, A, B listed as A, B, C. Teacher T teaches M twice in
// A and P in B; group 2 of a split lesson in C gives T the subject R; X (not in the catalogue) in A;
// T declares Q. U teaches P in C and A and declares nothing else; V teaches nothing.
SchoolData school() {
  SchoolData data;
  data.subjects = {fixtures::subject("M"), fixtures::subject("P"), fixtures::subject("Q"), fixtures::subject("R")};
  data.sections = {fixtures::section("A", core::Level::PRIMARY, ""), fixtures::section("B", core::Level::PRIMARY, ""),
                   fixtures::section("C", core::Level::PRIMARY, "")};
  data.teachers = {teacher("T", 9, {"Q"}), teacher("U"), teacher("V")};
  data.lessons = {lesson("L1", "A", "M", "T", 2), lesson("L2", "A", "M", "T", 3), lesson("L3", "B", "P", "T", 1),
                  split("L4", "C", "M", "U", "R", "T", 2), lesson("L5", "A", "X", "T", 1),
                  lesson("L6", "C", "P", "U", 2), lesson("L7", "A", "P", "U", 2)};
  return data;
}

TEST_F(Teachers, OneTeacherSeesItsClassesAndItsSubjectsInCatalogueOrder) {
  const SchoolData data = school();
  const tm::Center c = tm::center(&data, {"T"}, "");
  EXPECT_TRUE(c.active);
  EXPECT_TRUE(c.enabled);
  EXPECT_EQ(c.title, "TITLE");
  EXPECT_EQ(keys(c.rows), (Strings{"L1", "L2", "L3", "subject:Q", "L4/2"}));
  for (const auto& key : keys(c.rows)) EXPECT_EQ(c.states.at(key), al::ON) << key;
  // Two classes of M in A: each labelled among both.
  const cp::SchoolClass first = c.rows[0].plan_classes.at("T").front();
  EXPECT_EQ(c.rows[0].label, ce::class_label(&data, first, 2));
  EXPECT_NE(c.rows[0].label, ce::class_label(&data, first, 1));
  EXPECT_EQ(c.notes.at("L1"), (al::Note{"A", "2 in A"}));
  EXPECT_EQ(c.notes.at("L3"), (al::Note{"B", "1 in B"}));
  // The declared subject without classes is ticked and quiet; the split group names both groups.
  EXPECT_EQ(c.notes.at("subject:Q"), (al::Note{"NO CLASSES", "NO CLASSES WHOLE"}));
  EXPECT_EQ(c.quiet, Strings{"subject:Q"});
  EXPECT_EQ(c.tips.at("L4/2"), "G1:M G2:R");
  EXPECT_EQ(c.rows[4].subject_id, "R");
  EXPECT_EQ(c.elements[0], (al::Element{.key = "L1", .label = c.rows[0].label, .search = "M M"}));
  // 2 + 3 + 1 + 2 (the split group) + 1 (X, not listed) against a contract of 9.
  EXPECT_EQ(c.label, "9 of 9");

  // V: every subject unticked with the tip; no contract, so the free form of the load.
  const tm::Center none = tm::center(&data, {"V"}, "");
  EXPECT_EQ(keys(none.rows), (Strings{"subject:M", "subject:P", "subject:Q", "subject:R"}));
  for (const auto& key : keys(none.rows)) {
    EXPECT_EQ(none.states.at(key), al::OFF);
    EXPECT_EQ(none.tips.at(key), "CANNOT");
  }
  EXPECT_EQ(none.label, "0 free");
  SchoolData one = data;
  one.lessons = {lesson("L9", "A", "M", "V", 1)};
  EXPECT_EQ(tm::center(&one, {"V"}, "").label, "1 free one");
}

TEST_F(Teachers, SeveralTeachersSeeSubjectRowsWithTheSectionsTheyTeachIn) {
  const SchoolData data = school();
  const tm::Center c = tm::center(&data, {"U", "T"}, "");
  EXPECT_EQ(c.title, "MANY 2");
  EXPECT_EQ(c.label, "");
  EXPECT_EQ(keys(c.rows), (Strings{"subject:M", "subject:P", "subject:Q", "subject:R"}));
  // M: T teaches it, U too (split lesson, first group); P both; Q only T declares; R only T.
  EXPECT_EQ(c.states, (std::map<std::string, std::string>{{"subject:M", "on"}, {"subject:P", "on"},
                                                           {"subject:Q", "mixed"}, {"subject:R", "mixed"}}));
  // P is taught in C (U), A (U) and B (T): section order A, B, C, each once.
  EXPECT_EQ(c.notes.at("subject:P"), (al::Note{"3 sections", "in A, B and C"}));
  EXPECT_EQ(c.notes.at("subject:R"), (al::Note{"C", "in C"}));
  EXPECT_EQ(c.notes.count("subject:Q"), 0u);
  EXPECT_TRUE(c.quiet.empty());
  EXPECT_TRUE(c.tips.empty());

  const tm::Center off = tm::center(&data, {"V", "U"}, "");
  EXPECT_EQ(off.states.at("subject:Q"), al::OFF);
}

TEST_F(Teachers, WithoutTeachersOrWhileBlockedTheListIsDisabled) {
  const SchoolData data = school();
  struct Case {
    const SchoolData* data;
    Strings ids;
    const char* blocked;
    bool enabled, active;
    const char* reason;
  };
  const Case cases[] = {
      {&data, {}, "", false, false, "NONE"},
      {nullptr, {}, "", false, false, "NONE"},
      {&data, {"T"}, "SOLVING", false, true, "SOLVING"},
      {&data, {"T"}, "", true, true, "NONE"},
  };
  for (const Case& c : cases) {
    const tm::Center shown = tm::center(c.data, c.ids, c.blocked);
    EXPECT_EQ(shown.enabled, c.enabled) << c.blocked;
    EXPECT_EQ(shown.active, c.active) << c.blocked;
    EXPECT_EQ(shown.reason, c.reason);
    EXPECT_EQ(shown.rows.empty(), !c.active);
    EXPECT_EQ(shown.title, "TITLE");
  }
  EXPECT_EQ(tm::search_text(data, "nothing"), "nothing");
}

// ---- the detail, ticks, remove-all and opening ---------------------------------------------------------

TEST_F(Teachers, TheDetailFollowsTheSelectionAndTheFocusedRow) {
  const SchoolData data = school();
  const tm::Center c = tm::center(&data, {"T"}, "");
  const auto row = [&c](const char* key) { return ce::class_row(c.rows, key); };
  const auto targets = [&](const char* key) {
    return [&, key] { return ce::class_targets(&data, c.rows, std::string(key), [] { return std::string("MARK"); }); };
  };
  const auto never = []() -> ce::Targets {
    ADD_FAILURE() << "targets asked";
    return std::string();
  };
  const ce::ClassRow bare{.key = "subject:M", .label = "M", .subject_id = "M"};
  struct Case {
    const SchoolData* data;
    const char* blocked;
    Strings ids;
    std::optional<ce::ClassRow> row;
    const char* state;
    tm::DetailPlan::Kind kind;
    const char* message;
  };
  const Case cases[] = {
      {nullptr, "", {"T"}, row("L1"), "on", tm::DetailPlan::MESSAGE, "SELECT"},
      {&data, "SOLVING", {"T"}, row("L1"), "on", tm::DetailPlan::MESSAGE, "SELECT"},
      {&data, "", {}, row("L1"), "on", tm::DetailPlan::MESSAGE, "SELECT"},
      {&data, "", {"T", "U"}, row("L1"), "on", tm::DetailPlan::MESSAGE, "MANY DETAIL"},
      {&data, "", {"T"}, std::nullopt, "", tm::DetailPlan::MESSAGE, "SELECT"},
      {&data, "", {"T"}, bare, "off", tm::DetailPlan::MESSAGE, "MARK"},
      {&data, "", {"T"}, row("subject:Q"), "on", tm::DetailPlan::SUBJECT_ROW, ""},
  };
  for (const Case& k : cases) {
    const auto plan = tm::detail_plan(k.data, k.blocked, k.ids, k.row, k.state, never);
    EXPECT_EQ(plan.kind, k.kind) << k.message;
    EXPECT_EQ(plan.message, k.message);
    EXPECT_FALSE(plan.another_grade) << k.message;
  }
  EXPECT_EQ(tm::detail_plan(&data, "", {"T"}, row("subject:Q"), "on", never).title, "Q");

  // A class row: the class and its title; the link only with another section on offer.
  const auto plan = tm::detail_plan(&data, "", {"T"}, row("L3"), "on", targets("L3"));
  EXPECT_EQ(plan.kind, tm::DetailPlan::CLASS_ROW);
  ASSERT_TRUE(plan.item);
  EXPECT_EQ(plan.item->key(), "L3");
  EXPECT_EQ(plan.title, c.rows[2].label + " in B");
  EXPECT_TRUE(plan.another_grade);
  SchoolData lone = data;
  lone.sections = {data.sections[1]};
  EXPECT_FALSE(tm::detail_plan(&lone, "", {"T"}, row("L3"), "on", targets("L3")).another_grade);
}

TEST_F(Teachers, TicksRemoveAllAndOpenedRowsGoWhereTheRowLeads) {
  const SchoolData data = school();
  const tm::Center one = tm::center(&data, {"T"}, "");
  const tm::Center two = tm::center(&data, {"T", "U"}, "");
  // One teacher: a class row leaves the class whatever the tick; a subject row changes the subject.
  auto route = tm::route_check({"T"}, one.rows, {{"L3", true}});
  ASSERT_TRUE(std::holds_alternative<tm::Leave>(route));
  EXPECT_EQ(std::get<tm::Leave>(route).teacher_id, "T");
  EXPECT_EQ(std::get<tm::Leave>(route).item.key(), "L3");
  route = tm::route_check({"T"}, one.rows, {{"subject:Q", false}});
  ASSERT_TRUE(std::holds_alternative<tm::CenterTick>(route));
  EXPECT_EQ(std::get<tm::CenterTick>(route).subject_id, "Q");
  EXPECT_FALSE(std::get<tm::CenterTick>(route).ticked);
  // Several teachers: always the subject.
  route = tm::route_check({"T", "U"}, two.rows, {{"subject:R", true}});
  ASSERT_TRUE(std::holds_alternative<tm::CenterTick>(route));
  EXPECT_EQ(std::get<tm::CenterTick>(route).subject_id, "R");
  EXPECT_TRUE(std::get<tm::CenterTick>(route).ticked);
  EXPECT_TRUE(std::holds_alternative<std::monostate>(tm::route_check({"T"}, one.rows, {{"gone", true}})));
  EXPECT_TRUE(std::holds_alternative<std::monostate>(tm::route_check({}, one.rows, {{"L3", true}})));

  // Two class rows of M, one of P and a subject row: three subjects, each once.
  EXPECT_EQ(tm::remove_all_subjects(one.rows, {"subject:Q", "L2", "L1", "L3"}), (Strings{"M", "P", "Q"}));
  EXPECT_TRUE(tm::remove_all_subjects(one.rows, {}).empty());

  // P is taught in C and A by U and in B by T: A comes first in the sections list.
  EXPECT_EQ(tm::first_section_teaching(data, {"U"}, "P"), "A");
  EXPECT_EQ(tm::first_section_teaching(data, {"T", "U"}, "R"), "C");
  EXPECT_EQ(tm::first_section_teaching(data, {"T"}, "Q"), std::nullopt);
}

TEST_F(Teachers, TheLeaveQuestionNamesTheTeacherAndWrapsPlacedLessons) {
  const SchoolData data = school();
  const cp::SchoolClass item = *cp::find(data, "L3");
  EXPECT_EQ(tm::leave_question(data, "T", item, ""), "NT leaves P in B (1)");
  EXPECT_EQ(tm::leave_question(data, "ghost", item, "two lessons"), "ghost leaves P in B (1) / two lessons");
}

}  // namespace teachers_logic_test
