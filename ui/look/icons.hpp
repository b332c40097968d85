#pragma once
// The small raster images of the GUI: icons (PNG alpha masks in assets/icons tinted with one
// colour), colour swatches, fill bars and initials avatars, all drawn for the display's scale and
// cached as Tk photos for the process until reset_cache().
#include <optional>
#include <string>
#include <string_view>

#include "core/base/image.hpp"
#include "ui/tk/tk.hpp"

namespace ui::icons {

// Drawn shapes are made at this many times their size and reduced, for smooth edges.
inline constexpr int SUPERSAMPLE = 4;

// The icon `name` at `size` design pixels in `color` (TOKENS.text when empty). A missing or
// unreadable picture gives the placeholder, cached like the icon.
tk::Photo icon(std::string_view name, int size = 18, std::string_view color = {});

// The tinted icon at `size` final pixels: "name@{size}.png" when it exists, else "name.png"
// stretched to size × size, else the placeholder.
core::image::Rgba render(std::string_view name, int size, std::string_view color);

// The placeholder for a missing icon: an outlined rounded square with a centred dot.
core::image::Rgba placeholder(int size, std::string_view color);

// A check box of size × size final pixels: a rounded square of `fill` inside a one-pixel `border`,
// with a check mark of `mark` when a mark colour is given (a ticked box).
core::image::Rgba check_box(int size, std::string_view fill, std::string_view border, std::string_view mark = {});

// The picture laid over a background colour, pixel for pixel as Tk lays a partly transparent
// picture over a window: every pixel of the result is opaque.
core::image::Rgba laid_over(const core::image::Rgba& picture, std::string_view background);

// A square of one colour.
tk::Photo swatch(std::string_view color, int size = 20);

// A horizontal bar: `background`, filled from the left to `fraction` (clamped to 0..1) in `color`,
// with a one-pixel `outline` over it when one is given.
tk::Photo bar(double fraction, std::string_view color, std::string_view background, int width = 64, int height = 10,
              std::optional<std::string> outline = std::nullopt);

// A disc of `color` with `text` (initials) centred in the readable text colour.
tk::Photo avatar(std::string_view color, std::string_view text, int size = 22);
// The avatar when it is drawn already (in the cache), else none; draws nothing.
std::optional<tk::Photo> avatar_if_drawn(std::string_view color, std::string_view text, int size = 22);

// Empties the cache (a new root window needs new photos).
void reset_cache();

// The avatar's font size for its supersampled side and text.
int avatar_font_size(int big, std::string_view text);

}  // namespace ui::icons
