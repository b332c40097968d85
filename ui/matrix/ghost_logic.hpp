#pragma once
// Where the drag ghost of a lesson chip stands for a pointer position. Display-free.
#include <string>

namespace ui::matrix::ghost_logic {

// Design pixels right of and below the pointer for a ghost the pointer cannot pass through.
inline constexpr int OFFSET_X = 14;
inline constexpr int OFFSET_Y = 18;
// The width of the ghost's frame, in pixels (not scaled).
inline constexpr int BORDER = 2;

// The Tk geometry ("+480+278") of a ghost of width × height for the pointer at (x_root, y_root): a
// click-through ghost is centred on the pointer vertically and, horizontally, on the middle of its
// first min(width, anchor) pixels; any other stands the scaled offset away. Coordinates are
// truncated toward zero; a negative one keeps its sign ("+-5+10").
std::string geometry(double x_root, double y_root, int width, int height, int anchor, bool click_through,
                     double scale);

}  // namespace ui::matrix::ghost_logic
