// The emblem drawn without a display, checked against an independent drawing of the same steps,
// and the icon file made from it.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/base/image.hpp"
#include "tests/support/support.hpp"
#include "ui/look/colors.hpp"
#include "ui/widgets/logo_logic.hpp"

namespace logo_logic_test {

namespace logo = ui::widgets::logo;
namespace image = core::image;
using test_support::TempDir;

TEST(Emblem, HasTheAskedSizeAClearFrameAndAnInkedCentre) {
  const image::Rgba small = logo::render(16);
  EXPECT_EQ(small.width, 16);
  EXPECT_EQ(small.height, 16);
  const image::Rgba big = logo::render(256);
  ASSERT_EQ(big.width, 256);
  for (const auto& [x, y] : {std::pair{0, 0}, std::pair{255, 0}, std::pair{0, 255}, std::pair{255, 255}})
    EXPECT_EQ(big.at(x, y)[3], 0) << x << "," << y;
  EXPECT_EQ(big.at(128, 128), (image::Pixel{250, 204, 21, 255}));

  // Another colour, and an empty one meaning the brand colour.
  EXPECT_EQ(logo::render(64, "#EF4444").at(32, 32), (image::Pixel{239, 68, 68, 255}));
  EXPECT_EQ(logo::render(64, ""), logo::render(64));
  EXPECT_THROW(logo::render(16, "#12"), ui::colors::ColorError);
}

TEST(Emblem, RayWidthRoundsHalfToEvenOnTheLargeCanvas) {
  struct Case {
    int size, width;
  };
  // 0.085 × 100 = 8.5 goes to 8; 0.085 × 300 lies just above 25.5 and goes to 26.
  const Case cases[] = {{1, 1}, {16, 5}, {25, 8}, {36, 12}, {75, 26}, {256, 87}};
  for (const auto& c : cases) EXPECT_EQ(logo::ray_width(c.size * logo::SUPERSAMPLE), c.width) << c.size;
  EXPECT_EQ(logo::render(1).width, 1);
}

// The emblem's drawing steps repeated with Pillow (ImageDraw at four times the size, then LANCZOS) and compared
// with our drawing by the mean difference of alpha.
TEST(Emblem, AgreesWithAnIndependentDrawingOfTheSameSteps) {
  TempDir dir;
  const char* script = R"(
import math, sys
from PIL import Image, ImageDraw
size = int(sys.argv[1]); ours = Image.open(sys.argv[2]).convert("RGBA")
n = size * 4; c = n / 2
img = Image.new("RGBA", (n, n), (0, 0, 0, 0)); d = ImageDraw.Draw(img)
ink = (250, 204, 21, 255)
r = 0.22 * n
d.ellipse((c - r, c - r, c + r, c + r), fill=ink)
w = max(1, round(0.085 * n))
for i in range(8):
    a = 2 * math.pi * i / 8
    p1 = (c + 0.32 * n * math.cos(a), c + 0.32 * n * math.sin(a))
    p2 = (c + 0.46 * n * math.cos(a), c + 0.46 * n * math.sin(a))
    d.line([p1, p2], fill=ink, width=w)
    for x, y in (p1, p2):
        d.ellipse((x - w / 2, y - w / 2, x + w / 2, y + w / 2), fill=ink)
ref = img.resize((size, size), Image.LANCZOS)
diff = sum(abs(a[3] - b[3]) for a, b in zip(ref.getdata(), ours.getdata())) / (size * size)
print(f"{diff:.3f}")
)";
  for (int size : {16, 36, 256}) {
    const auto png = dir / ("emblem" + std::to_string(size) + ".png");
    const auto drawn = test_support::run_dev({"emblem", std::to_string(size), png.string()});
    ASSERT_EQ(drawn.status, 0) << drawn.err;
    const auto compared = test_support::run_python(script, {std::to_string(size), png.string()});
    ASSERT_EQ(compared.status, 0) << compared.err;
    EXPECT_LE(std::stod(compared.out), 8.0) << "size " << size;
  }
}

std::uint32_t le32(const std::string& b, std::size_t at) {
  return static_cast<std::uint8_t>(b[at]) | static_cast<std::uint8_t>(b[at + 1]) << 8 |
         static_cast<std::uint8_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at + 3])) << 24;
}

TEST(Emblem, IconFileHoldsEverySizeDrawnAtItsOwnSize) {
  TempDir dir;
  const auto path = dir / "new/folder/pelantro.ico";
  EXPECT_EQ(logo::write_icon_file(path), path);
  const std::string bytes = test_support::read_file(path);
  ASSERT_GE(bytes.size(), 6u + 16u * 7u);
  for (std::size_t i = 0; i < logo::ICON_SIZES.size(); ++i) {
    const std::size_t entry = 6 + 16 * i;
    const std::uint32_t size = le32(bytes, entry + 8), offset = le32(bytes, entry + 12);
    ASSERT_LE(std::size_t(offset) + size, bytes.size());
    // Not a reduction of the largest drawing: each entry is the emblem drawn at that size.
    EXPECT_EQ(bytes.substr(offset, size), image::encode_png(logo::render(logo::ICON_SIZES[i]))) << i;
  }

  // The developer command writes the same file; an independent reader finds the seven sizes.
  const auto ico = dir / "dev.ico";
  const auto made = test_support::run_dev({"emblem", "--ico", ico.string()});
  ASSERT_EQ(made.status, 0) << made.err;
  const auto read = test_support::run_python(R"(
import struct, sys
data = open(sys.argv[1], "rb").read()
reserved, kind, count = struct.unpack_from("<HHH", data, 0)
sizes = []
for i in range(count):
    w, h = struct.unpack_from("<BB", data, 6 + 16 * i)
    sizes.append(f"{w or 256}x{h or 256}")
print(kind, count, " ".join(sizes))
)",
                                             {ico.string()});
  ASSERT_EQ(read.status, 0) << read.err;
  EXPECT_EQ(read.out, "1 7 16x16 24x24 32x32 48x48 64x64 128x128 256x256\n");
  EXPECT_EQ(test_support::read_file(ico), bytes);

  EXPECT_NE(test_support::run_dev({"emblem", "0", (dir / "x.png").string()}).status, 0);
}

}  // namespace logo_logic_test
