/*
 * Turns a pointer position into a Tk position string, centring the ghost or offsetting it.
 */
#include "ui/matrix/ghost_logic.hpp"

#include <algorithm>
#include <cmath>

#include "ui/look/palette.hpp"

namespace ui::matrix::ghost_logic {

namespace {

// Clamped before the cast, since converting an out-of-range double is undefined; NaN and
// infinities give 0, and -5.7 gives -5.
long long truncated(double v) {
  if (!std::isfinite(v)) return 0;
  return static_cast<long long>(std::clamp(v, -1e12, 1e12));
}

}  // namespace

std::string geometry(double x_root, double y_root, int width, int height, int anchor, bool click_through,
                     double scale) {
  double x, y;
  if (click_through) {
    x = x_root - std::min(width, anchor) / 2.0;
    y = y_root - height / 2.0;
  } else {
    x = x_root + palette::px_at(OFFSET_X, scale);
    y = y_root + palette::px_at(OFFSET_Y, scale);
  }
  return "+" + std::to_string(truncated(x)) + "+" + std::to_string(truncated(y));
}

}  // namespace ui::matrix::ghost_logic
