#pragma once
// Display-free side of the demos panel: the demos' card icons, colours and levels, the figure tiles
// and feature chips with their texts, the card tooltips, keyboard stepping, card colours, the
// complexity meter's segments, the flow of the chips into lines and the wrap width of the texts.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/samples/demos.hpp"

namespace ui::views::demos_panel {

inline constexpr int SEGMENTS = 6;        // segments of the complexity meter
inline constexpr int CARD_PAD = 1;        // a card's vertical padding at construction
inline constexpr int COMPACT_INFO = 130;  // info area height, compact arrangement (design px)
inline constexpr int FULL_INFO = 286;     // info area height, full arrangement (design px)
inline constexpr int READ_POLL_MS = 40;   // how often the panel looks for figures read ahead

// Per demo: card icon, colour role (icon, level text, filled meter segments) and complexity level.
struct Level {
  std::string_view demo;
  std::string_view icon;
  std::string_view color;
  int level;
};
inline constexpr std::array<Level, 6> LEVELS{{
    {core::demos::BASIC, "home", "success", 1},
    {core::demos::INTERMEDIATE, "school", "primary", 2},
    {core::demos::ADVANCED, "users", "accent", 3},
    {core::demos::COMPLEX, "layers", "warning", 5},
    {core::demos::LARGE, "grid", "rose", 6},
    {core::demos::ERRORS, "alert-triangle", "danger", 1},
}};
// The level entry of a demo; throws std::out_of_range for an id outside the catalogue.
const Level& level_of(std::string_view demo);

// The figure tiles in grid order (two rows of three): figure key, icon, colour role. "time" stands
// for the estimated solving time.
struct Tile {
  std::string_view key;
  std::string_view icon;
  std::string_view color;
};
inline constexpr std::array<Tile, 6> TILES{{
    {"teachers", "users", "primary"},
    {"subjects", "book", "accent"},
    {"sections", "graduation-cap", "teal"},
    {"rooms", "door-open", "caution"},
    {"classes", "calendar", "rose"},
    {"time", "clock", "brand_sun"},
}};

// The features a demo's chips can announce: figure key and icon.
struct Feature {
  std::string_view key;
  std::string_view icon;
};
inline constexpr std::array<Feature, 6> FEATURES{{
    {"doubles", "layers"},
    {"splits", "split"},
    {"hourly", "clock"},
    {"shared_rooms", "door-open"},
    {"closed", "lock"},
    {"errors", "alert-triangle"},
}};

// A figure's count by its key (the tile and feature keys other than "time").
std::int64_t count_of(const core::demos::Figures& figures, std::string_view key);

// One feature chip: its key, icon, full text and the text it shows.
struct Chip {
  std::string key;
  std::string icon;
  std::string text;     // the full feature text
  std::string shown;    // what the chip shows: the count alone in the compact arrangement
  bool danger = false;  // the icon in the danger colour (the errors chip)
  bool operator==(const Chip&) const = default;
};
// The features present (count not 0), in FEATURES order, with their "demos.feature.<key>" texts.
std::vector<Chip> feature_texts(const core::demos::Figures& figures, bool compact);
// The chips of a description: the features, or the single "none" chip when there are none or the
// figures are absent.
std::vector<Chip> chips(const std::optional<core::demos::Figures>& figures, bool compact);

// The six tile values in TILES order: the counts, the time in "demos.seconds" (or "format.empty"
// while the audit found errors); every tile "format.empty" without figures.
std::array<std::string, 6> tile_texts(const std::optional<core::demos::Figures>& figures);

// A card's tooltip: tagline, description and rules on three lines in the compact arrangement,
// nothing in the full one (the panel shows those texts there).
std::string card_tooltip(std::string_view demo, bool compact);

// The demo `offset` places from `selected` in ORDER, kept within the list (no wrap-around).
std::string step(std::string_view selected, int offset);

// A card's colours: background and border colour.
struct CardColors {
  std::string bg;
  std::string border;
};
CardColors card_colors(bool selected, bool hovered);

// The meter's segments: rectangles (x0, 0)-(x1, height) and their fill colours.
struct Segment {
  int x0 = 0, x1 = 0, height = 0;
  std::string color;
};
std::vector<Segment> meter_segments(std::string_view demo);

// A chip's height and width for a font of `linespace` and a text `text_width` pixels wide.
int chip_height(int linespace);
int chip_width(int text_width);
// Chips placed left to right in lines of `room` pixels, px(4) apart: each chip's position, and the
// height of the frame holding them (at least 1). A chip wider than the room stands alone at x 0.
struct ChipFlow {
  std::vector<std::pair<int, int>> positions;
  int height = 1;
};
ChipFlow flow_chips(const std::vector<int>& widths, int room, int height);

// The wrap width of the info area's texts for an area `info_width` pixels wide; none while that
// leaves no more than px(120).
std::optional<int> wrap_width(int info_width);
// The room the chips are flowed in: the wrap width, or px(280) before the area is laid out.
int chip_room(int info_width);

}  // namespace ui::views::demos_panel
