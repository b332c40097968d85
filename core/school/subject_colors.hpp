#pragma once
// Default subject colours: four palettes (three coloured ones stepping the hue by the golden angle,
// and ten greys), and the assignment of colours that keep clear of those already in use.
// Every colour is a text "#RRGGBB" with upper-case digits.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/base/ordered_map.hpp"

namespace core::subject_colors {

inline constexpr std::string_view VIVID = "vivid";
inline constexpr std::string_view NORMAL = "normal";
inline constexpr std::string_view SOFT = "soft";
inline constexpr std::string_view GRAY = "gray";
// The palettes in the order they are offered.
inline constexpr std::array<std::string_view, 4> PALETTES{VIVID, NORMAL, SOFT, GRAY};
inline constexpr std::string_view DEFAULT_PALETTE = NORMAL;

// The colour at a position of a palette. A variant starts a fresh sequence of the same palette
// (in the grey palette it rotates the levels by one). An unknown palette takes the normal tones.
// Negative positions and variants are valid.
std::string color(std::string_view palette, std::int64_t index, std::int64_t variant = 0);

// The first `count` colours of a palette (none for a count of 0 or less).
std::vector<std::string> swatch(std::string_view palette, std::int64_t count = 8, std::int64_t variant = 0);

// A subject to colour: its identifier and its name.
using SubjectRef = std::pair<std::string, std::string>;

// Colours for the subjects, taken in name order (case-folded, then by identifier), each the first
// palette colour near neither a taken colour nor one given earlier in the call, within a probe
// budget. Absent and empty taken entries are ignored; a taken entry that is no colour is skipped
// with a warning. Returns identifier -> colour in colouring order, one entry per identifier.
OrderedMap<std::string, std::string> assign(const std::vector<SubjectRef>& subjects,
                                            const std::vector<std::optional<std::string>>& taken,
                                            std::string_view palette = DEFAULT_PALETTE, std::int64_t variant = 0);

// The channels 0..255 of a colour text: any leading "#" removed, then six hexadecimal digits of
// either case (anything after them is ignored). Absent when the text does not start that way.
std::optional<std::array<int, 3>> rgb(std::string_view text);

// Whether two colours lie closer than 18 by Euclidean distance of their channels.
bool near(const std::array<int, 3>& one, const std::array<int, 3>& other);

}  // namespace core::subject_colors
