/*
 * Copies a rectangle of the X root window into RGBA bytes and reads the desktop's dots per inch
 * from the display's resource text. capture_screen() clips the request to the screen, fetches the
 * rest as one image and converts each pixel through a Channel per colour. system_dpi() hands the
 * resource string to xft_dpi(), a plain text parser that is also built without X11.
 */
#include "platform/screen.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <stdexcept>

#ifdef PELANTRO_HAVE_X11
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#endif

namespace platform {

#ifdef PELANTRO_HAVE_X11

namespace {

// Position of a mask's lowest bit and its width, to scale any visual's channel to 8 bits.
struct Channel {
  int shift = 0;
  unsigned long max = 0;
  // Shifts the mask down to its lowest set bit: 0xF800 gives shift 11 and max 31. An empty mask
  // keeps max at 0, which value() tests before it divides.
  explicit Channel(unsigned long mask) {
    if (!mask) return;
    while (!(mask & 1)) {
      mask >>= 1;
      ++shift;
    }
    max = mask;
  }
  std::uint8_t value(unsigned long pixel) const {
    if (!max) return 0;
    // Scales by the channel's own maximum, so a full channel gives 255 at any width; 16 of 31
    // gives 131.
    return static_cast<std::uint8_t>(((pixel >> shift) & max) * 255 / max);
  }
};

}  // namespace

Capture capture_screen(_XDisplay* display, int x, int y, int width, int height) {
  if (!display) throw std::runtime_error("no X display");
  if (width <= 0 || height <= 0) throw std::runtime_error("empty capture area");
  // Filled with zeros, so pixels that the loop below doesn't reach stay transparent.
  Capture out{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 4, 0)};
  const int screen = DefaultScreen(display);
  const int sw = DisplayWidth(display, screen);
  const int sh = DisplayHeight(display, screen);
  const int x0 = std::max(x, 0), y0 = std::max(y, 0);
  const int x1 = std::min(x + width, sw), y1 = std::min(y + height, sh);
  if (x0 >= x1 || y0 >= y1) return out;
  XSync(display, False);
  XImage* image = XGetImage(display, RootWindow(display, screen), x0, y0, static_cast<unsigned>(x1 - x0),
                            static_cast<unsigned>(y1 - y0), AllPlanes, ZPixmap);
  if (!image) throw std::runtime_error("the screen could not be read");
  Channel red(image->red_mask), green(image->green_mask), blue(image->blue_mask);
  for (int row = 0; row < y1 - y0; ++row)
    for (int col = 0; col < x1 - x0; ++col) {
      unsigned long pixel = XGetPixel(image, col, row);
      // The image starts at the clipped corner, the output at the requested one. With x = -10, x0
      // is 0 and column 0 of the image lands in output column 10.
      std::uint8_t* at = &out.rgba[(static_cast<std::size_t>(y0 - y + row) * width + (x0 - x + col)) * 4];
      at[0] = red.value(pixel);
      at[1] = green.value(pixel);
      at[2] = blue.value(pixel);
      at[3] = 255;
    }
  XDestroyImage(image);
  return out;
}

int system_dpi(_XDisplay* display) {
  const char* resources = display ? XResourceManagerString(display) : nullptr;
  return resources ? xft_dpi(resources).value_or(96) : 96;
}

#else

Capture capture_screen(_XDisplay*, int, int, int, int) {
  throw std::runtime_error("built without X11: no screen capture");
}

int system_dpi(_XDisplay*) { return 96; }

#endif

std::optional<int> xft_dpi(std::string_view resources) {
  constexpr std::string_view NAME = "Xft.dpi:";
  while (!resources.empty()) {
    const std::size_t end = resources.find('\n');
    std::string_view line = resources.substr(0, end);
    resources = end == std::string_view::npos ? std::string_view() : resources.substr(end + 1);
    if (!line.starts_with(NAME)) continue;
    line.remove_prefix(NAME.size());
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r')) line.remove_suffix(1);
    double value = 0;
    const auto [ptr, error] = std::from_chars(line.data(), line.data() + line.size(), value);
    // The whole remainder must be a number, which is why blanks were trimmed: from_chars skips
    // none. The upper bound keeps the cast to int in range. "96.7" gives 96, while "96dpi" or
    // "0.5" gives nothing, and later lines are not tried.
    if (error != std::errc() || ptr != line.data() + line.size() || !std::isfinite(value) || value < 1 || value > 10000)
      return std::nullopt;
    return static_cast<int>(value);
  }
  return std::nullopt;
}

}  // namespace platform
