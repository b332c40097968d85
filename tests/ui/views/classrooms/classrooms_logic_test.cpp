// The classrooms screen's model: occupancy percent, cells, tag and tooltip, the occupancy sentence,
// the status checks (figures fixed when made), the capacity warning of a reassignment, the classes
// held in a room with their locks, warnings and tips, and what an untick writes.
#include "ui/views/classrooms/classrooms_logic.hpp"

#include <gtest/gtest.h>

#include <memory>

#include "core/i18n/i18n.hpp"
#include "tests/core/school_fixtures.hpp"
#include "tests/core/workbook_fixture.hpp"
#include "tests/support/support.hpp"

// A named namespace: the batched build joins test files whose helpers would meet.
namespace classrooms_logic_test {

namespace cr = ui::views::classrooms;
namespace cp = core::class_plan;
namespace al = ui::views::assign_list;
using core::Level;
using core::make_ref;
using core::Ref;
using core::SchoolData;
using core::catalog_stats::Occupancy;
using Strings = std::vector<std::string>;

// Short texts that show their parameters.
const char* const CATALOGUE = R"({
  "_meta": {"language_name": "English"},
  "format": {"empty": "—"},
  "room_type": {"standard": "Std", "lab": "Lab"},
  "catalog": {
    "week": {"select_hint": "HINT"},
    "delete": {"warn_capacity": "{name} holds {capacity}, {students} come"},
    "classrooms": {
      "shared_badge": "SHARED", "occupancy_cell": "{used}/{available} {percent}%",
      "occupancy_shared_tip": "{periods} x {groups} = {available}",
      "occupancy_placed_one": "placed {count}", "occupancy_placed_other": "placed {count}", "occupancy_demand": "asked {used}/{available} {percent}%",
      "new_name": "New room", "new_abbreviation": "NEW",
      "check_count_one": "{count} room", "check_count_other": "{count} rooms",
      "check_over_one": "{count} over", "check_over_other": "{count} over",
      "center_title": "HELD", "center_none": "PICK A ROOM", "usage": "{used} of {available}",
      "usual_group_1_tip": "WITH GROUP 1", "usual_required_tip": "NEEDS {subject}", "usual_homeroom_tip": "HOME OF {grade}",
      "over_capacity_tip": "{grade}: {students} > {capacity}"}},
  "classes": {
    "note_teacher_one": "{count} in {grade}", "note_teacher_other": "{count} in {grade}", "no_teacher": "NOBODY", "no_teacher_option_tip": "NOBODY TIP",
    "other_separator": "SEP", "no_teacher_tip": "NO TEACHER", "split_tip": "{group_1} {subject_1} / {group_2} {subject_2}",
    "teacher_load_free_one": "{name} {count}", "teacher_load_free_other": "{name} {count}",
    "teacher_load_to_free_one": "{name} {load}>{count}", "teacher_load_to_free_other": "{name} {load}>{count}"}
})";

class Classrooms : public ::testing::Test {
 protected:
  void SetUp() override {
    test_support::write_file(dir.path() / "en.json", CATALOGUE);
    core::i18n::reset_for_tests(dir.path());
    core::i18n::set_language("en");
  }
  void TearDown() override { core::i18n::reset_for_tests(); }

  test_support::TempDir dir;
};

Ref<core::Room> room(std::string id, std::optional<std::int64_t> capacity = std::nullopt, std::int64_t groups = 1) {
  return make_ref(core::Room{.id = id, .name = "Room " + id, .abbreviation = id, .capacity = capacity,
                             .simultaneous_groups = groups});
}

Ref<core::Section> section(std::string id, std::string homeroom, std::optional<std::int64_t> students = std::nullopt,
                           std::string short_name = "") {
  return make_ref(core::Section{.id = id, .level = Level::PRIMARY, .grade_name = "Grade " + id, .section = "A",
                                .homeroom_id = std::move(homeroom), .student_count = students,
                                .short_name = std::move(short_name)});
}

Ref<core::Subject> subject(std::string id, std::string name, std::optional<std::string> required = std::nullopt) {
  return make_ref(core::Subject{.id = id, .name = std::move(name), .abbreviation = "ab" + id,
                                .required_room_id = std::move(required)});
}

Ref<core::Lesson> lesson(std::string id, std::string section_id, std::string subject_id, std::string teacher,
                         std::int64_t weekly, std::optional<std::string> room_id = std::nullopt) {
  core::Lesson item = fixtures::lesson(std::move(id), std::move(section_id), std::move(subject_id), std::move(teacher),
                                       weekly);
  item.room_id = std::move(room_id);
  return make_ref(std::move(item));
}

