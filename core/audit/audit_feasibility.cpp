/*
 * Compares the weekly periods that lessons ask of each teacher, section and room with the periods
 * the week leaves them. demand_of adds up the lessons, and capacity_of sets the sums against the
 * free slots of a SlotIndex, giving one list per kind in the order of the school's own lists.
 * check_feasibility pairs those lists with the school's by position, so the order must hold, and
 * reports demand above supply. Lessons with blocks of two periods get a separate test that looks
 * for a free consecutive pair.
 */
#include "core/audit/audit_feasibility.hpp"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <map>
#include <set>
#include <unordered_map>
#include <utility>

#include "core/base/numbers.hpp"
#include "core/school/school_blocks.hpp"
#include "core/school/slots.hpp"

namespace core::audit_feasibility {

namespace {

// The periods a room offers with `groups` groups at a time, held at the largest number (or the
// smallest) when the workbook's figure is too large to multiply.
std::int64_t supply_times(std::int64_t groups, std::int64_t periods) {
  // On overflow the signs tell which end was passed: unlike signs give the smallest number, like
  // signs the largest. Ordinary figures are simply multiplied, so 2 groups over 30 periods give
  // 60.
  std::int64_t product = 0;
  if (__builtin_mul_overflow(groups, periods, &product)) return (groups < 0) != (periods < 0) ? INT64_MIN : INT64_MAX;
  return product;
}

using audit_types::AuditIssue;
using slots::SlotIndex;

// An id that is set but empty counts as no id at all.
bool present(const std::optional<std::string>& id) { return id && !id->empty(); }

// Weekly periods by id. An id without an entry has no lessons that charge it.
struct Demand {
  std::unordered_map<std::string, std::int64_t> teachers;
  // Stays without an entry for a teacher whose lessons all name unknown sections, even though the
  // periods of those lessons are counted above.
  std::unordered_map<std::string, std::set<Level>> levels;  // teacher id -> levels taught
  std::unordered_map<std::string, std::int64_t> sections;
  std::unordered_map<std::string, std::int64_t> rooms;
};

// A lesson charges its full weekly periods to each party. A split lesson of 4 periods with two
// teachers and two rooms adds 4 to each teacher, 4 to each room and 4 to its section; if both
// groups use one room, that room gets 8.
Demand demand_of(const SchoolData& data) {
  std::unordered_map<std::string, Level> level_of_section;
  for (const auto& s : data.sections) level_of_section.insert_or_assign(s->id, s->level);
  Demand d;
  // A count is held at the largest number when a workbook's figures are too large to add up (it is
  // then far beyond any week anyway).
  for (const auto& lesson : data.lessons) {
    std::vector<std::string> teachers{lesson->teacher_id};
    // The second teacher counts for split lessons only; an id left on an unsplit lesson is
    // ignored.
    if (lesson->is_split && lesson->aux_teacher_id) teachers.push_back(*lesson->aux_teacher_id);
    const auto section = level_of_section.find(lesson->section_id);
    for (const auto& t : teachers) {
      // ANY_TEACHER names no particular person, so such a lesson adds to nobody's load.
      if (t.empty() || t == ANY_TEACHER) continue;
      d.teachers[t] = numbers::saturating_add(d.teachers[t], lesson->weekly_periods);
      if (section != level_of_section.end()) d.levels[t].insert(section->second);
    }
    // Outside the teacher loop, so that a split lesson counts once for its section however many
    // teachers it has.
    d.sections[lesson->section_id] = numbers::saturating_add(d.sections[lesson->section_id], lesson->weekly_periods);
    // A split lesson without a room of its own for group 2 charges group 1's room twice.
    for (const auto& room : {data.effective_room_id(*lesson), data.effective_aux_room_id(*lesson)})
      if (present(room)) d.rooms[*room] = numbers::saturating_add(d.rooms[*room], lesson->weekly_periods);
  }
  return d;
}

// Looks the key up without inserting it, which operator[] would do and which a const map does not
// allow.
template <class Map>
auto value_or_zero(const Map& map, const std::string& key) -> typename Map::mapped_type {
  const auto it = map.find(key);
  return it == map.end() ? typename Map::mapped_type{} : it->second;
}

// The teaching periods and the common blocks of a set of levels, worked out once per set.
struct LevelWeek {
  std::vector<Ref<Period>> periods;
  school_blocks::SlotMap<school_blocks::CommonBlock> common;
};
using LevelWeeks = std::map<std::set<Level>, LevelWeek>;

// Teachers with the same set of levels share one entry. A std::map does not move its elements, so
// the returned reference stays valid while later sets are added.
const LevelWeek& level_week(const SchoolData& data, const SlotIndex& index, LevelWeeks& weeks,
                            const std::set<Level>& levels) {
  auto it = weeks.find(levels);
  if (it == weeks.end()) {
    // An empty set is passed on as nullopt, which asks for the teaching periods without naming
    // levels, so a teacher with no known level still gets a week.
    LevelWeek week{index.teaching_periods(levels.empty() ? std::nullopt : std::optional(levels)),
                   school_blocks::for_levels(data, levels)};
    it = weeks.emplace(levels, std::move(week)).first;
  }
  return it->second;
}

// The daily cap applies to each day before adding up, since free periods beyond it on one day
// cannot make up for another. With a cap of 5 and 7, 7, 3, 7 and 7 free periods the supply is 5 +
// 5 + 3 + 5 + 5 = 23, not 31.
std::int64_t teacher_supply(const SchoolData& data, const SlotIndex& index, const Teacher& teacher,
                            const LevelWeek& week) {
  // A personal maximum that is missing or 0 falls back to the school's general one.
  const std::int64_t cap = teacher.max_periods_day && *teacher.max_periods_day != 0
                               ? *teacher.max_periods_day
                               : data.meta.global_max_periods_day;
  const std::optional<std::string> id(teacher.id);
  std::int64_t supply = 0;
  for (const auto& day : index.days()) {
    std::int64_t free = 0;
    // A period counts when the teacher is not blocked in it and no common block of the teacher's
    // levels occupies it.
    for (const auto& p : week.periods)
      if (!index.is_blocked(EntityType::TEACHER, id, day, p->id) &&
          !week.common.contains(school_blocks::Slot{day, p->id}))
        ++free;
    supply += std::min(free, cap);
  }
  return supply;
}

// Whether some day offers a consecutive pair of the level's periods at which nothing the lesson
// involves is blocked. Entities without an id never block.
bool has_double_slot(const SchoolData& data, const SlotIndex& index, const Lesson& lesson, Level level) {
  using Entity = std::pair<EntityType, std::optional<std::string>>;
  const std::optional<std::string> none;
  // ANY_TEACHER and the second teacher of an unsplit lesson become entries without an id, so they
  // do not restrict the search.
  const Entity entities[] = {
      {EntityType::TEACHER, lesson.teacher_id == ANY_TEACHER ? none : std::optional(lesson.teacher_id)},
      {EntityType::TEACHER, lesson.is_split ? lesson.aux_teacher_id : none},
      {EntityType::SECTION, lesson.section_id},
      {EntityType::ROOM, data.effective_room_id(lesson)},
      {EntityType::ROOM, data.effective_aux_room_id(lesson)},
  };
  // Both periods must be free on the same day for all the entities, and the first such place
  // settles it. The load of other lessons plays no part, so a pair found here may still be wanted
  // by several of them.
  for (const auto& [first, second] : index.consecutive_pairs(level)) {
    for (const auto& day : index.days()) {
      bool free = true;
      for (const auto& [type, id] : entities)
        free = free && !index.is_blocked(type, id, day, first->id) && !index.is_blocked(type, id, day, second->id);
      if (free) return true;
    }
  }
  return false;
}

// The message key drops the first four characters of the code: "AUD-E10" becomes
// "audit.E10.message". A code must therefore have at least four characters, or substr throws.
AuditIssue error(std::string_view code, std::string_view sheet, std::string_view column,
                 std::optional<std::int64_t> row, audit_types::Value params, audit_types::Value current) {
  AuditIssue issue{std::string(code), std::string(audit_types::ERROR), "audit." + std::string(code.substr(4)) + ".message"};
  issue.sheet = std::string(sheet);
  issue.row = row;
  issue.column = std::string(column);
  issue.params = std::move(params);
  issue.current_value = std::move(current);
  return issue;
}

}  // namespace

// A contract takes precedence whenever there is one, even if it is 0 or larger than the supply.
std::int64_t Capacity::limit() const { return contract ? *contract : supply; }

// The distance without its direction: with a limit of 24, demands of 22 and 26 both give 2.
// state() tells the two apart.
std::int64_t Capacity::margin() const { return std::llabs(limit() - demand); }

double Capacity::pressure() const {
  const std::int64_t l = limit();
  // Avoids a division by zero: any demand against nothing ranks above every finite pressure, and
  // no demand is no pressure.
  if (l == 0) return demand != 0 ? std::numeric_limits<double>::infinity() : 0.0;
  return static_cast<double>(demand) / static_cast<double>(l);
}

std::string_view Capacity::state() const {
  // Must come first: the tests below rely on demand being within both the supply and the contract.
  // That is why a demand that differs from the contract further down can be reported as SHORT.
  if (demand > supply || (contract && demand > *contract)) return OVER;
  if (kind == TEACHERS) {
    // All free periods are used, yet the contract is not met exactly or is missing. With demand
    // and supply at 20, a contract of 24 gives TIGHT and one of 20 gives COMPLETE.
    if (demand != 0 && demand == supply && contract != demand) return TIGHT;
    if (!contract) return NO_CONTRACT;
    return demand == *contract ? COMPLETE : SHORT;
  }
  // Sections and rooms are judged by supply alone, so one with neither demand nor supply is
  // COMPLETE.
  return demand == supply ? COMPLETE : FREE;
}

namespace {

// Adds one entry per teacher, section and room, including those without lessons, so that index i
// here is index i in the school's list.
OrderedMap<std::string, std::vector<Capacity>> capacity_of(const SchoolData& data, const SlotIndex& index) {
  const Demand d = demand_of(data);

  std::vector<Capacity> teachers;
  teachers.reserve(data.teachers.size());
  LevelWeeks weeks;
  // A named empty set lets levels remain a reference in both branches, without copying the set for
  // each teacher.
  static const std::set<Level> no_levels;
  for (const auto& t : data.teachers) {
    const auto found = d.levels.find(t->id);
    const std::set<Level>& levels = found == d.levels.end() ? no_levels : found->second;
    teachers.push_back(Capacity{std::string(TEACHERS), t->id, t->name, value_or_zero(d.teachers, t->id),
                                teacher_supply(data, index, *t, level_week(data, index, weeks, levels)),
                                t->contract_hours});
  }
  std::vector<Capacity> sections;
  sections.reserve(data.sections.size());
  for (const auto& s : data.sections) {
    const std::int64_t supply =
        index.free_slot_count(EntityType::SECTION, s->id, index.teaching_periods(std::set<Level>{s->level}));
    sections.push_back(Capacity{std::string(SECTIONS), s->id, s->id, value_or_zero(d.sections, s->id), supply});
  }
  std::vector<Capacity> rooms;
  rooms.reserve(data.rooms.size());
  // A room is not tied to a level, so it is measured over the teaching periods of all levels,
  // unlike a section.
  const auto all_periods = index.teaching_periods();
  for (const auto& r : data.rooms) {
    // Each free slot counts once per group the room can hold at a time, which matches demand_of
    // charging a room twice when both groups of a split lesson use it.
    const std::int64_t supply =
        supply_times(r->simultaneous_groups, index.free_slot_count(EntityType::ROOM, r->id, all_periods));
    rooms.push_back(Capacity{std::string(ROOMS), r->id, r->name, value_or_zero(d.rooms, r->id), supply,
                             std::nullopt, r->room_type != RoomType::STANDARD});
  }

  OrderedMap<std::string, std::vector<Capacity>> out;
  out.insert(std::string(SECTIONS), std::move(sections));
  out.insert(std::string(TEACHERS), std::move(teachers));
  out.insert(std::string(ROOMS), std::move(rooms));
  return out;
}

}  // namespace

OrderedMap<std::string, std::vector<Capacity>> capacity(const SchoolData& data) {
  const SlotIndex index(data);
  return capacity_of(data, index);
}

// Findings come out by kind, teachers first, then sections, rooms and lessons, and within a kind
// in the order of the school's list. row_of supplies the row each finding points to.
std::vector<AuditIssue> check_feasibility(const SchoolData& data, const RowOf& row_of) {
  const SlotIndex index(data);
  std::unordered_map<std::string, Level> level_of_section;
  for (const auto& s : data.sections) level_of_section.insert_or_assign(s->id, s->level);
  const auto figures = capacity_of(data, index);
  std::vector<AuditIssue> out;
  // While the week has no teaching period at all, every shortage has that one cause: the findings
  // keep their codes and figures and say so.
  const bool no_periods =
      data.config.school_days.empty() ||
      std::none_of(data.periods.begin(), data.periods.end(), [](const auto& p) { return !p->is_break; });
  // Changes the message key alone, for example from "audit.E10.message" to "audit.E10.no_periods";
  // code, figures and row stay as they were.
  const auto shortage = [no_periods](AuditIssue issue) {
    if (no_periods) issue.message_key = "audit." + issue.code.substr(4) + ".no_periods";
    return issue;
  };

  const auto& teacher_figures = figures.at(std::string(TEACHERS));
  for (std::size_t i = 0; i < data.teachers.size(); ++i) {
    const auto& t = data.teachers[i];
    const auto& f = teacher_figures[i];
    // A negative daily maximum makes the supply negative, so the test for zero keeps a teacher
    // without lessons from being reported as short.
    if (f.demand == 0 || f.demand <= f.supply) continue;
    out.push_back(shortage(error("AUD-E10", "teachers", "teacher_id", row_of("teachers", t.get()),
                                 {{"teacher", t->name}, {"demand", f.demand}, {"supply", f.supply}}, t->id)));
  }
  const auto& section_figures = figures.at(std::string(SECTIONS));
  for (std::size_t i = 0; i < data.sections.size(); ++i) {
    const auto& s = data.sections[i];
    const auto& f = section_figures[i];
    if (f.demand <= f.supply) continue;
    out.push_back(shortage(error("AUD-E11", "sections", "section_id", row_of("sections", s.get()),
                                 {{"section", s->id}, {"demand", f.demand}, {"supply", f.supply}}, s->id)));
  }
  const auto& room_figures = figures.at(std::string(ROOMS));
  for (std::size_t i = 0; i < data.rooms.size(); ++i) {
    const auto& r = data.rooms[i];
    const auto& f = room_figures[i];
    if (f.demand <= f.supply) continue;
    out.push_back(shortage(error("AUD-E12", "rooms", "room_id", row_of("rooms", r.get()),
                                 {{"room", r->name}, {"demand", f.demand}, {"supply", f.supply}}, r->id)));
  }
  for (const auto& lesson : data.lessons) {
    // Blocks of any other length are not examined here.
    if (lesson->block_length != 2) continue;
    const auto section = level_of_section.find(lesson->section_id);
    // Without a known section there is no level, and so no list of consecutive periods to search.
    if (section == level_of_section.end()) continue;
    if (has_double_slot(data, index, *lesson, section->second)) continue;
    // Not passed through shortage, so this finding keeps its ordinary message even in a week
    // without teaching periods.
    out.push_back(error("AUD-E13", "lessons", "block_length", row_of("lessons", lesson.get()),
                        {{"lesson", lesson->id}, {"section", lesson->section_id}}, lesson->block_length));
  }
  return out;
}

}  // namespace core::audit_feasibility
