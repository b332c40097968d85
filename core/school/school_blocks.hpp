#pragma once
// Slots closed for the whole school or for every section of one level, from the school and level
// entries of the availability list. Every call reads the data afresh and keeps nothing.
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/base/ordered_map.hpp"
#include "core/school/models.hpp"

namespace core::school_blocks {

// One slot of the week: (day key, period id).
struct Slot {
  std::string day;
  std::string period_id;
  bool operator==(const Slot&) const = default;
  auto operator<=>(const Slot&) const = default;
};

struct SlotHash {
  std::size_t operator()(const Slot& s) const noexcept;
};

inline constexpr std::string_view SCHOOL = "school";
inline constexpr std::string_view LEVEL = "level";

// A slot closed school-wide (scope SCHOOL, no level) or for one level (scope LEVEL).
struct CommonBlock {
  std::string scope;
  std::string reason{};
  std::optional<Level> level{};
  bool operator==(const CommonBlock&) const = default;
};

template <class V>
using SlotMap = OrderedMap<Slot, V, SlotHash>;  // slots in order of first insertion

// The level whose value text equals the entry's entity_id exactly; its entity type is not read.
std::optional<Level> level_of(const Availability& entry);

// The school and level entries, in list order.
std::vector<Ref<Availability>> entries(const SchoolData& data);

// The school-wide blocks; on a slot closed by several entries the earliest decides.
SlotMap<CommonBlock> school_wide(const SchoolData& data);

// school_wide plus the blocks of the level on the slots still open; school_wide alone for no level.
SlotMap<CommonBlock> for_level(const SchoolData& data, std::optional<Level> level);

// The blocks of exactly one scope (the school for no level) with their reasons.
SlotMap<std::string> own(const SchoolData& data, std::optional<Level> level);

// The slots closed to every level of the set, each with the block of the level whose value text
// sorts first; school_wide for an empty set.
SlotMap<CommonBlock> for_levels(const SchoolData& data, const std::set<Level>& levels);

// The common entries whose period is WILDCARD, each with its day as stored (a day key or WILDCARD).
std::vector<std::pair<Ref<Availability>, std::string>> whole_days(const SchoolData& data);

}  // namespace core::school_blocks
