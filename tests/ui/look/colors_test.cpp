// Colour arithmetic (no display needed).
#include <gtest/gtest.h>

#include "ui/look/colors.hpp"

namespace look_colors_test {

using namespace ui::colors;

// Accepted and refused strings go through the same parser. The list of good ones shows how lenient
// it is, the list of bad ones where that ends.
TEST(Colors, ParsesTheSixDigitFormsAndRefusesOthers) {
  struct Case {
    const char* text;
    std::array<int, 3> rgb;
  };
  // No, one or two leading # signs read alike, and digits past the sixth are ignored. Five digits
  // pass too: the blue channel is then read from its lone digit, E giving 14.
  const Case ok[] = {
      {"#1E88E5", {30, 136, 229}}, {"1E88E5", {30, 136, 229}},   {"##1E88E5", {30, 136, 229}},
      {"#1e88e5", {30, 136, 229}}, {"#1E88E5FF", {30, 136, 229}}, {"#1E88E", {30, 136, 14}},
      {"#000000", {0, 0, 0}},      {"#FFFFFF", {255, 255, 255}},
  };
  for (const auto& c : ok) EXPECT_EQ(hex_to_rgb(c.text), c.rgb) << c.text;
  // Too few digits are refused, and so are the space, sign and underscore that a lenient number
  // reader might let through. The last string is made of non-ASCII bytes.
  for (const char* bad : {"#FFF", "", "#", "####", "#12345G", "#12 456", "#+12345", "#1_2345", "#ÿÿÿÿÿÿ"})
    EXPECT_THROW(hex_to_rgb(bad), ColorError) << bad;
  EXPECT_THROW(blend("#FFF", "#000000", 0.5), ColorError);
  EXPECT_THROW(text_color_for("nope"), ColorError);
}

// Works channel by channel: #1C1F26 towards #1E88E5 at 0.22 gives green 31 + 105 × 0.22 = 54.1,
// written 36. An amount of 0 or 1 still rewrites the colour in lower case.
TEST(Colors, BlendRoundsHalvesToEvenInLowerCase) {
  struct Case {
    const char* base;
    const char* accent;
    double amount;
    const char* expected;
  };
  const Case cases[] = {
      {"#000000", "#FFFFFF", 0.5, "#808080"},  // 127.5 -> 128
      {"#000000", "#191919", 0.5, "#0c0c0c"},  // 12.5 -> 12
      {"#1E88E5", "#FFFFFF", 0.0, "#1e88e5"},
      {"#FFFFFF", "#1E88E5", 1.0, "#1e88e5"},
      {"#1C1F26", "#1E88E5", 0.22, "#1c3650"},  // the theme's hover
      {"#2A2E37", "#8A93A3", 0.25, "#424752"},  // the theme's neutral
  };
  for (const auto& c : cases) EXPECT_EQ(blend(c.base, c.accent, c.amount), c.expected) << c.base << " " << c.amount;
}

TEST(Colors, LuminanceContrastAndTextColour) {
  EXPECT_DOUBLE_EQ(relative_luminance("#FFFFFF"), 1.0);
  EXPECT_DOUBLE_EQ(relative_luminance("#000000"), 0.0);
  // The ratio is (lighter + 0.05) / (darker + 0.05), here 1.05 / 0.05. Swapping the arguments must
  // not change it.
  EXPECT_DOUBLE_EQ(contrast_ratio("#FFFFFF", "#000000"), 21.0);
  EXPECT_DOUBLE_EQ(contrast_ratio("#000000", "#FFFFFF"), 21.0);
  EXPECT_DOUBLE_EQ(contrast_ratio("#1E88E5", "#1E88E5"), 1.0);
  EXPECT_NEAR(contrast_ratio("#1E88E5", "#000000"), 5.71, 0.01);
  EXPECT_NEAR(contrast_ratio("#1E88E5", "#FFFFFF"), 3.68, 0.01);
  // The WCAG 2.0 threshold (0.03928): a channel of 10 (s = 0.0392) is on the linear side.
  EXPECT_DOUBLE_EQ(relative_luminance("#0A0000"), 0.2126 * (10 / 255.0) / 12.92);

  EXPECT_EQ(text_color_for("#1E88E5"), "#000000");
  EXPECT_EQ(text_color_for("#8B5CF6"), "#000000");
  EXPECT_EQ(text_color_for("#0D0D0D"), "#FFFFFF");
  // The very text passed in, and the light one on a tie.
  EXPECT_EQ(text_color_for("#0D0D0D", "#e6e8eb", "#111111"), "#e6e8eb");
  EXPECT_EQ(text_color_for("#777777", "#abcdef", "#abcdef"), "#abcdef");
  // Both candidates are the same colour, so the ratios tie and only the spelling shows which
  // argument came back.
  EXPECT_EQ(text_color_for("#777777", "#ABCDEF", "#abcdef"), "#ABCDEF");
}

}  // namespace look_colors_test
