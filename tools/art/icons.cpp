// Line icons on a 24-unit grid: 2-unit strokes with round ends, white on transparency.
#include <algorithm>
#include <cmath>
#include <functional>
#include <stdexcept>
#include <utility>

#include "core/base/image_draw.hpp"
#include "tools/art/art.hpp"

namespace art {

namespace {

// Draws each icon by looking its name up in a table of small drawing functions and running the one
// found on a cairo canvas. The functions work in grid units through a Pen, whose methods each
// build one path and stroke or fill it at once. draw_icon prepares the scale, line width, round
// ends and white colour beforehand, and the Pen relies on that state without setting it. As usual
// in cairo, y grows downwards and angles are radians that turn clockwise on the screen.
constexpr double PI = 3.14159265358979323846;

// Borrows the cairo context and does not free it, so a Pen must not outlive the drawing it came
// from. Each shape ends with a stroke or fill that clears the path, so nothing carries over into
// the next one.
class Pen {
 public:
  explicit Pen(cairo_t* cr) : cr_(cr) {}
  void line(double x1, double y1, double x2, double y2) {
    cairo_move_to(cr_, x1, y1);
    cairo_line_to(cr_, x2, y2);
    cairo_stroke(cr_);
  }
  // The first point starts the path and the others extend it. With `closed`, cairo adds the side
  // back to the start and joins it there like any other corner; without it, the two ends get caps.
  void poly(std::initializer_list<std::pair<double, double>> pts, bool closed = false) {
    bool first = true;
    for (auto [x, y] : pts) {
      if (first) cairo_move_to(cr_, x, y);
      else cairo_line_to(cr_, x, y);
      first = false;
    }
    if (closed) cairo_close_path(cr_);
    cairo_stroke(cr_);
  }
  void fill_poly(std::initializer_list<std::pair<double, double>> pts) {
    bool first = true;
    for (auto [x, y] : pts) {
      if (first) cairo_move_to(cr_, x, y);
      else cairo_line_to(cr_, x, y);
      first = false;
    }
    cairo_close_path(cr_);
    cairo_fill_preserve(cr_);
    cairo_stroke(cr_);
  }
  void circle(double cx, double cy, double r) {
    // Starting a new sub-path keeps cairo_arc from drawing a line from a current point to the
    // start of the arc.
    cairo_new_sub_path(cr_);
    // The stroke is centred on this path, so a radius of 9 with the 2-unit line covers 8 to 10
    // units from the centre.
    cairo_arc(cr_, cx, cy, r, 0, 2 * PI);
    cairo_stroke(cr_);
  }
  // Filled and not stroked, so r is the full outer radius: the default makes a dot 2.4 units
  // across, a little wider than a line.
  void dot(double cx, double cy, double r = 1.2) {
    cairo_new_sub_path(cr_);
    cairo_arc(cr_, cx, cy, r, 0, 2 * PI);
    cairo_fill(cr_);
  }
  // Runs from a0 to a1 clockwise on the screen: PI to 2 * PI is the upper half of a circle, as in
  // the lock's shackle, and -PI / 2 to PI / 2 is the right half.
  void arc(double cx, double cy, double r, double a0, double a1) {
    cairo_new_sub_path(cr_);
    cairo_arc(cr_, cx, cy, r, a0, a1);
    cairo_stroke(cr_);
  }
  void rect(double x, double y, double w, double h, double r = 2) {
    // A radius above half a side would make the corner arcs overlap, so it is cut down: a box 3
    // units wide asked for 2 gets 1.5.
    r = std::min({r, w / 2, h / 2});
    cairo_new_sub_path(cr_);
    // Only the corners are drawn, clockwise from the top right; cairo_arc adds the straight side
    // from the end of the arc before it, and closing the path adds the top. For rect(4, 4, 16, 16,
    // 3) this first arc is centred on (17, 7) and runs from (17, 4) to (20, 7).
    cairo_arc(cr_, x + w - r, y + r, r, -PI / 2, 0);
    cairo_arc(cr_, x + w - r, y + h - r, r, 0, PI / 2);
    cairo_arc(cr_, x + r, y + h - r, r, PI / 2, PI);
    cairo_arc(cr_, x + r, y + r, r, PI, 3 * PI / 2);
    cairo_close_path(cr_);
    cairo_stroke(cr_);
  }
  // Builds a unit circle under a scale of rx by ry. Angles are those of the circle before it is
  // stretched, so 0 to PI is still the lower half.
  void ellipse(double cx, double cy, double rx, double ry, double a0 = 0, double a1 = 2 * PI) {
    cairo_save(cr_);
    cairo_translate(cr_, cx, cy);
    cairo_scale(cr_, rx, ry);
    cairo_new_sub_path(cr_);
    cairo_arc(cr_, 0, 0, 1, a0, a1);
    // Restoring before the stroke keeps the line even. The path already has its stretched shape,
    // but the line width follows the scale in force when stroking: with rx 8 and ry 2.8 the line
    // would be far thicker sideways than up and down.
    cairo_restore(cr_);
    cairo_stroke(cr_);
  }
  // The page with its top right corner cut off, then the fold of that corner. The area below y = 8
  // stays free for the marks that the file icons add.
  void file_outline() {
    poly({{6, 3}, {14, 3}, {19, 8}, {19, 21}, {6, 21}}, true);
    poly({{14, 3}, {14, 8}, {19, 8}});
  }
  // Head and shoulders, placed by centre line and top edge. user(12, 3, 1.0) puts the head at (12,
  // 7) and the shoulders on a half circle around (12, 20.5), from x = 5 to 19 with its top at y =
  // 13.5. The scale changes the shape but not the line width.
  void user(double cx, double top, double scale) {
    circle(cx, top + 4 * scale, 3.6 * scale);
    arc(cx, top + 17.5 * scale, 7 * scale, PI, 2 * PI);
  }

