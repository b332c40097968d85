/*
 * Empties an X11 window's input region through the Shape extension, so that pointer events reach
 * whatever lies beneath, and counts the rectangles of that region. Built without X11, the first
 * call throws and the second returns -1.
 */
#include "platform/click_through.hpp"

#include <stdexcept>

#ifdef PELANTRO_HAVE_X11
#include <X11/Xlib.h>
#include <X11/extensions/shape.h>
#endif

namespace platform {

#ifdef PELANTRO_HAVE_X11

namespace {

bool has_input_shapes(Display* display) {
  int event_base = 0, error_base = 0, major = 0, minor = 0;
  if (!XShapeQueryExtension(display, &event_base, &error_base)) return false;
  if (!XShapeQueryVersion(display, &major, &minor)) return false;
  // Input shapes arrived with version 1.1 of the extension.
  return major > 1 || (major == 1 && minor >= 1);
}

}  // namespace

bool make_click_through(_XDisplay* display, unsigned long window) {
  if (!display || !window) throw std::runtime_error("no window to make click-through");
  if (!has_input_shapes(display)) return false;
  // Setting zero rectangles leaves an empty region; the visible shape is untouched.
  XShapeCombineRectangles(display, static_cast<Window>(window), ShapeInput, 0, 0, nullptr, 0, ShapeSet, Unsorted);
  // Xlib buffers requests, so without the flush this could wait.
  XFlush(display);
  return true;
}

int input_shape_rectangles(_XDisplay* display, unsigned long window) {
  if (!display || !window || !has_input_shapes(display)) return -1;
  int count = 0, ordering = 0;
  XRectangle* rectangles = XShapeGetRectangles(display, static_cast<Window>(window), ShapeInput, &count, &ordering);
  // An empty region may give a null list with count 0, distinct from -1 for failure.
  if (rectangles) XFree(rectangles);
  return count;
}

#else

bool make_click_through(_XDisplay*, unsigned long) { throw std::runtime_error("built without X11"); }
int input_shape_rectangles(_XDisplay*, unsigned long) { return -1; }

#endif

}  // namespace platform
