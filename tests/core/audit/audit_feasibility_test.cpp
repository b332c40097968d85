/*
 * Checks the arithmetic that decides whether a school's lessons can fit its week: demand and
 * supply per teacher, section and room, the states drawn from them, and the findings raised when
 * demand is the larger. Small builders make records that carry just the fields under test, and
 * week() puts them into a five-day school. The tests then run af::capacity or
 * af::check_feasibility over the whole SchoolData, and figure() picks single results out of the
 * answer. Findings reach their sheet rows through record addresses, so the data has to be complete
 * before a Rows table is filled from it.
 */
#include "core/audit/audit_feasibility.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <map>

namespace audit_feasibility_test {

using namespace core;
namespace af = core::audit_feasibility;

// An empty levels list opens the period to every level. A break keeps its place in the order, and
// so separates the periods on either side of it.
Ref<Period> period(std::string id, std::int64_t order, bool is_break = false, std::vector<Level> levels = {}) {
  return make_ref(Period{.id = std::move(id), .order = order, .label = "", .start_time = "", .end_time = "",
                         .is_break = is_break, .applies_to = std::move(levels)});
}

// Periods P1..Pn of every level.
std::vector<Ref<Period>> periods(int n) {
  std::vector<Ref<Period>> out;
  for (int i = 1; i <= n; ++i) out.push_back(period("P" + std::to_string(i), i));
  return out;
}

// No contract and a contract of 0 are different inputs: with no lessons the first ends as
// NO_CONTRACT, the second as COMPLETE.
Ref<Teacher> teacher(std::string id, std::optional<std::int64_t> contract = std::nullopt,
                     std::optional<std::int64_t> max_day = std::nullopt) {
  return make_ref(Teacher{.id = id, .name = "Name " + id, .abbreviation = "", .max_periods_day = max_day,
                          .contract_hours = contract});
}

Ref<Section> section(std::string id, Level level = Level::PRIMARY, std::string homeroom = "") {
  return make_ref(Section{.id = std::move(id), .level = level, .grade_name = "", .section = "",
                          .homeroom_id = std::move(homeroom)});
}

// The number of groups multiplies the supply: over 30 weekly slots a room for one group supplies
// 30 and a room for two supplies 60.
Ref<Room> room(std::string id, std::int64_t groups = 1, RoomType type = RoomType::STANDARD) {
  return make_ref(Room{.id = id, .name = "Room " + id, .abbreviation = "", .room_type = type,
                       .simultaneous_groups = groups});
}

// Being an aggregate, it lets a test name just the fields that matter. Designated initializers
// have to follow the declaration order, so a new field must go where the existing calls still
// compile.
struct LessonSpec {
  std::string id, section, teacher;
  std::int64_t weekly = 1, block = 1;
  // Without a room the lesson is charged to the homeroom of its section, as the lesson ANY below
  // shows.
  std::optional<std::string> room{};
  bool split = false;
  std::optional<std::string> aux_teacher{}, aux_room{};
};

// Every lesson gets the subject "S", which no test here defines, because the figures do not depend
// on the subject.
Ref<Lesson> lesson(const LessonSpec& s) {
  return make_ref(Lesson{.id = s.id, .section_id = s.section, .subject_id = "S", .teacher_id = s.teacher,
                         .weekly_periods = s.weekly, .block_length = s.block, .room_id = s.room,
                         .is_split = s.split, .aux_teacher_id = s.aux_teacher, .aux_room_id = s.aux_room});
}

// A record closes slots and does not open them. "*" as day or period covers all of them, so ("*",
// "*") shuts the entity for the whole week.
Ref<Availability> closed(EntityType type, std::string id, std::string day, std::string period) {
  return make_ref(Availability{.entity_type = type, .entity_id = std::move(id), .day = std::move(day),
                               .period_id = std::move(period)});
}

// week(6) gives 5 x 6 = 30 slots. A teacher's day is capped at 6 periods by default, so the cap
// first shows with more periods: week(8) holds 40 slots, but a teacher without a limit of their
// own still supplies 30.
SchoolData week(int periods_per_day) {
  SchoolData data;
  data.config.school_days = {"mon", "tue", "wed", "thu", "fri"};
  data.periods = periods(periods_per_day);
  return data;
}

// The result refers into the map passed in, so keep the map alive, or copy the value out within
// the same expression.
const af::Capacity& figure(const OrderedMap<std::string, std::vector<af::Capacity>>& all, std::string_view kind,
                           std::string_view id) {
  for (const auto& f : all.at(std::string(kind)))
    if (f.entity_id == id) return f;
  // An id without a figure ends the test with an exception instead of comparing against some
  // default figure.
  throw std::out_of_range(std::string(id));
}

// Builds Capacity values directly, without any school, so that state, margin and pressure are
// tested on the bare numbers.
TEST(Capacity, DerivedValuesAndStates) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    std::string_view kind;
    std::int64_t demand, supply;
    std::optional<std::int64_t> contract;
    std::string_view state;
    std::int64_t margin;
    double pressure;
  };
  // A teacher is measured against the contract if there is one, else against the supply, and the
  // margin is the plain distance: demand 25 with supply 30 and contract 24 is over by 1, with
  // pressure 25/24. With 24/24 and contract 26 the state is tight, since no free period is left to
  // fill the 2 still owed. Sections and rooms are complete where a teacher without a contract
  // would be tight.
  const Case cases[] = {
      {af::TEACHERS, 24, 24, std::nullopt, af::TIGHT, 0, 1.0},
      {af::TEACHERS, 24, 24, 24, af::COMPLETE, 0, 1.0},
      {af::TEACHERS, 24, 24, 26, af::TIGHT, 2, 24.0 / 26},
      {af::TEACHERS, 25, 30, 24, af::OVER, 1, 25.0 / 24},
      {af::TEACHERS, 31, 30, std::nullopt, af::OVER, 1, 31.0 / 30},
      {af::TEACHERS, 0, 0, std::nullopt, af::NO_CONTRACT, 0, 0.0},  // no demand is never tight
      {af::TEACHERS, 3, 30, 0, af::OVER, 3, inf},
      {af::TEACHERS, 0, 30, 0, af::COMPLETE, 0, 0.0},
      {af::TEACHERS, 20, 30, 25, af::SHORT, 5, 0.8},
      {af::SECTIONS, 30, 25, std::nullopt, af::OVER, 5, 1.2},
      {af::SECTIONS, 25, 25, std::nullopt, af::COMPLETE, 0, 1.0},
      {af::ROOMS, 20, 25, std::nullopt, af::FREE, 5, 0.8},
      {af::ROOMS, 0, 0, std::nullopt, af::COMPLETE, 0, 0.0},
  };
  for (const auto& c : cases) {
    const af::Capacity f{std::string(c.kind), "X", "X", c.demand, c.supply, c.contract};
    const std::string what = std::string(c.kind) + " " + std::to_string(c.demand) + "/" + std::to_string(c.supply);
    EXPECT_EQ(f.state(), c.state) << what;
    EXPECT_EQ(f.margin(), c.margin) << what;
    // Exact comparison of doubles works here because 30/25 and the literal 1.2 round to the same
    // nearest double. The contract of 0 with a demand of 3 must give infinity and not fail on the
    // division.
    EXPECT_EQ(f.pressure(), c.pressure) << what;
  }
}

