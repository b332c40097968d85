// The donut chart's ring without the display: where each colour lies, what stays transparent, and
// how close the picture comes to the same ring drawn and reduced by Pillow.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include <nlohmann/json.hpp>

#include "tests/support/support.hpp"
#include "ui/look/colors.hpp"
#include "ui/widgets/donut_chart_logic.hpp"

namespace donut_chart_logic_test {

using namespace ui::widgets;
using core::image::Pixel;
using core::image::Rgba;

const std::string GREEN = "#22C55E", RED = "#EF4444", GREY = "#1E293B";

// The pixel at the middle of the ring's width, at a clock position (12 is up, going clockwise).
Pixel at_clock(const Rgba& ring, int thickness, double hours) {
  const double c = ring.width / 2.0, r = ring.width / 2.0 - thickness / 2.0;
  const double angle = (hours / 12.0 * 360.0 - 90.0) * std::numbers::pi / 180.0;
  return ring.at(static_cast<int>(c + r * std::cos(angle)), static_cast<int>(c + r * std::sin(angle)));
}

void expect_color(const Pixel& p, const std::string& color, const char* where) {
  const auto rgb = ui::colors::hex_to_rgb(color);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(p[static_cast<std::size_t>(i)], rgb[static_cast<std::size_t>(i)], 1) << where;
  EXPECT_EQ(p[3], 255) << where;
}

TEST(DonutRing, ArcsRunClockwiseFromTwelveInProportion) {
  const Rgba ring = render_ring(112, 15, {{3, GREEN}, {1, RED}}, GREY);
  ASSERT_EQ(ring.width, 112);
  ASSERT_EQ(ring.height, 112);
  EXPECT_EQ(ring.at(56, 56)[3], 0);  // the hole
  EXPECT_EQ(ring.at(0, 0)[3], 0);    // outside the ring
  expect_color(at_clock(ring, 15, 1.5), GREEN, "1:30");
  expect_color(at_clock(ring, 15, 4.5), GREEN, "4:30");
  expect_color(at_clock(ring, 15, 7.5), GREEN, "7:30");
  expect_color(at_clock(ring, 15, 10.5), RED, "10:30");

  // Weights need not sum to 1; weights of 0 or below are skipped and move nothing.
  const Rgba halves = render_ring(72, 8, {{2, GREEN}, {0, GREY}, {-5, GREY}, {2, RED}}, GREY);
  expect_color(at_clock(halves, 8, 3), GREEN, "right half");
  expect_color(at_clock(halves, 8, 9), RED, "left half");
  EXPECT_EQ(halves.at(36, 36)[3], 0);

  const Rgba one = render_ring(72, 8, {{0, RED}, {5, GREEN}}, GREY);
  for (double h : {0.5, 3.0, 6.0, 9.0, 11.5}) expect_color(at_clock(one, 8, h), GREEN, "one weight");
  for (const std::vector<Segment>& none : {std::vector<Segment>{}, std::vector<Segment>{{0, RED}, {-1, GREEN}}}) {
    const Rgba empty = render_ring(72, 8, none, GREY);
    for (double h : {1.0, 5.0, 10.0}) expect_color(at_clock(empty, 8, h), GREY, "empty ring");
    EXPECT_EQ(empty.at(36, 36)[3], 0);
  }
  EXPECT_THROW(render_ring(72, 8, {{1, "#FFF"}}, GREY), ui::colors::ColorError);
  EXPECT_THROW(render_ring(72, 8, {}, "grey"), ui::colors::ColorError);
}

// Arcs meet without a seam: across every boundary between two arcs, the middle of the ring is
// opaque, and the colour at each side of a boundary is its own arc's.
TEST(DonutRing, ArcsMeetWithoutASeam) {
  const std::string BLUE = "#3B82F6";
  for (const int size : {112, 149}) {
    const int thickness = size / 7;
    const Rgba ring = render_ring(size, thickness, {{1, GREEN}, {1, RED}, {0.01, GREY}, {2, BLUE}}, GREY);
    for (double hours = 0; hours < 12; hours += 0.01) {
      for (const int inset : {-1, 0, 1}) {
        const Pixel p = at_clock(ring, thickness + 2 * inset, hours);
        ASSERT_EQ(p[3], 255) << "size " << size << " at " << hours << " o'clock";
      }
    }
    expect_color(at_clock(ring, thickness, 2.9), GREEN, "before the first boundary");
    expect_color(at_clock(ring, thickness, 3.1), RED, "after the first boundary");
    expect_color(at_clock(ring, thickness, 11.9), BLUE, "the last arc up to twelve");
    expect_color(at_clock(ring, thickness, 0.1), GREEN, "the first arc from twelve");
  }
}

const char* const PILLOW = R"PY(
import sys, json
from PIL import Image, ImageDraw
ours = Image.open(sys.argv[1]).convert("RGBA")
size, thickness = 112, 15
s, t = size * 4, thickness * 4
image = Image.new("RGBA", (s, s), (0, 0, 0, 0))
draw = ImageDraw.Draw(image)
start = -90.0
for weight, color in [(3, (34, 197, 94)), (1, (239, 68, 68))]:
    sweep = 360.0 * weight / 4
    draw.pieslice((0, 0, s - 1, s - 1), start, start + sweep, fill=color + (255,))
    start += sweep
draw.ellipse((t, t, s - 1 - t, s - 1 - t), fill=(0, 0, 0, 0))
theirs = image.resize((size, size), Image.LANCZOS)
# Colour counts as much as it covers: channels compared premultiplied by alpha.
def flat(picture):
    return [tuple(p[i] * p[3] / 255 for i in range(3)) + (p[3],) for p in picture.getdata()]
a, b = flat(ours), flat(theirs)
print(json.dumps([sum(abs(p[i] - q[i]) for p, q in zip(a, b)) / len(a) for i in range(4)]))
)PY";

TEST(DonutRing, AgreesWithTheSameRingDrawnByPillow) {
  test_support::TempDir dir;
  core::image::write_png(dir / "ring.png", render_ring(112, 15, {{3, GREEN}, {1, RED}}, GREY));
  const auto r = test_support::run_python(PILLOW, {(dir / "ring.png").string()});
  ASSERT_EQ(r.status, 0) << r.err;
  const auto diff = nlohmann::json::parse(r.out);
  for (std::size_t i = 0; i < 4; ++i) EXPECT_LE(diff[i].get<double>(), 2.0) << "channel " << i << ": " << r.out;
}

}  // namespace donut_chart_logic_test
