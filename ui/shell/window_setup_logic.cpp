#include "ui/shell/window_setup_logic.hpp"

#include <algorithm>
#include <charconv>

namespace ui::window_setup {

namespace {

// Rounds to two decimals on the exact binary value, ties to the even hundredth (1.125 -> 1.12).
double two_decimals(double value) {
  char text[64];
  const auto written = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 2);
  double out = value;
  std::from_chars(text, written.ptr, out);
  return out;
}

}  // namespace

double ui_scale(int dpi, std::optional<std::pair<int, int>> work_area) {
  double scale = static_cast<double>(dpi) / 96.0;
  if (work_area)
    scale = std::min({scale, static_cast<double>(work_area->first) / REFERENCE_WORK_AREA.first,
                      static_cast<double>(work_area->second) / REFERENCE_WORK_AREA.second});
  return std::max(1.0, two_decimals(scale));
}

double tk_scaling(double scale) { return scale * 96.0 / 72.0; }

}  // namespace ui::window_setup
