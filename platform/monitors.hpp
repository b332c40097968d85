#pragma once
// The displays of the desktop and their work areas (the part that panels and docks leave free):
// XRandR's monitors cut to the window manager's _NET_WORKAREA, and the arithmetic that finds the
// display of a window.
#include <array>
#include <optional>
#include <vector>

struct _XDisplay;

namespace platform {

// One display's work area in desktop pixels (the space of Tk's window geometry). Right and bottom
// are exclusive: the area holds the points left <= x < right, top <= y < bottom.
struct Monitor {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  bool primary = false;

  int width() const { return right - left; }
  int height() const { return bottom - top; }
  std::array<int, 4> box() const { return {left, top, right, bottom}; }
  bool contains(int x, int y) const { return left <= x && x < right && top <= y && y < bottom; }
  bool operator==(const Monitor&) const = default;
};

// A rectangle of the desktop as left, top, right, bottom (right and bottom exclusive).
struct Area {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  bool operator==(const Area&) const = default;
};

// The work area of each display: its whole rectangle cut to `workarea` (the desktop's free part)
// when one is known and the two overlap, else its whole rectangle. Sorted as `sorted` does.
std::vector<Monitor> work_areas(const std::vector<Monitor>& displays, const std::optional<Area>& workarea);

// The displays with the primary one first, then from left to right, equal left edges from top to
// bottom; equal keys keep their order.
std::vector<Monitor> sorted(std::vector<Monitor> monitors);

// The first monitor (in list order) whose work area holds the centre of a window geometry
// (width, height, x, y), the centre being x + floor(width / 2), y + floor(height / 2).
std::optional<Monitor> monitor_of(const std::vector<Monitor>& monitors, int width, int height, int x, int y);

// The displays of the X display's default screen with their work areas, primary first (when the
// user chose no primary output, the display at the desktop's origin counts as primary). When the
// display lists no monitors (no RandR 1.5, or built without X11) the result is the whole screen as
// the one, primary monitor; the list is never empty.
std::vector<Monitor> monitors(_XDisplay* display);

}  // namespace platform