Ref<core::Lesson> split(std::string id, std::string section_id, std::string subject_id, std::string teacher,
                        std::string aux_teacher, std::int64_t weekly, std::optional<std::string> room_id = std::nullopt,
                        std::optional<std::string> aux_room = std::nullopt) {
  core::Lesson item = fixtures::lesson(std::move(id), std::move(section_id), subject_id, std::move(teacher), weekly);
  item.is_split = true;
  item.group_1_label = "G1";
  item.group_2_label = "G2";
  item.aux_teacher_id = std::move(aux_teacher);
  item.room_id = std::move(room_id);
  item.aux_room_id = std::move(aux_room);
  return make_ref(std::move(item));
}

// Labels that show the subject, the group and how many siblings a class has; the class editor's tips.
cr::ClassTexts texts(const SchoolData& data) {
  return {[](const cp::SchoolClass& item, const std::vector<cp::SchoolClass>& siblings) {
            return item.subject_id + "#" + std::to_string(item.group) + "/" + std::to_string(siblings.size());
          },
          [&data](const cp::SchoolClass& item) { return ui::views::class_editing::row_tip(data, item); }};
}

cr::Occupancies one(const std::string& id, std::int64_t used, std::int64_t available, bool placed = false,
                    std::int64_t in_timetable = 0) {
  cr::Occupancies map;
  map.insert_or_assign(id, Occupancy{used, available, placed, in_timetable});
  return map;
}

TEST_F(Classrooms, PercentAndWarnTagFollowUsedAgainstAvailable) {
  struct Case {
    std::int64_t used, available, percent;
    bool warn;
  };
  const Case cases[] = {{1, 8, 12, false},    {3, 8, 38, false}, {5, 8, 62, false}, {45, 40, 100, true},
                        {40, 40, 100, false}, {0, 0, 0, false},  {3, 0, 0, true}};
  const auto r = room("R");
  for (const auto& c : cases) {
    const cr::Occupancies map = one("R", c.used, c.available);
    EXPECT_EQ(cr::percent(*map.find("R")), c.percent) << c.used << "/" << c.available;
    EXPECT_EQ(cr::row_tags(map, *r), c.warn ? Strings{"warn"} : Strings{}) << c.used << "/" << c.available;
    EXPECT_EQ(cr::row_cells(map, *r)[4],
              std::to_string(c.used) + "/" + std::to_string(c.available) + " " + std::to_string(c.percent) + "%");
  }
  // A room without a record: no tag, the empty text in the occupancy cell.
  EXPECT_EQ(cr::row_tags({}, *r), Strings{});
  EXPECT_EQ(cr::row_cells({}, *r)[4], "—");
}

TEST_F(Classrooms, CellsAndSharedRoomTooltip) {
  auto lab = make_ref(core::Room{.id = "L", .name = "Lab", .abbreviation = "", .room_type = core::RoomType::LAB,
                                 .capacity = 0, .simultaneous_groups = 2});
  SchoolData data;
  data.rooms = {room("R"), lab, room("Z", 30, 0)};
  const cr::Occupancies map = [] {
    cr::Occupancies m = one("L", 4, 30);
    m.insert_or_assign("R", Occupancy{1, 30, false});
    m.insert_or_assign("Z", Occupancy{1, 30, false});
    return m;
  }();
  EXPECT_EQ(cr::row_cells(map, *data.rooms[0]), (Strings{"R", "Std", "—", "", "1/30 3%"}));
  EXPECT_EQ(cr::row_cells(map, *lab), (Strings{"L", "Lab", "0", "SHARED", "4/30 13%"}));
  EXPECT_EQ(cr::row_cells(map, *data.rooms[2])[3], "");  // 0 groups: no badge

  EXPECT_EQ(cr::cell_tooltip(&data, map, "L", "occupancy"), "15 x 2 = 30");
  // The base's tooltip stands elsewhere: one group (or 0), another column, no data, no such room.
  EXPECT_EQ(cr::cell_tooltip(&data, map, "R", "occupancy"), std::nullopt);
  EXPECT_EQ(cr::cell_tooltip(&data, map, "Z", "occupancy"), std::nullopt);
  EXPECT_EQ(cr::cell_tooltip(&data, map, "L", "capacity"), std::nullopt);
  EXPECT_EQ(cr::cell_tooltip(nullptr, map, "L", "occupancy"), std::nullopt);
  EXPECT_EQ(cr::cell_tooltip(&data, map, "Q", "occupancy"), std::nullopt);
  // Periods are the whole part of available / groups.
  EXPECT_EQ(cr::cell_tooltip(&data, one("L", 0, 31), "L", "occupancy"), "15 x 2 = 31");
}

