/*
 * Supplies record makers with short argument lists and builds whole random schools from them. The
 * generator draws everything from one random stream and adds records in dependency order: periods,
 * rooms and subjects first, then teachers and sections, then lessons, closures and placements that
 * refer to them by id. Because later draws depend on how many came before, adding or removing a
 * single draw changes the rest of the school for the same seed.
 */
#pragma once
// Small schools built in code for the problem and scoring tests: record makers and a seeded
// generator of varied schools (breaks, level-only periods, doubles, split lessons, high-load
// subjects, limits, availability of every kind), optionally with broken references and odd values.
#include <string>
#include <vector>

#include "core/base/rng.hpp"
#include "core/school/models.hpp"

namespace fixtures {

using namespace core;

inline Ref<Period> period(std::string id, std::int64_t order, bool is_break = false, std::vector<Level> levels = {}) {
  return make_ref(Period{.id = std::move(id), .order = order, .label = "", .start_time = "", .end_time = "",
                         .is_break = is_break, .applies_to = std::move(levels)});
}
// The id is used for three fields, so it is copied and not moved.
inline Ref<Teacher> teacher(std::string id) {
  return make_ref(Teacher{.id = id, .name = "Teacher " + id, .abbreviation = id});
}
inline Ref<Subject> subject(std::string id, bool high = false, std::optional<std::string> room = std::nullopt) {
  return make_ref(Subject{.id = id, .name = id, .abbreviation = id,
                          .cognitive_load = high ? std::optional(CognitiveLoad::HIGH) : std::nullopt,
                          .required_room_id = std::move(room)});
}
inline Ref<Room> room(std::string id, std::int64_t groups = 1) {
  return make_ref(Room{.id = id, .name = "Room " + id, .abbreviation = id, .simultaneous_groups = groups});
}
inline Ref<Section> section(std::string id, Level level, std::string homeroom) {
  return make_ref(Section{.id = std::move(id), .level = level, .grade_name = "", .section = "",
                          .homeroom_id = std::move(homeroom)});
}
// Returned by value, unlike the other makers, so that the caller can still set fields before
// wrapping it with make_ref.
inline Lesson lesson(std::string id, std::string section, std::string subject, std::string teacher,
                     std::int64_t weekly, std::int64_t length = 1) {
  return Lesson{.id = std::move(id), .section_id = std::move(section), .subject_id = std::move(subject),
                .teacher_id = std::move(teacher), .weekly_periods = weekly, .block_length = length};
}
inline Ref<Availability> closed(EntityType type, std::string id, std::string day, std::string period,
                                std::string reason = "") {
  return make_ref(Availability{.entity_type = type, .entity_id = std::move(id), .day = std::move(day),
                               .period_id = std::move(period), .reason = std::move(reason)});
}
inline Ref<Placement> placed(std::string block, std::string day, std::string period, bool pinned = false) {
  return make_ref(Placement{.block_id = std::move(block), .day = std::move(day), .period_id = std::move(period),
                            .room_id = "", .pinned = pinned});
}

// A varied school from a seed. With `broken`, references dangle, ids repeat and values go out of
// their ranges, as a hand-edited workbook may have them.
inline SchoolData random_school(std::uint64_t seed, int days = 5, bool broken = false) {
  // Conditions of the form broken && chance(...) draw nothing when broken is false. The same seed
  // therefore gives quite different schools with and without it, not one school and its damaged
  // twin.
  Rng rng(seed);
  // Gives 0 to n - 1, and the results are used as indexes, so n must be at least 1. That also
  // means days must be at least 1, since any_day draws from it.
  auto pick = [&](std::int64_t n) { return static_cast<std::int64_t>(rng.below(static_cast<std::uint64_t>(n))); };
  auto chance = [&](double p) { return rng.unit() < p; };
  const Level levels[] = {Level::PRIMARY, Level::LOWER_SECONDARY, Level::UPPER_SECONDARY};
  SchoolData data;
  // The names repeat after seven days.
  for (int d = 0; d < days; ++d) data.config.school_days.emplace_back(DAYS[static_cast<std::size_t>(d % 7)]);
  // Added behind the regular days. any_day only draws from the first entries, so it does not
  // return "xyz".
  if (broken && chance(0.3)) data.config.school_days.push_back("xyz");

  const int rows = 6 + static_cast<int>(pick(4));
  int teaching = 0;
  for (int r = 0; r < rows; ++r) {
    // The first and last rows are never breaks. The school closure further down relies on this to
    // name a teaching period as the last one.
    const bool is_break = r > 0 && r + 1 < rows && chance(0.15);
    std::vector<Level> only;
    if (!is_break && chance(0.2)) only.push_back(levels[pick(3)]);
    // Breaks are numbered by row and teaching periods by a running count: a break in row 1 gives
    // P1, B1, P2.
    std::string id = is_break ? "B" + std::to_string(r) : "P" + std::to_string(++teaching);
    // A broken school gives about one row in five the order 1, so several periods can share a
    // place in the day.
    data.periods.push_back(period(id, broken && chance(0.2) ? 1 : r + 1, is_break, only));
  }
  const int n_rooms = 4 + static_cast<int>(pick(3));
  for (int r = 0; r < n_rooms; ++r) data.rooms.push_back(room("R" + std::to_string(r), chance(0.2) ? 2 : 1));
  // LAB comes on top of the numbered rooms. It is the room that subject M4 requires, and in a
  // broken school it holds no group at all.
  data.rooms.push_back(room("LAB", broken ? 0 : 1));
  const int n_subjects = 5;
  for (int s = 0; s < n_subjects; ++s)
    data.subjects.push_back(subject("M" + std::to_string(s), chance(0.4), s == 4 ? std::optional<std::string>("LAB")
                                                                                 : std::nullopt));
  const int n_teachers = 5 + static_cast<int>(pick(3));
  for (int t = 0; t < n_teachers; ++t) {
    // Works on a copy of the record, sets some limits and wraps the result anew. Limits that are
    // not drawn keep their default, and zero is a possible value for all but max_consecutive_gaps.
    Teacher tr = *teacher("T" + std::to_string(t));
    if (chance(0.5)) tr.max_gaps_day = pick(3);
    if (chance(0.4)) tr.max_consecutive_gaps = 1 + pick(2);
    if (chance(0.3)) tr.max_periods_day = pick(7);
    if (chance(0.3)) tr.max_consecutive = pick(4);
    data.teachers.push_back(make_ref(std::move(tr)));
  }
  // n_teachers is not raised, so the draws below still cover each distinct id once.
  if (broken) data.teachers.push_back(teacher("T0"));  // a repeated id
  const int n_sections = 3 + static_cast<int>(pick(3));
  // Homerooms are handed out in turn. With five sections and four rooms, S4 shares R0 with S0.
  for (int s = 0; s < n_sections; ++s)
    data.sections.push_back(section("S" + std::to_string(s), levels[pick(3)],
                                    "R" + std::to_string(s % n_rooms)));
  // The second S0 contradicts the first in level and has no homeroom.
  if (broken) data.sections.push_back(section("S0", Level::PREPRIMARY, ""));

  auto any_teacher = [&]() -> std::string {
    if (chance(0.08)) return std::string(ANY_TEACHER);
    if (broken && chance(0.1)) return chance(0.5) ? "" : "NOBODY";
    return "T" + std::to_string(pick(n_teachers));
  };
  // The counter runs on across sections, which keeps the lesson ids unique.
  int n = 0;
  for (int s = 0; s < n_sections; ++s) {
    const int lessons = 3 + static_cast<int>(pick(4));
    for (int k = 0; k < lessons; ++k) {
      std::string sec = broken && chance(0.05) ? "S99" : "S" + std::to_string(s);
      // The subjects are M0 to M4, so M5 can only turn up in a broken school and refers to
      // nothing. A length of 2 is drawn independently of the weekly count, so even an intact
      // school can have one weekly period with a block length of 2.
      Lesson l = lesson("L" + std::to_string(n++), sec, "M" + std::to_string(pick(n_subjects + (broken ? 1 : 0))),
                        any_teacher(), 1 + pick(5), chance(0.25) ? 2 : 1);
      if (broken && chance(0.15)) l.block_length = std::vector<std::int64_t>{0, 3, -1}[static_cast<std::size_t>(pick(3))];
      // Gives 0 to -3.
      if (broken && chance(0.05)) l.weekly_periods = -pick(4);
      // With broken, the number can go up to two past the last room.
      if (chance(0.15)) l.room_id = "R" + std::to_string(pick(n_rooms + (broken ? 2 : 0)));
      if (chance(0.2)) {
        l.is_split = true;
        // About one split lesson in five sets no second teacher here, and about a tenth of the
        // rest name the main teacher twice.
        if (chance(0.8)) l.aux_teacher_id = chance(0.1) ? l.teacher_id : "T" + std::to_string(pick(n_teachers));
        if (broken && chance(0.2)) l.aux_teacher_id = "*";
        if (chance(0.5)) l.aux_room_id = "R" + std::to_string(pick(n_rooms));
        if (chance(0.5)) l.aux_subject_id = "M" + std::to_string(pick(n_subjects));
      }
      data.lessons.push_back(make_ref(std::move(l)));
    }
  }
  // The loop over the lessons at the end visits this one twice, so the same block can receive two
  // placements.
  if (broken) data.lessons.push_back(data.lessons.front());  // a repeated lesson

  auto any_day = [&]() -> std::string {
    return chance(0.3) ? std::string(WILDCARD) : data.config.school_days[static_cast<std::size_t>(pick(days))];
  };
  // Draws from all rows, so a break can be chosen as well as a teaching period.
  auto any_period = [&]() -> std::string {
    return chance(0.3) ? std::string(WILDCARD) : data.periods[static_cast<std::size_t>(pick(rows))]->id;
  };
  // The extra number in the draw allows an id one past the last teacher, so an intact school may
  // also hold an entry for a teacher who does not exist.
  for (int a = 0; a < 8; ++a)
    data.availability.push_back(closed(EntityType::TEACHER, "T" + std::to_string(pick(n_teachers + 1)),
                                       chance(0.2) ? "sun" : any_day(), any_period(), "busy"));
  data.availability.push_back(closed(EntityType::SCHOOL, "*", any_day(), data.periods.back()->id, "assembly"));
  // Half of these entries carry the same reason as the school closure above, so the reason alone
  // does not tell the two scopes apart.
  data.availability.push_back(closed(EntityType::LEVEL, std::string(to_text(levels[pick(3)])), any_day(),
                                     any_period(), chance(0.5) ? "assembly" : "level"));
  data.availability.push_back(closed(EntityType::SECTION, "S0", any_day(), any_period()));
  data.availability.push_back(closed(EntityType::ROOM, "R0", any_day(), any_period()));
  // The capital letter matters: level names are matched by exact case, so this entry closes
  // nothing for primary.
  if (broken) data.availability.push_back(closed(EntityType::LEVEL, "Primary", "*", "*"));

  if (chance(0.5)) data.meta.global_max_section_gaps = pick(3);
  if (chance(0.5)) data.meta.global_max_consecutive_gaps = 1 + pick(2);

  // Places about one block in five without looking at conflicts. The day or period may be a
  // wildcard or a break, and two blocks may meet in one slot.
  for (const auto& l : data.lessons)
    for (const auto& b : l->blocks())
      if (chance(0.2))
        data.placements.push_back(placed(b.id, any_day(), any_period(), chance(0.5)));
  // L1 is an existing lesson, but its block number has more digits than a 64-bit integer can hold.
  if (broken) data.placements.push_back(placed("L1#99999999999999999999999", "mon", "P1", true));
  return data;
}

}  // namespace fixtures
