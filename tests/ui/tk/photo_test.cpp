// Photos from RGBA buffers, empty images and screenshots of real windows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <string>
#include <utility>

#include "core/base/image.hpp"
#include "tests/ui/gui_test.hpp"
#include "ui/tk/pixel_image.hpp"
#include "ui/tk/screenshot.hpp"

namespace photo_test {

using gui_test::GuiTest;
using namespace ui::tk;

// Every channel varies with position, so a swapped channel, a transposed row or a lost alpha shows
// up in a comparison. Alpha wraps at 256: in a 23 by 17 image, x = 19 and y = 9 give 247 + 9 =
// 256, so alpha 0 over the colour (133, 99, 84). An exact read-back must therefore keep the colour
// even of a fully transparent pixel.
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

  // Smaller in both directions, so nothing of the 23 by 17 picture may be left in what is read
  // back.
  core::image::Rgba smaller = gradient(4, 9);
  photo.put(smaller);
  EXPECT_EQ(photo.read(), smaller);

  Widget label = Widget::create(top, "label", {{"-image", photo.name()}});
  // The name is saved as a string because both handles are empty by the time it is looked up. The
  // label lives to the end of the test, so the name must leave the list even while a widget still
  // refers to it.
  std::string name = photo.name();
  Photo copy = photo;
  photo = Photo();
  EXPECT_NO_THROW(copy.read());  // a copy keeps the image
  copy = Photo();
  auto images = in().call({"image", "names"}).to_strings();
  EXPECT_EQ(std::find(images.begin(), images.end(), name), images.end());
}

TEST_F(GuiTest, APhotoIsBlendedOverWhatLiesUnderItAndRedrawnWhenItsPixelsChange) {
  // Opaque blue, half-transparent blue, and clear, in three columns.
  core::image::Rgba img(3, 2);
  for (int y = 0; y < 2; ++y) {
    img.set(0, y, {0, 0, 255, 255});
    img.set(1, y, {0, 0, 255, 128});
    img.set(2, y, {0, 0, 255, 0});
  }
  Photo photo = Photo::from_rgba(in(), img);
  // This check has to come before the type is tested, since the type expected below is required
  // only where such images can be drawn.
  if (!detail::pixel_images_drawable(in().raw())) GTEST_SKIP() << "the display has no Render extension";
  EXPECT_EQ(in().call_str({"image", "type", photo.name()}), "pelantro_pixels");
  EXPECT_EQ(in().call_str({"image", "width", photo.name()}), "3");
  EXPECT_EQ(in().call_str({"image", "height", photo.name()}), "2");
  // With no border, highlight ring or padding the label is exactly as large as its image, so a
  // pixel of the capture has the same coordinates as in the photo.
  Widget label = Widget::create(top, "label", {{"-image", photo.name()}, {"-background", "#FF0000"}, {"-bd", 0},
                                               {"-highlightthickness", 0}, {"-padx", 0}, {"-pady", 0}});
  label.pack();
  in().update();
  core::image::Rgba shot = capture(label);
  ASSERT_EQ(shot.width, 3);
  ASSERT_EQ(shot.height, 2);
  // Compares red, green and blue only, each within 2, to leave room for rounding in the blend.
  const auto near = [](core::image::Pixel got, core::image::Pixel want) {
    for (int i = 0; i < 3; ++i)
      if (std::abs(int{got[i]} - int{want[i]}) > 2) return false;
    return true;
  };
  for (int y = 0; y < 2; ++y) {
    EXPECT_EQ(shot.at(0, y), (core::image::Pixel{0, 0, 255, 255}));
    // Alpha 128 over red gives blue 255 * 128 / 255 = 128 and red 255 * 127 / 255 = 127. The outer
    // columns need no tolerance: alpha 255 and alpha 0 leave nothing to round.
    EXPECT_TRUE(near(shot.at(1, y), {127, 0, 128, 255}));
    EXPECT_EQ(shot.at(2, y), (core::image::Pixel{255, 0, 0, 255}));
  }

  // New pixels, and a new size: the label shows them at its next redraw.
  core::image::Rgba green(5, 4, {0, 255, 0, 255});
  photo.put(green);
  EXPECT_EQ(photo.read(), green);
  in().update();
  shot = capture(label);
  ASSERT_EQ(shot.width, 5);
  ASSERT_EQ(shot.height, 4);
  // This corner lies outside the old 3 by 2 area, so it is green only if the label took the new
  // size too.
  EXPECT_EQ(shot.at(4, 3), (core::image::Pixel{0, 255, 0, 255}));
  core::image::Rgba torn(2, 2);
  torn.pixels.resize(7);
  EXPECT_THROW(photo.put(torn), Error);  // pixels that do not match the size
  // A refused put leaves the earlier picture whole.
  EXPECT_EQ(photo.read(), green);

  // The window manager's icons take Tk photos only.
  EXPECT_EQ(in().call_str({"image", "type", TkPhoto::from_rgba(in(), img).name()}), "photo");
}

