// The colour picker's rules without a display: the hex entry, the palette's hit test, set and
// choose, the colour a button shows, and where the swatches, preview and button texts go.
#include <gtest/gtest.h>

#include "core/i18n/i18n.hpp"
#include "ui/look/palette.hpp"
#include "ui/views/catalog/color_picker_logic.hpp"

namespace color_picker_logic_test {

using namespace ui::views::color_picker;
using ui::palette::TOKENS;

class ColorPickerModel : public ::testing::Test {
 protected:
  // The language is set by a free function rather than on an object, so each test sets it anew
  // instead of inheriting what an earlier one left.
  void SetUp() override { core::i18n::set_language("en"); }
};

TEST_F(ColorPickerModel, HexEntryRule) {
  const std::string hint = core::i18n::t("catalog.rule.hex");
  struct Case {
    const char* text;
    bool valid;
    std::optional<std::string> color;
  };
  // Blank text is valid yet gives no colour, so only `valid` tells a cleared field from a refusal.
  // Blanks go from the ends alone, no-break space included: "#1E 8E5" has the right length and
  // still fails.
  const Case cases[] = {
      {"#1E88E5", true, "#1E88E5"},  {"#1e88e5", true, "#1E88E5"},  {"1e88e5", true, "#1E88E5"},
      {" 1E88E5 ", true, "#1E88E5"}, {"\u00a0#abcdef\t", true, "#ABCDEF"},
      {"", true, std::nullopt},      {"   ", true, std::nullopt},
      {"##1E88E5", false, std::nullopt}, {"#1E88E", false, std::nullopt}, {"#1E88E5F", false, std::nullopt},
      {"red", false, std::nullopt},      {"#1E88G5", false, std::nullopt}, {"#1E 8E5", false, std::nullopt},
  };
  for (const auto& c : cases) {
    const HexInput got = read_hex(c.text);
    EXPECT_EQ(got.valid, c.valid) << c.text;
    EXPECT_EQ(got.color, c.color) << c.text;
    EXPECT_EQ(got.hint, c.valid ? "" : hint) << c.text;
  }
}

TEST_F(ColorPickerModel, PaletteHitTest) {
  struct Case {
    double x, y, scale;
    std::optional<int> index;
  };
  // At scale 1 the pitch is 18 + 3 = 21 and a row holds twelve: (30, 25) is column 1, row 1, so 12
  // + 1 = 13. The gap belongs to the swatch before it, hence 20.9 gives 0. A plain cast would turn
  // -1 / 21 into column 0, so negatives need their own case.
  const Case cases[] = {
      {30, 25, 1, 13}, {0, 0, 1, 0},     {251, 41, 1, 23}, {10, 50, 1, std::nullopt}, {20.9, 20.9, 1, 0},
      {21, 0, 1, 1},   {260, 5, 1, std::nullopt},  // right of the twelfth column
      {-1, 5, 1, std::nullopt},
      {30, 25, 2, 0},  // pitch px(18) + 3 = 39 at scale 2
      {40, 40, 2, 13},
  };
  for (const auto& c : cases) EXPECT_EQ(palette_index(c.x, c.y, c.scale), c.index) << c.x << "," << c.y;
  EXPECT_EQ(PRESETS[13], "#EC4899");
  // 12 columns and 2 rows of 21 pixels.
  EXPECT_EQ(palette_size(1), std::make_pair(252, 42));
}

TEST_F(ColorPickerModel, SetIsSilentAndChooseReportsChanges) {
  PickerState p;
  // A leftover refusal, there to show that `set` clears it.
  p.hint = "refused";
  p.set("#2563eb", "MAT");
  EXPECT_EQ(p.color, "#2563EB");
  EXPECT_EQ(p.entry, "#2563EB");
  EXPECT_EQ(p.text, "MAT");
  EXPECT_EQ(p.hint, "");
  // `set` stored the colour in upper case, so the same colour compares equal and counts as no
  // change.
  EXPECT_FALSE(p.choose("#2563EB"));
  EXPECT_TRUE(p.choose("#EC4899"));
  EXPECT_EQ(p.text, "MAT");
  EXPECT_TRUE(p.choose(std::nullopt));
  EXPECT_EQ(p.entry, "");
  EXPECT_FALSE(p.choose(std::nullopt));
  // Empty text is stored as no colour, not as an empty string.
  p.set("");
  EXPECT_EQ(p.color, std::nullopt);

  EXPECT_EQ(shown_color(std::nullopt, std::nullopt), TOKENS.neutral());
  // An empty own colour counts as none and gives way to the second argument; neutral comes last.
  EXPECT_EQ(shown_color(std::string(), "#14B8A6"), "#14B8A6");
  EXPECT_EQ(shown_color("#EF4444", "#14B8A6"), "#EF4444");
}

TEST_F(ColorPickerModel, SwatchesPreviewAndButtonGeometry) {
  const auto rects = swatches("#EC4899", 1);
  ASSERT_EQ(rects.size(), 24u);
  // Column 1, row 1: 21 + 1 = 22 to 22 + 17 = 39.
  EXPECT_EQ(rects[13], (Rect{22, 22, 39, 39, "#EC4899", TOKENS.text, 2}));
  EXPECT_EQ(rects[0], (Rect{1, 1, 18, 18, "#2563EB", TOKENS.border, 1}));
  EXPECT_EQ(std::count_if(rects.begin(), rects.end(), [](const Rect& r) { return r.width == 2; }), 1);
  // A colour outside the palette outlines no swatch.
  const auto none = swatches("#123456", 1);
  EXPECT_EQ(std::count_if(none.begin(), none.end(), [](const Rect& r) { return r.width == 2; }), 0);

  EXPECT_EQ(preview_fill(std::nullopt, 46, 40), (Rect{1, 1, 45, 39, TOKENS.neutral(), {}, 0}));
  // Text that is no colour is drawn as neutral instead of reaching the fill.
  EXPECT_EQ(preview_fill("not a colour", 46, 40).fill, TOKENS.neutral());
  const auto texts = preview_texts("#FACC15", "MAT", "7A", 46, 40);
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0], (Text{23, 40 * 0.34, "MAT", "badge", "#000000"}));
  EXPECT_EQ(texts[1], (Text{23, 28, "7A", "badge_small", "#000000"}));
  // The fill runs one pixel past each side, 46 + 2 by 26 + 2, and the text centres on that larger
  // box at (24, 14).
  EXPECT_EQ(button_fill("#1E88E5", 46, 26), (Rect{0, 0, 48, 28, "#1E88E5", {}, 0}));
  EXPECT_EQ(button_text("#2563EB", "AB", 46, 26), (Text{24, 14, "AB", "badge", "#FFFFFF"}));
}

}  // namespace color_picker_logic_test