// Every teacher, section and room gets a figure even when no lesson refers to it, so a school that
// has just been set up already shows its supply.
TEST(Capacity, SchoolWithoutLessons) {
  SchoolData data = week(6);
  data.teachers = {teacher("T0"), teacher("T1", 0), teacher("T2", 20)};
  data.sections = {section("1A")};
  data.rooms = {room("R1"), room("LAB", 1, RoomType::LAB)};
  // Closing every day and period takes the lab's supply to 0. With demand 0 as well, the room
  // counts as complete and not as over.
  data.availability = {closed(EntityType::ROOM, "LAB", "*", "*")};
  const auto all = af::capacity(data);
  EXPECT_EQ(all.keys(), (std::vector<std::string>{"sections", "teachers", "rooms"}));
  const std::map<std::string, std::string_view> states{{"T0", af::NO_CONTRACT}, {"T1", af::COMPLETE}, {"T2", af::SHORT}};
  for (const auto& f : all.at("teachers")) {
    EXPECT_EQ(f.demand, 0);
    EXPECT_EQ(f.state(), states.at(f.entity_id)) << f.entity_id;
  }
  EXPECT_EQ(figure(all, af::SECTIONS, "1A").state(), af::FREE);
  EXPECT_EQ(figure(all, af::SECTIONS, "1A").name, "1A");
  EXPECT_EQ(figure(all, af::ROOMS, "R1").supply, 30);
  const auto& lab = figure(all, af::ROOMS, "LAB");
  EXPECT_EQ(lab.supply, 0);
  EXPECT_EQ(lab.state(), af::COMPLETE);
  // A room is special by its type, not by its use: no lesson is held in either room here.
  EXPECT_TRUE(lab.special);
  EXPECT_FALSE(figure(all, af::ROOMS, "R1").special);
}

