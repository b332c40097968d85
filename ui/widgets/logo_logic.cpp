#include "ui/widgets/logo_logic.hpp"

#include <cairo.h>

#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

#include "core/base/atomic_file.hpp"
#include "core/base/image_draw.hpp"
#include "ui/look/colors.hpp"
#include "ui/look/palette.hpp"

namespace ui::widgets::logo {

namespace image = core::image;

namespace {

// Shapes land on the pixel grid as in the usual raster drawing libraries: coordinates are cut to
// whole pixels, a whole coordinate names a pixel's centre, and a pixel whose centre lies on a
// shape's edge is inked (a quarter pixel of slack stands for "on the edge").
constexpr double EDGE = 0.25;

double centre_of(double v) { return std::floor(v) + 0.5; }

}  // namespace

int ray_width(int canvas) {
  // 0.085 × N in double, as it stands: at N = 300 the product lies just above 25.5 and gives 26.
  return std::max(1, static_cast<int>(std::nearbyint(0.085 * canvas)));
}

image::Rgba render(int size, std::string_view color) {
  if (size <= 0) throw std::invalid_argument("emblem size must be positive");
  const auto rgb = colors::hex_to_rgb(color.empty() ? std::string_view(palette::TOKENS.brand_sun) : color);
  const image::Pixel ink = {static_cast<std::uint8_t>(rgb[0]), static_cast<std::uint8_t>(rgb[1]),
                            static_cast<std::uint8_t>(rgb[2]), 255};
  const int n = size * SUPERSAMPLE;
  const double c = n / 2.0;
  image::Drawing drawing(n, n);
  cairo_t* cr = drawing.cr();
  // Every drawn pixel fully inked, every other one clear: the reduction makes the soft edges.
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  drawing.set_color(ink);
  const auto fill_ellipse = [&](double x0, double y0, double x1, double y1) {
    drawing.ellipse(centre_of(x0) - EDGE, centre_of(y0) - EDGE, centre_of(x1) + EDGE, centre_of(y1) + EDGE);
    cairo_fill(cr);
  };

  const double disc = 0.22 * n;
  fill_ellipse(c - disc, c - disc, c + disc, c + disc);

  const double inner = 0.32 * n;
  const double outer = 0.46 * n;
  const int w = ray_width(n);
  cairo_set_line_width(cr, w);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
  for (int i = 0; i < RAYS; ++i) {
    const double a = 2 * std::numbers::pi * i / RAYS;
    const double x1 = c + inner * std::cos(a), y1 = c + inner * std::sin(a);
    const double x2 = c + outer * std::cos(a), y2 = c + outer * std::sin(a);
    cairo_move_to(cr, centre_of(x1), centre_of(y1));
    cairo_line_to(cr, centre_of(x2), centre_of(y2));
    cairo_stroke(cr);
    for (const auto& [x, y] : {std::pair{x1, y1}, std::pair{x2, y2}})
      fill_ellipse(x - w / 2.0, y - w / 2.0, x + w / 2.0, y + w / 2.0);
  }
  return image::resize_lanczos(drawing.to_rgba(), size, size);
}

std::filesystem::path write_icon_file(const std::filesystem::path& path) {
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
  std::vector<image::Rgba> images;
  for (int size : ICON_SIZES) images.push_back(render(size));
  core::write_file_atomic(path, image::encode_ico(images));
  return path;
}

std::vector<image::Rgba> window_pictures() {
  std::vector<image::Rgba> out;
  for (int size : PHOTO_SIZES) out.push_back(render(size));
  return out;
}

}  // namespace ui::widgets::logo
