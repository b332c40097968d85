/*
 * Lays the colours of a palette variant out as a row of rectangles.
 */
#include "ui/views/subjects/subject_colors_logic.hpp"

namespace ui::views::subject_colors {

std::vector<SwatchRect> swatch_rects(std::string_view palette, std::int64_t variant, int cell, int bottom) {
  std::vector<SwatchRect> out;
  const std::vector<std::string> colors = core::subject_colors::swatch(palette, _SAMPLE, variant);
  for (std::size_t i = 0; i < colors.size(); ++i) {
    const int left = static_cast<int>(i) * cell;
    // With cell 22, the second swatch has left 22 and spans x 23 to 42.
    out.push_back({left + 1, 1, left + cell - 2, bottom, colors[i]});
  }
  return out;
}

}  // namespace ui::views::subject_colors
