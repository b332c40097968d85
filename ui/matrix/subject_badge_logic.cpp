/*
 * Draws the chip, hatch and lock pictures with cairo and settles which text and which colours a
 * chip gets. Each renderer fills its own enlarged Drawing, turns smoothing off before the first
 * shape and returns a copy brought down to the asked size, so no state passes from one call to the
 * next. Colours given to badge_look go through readable_color first, while the renderers hand
 * theirs straight to the hex conversion. The text fitting knows widths only through the caller's
 * measure function.
 */
#include "ui/matrix/subject_badge_logic.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "core/base/image_draw.hpp"
#include "core/base/numbers.hpp"
#include "core/base/text.hpp"
#include "ui/look/colors.hpp"
#include "ui/look/palette.hpp"
#include "ui/widgets/elide.hpp"

namespace ui::matrix::subject_badge {

namespace {

using core::image::Drawing;
using core::image::Pixel;
using core::image::Rgba;

constexpr double PI = 3.14159265358979323846;

Pixel opaque(std::string_view color) {
  const auto rgb = colors::hex_to_rgb(color);
  return {static_cast<std::uint8_t>(rgb[0]), static_cast<std::uint8_t>(rgb[1]), static_cast<std::uint8_t>(rgb[2]), 255};
}

// A surface for shapes drawn without anti-aliasing, so that only the final downscale smooths them.
void sharp(Drawing& d) { cairo_set_antialias(d.cr(), CAIRO_ANTIALIAS_NONE); }

void line(Drawing& d, double x0, double y0, double x1, double y1, double width, Pixel color) {
  cairo_t* cr = d.cr();
  d.set_color(color);
  cairo_set_line_width(cr, width);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
  cairo_new_path(cr);
  cairo_move_to(cr, x0, y0);
  cairo_line_to(cr, x1, y1);
  cairo_stroke(cr);
}

}  // namespace

// "#12ab9F" passes, "#abc" fails on its length. The cast matters because isxdigit is undefined for
// negative char values.
bool readable_color(std::string_view color) {
  if (color.size() != 7 || color[0] != '#') return false;
  return std::all_of(color.begin() + 1, color.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

Rgba flatten(const Rgba& image, std::string_view background) {
  const auto bg = colors::hex_to_rgb(background);
  Rgba out(image.width, image.height);
  for (std::size_t i = 0; i + 3 < image.pixels.size(); i += 4) {
    // Channels are mixed by straight alpha, and the 127 rounds to nearest: 200 at alpha 128 over
    // 100 gives (25600 + 12700 + 127) / 255 = 150.
    const int a = image.pixels[i + 3];
    for (int c = 0; c < 3; ++c)
      out.pixels[i + static_cast<std::size_t>(c)] =
          static_cast<std::uint8_t>((image.pixels[i + static_cast<std::size_t>(c)] * a + bg[static_cast<std::size_t>(c)] * (255 - a) + 127) / 255);
    out.pixels[i + 3] = 255;
  }
  return out;
}

Rgba render_badge(int width, int height, std::string_view color, int radius, const std::optional<std::string>& split_color) {
  const int w = width * SUPERSAMPLE, h = height * SUPERSAMPLE;
  const double r = radius * SUPERSAMPLE;
  Drawing d(w, h);
  sharp(d);
  cairo_t* cr = d.cr();
  // Everything outside the rounded rectangle stays transparent.
  d.rounded_rectangle(0, 0, w, h, r);
  // The clip stays in force for everything below, so the second half and the seam are cut by the
  // rounded corners too.
  cairo_clip(cr);
  d.set_color(opaque(color));
  cairo_paint(cr);
  if (split_color && !split_color->empty()) {
    d.set_color(opaque(*split_color));
    cairo_new_path(cr);
    cairo_move_to(cr, w, 0);
    cairo_line_to(cr, w, h);
    cairo_line_to(cr, 0, h);
    cairo_close_path(cr);
    cairo_fill(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);  // the seam is written, not blended
    // SUPERSAMPLE surface pixels wide, which is one pixel of the finished picture.
    line(d, 0, h, w, 0, std::max(1, SUPERSAMPLE), {0, 0, 0, 255});
  }
  return core::image::resize_lanczos(d.to_rgba(), width, height);
}

Rgba render_hatch(int width, int height, std::string_view background, std::string_view line_color, int spacing) {
  const int w = width * SUPERSAMPLE, h = height * SUPERSAMPLE;
  // The lower bound also keeps the step positive; with a step of zero the loop below would never
  // end.
  const int step = std::max(2, spacing) * SUPERSAMPLE;
  Drawing d(w, h);
  sharp(d);
  d.set_color(opaque(background));
  cairo_paint(d.cr());
  const Pixel ink = opaque(line_color);
  // A stripe moves right by h while it rises, so the first ones start at -h, left of the surface,
  // to fill the upper left corner.
  for (int x = -h; x < w; x += step) line(d, x, h, x + h, 0, SUPERSAMPLE, ink);
  return core::image::resize_lanczos(d.to_rgba(), width, height);
}

Rgba render_lock(int size, std::string_view color, std::string_view plate) {
  const double s = size * SUPERSAMPLE;
  const double stroke = std::max(1.0, core::numbers::round_half_even(s * 0.09));
  Drawing d(size * SUPERSAMPLE, size * SUPERSAMPLE);
  sharp(d);
  cairo_t* cr = d.cr();
  const Pixel ink = opaque(color);

  d.set_color(opaque(plate));
  d.ellipse(0, 0, s, s);
  cairo_fill(cr);

  // The shackle: the upper half of an elliptic ring lying inside its box.
  const double x0 = 0.33 * s, y0 = 0.16 * s, x1 = 0.67 * s, y1 = 0.62 * s;
  // The scale holds only while the arc is built. The path outlives the restore, so the stroke has
  // the same width all round; half a stroke is taken off each radius to keep its outer edge inside
  // the box. With y pointing down, PI to 2 * PI is the upper half.
  cairo_save(cr);
  cairo_translate(cr, (x0 + x1) / 2, (y0 + y1) / 2);
  cairo_scale(cr, (x1 - x0 - stroke) / 2, (y1 - y0 - stroke) / 2);
  cairo_new_path(cr);
  cairo_arc(cr, 0, 0, 1, PI, 2 * PI);
  cairo_restore(cr);
  d.set_color(ink);
  cairo_set_line_width(cr, stroke);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
  cairo_stroke(cr);

  // The legs start at 0.39, the height of the ring's centre, and end at 0.5, below the body's top
  // edge at 0.46, so that no gap shows.
  line(d, 0.33 * s, 0.39 * s, 0.33 * s, 0.5 * s, stroke, ink);
  line(d, 0.67 * s - stroke / 2, 0.39 * s, 0.67 * s - stroke / 2, 0.5 * s, stroke, ink);
  d.set_color(ink);
  d.rounded_rectangle(0.25 * s, 0.46 * s, 0.75 * s, 0.8 * s, 0.07 * s);
  cairo_fill(cr);
  return core::image::resize_lanczos(d.to_rgba(), size, size);
}

std::string fit(std::string_view text, std::string_view shorter, int room, const Measure& measure,
                const std::function<std::string()>& ellipsis, bool apart, const std::vector<std::string>& beside,
                const std::vector<std::string>& near) {
  for (std::string_view candidate : {text, shorter})
    if (!candidate.empty() && widgets::fits_whole(candidate, measure, room))
      return std::string(candidate);
  // Decoded so that the last resort below takes a whole character and not a single byte of it.
  const std::u32string whole = core::text::decode(shorter.empty() ? text : shorter);
  const std::string dots = ellipsis();
  // The lists may hold the chip's own name, as build_model fills them, so a single entry names no
  // other text to tell it from.
  if (apart) {
    // A cut that would read as a name beside it shows the mark instead: the chip's tip names the class.
    if (beside.size() > 1 || near.size() > 1)
      return widgets::cut_apart_or_mark(shorter.empty() ? text : shorter, beside, near, measure, room, dots, dots);
  }
  const widgets::Cut cut = widgets::cut_right(shorter.empty() ? text : shorter, measure, room, dots);
  if (cut.kept > 0) return cut.head + dots;
  // Too narrow even for a letter and the ellipsis: the first letter alone, so that the chip never
  // loses its subject while the letter fits.
  if (!whole.empty() && measure(core::text::encode(whole.substr(0, 1))) <= room) return core::text::encode(whole.substr(0, 1));
  return {};
}

// Only the last bracket goes: "A(b)(C)" gives "A(b)". A text that is nothing but a tag, "(A)",
// stays whole rather than becoming empty. The result points into the argument's characters.
std::string_view without_group_tag(std::string_view text) {
  const std::size_t open = text.rfind('(');
  if (open == std::string_view::npos || open == 0 || !text.ends_with(')')) return text;
  return text.substr(0, open);
}

BadgeLook badge_look(const std::optional<std::string>& color, const std::optional<std::string>& split_text,
                     const std::optional<std::string>& split_color) {
  BadgeLook look;
  look.color = color && readable_color(*color) ? *color : palette::TOKENS.neutral();
  look.split = split_text.has_value();
  if (look.split) look.second = split_color && readable_color(*split_color) ? *split_color : look.color;
  return look;
}

}  // namespace ui::matrix::subject_badge