TEST_F(Classrooms, OccupancySentenceAndIdleDetail) {
  const auto r = room("R");
  EXPECT_EQ(cr::occupancy_sentence(one("R", 5, 8, false), r.get()), "asked 5/8 62%");
  // With a timetable: what the plan asks, and apart what the timetable holds.
  EXPECT_EQ(cr::occupancy_sentence(one("R", 5, 8, true, 3), r.get()), "asked 5/8 62% placed 3");
  EXPECT_EQ(cr::occupancy_sentence(one("R", 5, 8), nullptr), "");
  EXPECT_EQ(cr::occupancy_sentence({}, r.get()), "");
  EXPECT_EQ(cr::idle_detail("placed 5/8 62%", "HINT"), "placed 5/8 62%\nHINT");
  EXPECT_EQ(cr::idle_detail("", "HINT"), "HINT");

  // A new room: type standard, translated name and abbreviation, in this order.
  EXPECT_EQ(cr::new_fields(), (core::OrderedMap<std::string, std::string>{
                                  {"name", "New room"}, {"abbreviation", "NEW"}, {"type", "standard"}}));
}

// Two school days of two teaching periods and a break: 4 open slots per room.
SchoolData small_week() {
  SchoolData data;
  data.config.school_days = {"mon", "tue"};
  data.periods = {fixtures::period("P1", 1), fixtures::period("B", 2, true), fixtures::period("P2", 3)};
  data.subjects = {subject("MAT", "Maths")};
  data.sections = {section("S1", "R1", 20)};
  return data;
}

TEST_F(Classrooms, StatusChecksKeepTheirFiguresAfterTheDataIsGone) {
  auto data = std::make_unique<SchoolData>(small_week());
  data->rooms = {room("R1"), room("R2"), room("R3")};
  data->lessons = {lesson("L1", "S1", "MAT", "", 5), lesson("L2", "S1", "MAT", "", 2, "R2"),
                   lesson("L3", "S1", "MAT", "", 4, "R3")};
  std::vector<ui::widgets::status_bar::Check> checks;
  {
    // R1 asks 5 of 4 (over), R2 2 of 4, R3 4 of 4 (full, not over).
    checks = cr::status_checks(*data, {});
  }
  data.reset();  // the project closed: a later render must not read it
  ASSERT_EQ(checks.size(), 2u);
  for (int render = 0; render < 2; ++render) {
    const auto rooms = checks[0]();
    const auto over = checks[1]();
    EXPECT_EQ(rooms.text, "3 rooms");
    EXPECT_TRUE(rooms.ok);
    EXPECT_EQ(over.text, "1 over");
    EXPECT_FALSE(over.ok);
  }
  // A timetable that places one block of them asks no less of the rooms: R1 is still over.
  SchoolData placed = small_week();
  placed.rooms = {room("R1"), room("R2"), room("R3")};
  placed.lessons = {lesson("L1", "S1", "MAT", "", 5), lesson("L2", "S1", "MAT", "", 2, "R2"),
                    lesson("L3", "S1", "MAT", "", 4, "R3")};
  const auto one_placed = make_ref(core::Placement{.block_id = "L2#1", .day = "mon", .period_id = "P1", .room_id = "R2"});
  const auto with_timetable = cr::status_checks(placed, {one_placed});
  EXPECT_EQ(with_timetable[1]().text, "1 over");
  EXPECT_FALSE(with_timetable[1]().ok);
  const auto shown = cr::fill_roster(&placed, {one_placed});
  EXPECT_EQ(shown.at("R1").used, 5);
  EXPECT_EQ(shown.at("R2").in_timetable, 1);
  EXPECT_EQ(cr::row_tags(shown, *placed.rooms[0]), Strings{"warn"});

  SchoolData calm = small_week();
  calm.rooms = {room("R1")};
  const auto fine = cr::status_checks(calm, {});
  EXPECT_EQ(fine[0]().text, "1 room");
  EXPECT_EQ(fine[1]().text, "0 over");
  EXPECT_TRUE(fine[1]().ok);
}

