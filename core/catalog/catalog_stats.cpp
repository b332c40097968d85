/*
 * Answers counting questions by walking the lesson and placement lists of the data it is given.
 * The class plan functions add up weekly periods or lessons under a key, and free_periods builds
 * on section_periods. The timetable functions first index lessons and blocks by id, then follow a
 * placement to its block and from there to its lesson. A split lesson is the recurring special
 * case, because its second group can bring a teacher, subject and room of its own.
 */
#include "core/catalog/catalog_stats.hpp"

#include <algorithm>
#include <map>
#include <optional>
#include <stdexcept>
#include <unordered_map>

#include "core/base/numbers.hpp"
#include "core/school/slots.hpp"

namespace core::catalog_stats {

namespace {

// A present but empty text counts as absent, so callers may dereference the value once this
// returns true.
bool filled(const std::optional<std::string>& value) { return value && !value->empty(); }

// The key under which a field value is counted; none for an empty value.
std::optional<std::string> count_key(const FieldValue& value) {
  // The branches are chosen at compile time by the type the field holds. Numbers, lists and the
  // remaining type become text, so that fields of different types can share one kind of key.
  return std::visit(
      [](const auto& v) -> std::optional<std::string> {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::monostate>) {
          return std::nullopt;
        } else if constexpr (std::is_same_v<T, bool>) {
          return v ? std::optional<std::string>("True") : std::nullopt;
        } else if constexpr (std::is_same_v<T, std::int64_t>) {
          return v == 0 ? std::nullopt : std::optional<std::string>(std::to_string(v));
        } else if constexpr (std::is_same_v<T, double>) {
          return v == 0.0 ? std::nullopt : std::optional<std::string>(numbers::shortest(v));
        } else if constexpr (std::is_same_v<T, std::string>) {
          return v.empty() ? std::nullopt : std::optional<std::string>(v);
        } else if constexpr (std::is_same_v<T, std::vector<std::string>>) {
          // A list is counted as a whole: a field holding A and B gives the one key "A, B", not
          // one count for A and one for B.
          if (v.empty()) return std::nullopt;
          std::string out;
          for (const auto& item : v) out += (out.empty() ? "" : ", ") + item;
          return out;
        } else {
          return v.iso();
        }
      },
      value);
}

}  // namespace

Counts teacher_load(const SchoolData& data) {
  Counts out;
  for (const auto& lesson : data.lessons) {
    // Pointers into the lesson spare copying the ids; they are used up before the loop moves on to
    // the next lesson.
    std::vector<const std::string*> candidates{&lesson->teacher_id};
    if (lesson->is_split && lesson->aux_teacher_id) candidates.push_back(&*lesson->aux_teacher_id);
    for (const auto* teacher : candidates)
      if (!teacher->empty() && *teacher != ANY_TEACHER) out[*teacher] += lesson->weekly_periods;
  }
  return out;
}

Counts lesson_counts(const SchoolData& data, std::string_view attribute) {
  const auto names = field_names<Lesson>();
  // The name is tested before the loop, so a wrong one throws even when there are no lessons, and
  // the result of get_field can be dereferenced below.
  if (std::find(names.begin(), names.end(), attribute) == names.end())
    throw std::invalid_argument("Lesson has no field " + std::string(attribute));
  Counts out;
  for (const auto& lesson : data.lessons)
    if (auto key = count_key(*get_field(*lesson, attribute))) out[*key] += 1;
  return out;
}

Counts subject_periods(const SchoolData& data) {
  Counts out;
  for (const auto& lesson : data.lessons) {
    if (!lesson->subject_id.empty()) out[lesson->subject_id] += lesson->weekly_periods;
    // A split lesson of 4 periods with MATH and ART adds 4 to both subjects. With MATH in both
    // fields, or no second subject, it adds 4 to MATH once, as the periods run at the same time.
    if (lesson->is_split && filled(lesson->aux_subject_id) && *lesson->aux_subject_id != lesson->subject_id)
      out[*lesson->aux_subject_id] += lesson->weekly_periods;
  }
  return out;
}

