#pragma once
// Where a dialog goes: over its parent, kept on the work area of the parent's display.
#include <cstddef>
#include <string>
#include <vector>

#include "platform/monitors.hpp"

namespace ui::widgets {

// A window's place and size on the desktop.
struct Box {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

struct Position {
  int x = 0;
  int y = 0;
  bool operator==(const Position&) const = default;
};

// Horizontally centred over the parent and a third of the way down:
// x = parent x + floor((parent width - width) / 2), y = parent y + floor((parent height - height) / 3).
Position centred_over(const Box& parent, int width, int height);

// The work area the parent lies on: the monitor holding the parent's centre, else the one nearest
// to it (a parent on a strip outside every work area, such as a panel); the list must not be empty.
platform::Monitor monitor_near(const std::vector<platform::Monitor>& monitors, const Box& parent);

// `position` moved the least so that a window of width × height lies inside `area`; a window
// larger than the area is aligned with its left or top edge.
Position clamp_into(Position position, int width, int height, const platform::Monitor& area);

// The dialog's place: centred over the parent, then kept inside the parent's work area, so that it
// never lands on another display nor runs off the edges of its own.
Position place_dialog(const Box& parent, int width, int height, const std::vector<platform::Monitor>& monitors);

// A hover tip's place for the pointer at (x, y): `dx` right of it and `dy` below, flipped to the
// pointer's left or above it where the tip would leave the work area of the pointer's display (the
// one holding the pointer, else the nearest), then kept inside that area.
Position place_tip(int x, int y, int width, int height, int dx, int dy, const std::vector<platform::Monitor>& monitors);

// A popup's place under the control `anchor` opens it from: below it with `gap` pixels between,
// its left edge on the control's; flipped above the control where it would leave the bottom of
// the control's work area (the one holding the control's centre, else the nearest), and right-
// aligned with the control where it would leave the right edge; then kept inside that area.
Position place_popup(const Box& anchor, int width, int height, int gap, const std::vector<platform::Monitor>& monitors);

// The entries of a menu (their heights, in order) that start a new column so that no column is
// taller than `room`: each column takes entries while they fit, an entry taller than the room
// stands alone. Empty when the menu fits in one column.
std::vector<std::size_t> column_breaks(const std::vector<int>& heights, int room);

// The Tk geometry text of a position: "+x+y", negative values written "+-8".
std::string geometry_text(Position position);

}  // namespace ui::widgets