// Follows each lesson to everyone it is charged to. The second teacher and second room of a lesson
// count only while the lesson is split.
TEST(Capacity, DemandOfTeachersSectionsAndRooms) {
  SchoolData data = week(6);
  data.teachers = {teacher("T1"), teacher("T2"), teacher("T3")};
  data.sections = {section("1A", Level::PRIMARY, "H1")};
  data.rooms = {room("H1"), room("R1"), room("R2", 2)};
  // SPLIT has two groups and one room, so R1 is charged 2 x 4 = 8 periods. SELF names T2 twice and
  // charges that teacher twice, although the section pays for the lesson once.
  data.lessons = {
      lesson({.id = "ANY", .section = "1A", .teacher = "*", .weekly = 3}),  // homeroom H1
      lesson({.id = "SPLIT", .section = "1A", .teacher = "T1", .weekly = 4, .room = "R1", .split = true,
              .aux_teacher = "T2"}),  // no aux room: R1 charged for both groups
      lesson({.id = "NOSPLIT", .section = "1A", .teacher = "T1", .weekly = 2, .room = "R2", .aux_teacher = "T3",
              .aux_room = "R1"}),
      lesson({.id = "SELF", .section = "1A", .teacher = "T2", .weekly = 1, .room = "R2", .split = true,
              .aux_teacher = "T2", .aux_room = "R1"}),
      lesson({.id = "GHOST", .section = "9Z", .teacher = "T3", .weekly = 5, .room = "NOROOM"}),
  };
  const auto all = af::capacity(data);
  EXPECT_EQ(figure(all, af::TEACHERS, "T1").demand, 6);
  EXPECT_EQ(figure(all, af::TEACHERS, "T2").demand, 4 + 2);  // aux of SPLIT, main and aux of SELF
  // The 5 periods of GHOST reach T3 although section 9Z does not exist: each side of a lesson is
  // counted separately.
  EXPECT_EQ(figure(all, af::TEACHERS, "T3").demand, 5);      // NOSPLIT's aux teacher counts for nothing
  EXPECT_EQ(figure(all, af::SECTIONS, "1A").demand, 3 + 4 + 2 + 1);
  EXPECT_EQ(figure(all, af::ROOMS, "H1").demand, 3);
  EXPECT_EQ(figure(all, af::ROOMS, "R1").demand, 8 + 1);
  EXPECT_EQ(figure(all, af::ROOMS, "R2").demand, 2 + 1);
  EXPECT_EQ(figure(all, af::ROOMS, "R2").supply, 60);  // two groups at a time
  EXPECT_EQ(all.at("sections").size(), 1u);             // demand of unknown ids is in no figure
}

