#include "ui/widgets/donut_chart_logic.hpp"

#include <numbers>

#include "core/base/image_draw.hpp"
#include "ui/look/colors.hpp"

namespace ui::widgets {

namespace {

core::image::Pixel opaque(const std::string& color) {
  const auto rgb = colors::hex_to_rgb(color);
  return {static_cast<std::uint8_t>(rgb[0]), static_cast<std::uint8_t>(rgb[1]), static_cast<std::uint8_t>(rgb[2]), 255};
}

// Boxes hold both corner pixels: the box (x0, y0, x1, y1) spans x0 .. x1 + 1 in surface coordinates.
struct Box {
  double x0, y0, x1, y1;
  double cx() const { return (x0 + x1 + 1) / 2; }
  double cy() const { return (y0 + y1 + 1) / 2; }
  double rx() const { return (x1 + 1 - x0) / 2; }
  double ry() const { return (y1 + 1 - y0) / 2; }
};

void fill_ellipse(core::image::Drawing& d, const Box& box, core::image::Pixel color) {
  d.set_color(color);
  d.ellipse(box.x0, box.y0, box.x1 + 1, box.y1 + 1);
  cairo_fill(d.cr());
}

// The slice from `start` to `end` degrees, 0 at three o'clock, growing clockwise (cairo's own
// direction, y pointing down).
void fill_slice(core::image::Drawing& d, const Box& box, double start, double end, core::image::Pixel color) {
  cairo_t* cr = d.cr();
  d.set_color(color);
  cairo_save(cr);
  cairo_translate(cr, box.cx(), box.cy());
  cairo_scale(cr, box.rx(), box.ry());
  cairo_new_path(cr);
  cairo_move_to(cr, 0, 0);
  cairo_arc(cr, 0, 0, 1, start * std::numbers::pi / 180.0, end * std::numbers::pi / 180.0);
  cairo_close_path(cr);
  cairo_restore(cr);
  cairo_fill(cr);
}

}  // namespace

core::image::Rgba render_ring(int size, int thickness, const std::vector<Segment>& segments, const std::string& empty) {
  const int s = size * SUPERSAMPLE;
  const int t = thickness * SUPERSAMPLE;
  // Every colour is read before anything is drawn.
  std::vector<core::image::Pixel> colors;
  double total = 0.0;
  for (const auto& [weight, color] : segments) {
    colors.push_back(opaque(color));
    if (weight > 0) total += weight;
  }
  const core::image::Pixel empty_color = total > 0 ? core::image::Pixel{} : opaque(empty);

  core::image::Drawing drawing(s, s);
  cairo_set_operator(drawing.cr(), CAIRO_OPERATOR_SOURCE);  // fills replace the pixels
  const Box disk{0, 0, static_cast<double>(s - 1), static_cast<double>(s - 1)};
  if (total <= 0) {
    fill_ellipse(drawing, disk, empty_color);
  } else {
    double start = -90.0;
    for (std::size_t i = 0; i < segments.size(); ++i) {
      const double weight = segments[i].first;
      if (!(weight > 0)) continue;
      const double sweep = 360.0 * weight / total;
      fill_slice(drawing, disk, start, start + sweep, colors[i]);
      start += sweep;
    }
  }
  const double hole_end = static_cast<double>(s - 1 - t);
  fill_ellipse(drawing, Box{static_cast<double>(t), static_cast<double>(t), hole_end, hole_end}, {0, 0, 0, 0});
  return core::image::resize_lanczos(drawing.to_rgba(), size, size);
}

}  // namespace ui::widgets
