// RGBA images and their PNG form.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <tuple>

#include "core/base/image.hpp"
#include "tests/support/support.hpp"

namespace image_test {

using core::image::Rgba;

// The first pixel is red under zero alpha and the last is half opaque, so a coder that drops
// hidden colour or flattens alpha changes the picture.
Rgba sample() {
  Rgba img(5, 3, {10, 20, 30, 255});
  img.set(0, 0, {255, 0, 0, 0});
  img.set(4, 2, {1, 2, 3, 128});
  return img;
}

TEST(Image, PngRoundTripKeepsEveryPixelAndAlpha) {
  Rgba img = sample();
  std::string png = core::image::encode_png(img);
  // A PNG starts with a non-text byte, so its letters stand at offsets 1 to 3.
  EXPECT_EQ(png.substr(1, 3), "PNG");
  EXPECT_EQ(core::image::decode(png), img);

  test_support::TempDir dir;
  core::image::write_png(dir / "a.png", img);
  EXPECT_EQ(core::image::read(dir / "a.png"), img);
  int entries = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
    (void)e;
    ++entries;
  }
  EXPECT_EQ(entries, 1);  // no temporary file left behind
}

TEST(Image, RgbPngDropsTheAlphaChannel) {
  const Rgba img = sample();
  const std::string png = core::image::encode_png(img, false);
  // Offset 25 follows the 8-byte signature, the header chunk's length and type (4 + 4), width and
  // height (4 + 4) and the bit depth (1).
  EXPECT_EQ(static_cast<unsigned char>(png.at(25)), 2);  // colour type RGB
  const core::image::Picture back = core::image::decode_picture(png);
  EXPECT_FALSE(back.alpha);
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) {
      const auto p = img.at(x, y);
      // Dropping alpha does not blend: the hidden red {255, 0, 0, 0} comes back as opaque {255, 0,
      // 0, 255}.
      EXPECT_EQ(back.image.at(x, y), (core::image::Pixel{p[0], p[1], p[2], 255}));
    }
  EXPECT_TRUE(core::image::decode_picture(core::image::encode_png(img)).alpha);
}

TEST(Image, BadInputIsRefused) {
  std::string png = core::image::encode_png(sample());
  EXPECT_THROW(core::image::decode(""), core::image::ImageError);
  EXPECT_THROW(core::image::decode("GIF89a not a png"), core::image::ImageError);
  EXPECT_THROW(core::image::decode(png.substr(0, png.size() / 2)), core::image::ImageError);
  // The pixel guard looks at the header, before any decoding.
  EXPECT_THROW(core::image::decode(png, 14), core::image::ImageError);
  // The sample has 5 * 3 = 15 pixels, so the limit is inclusive: 15 passes where 14 is refused.
  EXPECT_NO_THROW(core::image::decode(png, 15));
  test_support::TempDir dir;
  EXPECT_THROW(core::image::read(dir / "missing.png"), core::image::ImageError);
  // A plain file stands where the path needs a folder, so the write cannot succeed whatever the
  // user's rights are.
  test_support::write_file(dir / "plain", "not a folder");
  EXPECT_THROW(core::image::write_png(dir / "plain" / "a.png", sample()), core::image::ImageError);
  EXPECT_THROW(core::image::encode_png(Rgba()), core::image::ImageError);
}

TEST(Image, PixelAccessIsBoundsChecked) {
  Rgba img(2, 2);
  EXPECT_THROW(img.at(2, 0), std::out_of_range);
  EXPECT_THROW(img.set(0, -1, {}), std::out_of_range);
  EXPECT_EQ(img.at(1, 1), (core::image::Pixel{0, 0, 0, 0}));
}

}  // namespace image_test

