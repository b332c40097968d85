#include "ui/widgets/donut_chart_logic.hpp"

#include <algorithm>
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
struct RingBox {
  double x0, y0, x1, y1;
  double cx() const { return (x0 + x1 + 1) / 2; }
  double cy() const { return (y0 + y1 + 1) / 2; }
  double rx() const { return (x1 + 1 - x0) / 2; }
  double ry() const { return (y1 + 1 - y0) / 2; }
};

void fill_ellipse(core::image::Drawing& d, const RingBox& box, core::image::Pixel color) {
  d.set_color(color);
  d.ellipse(box.x0, box.y0, box.x1 + 1, box.y1 + 1);
  cairo_fill(d.cr());
}

// The slice from `start` to `end` degrees, 0 at three o'clock, growing clockwise (cairo's own
// direction, y pointing down).
void fill_slice(core::image::Drawing& d, const RingBox& box, double start, double end, core::image::Pixel color) {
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

// How far an arc runs on under the next one: about two pixels at the hole's edge.
constexpr double OVERLAP_DEGREES = 3.0;

}  // namespace

core::image::Rgba render_ring(int size, int thickness, const std::vector<Segment>& segments, const std::string& empty) {
  // Every colour is read before anything is drawn.
  std::vector<core::image::Pixel> colors;
  double total = 0.0;
  for (const auto& [weight, color] : segments) {
    colors.push_back(opaque(color));
    if (weight > 0) total += weight;
  }
  const core::image::Pixel empty_color = total > 0 ? core::image::Pixel{} : opaque(empty);

  // Drawn at its own size with cairo's anti-aliasing: a picture drawn larger and reduced costs
  // tens of milliseconds at each change of the figures.
  core::image::Drawing drawing(size, size);
  const RingBox disk{0, 0, static_cast<double>(size - 1), static_cast<double>(size - 1)};
  if (total <= 0) {
    fill_ellipse(drawing, disk, empty_color);
  } else {
    // The first arc is the whole disk, and each later one runs a little past its end, under the
    // next: each start edge is then blended with the opaque colour before it. Arcs drawn edge to
    // edge would leave a faint seam, where each only half covers the pixels they share.
    std::vector<std::size_t> drawn;
    for (std::size_t i = 0; i < segments.size(); ++i)
      if (segments[i].first > 0) drawn.push_back(i);
    fill_ellipse(drawing, disk, colors[drawn.front()]);
    double start = -90.0 + 360.0 * segments[drawn.front()].first / total;
    for (std::size_t k = 1; k < drawn.size(); ++k) {
      const double end = start + 360.0 * segments[drawn[k]].first / total;
      fill_slice(drawing, disk, start, k + 1 == drawn.size() ? 270.0 : std::min(270.0, end + OVERLAP_DEGREES),
                 colors[drawn[k]]);
      start = end;
    }
  }
  cairo_set_operator(drawing.cr(), CAIRO_OPERATOR_CLEAR);  // the hole, its edge blended
  const double hole_end = static_cast<double>(size - 1 - thickness);
  fill_ellipse(drawing, RingBox{static_cast<double>(thickness), static_cast<double>(thickness), hole_end, hole_end}, {0, 0, 0, 0});
  return drawing.to_rgba();
}

}  // namespace ui::widgets
