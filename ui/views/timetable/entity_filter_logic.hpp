#pragma once
// The entries of the entity filter dialog without its widgets: the entities of a view, grouped as
// the dialog lists them. Display-free.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/school/models.hpp"

namespace ui::views::entity_filter_logic {

inline constexpr int COLUMNS = 3;        // check buttons per row of a group
inline constexpr int LIST_HEIGHT = 300;  // design pixels
inline constexpr int LIST_WIDTH = 520;   // design pixels

using Entry = std::pair<std::string, std::string>;  // (id, text shown)
// (group label key, empty for none; entries).
using Group = std::pair<std::string, std::vector<Entry>>;

// The grade view's classes by level ("level." + value), the levels in the order first met; every
// other view one unlabelled group of its row entities in row order. A class with a short name is
// shown as "matrix.filter.grade_label" of it and its id (translated by `t`), else as its id.
std::vector<Group> groups(const core::SchoolData& data, std::string_view view);

// Every entry of the groups, in group order.
std::vector<Entry> entries(const std::vector<Group>& groups);

}  // namespace ui::views::entity_filter_logic