TEST_F(Classrooms, ReassignWarningCountsOnlyLessonsNamingTheOldRoom) {
  SchoolData data = small_week();
  data.rooms = {room("OLD", 40), room("NEW", 30), room("FREE")};
  data.sections = {section("S30", "HOME"), section("S31", "OLD", 31), section("SN", "X")};
  data.sections[0] = section("S30", "HOME", 30);
  // S31 reaches OLD only through its homeroom; S30 names it in a lesson, SN in a group-2 room.
  data.lessons = {lesson("L1", "S30", "MAT", "", 2, "OLD"), lesson("L2", "S31", "MAT", "", 2),
                  split("L3", "SN", "MAT", "", "", 2, std::nullopt, "OLD")};
  EXPECT_EQ(cr::reassign_warning(data, "OLD", "NEW"), "");  // 30 students, capacity 30
  data.rooms[1] = room("NEW", 29);
  EXPECT_EQ(cr::reassign_warning(data, "OLD", "NEW"), "Room NEW holds 29, 30 come");
  EXPECT_EQ(cr::reassign_warning(data, "OLD", "FREE"), "");     // no capacity: never warns
  EXPECT_EQ(cr::reassign_warning(data, "OLD", "NOWHERE"), "");  // no such room
  EXPECT_EQ(cr::reassign_warning(data, "HOME", "NEW"), "");     // no lesson names HOME itself
  // A section without a count, or unknown, counts 0.
  data.lessons = {split("L3", "SN", "MAT", "", "", 2, std::nullopt, "OLD"), lesson("L4", "GONE", "MAT", "", 1, "OLD")};
  data.rooms[1] = room("NEW", 0);
  EXPECT_EQ(cr::reassign_warning(data, "OLD", "NEW"), "");
}

// Rooms HOME (capacity 30), LAB (required by SCI), X; sections A (31 students, HOME), B (30, X), Q
// (homeroom X, no count). Lessons: A MAT in its homeroom; A SCI in the lab; B art brought into LAB;
// A biology brought into HOME; a split Art class of B with group 1 brought into HOME and group 2 with
// no own room.
SchoolData small_school() {
  SchoolData data = small_week();
  data.rooms = {room("HOME", 30), room("LAB"), room("X")};
  data.subjects = {subject("MAT", "Maths"), subject("SCI", "Science", "LAB"), subject("ART", "art"),
                   subject("BIO", "Biology")};
  data.teachers = {fixtures::teacher("T1")};
  data.sections = {section("A", "HOME", 31, "1A"), section("B", "X", 30), section("Q", "X")};
  data.lessons = {lesson("L1", "A", "MAT", "T1", 4), lesson("L2", "A", "SCI", "T1", 3),
                  lesson("L3", "B", "ART", "", 2, "LAB"), lesson("L4", "Q", "BIO", "T1", 2, "HOME"),
                  split("L5", "B", "ART", "T1", "", 2, "HOME"), lesson("L6", "GONE", "MAT", "T1", 1, "HOME")};
  return data;
}