// Works out one teacher's supply under different limits, levels and closures. The base is 5 days
// of 8 periods, 40 slots, and each case changes a single aspect of it.
TEST(Capacity, TeacherSupply) {
  // Eight periods a day; P5..P8 of every level but primary-only P7.
  const auto build = [](std::function<void(SchoolData&)> change) {
    SchoolData data = week(8);
    data.teachers = {teacher("T")};
    data.sections = {section("1A", Level::PRIMARY), section("7A", Level::LOWER_SECONDARY),
                     section("X", Level::UPPER_SECONDARY)};
    // The change comes last, so a case may replace the teachers or periods and not just add to
    // them.
    change(data);
    // The map from capacity() is a temporary that lives until the end of this statement, which is
    // long enough to copy the number out of the reference figure() returns.
    return figure(af::capacity(data), af::TEACHERS, "T").supply;
  };
  // One weekly period per section is enough, because supply depends on the levels a teacher meets
  // and not on the number of lessons.
  const auto teaches = [](std::vector<std::string> sections) {
    std::vector<Ref<Lesson>> out;
    for (auto& s : sections) out.push_back(lesson({.id = "L" + s, .section = s, .teacher = "T"}));
    return out;
  };
  const auto afternoon = [](std::string level) {
    std::vector<Ref<Availability>> out;
    for (const char* p : {"P5", "P6", "P7", "P8"}) out.push_back(closed(EntityType::LEVEL, level, "mon", p));
    return out;
  };
  EXPECT_EQ(build([](SchoolData&) {}), 5 * 6);  // the global daily limit, 6
  // The teacher's own limit of 7 replaces the global 6 and does not have to stay below it.
  EXPECT_EQ(build([](SchoolData& d) { d.teachers = {teacher("T", std::nullopt, 7)}; }), 5 * 7);
  // A personal limit of 0 does not close the teacher's day: all 8 periods stay open.
  EXPECT_EQ(build([](SchoolData& d) {
              d.teachers = {teacher("T", std::nullopt, 0)};
              d.meta.global_max_periods_day = 8;
            }),
            5 * 8);
  // A limit longer than the day adds nothing: 12 allowed, but 8 periods exist, so 5 x 8.
  EXPECT_EQ(build([](SchoolData& d) { d.meta.global_max_periods_day = 12; }), 5 * 8);
  // A slot closed for one of the teacher's two levels stays; closed for both, it goes.
  EXPECT_EQ(build([&](SchoolData& d) {
              d.meta.global_max_periods_day = 8;
              d.lessons = teaches({"1A", "7A"});
              d.availability = afternoon("primary");
            }),
            40);
  EXPECT_EQ(build([&](SchoolData& d) {
              d.meta.global_max_periods_day = 8;
              d.lessons = teaches({"1A", "7A"});
              d.availability = afternoon("primary");
              // With the four Monday afternoon slots closed for both levels, 40 - 4 = 36 remain.
              for (auto& e : afternoon("lower_secondary")) d.availability.push_back(e);
            }),
            36);
  // Only the periods of the levels taught count; lessons of unknown sections leave every period.
  const auto primary_p8 = [&](SchoolData& d) {
    d.meta.global_max_periods_day = 8;
    // Narrows the last period to primary. A teacher of 7A then has 7 periods on 5 days, 35, while
    // one whose lessons name an unknown section keeps all 40.
    d.periods.back() = period("P8", 8, false, {Level::PRIMARY});
  };
  EXPECT_EQ(build([&](SchoolData& d) {
              primary_p8(d);
              d.lessons = teaches({"7A"});
            }),
            35);
  EXPECT_EQ(build([&](SchoolData& d) {
              primary_p8(d);
              d.lessons = teaches({"9Z"});
            }),
            40);
  // Own availability and school-wide blocks.
  EXPECT_EQ(build([&](SchoolData& d) {
              d.availability = {closed(EntityType::TEACHER, "T", "fri", "*"), closed(EntityType::SCHOOL, "*", "*", "P1")};
            }),
            4 * 6);  // 7 free periods a day, capped at 6, on four days
}

