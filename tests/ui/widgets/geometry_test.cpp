// The kit's display-free arithmetic: scrollbar thumb and pointer actions, wheel steps, the scroll
// frame's bar guard and the progress bar's fill.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ui/widgets/geometry.hpp"

namespace geometry_test {

using namespace ui::widgets;

TEST(FlatScrollbarGeometry, ThumbSpanKeepsAMinimumLengthInsideTheTrack) {
  struct Case {
    double first, last;
    int length;
    ThumbSpan expected;
  };
  const Case cases[] = {
      {0.25, 0.5, 200, {50, 100}},   // natural span
      {0.0, 0.05, 200, {0, 28}},     // widened around 5 would start at -9: pushed to 0
      {0.95, 1.0, 200, {172, 200}},  // widened past the end: pushed back
      {0.5, 0.52, 200, {88, 116}},   // widened around its middle 102
      {0.1, 0.2, 20, {0, 20}},       // a track shorter than the minimum: the whole track
      {0.0, 0.5, 0, {0, 0}},         // no track yet
  };
  for (const auto& c : cases) EXPECT_EQ(thumb_span(c.first, c.last, c.length, 28), c.expected) << c.first << "-" << c.last;
  EXPECT_FALSE(scroll_needed(0.0, 1.0));
  EXPECT_TRUE(scroll_needed(0.2, 0.5));
  EXPECT_TRUE(scroll_needed(0.0, 0.99));
}

TEST(FlatScrollbarGeometry, PressesOnTheThumbDragAndBesideItPage) {
  const ThumbSpan thumb{50, 100};
  EXPECT_EQ(press_action(thumb, 50), PressAction::Drag);
  EXPECT_EQ(press_action(thumb, 100), PressAction::Drag);
  EXPECT_EQ(press_action(thumb, 49), PressAction::PageBack);
  EXPECT_EQ(press_action(thumb, 101), PressAction::PageForward);
  // Dragging divides by the whole track and is cut at 0 only.
  EXPECT_DOUBLE_EQ(drag_fraction(70, 10, 200), 0.3);
  EXPECT_DOUBLE_EQ(drag_fraction(-40, 10, 200), 0.0);
  EXPECT_DOUBLE_EQ(drag_fraction(400, 0, 200), 2.0);
}

TEST(ScrollFrameGeometry, WheelDeltasBecomeWholeUnitsTowardZero) {
  const std::pair<int, int> cases[] = {{120, -1}, {-120, 1}, {240, -2}, {-180, 1}, {60, 0}, {-119, 0}, {0, 0},
                                       {std::numeric_limits<int>::min(), 17895697}};
  for (auto [delta, units] : cases) EXPECT_EQ(wheel_units(delta), units) << delta;
}

TEST(ScrollFrameGeometry, TheBarGuardAllowsFourChangesPerSizeAndContent) {
  BarFlipGuard guard;
  const std::pair<int, int> size{640, 480};
  bool shown = false;
  int changes = 0, warnings = 0;
  // Content that needs the bar exactly while it is hidden.
  for (int i = 0; i < 10; ++i) {
    auto d = guard.decide(!shown, shown, size);
    changes += d.change;
    warnings += d.warn;
    if (d.change) shown = !shown;
  }
  EXPECT_EQ(changes, 4);
  EXPECT_EQ(warnings, 1);
  EXPECT_FALSE(shown);  // an even allowance leaves the bar as it was
  EXPECT_FALSE(guard.decide(false, false, size).change);  // no change wanted: nothing to refuse

  guard.new_content();  // a new allowance at the same size, and a new warning after it
  for (int i = 0; i < 10; ++i) {
    auto d = guard.decide(!shown, shown, size);
    changes += d.change;
    warnings += d.warn;
    if (d.change) shown = !shown;
  }
  EXPECT_EQ(changes, 8);
  EXPECT_EQ(warnings, 2);

  auto d = guard.decide(true, false, {641, 480});  // another size starts the count again
  EXPECT_TRUE(d.change);
  EXPECT_EQ(guard.flips(), 1);
}

TEST(ProgressGeometry, FractionsAreClampedAndTheFillRoundsHalfToEven) {
  EXPECT_DOUBLE_EQ(clamp_fraction(1.5), 1.0);
  EXPECT_DOUBLE_EQ(clamp_fraction(-0.2), 0.0);
  EXPECT_DOUBLE_EQ(clamp_fraction(std::nan("")), 1.0);
  EXPECT_DOUBLE_EQ(clamp_fraction(0.25), 0.25);
  struct Case {
    int width;
    double fraction;
    int fill;
  };
  const Case cases[] = {{161, 0.5, 80}, {163, 0.5, 82}, {160, 0.5, 80}, {160, 1.5, 160}, {160, -0.2, 0}, {160, 0.0, 0}};
  for (const auto& c : cases) EXPECT_EQ(fill_width(c.width, c.fraction), c.fill) << c.width << " × " << c.fraction;
}

}  // namespace geometry_test