 private:
  cairo_t* cr_;
};

using Art = std::function<void(Pen&)>;

// The table is built on the first call and kept until the program ends, so the reference stays
// valid. Its order is the order of icon_names. Names must be unique: draw_icon takes the first
// match, so a second entry of the same name would be listed but never drawn.
const std::vector<std::pair<std::string, Art>>& icons() {
  static const std::vector<std::pair<std::string, Art>> table = {
      {"alert-triangle", [](Pen& p) { p.poly({{12, 3}, {22, 20}, {2, 20}}, true); p.line(12, 9, 12, 14); p.dot(12, 17); }},
      {"info", [](Pen& p) { p.circle(12, 12, 9); p.line(12, 11, 12, 16.5); p.dot(12, 7.8); }},
      {"check", [](Pen& p) { p.poly({{5, 12.5}, {10, 17.5}, {19, 7}}); }},
      {"check-circle", [](Pen& p) { p.circle(12, 12, 9); p.poly({{8, 12.5}, {11, 15.5}, {16.5, 9}}); }},
      {"x-circle", [](Pen& p) { p.circle(12, 12, 9); p.line(9, 9, 15, 15); p.line(15, 9, 9, 15); }},
      {"x", [](Pen& p) { p.line(6, 6, 18, 18); p.line(18, 6, 6, 18); }},
      {"clear", [](Pen& p) { p.poly({{8, 5}, {21, 5}, {21, 19}, {8, 19}, {2, 12}}, true); p.line(11.5, 9, 17.5, 15); p.line(17.5, 9, 11.5, 15); }},
      {"plus", [](Pen& p) { p.line(12, 5, 12, 19); p.line(5, 12, 19, 12); }},
      {"minus", [](Pen& p) { p.line(5, 12, 19, 12); }},
      {"chevron-down", [](Pen& p) { p.poly({{6, 9}, {12, 15}, {18, 9}}); }},
      {"chevron-up", [](Pen& p) { p.poly({{6, 15}, {12, 9}, {18, 15}}); }},
      {"chevron-left", [](Pen& p) { p.poly({{15, 6}, {9, 12}, {15, 18}}); }},
      {"chevron-right", [](Pen& p) { p.poly({{9, 6}, {15, 12}, {9, 18}}); }},
      {"arrow-right", [](Pen& p) { p.line(4, 12, 20, 12); p.poly({{14, 6}, {20, 12}, {14, 18}}); }},
      {"lock", [](Pen& p) { p.rect(5, 11, 14, 10); p.arc(12, 11, 4, PI, 2 * PI); p.dot(12, 16); }},
      {"unlock", [](Pen& p) { p.rect(5, 11, 14, 10); p.arc(12, 7, 4, PI, 1.95 * PI); p.line(8, 7, 8, 11); p.dot(12, 16); }},
      {"search", [](Pen& p) { p.circle(10.5, 10.5, 6.5); p.line(15.5, 15.5, 20.5, 20.5); }},
      {"square", [](Pen& p) { p.rect(4, 4, 16, 16, 3); }},
      {"square-check", [](Pen& p) { p.rect(4, 4, 16, 16, 3); p.poly({{8, 12.5}, {11, 15.5}, {16.5, 9}}); }},
      {"square-minus", [](Pen& p) { p.rect(4, 4, 16, 16, 3); p.line(8, 12, 16, 12); }},
      {"sliders", [](Pen& p) {
         p.line(6, 4, 6, 20); p.line(12, 4, 12, 20); p.line(18, 4, 18, 20);
         // The knobs are given a radius of 2.6 because the default dot would barely stand out from
         // the 2-unit lines.
         p.dot(6, 14, 2.6); p.dot(12, 8, 2.6); p.dot(18, 16, 2.6);
       }},
      {"layers", [](Pen& p) {
         p.poly({{12, 3}, {21, 8}, {12, 13}, {3, 8}}, true);
         // The two lower sheets are open lines showing only their front edges, as if the sheet
         // above hid the rest.
         p.poly({{3, 12.5}, {12, 17.5}, {21, 12.5}});
         p.poly({{3, 16.5}, {12, 21.5}, {21, 16.5}});
       }},
      {"split", [](Pen& p) {
         p.line(12, 21, 12, 13);
         p.poly({{5, 4}, {12, 13}, {19, 4}});
         p.poly({{5, 9}, {5, 4}, {10, 4}});
         p.poly({{14, 4}, {19, 4}, {19, 9}});
       }},
      {"play", [](Pen& p) { p.poly({{7, 4}, {19, 12}, {7, 20}}, true); }},
      {"stop", [](Pen& p) { p.rect(6, 6, 12, 12, 2); }},
      {"copy", [](Pen& p) { p.rect(9, 9, 12, 12); p.poly({{6, 15}, {4.5, 15}, {3, 13.5}, {3, 4.5}, {4.5, 3}, {13.5, 3}, {15, 4.5}, {15, 6}}); }},
      {"user", [](Pen& p) { p.user(12, 3, 1.0); }},
      {"users", [](Pen& p) { p.user(9, 4, 0.9); p.circle(17, 7, 2.8); p.arc(17, 19, 5.2, 1.2 * PI, 2 * PI); }},
      {"undo", [](Pen& p) {
         p.poly({{8.5, 13.5}, {4, 9}, {8.5, 4.5}});
         // The right half circle runs from (14, 9) to (14, 20), exactly where the two straight
         // lines below end; moving one means moving the others.
         p.arc(14, 14.5, 5.5, -PI / 2, PI / 2);
         p.line(4, 9, 14, 9); p.line(14, 20, 8, 20);
       }},
      {"redo", [](Pen& p) {
         p.poly({{15.5, 13.5}, {20, 9}, {15.5, 4.5}});
         // The mirror image of undo about x = 12: the arc is the left half circle, from (10, 20)
         // up to (10, 9).
         p.arc(10, 14.5, 5.5, PI / 2, 3 * PI / 2);
         p.line(20, 9, 10, 9); p.line(10, 20, 16, 20);
       }},
      {"refresh", [](Pen& p) { p.arc(12, 12, 8, 0.15 * PI, 1.85 * PI); p.poly({{20.5, 3.5}, {20, 8.5}, {15, 8}}); }},
      {"settings", [](Pen& p) {
         p.circle(12, 12, 3);
         p.circle(12, 12, 7);
         for (int i = 0; i < 8; ++i) {
           double a = i * PI / 4;
           // One tooth every 45 degrees, from the ring at radius 7 out to 9.5. With i = 2 it
           // points straight down, from (12, 19) to (12, 21.5). The round end reaches 10.5, still
           // inside the grid.
           p.line(12 + 7 * std::cos(a), 12 + 7 * std::sin(a), 12 + 9.5 * std::cos(a), 12 + 9.5 * std::sin(a));
         }
       }},
      {"graduation-cap", [](Pen& p) {
         p.poly({{2, 9}, {12, 4}, {22, 9}, {12, 14}}, true);
         // Both ends lie on the lower edges of the board above, at (6, 11) and (18, 11), so the
         // cap hangs from it without a gap.
         p.poly({{6, 11}, {6, 16}, {12, 19}, {18, 16}, {18, 11}});
         p.line(22, 9, 22, 15);
       }},
      {"school", [](Pen& p) {
         p.poly({{2, 10}, {12, 4}, {22, 10}});
         p.poly({{4, 9}, {4, 21}, {20, 21}, {20, 9}});
         p.rect(10, 15, 4, 6, 1);
         p.circle(12, 10.5, 1.8);
       }},
      {"home", [](Pen& p) { p.poly({{3, 11}, {12, 3}, {21, 11}}); p.poly({{5, 9.5}, {5, 21}, {19, 21}, {19, 9.5}}); p.rect(10, 14, 4, 7, 1); }},
      {"save", [](Pen& p) { p.poly({{4, 4}, {16, 4}, {20, 8}, {20, 20}, {4, 20}}, true); p.poly({{8, 4}, {8, 9}, {15, 9}, {15, 4}}); p.rect(7, 13, 10, 7, 1); }},
      {"file", [](Pen& p) { p.file_outline(); }},
      {"file-text", [](Pen& p) { p.file_outline(); p.line(9, 12, 16, 12); p.line(9, 15, 16, 15); p.line(9, 18, 13, 18); }},
      {"file-spreadsheet", [](Pen& p) { p.file_outline(); p.rect(9, 11, 7, 7, 0.5); p.line(12.5, 11, 12.5, 18); p.line(9, 14.5, 16, 14.5); }},
      {"file-output", [](Pen& p) { p.file_outline(); p.line(9, 15, 16, 15); p.poly({{13.5, 12.5}, {16, 15}, {13.5, 17.5}}); }},
      {"file-plus", [](Pen& p) { p.file_outline(); p.line(12.5, 11.5, 12.5, 18.5); p.line(9, 15, 16, 15); }},
      {"folder", [](Pen& p) { p.poly({{3, 6}, {9, 6}, {11, 8.5}, {21, 8.5}, {21, 19}, {3, 19}}, true); }},
      {"bar-chart", [](Pen& p) { p.line(6, 20, 6, 12); p.line(12, 20, 12, 5); p.line(18, 20, 18, 14); }},
      {"printer", [](Pen& p) { p.poly({{6, 8}, {6, 3}, {18, 3}, {18, 8}}); p.rect(3, 8, 18, 9); p.rect(7, 14, 10, 7, 1); }},
      {"panel-right", [](Pen& p) { p.rect(3, 4, 18, 16); p.line(15, 4, 15, 20); }},
      {"list-x", [](Pen& p) {
         // The third line stops at x = 10 to leave room for the cross.
         p.line(3, 6, 16, 6); p.line(3, 11, 16, 11); p.line(3, 16, 10, 16);
         p.line(14, 14, 20, 20); p.line(20, 14, 14, 20);
       }},
      {"door-open", [](Pen& p) { p.line(2, 21, 22, 21); p.poly({{5, 21}, {5, 4}, {14, 2}, {14, 21}}); p.poly({{14, 4}, {18, 4}, {18, 21}}); p.dot(11, 12.5); }},
      {"database", [](Pen& p) {
         p.ellipse(12, 5.5, 8, 2.8);
         p.line(4, 5.5, 4, 18.5); p.line(20, 5.5, 20, 18.5);
         // The middle and bottom rings are lower halves only, the part seen from the front; their
         // ends at x = 4 and 20 meet the side lines.
         p.ellipse(12, 12, 8, 2.8, 0, PI);
         p.ellipse(12, 18.5, 8, 2.8, 0, PI);
       }},
      {"zap", [](Pen& p) { p.poly({{13, 2}, {4, 14}, {12, 14}, {11, 22}, {20, 10}, {12, 10}}, true); }},
      {"swap", [](Pen& p) {
         p.line(4, 8, 20, 8); p.poly({{16, 4}, {20, 8}, {16, 12}});
         p.line(20, 16, 4, 16); p.poly({{8, 12}, {4, 16}, {8, 20}});
       }},
      {"replace", [](Pen& p) {
         p.rect(3, 3, 8, 8, 1.5); p.rect(13, 13, 8, 8, 1.5);
         p.poly({{14, 5}, {19, 5}, {19, 10}}); p.poly({{17, 8}, {19, 10}, {21, 8}});
         p.poly({{10, 19}, {5, 19}, {5, 14}}); p.poly({{3, 16}, {5, 14}, {7, 16}});
       }},
      {"keyboard", [](Pen& p) {
         p.rect(2, 6, 20, 12);
         for (double x : {6.0, 10.0, 14.0, 18.0}) {
           p.dot(x, 10, 1);
           p.dot(x, 13.5, 1);
         }
         p.line(8, 16, 16, 16);
       }},
      {"help-circle", [](Pen& p) {
         p.circle(12, 12, 9);
         // Goes from the left over the top and on to about (13.3, 12.4), close enough to the start
         // of the short line below for the two strokes to overlap into one hook.
         p.arc(12, 9.8, 2.9, PI, 2.35 * PI);
         p.line(12.8, 12.6, 12, 13.6);
         p.dot(12, 17);
       }},
      {"clock", [](Pen& p) { p.circle(12, 12, 9); p.poly({{12, 7}, {12, 12}, {15.5, 14}}); }},
      {"calendar", [](Pen& p) { p.rect(3, 5, 18, 16); p.line(3, 10, 21, 10); p.line(8, 3, 8, 7); p.line(16, 3, 16, 7); }},
      {"book", [](Pen& p) { p.rect(5, 3, 14, 18); p.line(8.5, 3, 8.5, 21); }},
      {"book-open", [](Pen& p) {
         // The two pages mirror each other about x = 12 and are left open there, since the spine
         // drawn last runs between their shared ends.
         p.poly({{12, 7}, {9, 4.5}, {2, 4.5}, {2, 18}, {9, 18}, {12, 20.5}}, false);
         p.poly({{12, 7}, {15, 4.5}, {22, 4.5}, {22, 18}, {15, 18}, {12, 20.5}}, false);
         p.line(12, 7, 12, 20.5);
       }},
      {"grid", [](Pen& p) { p.rect(3, 3, 18, 18); p.line(9, 3, 9, 21); p.line(15, 3, 15, 21); p.line(3, 9, 21, 9); p.line(3, 15, 21, 15); }},
      {"terminal", [](Pen& p) { p.poly({{4, 17}, {10, 11}, {4, 5}}); p.line(12, 19, 20, 19); }},
      {"filter", [](Pen& p) { p.poly({{3, 4}, {21, 4}, {14, 12.5}, {14, 20}, {10, 18}, {10, 12.5}}, true); }},
      {"trash", [](Pen& p) { p.line(3, 6, 21, 6); p.poly({{9, 6}, {9, 3}, {15, 3}, {15, 6}}); p.poly({{5, 6}, {6, 21}, {18, 21}, {19, 6}}); }},
      {"edit", [](Pen& p) { p.poly({{16, 3}, {21, 8}, {9, 20}, {4, 20}, {4, 15}}, true); p.line(13.5, 5.5, 18.5, 10.5); }},
      {"download", [](Pen& p) { p.line(12, 3, 12, 15); p.poly({{7, 10}, {12, 15}, {17, 10}}); p.line(4, 20, 20, 20); }},
      {"upload", [](Pen& p) { p.line(12, 15, 12, 3); p.poly({{7, 8}, {12, 3}, {17, 8}}); p.line(4, 20, 20, 20); }},
      {"eye", [](Pen& p) { p.ellipse(12, 12, 10, 6.5); p.circle(12, 12, 3); }},
      {"star", [](Pen& p) {
         // Outer tips and inner corners alternate, starting from the top tip and going clockwise.
         p.poly({{12, 2.5}, {14.8, 8.7}, {21.5, 9.3}, {16.4, 13.8}, {18, 20.5}, {12, 17}, {6, 20.5}, {7.6, 13.8}, {2.5, 9.3}, {9.2, 8.7}}, true);
       }},
  };
  return table;
}

}  // namespace

std::vector<std::string> icon_names() {
  std::vector<std::string> names;
  for (const auto& [name, art] : icons()) names.push_back(name);
  return names;
}

// Compares names exactly, one by one, and draws afresh on each call; nothing is cached.
core::image::Rgba draw_icon(std::string_view name, int size) {
  for (const auto& [n, art] : icons()) {
    if (n != name) continue;
    core::image::Drawing d(size, size);
    cairo_t* cr = d.cr();
    // Maps the 24-unit grid onto the picture: at size 48 a unit is 2 pixels, so the point (12, 12)
    // lands on (24, 24). The divisor must stay a double, because whole-number division would give
    // 0 for sizes below 24.
    cairo_scale(cr, size / 24.0, size / 24.0);
    // Measured in grid units, so lines grow with the icon: 4 pixels wide at size 48.
    cairo_set_line_width(cr, 2.0);
    // Round caps reach 1 unit past each end, so the plus, drawn from 5 to 19, covers 4 to 20.
    // Shapes need that much room to the edge of the grid.
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    d.set_color({255, 255, 255, 255});
    Pen pen(cr);
    art(pen);
    return d.to_rgba();
  }
  // Reached only when no entry matched, so a mistyped name fails loudly instead of giving an empty
  // picture.
  throw std::invalid_argument("no icon named " + std::string(name));
}

}  // namespace art