TEST(Capacity, TeachersOfDifferentLevelsInOneSchool) {
  // The afternoon of Monday is closed for primary; each teacher's supply follows the levels taught,
  // also after a teacher of another set of levels.
  SchoolData data = week(8);
  data.meta.global_max_periods_day = 8;
  data.sections = {section("1A", Level::PRIMARY), section("7A", Level::LOWER_SECONDARY)};
  // Teachers of primary alone stand on both sides of a lower secondary one, so a supply worked out
  // for one set of levels and wrongly used for another would show in S, Q or B.
  data.teachers = {teacher("P"), teacher("S"), teacher("Q"), teacher("B"), teacher("N")};
  data.lessons = {lesson({.id = "L1", .section = "1A", .teacher = "P"}),
                  lesson({.id = "L2", .section = "7A", .teacher = "S"}),
                  lesson({.id = "L3", .section = "1A", .teacher = "Q"}),
                  lesson({.id = "L4", .section = "1A", .teacher = "B"}),
                  lesson({.id = "L5", .section = "7A", .teacher = "B"})};
  for (const char* p : {"P5", "P6", "P7", "P8"})
    data.availability.push_back(closed(EntityType::LEVEL, "primary", "mon", p));
  data.availability.push_back(closed(EntityType::TEACHER, "Q", "tue", "*"));
  const auto all = af::capacity(data);
  EXPECT_EQ(figure(all, af::TEACHERS, "P").supply, 36);
  EXPECT_EQ(figure(all, af::TEACHERS, "S").supply, 40);
  // Monday leaves 4 of 8 periods, Tuesday none and the other three days 8 each: 4 + 0 + 24 = 28.
  EXPECT_EQ(figure(all, af::TEACHERS, "Q").supply, 28);  // primary, and Tuesday off
  EXPECT_EQ(figure(all, af::TEACHERS, "B").supply, 40);  // a slot closed to one of two levels stays
  EXPECT_EQ(figure(all, af::TEACHERS, "N").supply, 40);  // no lessons: every level's periods
}

// With every period reserved for primary, an upper secondary section has no slot at all, so a
// single weekly lesson already puts it over.
TEST(Capacity, SectionOfALevelWithoutPeriods) {
  SchoolData data = week(4);
  for (auto& p : data.periods) p = period(p->id, p->order, false, {Level::PRIMARY});
  data.sections = {section("10A", Level::UPPER_SECONDARY)};
  data.lessons = {lesson({.id = "L", .section = "10A", .teacher = "T"})};
  const auto all = af::capacity(data);
  const auto& f = figure(all, af::SECTIONS, "10A");
  EXPECT_EQ(f.supply, 0);
  EXPECT_EQ(f.state(), af::OVER);
}

// Row lookup over the records' addresses.
struct Rows {
  // The key joins the sheet name to the address, so a record is found only under its own sheet,
  // and two records with equal fields stay apart.
  std::map<std::pair<std::string, const void*>, std::int64_t> rows;
  // The returned function keeps a pointer to this object, so the Rows has to outlive every call
  // made through it.
  af::RowOf fn() const {
    return [this](std::string_view sheet, const void* record) -> std::optional<std::int64_t> {
      const auto it = rows.find({std::string(sheet), record});
      if (it == rows.end()) return std::nullopt;
      return it->second;
    };
  }
};

