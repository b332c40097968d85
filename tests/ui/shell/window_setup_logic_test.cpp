// The UI scale from the desktop's DPI and work area.
#include <gtest/gtest.h>

#include "ui/shell/window_setup_logic.hpp"

namespace window_setup_logic_test {

using ui::window_setup::ui_scale;

TEST(UiScale, DpiCappedByTheWorkAreaRoundedHalfEvenNeverBelowOne) {
  struct Case {
    int dpi;
    std::optional<std::pair<int, int>> work_area;
    double expected;
  };
  const Case cases[] = {
      {96, std::pair{1920, 1040}, 1.0},
      {144, std::pair{1920, 1032}, 1.41},  // 1.5 capped by 1920 / 1366
      {120, std::pair{1366, 728}, 1.0},    // the width ratio is the smallest
      {96, std::pair{1280, 680}, 1.0},     // 0.94 raised to 1.0
      {108, std::nullopt, 1.12},           // 1.125: the even hundredth
      {132, std::nullopt, 1.38},           // 1.375: the even hundredth
      {192, std::pair{3840, 2160}, 2.0},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(ui_scale(c.dpi, c.work_area), c.expected) << c.dpi;
  EXPECT_DOUBLE_EQ(ui::window_setup::tk_scaling(1.0), 4.0 / 3.0);
  EXPECT_DOUBLE_EQ(ui::window_setup::tk_scaling(1.41), 1.88);
}

}  // namespace window_setup_logic_test