namespace image_test {

TEST(Image, AlphaBoxAndCrop) {
  Rgba img(10, 8);
  EXPECT_FALSE(core::image::alpha_bbox(img).has_value());
  img.set(2, 3, {1, 1, 1, 1});
  img.set(6, 5, {9, 9, 9, 255});
  auto box = core::image::alpha_bbox(img);
  ASSERT_TRUE(box.has_value());
  // Right and bottom are exclusive: the pixels at (2, 3) and (6, 5) give 2, 3, 7, 6, hence a cut
  // of 5 by 3 in which the second pixel lands at (4, 2). An alpha of 1 is enough to count.
  EXPECT_EQ(*box, (core::image::Box{2, 3, 7, 6}));
  Rgba cut = core::image::crop(img, *box);
  EXPECT_EQ(cut.width, 5);
  EXPECT_EQ(cut.height, 3);
  EXPECT_EQ(cut.at(4, 2), (core::image::Pixel{9, 9, 9, 255}));
  EXPECT_THROW(core::image::crop(img, {0, 0, 11, 1}), core::image::ImageError);
}

TEST(Image, LanczosKeepsFlatColourAndDoesNotBleedUnderTransparency) {
  // A flat colour stays that colour at any size.
  Rgba flat(9, 7, {30, 136, 229, 255});
  // One size shrinks both axes, one enlarges both, and the last draws the whole picture into a
  // single pixel.
  for (auto [w, h] : {std::pair{3, 3}, std::pair{27, 11}, std::pair{1, 1}}) {
    Rgba r = core::image::resize_lanczos(flat, w, h);
    ASSERT_EQ(r.width, w);
    for (std::size_t i = 0; i < r.pixels.size(); i += 4)
      ASSERT_EQ((core::image::Pixel{r.pixels[i], r.pixels[i + 1], r.pixels[i + 2], r.pixels[i + 3]}),
                (core::image::Pixel{30, 136, 229, 255}));
  }
  // Half opaque red, half transparent *green*: the reduced edge is red with partial alpha, never
  // tinted by the hidden green.
  Rgba half(40, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 40; ++x) half.set(x, y, x < 20 ? core::image::Pixel{255, 0, 0, 255} : core::image::Pixel{0, 255, 0, 0});
  Rgba small = core::image::resize_lanczos(half, 10, 1);
  for (int x = 0; x < 10; ++x) {
    auto p = small.at(x, 0);
    // A fully transparent result has no visible colour, so nothing is asked of its channels.
    if (p[3] > 0) {
      EXPECT_EQ(p[1], 0) << x;
      EXPECT_EQ(p[0], 255) << x;
    }
  }
  // Shrinking 40 columns to 10 lets the filter reach 12 columns each way. The first pixel is
  // centred at 2 and ends at 14, all red; the last is centred at 38 and starts at 26, all
  // transparent.
  EXPECT_EQ(small.at(0, 0)[3], 255);
  EXPECT_EQ(small.at(9, 0)[3], 0);
  EXPECT_THROW(core::image::resize_lanczos(half, 0, 3), core::image::ImageError);
}

// Every output sample summed from every tap, row by row: what the resize must give to the bit.
Rgba plain_lanczos(const Rgba& image, int width, int height) {
  // Zero needs its own branch because the formula would divide 0 by 0 there; the limit is 1. From
  // a distance of 3 on, the kernel is zero.
  const auto kernel = [](double x) {
    constexpr double pi = 3.14159265358979323846;
    if (x == 0.0) return 1.0;
    if (x <= -3.0 || x >= 3.0) return 0.0;
    const double px = pi * x;
    return 3.0 * std::sin(px) * std::sin(px / 3.0) / (px * px);
  };
  // One output sample's share of the source: weights[k] belongs to source index first + k.
  struct Taps {
    int first = 0;
    std::vector<double> weights;
  };
  // Shrinking widens the kernel by the scale, enlarging leaves it at 3. For 96 to 24 the scale is
  // 4 and the support 12: output 0 has its centre at 2 and its window cut from -10..14 to 0..14.
  // For 40 to 80 the scale is 0.5 and the support 3.
  const auto axis = [&](int src, int dst) {
    std::vector<Taps> out(static_cast<std::size_t>(dst));
    const double scale = static_cast<double>(src) / dst, filter = std::max(scale, 1.0), support = 3.0 * filter;
    for (int i = 0; i < dst; ++i) {
      const double centre = (i + 0.5) * scale;
      const int lo = std::max(static_cast<int>(std::floor(centre - support)), 0);
      const int hi = std::min(static_cast<int>(std::ceil(centre + support)), src);
      // Windows cut at an edge do not sum to 1, so each set is divided by its own total; without
      // that, flat colours would shift near the borders.
      double total = 0;
      for (int j = lo; j < hi; ++j) total += out[i].weights.emplace_back(kernel((j + 0.5 - centre) / filter));
      if (total != 0)
        for (double& v : out[i].weights) v /= total;
      out[i].first = lo;
    }
    return out;
  };
  const auto ax = axis(image.width, width), ay = axis(image.height, height);
  // The horizontal pass comes first and keeps the source height. Its sums stay unrounded doubles,
  // since rounding here would change the final bits.
  std::vector<double> mid(static_cast<std::size_t>(width) * image.height * 4);
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < 4; ++c) {
        double sum = 0;
        for (std::size_t k = 0; k < ax[x].weights.size(); ++k) {
          const core::image::Pixel p = image.at(ax[x].first + static_cast<int>(k), y);
          // Colour is weighted by its alpha before summing, so green 255 under alpha 0 adds
          // nothing. Taps are added in rising order, because another order of floating-point
          // additions can round differently.
          sum += ax[x].weights[k] * (c == 3 ? p[3] : p[c] * static_cast<double>(p[3]) / 255.0);
        }
        mid[(static_cast<std::size_t>(y) * width + x) * 4 + c] = sum;
      }
  Rgba out(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      double v[4] = {0, 0, 0, 0};
      for (std::size_t k = 0; k < ay[y].weights.size(); ++k)
        for (int c = 0; c < 4; ++c)
          v[c] += ay[y].weights[k] * mid[((ay[y].first + k) * width + x) * 4 + c];
      // The kernel has negative parts, so sums can overshoot the range of a byte and are clamped
      // before the cast.
      const double a = std::clamp(v[3], 0.0, 255.0);
      core::image::Pixel p{0, 0, 0, static_cast<std::uint8_t>(std::nearbyint(a))};
      // Undoes the weighting with the unrounded alpha: a colour sum of 90 at alpha 180 gives
      // 127.5, rounded to 128. Where alpha rounds to 0 the colour stays 0, which also avoids
      // dividing by zero.
      for (int c = 0; c < 3; ++c)
        if (p[3] != 0) p[c] = static_cast<std::uint8_t>(std::clamp(std::nearbyint(std::clamp(v[c], 0.0, a) * 255.0 / a), 0.0, 255.0));
      out.set(x, y, p);
    }
  return out;
}