std::vector<SubjectUse> subject_uses(const SchoolData& data, std::string_view subject_id) {
  std::vector<SubjectUse> out;
  for (const auto& lesson : data.lessons) {
    std::optional<std::string> second;
    // A second group without a subject of its own is taught the lesson's subject, so both groups
    // then count as using it.
    if (lesson->is_split) second = filled(lesson->aux_subject_id) ? *lesson->aux_subject_id : lesson->subject_id;
    const bool first_uses = lesson->subject_id == subject_id;
    const bool second_uses = second && *second == subject_id;
    if (!first_uses && !second_uses) continue;
    std::vector<std::string> teachers;
    if (first_uses) teachers.push_back(lesson->teacher_id);
    // The second teacher is listed when the second group has this subject, and is left out when
    // already entered for the first group.
    if (second_uses && filled(lesson->aux_teacher_id) &&
        std::find(teachers.begin(), teachers.end(), *lesson->aux_teacher_id) == teachers.end())
      teachers.push_back(*lesson->aux_teacher_id);
    out.push_back(SubjectUse{lesson->id, lesson->section_id, std::move(teachers), lesson->weekly_periods,
                             lesson->block_length == 2, lesson->is_split});
  }
  return out;
}

Counts section_periods(const SchoolData& data) {
  Counts out;
  for (const auto& lesson : data.lessons) out[lesson->section_id] += lesson->weekly_periods;
  return out;
}

Counts free_periods(const SchoolData& data) {
  const slots::SlotIndex index(data);
  const Counts planned = section_periods(data);
  Counts out;
  for (const auto& section : data.sections) {
    // Free slots are counted over the teaching periods of the section's own level, so sections of
    // different levels can start from different totals.
    const auto periods = index.teaching_periods(std::set<Level>{section->level});
    const std::int64_t available = index.free_slot_count(EntityType::SECTION, section->id, periods);
    const std::int64_t* wanted = planned.find(section->id);
    const std::int64_t taken = wanted ? *wanted : 0;
    // With 30 free slots and 26 planned periods the section gets 4. With 30 planned it gets no
    // entry, and neither does a section with nothing planned, however many slots it has.
    if (taken != 0 && available > taken) out.insert_or_assign(section->id, available - taken);
  }
  return out;
}

// ---- the timetable -------------------------------------------------------------------------------

std::set<Slot> slots_in_use(const SchoolData& data, const std::vector<Ref<Placement>>& placements,
                            std::string_view sheet_key, std::string_view entity_id) {
  std::set<Slot> out;
  if (sheet_key != "rooms" && sheet_key != "teachers" && sheet_key != "sections") return out;
  std::vector<std::string> order;
  // Positions are taken from the full day order, so that a block can be followed from its start
  // row into the rows after it.
  for (const auto& period : data.ordered_periods()) order.push_back(period->id);
  std::unordered_map<std::string, std::size_t> position;
  for (std::size_t i = 0; i < order.size(); ++i) position.emplace(order[i], i);  // the first occurrence
  std::unordered_map<std::string, Ref<Lesson>> lessons;
  for (const auto& lesson : data.lessons) lessons.emplace(lesson->id, lesson);
  std::unordered_map<std::string, Block> blocks;
  for (auto& block : data.blocks()) blocks.emplace(block.id, block);

  for (const auto& placement : placements) {
    const auto block = blocks.find(placement->block_id);
    const auto start = position.find(placement->period_id);
    // A placement whose block or start period is unknown covers no slot that could be named, so it
    // is passed over.
    if (block == blocks.end() || start == position.end()) continue;
    const auto found = lessons.find(block->second.lesson_id);
    const Lesson* lesson = found == lessons.end() ? nullptr : found->second.get();
    bool owns = false;
    if (sheet_key == "rooms") {
      // The main room is matched from the placement alone, even when the block's lesson is not
      // found; the second room counts just for a split lesson.
      owns = placement->room_id == entity_id ||
             (lesson && lesson->is_split && placement->aux_room_id && *placement->aux_room_id == entity_id);
    } else if (lesson && sheet_key == "teachers") {
      owns = lesson->teacher_id == entity_id ||
             (lesson->is_split && lesson->aux_teacher_id && *lesson->aux_teacher_id == entity_id);
    } else if (lesson) {
      owns = lesson->section_id == entity_id;
    }
    if (!owns) continue;
    const std::size_t first = start->second;
    // A negative duration is read as 0 before the cast, which would otherwise turn it into a huge
    // unsigned number.
    const std::size_t duration = block->second.duration > 0 ? static_cast<std::size_t>(block->second.duration) : 0;
    // In a day of 8 rows, a block of duration 2 that starts at index 7 covers index 7 alone.
    const std::size_t last = std::min(order.size(), first + duration);
    for (std::size_t i = first; i < last; ++i) out.insert(Slot{placement->day, order[i]});
  }
  return out;
}