// Where the visual of a window that shows the binding's image has no Render format, a photo of the
// same picture stands in for it there, follows its changes and goes with it.
TEST_F(GuiTest, APhotoStandsInWhereAWindowsVisualHasNoRenderFormat) {
  const std::size_t images_before = in().call({"image", "names"}).to_strings().size();
  const core::image::Rgba blue(3, 2, {0, 0, 255, 255});
  Photo photo = Photo::from_rgba(in(), blue);
  if (!detail::pixel_images_drawable(in().raw())) GTEST_SKIP() << "the display has no Render extension";
  ASSERT_EQ(in().call_str({"image", "type", photo.name()}), "pelantro_pixels");
  Widget label;
  {
    detail::testing::pretend_no_visual_format(true);
    // The destructor switches the pretence off even if creating the label throws; otherwise it
    // would leak into later tests.
    struct Back {
      ~Back() { detail::testing::pretend_no_visual_format(false); }
    } back;
    label = Widget::create(top, "label", {{"-image", photo.name()}, {"-background", "#FF0000"}, {"-bd", 0},
                                          {"-highlightthickness", 0}, {"-padx", 0}, {"-pady", 0}});
  }
  label.pack();
  in().update();
  EXPECT_EQ(capture(label), blue);
  const core::image::Rgba green(5, 4, {0, 255, 0, 255});
  photo.put(green);
  in().update();
  EXPECT_EQ(capture(label), green);

  // Label first, then the handle: after both, no user of the picture remains and the count must be
  // back where it began.
  label.destroy();
  photo = Photo();
  EXPECT_EQ(in().call({"image", "names"}).to_strings().size(), images_before);
}

TEST_F(GuiTest, AnEmptyImageHoldsItsRoomAndDrawsNothing) {
  // Sizes whose rows end inside a byte and on one.
  for (const auto& [width, height] : {std::pair{13, 9}, std::pair{16, 16}, std::pair{1, 1}}) {
    EmptyImage image = EmptyImage::create(in(), width, height);
    EXPECT_EQ(in().call({"image", "width", image.name()}).str(), std::to_string(width));
    EXPECT_EQ(in().call({"image", "height", image.name()}).str(), std::to_string(height));
  }
  EXPECT_THROW(EmptyImage::create(in(), 0, 4), Error);

  // Over a red label, every pixel the image takes stays red.
  EmptyImage image = EmptyImage::create(in(), 24, 20);
  Widget label = Widget::create(top, "label", {{"-image", image.name()}, {"-background", "#FF0000"}, {"-bd", 0},
                                               {"-highlightthickness", 0}, {"-padx", 0}, {"-pady", 0}});
  label.pack();
  in().update();
  core::image::Rgba shot = capture(label);
  ASSERT_EQ(shot.width, 24);
  ASSERT_EQ(shot.height, 20);
  // ASSERT stops at the first wrong pixel instead of reporting up to 480 of them.
  for (int y = 0; y < shot.height; ++y)
    for (int x = 0; x < shot.width; ++x) ASSERT_EQ(shot.at(x, y), (core::image::Pixel{255, 0, 0, 255})) << x << "," << y;

  // The image goes with its last holder.
  const std::string name = image.name();
  // With the label gone, only the handles can keep the image, so the type query below succeeds
  // through the copy alone.
  label.destroy();
  EmptyImage copy = image;
  image = EmptyImage();
  EXPECT_EQ(in().call({"image", "type", copy.name()}).str(), "bitmap");
  copy = EmptyImage();
  const auto images = in().call({"image", "names"}).to_strings();
  EXPECT_EQ(std::find(images.begin(), images.end(), name), images.end());
}

TEST_F(GuiTest, ScreenshotShowsWhatIsOnScreen) {
  Widget frame = Widget::create(top, "frame", {{"-background", "#FF0000"}, {"-width", 120}, {"-height", 80}});
  Widget inner = Widget::create(frame, "frame", {{"-background", "#0000FF"}, {"-width", 20}, {"-height", 20}});
  frame.pack();
  // Placed rather than packed, because packing a child would shrink the frame to the child's 20 by
  // 20.
  inner.place({.x = 0, .y = 0});
  test_support::TempDir dir;
  capture_png(frame, dir / "frame.png");
  core::image::Rgba shot = core::image::read(dir / "frame.png");
  ASSERT_EQ(shot.width, 120);
  ASSERT_EQ(shot.height, 80);
  EXPECT_EQ(shot.at(60, 40), (core::image::Pixel{255, 0, 0, 255}));
  // Inside the child, which covers 0 to 19 both ways: a capture includes the windows within the
  // one asked for.
  EXPECT_EQ(shot.at(10, 10), (core::image::Pixel{0, 0, 255, 255}));
  EXPECT_EQ(shot, capture(frame));
}

TEST_F(GuiTest, ScreenshotOfAHiddenWindowIsRefused) {
  Toplevel hidden = Toplevel::create(top);
  hidden.withdraw();
  EXPECT_THROW(capture(hidden), Error);
}

}  // namespace photo_test