TEST(Image, LanczosGivesTheSameBitsWhereRowsRepeat) {
  // Pictures whose rows repeat in runs (a rounded chip, bands, a single row), and one whose rows
  // never do: each reduced exactly as summing every row would.
  Rgba chip(96, 64);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 96; ++x) {
      // Distance to the inner rectangle that the corner circles are centred on. Pixel (4, 4) has
      // 64 + 64 = 128 and is painted, (3, 3) has 81 + 81 = 162 and stays clear. Rows 12 to 51 come
      // out identical.
      const int dx = std::max({0, 12 - x, x - 83}), dy = std::max({0, 12 - y, y - 51});
      if (dx * dx + dy * dy <= 144) chip.set(x, y, {30, 136, 229, 255});
    }
  Rgba bands(40, 37);
  // Rows repeat in fives. Red grows by 40 for each band and wraps in the last one, where 280
  // becomes 24; alpha changes at row 20, which is also a band edge.
  for (int y = 0; y < 37; ++y)
    for (int x = 0; x < 40; ++x) bands.set(x, y, {static_cast<std::uint8_t>(y / 5 * 40), static_cast<std::uint8_t>(x * 6), 90, static_cast<std::uint8_t>(y < 20 ? 255 : 100 + x)});
  Rgba noise(23, 19);
  std::uint32_t seed = 7;
  // Takes the top byte of a 32-bit generator with a fixed start, whose unsigned overflow wraps by
  // definition, so the noise is the same on each run.
  for (auto& byte : noise.pixels) byte = static_cast<std::uint8_t>((seed = seed * 1664525u + 1013904223u) >> 24);
  const Rgba line(30, 1, {200, 10, 10, 180});
  // Twice, with more other sizes between than a thread keeps the weights of: the sizes met again,
  // and those met anew after them, give the same bits.
  for (int pass = 0; pass < 2; ++pass) {
    for (const auto& [picture, w, h] : {std::tuple{chip, 24, 16}, std::tuple{chip, 25, 15}, std::tuple{chip, 96, 7},
                                        std::tuple{bands, 10, 9}, std::tuple{bands, 40, 80}, std::tuple{noise, 7, 5},
                                        std::tuple{line, 9, 4}}) {
      const Rgba got = core::image::resize_lanczos(picture, w, h);
      EXPECT_EQ(got, plain_lanczos(picture, w, h))
          << picture.width << "x" << picture.height << " to " << w << "x" << h << " in pass " << pass;
    }
    // Nineteen further sizes, from 2 by 3 up to 38 by 39, take the 23 by 19 noise through
    // shrinking and enlarging.
    for (int size = 2; size < 40; size += 2)
      EXPECT_EQ(core::image::resize_lanczos(noise, size, size + 1), plain_lanczos(noise, size, size + 1));
  }
}

TEST(Image, IcoHoldsEachImageAsAPngEntry) {
  std::vector<Rgba> images{Rgba(16, 16, {1, 2, 3, 255}), Rgba(256, 256, {4, 5, 6, 128})};
  std::string ico = core::image::encode_ico(images);
  // Icon fields are little-endian. The casts to unsigned char keep bytes from 128 up from turning
  // negative and spoiling the upper bits.
  auto u16 = [&](std::size_t at) { return static_cast<unsigned char>(ico[at]) | static_cast<unsigned char>(ico[at + 1]) << 8; };
  auto u32 = [&](std::size_t at) { return static_cast<std::size_t>(u16(at)) | static_cast<std::size_t>(u16(at + 2)) << 16; };
  EXPECT_EQ(u16(0), 0u);
  EXPECT_EQ(u16(2), 1u);
  EXPECT_EQ(u16(4), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    // The header takes 6 bytes and each directory entry 16, so the entries start at 6 and 22.
    // Within an entry, the data's size is at +8 and its offset in the file at +12.
    const std::size_t entry = 6 + 16 * i;
    EXPECT_EQ(static_cast<unsigned char>(ico[entry]), i == 0 ? 16 : 0);  // 256 is written as 0
    std::string png = ico.substr(u32(entry + 12), u32(entry + 8));
    EXPECT_EQ(core::image::decode(png), images[i]);
  }
  // The size byte has no value for 257, as 0 already stands for 256.
  EXPECT_THROW(core::image::encode_ico({Rgba(257, 1)}), core::image::ImageError);
  EXPECT_THROW(core::image::encode_ico({}), core::image::ImageError);
}

}  // namespace image_test
