/*
 * Turns the school's availability entries and common blocks into lookup tables once, at
 * construction, and answers from those tables afterwards. is_blocked is the one test of a closed
 * slot; free_periods and free_slot_count repeat it per period, so the three agree. Entries added
 * to the data later are not seen until a new index is built.
 */
#include "core/school/slots.hpp"

namespace core::slots {

SlotIndex::SlotIndex(const SchoolData& data) : days_(data.config.school_days), periods_(data.ordered_periods()) {
  for (const auto& e : data.availability) blocks_[{e->entity_type, e->entity_id}].push_back(e);
  for (const auto& [slot, block] : school_blocks::school_wide(data)) school_.insert(slot);
  // Sections of one level share their set; later sections with a repeated id replace earlier ones.
  std::map<Level, SlotSet> by_level;
  for (const auto& section : data.sections) {
    // for_level runs once per distinct level, however many sections share it.
    auto it = by_level.find(section->level);
    if (it == by_level.end()) {
      SlotSet set;
      for (const auto& [slot, block] : school_blocks::for_level(data, section->level)) set.insert(slot);
      it = by_level.emplace(section->level, std::move(set)).first;
    }
    levels_[section->id] = it->second;
  }
}

std::vector<Ref<Period>> SlotIndex::teaching_periods(const std::optional<std::set<Level>>& levels) const {
  std::vector<Ref<Period>> out;
  for (const auto& p : periods_) {
    if (p->is_break) continue;
    if (levels) {
      bool serves = false;
      for (Level l : *levels) serves = serves || p->applies_to_level(l);
      if (!serves) continue;
    }
    out.push_back(p);
  }
  return out;
}

bool SlotIndex::is_blocked(EntityType type, const std::optional<std::string>& entity_id, std::string_view day,
                           std::string_view period_id) const {
  if (!entity_id) return false;
  // For a section found in levels_ the level's set takes the place of school_, which is then not
  // consulted; a section id not found falls back to school_.
  const SlotSet* common = &school_;
  if (type == EntityType::SECTION) {
    if (auto it = levels_.find(*entity_id); it != levels_.end()) common = &it->second;
  }
  if (common->count(Slot{std::string(day), std::string(period_id)})) return true;
  auto it = blocks_.find(std::pair<EntityType, std::string>{type, *entity_id});
  if (it == blocks_.end()) return false;
  for (const auto& e : it->second)
    if (e->covers(day, period_id)) return true;
  return false;
}

std::vector<Ref<Period>> SlotIndex::free_periods(EntityType type, const std::string& entity_id, std::string_view day,
                                                 const std::vector<Ref<Period>>& periods) const {
  // Built once outside the loop because is_blocked takes an optional string, which would otherwise
  // be constructed for each period.
  const std::optional<std::string> id(entity_id);
  std::vector<Ref<Period>> out;
  for (const auto& p : periods)
    if (!is_blocked(type, id, day, p->id)) out.push_back(p);
  return out;
}

std::int64_t SlotIndex::free_slot_count(EntityType type, const std::string& entity_id,
                                        const std::vector<Ref<Period>>& periods) const {
  const std::optional<std::string> id(entity_id);
  std::int64_t n = 0;
  for (const auto& day : days_)
    for (const auto& p : periods)
      if (!is_blocked(type, id, day, p->id)) ++n;
  return n;
}

std::vector<std::pair<Ref<Period>, Ref<Period>>> SlotIndex::consecutive_pairs(Level level) const {
  std::vector<std::pair<Ref<Period>, Ref<Period>>> out;
  // Writing i + 1 < size keeps an empty list from wrapping the unsigned size() - 1. Pairs overlap:
  // three lessons in a row give (1,2) and (2,3), and a break between two lessons gives none.
  for (std::size_t i = 0; i + 1 < periods_.size(); ++i) {
    const auto& a = periods_[i];
    const auto& b = periods_[i + 1];
    if (a->is_break || b->is_break) continue;
    if (a->applies_to_level(level) && b->applies_to_level(level)) out.emplace_back(a, b);
  }
  return out;
}

}  // namespace core::slots
