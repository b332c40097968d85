// The desktop's DPI as the X resources give it.
#include <gtest/gtest.h>

#include "platform/screen.hpp"

namespace screen_test {

TEST(XftDpi, ReadFromTheResourceText) {
  struct Case {
    const char* resources;
    std::optional<int> expected;
  };
  // The entry may stand on a later line, and the blank after the colon and the final newline are
  // optional. 120.5 gives 120, while a word or a negative number gives no value at all.
  const Case cases[] = {
      {"Xft.dpi:\t144\n", 144},
      {"Xcursor.size: 24\nXft.dpi: 120.5\nXft.hinting: 1\n", 120},
      {"Xft.dpi:96", 96},
      {"Xcursor.size: 24\n", std::nullopt},
      {"Xft.dpi: big\n", std::nullopt},
      {"Xft.dpi: -5\n", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::xft_dpi(c.resources), c.expected) << c.resources;
}

}  // namespace screen_test
