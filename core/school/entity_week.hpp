#pragma once
// The week of one teacher, room, section or subject as the catalog screens show it: which lesson
// groups it has at which (day, start period), from the school data and a list of placements.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/school/models.hpp"

namespace core::entity_week {

inline constexpr std::string_view TEACHERS = "teachers";
inline constexpr std::string_view ROOMS = "rooms";
inline constexpr std::string_view SECTIONS = "sections";
inline constexpr std::string_view SUBJECTS = "subjects";

using Slot = std::pair<std::string, std::string>;  // (day key, start period id)

// One lesson group that the entity has in a slot.
struct Occupant {
  std::string block_id;
  std::string lesson_id;
  std::string day;
  std::string period_id;
  std::vector<std::string> period_ids;  // the periods covered, cut at the end of the day
  std::int64_t index = 0;               // block number within the lesson
  std::int64_t count = 0;               // blocks of the lesson
  std::string subject_id;
  std::string section_id;
  std::string teacher_id;               // "" for a split lesson's second group without a teacher
  std::string room_id;
  bool is_split = false;
  int group = 0;                        // 0 unsplit; 1 or 2 for the groups of a split lesson
  std::string group_label;              // "" unsplit
  bool pinned = false;
  Origin origin = Origin::SOLVER;

  std::int64_t duration() const { return static_cast<std::int64_t>(period_ids.size()); }
  bool operator==(const Occupant&) const = default;
};

// The entity's occupants by slot (only slots it has), each list in ascending block-id order and
// a split lesson's groups in group order. Placements that name no block or period are skipped; a
// sheet key other than the four gives an empty week.
std::map<Slot, std::vector<Occupant>> week(const SchoolData& data, const std::vector<Ref<Placement>>& placements,
                                           std::string_view sheet_key, std::string_view entity_id);

}  // namespace core::entity_week
