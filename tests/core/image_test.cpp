// RGBA images and their PNG form.
#include <gtest/gtest.h>

#include "core/image.hpp"
#include "tests/support/support.hpp"

namespace {

using core::image::Rgba;

// Unequal sides expose swapped width and height, and the marked pixels sit in opposite corners.
// The first is fully transparent yet red, so a codec that drops the colour under zero alpha fails
// the round trip.
Rgba sample() {
  Rgba img(5, 3, {10, 20, 30, 255});
  img.set(0, 0, {255, 0, 0, 0});
  img.set(4, 2, {1, 2, 3, 128});
  return img;
}

TEST(Image, PngRoundTripKeepsEveryPixelAndAlpha) {
  Rgba img = sample();
  std::string png = core::image::encode_png(img);
  // The PNG signature starts with a non-text byte, so the letters begin at index 1.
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

TEST(Image, BadInputIsRefused) {
  std::string png = core::image::encode_png(sample());
  EXPECT_THROW(core::image::decode(""), core::image::ImageError);
  EXPECT_THROW(core::image::decode("GIF89a not a png"), core::image::ImageError);
  EXPECT_THROW(core::image::decode(png.substr(0, png.size() / 2)), core::image::ImageError);
  // The pixel guard looks at the header, before any decoding.
  EXPECT_THROW(core::image::decode(png, 14), core::image::ImageError);
  // The sample has 5 x 3 = 15 pixels: a limit of 15 still admits it, 14 does not.
  EXPECT_NO_THROW(core::image::decode(png, 15));
  test_support::TempDir dir;
  EXPECT_THROW(core::image::read(dir / "missing.png"), core::image::ImageError);
  test_support::write_file(dir / "plain", "not a folder");
  // The parent of the target is a regular file, so nothing can be created below it.
  EXPECT_THROW(core::image::write_png(dir / "plain" / "a.png", sample()), core::image::ImageError);
  EXPECT_THROW(core::image::encode_png(Rgba()), core::image::ImageError);
}

TEST(Image, PixelAccessIsBoundsChecked) {
  Rgba img(2, 2);
  EXPECT_THROW(img.at(2, 0), std::out_of_range);
  EXPECT_THROW(img.set(0, -1, {}), std::out_of_range);
  // An image built without a fill colour starts as transparent black.
  EXPECT_EQ(img.at(1, 1), (core::image::Pixel{0, 0, 0, 0}));
}

}  // namespace
