// The emblem on screen: the header's photo and the window icon.
#include <gtest/gtest.h>

#include "tests/ui/kit_fixture.hpp"
#include "ui/widgets/logo.hpp"

namespace logo_test {

using gui_test::KitTest;
namespace tk = ui::tk;
namespace logo = ui::widgets::logo;

TEST_F(KitTest, WindowIconHoldsFivePhotosLargestFirst) {
  EXPECT_TRUE(logo::window_icons(top).empty());
  logo::apply_window_icon(top);
  const auto photos = logo::window_icons(top);
  ASSERT_EQ(photos.size(), 5u);
  const int sizes[] = {256, 64, 48, 32, 16};
  for (std::size_t i = 0; i < photos.size(); ++i) {
    EXPECT_EQ(photos[i].width(), sizes[i]);
    EXPECT_EQ(photos[i].height(), sizes[i]);
  }
  EXPECT_EQ(photos[4].read(), logo::render(16));
  // A later call replaces the held photos rather than adding to them.
  logo::apply_window_icon(top);
  EXPECT_EQ(logo::window_icons(top).size(), 5u);
}

TEST_F(KitTest, EmblemPhotoIsScaledFromDesignPixels) {
  const tk::Photo photo = logo::photo();
  EXPECT_EQ(photo.width(), ui::theme::px(36));
  EXPECT_EQ(logo::photo(40).height(), ui::theme::px(40));
  EXPECT_EQ(photo.read(), logo::render(ui::theme::px(36)));
}

}  // namespace logo_test
