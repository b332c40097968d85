#pragma once
// The display-free side of the level-groups dialog: the group numbers offered, the number each
// level starts with, and the grouping that the chosen numbers make.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/catalog/school_day.hpp"

namespace ui::views::level_groups {

using core::school_day::Levels;
// Level groups in order; a level group's levels in order.
using Grouping = std::vector<Levels>;

// The group numbers 1 to `levels` as (value, label) options: the number as decimal text and
// "school_day.groups.group" with that number.
std::vector<std::pair<std::string, std::string>> options(std::size_t levels);

// The number each offered level starts with: the 1-based place of its group in `current` (the
// later group when two name it), 1 for a level `current` does not name.
std::vector<int> preselected(const Levels& levels, const Grouping& current);

// The grouping the chosen numbers make (one value per offered level, in the order of `levels`):
// one group per number chosen, in ascending order of the numbers, each with its levels in the
// order of `levels`. A level without a readable value is left out.
Grouping grouping(const Levels& levels, const std::vector<std::optional<std::string>>& values);

}  // namespace ui::views::level_groups
