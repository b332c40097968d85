#pragma once
// The subject colours dialog without its window: the choice it starts from and answers with, and
// the preview rectangles it draws for a palette. Display-free; ui/views/subjects/subject_colors draws it.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/school/subject_colors.hpp"

namespace ui::views::subject_colors {

// Which subjects are recoloured: only those without a colour, or all of them.
inline constexpr std::string_view ONLY_BARE = "bare";
inline constexpr std::string_view ALL = "all";
// Preview swatches per palette.
inline constexpr int _SAMPLE = 10;

struct ColorChoice {
  std::string palette = std::string(core::subject_colors::DEFAULT_PALETTE);
  std::string scope = std::string(ONLY_BARE);
  std::int64_t variant = 0;
  bool operator==(const ColorChoice&) const = default;
};

// One preview rectangle: its corners and its fill colour.
struct SwatchRect {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  std::string fill;
  bool operator==(const SwatchRect&) const = default;
};

// The _SAMPLE rectangles of a palette's preview for a variant, in cells `cell` px wide: one pixel in
// from the cell's left and top edges, two short of its right edge, down to `bottom`.
std::vector<SwatchRect> swatch_rects(std::string_view palette, std::int64_t variant, int cell, int bottom);

}  // namespace ui::views::subject_colors
