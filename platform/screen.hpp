#pragma once
// What the X display shows: screen captures (the display connection comes from the caller).
#include "core/image.hpp"

struct _XDisplay;

namespace platform {

// The pixels shown in a rectangle of the default screen, windows above included, as opaque RGBA.
// Parts of the rectangle outside the screen are transparent. Throws std::runtime_error when the
// display cannot be read (or the program was built without X11).
core::image::Rgba capture_screen(_XDisplay* display, int x, int y, int width, int height);

}  // namespace platform
