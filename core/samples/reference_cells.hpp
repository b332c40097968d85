#pragma once
// A known timetable of a sample school, as its builders hand it over.
#include <string>
#include <utility>
#include <vector>

#include "core/base/ordered_map.hpp"

namespace core::reference_cells {

// Lesson id to the (day key, first period id) of each of its blocks, in order.
using Cell = std::pair<std::string, std::string>;
using ReferenceCells = OrderedMap<std::string, std::vector<Cell>>;

}  // namespace core::reference_cells
