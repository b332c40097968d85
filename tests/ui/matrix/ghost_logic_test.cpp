// Where the drag ghost stands for a pointer position (no display).
#include <gtest/gtest.h>

#include "ui/matrix/ghost_logic.hpp"

namespace ghost_logic_test {

using ui::matrix::ghost_logic::geometry;

TEST(MatrixGhostGeometry, UnderOrBesideThePointer) {
  struct Case {
    double x, y;
    int width, height, anchor;
    bool click_through;
    double scale;
    const char* expected;
  };
  const Case cases[] = {
      {500, 300, 76, 44, 40, true, 1.0, "+480+278"},
      {500, 300, 36, 44, 40, true, 1.0, "+482+278"},
      {500.7, 300.2, 76, 44, 40, false, 1.0, "+514+318"},
      {500, 300, 76, 44, 40, false, 1.5, "+521+327"},
      {10, 5, 76, 44, 40, true, 1.0, "+-10+-17"},
      {-3.5, 4.9, 2, 2, 40, true, 1.0, "+-4+3"},  // truncated toward zero, not down
  };
  for (const auto& c : cases)
    EXPECT_EQ(geometry(c.x, c.y, c.width, c.height, c.anchor, c.click_through, c.scale), c.expected)
        << c.x << "," << c.y;
}

}  // namespace ghost_logic_test