// Puts each kind of entity just below, at and just above its limit, because a finding needs demand
// strictly above supply.
TEST(Feasibility, DemandAboveSupplyInCatalogOrder) {
  SchoolData data = week(6);
  data.teachers = {teacher("T1"), teacher("T2"), teacher("T3"), teacher("T4")};
  data.sections = {section("1A"), section("1B"), section("1C")};
  data.rooms = {room("R1", 2), room("R2")};
  // Five of the 30 slots of T1 go on Monday, leaving 25. T4 loses the six of Tuesday, leaving 24.
  for (const char* p : {"P1", "P2", "P3", "P4", "P5"}) data.availability.push_back(closed(EntityType::TEACHER, "T1", "mon", p));
  data.availability.push_back(closed(EntityType::TEACHER, "T4", "tue", "*"));
  // The totals are chosen to meet at the limits: R1 holds 26 + 5 + 25 + 4 = 60 of 60 and stays
  // silent, R2 holds 25 + 6 = 31 of 30, and 1C needs 25 + 4 = 29 of 30.
  data.lessons = {
      lesson({.id = "L1", .section = "1A", .teacher = "T1", .weekly = 26, .room = "R1"}),  // T1: 26 of 25
      lesson({.id = "L2", .section = "1A", .teacher = "T2", .weekly = 5, .room = "R1"}),   // 1A: 31 of 30
      lesson({.id = "L3", .section = "1B", .teacher = "T2", .weekly = 25, .room = "R1"}),  // T2: 30 of 30
      lesson({.id = "L4", .section = "1C", .teacher = "T4", .weekly = 25, .room = "R2"}),  // T4: 25 of 24
      lesson({.id = "L5", .section = "1C", .teacher = "*", .weekly = 4, .room = "R1"}),    // R1: 60 of 2 x 30
      lesson({.id = "L6", .section = "1B", .teacher = "*", .weekly = 6, .room = "R2"}),    // R2: 31, 1B: 31
  };
  // Rows are known for T1 and 1A alone, which shows that a finding is still raised when its record
  // has no row.
  Rows rows;
  rows.rows[{"teachers", data.teachers[0].get()}] = 2;
  rows.rows[{"sections", data.sections[0].get()}] = 4;
  const auto issues = af::check_feasibility(data, rows.fn());

  std::vector<std::pair<std::string, std::string>> got;
  for (const auto& i : issues) got.emplace_back(i.code, i.current_value.get<std::string>());
  // Findings come as teachers, sections, rooms, unlike the order of the keys in capacity(), and
  // inside a kind they follow the order of the data.
  EXPECT_EQ(got, (std::vector<std::pair<std::string, std::string>>{
                     {"AUD-E10", "T1"}, {"AUD-E10", "T4"}, {"AUD-E11", "1A"}, {"AUD-E11", "1B"}, {"AUD-E12", "R2"}}));
  ASSERT_EQ(issues.size(), 5u);
  const auto& t1 = issues[0];
  EXPECT_EQ(t1.severity, "error");
  EXPECT_EQ(t1.message_key, "audit.E10.message");
  EXPECT_EQ(t1.sheet, "teachers");
  EXPECT_EQ(t1.row, 2);
  EXPECT_EQ(t1.column, "teacher_id");
  EXPECT_EQ(t1.params, (audit_types::Value{{"teacher", "Name T1"}, {"demand", 26}, {"supply", 25}}));
  EXPECT_FALSE(t1.fix);
  EXPECT_EQ(t1.detail_key, "");
  EXPECT_EQ(issues[1].row, std::nullopt);  // no row known for T4
  EXPECT_EQ(issues[2].params, (audit_types::Value{{"section", "1A"}, {"demand", 31}, {"supply", 30}}));
  EXPECT_EQ(issues[2].row, 4);
  EXPECT_EQ(issues[2].column, "section_id");
  EXPECT_EQ(issues[4].params, (audit_types::Value{{"room", "Room R2"}, {"demand", 31}, {"supply", 30}}));
  EXPECT_EQ(issues[4].column, "room_id");
}

