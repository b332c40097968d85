// The drag ghost on a real display: one window, click-through by an empty input shape, placement.
#include <gtest/gtest.h>

#include "platform/click_through.hpp"
#include "tests/ui/kit_fixture.hpp"
#include "ui/matrix/ghost.hpp"

namespace ghost_test {

using gui_test::KitTest;
namespace tk = ui::tk;
using ui::matrix::GhostWindow;

class GhostTest : public KitTest {
 protected:
  // Adding the bool counts 1 for each direct child of class Toplevel, so a second ghost window
  // left open by a repeated show would give 2.
  int toplevels() const {
    int n = 0;
    for (const auto& child : top.children()) n += child.winfo_class() == "Toplevel";
    return n;
  }
};

TEST_F(GhostTest, OneClickThroughWindowUnderThePointer) {
  GhostWindow ghost(top);
  EXPECT_FALSE(ghost.shown());
  EXPECT_EQ(ghost.position(), (std::pair<int, int>{0, 0}));
  ghost.move(10, 10);  // nothing to move
  ghost.hide();

  ghost.show("MAT", "#1E88E5", 76, 44, 40, 300, 200);
  // Shown again without a hide: the same single window must take the new text and place. The
  // pointer sits over the middle of the 40 px anchor, so x is 500 - 40/2 = 480 and y is 300 - 44/2
  // = 278.
  ghost.show("ING", "#F59E0B", 76, 44, 40, 500, 300);
  EXPECT_EQ(toplevels(), 1);
  ASSERT_TRUE(ghost.shown());
  EXPECT_TRUE(ghost.click_through);
  const tk::Toplevel& w = *ghost.window();
  // An input shape of zero rectangles lets pointer events fall through to whatever lies below the
  // ghost.
  EXPECT_EQ(platform::input_shape_rectangles(in().display(), w.frame_id()), 0);
  EXPECT_EQ(ghost.position(), (std::pair<int, int>{480, 278}));
  EXPECT_EQ(ghost.position(), (std::pair<int, int>{w.rootx(), w.rooty()}));
  EXPECT_EQ(ghost.text, "ING");

  // The window position drops the fraction (600.9 - 20 = 580.9 gives 580) while `at` keeps the
  // exact pointer.
  ghost.move(600.9, 350.2);
  EXPECT_EQ(ghost.position(), (std::pair<int, int>{580, 328}));
  EXPECT_EQ(ghost.at, (std::pair<double, double>{600.9, 350.2}));

  ghost.hide();
  // Lets Tk finish pending work before the children are counted.
  in().update();
  EXPECT_FALSE(ghost.shown());
  EXPECT_EQ(toplevels(), 0);
  EXPECT_EQ(ghost.size, (std::pair<int, int>{76, 44}));
  EXPECT_TRUE(ghost.click_through);
}

}  // namespace ghost_test
