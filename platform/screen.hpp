#pragma once
// What the X display shows: screen captures (the display connection comes from the caller).
#include <cstdint>
#include <vector>

struct _XDisplay;

namespace platform {

// Pixels of a captured rectangle: row-major, four bytes per pixel (red, green, blue, alpha).
struct Capture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;
};

// The pixels shown in a rectangle of the default screen, windows above included, opaque. Parts of
// the rectangle outside the screen are transparent. Throws std::runtime_error when the display
// cannot be read (or the program was built without X11).
Capture capture_screen(_XDisplay* display, int x, int y, int width, int height);

}  // namespace platform