double Occupancy::fraction() const {
  // Also keeps a room without any free slot from dividing by zero.
  if (available == 0) return 0.0;
  return std::min(1.0, static_cast<double>(used) / static_cast<double>(available));
}

OrderedMap<std::string, Occupancy> room_occupancy(const SchoolData& data,
                                                  const std::vector<Ref<Placement>>& placements) {
  std::vector<Ref<Period>> teaching;
  for (const auto& period : data.ordered_periods())
    if (!period->is_break) teaching.push_back(period);
  const auto& days = data.config.school_days;

  std::unordered_map<std::string, const Lesson*> lessons;
  for (const auto& lesson : data.lessons) lessons.emplace(lesson->id, lesson.get());
  std::unordered_map<std::string, Block> blocks;
  for (auto& block : data.blocks()) blocks.emplace(block.id, block);

  std::unordered_map<std::string, std::int64_t> planned;
  // Both effective rooms of a lesson are charged. If they are the same room, its periods are added
  // twice, which matches `available` being multiplied by the number of groups the room holds at
  // once.
  for (const auto& lesson : data.lessons)
    for (const auto& room : {data.effective_room_id(*lesson), data.effective_aux_room_id(*lesson)})
      if (filled(room)) planned[*room] += lesson->weekly_periods;

  std::unordered_map<std::string, std::int64_t> timetable;
  for (const auto& placement : placements) {
    const auto block = blocks.find(placement->block_id);
    if (block == blocks.end()) continue;
    const auto lesson = lessons.find(block->second.lesson_id);
    const bool split = lesson != lessons.end() && lesson->second->is_split;
    if (!placement->room_id.empty()) timetable[placement->room_id] += block->second.duration;
    if (split && filled(placement->aux_room_id)) timetable[*placement->aux_room_id] += block->second.duration;
  }

  const auto closed = school_blocks::school_wide(data);
  std::unordered_map<std::string, std::vector<const Availability*>> entries;
  for (const auto& entry : data.availability)
    if (entry->entity_type == EntityType::ROOM) entries[entry->entity_id].push_back(entry.get());

  OrderedMap<std::string, Occupancy> out;
  for (const auto& room : data.rooms) {
    const auto own = entries.find(room->id);
    std::int64_t blocked = 0;
    for (const auto& day : days)
      for (const auto& period : teaching) {
        // Closures of the school and of the room are joined with "or", so a slot shut by both, or
        // by several entries, is subtracted once.
        bool shut = closed.contains(Slot{day, period->id});
        if (!shut && own != entries.end())
          for (const auto* entry : own->second) shut = shut || entry->covers(day, period->id);
        if (shut) ++blocked;
      }
    // Five days of 7 teaching periods with 3 blocked leave 32 slots; a room for 2 groups then
    // offers 64 room periods.
    const std::int64_t slots = static_cast<std::int64_t>(days.size() * teaching.size()) - blocked;
    std::int64_t available = 0;
    // Held at the largest count when the room's figure is too large to multiply.
    if (__builtin_mul_overflow(slots, std::max<std::int64_t>(1, room->simultaneous_groups), &available))
      available = INT64_MAX;
    // What the room is asked for is the class plan's, whatever the timetable holds; what the
    // timetable takes of it is told apart.
    const auto asked = planned.find(room->id);
    const auto taken = timetable.find(room->id);
    out.insert_or_assign(room->id, Occupancy{asked == planned.end() ? 0 : asked->second, available,
                                             !placements.empty(), taken == timetable.end() ? 0 : taken->second});
  }
  return out;
}

}  // namespace core::catalog_stats
