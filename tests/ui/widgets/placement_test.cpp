// Where dialogs go: over their parent, kept on the work area of the parent's display (no display
// needed).
#include <gtest/gtest.h>

#include "ui/widgets/placement.hpp"

namespace placement_test {

using namespace ui::widgets;
using platform::Monitor;

// Checks placement arithmetic against tables of boxes and expected positions, without opening a
// window. A dialog is centred over its parent and then held inside one display's work area; tips
// and popups start beside the pointer or control, flip sides where room runs out, and are held
// inside last. The displays are plain lists built by the tests, so negative coordinates and
// several screens need no special desktop.
TEST(DialogPlacement, CentredOverTheParentAThirdOfTheWayDown) {
  struct Case {
    Box parent;
    int width, height;
    Position expected;
  };
  const Case cases[] = {
      {{100, 50, 1200, 800}, 400, 200, {500, 250}},  // the worked example
      // A dialog larger than its parent overhangs it: half the excess on each side with the odd
      // pixel on the left, a third of it (rounded up) above.
      {{300, 300, 400, 300}, 601, 500, {199, 233}},
      {{0, 0, 1, 1}, 400, 200, {-200, -67}},  // floor((1 - 400) / 2) is -200, floor(-199 / 3) is -67
  };
  for (const auto& c : cases)
    EXPECT_EQ(centred_over(c.parent, c.width, c.height), c.expected) << c.parent.x << "," << c.parent.y;
}

TEST(DialogPlacement, StaysOnTheWorkAreaOfTheParentsDisplay) {
  // The four numbers are edges (left, top, right, bottom), not a size: the second display spans y
  // from -200 to 880.
  const std::vector<Monitor> desk = {{0, 0, 1920, 1040, true}, {-1920, -200, 0, 880}, {1920, 0, 3840, 1080}};
  struct Case {
    const char* what;
    Box parent;
    int width, height;
    Position expected;
  };
  // In the last row the parent's centre (-200, 1000) is 120 below the left display but 200 left of
  // the primary, so the left one wins; y = 916 is then cut to 880 - 200 = 680.
  const Case cases[] = {
      {"inside: unchanged", {100, 50, 1200, 800}, 400, 200, {500, 250}},
      {"left of the primary display: kept there, not moved to 0", {-1900, -190, 300, 200}, 400, 200, {-1920, -190}},
      {"near the bottom right corner", {1700, 900, 300, 150}, 400, 200, {1520, 840}},
      {"on the right display, over its left edge", {1900, 100, 100, 100}, 400, 200, {1920, 66}},
      {"larger than the work area: aligned with its top left", {100, 100, 800, 600}, 2000, 1200, {0, 0}},
      {"centre on no work area: the nearest display", {-300, 950, 200, 100}, 400, 200, {-400, 680}},
  };
  for (const auto& c : cases) EXPECT_EQ(place_dialog(c.parent, c.width, c.height, desk), c.expected) << c.what;
  // With no display there is no area to hold the dialog in, so an empty list throws.
  EXPECT_THROW(place_dialog({0, 0, 10, 10}, 10, 10, {}), std::invalid_argument);
}

TEST(DialogPlacement, TipsFlipAtTheEdgesOfThePointersWorkArea) {
  const std::vector<Monitor> desk = {{0, 0, 1920, 1040, true}, {-1920, -200, 0, 880}};
  struct Case {
    const char* what;
    int x, y, width;
    Position expected;
  };
  // At the right edge 1800 + 12 + 300 passes 1920, so x flips to 1800 - 12 - 300 = 1488. Above the
  // pointer the gap is 8, not 16: 1020 - 8 - 40 = 972. The 1900 wide tip flips to -952 first and
  // is then held at 0.
  const Case cases[] = {
      {"room right and below", 100, 100, 300, {112, 116}},
      {"at the right edge: left of the pointer", 1800, 100, 300, {1488, 116}},
      {"at the bottom: above the pointer", 100, 1020, 300, {112, 972}},
      {"in the corner: left and above", 1900, 1030, 300, {1588, 982}},
      {"wider than either side: kept inside", 960, 100, 1900, {0, 116}},
      {"on the left display's right edge: stays on that display", -50, 500, 300, {-362, 516}},
  };
  for (const auto& c : cases) EXPECT_EQ(place_tip(c.x, c.y, c.width, 40, 12, 16, desk), c.expected) << c.what;
}

TEST(DialogPlacement, PopupsOpenUnderTheirControlAndFlipAtTheEdges) {
  const std::vector<Monitor> desk = {{0, 0, 1920, 1040, true}, {1920, 0, 3840, 1080}};
  struct Case {
    const char* what;
    Box anchor;
    Position expected;
  };
  // A popup of 300 x 200 under a control of 46 x 40, 2 pixels apart.
  const Case cases[] = {
      {"room below and right", {100, 100, 46, 40}, {100, 142}},
      {"at the right edge: right-aligned with the control", {1800, 100, 46, 40}, {1546, 142}},
      {"at the bottom: above the control", {100, 900, 46, 40}, {100, 698}},
      {"in the bottom right corner: above and right-aligned", {1870, 990, 46, 40}, {1616, 788}},
      {"on the right display: stays there", {3700, 100, 46, 40}, {3446, 142}},
      {"no room above nor below: kept inside the area", {100, 150, 46, 900}, {100, 840}},
  };
  // When neither side has room, the position below is the one held inside: 150 + 900 + 2 = 1052
  // becomes 1040 - 200 = 840.
  for (const auto& c : cases) EXPECT_EQ(place_popup(c.anchor, 300, 200, 2, desk), c.expected) << c.what;
}

TEST(DialogPlacement, MenusTallerThanTheScreenGoOnInColumns) {
  struct Case {
    const char* what;
    std::vector<int> heights;
    int room;
    std::vector<std::size_t> expected;
  };
  // Each result is the index of an entry that starts a new column; filling the room exactly (3 x
  // 22 = 66) does not break. With room 50, 22 + 22 + 8 = 52 breaks at 2, and the separator then
  // counts in the second column.
  const Case cases[] = {
      {"fits: one column", {22, 22, 22}, 66, {}},
      {"one entry too many: a second column from it", {22, 22, 22, 22}, 66, {3}},
      {"several columns, a separator counts its own height", {22, 22, 8, 22, 22, 22, 22}, 50, {2, 4, 6}},
      {"an entry taller than the room stands alone", {22, 80, 22}, 60, {1, 2}},
      {"no entries", {}, 60, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(column_breaks(c.heights, c.room), c.expected) << c.what;
}

TEST(DialogPlacement, GeometryTextKeepsNegativeCoordinates) {
  EXPECT_EQ(geometry_text({500, 250}), "+500+250");
  // The plus stays in front of a negative number because Tk reads a bare "-1920" as a distance
  // from the right edge of the screen.
  EXPECT_EQ(geometry_text({-1920, -8}), "+-1920+-8");
}

}  // namespace placement_test