TEST_F(Classrooms, PaneListsTheRoomsClassesWithLocksWarningsAndTips) {
  const SchoolData data = small_school();
  const cr::Pane pane = cr::room_pane(&data, {}, {"HOME"}, "", texts(data));
  ASSERT_TRUE(pane.active);
  EXPECT_TRUE(pane.enabled);
  EXPECT_EQ(pane.title, "HELD");
  // art before Biology (case folded), then Maths; within art group 1 before group 2; a section not
  // in the list after the others.
  Strings keys, labels;
  for (const auto& row : pane.rows) {
    keys.push_back(row.key);
    labels.push_back(row.label);
  }
  EXPECT_EQ(keys, (Strings{"L5/1", "L5/2", "L4", "L1", "L6"}));
  EXPECT_EQ(labels, (Strings{"ART#1/2", "ART#2/2", "BIO#0/1", "MAT#0/1", "MAT#0/1"}));
  for (const auto& key : keys) EXPECT_EQ(pane.states.at(key), al::ON) << key;
  EXPECT_EQ(pane.rows[0].plan_classes.keys(), Strings{"HOME"});

  // Locked: a class in its homeroom, group 2 following group 1, the unknown section (no usual room).
  EXPECT_EQ(pane.locked, (Strings{"L5/2", "L1", "L6"}));
  EXPECT_EQ(pane.tips.at("L1"), "HOME OF 1A\n1A: 31 > 30");
  EXPECT_EQ(pane.tips.at("L5/2"), "G1 art / G2 art\nWITH GROUP 1");
  EXPECT_EQ(pane.tips.at("L5/1"), "G1 art / G2 art");  // brought: not locked
  EXPECT_FALSE(pane.tips.contains("L4"));              // teacher, whole, brought, no count: no tip
  // Section A has 31 students against 30 places; B's 30 fit; Q has no count.
  EXPECT_EQ(pane.warnings, Strings{"L1"});
  EXPECT_EQ(pane.notes.at("L1"), (al::Note{"1A", "4 in 1A"}));
  EXPECT_EQ(pane.notes.at("L5/1"), (al::Note{"B", "2 in B"}));
  // The search reaches the abbreviation, the subject id and the grade label.
  ASSERT_EQ(pane.elements.size(), 5u);
  EXPECT_EQ(pane.elements[3], (al::Element{"L1", "MAT#0/1", "abMAT MAT 1A"}));
  // HOME is used by L1 4 + L4 2 + L5 group 1 2 + group 2 2 + L6 1 = 11 of 4 slots.
  EXPECT_EQ(pane.usage, "11 of 4");

  // The required room: SCI sits in LAB, locked with the required tip; B's art was brought there.
  const cr::Pane lab = cr::room_pane(&data, {}, {"LAB"}, "", texts(data));
  EXPECT_EQ(lab.locked, Strings{"L2"});
  EXPECT_EQ(lab.tips.at("L2"), "NEEDS Science");
  EXPECT_EQ(lab.tips.at("L3"), "NO TEACHER");
  EXPECT_TRUE(lab.warnings.empty());  // LAB has no capacity
}

TEST_F(Classrooms, PaneWithoutRoomOrWhileBlocked) {
  const SchoolData data = small_school();
  const cr::Pane none = cr::room_pane(&data, {}, {}, "", texts(data));
  EXPECT_FALSE(none.active);
  EXPECT_FALSE(none.enabled);
  EXPECT_EQ(none.reason, "PICK A ROOM");
  EXPECT_TRUE(none.rows.empty());
  EXPECT_EQ(none.usage, "");
  EXPECT_FALSE(cr::room_pane(nullptr, {}, {"HOME"}, "", texts(data)).active);
  // Blocked: the rows are still shown, the list is disabled with the reason.
  const cr::Pane blocked = cr::room_pane(&data, {}, {"LAB"}, "SOLVING", texts(data));
  EXPECT_TRUE(blocked.active);
  EXPECT_FALSE(blocked.enabled);
  EXPECT_EQ(blocked.reason, "SOLVING");
  EXPECT_EQ(blocked.rows.size(), 2u);
}

TEST_F(Classrooms, UntickOnlyForABroughtClassAsAnUntickRequest) {
  const SchoolData data = small_school();
  const cr::Pane pane = cr::room_pane(&data, {}, {"HOME"}, "", texts(data));
  const Strings home{"HOME"};
  const auto item = cr::untick_item(data, pane.rows, home, "L4", false);
  ASSERT_TRUE(item);
  EXPECT_EQ(item->key(), "L4");
  EXPECT_TRUE(cr::untick_item(data, pane.rows, home, "L5/1", false));
  EXPECT_FALSE(cr::untick_item(data, pane.rows, home, "L4", true));     // a tick request
  EXPECT_FALSE(cr::untick_item(data, pane.rows, home, "L1", false));    // in its homeroom
  EXPECT_FALSE(cr::untick_item(data, pane.rows, home, "L5/2", false));  // follows group 1 here
  EXPECT_FALSE(cr::untick_item(data, pane.rows, home, "L6", false));    // nowhere else to go
  EXPECT_FALSE(cr::untick_item(data, pane.rows, home, "GONE", false));
  EXPECT_FALSE(cr::untick_item(data, pane.rows, {}, "L4", false));
}

// ---- on a workbook: what an untick writes -------------------------------------------------------------

class ClassroomsBook : public ::testing::Test {
 protected:
  void SetUp() override {
    core::i18n::reset_for_tests();
    core::i18n::set_language("en");
  }
  void TearDown() override { core::i18n::reset_for_tests(); }
};

// Rooms HOME (two groups at once) and MUSIC; section S (homeroom HOME); L1 a whole class brought into
// MUSIC; L2 a split class whose group 1 was brought into MUSIC and whose group 2 has no own room.
struct School {
  workbook_fixture::Book book;
  core::excel_io::LoadResult result;
  const core::excel_aliases::ExcelAliases& aliases = workbook_fixture::aliases();

