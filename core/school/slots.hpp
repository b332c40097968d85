#pragma once
// A snapshot of the school week for the checks and analytics: teaching periods, whether an entity is
// blocked at a slot, free slots, and the period pairs that can hold a two-period lesson.
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/school/models.hpp"
#include "core/school/school_blocks.hpp"

namespace core::slots {

using school_blocks::Slot;

class SlotIndex {
 public:
  explicit SlotIndex(const SchoolData& data);

  const std::vector<std::string>& days() const { return days_; }
  // Every period in day order, breaks included.
  const std::vector<Ref<Period>>& periods() const { return periods_; }

  // The non-break periods, in day order; with a set of levels only those serving one of them (an
  // empty set keeps none), without one every non-break period.
  std::vector<Ref<Period>> teaching_periods(const std::optional<std::set<Level>>& levels = std::nullopt) const;

  // Whether the entity is closed at the slot: by the school-wide blocks (a section also by its
  // level's), or by one of its own availability entries. False for an absent id.
  bool is_blocked(EntityType type, const std::optional<std::string>& entity_id, std::string_view day,
                  std::string_view period_id) const;

  // The given periods, in order, at which the entity is not blocked on that day.
  std::vector<Ref<Period>> free_periods(EntityType type, const std::string& entity_id, std::string_view day,
                                        const std::vector<Ref<Period>>& periods) const;

  // The number of free periods among the given ones over every school day.
  std::int64_t free_slot_count(EntityType type, const std::string& entity_id,
                               const std::vector<Ref<Period>>& periods) const;

  // Neighbouring periods (breaks included in the walk) that are both non-break and serve the level.
  std::vector<std::pair<Ref<Period>, Ref<Period>>> consecutive_pairs(Level level) const;

 private:
  struct SlotHash {
    std::size_t operator()(const Slot& s) const noexcept { return school_blocks::SlotHash{}(s); }
  };
  using SlotSet = std::unordered_set<Slot, SlotHash>;

  std::vector<std::string> days_;
  std::vector<Ref<Period>> periods_;
  std::map<std::pair<EntityType, std::string>, std::vector<Ref<Availability>>> blocks_;
  SlotSet school_;
  std::unordered_map<std::string, SlotSet> levels_;  // section id -> common blocked slots
};

}  // namespace core::slots
