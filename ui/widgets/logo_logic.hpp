#pragma once
// The program's emblem, a sun (a disc ringed by eight round-capped rays) in one colour on a
// transparent background, drawn at any pixel size, and the multi-size icon file made from it.
// Display-free: the Tk side (photos, window icons) is in ui/widgets/logo.
#include <array>
#include <filesystem>
#include <string_view>
#include <vector>

#include "core/base/image.hpp"

namespace ui::widgets::logo {

// The pixel sizes of the icon file, in the order they are written.
inline constexpr std::array<int, 7> ICON_SIZES = {16, 24, 32, 48, 64, 128, 256};
// The sizes of the window's icon photos, largest first.
inline constexpr std::array<int, 5> PHOTO_SIZES = {256, 64, 48, 32, 16};
// The emblem is drawn at this many times the asked size, then reduced.
inline constexpr int SUPERSAMPLE = 4;
inline constexpr int RAYS = 8;

// Width of a ray on a canvas of `canvas` pixels: max(1, 0.085 × canvas rounded half to even).
int ray_width(int canvas);

// The emblem at `size` × `size` device pixels in `color` ("#RRGGBB"; empty: the brand sun colour).
// Throws colors::ColorError (an std::invalid_argument) for a colour without six hexadecimal digits
// after its "#".
core::image::Rgba render(int size, std::string_view color = {});
// The emblem at every PHOTO_SIZES size, in that order.
std::vector<core::image::Rgba> window_pictures();

// Writes an ICO file at `path` (its folder made first) holding the emblem at every ICON_SIZES size,
// each drawn at its own size; returns `path`.
std::filesystem::path write_icon_file(const std::filesystem::path& path);

}  // namespace ui::widgets::logo