  School() {
    using workbook_fixture::I;
    using workbook_fixture::S;
    book.row("subjects", 2, {{"subject_id", S("MAT")}, {"name", S("Maths")}, {"abbreviation", S("M")}});
    book.row("rooms", 2, {{"room_id", S("HOME")}, {"name", S("Home")}, {"abbreviation", S("H")}, {"type", S("Standard")},
                          {"simultaneous_groups", I(2)}});
    book.row("rooms", 3, {{"room_id", S("MUSIC")}, {"name", S("Music")}, {"abbreviation", S("M")}, {"type", S("Standard")}});
    book.row("sections", 2, {{"section_id", S("S")}, {"level", S("Primary")}, {"grade_name", S("First")},
                             {"section", S("A")}, {"homeroom_id", S("HOME")}});
    book.row("lessons", 2, {{"lesson_id", S("L1")}, {"section_id", S("S")}, {"subject_id", S("MAT")},
                            {"weekly_periods", I(2)}, {"block_length", I(1)}, {"room_id", S("MUSIC")},
                            {"is_split", S("No")}});
    book.row("lessons", 3, {{"lesson_id", S("L2")}, {"section_id", S("S")}, {"subject_id", S("MAT")},
                            {"weekly_periods", I(2)}, {"block_length", I(1)}, {"room_id", S("MUSIC")},
                            {"is_split", S("Yes")}});
    result = book.load();
  }
};

Strings keys_in(const core::SchoolData& data, const std::string& room_id, Strings* locked = nullptr) {
  const cr::Pane pane = cr::room_pane(&data, {}, {room_id}, "", cr::default_texts(data));
  if (locked) *locked = pane.locked;
  Strings out;
  for (const auto& row : pane.rows) out.push_back(row.key);
  return out;
}

TEST_F(ClassroomsBook, UntickSendsTheClassBackToItsUsualRoom) {
  School school;
  ASSERT_EQ(keys_in(school.result.data, "MUSIC"), (Strings{"L1", "L2/1", "L2/2"}));
  const auto rows = cr::room_pane(&school.result.data, {}, {"MUSIC"}, "", cr::default_texts(school.result.data)).rows;
  const auto change = cr::untick_change(school.result, school.aliases, rows, {"MUSIC"}, "L1", false);
  ASSERT_TRUE(change);
  EXPECT_FALSE(cr::untick_change(school.result, school.aliases, rows, {"MUSIC"}, "L2/2", false));

  const auto after = school.book.load(change->edits);
  EXPECT_EQ(after.data.lessons[0]->room_id, std::nullopt);
  EXPECT_EQ(keys_in(after.data, "MUSIC"), (Strings{"L2/1", "L2/2"}));
  Strings locked;
  EXPECT_EQ(keys_in(after.data, "HOME", &locked), Strings{"L1"});
  EXPECT_EQ(locked, Strings{"L1"});
}

TEST_F(ClassroomsBook, UntickingGroupOneTakesTheGroupWithoutOwnRoomAlong) {
  School school;
  const auto rows = cr::room_pane(&school.result.data, {}, {"MUSIC"}, "", cr::default_texts(school.result.data)).rows;
  Strings locked;
  keys_in(school.result.data, "MUSIC", &locked);
  EXPECT_EQ(locked, Strings{"L2/2"});
  const auto change = cr::untick_change(school.result, school.aliases, rows, {"MUSIC"}, "L2/1", false);
  ASSERT_TRUE(change);
  const auto after = school.book.load(change->edits);
  EXPECT_EQ(keys_in(after.data, "MUSIC"), Strings{"L1"});
  EXPECT_EQ(keys_in(after.data, "HOME", &locked), (Strings{"L2/1", "L2/2"}));
  EXPECT_EQ(locked, (Strings{"L2/1", "L2/2"}));

  // A homeroom that holds one group at a time cannot take both: the class plan refuses, and nothing
  // is written.
  school.book.row("rooms", 2, {{"simultaneous_groups", workbook_fixture::I(1)}});
  const auto narrow = school.book.load();
  const auto narrow_rows = cr::room_pane(&narrow.data, {}, {"MUSIC"}, "", cr::default_texts(narrow.data)).rows;
  EXPECT_THROW(cr::untick_change(narrow, school.aliases, narrow_rows, {"MUSIC"}, "L2/1", false), cp::GroupsError);
}

}  // namespace classrooms_logic_test
