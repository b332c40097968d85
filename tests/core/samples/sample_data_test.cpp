/*
 * Pins the built-in sample schools to literal values: texts, counts, ids, teacher loads and
 * reference timetables. A few helpers carry the shared work: whole schools are compared as printed
 * text, records are looked up by id, and a rule checker recomputes clashes from the school data
 * instead of asking the sample code. The s2, s3 and s6 builds are kept and handed out by
 * reference, so tests only read them; edits are made on copies, and a later call then shows that
 * the edit did not leak. Many expected numbers depend on each other, so a change to one sample
 * usually moves several of them.
 */
#include "core/samples/sample_data.hpp"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <tuple>

#include "core/i18n/i18n.hpp"
#include "core/samples/sample_s6.hpp"

namespace sample_data_test {

namespace sd = core::sample_data;
using core::Availability;
using core::EntityType;
using core::Lesson;
using core::Placement;
using core::Ref;
using core::SchoolData;
using core::make_ref;

// ---- helpers -----------------------------------------------------------------------------------

// Every record of the school in its printed form, list by list: equal texts mean equal schools.
std::string describe(const SchoolData& s) {
  // Records are dereferenced before printing, so two separately built schools with equal contents
  // give equal texts. Lists keep their stored order, so the same records in another order count as
  // a difference.
  std::string out = core::printed(s.config) + "\n" + core::printed(s.meta) + "\n";
  auto all = [&out](const auto& list) {
    for (const auto& r : list) out += core::printed(*r) + "\n";
  };
  all(s.periods);
  all(s.teachers);
  all(s.subjects);
  all(s.rooms);
  all(s.sections);
  all(s.lessons);
  all(s.availability);
  all(s.placements);
  return out;
}

// Linear search that returns the first match, or a null reference when the id is absent. Many
// tests dereference the result directly and so rely on the id being present; others assert on the
// null itself.
template <class T>
Ref<T> find(const std::vector<Ref<T>>& list, std::string_view id) {
  for (const auto& r : list)
    if (r->id == id) return r;
  return nullptr;
}

// Turns cells into strings such as "mon P1" in stored order, so an expectation checks the sequence
// of cells as well as their values.
std::vector<std::string> texts(const std::vector<sd::Cell>& cells) {
  std::vector<std::string> out;
  for (const auto& [day, period] : cells) out.push_back(day + " " + period);
  return out;
}

// An independent check of a timetable against the hard rules of the school data: every block
// placed once, on a school day, on teaching periods that a recess does not split; no class,
// teacher (main or second) or room over its capacity in a period; no teacher, school or level
// closed slot used; no teacher over its daily maximum.
std::vector<std::string> timetable_faults(const SchoolData& data, const std::vector<Ref<Placement>>& placements) {
  std::vector<std::string> faults;
  // Recesses stay in this list, so stepping from one index to the next lands on an is_break entry
  // when a block would cross a recess.
  const auto ordered = data.ordered_periods();
  // Holds bare pointers to lessons owned by data, which outlives this call. Its size is also the
  // number of blocks that must be placed.
  std::map<std::string, const Lesson*> lesson_of_block;
  for (const auto& lesson : data.lessons)
    for (const auto& block : lesson->blocks()) lesson_of_block[block.id] = lesson.get();
  // Level closures are matched by the level's text form, so each section id is mapped to that text
  // once.
  std::map<std::string, std::string> level_of;
  for (const auto& s : data.sections) level_of[s->id] = std::string(core::to_text(s->level));

  std::set<std::string> placed;
  // Counts uses per kind, id, day and period. The kind in the key keeps a class, a teacher and a
  // room apart even if they share an id.
  std::map<std::tuple<std::string, std::string, std::string, std::string>, int> use;
  std::map<std::pair<std::string, std::string>, int> teacher_day;
  // A SCHOOL entry applies whatever its entity_id, so the "*" passed for it below is only a
  // filler; other types need an exact id match.
  auto closed = [&](EntityType type, const std::string& id, const std::string& day, const std::string& period) {
    for (const auto& a : data.availability)
      if (a->entity_type == type && (type == EntityType::SCHOOL || a->entity_id == id) && a->covers(day, period))
        return true;
    return false;
  };
  for (const auto& p : placements) {
    auto it = lesson_of_block.find(p->block_id);
    if (it == lesson_of_block.end()) {
      faults.push_back("unknown block " + p->block_id);
      // An unknown block never enters placed, so placed cannot outgrow lesson_of_block and the
      // unsigned subtraction below cannot wrap.
      continue;
    }
    const Lesson& lesson = *it->second;
    // A repeated block is reported but still counted below, so it can also show up as a class,
    // teacher or room clash.
    if (!placed.insert(p->block_id).second) faults.push_back("placed twice: " + p->block_id);
    if (std::find(data.config.school_days.begin(), data.config.school_days.end(), p->day) ==
        data.config.school_days.end())
      faults.push_back(p->block_id + ": not a school day " + p->day);
    // An unknown period id leaves at equal to ordered.size(), and the first pass of the block loop
    // then reports it as running past the day.
    std::size_t at = 0;
    while (at < ordered.size() && ordered[at]->id != p->period_id) ++at;
    std::vector<std::string> teachers{lesson.teacher_id};
    // The second teacher is busy only in a split lesson. If the same person is both main and
    // second, they are listed twice and exceed the capacity of one.
    if (lesson.is_split && lesson.aux_teacher_id) teachers.push_back(*lesson.aux_teacher_id);
    std::vector<std::string> rooms;
    // Rooms come from the placement, not the lesson. An empty room id means no room is used, so
    // there is nothing to count.
    if (!p->room_id.empty()) rooms.push_back(p->room_id);
    if (p->aux_room_id) rooms.push_back(*p->aux_room_id);
    for (std::int64_t o = 0; o < lesson.block_length; ++o) {
      // The range test must come before the index. In s2, for example, a double starting at index
      // 3 meets the recess at index 4 on its second step and is reported; the rest of the block is
      // then not counted.
      if (at + o >= ordered.size() || ordered[at + o]->is_break) {
        faults.push_back(p->block_id + ": runs into a recess or past the day");
        break;
      }
      const std::string& period = ordered[at + o]->id;
      const std::string& day = p->day;
      ++use[{"class", lesson.section_id, day, period}];
      if (closed(EntityType::SCHOOL, "*", day, period) ||
          closed(EntityType::LEVEL, level_of[lesson.section_id], day, period))
        faults.push_back(p->block_id + ": in a slot closed for its class");
      for (const auto& t : teachers) {
        ++use[{"teacher", t, day, period}];
        // Counts periods, not blocks: a double adds two to the teacher's day.
        ++teacher_day[{t, day}];
        if (closed(EntityType::TEACHER, t, day, period)) faults.push_back(p->block_id + ": " + t + " is not available");
      }
      for (const auto& r : rooms) ++use[{"room", r, day, period}];
    }
  }
  // Compares distinct placed blocks with the expected ones, so a block placed twice does not hide
  // a missing one.
  if (placed.size() != lesson_of_block.size())
    faults.push_back(std::to_string(lesson_of_block.size() - placed.size()) + " blocks not placed");
  for (const auto& [key, n] : use) {
    const auto& [kind, id, day, period] = key;
    // Classes and teachers can be in one place at a time; a room may take several groups, as the
    // s2 gym does with two.
    std::int64_t capacity = 1;
    if (kind == "room") {
      const auto room = find(data.rooms, id);
      if (!room) {
        faults.push_back("unknown room " + id);
        // Skips the capacity read, which would dereference a null room. The fault is repeated for
        // each day and period in which the unknown room is used.
        continue;
      }
      capacity = room->simultaneous_groups;
    }
    if (n > capacity) faults.push_back(kind + " " + id + " used " + std::to_string(n) + " times on " + day + " " + period);
  }
  for (const auto& [key, n] : teacher_day) {
    const auto teacher = find(data.teachers, key.first);
    // The teacher's own maximum counts only when it is set and above zero; otherwise, and for a
    // teacher without a record, the school-wide maximum applies. The value_or test also ensures
    // that the optional holds a value before it is read.
    const std::int64_t limit = teacher && teacher->max_periods_day.value_or(0) > 0 ? *teacher->max_periods_day
                                                                                  : data.meta.global_max_periods_day;
    if (n > limit) faults.push_back(key.first + " teaches " + std::to_string(n) + " periods on " + key.second);
  }
  return faults;
}

// ---- the kit -----------------------------------------------------------------------------------

TEST(SampleKit, TextsByExactLanguageCode) {
  // Codes are matched exactly: "ES" is not folded to "es" and gets the English texts, like a
  // language without texts of its own. The {n} and {id} markers are still unfilled at this stage.
  for (const char* language : {"en", "fr", "EN", "en-US", "", "ES"}) {
    const auto& t = sd::text(language);
    EXPECT_EQ(t.period, "Period {n}") << language;
    EXPECT_EQ(t.recess, "Recess") << language;
    EXPECT_EQ(t.homeroom, "Grade {id} Room") << language;
    EXPECT_EQ(t.grade, "{n}th Grade") << language;
  }
  const auto& es = sd::text("es");
  EXPECT_EQ(es.period, "Periodo {n}");
  EXPECT_EQ(es.recess, "Receso");
  EXPECT_EQ(es.homeroom, "Aula {id}");
  EXPECT_EQ(es.grade, "{n}.º grado");
}

TEST(SampleKit, MetaIsNewAndLocked) {
  core::ProjectMeta a = sd::meta(), b = sd::meta();
  EXPECT_EQ(a.seed, 20261004);
  EXPECT_TRUE(a.seed_locked);
  EXPECT_EQ(a.global_max_periods_day, 6);
  a.seed = 1;
  EXPECT_EQ(b.seed, 20261004);
}

TEST(SampleKit, ContractHoursCountPeriodsOfMainAndSplitAuxTeachers) {
  SchoolData s;
  // Starting at 99 shows that the hours are overwritten and not added to: B, who ends with no
  // counted lesson, must drop to 0.
  for (const char* id : {"A", "B", "C", "D"})
    s.teachers.push_back(make_ref(core::Teacher{.id = id, .name = id, .abbreviation = id, .contract_hours = 99}));
  s.lessons.push_back(make_ref(Lesson{.id = "L1", .section_id = "x", .subject_id = "m", .teacher_id = "A", .weekly_periods = 5}));
  // A single block of three periods, so the expected hours tell counting periods (3) from counting
  // blocks (1).
  Lesson split{.id = "L2", .section_id = "x", .subject_id = "m", .teacher_id = "C", .weekly_periods = 3, .block_length = 3};
  split.is_split = true;
  split.aux_teacher_id = "A";
  s.lessons.push_back(make_ref(split));
  Lesson not_split{.id = "L3", .section_id = "x", .subject_id = "m", .teacher_id = "C", .weekly_periods = 4};
  not_split.aux_teacher_id = "B";
  s.lessons.push_back(make_ref(not_split));
  Lesson self_aux{.id = "L4", .section_id = "x", .subject_id = "m", .teacher_id = "D", .weekly_periods = 2};
  self_aux.is_split = true;
  self_aux.aux_teacher_id = "D";
  s.lessons.push_back(make_ref(self_aux));
  // No teacher record has the id "*", so these six periods must be credited to nobody.
  s.lessons.push_back(make_ref(Lesson{.id = "L5", .section_id = "x", .subject_id = "m", .teacher_id = "*", .weekly_periods = 6}));
  sd::set_contract_hours(s);
  // A has 5 as main teacher plus 3 as second teacher of the split L2. B gets nothing because L3 is
  // not split. C has 3 + 4. D is both main and second teacher of L4, so its 2 periods count twice.
  const std::map<std::string, std::int64_t> expected{{"A", 8}, {"B", 0}, {"C", 7}, {"D", 4}};
  for (const auto& t : s.teachers) EXPECT_EQ(t->contract_hours, expected.at(t->id)) << t->id;
}

TEST(SampleKit, ReferencePlacementsPairBlocksWithCells) {
  SchoolData s;
  s.subjects.push_back(make_ref(core::Subject{.id = "gym_subject", .name = "g", .abbreviation = "g", .required_room_id = "GYM"}));
  s.sections.push_back(make_ref(core::Section{.id = "1.A", .level = core::Level::PRIMARY, .grade_name = "1",
                                              .section = "A", .homeroom_id = "R1A"}));
  // Five periods in doubles make two whole blocks, so the third cell given below, wed P5, finds no
  // block and is dropped.
  s.lessons.push_back(make_ref(Lesson{.id = "L1", .section_id = "1.A", .subject_id = "m", .teacher_id = "T",
                                      .weekly_periods = 5, .block_length = 2}));
  Lesson split{.id = "L2", .section_id = "1.A", .subject_id = "gym_subject", .teacher_id = "T", .weekly_periods = 1};
  split.is_split = true;
  split.aux_room_id = "HALL";
  s.lessons.push_back(make_ref(split));
  // Two special cases in one lesson: its section 9.Z does not exist, so there is no homeroom to
  // use, and its second room must be ignored because the lesson is not split.
  Lesson aux_not_split{.id = "L3", .section_id = "9.Z", .subject_id = "m", .teacher_id = "T", .weekly_periods = 1};
  aux_not_split.aux_room_id = "HALL";
  s.lessons.push_back(make_ref(aux_not_split));
  s.lessons.push_back(make_ref(Lesson{.id = "L4", .section_id = "1.A", .subject_id = "m", .teacher_id = "T",
                                      .weekly_periods = 1, .room_id = "LAB"}));

  sd::ReferenceCells cells;
  cells["L1"] = {{"mon", "P1"}, {"tue", "P3"}, {"wed", "P5"}};
  cells["L2"] = {{"thu", "P2"}};
  cells["L3"] = {{"fri", "P8"}};
  // A cell list whose lesson id is unknown is ignored without an error.
  cells["NOPE"] = {{"fri", "P1"}};  // L4 has no cells: no placement
  const auto placements = sd::reference_placements(s, cells);
  // L1 falls back to the homeroom R1A. L2's subject requires GYM, which wins over the homeroom,
  // and being split it keeps HALL as second room. L3 has neither source, so its room is empty.
  const std::vector<Placement> expected{
      {.block_id = "L1#1", .day = "mon", .period_id = "P1", .room_id = "R1A"},
      {.block_id = "L1#2", .day = "tue", .period_id = "P3", .room_id = "R1A"},
      {.block_id = "L2#1", .day = "thu", .period_id = "P2", .room_id = "GYM", .aux_room_id = "HALL"},
      {.block_id = "L3#1", .day = "fri", .period_id = "P8", .room_id = ""},
  };
  // Stops the test on a count mismatch, since the loop indexes placements by the size of expected.
  ASSERT_EQ(placements.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(*placements[i], expected[i]) << i;
  EXPECT_TRUE(sd::reference_placements(s, {}).empty());
}

// ---- s1 and s4 ---------------------------------------------------------------------------------

TEST(SampleS1, SmallestSchoolFillsEveryClassSlot) {
  const SchoolData s = sd::s1("en");
  EXPECT_EQ(s.config.school_name, "Escuela Mini");
  EXPECT_EQ(s.config.school_days, (std::vector<std::string>{"mon", "tue", "wed", "thu", "fri"}));
  // Must be an ASSERT, because periods[3] is read right after it.
  ASSERT_EQ(s.periods.size(), 4u);
  EXPECT_EQ(s.periods[3]->id, "P4");
  EXPECT_EQ(s.periods[3]->label, "Period 4");
  EXPECT_EQ(s.periods[3]->start_time, "09:45");
  EXPECT_EQ(s.periods[3]->end_time, "10:30");
  std::vector<std::string> ids;
  std::map<std::string, std::int64_t> class_periods;
  for (const auto& l : s.lessons) {
    ids.push_back(l->id);
    class_periods[l->section_id] += l->weekly_periods;
  }
  EXPECT_EQ(ids, (std::vector<std::string>{"LEC_01", "LEC_02", "LEC_03", "LEC_04", "LEC_05", "LEC_06", "LEC_07", "LEC_08"}));
  // Four periods on five days give 20 slots per class, and each class has exactly 20 lesson
  // periods, so no slot is left free. Four teachers with 10 hours each cover the 40 periods.
  EXPECT_EQ(class_periods, (std::map<std::string, std::int64_t>{{"4.A", 20}, {"4.B", 20}}));
  EXPECT_EQ(s.lessons[4]->subject_id, "MAT_MATH");
  EXPECT_EQ(s.lessons[4]->teacher_id, "DOC_T1");
  std::set<std::string> abbreviations;
  for (const auto& t : s.teachers) {
    EXPECT_EQ(t->contract_hours, 10) << t->id;
    EXPECT_EQ(t->max_periods_day, 4) << t->id;
    abbreviations.insert(t->abbreviation);
  }
  // The set drops duplicates, so a size of 4 shows that no two teachers share an abbreviation.
  EXPECT_EQ(abbreviations.size(), 4u);
  EXPECT_EQ(s.rooms[1]->name, "Grade 4.B Room");
  EXPECT_EQ(s.sections[1]->homeroom_teacher_id, "DOC_T2");
  EXPECT_EQ(s.sections[0]->grade_name, "4th Grade");
  EXPECT_EQ(s.meta.seed, 20261004);
}

TEST(SampleS1, LanguagesChangeOnlyTexts) {
  // French has no texts of its own here, so the whole school prints the same as the English one.
  // The next check pins Spanish as the default language.
  EXPECT_EQ(describe(sd::s1("fr")), describe(sd::s1("en")));
  EXPECT_EQ(describe(sd::s1()), describe(sd::s1("es")));
  const SchoolData es = sd::s1("es");
  EXPECT_EQ(es.periods[0]->label, "Periodo 1");
  EXPECT_EQ(es.rooms[0]->name, "Aula 4.A");
  EXPECT_EQ(es.sections[0]->grade_name, "4.º grado");
  EXPECT_EQ(es.subjects[1]->name, "Comunicación y Lenguaje");
  EXPECT_EQ(es.config, sd::s1("en").config);

  SchoolData changed = sd::s1("es");
  // Replaces the record in this copy only; a new call must still give a first lesson without a
  // room.
  changed.lessons[0] = core::modified(changed.lessons[0], [](Lesson& l) { l.room_id = "ELSEWHERE"; });
  EXPECT_FALSE(sd::s1("es").lessons[0]->room_id);
}

TEST(SampleS4, FirstTeacherAwayFromMondayToThursday) {
  const SchoolData s = sd::s4("en");
  EXPECT_EQ(s.config.school_name, "Escuela Infactible");
  // Asked after s4 was made, this shows that renaming the school for s4 did not reach s1.
  EXPECT_EQ(sd::s1("en").config.school_name, "Escuela Mini");
  ASSERT_EQ(s.availability.size(), 4u);
  std::vector<std::string> days;
  for (const auto& a : s.availability) {
    EXPECT_EQ(a->entity_type, EntityType::TEACHER);
    EXPECT_EQ(a->entity_id, "DOC_T1");
    EXPECT_EQ(a->period_id, "*");
    EXPECT_EQ(a->reason, "Permiso");
    days.push_back(a->day);
  }
  EXPECT_EQ(days, (std::vector<std::string>{"mon", "tue", "wed", "thu"}));

  // No complete timetable exists: DOC_T1 has 10 periods and 4 open slots.
  int open = 0;
  // Of 5 days times 4 periods, 20 slots in all, the four whole-day absences block 16. Only
  // Friday's 4 remain for 10 needed periods.
  for (const auto& day : s.config.school_days)
    for (const auto& p : s.periods) {
      bool blocked = false;
      for (const auto& a : s.availability) blocked = blocked || (a->entity_id == "DOC_T1" && a->covers(day, p->id));
      open += blocked ? 0 : 1;
    }
  std::int64_t needed = 0;
  for (const auto& l : s.lessons) needed += l->teacher_id == "DOC_T1" ? l->weekly_periods : 0;
  EXPECT_EQ(open, 4);
  EXPECT_EQ(needed, 10);
}

// ---- s2 ----------------------------------------------------------------------------------------

TEST(SampleS2, SchoolShape) {
  const SchoolData s = sd::s2("en");
  ASSERT_EQ(s.periods.size(), 9u);
  // The recess occupies index 4 with order 5, so from there on list indexes and period numbers
  // agree: P5 is at index 5, while P4 comes before the recess.
  EXPECT_EQ(s.periods[4]->id, "REC_1");
  EXPECT_TRUE(s.periods[4]->is_break);
  EXPECT_EQ(s.periods[4]->order, 5);
  EXPECT_EQ(s.periods[4]->start_time, "10:00");
  EXPECT_EQ(s.periods[4]->end_time, "10:30");
  EXPECT_EQ(s.periods[5]->id, "P5");
  EXPECT_EQ(s.periods[5]->label, "Period 5");
  EXPECT_EQ(s.teachers.size(), 24u);
  EXPECT_EQ(s.subjects.size(), 12u);
  std::vector<std::string> rooms;
  for (const auto& r : s.rooms) rooms.push_back(r->id);
  // The four shared rooms come first and the homerooms follow in class order; other tests rely on
  // this when they read rooms by index.
  EXPECT_EQ(rooms, (std::vector<std::string>{"GR504", "AULA_LAB1", "AULA_COMP", "AULA_SUM", "AULA_5A", "AULA_5B",
                                             "AULA_5C", "AULA_5D", "AULA_6A", "AULA_6B", "AULA_6C", "AULA_6D"}));
  EXPECT_EQ(s.rooms[0]->simultaneous_groups, 2);
  EXPECT_EQ(s.sections.size(), 8u);
  ASSERT_EQ(s.lessons.size(), 104u);
  EXPECT_EQ(s.lessons.front()->id, "LEC_001");
  EXPECT_EQ(s.lessons.back()->id, "LEC_104");
  // Each of the 8 classes has 13 lessons (104) and 38 blocks (304): 36 singles and two doubles
  // fill its 40 weekly slots.
  EXPECT_EQ(s.blocks().size(), 304u);
  EXPECT_EQ(s.config.valid_from, (core::Date{2026, 1, 15}));
}

TEST(SampleS2, ReferenceCellsOfClass5A) {
  // Binding to a member is valid here because build_s2 returns a reference to a kept object, not a
  // temporary.
  const auto& cells = sd::build_s2("es").cells;
  // A cell names only the period where a block starts. LEC_005 at tue P3 also takes P4, and
  // LEC_007 at thu P5 also takes P6, which is why those two periods appear nowhere for this class.
  const std::vector<std::pair<std::string, std::vector<std::string>>> expected{
      {"LEC_001", {"mon P1", "mon P5", "wed P2", "wed P6", "thu P4", "fri P3", "fri P7"}},
      {"LEC_002", {"mon P7", "tue P2", "wed P8", "thu P1", "fri P4"}},
      {"LEC_003", {"mon P3", "tue P6", "wed P7", "thu P8", "fri P2"}},
      {"LEC_004", {"wed P5", "fri P8"}},
      {"LEC_005", {"tue P3"}},
      {"LEC_006", {"mon P2", "tue P1", "wed P4", "thu P7", "fri P6"}},
      {"LEC_007", {"thu P5"}},
      {"LEC_008", {"wed P3", "fri P1"}},
      {"LEC_009", {"thu P2", "fri P5"}},
      {"LEC_010", {"mon P4", "thu P3"}},
      {"LEC_011", {"mon P6", "tue P5"}},
      {"LEC_012", {"mon P8", "tue P7"}},
      {"LEC_013", {"tue P8", "wed P1"}},
  };
  for (const auto& [lesson, want] : expected) EXPECT_EQ(texts(cells.at(lesson)), want) << lesson;
  EXPECT_EQ(texts(cells.at("LEC_046")), (std::vector<std::string>{"mon P5"}));
}

TEST(SampleS2, WeeksTeachersAndTheSplitClass) {
  const auto monday_6a = sd::s2_week(1, 0)[0];
  EXPECT_EQ(std::vector<std::string_view>(monday_6a.begin(), monday_6a.end()),
            (std::vector<std::string_view>{"Ma", "Ci", "Sp", "Pr", "Ma", "Ss", "En", "It"}));
  const SchoolData s = sd::s2("es");
  // 6.A is the fifth class: LEC_053 onwards; its physical education double is the 7th lesson.
  EXPECT_EQ(texts(sd::build_s2("es").cells.at("LEC_059")), (std::vector<std::string>{"thu P1"}));
  EXPECT_EQ(find(s.lessons, "LEC_059")->subject_id, "MAT_PE");

  // Lessons are numbered 13 per class, so the 7th lesson of the fourth class is 3 * 13 + 7 = 46.
  // It is the physical education double of 5.D, split with art in a second room.
  const auto split = find(s.lessons, "LEC_046");
  EXPECT_EQ(split->section_id, "5.D");
  EXPECT_TRUE(split->is_split);
  EXPECT_EQ(split->group_1_label, "Varones");
  EXPECT_EQ(split->group_2_label, "Señoritas");
  EXPECT_EQ(split->aux_teacher_id, s.teachers[23]->id);
  EXPECT_EQ(split->aux_subject_id, "MAT_ART");
  EXPECT_EQ(split->aux_room_id, "AULA_SUM");
  EXPECT_EQ(find(s.lessons, "LEC_005")->room_id, "AULA_LAB1");
  EXPECT_EQ(find(s.lessons, "LEC_005")->block_length, 2);

  // Contract hours by teacher number (1-based), and homeroom teachers.
  const std::vector<std::int64_t> hours{14, 14, 14, 14, 10, 10, 10, 10, 20, 20, 16, 16,
                                        20, 20, 16, 16, 16, 16, 16, 8,  8,  8,  8,  2};
  // The hours add up to 322: 8 classes times 40 periods, plus 2 because the split double is
  // credited to both of its teachers.
  for (std::size_t n = 0; n < hours.size(); ++n) EXPECT_EQ(s.teachers[n]->contract_hours, hours[n]) << "teacher " << n + 1;
  const std::vector<std::size_t> homeroom{5, 5, 6, 6, 7, 7, 8, 8};
  // The list holds 1-based teacher numbers, hence the - 1. Neighbouring classes share a homeroom
  // teacher, such as number 5 for 5.A and 5.B.
  for (std::size_t k = 0; k < 8; ++k) EXPECT_EQ(s.sections[k]->homeroom_teacher_id, s.teachers[homeroom[k] - 1]->id);
  EXPECT_EQ(sd::s2_teacher("Ma", 1, 3), s.teachers[3]->id);
  EXPECT_EQ(sd::s2_teacher("En", 1, 0), s.teachers[9]->id);
  EXPECT_EQ(sd::s2_teacher("Pe", 1, 2), s.teachers[14]->id);
}

TEST(SampleS2, OtherLanguagesGetEnglishTextsAndShortRoomWords) {
  const SchoolData fr = sd::s2("fr"), en = sd::s2("en"), es = sd::s2();
  EXPECT_EQ(fr.periods[0]->label, "Period 1");
  EXPECT_EQ(fr.periods[4]->label, "Recess");
  EXPECT_EQ(fr.subjects[5]->name, "Physical Ed");
  EXPECT_EQ(fr.rooms[4]->name, "Grade 5.A Room");
  std::vector<std::string> names;
  for (std::size_t i = 0; i < 4; ++i) names.push_back(fr.rooms[i]->name);
  // The shared rooms are an exception to the English fallback: French gets these short words,
  // while English has fuller names such as "Gym / Sports Field".
  EXPECT_EQ(names, (std::vector<std::string>{"Gym", "Lab", "Computers", "Hall"}));
  EXPECT_EQ(en.rooms[0]->name, "Gym / Sports Field");
  EXPECT_EQ(es.rooms[0]->name, "Gimnasio / Cancha");
  EXPECT_EQ(es.periods[4]->label, "Receso");
  EXPECT_EQ(es.sections[0]->grade_name, "5.º grado");
  // The school's data are the same in every language; its shift is written as the form offers it.
  EXPECT_EQ(en.config.shift, "Morning");
  EXPECT_EQ(fr.config.shift, "Morning");
  EXPECT_EQ(es.config.shift, core::i18n::translate("es", "school.shift.morning"));
  EXPECT_EQ(en.config.shift, core::i18n::translate("en", "school.shift.morning"));
  EXPECT_EQ(fr.config, en.config);
  // Once the translated shift is set aside, the Spanish config must equal the English one field
  // for field. In s1 the configs are equal without this step.
  auto same = es.config;
  same.shift = en.config.shift;
  EXPECT_EQ(same, en.config);
}

TEST(SampleS2, CopiesShareNothingWithTheKeptBuild) {
  const sd::Built& kept = sd::build_s2("en");
  // Compares addresses: a second call with the same language must return the very same object, not
  // an equal rebuild.
  EXPECT_EQ(&kept, &sd::build_s2("en"));
  SchoolData a = sd::s2("en");
  const SchoolData b = sd::s2("en");
  EXPECT_EQ(describe(a), describe(b));
  // Equal texts but different addresses mean the records themselves are copied, not just the lists
  // that refer to them.
  EXPECT_NE(a.lessons[0].get(), b.lessons[0].get());
  EXPECT_NE(a.lessons[0].get(), kept.school.lessons[0].get());
  a.lessons.erase(a.lessons.begin());
  EXPECT_EQ(sd::s2("en").lessons.size(), 104u);
  EXPECT_EQ(kept.school.lessons.size(), 104u);
  EXPECT_EQ(kept.cells.size(), 104u);
}

// ---- s3 ----------------------------------------------------------------------------------------

TEST(SampleS3, CapacityDays) {
  // The pairs sit on both sides of each step: 17 to 18 and 21 to 22 raise the daily limit by one.
  // 25 is the last load accepted; 26 throws.
  const std::pair<int, int> cases[] = {{0, 4}, {17, 4}, {18, 5}, {21, 5}, {22, 6}, {25, 6}};
  for (auto [load, limit] : cases) EXPECT_EQ(sd::capacity_days(load), limit) << load;
  EXPECT_THROW(sd::capacity_days(26), std::out_of_range);
}

TEST(SampleS3, FamiliesGiveTheirCounts) {
  struct Case {
    std::vector<std::string> prefixes;
    std::size_t sections, rooms, teachers, availability, lessons, blocks;
  };
  // Counts are sums over families, and an empty prefix list means all of them: lessons 100 + 100 +
  // 80 = 280, teachers 18 + 17 + 15 = 50. Each section has 10 lessons and 32 blocks, and each
  // family adds two rooms to its homerooms.
  const Case cases[] = {
      {{"P"}, 10, 12, 18, 15, 100, 320}, {{"B"}, 10, 12, 17, 10, 100, 320},
      {{"D"}, 8, 10, 15, 3, 80, 256},    {{}, 28, 34, 50, 28, 280, 896},
      {{"B", "D"}, 18, 22, 32, 13, 180, 576},
  };
  for (const auto& c : cases) {
    const auto& s = sd::build_s3("en", c.prefixes).school;
    const std::string what = ::testing::PrintToString(c.prefixes);
    EXPECT_EQ(s.sections.size(), c.sections) << what;
    EXPECT_EQ(s.rooms.size(), c.rooms) << what;
    EXPECT_EQ(s.teachers.size(), c.teachers) << what;
    EXPECT_EQ(s.availability.size(), c.availability) << what;
    EXPECT_EQ(s.lessons.size(), c.lessons) << what;
    EXPECT_EQ(s.blocks().size(), c.blocks) << what;
    EXPECT_EQ(s.subjects.size(), 10u) << what;
    EXPECT_EQ(s.periods.size(), 9u) << what;
  }
  // An unknown prefix selects no family, unlike the empty list, which selects all. Subjects remain
  // because they do not belong to a family.
  const auto& none = sd::build_s3("en", {"X"}).school;
  EXPECT_TRUE(none.teachers.empty() && none.rooms.empty() && none.lessons.empty());
  EXPECT_EQ(none.subjects.size(), 10u);
}

TEST(SampleS3, TeachersLimitsAndDaysOff) {
  const auto& all = sd::build_s3("es").school;
  struct Case {
    const char* id;
    std::int64_t hours;
    std::int64_t limit;
    std::vector<std::string> days_off;
  };
  // The listed teachers without days off follow capacity_days: 25 hours give 6, 20 give 5, 16 give
  // 4. Those with days off have a limit of 6 whatever their load, as DOC_D13 shows with 16 hours.
  const Case cases[] = {
      {"DOC_P01", 25, 6, {}},      {"DOC_P11", 20, 5, {}},
      {"DOC_P13", 12, 6, {"thu", "fri"}},
      {"DOC_P14", 8, 6, {"mon", "tue", "wed"}},
      {"DOC_P15", 12, 6, {"wed", "thu"}},
      {"DOC_P16", 8, 6, {"mon", "tue", "fri"}},
      {"DOC_P17", 12, 6, {"mon", "tue"}},
      {"DOC_P18", 8, 6, {"wed", "thu", "fri"}},
      {"DOC_B17", 20, 5, {}},      {"DOC_D01", 20, 5, {}},
      {"DOC_D12", 16, 4, {}},      {"DOC_D13", 16, 6, {"thu"}},
      {"DOC_D14", 16, 6, {"wed"}}, {"DOC_D15", 16, 6, {"mon"}},
  };
  for (const auto& c : cases) {
    const auto t = find(all.teachers, c.id);
    // Ends the test if the teacher is missing, because t is dereferenced next.
    ASSERT_TRUE(t) << c.id;
    EXPECT_EQ(t->contract_hours, c.hours) << c.id;
    EXPECT_EQ(t->max_periods_day, c.limit) << c.id;
    EXPECT_EQ(t->max_gaps_day, 1) << c.id;
    std::vector<std::string> days;
    for (const auto& a : all.availability)
      if (a->entity_id == c.id) {
        EXPECT_EQ(a->period_id, "*");
        EXPECT_EQ(a->reason, "No labora este día");
        days.push_back(a->day);
      }
    EXPECT_EQ(days, c.days_off) << c.id;
  }
  // Family B has 17 teachers, so the next number must not exist.
  EXPECT_FALSE(find(all.teachers, "DOC_B18"));
  EXPECT_EQ(find(all.teachers, "DOC_P13")->abbreviation, "P13");
}

TEST(SampleS3, SectionsLessonsAndReferenceCells) {
  const auto& all = sd::build_s3("en");
  const auto& s = all.school;
  const std::pair<const char*, std::int64_t> students[] = {{"1.A", 28}, {"2.A", 29}, {"5.A", 32}, {"5.B", 28}, {"B1.B", 29}};
  for (auto [id, n] : students) EXPECT_EQ(find(s.sections, id)->student_count, n) << id;
  // Homeroom teacher: the family's Spanish teacher of the section's half (03, or 04 for half 1).
  const std::pair<const char*, const char*> homerooms[] = {
      {"1.A", "DOC_P03"}, {"5.A", "DOC_P03"}, {"B1.B", "DOC_B03"}, {"B3.A", "DOC_B03"}, {"D5.B", "DOC_D03"}};
  for (auto [id, teacher] : homerooms) EXPECT_EQ(find(s.sections, id)->homeroom_teacher_id, teacher) << id;
  // The half is not simply the section letter: 1.B belongs to teacher 04, but B1.B above belongs
  // to 03 and only B1.C to 04.
  EXPECT_EQ(find(s.sections, "1.B")->homeroom_teacher_id, "DOC_P04");
  EXPECT_EQ(find(s.sections, "B1.C")->homeroom_teacher_id, "DOC_B04");
  EXPECT_EQ(find(s.sections, "D4.C")->homeroom_teacher_id, "DOC_D04");
  EXPECT_EQ(find(s.sections, "B2.A")->grade_name, "B2");
  EXPECT_EQ(find(s.sections, "B2.A")->section, "A");
  // The room id drops the dot of the section id: B2.A becomes AULA_B2A.
  EXPECT_EQ(find(s.sections, "B2.A")->homeroom_id, "AULA_B2A");
  EXPECT_EQ(find(s.sections, "D5.C")->level, core::Level::UPPER_SECONDARY);

  const auto first = find(s.lessons, "LEC_0001");
  EXPECT_EQ(first->section_id, "1.A");
  EXPECT_EQ(first->subject_id, "MAT_MATH");
  EXPECT_EQ(first->teacher_id, "DOC_P01");
  const std::vector<std::string> first_cells{"mon P2", "tue P3", "wed P8", "thu P6", "fri P1"};
  EXPECT_EQ(texts(all.cells.at("LEC_0001")), first_cells);
  const auto pe = find(s.lessons, "LEC_0006");
  EXPECT_EQ(pe->room_id, "CANCHA_P");
  EXPECT_EQ(pe->block_length, 2);
  EXPECT_EQ(find(s.lessons, "LEC_0007")->room_id, "COMP_P");
  // A lesson without a room leaves the choice to reference_placements, which tries the subject's
  // required room and then the homeroom.
  EXPECT_FALSE(find(s.lessons, "LEC_0008")->room_id);

  const auto& bd = sd::build_s3("en", {"B", "D"});
  // Lesson numbers restart in each build, so LEC_0001 is now B1.A's and not 1.A's, though it has
  // the same cells. B uses the first 100 numbers, D starts at LEC_0101, and the last is LEC_0180.
  EXPECT_EQ(find(bd.school.lessons, "LEC_0001")->section_id, "B1.A");
  EXPECT_EQ(texts(bd.cells.at("LEC_0001")), first_cells);
  EXPECT_EQ(find(bd.school.lessons, "LEC_0101")->section_id, "D4.A");
  EXPECT_EQ(bd.school.lessons.back()->id, "LEC_0180");
  EXPECT_EQ(bd.school.teachers[16]->id, "DOC_B17");
  EXPECT_EQ(bd.school.teachers[17]->id, "DOC_D01");
  // Names run on across families: the first D teacher gets the 18th name of the sequence.
  EXPECT_EQ(bd.school.teachers[17]->name, s.teachers[17]->name);
  std::set<std::string> names;
  for (const auto& t : s.teachers) names.insert(t->name);
  // One distinct name for each of the 50 teachers; a repeated name would shrink the set.
  EXPECT_EQ(names.size(), 50u);
}

TEST(SampleS3, FamilyOrderAndMemo) {
  const auto& bd = sd::build_s3("en", {"B", "D"});
  const auto& db = sd::build_s3("en", {"D", "B"});
  // The order of the prefixes is part of what identifies a kept build, so these are two objects.
  // Their contents are still equal, because families are laid out in a fixed order whatever the
  // request says.
  EXPECT_NE(&bd, &db);
  EXPECT_EQ(&bd, &sd::build_s3("en", {"B", "D"}));
  EXPECT_EQ(describe(bd.school), describe(db.school));

  const auto& fr = sd::build_s3("fr", {"P"}).school;
  EXPECT_EQ(find(fr.rooms, "CANCHA_P")->name, "Field P");
  EXPECT_EQ(find(fr.rooms, "COMP_P")->name, "Lab P");
  EXPECT_EQ(find(sd::build_s3("en", {"P"}).school.rooms, "CANCHA_P")->name, "Sports Field P");
  EXPECT_EQ(find(sd::build_s3("es", {"P"}).school.rooms, "COMP_P")->name, "Laboratorio de Computación P");
  // The reason does not fall back to English: French gets an empty text.
  EXPECT_EQ(fr.availability.front()->reason, "");
  EXPECT_EQ(sd::build_s3("en", {"P"}).school.availability.front()->reason, "Does not work this day");

  SchoolData a = sd::s3("en");
  // Empties only this copy; both a new copy and the kept build must still have all lessons.
  a.lessons.clear();
  EXPECT_EQ(sd::s3("en").lessons.size(), 280u);
  EXPECT_EQ(sd::build_s3("en").school.lessons.size(), 280u);
}

// ---- known timetables --------------------------------------------------------------------------

TEST(SampleTimetables, ReferencePlacementsAreCompleteAndClashFree) {
  struct Case {
    const char* what;
    SchoolData school;
    std::vector<Ref<Placement>> placements;
    std::size_t count;
  };
  const SchoolData s2 = sd::s2("en"), s3 = sd::s3("es"), s6 = sd::s6();
  const auto& bd = sd::build_s3("en", {"B", "D"});
  const Case cases[] = {
      {"s2", s2, sd::s2_reference_placements(s2, "es"), 304},
      {"s3", s3, sd::s3_reference_placements(s3), 896},
      {"s3 B and D", bd.school, sd::reference_placements(bd.school, bd.cells), 576},
      {"s6", s6, sd::s6_reference_placements(s6), 534},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.placements.size(), c.count) << c.what;
    // Comparing with an empty list, rather than testing empty(), prints the faults when a case
    // fails.
    EXPECT_EQ(timetable_faults(c.school, c.placements), std::vector<std::string>{}) << c.what;
  }

  // The check does see faults: a second physical-education double of another 5th grade class
  // on top of 5.A's puts teacher 15 in two places.
  auto broken = sd::s2_reference_placements(s2);
  const std::string moved = "LEC_020#1";  // 5.B physical education
  // Moves 5.B's double onto thu P5, where 5.A's LEC_007 already stands. The gym admits two groups,
  // so the pair alone does not overfill it; the shared teacher is what clashes.
  for (auto& p : broken)
    if (p->block_id == moved) p = core::modified(p, [](Placement& q) { q.day = "thu"; q.period_id = "P5"; });
  EXPECT_FALSE(timetable_faults(s2, broken).empty());
  // Dropping the last placement leaves 303 of 304 blocks. The check below matches the fault text
  // exactly, so it must change together with the wording in timetable_faults.
  broken.pop_back();
  const auto faults = timetable_faults(s2, broken);
  EXPECT_NE(std::find(faults.begin(), faults.end(), "1 blocks not placed"), faults.end());
}

TEST(SampleTimetables, PlacementRoomsFollowTheLessons) {
  const SchoolData s2 = sd::s2("en");
  std::map<std::string, const Placement*> by_block;
  const auto placements = sd::s2_reference_placements(s2);
  // The map holds bare pointers, so placements must stay alive and unchanged while it is read.
  for (const auto& p : placements) by_block[p->block_id] = p.get();
  // The rooms cover different sources: LEC_005 names its own room, LEC_001 falls back to the
  // homeroom, and only the split LEC_046 gets a second room.
  EXPECT_EQ(by_block.at("LEC_007#1")->room_id, "GR504");
  EXPECT_EQ(by_block.at("LEC_010#1")->room_id, "AULA_COMP");
  EXPECT_EQ(by_block.at("LEC_005#1")->room_id, "AULA_LAB1");
  EXPECT_EQ(by_block.at("LEC_001#1")->room_id, "AULA_5A");
  EXPECT_EQ(by_block.at("LEC_046#1")->aux_room_id, "AULA_SUM");
  EXPECT_FALSE(by_block.at("LEC_001#1")->aux_room_id);
}

TEST(SampleTimetables, BuildersFillShortNamesButKeptBuildsStayBare) {
  struct Case {
    const char* what;
    SchoolData school;
    const char* section;
    const char* short_name;
  };
  const Case cases[] = {
      {"s1 en", sd::s1("en"), "4.B", "4th Grade B"},  {"s1 es", sd::s1("es"), "4.A", "4.º grado A"},
      {"s4 es", sd::s4("es"), "4.A", "4.º grado A"},  {"s2 en", sd::s2("en"), "6.D", "6th Grade D"},
      {"s3", sd::s3("es"), "B2.C", "B2 C"},           {"s6", sd::s6(), "3.A", "3.º Prim. A"},
      {"s6 basic", sd::s6(), "B1.B", "1.º Bás. B"},
  };
  // The short name joins the grade and the section letter, as in "4th Grade" and "B". s6
  // abbreviates the grade, giving "3.º Prim. A".
  for (const auto& c : cases) EXPECT_EQ(find(c.school.sections, c.section)->short_name, c.short_name) << c.what;
  // Short names are filled in on the copies handed out. Finding one here would mean that a builder
  // had written into a kept object.
  for (const auto* kept : {&sd::build_s2("en").school, &sd::build_s3("es").school, &core::sample_s6::build().school})
    for (const auto& section : kept->sections) EXPECT_EQ(section->short_name, "") << section->id;
}

// ---- generated samples -------------------------------------------------------------------------

TEST(SampleGenerated, StrictestTightensOnlyTheGapLimits) {
  // The values 5 and 3 differ from the defaults, so the test can tell a limit that is tightened
  // (gaps, 3 to 1) from one that must be left alone (periods, still 5).
  SchoolData s = sd::s1("en");
  s.meta.global_max_periods_day = 5;
  s.meta.global_max_gaps_day = 3;
  SchoolData& same = sd::strictest(s);
  // The argument is changed in place and returned by reference, not copied.
  EXPECT_EQ(&same, &s);
  EXPECT_EQ(s.meta.global_max_gaps_day, 1);
  EXPECT_EQ(s.meta.global_max_consecutive_gaps, 1);
  EXPECT_EQ(s.meta.global_max_section_gaps, 0);
  EXPECT_EQ(s.meta.global_max_periods_day, 5);
  EXPECT_EQ(s.meta.seed, 20261004);
}

TEST(SampleGenerated, S6CopiesAreFreshAndStrict) {
  SchoolData a = sd::s6("en");
  const SchoolData b = sd::s6("es");
  // s6 ignores the requested language: English and Spanish copies print the same.
  EXPECT_EQ(describe(a), describe(b));
  EXPECT_EQ(a.meta.global_max_gaps_day, 1);
  EXPECT_EQ(a.meta.global_max_consecutive_gaps, 1);
  EXPECT_EQ(a.meta.global_max_section_gaps, 0);
  EXPECT_EQ(a.meta.global_max_periods_day, 6);
  EXPECT_EQ(a.meta.seed, 20261011);
  // Spoils this copy in two ways; the next s6 call must show neither change.
  a.meta.global_max_section_gaps = 3;
  a.sections.pop_back();
  const SchoolData c = sd::s6();
  EXPECT_EQ(c.meta.global_max_section_gaps, 0);
  EXPECT_EQ(c.sections.size(), 15u);
  EXPECT_NE(c.lessons[0].get(), core::sample_s6::build().school.lessons[0].get());

  // Taken by value, so the erase below touches only this copy, as the second call confirms.
  auto groups = sd::s6_simultaneous_groups();
  ASSERT_EQ(groups.size(), 6u);
  groups.erase("HOGAR_B1");
  EXPECT_EQ(sd::s6_simultaneous_groups().size(), 6u);

  SchoolData other = sd::s1("en");
  // s1 numbers its lessons with two digits (LEC_01), so none of its blocks match s6's three-digit
  // ids such as LEC_001, and the result is empty instead of an error.
  EXPECT_TRUE(sd::s6_reference_placements(other).empty());
  const auto placements = sd::s6_reference_placements(c);
  ASSERT_EQ(placements.size(), 534u);
  // The first lesson's blocks come first, numbered from 1, so index 7 holds block #8, with cells
  // running from Monday to Friday.
  EXPECT_EQ(placements[0]->block_id, "LEC_001#1");
  EXPECT_EQ(placements[0]->day, "mon");
  EXPECT_EQ(placements[0]->period_id, "P2");
  EXPECT_EQ(placements[7]->block_id, "LEC_001#8");
  EXPECT_EQ(placements[7]->day, "fri");
  EXPECT_EQ(placements[7]->period_id, "P6");
}

}  // namespace sample_data_test
