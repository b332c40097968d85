/*
 * Computes window positions from plain numbers, without touching a window. Each `place_` function
 * picks a work area with `monitor_near`, works out a preferred spot, and passes it last through
 * `clamp_into`, which has the final word.
 */
#include "ui/widgets/placement.hpp"

#include <algorithm>
#include <cstdint>
#include <stdexcept>

#include "core/base/numbers.hpp"

namespace ui::widgets {

Position centred_over(const Box& parent, int width, int height) {
  using core::numbers::floor_div;
  // Rounds down for negative values too: a dialog 901 wide over a parent 800 wide shifts by -51,
  // where plain division gives -50.
  return {static_cast<int>(parent.x + floor_div(std::int64_t{parent.width} - width, 2)),
          static_cast<int>(parent.y + floor_div(std::int64_t{parent.height} - height, 3))};
}

platform::Monitor monitor_near(const std::vector<platform::Monitor>& monitors, const Box& parent) {
  if (monitors.empty()) throw std::invalid_argument("no monitors to place a dialog on");
  if (auto m = platform::monitor_of(monitors, parent.width, parent.height, parent.x, parent.y)) return *m;
  const std::int64_t cx = parent.x + core::numbers::floor_div(parent.width, 2);
  const std::int64_t cy = parent.y + core::numbers::floor_div(parent.height, 2);
  auto distance = [&](const platform::Monitor& m) {
    // `right` is exclusive, so the last column is `right - 1`: for a monitor from 0 to 1920, a
    // centre at 2000 is 81 away, and one inside gives 0.
    const std::int64_t dx = std::max<std::int64_t>({m.left - cx, 0, cx - (std::int64_t{m.right} - 1)});
    const std::int64_t dy = std::max<std::int64_t>({m.top - cy, 0, cy - (std::int64_t{m.bottom} - 1)});
    return dx * dx + dy * dy;
  };
  // The first of equally near monitors wins, so the primary one on a tie.
  return *std::min_element(monitors.begin(), monitors.end(),
                           [&](const auto& a, const auto& b) { return distance(a) < distance(b); });
}

Position clamp_into(Position p, int width, int height, const platform::Monitor& area) {
  // The near edge is applied last, so it wins for an oversized window: 1200 wide in an area from 0
  // to 1000 gives -200, then 0.
  p.x = std::max(std::min(p.x, area.right - width), area.left);
  p.y = std::max(std::min(p.y, area.bottom - height), area.top);
  return p;
}

Position place_dialog(const Box& parent, int width, int height, const std::vector<platform::Monitor>& monitors) {
  return clamp_into(centred_over(parent, width, height), width, height, monitor_near(monitors, parent));
}

Position place_popup(const Box& anchor, int width, int height, int gap, const std::vector<platform::Monitor>& monitors) {
  const platform::Monitor area = monitor_near(monitors, anchor);
  Position p{anchor.x, anchor.y + anchor.height + gap};
  // Flips only if the popup fits whole above the anchor; otherwise it stays below and is clamped.
  if (p.y + height > area.bottom && anchor.y - gap - height >= area.top) p.y = anchor.y - gap - height;
  if (p.x + width > area.right) p.x = anchor.x + anchor.width - width;
  return clamp_into(p, width, height, area);
}

Position place_tip(int x, int y, int width, int height, int dx, int dy, const std::vector<platform::Monitor>& monitors) {
  const platform::Monitor area = monitor_near(monitors, Box{x, y, 1, 1});
  Position p{x + dx, y + dy};
  if (p.x + width > area.right) p.x = x - dx - width;
  if (p.y + height > area.bottom) p.y = y - dy / 2 - height;
  return clamp_into(p, width, height, area);
}

std::vector<std::size_t> column_breaks(const std::vector<int>& heights, int room) {
  std::vector<std::size_t> out;
  int column = 0;
  for (std::size_t i = 0; i < heights.size(); ++i) {
    // The test for a started column stops an oversized entry from leaving an empty one before it.
    // Heights 40, 40, 40 with a room of 100 break at index 2.
    if (column > 0 && column + heights[i] > room) {
      out.push_back(i);
      column = 0;
    }
    column += heights[i];
  }
  return out;
}

std::string geometry_text(Position p) { return "+" + std::to_string(p.x) + "+" + std::to_string(p.y); }

}  // namespace ui::widgets
