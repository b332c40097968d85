// The toast on screen: its place, its colours, the hide timer, and an offer's buttons.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "core/base/image.hpp"
#include "tests/ui/kit_fixture.hpp"
#include "ui/tk/screenshot.hpp"
#include "ui/widgets/toast.hpp"

namespace toast_test {

using gui_test::KitTest;
using ui::tk::Widget;
using ui::widgets::Offer;
using ui::widgets::Toast;

// The colour of the strip: a pixel a little inside the frame's left edge, halfway down.
core::image::Pixel strip_pixel(const Widget& frame) {
  // The coordinates count from the frame's own corner, since only the frame is captured, so the
  // sample does not depend on where the toast sits in the window.
  const core::image::Rgba shot = ui::tk::capture(frame);
  return shot.at(2, shot.height / 2);
}

TEST_F(KitTest, ToastSitsInTheCornerInItsLevelsColourAndGoesAway) {
  top.set_geometry("640x400+40+40");
  Widget filler = Widget::create(top, "frame", {{"-bg", "#000000"}, {"-width", 640}, {"-height", 400}});
  filler.pack();
  in().update();
  Toast toast(top);
  toast.show("The workbook was saved.");
  ASSERT_TRUE(toast.frame());
  // A copy of the handle is kept because the next show gives the toast another frame, and this one
  // is then asked whether it still exists.
  const Widget frame = *toast.frame();
  ASSERT_TRUE(gui_test::pump_until([&] { return frame.viewable(); }));
  in().update();
  // The gaps are measured from the window's right and bottom edges: if px left 18 and 44 unscaled,
  // the frame would end at x = 622 of 640 and y = 356 of 400.
  EXPECT_EQ(top.width() - (frame.x() + frame.width()), ui::theme::px(18));
  EXPECT_EQ(top.height() - (frame.y() + frame.height()), ui::theme::px(44));
  // A show without a level gives the green strip; the WARN toast below gives yellow.
  EXPECT_EQ(strip_pixel(frame), (core::image::Pixel{34, 197, 94, 255}));
  const auto dir = std::filesystem::path(PELANTRO_BINARY_DIR) / "test-artifacts";
  std::filesystem::create_directories(dir);
  ui::tk::capture_png(top, dir / "toast.png");

  toast.show("Check the rooms.", "WARN");
  EXPECT_FALSE(frame.exists());  // the earlier toast went at once
  const Widget warn = *toast.frame();
  ASSERT_TRUE(gui_test::pump_until([&] { return warn.viewable(); }));
  in().update();
  EXPECT_EQ(strip_pixel(warn), (core::image::Pixel{250, 204, 21, 255}));
  EXPECT_EQ(toast.text(), "Check the rooms.");

  // Hidden by its own timer after 3.2 s.
  ASSERT_TRUE(gui_test::pump_until([&] { return !warn.exists(); }, std::chrono::seconds(5)));
  EXPECT_EQ(toast.text(), "");
  EXPECT_FALSE(toast.frame());
}

TEST_F(KitTest, AnOfferButtonHidesTheOfferThenRunsItsCommand) {
  Toast toast(top);
  int restored = 0;
  toast.offer(Offer{.text = [] { return std::string("A recovery copy was found."); },
                    .actions = {{[] { return std::string("Restore"); },
                                 [&] {
                                   // The command shows a toast of its own, which proves the order:
                                   // were the offer hidden after the command ran, "Restored."
                                   // would be gone too.
                                   ++restored;
                                   toast.show("Restored.");
                                 }}},
                    .close = [] { return std::string("Dismiss"); }});
  // Buttons are found by their text, and the close button is not among them: the offer has a
  // Dismiss text, yet the count is one.
  ASSERT_EQ(toast.actions().size(), 1u);
  const Widget button = toast.actions().at("Restore");
  const Widget offer_frame = *toast.frame();
  button.call("invoke");
  EXPECT_EQ(restored, 1);
  EXPECT_FALSE(offer_frame.exists());
  EXPECT_EQ(toast.text(), "Restored.");
  EXPECT_TRUE(toast.actions().empty());
}

}  // namespace toast_test
