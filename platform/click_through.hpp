#pragma once
// Windows that the pointer passes through: an empty input shape (X SHAPE extension 1.1 or later).

struct _XDisplay;

namespace platform {

// Gives the window an empty input shape, so that pointer events reach the windows below it.
// `window` is the X id of the window the manager frames (Tk's wrapper, `wm frame`). Returns false
// when the display has no SHAPE extension of version 1.1 or later; throws std::runtime_error
// without a window (or in a build without X11).
bool make_click_through(_XDisplay* display, unsigned long window);

// The number of rectangles of the window's input shape; -1 when the display cannot tell.
int input_shape_rectangles(_XDisplay* display, unsigned long window);

}  // namespace platform
