#pragma once
// The UI scale of the program, worked out without a display from the system's DPI and the primary
// display's work area.
#include <optional>
#include <utility>

namespace ui::window_setup {

// The minimum window size in design pixels.
inline constexpr std::pair<int, int> MIN_SIZE = {1280, 680};
// The layout that must fit the work area once scaled: the scale is capped to keep it inside.
inline constexpr std::pair<int, int> REFERENCE_WORK_AREA = {1366, 720};

// DPI / 96, capped by work area / REFERENCE_WORK_AREA when a work area is known, rounded to two
// decimals (exact halves to the even hundredth), never below 1.0.
double ui_scale(int dpi, std::optional<std::pair<int, int>> work_area);

// Tk's scaling (pixels per point) for a UI scale: one inch is scale × 96 pixels.
double tk_scaling(double scale);

}  // namespace ui::window_setup
