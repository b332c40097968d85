/*
 * Projects a list of placements onto the week of one entity. Lookups by id are built first, then
 * the placements are walked in block-id order, each is expanded into one or two lesson groups, and
 * the groups whose field for the sheet key equals the entity id are kept. The lookups live for one
 * call and partly hold raw pointers into the arguments, so the result copies what it needs.
 */
#include "core/school/entity_week.hpp"

#include <algorithm>
#include <unordered_map>

namespace core::entity_week {

std::map<Slot, std::vector<Occupant>> week(const SchoolData& data, const std::vector<Ref<Placement>>& placements,
                                           std::string_view sheet_key, std::string_view entity_id) {
  std::vector<std::string> order;
  for (const auto& p : data.ordered_periods()) order.push_back(p->id);
  std::unordered_map<std::string, const Lesson*> lessons;
  for (const auto& l : data.lessons) lessons[l->id] = l.get();
  std::unordered_map<std::string, Block> blocks;
  for (auto& b : data.blocks()) blocks.insert_or_assign(b.id, b);

  std::vector<const Placement*> sorted;
  for (const auto& p : placements) sorted.push_back(p.get());
  // Sorting once here puts every slot's list in block-id order without sorting each list later.
  // Only pointers are moved, so the caller's list keeps its order, and placements of the same
  // block stay in input order.
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const Placement* a, const Placement* b) { return a->block_id < b->block_id; });

  std::map<Slot, std::vector<Occupant>> out;
  for (const Placement* pl : sorted) {
    const auto bit = blocks.find(pl->block_id);
    if (bit == blocks.end()) continue;
    const auto start_it = std::find(order.begin(), order.end(), pl->period_id);
    if (start_it == order.end()) continue;
    const Block& block = bit->second;
    const auto lit = lessons.find(block.lesson_id);
    if (lit == lessons.end()) continue;
    const Lesson& lesson = *lit->second;
    const auto start = static_cast<std::size_t>(start_it - order.begin());
    // A negative duration is raised to 0 before the cast, which would otherwise turn it into a
    // huge unsigned number. With 8 periods, a start at index 6 and a duration of 3, the end is
    // min(8, 9) = 8, so two periods are covered.
    const std::size_t end = std::min(order.size(), start + static_cast<std::size_t>(std::max<std::int64_t>(0, block.duration)));
    const std::vector<std::string> covered(order.begin() + static_cast<std::ptrdiff_t>(start),
                                           order.begin() + static_cast<std::ptrdiff_t>(end));

    struct Group {
      int number;
      std::string subject, teacher, room, label;
    };
    std::vector<Group> groups;
    groups.push_back({lesson.is_split ? 1 : 0, lesson.subject_id, lesson.teacher_id, pl->room_id,
                      lesson.is_split ? lesson.effective_group_1_label() : ""});
    if (lesson.is_split) {
      auto or_else = [](const std::optional<std::string>& v, const std::string& fallback) {
        return v && !v->empty() ? *v : fallback;
      };
      // Subject and room fall back to those of the first group, but the teacher falls back to "",
      // so the main teacher is not shown as teaching both groups. On a section's sheet a split
      // lesson gives two occupants in the same slot.
      groups.push_back({2, or_else(lesson.aux_subject_id, lesson.subject_id), or_else(lesson.aux_teacher_id, ""),
                        or_else(pl->aux_room_id, pl->room_id), lesson.effective_group_2_label()});
    }
    for (const auto& g : groups) {
      // The pointer stays null for an unknown sheet key, so no group matches and the map stays
      // empty.
      const std::string* entity = nullptr;
      if (sheet_key == ROOMS) entity = &g.room;
      else if (sheet_key == TEACHERS) entity = &g.teacher;
      else if (sheet_key == SECTIONS) entity = &lesson.section_id;
      else if (sheet_key == SUBJECTS) entity = &g.subject;
      if (!entity || *entity != entity_id) continue;
      // The key is the start period only, so a double appears once and not again under its second
      // period. The slot is created here, after the match, which keeps slots without occupants out
      // of the map.
      out[{pl->day, pl->period_id}].push_back(Occupant{
          .block_id = block.id, .lesson_id = lesson.id, .day = pl->day, .period_id = pl->period_id,
          .period_ids = covered, .index = block.index, .count = lesson.block_count(), .subject_id = g.subject,
          .section_id = lesson.section_id, .teacher_id = g.teacher, .room_id = g.room, .is_split = lesson.is_split,
          .group = g.number, .group_label = g.label, .pinned = pl->pinned, .origin = pl->origin});
    }
  }
  return out;
}

}  // namespace core::entity_week
