// Eliding texts to a pixel width (display-free, with a measurement of 10 pixels per code point).
#include <gtest/gtest.h>

#include "core/base/text.hpp"
#include "ui/widgets/elide.hpp"

namespace {

using namespace ui::widgets;

int measured = 0;
int ten_per_char(std::string_view s) {
  ++measured;
  return static_cast<int>(core::text::length(s)) * 10;
}

TEST(Elide, CutsOneCodePointAtATimeBehindOrBeforeTheEllipsis) {
  struct Case {
    const char* text;
    int width;
    const char* left;
    const char* right;
  };
  const Case cases[] = {
      {"Report", 60, "Report", "Report"},             // fits: unchanged
      {"", 0, "", ""},                                // an empty text fits anything
      {"Ñandú vuela", 70, "… vuela", "Ñandú…"},       // code points, not bytes; the space at the right cut trimmed
      {"abc def", 50, "… def", "abc…"},               // elide_left keeps the space after the cut
      {"a  \u00a0 bcdef", 60, "…bcdef", "a…"},        // trailing Unicode white space (no-break space) trimmed
      {"abcdef", 5, "…", "…"},                        // not even the ellipsis fits
  };
  for (const auto& c : cases) {
    EXPECT_EQ(elide_left(c.text, ten_per_char, c.width, "…"), c.left) << c.text;
    EXPECT_EQ(elide_right(c.text, ten_per_char, c.width, "…"), c.right) << c.text;
  }
  EXPECT_EQ(elide_left("", ten_per_char, -5, "..."), "...");
  EXPECT_EQ(elide_right("", ten_per_char, -5, "..."), "...");
}

TEST(Elide, MeasuresOncePerRemovedCharacter) {
  measured = 0;
  EXPECT_EQ(elide_right("abcdefghij", ten_per_char, 50, "…"), "abcd…");
  // The whole text, then "abcdefghij…" down to "abcd…": seven candidates.
  EXPECT_EQ(measured, 8);
}

}  // namespace
