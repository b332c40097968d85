// Monitors and work areas: cutting displays to the desktop's free area, ordering, and the display
// that holds a window.
#include <gtest/gtest.h>

#include "platform/monitors.hpp"

namespace monitors_test {

using platform::Area;
using platform::Monitor;

TEST(Monitors, PrimaryFirstThenLeftToRightThenTopToBottom) {
  const std::vector<Monitor> found = {
      {3840, 0, 5760, 1080}, {1920, 500, 3840, 1580}, {-1920, 0, 0, 1040}, {0, 0, 1920, 1040, true}, {1920, 0, 3840, 500}};
  const std::vector<Monitor> expected = {
      {0, 0, 1920, 1040, true}, {-1920, 0, 0, 1040}, {1920, 0, 3840, 500}, {1920, 500, 3840, 1580}, {3840, 0, 5760, 1080}};
  EXPECT_EQ(platform::sorted(found), expected);
  // Without a primary display the leftmost comes first; equal keys keep their order.
  const std::vector<Monitor> twins = {{0, 0, 100, 100}, {0, 0, 200, 200}};
  EXPECT_EQ(platform::sorted(twins), twins);
}

TEST(Monitors, WorkAreasAreTheDisplaysCutToTheFreePartOfTheDesktop) {
  const std::vector<Monitor> displays = {{1920, 0, 3840, 1080}, {0, 0, 1920, 1080, true}};
  // A panel of 40 pixels at the bottom of the desktop.
  const auto cut = platform::work_areas(displays, Area{0, 0, 3840, 1040});
  ASSERT_EQ(cut.size(), 2u);
  EXPECT_EQ(cut[0], (Monitor{0, 0, 1920, 1040, true}));
  EXPECT_EQ(cut[1], (Monitor{1920, 0, 3840, 1040}));
  // No work area known, or one that misses a display: the display's whole rectangle.
  EXPECT_EQ(platform::work_areas(displays, std::nullopt)[1], (Monitor{1920, 0, 3840, 1080}));
  EXPECT_EQ(platform::work_areas(displays, Area{0, 0, 1920, 1040})[1], (Monitor{1920, 0, 3840, 1080}));
}

TEST(Monitors, TheMonitorOfAGeometryHoldsItsCentre) {
  const std::vector<Monitor> two = {{0, 0, 1920, 1040, true}, {1920, 0, 3840, 1040}};
  struct Case {
    int width, height, x, y;
    std::optional<int> left;  // of the monitor found
  };
  const Case cases[] = {
      {1000, 600, 1420, 100, 1920},   // centre x = 1920: the second display (left edges are inclusive)
      {1000, 600, 1419, 100, 0},      // centre x = 1919
      {400, 40, 100, 1030, {}},       // centre y = 1050: on the panel strip, outside every work area
      {1535, 801, 0, 0, 0},           // centre (767, 400)
  };
  for (const auto& c : cases) {
    auto m = platform::monitor_of(two, c.width, c.height, c.x, c.y);
    ASSERT_EQ(m.has_value(), c.left.has_value()) << c.x << "," << c.y;
    if (m) {
      EXPECT_EQ(m->left, *c.left) << c.x << "," << c.y;
    }
  }
  const std::vector<Monitor> left_of_primary = {{0, 0, 1920, 1040, true}, {-1920, 0, 0, 1040}};
  auto m = platform::monitor_of(left_of_primary, 1536, 832, -1736, 84);  // centre (-968, 500)
  ASSERT_TRUE(m);
  EXPECT_EQ(m->left, -1920);
  EXPECT_EQ(m->width(), 1920);
  EXPECT_EQ(m->box(), (std::array<int, 4>{-1920, 0, 0, 1040}));
}

}  // namespace monitors_test
