// The colour tokens and the scaling of lengths and font sizes.
#include <gtest/gtest.h>

#include <stdexcept>
#include <utility>

#include "ui/look/palette.hpp"

namespace palette_test {

using namespace ui;
using palette::TOKENS;

// The names in the list are not stored but worked out from the other colours at each call, and
// get() answers for them as it does for fields.
TEST(Tokens, DerivedColoursFollowTheFields) {
  const std::pair<const char*, const char*> derived[] = {
      {"on_primary", "#000000"}, {"on_accent", "#000000"},  {"hover", "#1c3650"},   {"assigned", "#172e44"},
      {"chosen_row", "#183d2b"}, {"selection", "#183d60"}, {"guide", "#153132"},   {"neutral", "#424752"},
  };
  for (auto [name, color] : derived) EXPECT_EQ(TOKENS.get(name), color) << name;
  EXPECT_EQ(TOKENS.hover(), "#1c3650");
  palette::Tokens light = TOKENS;
  // The change is made on a copy, as TOKENS is shared. The darker primary turns its text colour
  // from black to white with no further step.
  light.primary = "#0D47A1";
  EXPECT_EQ(light.on_primary(), "#FFFFFF");
  EXPECT_NE(light, TOKENS);
  EXPECT_EQ(TOKENS.get("day_band_b"), "#1E2A3A");
  EXPECT_THROW(TOKENS.get("nope"), std::out_of_range);
}

TEST(Scaling, PxAndFontSizesAtTheUsualScales) {
  struct Px {
    double value, scale;
    int expected;
  };
  // The product is rounded with halves to even, then raised to at least 1: 10 × 1.25 = 12.5 gives
  // 12, 1.5 gives 2, and 0 or -3 gives 1.
  const Px px_cases[] = {
      {1, 1.25, 1},  {2, 1.25, 2},  {10, 1.25, 12}, {18, 1.25, 22}, {24, 1.25, 30}, {0, 1.0, 1},
      {0.5, 1.0, 1}, {1.5, 1.0, 2}, {-3, 1.0, 1},   {10, 1.5, 15},  {10, 2.0, 20},  {7, 1.5, 10},
  };
  for (const auto& c : px_cases) EXPECT_EQ(palette::px_at(c.value, c.scale), c.expected) << c.value << " @" << c.scale;

  const int points[] = {8, 9, 10, 11, 12, 13, 18, 20, 22};
  const double scales[] = {1.0, 1.25, 1.5, 2.0};
  // Two roundings: 8 points are 10.67 pixels at 96 dpi, rounded to 11, then 11 × 1.25 = 13.75 is
  // cut to 13. Scaling 10.67 directly would give 21 and not 22 at scale 2. Tk reads a negative
  // size as pixels.
  const int expected[9][4] = {{-11, -13, -16, -22}, {-12, -15, -18, -24}, {-13, -16, -19, -26},
                              {-15, -18, -22, -30}, {-16, -20, -24, -32}, {-17, -21, -25, -34},
                              {-24, -30, -36, -48}, {-27, -33, -40, -54}, {-29, -36, -43, -58}};
  for (int i = 0; i < 9; ++i)
    for (int j = 0; j < 4; ++j)
      EXPECT_EQ(palette::font_pixels(points[i], scales[j]), expected[i][j]) << points[i] << "pt @" << scales[j];
}

}  // namespace palette_test
