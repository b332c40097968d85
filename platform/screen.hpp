#pragma once
// What the X display shows: screen captures and the display's scaling (the display connection
// comes from the caller).
#include <cstdint>
#include <optional>
#include <string_view>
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

// The "Xft.dpi" value of an X resources text (one "name: value" per line), as a whole number of
// dots per inch (a fraction is cut off); nothing when it is absent or not a positive number.
std::optional<int> xft_dpi(std::string_view resources);

// The desktop's dots per inch: Xft.dpi of the display's resources, else 96.
int system_dpi(_XDisplay* display);

}  // namespace platform
