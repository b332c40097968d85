// Photos from RGBA buffers and screenshots of real windows.
#include <gtest/gtest.h>

#include "core/base/image.hpp"
#include "tests/ui/gui_test.hpp"
#include "ui/tk/screenshot.hpp"

namespace photo_test {

using gui_test::GuiTest;
using namespace ui::tk;

core::image::Rgba gradient(int w, int h) {
  core::image::Rgba img(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      img.set(x, y, {static_cast<std::uint8_t>(x * 7), static_cast<std::uint8_t>(y * 11),
                     static_cast<std::uint8_t>((x + y) * 3), static_cast<std::uint8_t>((x * 13 + y) % 256)});
  return img;
}

TEST_F(GuiTest, PhotoReadsBackPixelForPixel) {
  core::image::Rgba img = gradient(23, 17);
  Photo photo = Photo::from_rgba(in(), img);
  EXPECT_EQ(photo.width(), 23);
  EXPECT_EQ(photo.height(), 17);
  EXPECT_EQ(photo.read(), img);

  core::image::Rgba smaller = gradient(4, 9);
  photo.put(smaller);
  EXPECT_EQ(photo.read(), smaller);

  Widget label = Widget::create(top, "label", {{"-image", photo.name()}});
  std::string name = photo.name();
  Photo copy = photo;
  photo = Photo();
  EXPECT_NO_THROW(copy.read());  // a copy keeps the image
  copy = Photo();
  auto images = in().call({"image", "names"}).to_strings();
  EXPECT_EQ(std::find(images.begin(), images.end(), name), images.end());
}

TEST_F(GuiTest, ScreenshotShowsWhatIsOnScreen) {
  Widget frame = Widget::create(top, "frame", {{"-background", "#FF0000"}, {"-width", 120}, {"-height", 80}});
  Widget inner = Widget::create(frame, "frame", {{"-background", "#0000FF"}, {"-width", 20}, {"-height", 20}});
  frame.pack();
  inner.place({.x = 0, .y = 0});
  test_support::TempDir dir;
  capture_png(frame, dir / "frame.png");
  core::image::Rgba shot = core::image::read(dir / "frame.png");
  ASSERT_EQ(shot.width, 120);
  ASSERT_EQ(shot.height, 80);
  EXPECT_EQ(shot.at(60, 40), (core::image::Pixel{255, 0, 0, 255}));
  EXPECT_EQ(shot.at(10, 10), (core::image::Pixel{0, 0, 255, 255}));
  EXPECT_EQ(shot, capture(frame));
}

TEST_F(GuiTest, ScreenshotOfAHiddenWindowIsRefused) {
  Toplevel hidden = Toplevel::create(top);
  hidden.withdraw();
  EXPECT_THROW(capture(hidden), Error);
}

}  // namespace photo_test
