/*
 * Exercises the class plan: how lesson rows are read as classes, how ids for new lessons are
 * chosen, what the queries on teachers, sections and rooms answer, and which placed blocks a
 * change takes out of the timetable. The helpers whole and split build lesson rows, and
 * plan_school, query_school and placed_school build the schools they go into. Each test makes its
 * own SchoolData, so it may swap or replace lessons freely. Row order is part of the input,
 * because class keys and list order depend on it.
 */
#include "core/catalog/class_plan.hpp"

#include <gtest/gtest.h>

#include <set>
#include <unordered_set>

#include "tests/core/school_fixtures.hpp"

namespace class_plan_test {

using namespace core;
namespace cp = core::class_plan;
using fixtures::lesson;
using fixtures::room;
using fixtures::section;
using fixtures::subject;
using fixtures::teacher;

// Builds a row taught in two groups. The aux arguments describe the second group; leaving them out
// shows what group 2 falls back to.
Ref<Lesson> split(std::string id, std::string section_id, std::string subject_id, std::string teacher_id,
                  std::int64_t weekly, std::int64_t length, std::optional<std::string> aux_subject = std::nullopt,
                  std::optional<std::string> aux_teacher = std::nullopt,
                  std::optional<std::string> aux_room = std::nullopt) {
  Lesson item = lesson(std::move(id), std::move(section_id), std::move(subject_id), std::move(teacher_id), weekly, length);
  item.is_split = true;
  item.aux_subject_id = std::move(aux_subject);
  item.aux_teacher_id = std::move(aux_teacher);
  item.aux_room_id = std::move(aux_room);
  return make_ref(std::move(item));
}

// Builds a row for the undivided section. The room is overwritten even when omitted, so without
// one it has to come from the subject or the homeroom.
Ref<Lesson> whole(std::string id, std::string section_id, std::string subject_id, std::string teacher_id,
                  std::int64_t weekly, std::int64_t length = 1, std::optional<std::string> room_id = std::nullopt) {
  Lesson item = lesson(std::move(id), std::move(section_id), std::move(subject_id), std::move(teacher_id), weekly, length);
  item.room_id = std::move(room_id);
  return make_ref(std::move(item));
}

// ART requires LAB, and MAT stands before ART, so catalogue order can be told from alphabetical
// order in the results. Lessons are left to each test.
SchoolData plan_school() {
  SchoolData data;
  data.subjects = {subject("MAT"), subject("ART", false, "LAB")};
  data.rooms = {room("R1"), room("R2"), room("LAB")};
  data.sections = {section("1A", Level::PRIMARY, "R1"), section("1B", Level::PRIMARY, "R2")};
  data.teachers = {teacher("T1"), teacher("T2")};
  return data;
}

// Reduces classes to their keys in list order, so one comparison checks both membership and
// sorting.
std::vector<std::string> keys(const std::vector<cp::SchoolClass>& items) {
  std::vector<std::string> out;
  for (const auto& item : items) out.push_back(item.key());
  return out;
}

// A singles row and a doubles row that agree in section, subject, teacher and room form one class.
// Periods add up to 3 + 4 = 7, and four periods in blocks of two give 4 / 2 = 2 doubles.
TEST(ClassPlanClasses, JoinsSinglesAndDoublesRowsIntoOneClass) {
  auto data = plan_school();
  data.lessons = {whole("LEC_001", "1A", "MAT", "T1", 3, 1), whole("LEC_002", "1A", "MAT", "T1", 4, 2)};
  auto list = cp::classes(data);
  ASSERT_EQ(list.size(), 1u);
  const auto& item = list[0];
  EXPECT_EQ(item.periods, 7);
  EXPECT_EQ(item.doubles, 2);
  EXPECT_EQ(item.form(), cp::MIXED);
  EXPECT_EQ(item.key(), "LEC_001");
  EXPECT_EQ(item.rows(), (std::vector<std::string>{"LEC_001", "LEC_002"}));
  // Blocks are numbered from 1 within their own row: three single blocks for LEC_001, then two
  // double blocks for LEC_002.
  EXPECT_EQ(item.block_ids(),
            (std::vector<std::string>{"LEC_001#1", "LEC_001#2", "LEC_001#3", "LEC_002#1", "LEC_002#2"}));

  // The doubles row first opens the class; rows and blocks still list the singles row first.
  std::swap(data.lessons[0], data.lessons[1]);
  list = cp::classes(data);
  ASSERT_EQ(list.size(), 1u);
  // The key is the id of the row that opened the class, so reordering the rows changes the key of
  // the same class.
  EXPECT_EQ(list[0].key(), "LEC_002");
  EXPECT_EQ(list[0].rows(), (std::vector<std::string>{"LEC_001", "LEC_002"}));
  EXPECT_EQ(list[0].block_ids().front(), "LEC_001#1");
}

TEST(ClassPlanClasses, DraftsSplitsOrderAndOddRows) {
  auto data = plan_school();
  data.lessons = {
      whole("S1", "1A", "MAT", "T1", 2),             // two singles rows: two classes
      whole("S2", "1A", "MAT", "T1", 3),
      whole("D1", "1A", "MAT", "T1", 5, 2),          // joins S1; the fifth period is dropped
      whole("Z1", "1A", "ZZZ", "T1", 1),             // unknown subjects last
      whole("Y1", "1A", "YYY", "T1", 1),
      whole("A1", "1A", "ART", "T2", 2, 1, "LAB"),   // names the required room
      whole("A2", "1A", "ART", "T2", 2, 2),          // effective room LAB: joins A1
      whole("B3", "1B", "MAT", "T2", 4, 3),          // block length 3 counts as singles
      split("L", "1B", "MAT", "T1", 3, 2),           // one double block per group
      split("M", "1A", "MAT", "T1", 2, 1, "ART", "T2", "R2"),
  };
  const auto list = cp::classes(data);
  // Sorted by subject in catalogue order, then by section, then by row order. M/1 lands before B3
  // though its row comes last, and the unknown YYY precedes ZZZ by id although its row comes
  // later.
  EXPECT_EQ(keys(list), (std::vector<std::string>{"S1", "S2", "M/1", "B3", "L/1", "L/2", "A1", "M/2", "Y1", "Z1"}));
  // D1 gives 5 / 2 = 2 doubles, which cover 4 periods, so with the 2 single periods of S1 the
  // class has 2 + 4 = 6.
  EXPECT_EQ(list[0].periods, 6);
  EXPECT_EQ(list[0].doubles, 2);
  EXPECT_EQ(list[3].form(), cp::SINGLES);
  EXPECT_EQ(list[3].periods, 4);
  // A split keeps its odd period in the count: 3 periods with 3 / 2 = 1 double read as MIXED. The
  // period left over has no singles row and no block id, so block_ids holds just L#1.
  const auto& l1 = list[4];
  EXPECT_EQ(l1.periods, 3);
  EXPECT_EQ(l1.doubles, 1);
  EXPECT_EQ(l1.form(), cp::MIXED);
  EXPECT_EQ(l1.doubles_row, "L");
  EXPECT_FALSE(l1.singles_row);
  EXPECT_EQ(l1.block_ids(), (std::vector<std::string>{"L#1"}));
  EXPECT_EQ(list[5].teacher_id, "");  // no aux teacher, subject or room
  // Group 2 takes over the lesson's subject when it names none, but not the lesson's teacher,
  // which stays empty.
  EXPECT_EQ(list[5].subject_id, "MAT");
  EXPECT_FALSE(list[5].room_id);
  EXPECT_EQ(list[6].room_id, "LAB");
  EXPECT_EQ(list[6].rows(), (std::vector<std::string>{"A1", "A2"}));
  // M/2 gets its subject, teacher and room from the aux fields, so it sorts under ART and not
  // beside M/1.
  EXPECT_EQ(list[7].teacher_id, "T2");
  EXPECT_EQ(list[7].room_id, "R2");

  // A group counts for its own teacher: M/2 belongs to T2 although the first group of M is taught
  // by T1.
  EXPECT_EQ(keys(cp::of_teacher(data, "T2")), (std::vector<std::string>{"B3", "A1", "M/2"}));
  // The empty id matches nothing, even though L/2 has no teacher, so it cannot be used to search
  // for unassigned classes.
  EXPECT_TRUE(cp::of_teacher(data, "").empty());
  EXPECT_EQ(keys(cp::of_grade(data, "1B")), (std::vector<std::string>{"B3", "L/1", "L/2"}));
  ASSERT_TRUE(cp::find(data, "L/2"));
  EXPECT_EQ(cp::find(data, "L/2")->group, cp::GROUP_2);
  // A split row has no class under its bare id; its classes are found as L/1 and L/2.
  EXPECT_FALSE(cp::find(data, "L"));
}

TEST(ClassPlanClasses, NegativePeriodsFloorAndKeysOfUnwrittenClasses) {
  auto data = plan_school();
  data.lessons = {split("N", "1A", "MAT", "T1", -3, 2), whole("Q", "1B", "MAT", "T1", -3, 1)};
  const auto list = cp::classes(data);
  ASSERT_EQ(list.size(), 3u);
  // -3 / 2 is rounded down to -2, where plain C++ integer division would give -1. A negative count
  // then yields an empty block list.
  EXPECT_EQ(list[0].doubles, -2);  // floor division
  EXPECT_TRUE(list[0].block_ids().empty());
  EXPECT_TRUE(list[2].block_ids().empty());

  // A class built from values alone has no row to take a key from. The values are section,
  // subject, teacher, room, periods and doubles.
  const cp::SchoolClass fresh{"1A", "MAT", "", std::nullopt, 2, 0};
  EXPECT_EQ(fresh.key(), "");
  std::unordered_set<cp::SchoolClass, cp::SchoolClassHash> set(list.begin(), list.end());
  // Inserting an equal class again must not grow the set, so the hash has to agree with equality,
  // while N/1 and N/2 still count as different.
  set.insert(list[1]);
  EXPECT_EQ(set.size(), 3u);
}

// New ids continue the numbering already in use: its prefix, the next number and the digit width.
// With no numbered id to follow, as with X and Y, they start at LEC_001.
TEST(ClassPlanIds, NewLessonIdsFollowTheWorkbooksForm) {
  // placed holds block ids and taken holds further lesson ids; both reserve numbers without being
  // lessons. The block LEC_004#1 alone makes LEC_004 unavailable, so LEC_005 comes next.
  struct Case {
    std::vector<std::string> lessons;
    std::vector<std::string> placed;
    std::vector<std::string> taken;
    std::int64_t count;
    std::vector<std::string> expected;
  };
  // 26 nines do not fit a 64-bit integer, so the number cannot be held in one; adding one carries
  // into a 27th digit.
  const std::string nines(26, '9');
  // The highest number with the chosen prefix counts: LEC_009 and LEC_10 give 10 + 1 = 11, padded
  // to LEC_011. B7 has no say against the more frequent prefix A, so A1 and A2 lead to A3. Ids
  // that differ only in case collide, so lec_002 makes LEC_002 unavailable.
  const std::vector<Case> cases{
      {{}, {}, {}, 3, {"LEC_001", "LEC_002", "LEC_003"}},
      {{"LEC_009", "LEC_10"}, {}, {}, 1, {"LEC_011"}},
      {{"LEC_1000", "LEC_001"}, {}, {}, 1, {"LEC_1001"}},
      {{"A1", "A2", "B7"}, {}, {}, 1, {"A3"}},
      {{"B1", "A5"}, {}, {}, 1, {"A6"}},
      {{"LEC_001", "lec_002"}, {}, {}, 1, {"LEC_003"}},
      {{"LEC_001", "LEC_002", "LEC_003"}, {"LEC_004#1", "X"}, {}, 1, {"LEC_005"}},
      {{"123"}, {}, {}, 1, {"124"}},
      {{"X", "Y"}, {}, {}, 1, {"LEC_001"}},
      {{"LEC_001"}, {}, {}, 0, {}},
      {{"L\u0660\u0660\u0669"}, {}, {}, 1, {"L010"}},  // Arabic-Indic digits; width in code points
      {{"A" + nines}, {}, {}, 1, {"A1" + std::string(26, '0')}},
      // A sheet row that built no lesson keeps its id.
      {{"LEC_001"}, {}, {"lec_002"}, 2, {"LEC_003", "LEC_004"}},
  };
  for (const auto& c : cases) {
    SchoolData data;
    for (const auto& id : c.lessons) data.lessons.push_back(whole(id, "1A", "MAT", "T1", 1));
    for (const auto& block : c.placed) data.placements.push_back(fixtures::placed(block, "mon", "P1"));
    // The first lesson id labels a failure. The empty check is needed because the first case has
    // no element 0.
    EXPECT_EQ(cp::new_lesson_ids(data, c.count, c.taken), c.expected) << (c.lessons.empty() ? "" : c.lessons[0]);
  }
  SchoolData data;
  data.lessons = {whole("LEC_002", "1A", "MAT", "T1", 1)};
  const auto five = cp::new_lesson_ids(data, 5);
  const auto two = cp::new_lesson_ids(data, 2);
  // A shorter request gives the start of a longer one. std::equal reads as many elements of five
  // as two has, so five must not be the shorter list.
  EXPECT_TRUE(std::equal(two.begin(), two.end(), five.begin()));
}

TEST(ClassPlanWriter, FieldsAndLessons) {
  const cp::SchoolClass item{"1A", "MAT", "", std::nullopt, 3, 0};
  const auto row = cp::fields(item, 3, 1);
  EXPECT_EQ(row.keys(), (std::vector<std::string>{"section_id", "subject_id", "teacher_id", "weekly_periods",
                                                  "block_length", "room_id", "is_split"}));
  // A class without a teacher gets a default value in its row and not empty text, while * is
  // passed on as a real entry.
  EXPECT_EQ(row.at("teacher_id"), FieldValue{});
  EXPECT_EQ(row.at("is_split"), FieldValue{false});
  auto any = item;
  any.teacher_id = "*";
  any.room_id = "R1";
  EXPECT_EQ(cp::fields(any, 2, 2).at("teacher_id"), FieldValue{std::string("*")});
  EXPECT_EQ(cp::fields(any, 2, 2).at("room_id"), FieldValue{std::string("R1")});

  auto data = plan_school();
  // Two rows share an id, and the first in data order is returned. The lookup respects case, and
  // an empty or absent id finds nothing.
  data.lessons = {whole("L1", "1A", "MAT", "T1", 1), whole("L1", "1B", "MAT", "T1", 1)};
  EXPECT_EQ(cp::lesson_of(data, "L1"), data.lessons[0]);
  EXPECT_FALSE(cp::lesson_of(data, "l1"));
  EXPECT_FALSE(cp::lesson_of(data, ""));
  EXPECT_FALSE(cp::lesson_of(data, std::nullopt));
  // First appearances keep their order, so the result is 3, 1, 2 and not a sorted list.
  EXPECT_EQ(cp::unique(std::vector<int>{3, 1, 3, 2, 1}), (std::vector<int>{3, 1, 2}));
}

// 9A, 9B, 9C and 10A share level and grade name; 9X has the same grade name on another level. 10A
// is third in the list but first by id as text, which shows whether a query sorts by id.
SchoolData query_school() {
  SchoolData data;
  data.subjects = {subject("MAT"), subject("ART", false, "LAB"), subject("MUS")};
  data.rooms = {room("R1"), room("R2"), room("LAB"), room("OWN")};
  auto grade = [](std::string id, Level level, std::string grade_name) {
    return make_ref(Section{.id = std::move(id), .level = level, .grade_name = std::move(grade_name), .section = "",
                            .homeroom_id = "R1"});
  };
  data.sections = {grade("9A", Level::PRIMARY, "Ninth"), grade("9B", Level::PRIMARY, "Ninth"),
                   grade("10A", Level::PRIMARY, "Ninth"), grade("9C", Level::PRIMARY, "Ninth"),
                   grade("9X", Level::LOWER_SECONDARY, "Ninth")};
  Teacher t3 = *teacher("T3");
  // T3 declares MUS without having a lesson, which tells capable by declaration from capable by
  // lessons.
  t3.subjects_taught = {"MUS"};
  data.teachers = {teacher("T1"), teacher("T2"), make_ref(t3)};
  return data;
}

TEST(ClassPlanQueries, SuggestionFromTheFirstSiblingWithOneWholeClass) {
  // For 9A the split in 10A is passed over and 9B decides: 1 + 4 = 5 periods and 4 / 2 = 2
  // doubles. In the 9B case the 7 periods of 9X would show up if levels were ignored.
  auto data = query_school();
  // 10A (first by id) has MAT split, 9B has one whole class of 5 periods with 2 doubles, 9X is
  // another level.
  data.lessons = {split("S", "10A", "MAT", "T1", 4, 1), whole("B1", "9B", "MAT", "T1", 1),
                  whole("B2", "9B", "MAT", "T1", 4, 2), whole("X", "9X", "MAT", "T1", 7)};
  struct Case {
    const char* section;
    const char* subject;
    cp::Suggestion expected;
  };
  // Without a usable sibling the suggestion falls back to one single period. The teacher is worked
  // out separately and filled in when exactly one is capable.
  const Case cases[] = {
      {"9A", "MAT", {5, 2, "T1"}},
      {"9B", "MAT", {1, 0, "T1"}},    // its own class is never looked at
      {"9Z", "MAT", {1, 0, "T1"}},    // no such section
      {"9A", "ART", {1, 0, ""}},      // nobody teaches it
      {"9A", "MUS", {1, 0, "T3"}},    // declared only
  };
  for (const auto& c : cases)
    EXPECT_EQ(cp::suggestion(data, c.section, c.subject), c.expected) << c.section << " " << c.subject;
  data.lessons.push_back(whole("C", "9C", "MAT", "T2", 2));
  EXPECT_EQ(cp::suggestion(data, "9A", "MAT"), (cp::Suggestion{5, 2, ""}));  // two capable teachers
  EXPECT_EQ(cp::capable(data, "MAT"), (std::vector<std::string>{"T1", "T2"}));
  EXPECT_TRUE(cp::lacks(data, "T3", "MAT"));
  EXPECT_FALSE(cp::lacks(data, "T3", "MUS"));
  // An unknown teacher id counts as lacking the subject and raises no error.
  EXPECT_TRUE(cp::lacks(data, "NOBODY", "MAT"));
}

TEST(ClassPlanQueries, GradeChoicesRankSectionsById) {
  auto data = query_school();
  using G = cp::GradeChoice;
  // With no lessons, each section is missing the subject. 9X is listed too, so this query is not
  // limited to one level.
  EXPECT_EQ(cp::grade_choices(data, "T1", "MAT"),
            (std::vector<G>{{"10A", "missing"}, {"9A", "missing"}, {"9B", "missing"}, {"9C", "missing"},
                            {"9X", "missing"}}));
  data.lessons = {whole("A", "9A", "MAT", "", 2),   whole("B", "9B", "MAT", "T2", 2), whole("B2", "9B", "MAT", "*", 2, 2),
                  whole("C", "9C", "MAT", "*", 2),  split("D", "10A", "MAT", "T2", 2, 1, std::nullopt, "T1"),
                  split("X", "9X", "MAT", "T2", 2, 1)};
  // Own comes before free and free before taken, with ids in text order inside each rank. One
  // group can decide a section: T1 has the second group of 10A, and the second group of 9X has no
  // teacher, so 9X is free despite T2 in its first.
  EXPECT_EQ(cp::grade_choices(data, "T1", "MAT"),
            (std::vector<G>{{"10A", "own", "T1"}, {"9A", "free"}, {"9X", "free"}, {"9B", "taken", "T2"},
                            {"9C", "taken", "*"}}));
  // For the empty teacher, classes without a teacher are its own, so what was free for T1 is own
  // here.
  EXPECT_EQ(cp::grade_choices(data, "", "MAT"),
            (std::vector<G>{{"9A", "own"}, {"9X", "own"}, {"10A", "taken", "T2"}, {"9B", "taken", "T2"},
                            {"9C", "taken", "*"}}));
  std::unordered_set<G, cp::GradeChoiceHash> set{{"9A", "own"}, {"9A", "own"}};
  EXPECT_EQ(set.size(), 1u);
}

TEST(ClassPlanQueries, RoomsOwnUsualAndHeld) {
  auto data = query_school();
  // W names a room other than the one ART requires, H names none, and N belongs to a section the
  // school does not have.
  data.lessons = {whole("W", "9A", "ART", "T1", 2, 1, "OWN"), whole("H", "9B", "MAT", "T1", 2),
                  split("G", "9C", "MAT", "T1", 2, 1, std::nullopt, "T2"), whole("N", "9Q", "MAT", "T1", 2)};
  Lesson with_room = *data.lessons[2];
  with_room.room_id = "R2";
  data.lessons[2] = make_ref(with_room);
  const auto w = *cp::find(data, "W");
  EXPECT_EQ(cp::room_of(data, w), "OWN");
  // The usual room leaves out the class's own entry: W sits in OWN, but without that entry it
  // would get LAB from its subject.
  EXPECT_EQ(cp::usual_room(data, w), "LAB");
  EXPECT_EQ(cp::room_of(data, *cp::find(data, "H")), "R1");
  const auto g2 = *cp::find(data, "G/2");
  EXPECT_EQ(cp::room_of(data, g2), "R2");
  // Group 2 without an aux room follows the lesson's room, so R2 is also its usual one. For group
  // 1, R2 is its own entry, and its usual room is the homeroom R1.
  EXPECT_EQ(cp::usual_room(data, g2), "R2");
  EXPECT_EQ(cp::usual_room(data, *cp::find(data, "G/1")), "R1");
  Lesson aux = with_room;
  aux.aux_room_id = "LAB";
  data.lessons[2] = make_ref(aux);
  // The class is looked up again because g2 is a copy made before the aux room was set.
  EXPECT_EQ(cp::room_of(data, *cp::find(data, "G/2")), "LAB");
  EXPECT_FALSE(cp::room_of(data, *cp::find(data, "N")));  // no room, no required room, no section
  EXPECT_EQ(keys(cp::in_room(data, "R1")), (std::vector<std::string>{"H"}));  // G/1 holds its own R2
  // W is not listed although its subject requires LAB, since the room it uses is OWN.
  EXPECT_EQ(keys(cp::in_room(data, "LAB")), (std::vector<std::string>{"G/2"}));
  // The empty id does not collect classes without a room, such as N.
  EXPECT_TRUE(cp::in_room(data, "").empty());
}

// Two days of two periods; LA (section A, T1) and LB (section B, T2) both at mon P1 and tue P1.
SchoolData placed_school(bool pin_lb = false) {
  SchoolData data;
  data.config.school_days = {"mon", "tue"};
  data.periods = {fixtures::period("P1", 1), fixtures::period("P2", 2)};
  data.teachers = {teacher("T1"), teacher("T2")};
  data.subjects = {subject("MAT")};
  data.rooms = {room("R1"), room("R2")};
  data.sections = {section("A", Level::PRIMARY, "R1"), section("B", Level::PRIMARY, "R2")};
  data.lessons = {whole("LA", "A", "MAT", "T1", 2), whole("LB", "B", "MAT", "T2", 2)};
  // Only monday P1 is shared, as LB#2 sits on tue P2. The lessons differ in teacher, section and
  // room, so nothing clashes until an edit gives them something in common.
  data.placements = {fixtures::placed("LA#1", "mon", "P1"), fixtures::placed("LA#2", "tue", "P1"),
                     fixtures::placed("LB#1", "mon", "P1", pin_lb), fixtures::placed("LB#2", "tue", "P2")};
  return data;
}

cp::Change change_of(std::vector<cp::Update> updates, std::vector<std::string> deleted = {},
                     std::vector<std::string> late = {}) {
  // The tests vary updates, deleted and late; the single default edit stays the same in each
  // change.
  cp::Change change{{workbook_fixes::RawEdit{}}};
  change.updates = std::move(updates);
  change.deleted = std::move(deleted);
  change.late = std::move(late);
  return change;
}

TEST(ClassPlanLeaving, RemovedAndShelvedBlocks) {
  using Set = std::set<std::string>;
  const auto data = placed_school();
  // Late blocks give way in a clash unless pinned. With T1 on both lessons monday P1 clashes and
  // LB#1 goes, while LB#2 has no rival on tue P2 and stays.
  const auto teacher_change = change_of({{"LB", "teacher_id", std::string("T1")}}, {}, {"LB#1", "LB#2"});
  struct Case {
    const char* name;
    SchoolData data;
    cp::Change change;
    // Blocks already out of the timetable before the change; they are not reported again.
    Set displaced_now;
    cp::Leaving expected;
  };
  // Removed blocks no longer exist after the change; shelved ones exist but lose their place.
  // Cutting LA from 2 weekly periods to 1 removes LA#2. A pin on LB#1 makes LA#1 give way,
  // although LB#1 is the late one.
  const std::vector<Case> cases{
      {"nothing placed", SchoolData{}, change_of({}, {"LA"}), {}, {}},
      {"removed class", data, change_of({}, {"LA"}), {}, {{"LA#1", "LA#2"}, {}}},
      {"4 to 2 singles", data, change_of({{"LA", "weekly_periods", std::int64_t{1}}}), {}, {{"LA#2"}, {}}},
      {"teacher clash", data, teacher_change, {}, {{}, {"LB#1"}}},
      {"pins swapped", placed_school(true), teacher_change, {}, {{}, {"LA#1"}}},
      {"notes only", data, change_of({{"LA", "notes", std::string("x")}}), {}, {}},
      {"displaced already", data, change_of({}, {"LA"}), {"LA#1"}, {{"LA#2"}, {}}},
      {"all displaced", data, change_of({}, {"LA"}), {"LA#1", "LA#2", "LB#1", "LB#2"}, {}},
      // An empty room is none (the homeroom); a text number converts, a bad one changes nothing.
      {"cleared room", data, change_of({{"LB", "room_id", std::string("")}, {"LA", "weekly_periods", std::string("1")},
                                        {"LB", "block_length", std::string("x")}}),
       {}, {{"LA#2"}, {}}},
      // The empty teacher reaches the edited lesson, whose blocks the loader cannot place.
      {"cleared teacher", data, change_of({{"LB", "teacher_id", std::string("")}}), {}, {{}, {"LB#1", "LB#2"}}},
      // A split the audit refuses leaves the school without a timetable: every placement goes.
      {"one teacher for both groups", data,
       change_of({{"LB", "is_split", true}, {"LB", "aux_teacher_id", std::string("T2")}, {"LB", "aux_room_id", std::string("R1")}}),
       {"LA#2"}, {{}, {"LA#1", "LB#1", "LB#2"}}},
      {"both groups in a one-group room", data,
       change_of({{"LA", "weekly_periods", std::int64_t{1}}, {"LB", "is_split", true}, {"LB", "aux_teacher_id", std::string("T1")}}),
       {}, {{"LA#2"}, {"LA#1", "LB#1", "LB#2"}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cp::leaving(c.data, c.change, c.displaced_now), c.expected) << c.name;
    // would_leave gives removed and shelved as one set, so the expected union is built from the
    // same case.
    Set both = c.expected.removed;
    both.insert(c.expected.shelved.begin(), c.expected.shelved.end());
    EXPECT_EQ(cp::would_leave(c.data, c.change, c.displaced_now), both) << c.name;
  }
  // A late block of the caller's own loses the clash instead.
  EXPECT_EQ(cp::leaving(data, change_of({{"LB", "teacher_id", std::string("T1")}}), {}, {"LA#1"}),
            (cp::Leaving{{}, {"LA#1"}}));
  cp::Change lost = teacher_change;
  lost.lost = {"LA#1"};
  // Three sources are joined: the lost blocks, the late blocks and the ids passed in.
  EXPECT_EQ(cp::apply_late(lost, {"X"}), (Set{"LA#1", "LB#1", "LB#2", "X"}));
}

}  // namespace class_plan_test
