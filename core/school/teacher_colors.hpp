#pragma once
// Teacher colours: a fixed palette of 16 and each teacher's own colour or a default by position.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/ordered_map.hpp"
#include "core/school/models.hpp"

namespace core::teacher_colors {

inline constexpr std::array<std::string_view, 16> PALETTE{
    "#2563EB", "#F59E0B", "#10B981", "#EF4444", "#8B5CF6", "#06B6D4", "#F97316", "#84CC16",
    "#EC4899", "#14B8A6", "#EAB308", "#6366F1", "#22C55E", "#F43F5E", "#0EA5E9", "#A855F7",
};

// The palette colour for a position; positions wrap around, negative ones from the end.
std::string default_color(std::int64_t index);

// Teacher id -> its own colour, or the default colour of its position in the list when it has
// none. A later teacher with the same id replaces the earlier one's colour in place.
OrderedMap<std::string, std::string> colors(const std::vector<Ref<Teacher>>& teachers);

}  // namespace core::teacher_colors
