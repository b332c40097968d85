// Window paths compared as text: a window lies inside another only below its path.
#include <gtest/gtest.h>

#include "ui/widgets/window_path_logic.hpp"

namespace window_path_logic_test {

using ui::widgets::path_within;

TEST(WindowPath, AWindowLiesInsideAnotherOnlyBelowItsPath) {
  EXPECT_TRUE(path_within(".w2", ".w2"));
  EXPECT_TRUE(path_within(".w2.w5", ".w2"));
  EXPECT_FALSE(path_within(".w23", ".w2"));
  EXPECT_FALSE(path_within(".w1", ".w2"));
  EXPECT_FALSE(path_within("", ".w2"));
  // Every window lies inside the root.
  EXPECT_TRUE(path_within(".", "."));
  EXPECT_TRUE(path_within(".w2.w5", "."));
}

}  // namespace window_path_logic_test
