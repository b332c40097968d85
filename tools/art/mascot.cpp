// Tavi, the guide's mascot: a round teal owl, drawn in each of its poses.
#include <cmath>
#include <stdexcept>
#include <string>

#include "core/base/image_draw.hpp"
#include "tools/art/art.hpp"

namespace art {

namespace {

// Angles are in radians, and since y grows downward in cairo a positive angle turns clockwise on
// the picture.
constexpr double PI = 3.14159265358979323846;
// Coordinates below are absolute within this canvas, so a new size would crop or pad the owl, not
// scale it. Its axis is x = 210: the tuft tips at 128 and 292 both lie 82 away.
constexpr int WIDTH = 420, HEIGHT = 480;

// Splits 0xRRGGBB into channels from 0 to 1, so 0x14B8A6 becomes 20, 184 and 166 over 255. The
// colour stays set on the context until the next call.
void color(cairo_t* cr, unsigned rgb, double alpha = 1.0) {
  cairo_set_source_rgba(cr, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0, alpha);
}

// Only adds to the path; the caller sets the colour and fills. A unit circle is stretched to the
// radii, and the restore undoes the transform but keeps the path, which is not part of cairo's
// saved state.
void ellipse(cairo_t* cr, double cx, double cy, double rx, double ry, double angle = 0) {
  cairo_save(cr);
  cairo_translate(cr, cx, cy);
  cairo_rotate(cr, angle);
  cairo_scale(cr, rx, ry);
  // Without a new sub-path the arc would be joined by a line to the current point, which would
  // show when two ellipses share one fill, as the feet do.
  cairo_new_sub_path(cr);
  cairo_arc(cr, 0, 0, 1, 0, 2 * PI);
  cairo_restore(cr);
}

void disc(cairo_t* cr, double cx, double cy, double r, unsigned rgb) {
  cairo_new_sub_path(cr);
  cairo_arc(cr, cx, cy, r, 0, 2 * PI);
  color(cr, rgb);
  cairo_fill(cr);
}

void wing(cairo_t* cr, double cx, double cy, double angle) {
  ellipse(cr, cx, cy, 30, 72, angle);
  color(cr, 0x0E8C7F);
  cairo_fill(cr);
}

// Paints from back to front, so the order of the blocks decides what covers what: tufts, feet and
// resting wings go under the body. A pose passes false for a wing it draws itself.
void body(cairo_t* cr, bool left_wing, bool right_wing) {
  // Ear tufts behind the head.
  color(cr, 0x0E8C7F);
  cairo_move_to(cr, 118, 190);
  cairo_line_to(cr, 128, 118);
  cairo_line_to(cr, 178, 160);
  cairo_close_path(cr);
  cairo_move_to(cr, 302, 190);
  cairo_line_to(cr, 292, 118);
  cairo_line_to(cr, 242, 160);
  cairo_close_path(cr);
  cairo_fill(cr);
  // Feet.
  ellipse(cr, 172, 418, 26, 12);
  ellipse(cr, 248, 418, 26, 12);
  color(cr, 0xF97316);
  cairo_fill(cr);
  if (left_wing) wing(cr, 98, 300, 0.18);
  if (right_wing) wing(cr, 322, 300, -0.18);
  // Body and belly.
  ellipse(cr, 210, 280, 112, 135);
  color(cr, 0x14B8A6);
  cairo_fill(cr);
  ellipse(cr, 210, 318, 72, 86);
  color(cr, 0xCCFBF1);
  cairo_fill(cr);
  // Belly feathers.
  color(cr, 0x99E6DA);
  cairo_set_line_width(cr, 5);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  for (int row = 0; row < 3; ++row)
    for (int i = -1; i <= 1; ++i) {
      // Odd rows shift half a step of 32: row 0 has x at 170, 202 and 234, row 1 at 186, 218 and
      // 250.
      double x = 210 + i * 32 + (row % 2) * 16 - 8, y = 300 + row * 30;
      cairo_new_sub_path(cr);
      cairo_arc(cr, x, y, 10, 0.15 * PI, 0.85 * PI);
      cairo_stroke(cr);
    }
  // Eyes with pupils and a glint, and the beak.
  for (double x : {168.0, 252.0}) {
    disc(cr, x, 218, 36, 0xFFFFFF);
    disc(cr, x + 5, 223, 16, 0x0D0D0D);
    disc(cr, x + 10, 216, 5, 0xFFFFFF);
  }
  color(cr, 0xFACC15);
  cairo_move_to(cr, 194, 258);
  cairo_line_to(cr, 226, 258);
  cairo_line_to(cr, 210, 284);
  cairo_close_path(cr);
  cairo_fill(cr);
}

void clock(cairo_t* cr, double cx, double cy, double r) {
  disc(cr, cx, cy, r + 6, 0x1E88E5);
  disc(cr, cx, cy, r, 0xFFFFFF);
  color(cr, 0x0D0D0D);
  cairo_set_line_width(cr, 7);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  // One stroke runs from the upper hand's tip through the centre to the other tip. With r = 52 the
  // tips lie 33.8 above, and 23.4 right and 13 below.
  cairo_move_to(cr, cx, cy - r * 0.65);
  cairo_line_to(cr, cx, cy);
  cairo_line_to(cr, cx + r * 0.45, cy + r * 0.25);
  cairo_stroke(cr);
  disc(cr, cx, cy, 6, 0x0D0D0D);
}

void sheet(cairo_t* cr, double x, double y, double w, double h) {
  cairo_new_sub_path(cr);
  // Cairo links successive arcs with straight lines, so four quarter circles make the whole
  // outline. The corner radius of 10 needs a width and height of at least 20.
  cairo_arc(cr, x + w - 10, y + 10, 10, -PI / 2, 0);
  cairo_arc(cr, x + w - 10, y + h - 10, 10, 0, PI / 2);
  cairo_arc(cr, x + 10, y + h - 10, 10, PI / 2, PI);
  cairo_arc(cr, x + 10, y + 10, 10, PI, 3 * PI / 2);
  cairo_close_path(cr);
  color(cr, 0x22C55E);
  cairo_fill(cr);
  color(cr, 0xFFFFFF);
  cairo_set_line_width(cr, 4);
  for (int i = 1; i < 4; ++i) {
    cairo_move_to(cr, x + 10, y + i * h / 4);
    cairo_line_to(cr, x + w - 10, y + i * h / 4);
  }
  cairo_move_to(cr, x + w * 0.4, y + 12);
  cairo_line_to(cr, x + w * 0.4, y + h - 12);
  cairo_stroke(cr);
}

}  // namespace

core::image::Rgba draw_mascot(std::string_view pose) {
  core::image::Drawing d(WIDTH, HEIGHT);
  cairo_t* cr = d.cr();
  if (pose == "saludando") {
    // Drawn before the body, which then hides the wing's inner end.
    wing(cr, 340, 190, -0.75);
    body(cr, true, false);
  } else if (pose == "explicando") {
    wing(cr, 350, 262, -1.35);
    body(cr, true, false);
    ellipse(cr, 355, 120, 52, 36);
    color(cr, 0xFFFFFF);
    cairo_fill(cr);
    cairo_move_to(cr, 322, 140);
    cairo_line_to(cr, 300, 175);
    cairo_line_to(cr, 340, 150);
    cairo_close_path(cr);
    cairo_fill(cr);
    for (int i = -1; i <= 1; ++i) disc(cr, 355 + i * 22, 120, 7, 0x1E88E5);
  } else if (pose == "reloj") {
    body(cr, true, true);
    clock(cr, 300, 320, 52);
  } else if (pose == "excel") {
    body(cr, true, true);
    sheet(cr, 258, 250, 110, 130);
  } else if (pose == "pensando") {
    body(cr, true, false);
    // Drawn after the body, so this wing lies across the belly.
    wing(cr, 262, 318, 0.9);
    for (auto [x, y, r] : {std::tuple{318.0, 150.0, 11.0}, {345.0, 110.0, 17.0}, {375.0, 58.0, 30.0}}) disc(cr, x, y, r, 0xFFFFFF);
  } else if (pose == "celebrando") {
    wing(cr, 82, 180, 0.75);
    wing(cr, 338, 180, -0.75);
    body(cr, false, false);
    const unsigned palette[] = {0xFACC15, 0xEF4444, 0x8B5CF6, 0x1E88E5, 0xF472B6, 0x22C55E};
    const double spots[][3] = {{40, 60, 0.3}, {110, 30, -0.5}, {190, 70, 0.9}, {270, 25, 0.2}, {350, 75, -0.8},
                               {395, 150, 0.5}, {25, 150, -0.3}, {60, 240, 1.1}, {380, 250, -1.2}, {300, 110, 0.7}};
    // The bound must match the rows of spots; colours repeat after six, so piece 6 takes the first
    // again.
    for (int i = 0; i < 10; ++i) {
      cairo_save(cr);
      cairo_translate(cr, spots[i][0], spots[i][1]);
      cairo_rotate(cr, spots[i][2]);
      cairo_rectangle(cr, -9, -5, 18, 10);
      color(cr, palette[i % 6]);
      cairo_fill(cr);
      cairo_restore(cr);
    }
  } else {
    throw std::invalid_argument("no mascot pose " + std::string(pose));
  }
  return d.to_rgba();
}

}  // namespace art