// A double lesson needs two neighbouring periods on one day that are free for everyone and
// everything it uses. Each case removes the one pair there is, or closes something that must not
// matter.
TEST(Feasibility, DoubleLessonsNeedAFreePairOfConsecutivePeriods) {
  // P1, a break, P2, P3: the one pair is (P2, P3).
  const auto base = [] {
    SchoolData data;
    // Two days, so that a teacher who is away on Monday can still give the lesson on Tuesday.
    data.config.school_days = {"mon", "tue"};
    data.periods = {period("P1", 1), period("B", 2, true), period("P2", 3), period("P3", 4)};
    data.teachers = {teacher("T1"), teacher("T2")};
    data.sections = {section("1A", Level::PRIMARY, "H1")};
    data.rooms = {room("H1"), room("R2")};
    return data;
  };
  // Two weekly periods in a block of 2 make one double lesson. It names no room, so closing the
  // homeroom H1 matters.
  const LessonSpec dbl{.id = "D", .section = "1A", .teacher = "T1", .weekly = 2, .block = 2};
  struct Case {
    const char* what;
    LessonSpec lesson;
    std::vector<Ref<Availability>> closed;
    bool e13;
    // Applied after the lesson and the closures are in place. An empty function means the base
    // periods stay as they are.
    std::function<void(SchoolData&)> change{};
  };
  const auto every_day = [](EntityType t, std::string id, std::string p) {
    return std::vector<Ref<Availability>>{closed(t, id, "*", p)};
  };
  // Each variant starts as a copy of the double lesson and changes just what its case needs. The
  // aux room variant is split as well, since a second room counts for split lessons alone.
  LessonSpec single = dbl, ghost = dbl, any = dbl, split = dbl, aux_room = dbl;
  single.block = 1;
  ghost.section = "9Z";
  any.teacher = "*";
  split.split = true;
  split.aux_teacher = "T2";
  aux_room.split = true;
  aux_room.aux_teacher = "T2";
  aux_room.aux_room = "R2";
  // Closing "*" as a teacher does not bind a lesson open to any teacher, an unknown section is
  // left to other checks, and an aux teacher's absence counts only for a split lesson.
  const Case cases[] = {
      {"nothing closed", dbl, {}, false},
      {"section closed at P3", dbl, every_day(EntityType::SECTION, "1A", "P3"), true},
      {"level closed at P3", dbl, {closed(EntityType::LEVEL, "primary", "*", "P3")}, true},
      {"single lesson", single, every_day(EntityType::SECTION, "1A", "P3"), false},
      {"unknown section", ghost, every_day(EntityType::SECTION, "9Z", "P3"), false},
      {"teacher away at P2", dbl, every_day(EntityType::TEACHER, "T1", "P2"), true},
      {"teacher free on tuesday", dbl, {closed(EntityType::TEACHER, "T1", "mon", "P2")}, false},
      {"homeroom closed at P2", dbl, every_day(EntityType::ROOM, "H1", "P2"), true},
      {"any teacher", any, every_day(EntityType::TEACHER, "*", "P2"), false},
      {"split, aux teacher away", split, every_day(EntityType::TEACHER, "T2", "P3"), true},
      {"not split, aux teacher away", [&] { auto s = split; s.split = false; return s; }(),
       every_day(EntityType::TEACHER, "T2", "P3"), false},
      {"aux room closed", aux_room, every_day(EntityType::ROOM, "R2", "P2"), true},
      {"every period before a break", dbl, {}, true,
       [](SchoolData& d) { d.periods = {period("P1", 1), period("B1", 2, true), period("P2", 3), period("B2", 4, true)}; }},
      {"a period of another level between", dbl, {}, true,
       [](SchoolData& d) {
         // P2 and P3 follow each other for primary pupils, yet the period of another level between
         // them breaks the pair.
         d.periods = {period("P2", 1), period("PX", 2, false, {Level::LOWER_SECONDARY}), period("P3", 3)};
       }},
  };
  for (const auto& c : cases) {
    SchoolData data = base();
    data.lessons = {lesson(c.lesson)};
    data.availability = c.closed;
    if (c.change) c.change(data);
    Rows rows;
    // Has to follow the assignment of the lessons, as the key is the address of the stored record.
    rows.rows[{"lessons", data.lessons[0].get()}] = 9;
    const auto issues = af::check_feasibility(data, rows.fn());
    // The exact count also shows that no demand finding creeps in: every case leaves enough single
    // periods, for example 2 needed of 4 when P3 is closed on both days.
    ASSERT_EQ(issues.size(), c.e13 ? 1u : 0u) << c.what;
    if (!c.e13) continue;
    const auto& i = issues[0];
    EXPECT_EQ(i.code, "AUD-E13") << c.what;
    EXPECT_EQ(i.message_key, "audit.E13.message");
    EXPECT_EQ(i.sheet, "lessons");
    EXPECT_EQ(i.row, 9);
    EXPECT_EQ(i.column, "block_length");
    EXPECT_EQ(i.current_value, 2);
    EXPECT_EQ(i.params, (audit_types::Value{{"lesson", "D"}, {"section", "1A"}}));
  }
}

}  // namespace audit_feasibility_test
