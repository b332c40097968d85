// The grid model of the timetable editor: its builder operations and whole models (no display).
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "ui/matrix/view_logic.hpp"

namespace view_logic_test {

using namespace ui::matrix::view_logic;
using core::make_ref;
using core::Params;

// Builds one period whose times come from its order, so order 1 runs 08:00 to 08:45 and order 2
// runs 09:00 to 09:45, the texts the recess cells are later compared with. An empty applies_to
// leaves the period open to both levels of the fixture, while a filled one shuts out the levels it
// doesn't name.
core::Ref<core::Period> period(std::string id, std::int64_t order, bool is_break = false,
                               std::vector<core::Level> applies_to = {}) {
  return make_ref(core::Period{.id = id,
                               .order = order,
                               .label = "",
                               .start_time = "0" + std::to_string(7 + order) + ":00",
                               .end_time = "0" + std::to_string(7 + order) + ":45",
                               .is_break = is_break,
                               .applies_to = std::move(applies_to)});
}

// Block ids take the form lesson id, "#", running number, so "L1#2" is the second block of lesson
// L1. The models find the lesson behind a placement through this id, so a new placement here needs
// a lesson with the matching prefix.
core::Ref<core::Placement> placed(std::string block, std::string day, std::string period_id, std::string room,
                                  bool pinned = false, core::Origin origin = core::Origin::SOLVER) {
  return make_ref(core::Placement{.block_id = block,
                                  .day = day,
                                  .period_id = period_id,
                                  .room_id = room,
                                  .aux_room_id = std::nullopt,
                                  .pinned = pinned,
                                  .origin = origin});
}

// The weekly count is in periods, not blocks: a lesson of 2 weekly periods with length 2 is one
// double block, while the same 2 with length 1 makes two single blocks.
core::Ref<core::Lesson> lesson(std::string id, std::string section, std::string subject, std::string teacher,
                               std::int64_t weekly, std::int64_t length = 1) {
  return make_ref(core::Lesson{.id = id,
                               .section_id = section,
                               .subject_id = subject,
                               .teacher_id = teacher,
                               .weekly_periods = weekly,
                               .block_length = length});
}

// Two days of P1, P2, a break and P3 (primary only); the whole school closed Monday P1; the primary
// level's recess on P2; a primary class (S1) and a lower-secondary one (S2); a room of three lanes.
core::SchoolData small_school() {
  core::SchoolData d;
  d.config.school_days = {"mon", "tue"};
  // Stored out of order on purpose for the tests: P3 comes first but has order 4, so code that
  // trusted the position in the vector instead of the order field would give wrong cells and
  // spans.
  d.periods = {period("P3", 4, false, {core::Level::PRIMARY}), period("P1", 1), period("BR", 3, true),
               period("P2", 2)};
  // Bea is stored before Ana, yet Ana must get row 0 in the teacher view. T1's five-letter
  // abbreviation is cut to "ANAM", and T2's empty one makes the row label fall back to the id.
  // Contract hours of 0 are a set value and still give a tip line, whereas T2, with none set, gets
  // no such line.
  d.teachers = {make_ref(core::Teacher{.id = "T2", .name = "Bea", .abbreviation = ""}),
                make_ref(core::Teacher{.id = "T1", .name = "Ana", .abbreviation = "ANAMA", .contract_hours = 0})};
  // "MATE" is one letter over the three a subject chip shows, so it appears as "MAT". ING has no
  // colour, which must reach the chips as nullopt and not as an empty text.
  d.subjects = {make_ref(core::Subject{.id = "MAT", .name = "Matemáticas", .abbreviation = "MATE", .color_hex = "#112233"}),
                make_ref(core::Subject{.id = "ING", .name = "Inglés", .abbreviation = "ING"}),
                make_ref(core::Subject{.id = "ART", .name = "Arte", .abbreviation = "ART", .color_hex = "#445566"})};
  // The lab's empty abbreviation falls back to its id. Its capacity of 0 is set and so appears in
  // the row tip, while R1 leaves capacity unset and gets no capacity line.
  d.rooms = {make_ref(core::Room{.id = "R1", .name = "Aula 1", .abbreviation = "A1"}),
             make_ref(core::Room{.id = "LAB",
                                 .name = "Lab",
                                 .abbreviation = "",
                                 .room_type = core::RoomType::LAB,
                                 .capacity = 0,
                                 .simultaneous_groups = 3})};
  // S1 fills the optional fields and S2 leaves them out, so between them they cover both forms of
  // the row tip. S2's homeroom RX matches no room, which drops the homeroom line, and its missing
  // short name makes the label fall back to "S2".
  d.sections = {make_ref(core::Section{.id = "S1",
                                       .level = core::Level::PRIMARY,
                                       .grade_name = "Primero",
                                       .section = "A",
                                       .homeroom_id = "R1",
                                       .student_count = 30,
                                       .homeroom_teacher_id = "T1",
                                       .short_name = "1A"}),
                make_ref(core::Section{.id = "S2",
                                       .level = core::Level::LOWER_SECONDARY,
                                       .grade_name = "Séptimo",
                                       .section = "B",
                                       .homeroom_id = "RX"})};
  // A copy of the lesson is edited before it is wrapped again, since the helper has no parameters
  // for the split fields. The first group has ART with T1 and the second has ING with TX.
  auto split = *lesson("L3", "S1", "ART", "T1", 1);
  split.is_split = true;
  split.aux_teacher_id = "TX";  // names no teacher
  split.aux_subject_id = "ING";
  // L4 has "*" in place of a teacher id. Its placement gives no chip in the three views, but it
  // still counts towards the occupancy of its room.
  d.lessons = {lesson("L1", "S1", "MAT", "T1", 2), lesson("L2", "S2", "ING", "T2", 2, 2), make_ref(split),
               lesson("L4", "S2", "MAT", "*", 1)};
  // One entry for each way a cell can be blocked. The school entry closes the cell for each row in
  // the three views, the level entry touches only primary classes, and the teacher entry marks T2
  // as unavailable without closing the cell.
  d.availability = {
      make_ref(core::Availability{.entity_type = core::EntityType::SCHOOL, .entity_id = "*", .day = "mon",
                                  .period_id = "P1", .reason = "Assembly"}),
      make_ref(core::Availability{.entity_type = core::EntityType::LEVEL, .entity_id = "primary", .day = "*",
                                  .period_id = "P2", .reason = "Recess"}),
      make_ref(core::Availability{.entity_type = core::EntityType::TEACHER, .entity_id = "T2", .day = "tue",
                                  .period_id = "P1", .reason = "away"}),
  };
  // Listed out of block-id order so that the tests can see the models sort them. L2#1 and L3#1
  // meet in LAB at Monday P2, which is what forces the classroom view to use several lanes.
  d.placements = {placed("L4#1", "tue", "P2", "R1"), placed("L1#2", "tue", "P3", "R1", true, core::Origin::MANUAL),
                  placed("L3#1", "mon", "P2", "LAB"), placed("L2#1", "mon", "P2", "LAB"),
                  placed("L1#1", "mon", "P1", "R1")};
  return d;
}

Cell cell(int row, const char* day, const char* period_id) { return Cell{row, day, period_id}; }

// Sets only the four leading fields. The rest keep their defaults, so a test that expects a span,
// a pin, tip texts or groups must add them to the result itself.
BadgeSpec badge(std::string block, std::string text, std::string secondary, std::optional<std::string> color) {
  return BadgeSpec{std::move(block), std::move(text), std::move(secondary), std::move(color)};
}

// Copies the chips into a sorted map so that whole sets can be compared without regard to the
// order in which they are stored. Tests that care about that order walk m.badges directly.
std::map<Cell, BadgeSpec> badges_of(const GridModel& m) {
  std::map<Cell, BadgeSpec> out;
  for (const auto& [c, b] : m.badges) out.emplace(c, b);
  return out;
}

TEST(MatrixViewModels, RecordsStartEmptyAndCompareByValue) {
  EXPECT_EQ(VIEWS[0], "by_grade");
  EXPECT_EQ(VIEWS[1], "by_teacher");
  EXPECT_EQ(VIEWS[2], "by_classroom");
  EXPECT_EQ(entity_of(BY_TEACHER), core::EntityType::TEACHER);
  EXPECT_EQ(entity_of(BY_CLASSROOM), core::EntityType::ROOM);
  EXPECT_EQ(entity_of(BY_GRADE), core::EntityType::SECTION);
  EXPECT_EQ(subject_chars(), 3u);
  EXPECT_EQ(teacher_chars(), 4u);

  GridModel m;
  EXPECT_EQ(m.view, "by_grade");
  EXPECT_TRUE(m.rows.empty() && m.badges.empty() && m.unavailable.empty() && m.closed.empty() &&
              m.recess.empty() && m.markers.empty());
  const BadgeSpec b = badge("L#1", "MAT", "ANA", std::nullopt);
  EXPECT_EQ(b.span, 1);
  EXPECT_FALSE(b.pinned);
  EXPECT_FALSE(b.split);
  EXPECT_EQ(b.origin, "solver");
  EXPECT_TRUE(b.section.empty() && b.secondary_short.empty() && b.subjects.empty() && b.rooms.empty());

  // Chips compare as a map: the same chips stored in another order make an equal model.
  GridModel a, c;
  a.badges.insert_or_assign(cell(0, "mon", "P1"), b);
  a.badges.insert_or_assign(cell(1, "mon", "P1"), badge("L#2", "ING", "", "#000000"));
  c.badges.insert_or_assign(cell(1, "mon", "P1"), badge("L#2", "ING", "", "#000000"));
  c.badges.insert_or_assign(cell(0, "mon", "P1"), b);
  EXPECT_EQ(a, c);
  c.badges.insert_or_assign(cell(0, "mon", "P1"), badge("L#1", "MAT", "ANA", "#ffffff"));
  EXPECT_NE(a, c);
  EXPECT_NE(a, GridModel{});

  // Cells order as texts.
  EXPECT_LT(cell(0, "fri", "P1"), cell(0, "mon", "P1"));
  EXPECT_LT(cell(0, "mon", "P10"), cell(0, "mon", "P2"));
  EXPECT_LT(cell(0, "tue", "P9"), cell(1, "mon", "P1"));
}

TEST(MatrixViewModels, RowKeysFirstRowAndGroupTags) {
  core::SchoolData d;
  d.teachers = {make_ref(core::Teacher{.id = "b", .name = "Ana", .abbreviation = ""}),
                make_ref(core::Teacher{.id = "z", .name = "ana", .abbreviation = ""}),
                make_ref(core::Teacher{.id = "a", .name = "Ana", .abbreviation = ""}),
                make_ref(core::Teacher{.id = "c", .name = "Ángel", .abbreviation = ""})};
  d.rooms = {make_ref(core::Room{.id = "R2", .name = "Zeta", .abbreviation = ""}),
             make_ref(core::Room{.id = "R1", .name = "Alfa", .abbreviation = ""})};
  d.sections = {make_ref(core::Section{.id = "S2", .level = core::Level::PRIMARY, .grade_name = "", .section = "",
                                       .homeroom_id = "", .short_name = "2B"}),
                make_ref(core::Section{.id = "S1", .level = core::Level::PRIMARY, .grade_name = "", .section = "",
                                       .homeroom_id = ""})};
  using Keys = std::vector<std::pair<std::string, std::string>>;
  // Teachers are sorted by name, with the id breaking ties: the two called "Ana" are stored as b,
  // then a, and come out as a, then b. The accented name goes last.
  EXPECT_EQ(row_keys(d, BY_TEACHER), (Keys{{"a", "Ana"}, {"b", "Ana"}, {"z", "ana"}, {"c", "Ángel"}}));
  // Rooms and sections keep their stored order, unlike teachers: R2 stays ahead of R1 although
  // both its id and its name sort later.
  EXPECT_EQ(row_keys(d, BY_CLASSROOM), (Keys{{"R2", "Zeta"}, {"R1", "Alfa"}}));
  EXPECT_EQ(row_keys(d, BY_GRADE), (Keys{{"S2", "2B"}, {"S1", "S1"}}));
  // An unknown view name isn't an error; it is treated as the grade view.
  EXPECT_EQ(row_keys(d, "by_subject"), row_keys(d, BY_GRADE));

  GridModel m;
  // B has three lanes at indexes 1 to 3, and first_row must give the index of the first of them.
  // The lookup is case-sensitive, so "b" finds nothing.
  m.rows = {RowSpec{"A", "A"}, RowSpec{"B", "B", {}, 0}, RowSpec{"B", "B", {}, 1}, RowSpec{"B", "B", {}, 2}};
  EXPECT_EQ(m.first_row("B"), 1);
  EXPECT_EQ(m.first_row("b"), std::nullopt);

  struct Case {
    const char* abbreviation;
    const char* label;
    const char* expected;
  };
  // The tag is the upper-cased first character of the label, not its first byte: "é" takes two
  // bytes in UTF-8 and must stay whole, and "ß" grows into "SS". An empty label adds no brackets,
  // and G1 and G2 give the same tag.
  const Case cases[] = {
      {"ING", "", "ING"},      {"ING", "grupo", "ING(G)"}, {"ING", "G1", "ING(G)"},
      {"ING", "G2", "ING(G)"}, {"MÚS", "ßeta", "MÚS(SS)"}, {"ART", "élite", "ART(É)"},
  };
  for (const auto& c : cases) EXPECT_EQ(group_tag(c.abbreviation, c.label), c.expected) << c.label;
}

TEST(MatrixViewModels, BuilderOperations) {
  const auto periods = std::vector{period("P1", 1), period("P2", 2), period("BR", 3, true), period("P3", 4)};
  {
    // No filter and an empty filter are opposites: nullopt shows each key, while an empty set
    // shows none. A filled set matches exact ids, so "r1" isn't let in by "R1".
    ModelBuilder all(BY_CLASSROOM, std::nullopt, periods);
    ModelBuilder none(BY_CLASSROOM, std::set<std::string>{}, periods);
    ModelBuilder some(BY_CLASSROOM, std::set<std::string>{"R1", "X9"}, periods);
    for (const char* key : {"R1", "r1", "R2"}) {
      EXPECT_TRUE(all.shown(key)) << key;
      EXPECT_FALSE(none.shown(key)) << key;
    }
    EXPECT_TRUE(some.shown("R1"));
    EXPECT_FALSE(some.shown("r1"));
    EXPECT_FALSE(some.shown("R2"));
  }

  ModelBuilder b(BY_CLASSROOM, std::nullopt, periods);
  const std::vector<TipLine> tip{{"matrix.row_tip.name", Params{{"name", "Lab"}}}};
  // Each lane is a model row of its own, so R1 gets index 0 and LAB gets 1, 2 and 3. Asking for 0
  // lanes adds no row and leaves R0 out of the known entities, which later makes its lane lookup
  // return nullopt.
  b.add_row("R1", "A1", {});
  b.add_row("LAB", "LAB", tip, 3);
  b.add_row("R0", "R0", {}, 0);
  ASSERT_EQ(b.model.rows.size(), 4u);
  // Index 3 is LAB's third lane, so the lane stored in it is 2. The lanes of one room repeat the
  // same label and tip.
  EXPECT_EQ(b.model.rows[3], (RowSpec{"LAB", "LAB", tip, 2}));
  EXPECT_EQ(b.rows_of("LAB"), (std::vector<int>{1, 2, 3}));
  EXPECT_TRUE(b.rows_of("R0").empty());
  EXPECT_FALSE(b.entities().contains("R0"));

  struct CellsCase {
    const char* start;
    std::int64_t duration;
    std::vector<Slot> expected;
  };
  const CellsCase cells_cases[] = {
      {"P1", 2, {{"mon", "P1"}, {"mon", "P2"}}},
      {"P2", 2, {{"mon", "P2"}, {"mon", "BR"}}},  // a break is covered too
      {"P3", 2, {{"mon", "P3"}}},                 // cut at the last period
      {"PX", 1, {{"mon", "P1"}}},                 // an unknown start counts from the first period
      {"P1", 0, {}},
  };
  // The duration counts along the ordered periods, breaks included, and stays within the day. From
  // P2 a length of 2 gives P2 and BR, while from P3 it gives P3 alone because nothing follows.
  for (const auto& c : cells_cases)
    EXPECT_EQ(b.cells(*placed("X#1", "mon", c.start, "R1"), c.duration), c.expected) << c.start << c.duration;

  // Lanes: first free lane; all taken -> the first lane, nothing recorded; no rows -> none.
  const std::vector<Slot> p1{{"mon", "P1"}};
  const std::vector<Slot> p1p2{{"mon", "P1"}, {"mon", "P2"}};
  const std::vector<Slot> p2{{"mon", "P2"}};
  // These calls depend on their order, since each success books its slots in the builder. The
  // result is a row index, not a lane number: LAB's lanes are rows 1 to 3. The first call books P1
  // on row 1, so the two-period request moves to row 2 and the next P1 request to row 3.
  EXPECT_EQ(b.lane_for("LAB", p1), 1);
  EXPECT_EQ(b.lane_for("LAB", p1p2), 2);
  EXPECT_EQ(b.lane_for("LAB", p1), 3);
  EXPECT_EQ(b.lane_for("LAB", p1), 1);  // full: drawn over lane 0
  EXPECT_EQ(b.lane_for("LAB", p2), 1);  // P2 still free on lane 0: the overflow recorded nothing
  // With no slots to place nothing can clash, so the first row is returned even though P1 is full
  // in all three lanes.
  EXPECT_EQ(b.lane_for("LAB", {}), 1);
  EXPECT_EQ(b.lane_for("R1", p1), 0);
  EXPECT_EQ(b.lane_for("R1", p2), 0);  // no overlap: the same lane
  EXPECT_EQ(b.lane_for("R0", p1), std::nullopt);
  EXPECT_EQ(b.lane_for("nobody", p1), std::nullopt);
}

TEST(MatrixViewModels, GradeViewOfTheSmallSchool) {
  const auto d = small_school();
  const GridModel m = build_model(d, d.placements, BY_GRADE);
  ASSERT_EQ(m.rows.size(), 2u);
  EXPECT_EQ(m.rows[0], (RowSpec{"S1", "1A",
                                {{"matrix.row_tip.grade", Params{{"grade", "Primero"}, {"section", "A"}}},
                                 {"matrix.row_tip.level", Params{{"level_key", "level.primary"}}},
                                 {"matrix.row_tip.students", Params{{"count", 30}}},
                                 {"matrix.row_tip.homeroom_teacher", Params{{"name", "Ana"}}},
                                 {"matrix.row_tip.homeroom", Params{{"name", "Aula 1"}}}},
                                0}));
  EXPECT_EQ(m.rows[1], (RowSpec{"S2", "S2",
                                {{"matrix.row_tip.grade", Params{{"grade", "Séptimo"}, {"section", "B"}}},
                                 {"matrix.row_tip.level", Params{{"level_key", "level.lower_secondary"}}}},
                                0}));
  // S2's P3 cells are unavailable because that period applies to primary only. They are missing
  // from the closed cells below, since a period that doesn't apply to a class isn't a closure.
  EXPECT_EQ(m.unavailable, (std::set<Cell>{cell(0, "mon", "P1"), cell(0, "mon", "P2"), cell(0, "tue", "P2"),
                                           cell(1, "mon", "P1"), cell(1, "mon", "P3"), cell(1, "tue", "P3")}));
  // A school closure carries its reason along, but a level closure has an empty one: the "Recess"
  // text isn't copied, and the recess map gives the level and times for those same cells instead.
  EXPECT_EQ(m.closed, (std::map<Cell, ClosedCell>{{cell(0, "mon", "P1"), {"school", "Assembly"}},
                                                  {cell(0, "mon", "P2"), {"level", ""}},
                                                  {cell(0, "tue", "P2"), {"level", ""}},
                                                  {cell(1, "mon", "P1"), {"school", "Assembly"}}}));
  EXPECT_EQ(m.recess, (std::map<Cell, RecessCell>{{cell(0, "mon", "P2"), {"primary", "09:00", "09:45"}},
                                                  {cell(0, "tue", "P2"), {"primary", "09:00", "09:45"}}}));
  EXPECT_TRUE(m.markers.empty());

  BadgeSpec mat1 = badge("L1#1", "MAT", "ANAM", "#112233");
  mat1.section = "1A";
  mat1.subjects = {"Matemáticas"};
  mat1.teachers = {"Ana"};
  mat1.rooms = {"Aula 1"};
  BadgeSpec mat2 = mat1;
  mat2.block_id = "L1#2";
  mat2.pinned = true;
  mat2.origin = "manual";
  // The second line stays empty because Bea has no abbreviation. The fallback to the id that row
  // labels use doesn't apply to this text.
  BadgeSpec ing = badge("L2#1", "ING", "", std::nullopt);
  ing.span = 2;
  ing.section = "S2";
  ing.subjects = {"Inglés"};
  ing.teachers = {"Bea"};
  ing.rooms = {"Lab"};
  // In the class's row both groups share one chip: the first gives the main text and colour, the
  // second goes into the split half. That half has no colour because ING has none.
  BadgeSpec art = badge("L3#1", "ART(G)", "ANAM", "#445566");
  art.split = SplitHalf{"ING(G)", std::nullopt};
  art.section = "1A";
  art.subjects = {"Arte", "Inglés"};
  art.teachers = {"Ana"};  // the second teacher names nobody
  art.rooms = {"Lab"};
  art.groups = {std::string(core::DEFAULT_GROUP_1_LABEL), std::string(core::DEFAULT_GROUP_2_LABEL)};
  EXPECT_EQ(badges_of(m), (std::map<Cell, BadgeSpec>{{cell(0, "mon", "P1"), mat1},
                                                     {cell(0, "tue", "P3"), mat2},
                                                     {cell(1, "mon", "P2"), ing},
                                                     {cell(0, "mon", "P2"), art}}));
  // Stored in block-id order.
  std::vector<std::string> order;
  for (const auto& [c, b] : m.badges) order.push_back(b.block_id);
  EXPECT_EQ(order, (std::vector<std::string>{"L1#1", "L1#2", "L2#1", "L3#1"}));

  // Gaps are not read outside the teacher view; a filter keeps only its entities.
  EXPECT_EQ(build_model(d, d.placements, BY_GRADE, std::nullopt, {{"T1", "mon", "P2", true}}), m);
  // Rows are numbered after filtering, so S2 moves from row 1 to row 0, and the unknown S9 adds
  // nothing. The three unavailable cells are Monday P1 and P3 on both days; the one chip is L2#1,
  // as L4 draws none.
  const GridModel only_s2 = build_model(d, d.placements, BY_GRADE, std::set<std::string>{"S2", "S9"});
  ASSERT_EQ(only_s2.rows.size(), 1u);
  EXPECT_EQ(only_s2.unavailable.size(), 3u);
  EXPECT_EQ(only_s2.badges.size(), 1u);
  const GridModel none = build_model(d, d.placements, BY_GRADE, std::set<std::string>{});
  // An empty filter must leave nothing behind, neither rows nor closures, so the result equals a
  // default model, whose view is also the grade view.
  EXPECT_EQ(none, GridModel{});
}

TEST(MatrixViewModels, TeacherViewOfTheSmallSchool) {
  const auto d = small_school();
  // T1's two gaps differ in their flag, which must arrive unchanged as the marker's value; the gap
  // count in the row tip takes in both. TX has no row, so its gap is dropped.
  const std::vector<core::timetable_view::TeacherGap> gaps{
      {"T1", "mon", "P3", false}, {"TX", "mon", "P3", true}, {"T1", "tue", "P2", true}};
  const GridModel m = build_model(d, d.placements, BY_TEACHER, std::nullopt, gaps);
  EXPECT_EQ(m.view, "by_teacher");
  ASSERT_EQ(m.rows.size(), 2u);
  // Placed and total are counted in periods. T1 has two single blocks of L1 and one of L3, which
  // makes 3 of 3; T2's single double block counts as 2 of 2.
  EXPECT_EQ(m.rows[0], (RowSpec{"T1", "ANAM",
                                {{"matrix.row_tip.name", Params{{"name", "Ana"}}},
                                 {"matrix.row_tip.periods", Params{{"placed", 3}, {"total", 3}}},
                                 {"matrix.row_tip.contract", Params{{"hours", 0}}},
                                 {"matrix.row_tip.gaps", Params{{"count", 2}}}},
                                0}));
  EXPECT_EQ(m.rows[1], (RowSpec{"T2", "T2",
                                {{"matrix.row_tip.name", Params{{"name", "Bea"}}},
                                 {"matrix.row_tip.periods", Params{{"placed", 2}, {"total", 2}}},
                                 {"matrix.row_tip.gaps", Params{{"count", 0}}}},
                                0}));
  // Tuesday P1 is unavailable for T2 through the teacher's own entry and so isn't among the closed
  // cells. Primary's recess on P2 doesn't reach teacher rows at all.
  EXPECT_EQ(m.unavailable, (std::set<Cell>{cell(0, "mon", "P1"), cell(1, "mon", "P1"), cell(1, "tue", "P1")}));
  EXPECT_EQ(m.closed, (std::map<Cell, ClosedCell>{{cell(0, "mon", "P1"), {"school", "Assembly"}},
                                                  {cell(1, "mon", "P1"), {"school", "Assembly"}}}));
  EXPECT_TRUE(m.recess.empty());
  EXPECT_EQ(m.markers, (std::map<Cell, bool>{{cell(0, "mon", "P3"), false}, {cell(0, "tue", "P2"), true}}));

  // Here the second line names the class instead of the teacher, with the section id as its short
  // form. The lists of neighbouring classes stay empty, since each teacher's row holds one class.
  BadgeSpec mat1 = badge("L1#1", "MAT", "1A", "#112233");
  mat1.section = "1A";
  mat1.subjects = {"Matemáticas"};
  mat1.teachers = {"Ana"};
  mat1.rooms = {"Aula 1"};
  mat1.secondary_short = "S1";
  BadgeSpec mat2 = mat1;
  mat2.block_id = "L1#2";
  mat2.pinned = true;
  mat2.origin = "manual";
  BadgeSpec ing = badge("L2#1", "ING", "S2", std::nullopt);
  ing.span = 2;
  ing.section = "S2";
  ing.subjects = {"Inglés"};
  ing.teachers = {"Bea"};
  ing.rooms = {"Lab"};
  ing.secondary_short = "S2";
  // T1 teaches only the first group, so this chip has no split half and lists one group. The tip
  // still names both subjects. The second group has no chip because TX has no row.
  BadgeSpec art = badge("L3#1", "ART(G)", "1A", "#445566");
  art.section = "1A";
  art.subjects = {"Arte", "Inglés"};
  art.teachers = {"Ana"};
  art.rooms = {"Lab"};
  art.secondary_short = "S1";
  art.groups = {std::string(core::DEFAULT_GROUP_1_LABEL)};  // the teacher's own group
  EXPECT_EQ(badges_of(m), (std::map<Cell, BadgeSpec>{{cell(0, "mon", "P1"), mat1},
                                                     {cell(0, "tue", "P3"), mat2},
                                                     {cell(1, "mon", "P2"), ing},
                                                     {cell(0, "mon", "P2"), art}}));
}

// However large a room's figure, its lanes stop at the groups that can meet at once: one per
// class, two for a class with a split lesson (S1 here).
TEST(MatrixViewModels, ARoomsLanesStopAtTheMostGroupsThatCanMeetInItAtOnce) {
  auto d = small_school();
  // S1 can bring two groups and S2 one, so the limit is 3 whatever the larger figure says. The
  // expected total adds R1's single row.
  for (const std::int64_t groups : {std::int64_t{3}, std::int64_t{4}, std::int64_t{1000000}}) {
    d.rooms[1] = make_ref(core::Room{.id = "LAB", .name = "Lab", .abbreviation = "", .simultaneous_groups = groups});
    const GridModel m = build_model(d, d.placements, BY_CLASSROOM, std::nullopt, {});
    EXPECT_EQ(m.rows.size(), 1u + 3u) << groups;
  }
  // Once the lesson isn't split, S1 counts as one group and the limit falls to 1 + 1 = 2, even
  // though the room's figure is still the 1000000 left by the loop.
  auto whole = *d.lessons[2];
  ASSERT_TRUE(whole.is_split);
  whole.is_split = false;
  d.lessons[2] = make_ref(whole);
  EXPECT_EQ(build_model(d, d.placements, BY_CLASSROOM, std::nullopt, {}).rows.size(), 1u + 2u);
}

TEST(MatrixViewModels, ClassroomViewOfTheSmallSchool) {
  const auto d = small_school();
  const GridModel m = build_model(d, d.placements, BY_CLASSROOM, std::nullopt, {{"T1", "mon", "P3", true}});
  ASSERT_EQ(m.rows.size(), 4u);
  // R1 is used 3 times: by L1#1, L1#2 and L4#1, the last of which has no chip. The total is three
  // teaching periods on two days, 6, as the break isn't counted.
  EXPECT_EQ(m.rows[0], (RowSpec{"R1", "A1",
                                {{"matrix.row_tip.name", Params{{"name", "Aula 1"}}},
                                 {"matrix.row_tip.room_type", Params{{"type_key", "room_type.standard"}}},
                                 {"matrix.row_tip.groups", Params{{"count", 1}}},
                                 {"matrix.row_tip.occupancy", Params{{"used", 3}, {"total", 6}}}},
                                0}));
  // The total is multiplied by the lanes, 3 periods x 2 days x 3 lanes = 18. The 3 used are the
  // two periods of L2#1 and the one of L3#1; the split lesson counts once although it fills two
  // lanes.
  const std::vector<TipLine> lab_tip{{"matrix.row_tip.name", Params{{"name", "Lab"}}},
                                     {"matrix.row_tip.room_type", Params{{"type_key", "room_type.lab"}}},
                                     {"matrix.row_tip.capacity", Params{{"count", 0}}},
                                     {"matrix.row_tip.groups", Params{{"count", 3}}},
                                     {"matrix.row_tip.occupancy", Params{{"used", 3}, {"total", 18}}}};
  for (int lane = 0; lane < 3; ++lane) EXPECT_EQ(m.rows[1 + lane], (RowSpec{"LAB", "LAB", lab_tip, lane}));
  std::set<Cell> school;
  std::map<Cell, ClosedCell> closed;
  // A school closure is repeated on each lane, not just the first row of a room. Neither the
  // level's recess nor the gap passed in has an effect in this view.
  for (int row = 0; row < 4; ++row) {
    school.insert(cell(row, "mon", "P1"));
    closed.emplace(cell(row, "mon", "P1"), ClosedCell{"school", "Assembly"});
  }
  EXPECT_EQ(m.unavailable, school);
  EXPECT_EQ(m.closed, closed);
  EXPECT_TRUE(m.recess.empty());
  EXPECT_TRUE(m.markers.empty());

  // The double lesson takes lane 0; the split lesson's two groups share its room and take lanes 1
  // and 2; the lesson without a teacher gives nothing.
  std::map<Cell, std::string> texts;
  for (const auto& [c, b] : m.badges) texts.emplace(c, b.block_id + " " + b.text);
  EXPECT_EQ(texts, (std::map<Cell, std::string>{{cell(0, "mon", "P1"), "L1#1 MAT"},
                                                {cell(0, "tue", "P3"), "L1#2 MAT"},
                                                {cell(1, "mon", "P2"), "L2#1 ING"},
                                                {cell(2, "mon", "P2"), "L3#1 ART(G)"},
                                                {cell(3, "mon", "P2"), "L3#1 ING(G)"}}));
  EXPECT_EQ(m.badges.find(cell(3, "mon", "P2"))->color, std::nullopt);
  EXPECT_EQ(m.badges.find(cell(2, "mon", "P2"))->color, "#445566");
  // Each group's chip names its own group for its tip.
  EXPECT_EQ(m.badges.find(cell(2, "mon", "P2"))->groups, (std::vector<std::string>{std::string(core::DEFAULT_GROUP_1_LABEL)}));
  EXPECT_EQ(m.badges.find(cell(3, "mon", "P2"))->groups, (std::vector<std::string>{std::string(core::DEFAULT_GROUP_2_LABEL)}));
  EXPECT_TRUE(m.badges.find(cell(0, "mon", "P1"))->groups.empty());
  // What a chip's second line, cut, reads apart from: the classes of every lane of its room's row;
  // a row of one class has nothing beside it.
  // Those of the same day, drawn beside it, the same here.
  for (const Cell& c : {cell(1, "mon", "P2"), cell(2, "mon", "P2"), cell(3, "mon", "P2")}) {
    EXPECT_EQ(m.badges.find(c)->beside, (std::vector<std::string>{"S1", "S2"})) << c.row;
    EXPECT_EQ(m.badges.find(c)->near, (std::vector<std::string>{"S1", "S2"})) << c.row;
  }
  // L4#1 puts class S2 in this room on Tuesday, but without a chip it doesn't count, so the row is
  // left with S1 alone.
  EXPECT_TRUE(m.badges.find(cell(0, "mon", "P1"))->beside.empty());
  EXPECT_TRUE(m.badges.find(cell(0, "mon", "P1"))->near.empty());
}

TEST(MatrixViewModels, ChipsOfOneStartCellAndSplitGroups) {
  auto d = small_school();
  d.availability.clear();
  // Two lessons of one teacher at one cell: the later block id wins. A split lesson whose groups
  // have one teacher shows only its second group's chip in that teacher's row.
  auto split = *d.lessons[2];
  split.aux_teacher_id = "T1";
  d.lessons[2] = make_ref(split);
  // L0 is added after L1 in the lessons, and its placement comes first, yet L1#1 must win the
  // shared cell: chips are written in block-id order and a later one replaces an earlier one.
  d.lessons.push_back(lesson("L0", "S1", "ING", "T1", 1));
  d.placements = {placed("L3#1", "tue", "P1", "R1"), placed("L0#1", "mon", "P1", "R1"),
                  placed("L1#1", "mon", "P1", "R1")};
  const GridModel m = build_model(d, d.placements, BY_TEACHER);
  ASSERT_EQ(m.badges.size(), 2u);
  EXPECT_EQ(m.badges.find(cell(0, "mon", "P1"))->block_id, "L1#1");
  // Both groups aim at the same cell of Ana's row, so the second group's chip replaces the first.
  // The teacher list keeps one entry per group, which is why "Ana" appears twice.
  EXPECT_EQ(m.badges.find(cell(0, "tue", "P1"))->text, "ING(G)");
  EXPECT_EQ(m.badges.find(cell(0, "tue", "P1"))->groups, (std::vector<std::string>{std::string(core::DEFAULT_GROUP_2_LABEL)}));
  EXPECT_EQ(m.badges.find(cell(0, "tue", "P1"))->teachers, (std::vector<std::string>{"Ana", "Ana"}));
}

TEST(MatrixViewModels, LanesNeverOverlapWhileARoomHasAFreeLane) {
  // A two-lane room, five periods without a break: never more than two lessons at once, but in
  // block-id order the fourth block would find both lanes taken.
  core::SchoolData d;
  d.config.school_days = {"mon"};
  for (int i = 1; i <= 5; ++i) d.periods.push_back(period("P" + std::to_string(i), i));
  d.teachers = {make_ref(core::Teacher{.id = "T", .name = "T", .abbreviation = "T"})};
  d.subjects = {make_ref(core::Subject{.id = "S", .name = "S", .abbreviation = "S"})};
  d.rooms = {make_ref(core::Room{.id = "R", .name = "R", .abbreviation = "R", .simultaneous_groups = 2})};
  // In block-id order, L1 (P1-P2) and L2 (P4-P5) would take lane 0 and L3 (P3-P4) lane 1, leaving
  // no lane for L4 (P2-P3). In order of start, L1 and L3 fit in lane 0 and L4 and L2 in lane 1.
  const char* starts[] = {"P1", "P4", "P3", "P2"};
  for (int i = 0; i < 4; ++i) {
    const std::string id = "L" + std::to_string(i + 1), section = "C" + std::to_string(i + 1);
    // Each lesson gets a class of its own, so the limit by classes is 4 and it is the room's
    // figure of 2 that decides the number of lanes.
    d.sections.push_back(make_ref(core::Section{
        .id = section, .level = core::Level::PRIMARY, .grade_name = "G", .section = section, .homeroom_id = "R"}));
    d.lessons.push_back(lesson(id, section, "S", "T", 2, 2));
    d.placements.push_back(placed(id + "#1", "mon", starts[i], "R"));
  }
  const GridModel m = build_model(d, d.placements, BY_CLASSROOM);
  ASSERT_EQ(m.badges.size(), 4u);
  std::map<int, std::set<std::string>> taken;
  for (const auto& [c, b] : m.badges) {
    // Reads the number from the second character of the period id, which works only while the ids
    // here have a single digit. An insert that returns false means two chips cover the same period
    // in one lane.
    const int first = c.period_id[1] - '0';
    for (int k = 0; k < b.span; ++k)
      EXPECT_TRUE(taken[c.row].insert("P" + std::to_string(first + k)).second)
          << b.block_id << " overlaps on row " << c.row;
  }
  // Chips are still stored in block-id order.
  std::vector<std::string> order;
  for (const auto& [c, b] : m.badges) order.push_back(b.block_id);
  EXPECT_EQ(order, (std::vector<std::string>{"L1#1", "L2#1", "L3#1", "L4#1"}));
}

}  // namespace view_logic_test
