// Eliding texts to a pixel width (display-free, with a measurement of 10 pixels per code point).
#include <gtest/gtest.h>

#include "core/base/text.hpp"
#include "ui/widgets/elide.hpp"

namespace elide_test {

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

TEST(Elide, FindsTheCutInAFewMeasuresOfALongText) {
  // A cell of a narrow column holds a few characters of a long text: the cut is searched, not
  // walked back one code point at a time (which measured the text about 500 times here).
  const std::string text(500, 'x');
  struct Case {
    int width;
    std::size_t kept;  // the x's before the ellipsis
  };
  for (const Case c : {Case{50, 4}, Case{59, 4}, Case{60, 5}, Case{4989, 497}, Case{4999, 498}, Case{9, 0}}) {
    measured = 0;
    EXPECT_EQ(elide_right(text, ten_per_char, c.width, "…"), std::string(c.kept, 'x') + "…") << c.width;
    EXPECT_LE(measured, 11) << c.width;
    measured = 0;
    EXPECT_EQ(elide_left(text, ten_per_char, c.width, "…"), "…" + std::string(c.kept, 'x')) << c.width;
    EXPECT_LE(measured, 11) << c.width;
  }
}

}  // namespace elide_test
