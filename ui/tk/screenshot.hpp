#pragma once
// Screenshots of what a window shows on screen, for pixel checks and test artifacts.
#include <filesystem>

#include "core/base/image.hpp"
#include "ui/tk/widget.hpp"

namespace ui::tk {

// The pixels on screen over `window` (after pending drawing is done), popups above it included.
core::image::Rgba capture(const Widget& window);

// Writes that capture as a PNG file, compressed for speed (these are throwaway pictures of the window).
void capture_png(const Widget& window, const std::filesystem::path& path);

}  // namespace ui::tk
