/*
 * Checks the colour functions against worked values, text in and text or number out, so each case
 * stands alone. The texts are read by to_rgb, whose ColorError passes through the functions that
 * calculate with a colour. The grey table for subjects differs: it orders and numbers colours as
 * texts, and accepts one that to_rgb would refuse.
 */
#include "core/exporter/colors.hpp"

#include <gtest/gtest.h>

namespace exporter_colors_test {

namespace pc = core::exporter::colors;

TEST(PrintColors, ReferenceValues) {
  struct Case { std::string got, want; };
  // A tint keeps 0.3 of a channel and adds 0.7 of 255: 0x33 is 51, 15.3 + 178.5 = 193.8, so C2. A
  // missing or empty colour is tinted as #9AA3B2 would be. The greys fit luminance to the power
  // 1/2.2: red has 0.2126, which gives 126.15, so 7E. In mix the number is the share of the second
  // colour: 255 * 0.65 = 165.75, so A6.
  const Case cases[] = {
      {pc::tint(std::nullopt), "#E1E3E8"},
      {pc::tint(""), "#E1E3E8"},
      {pc::tint("#000000"), "#B2B2B2"},  // 178.5 goes to 178
      {pc::tint("#FFFFFF"), "#FFFFFF"},
      {pc::tint("#ff0000"), "#FFB2B2"},
      {pc::tint("#3366cc"), "#C2D1F0"},
      {pc::grey_of("#FF0000"), "#7E7E7E"},
      {pc::grey_of("#00FF00"), "#DBDBDB"},
      {pc::grey_of("#0000FF"), "#4D4D4D"},
      {pc::grey_of("#9AA3B2"), "#A1A1A1"},
      {pc::grey_of("#E6E6E6"), "#E5E5E5"},
      {pc::grey_of("#000000"), "#000000"},
      {pc::grey_of("#FFFFFF"), "#FFFFFF"},
      {pc::text_on("#9AA3B2"), "#000000"},
      {pc::text_on("#FF0000"), "#000000"},
      {pc::text_on("#0000FF"), "#FFFFFF"},
      {pc::text_on("#000000"), "#FFFFFF"},
      {pc::mix("#FFFFFF", "#000000", 0.35), "#A6A6A6"},
      {pc::mix("#000000", "#FFFFFF", 0.5), "#808080"},  // 127.5 goes to 128
      {pc::mix("#abcdef", "#000000", 0), "#ABCDEF"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want);

  EXPECT_DOUBLE_EQ(pc::relative_luminance("#FFFFFF"), 1.0);
  EXPECT_DOUBLE_EQ(pc::relative_luminance("#000000"), 0.0);
  EXPECT_DOUBLE_EQ(pc::relative_luminance("#FF0000"), 0.2126);
  EXPECT_EQ(pc::relative_luminance("#9AA3B2"), 0.36278762887377497);
  EXPECT_DOUBLE_EQ(pc::contrast(pc::INK, pc::WHITE), 21.0);
  EXPECT_DOUBLE_EQ(pc::contrast(pc::WHITE, pc::INK), 21.0);
  EXPECT_DOUBLE_EQ(pc::contrast("#3366CC", "#3366cc"), 1.0);
}

TEST(PrintColors, ReadsColourTextsStrictly) {
  using RGB = std::array<int, 3>;
  EXPECT_EQ(pc::to_rgb("##12AB34"), (RGB{18, 171, 52}));
  EXPECT_EQ(pc::to_rgb("#12AB34FF"), (RGB{18, 171, 52}));
  EXPECT_EQ(pc::to_rgb("#12345"), (RGB{18, 52, 5}));  // a short last slice
  EXPECT_EQ(pc::to_rgb("aBcDeF"), (RGB{171, 205, 239}));
  // Three digits are not a short form: "#abc" is cut into "ab", "c" and an empty slice, which
  // fails. Spaces, signs and full-width digits fail too, though a lenient number parser might take
  // them.
  for (const char* bad : {"#abc", "", "#", "#12 456", "#+12345", "#-12345", "#1234G6",
                          "#\xEF\xBC\x91\xEF\xBC\x92\xEF\xBC\x93\xEF\xBC\x94\xEF\xBC\x95\xEF\xBC\x96"}) {
    try {
      pc::to_rgb(bad);
      ADD_FAILURE() << "accepted " << bad;
    } catch (const pc::ColorError& e) {
      EXPECT_EQ(e.message_key, "error.bad_color");
      EXPECT_EQ(e.color, bad);
    }
  }
  // Every function that reads a colour lets the error through.
  EXPECT_THROW(pc::tint("#abc"), pc::ColorError);
  EXPECT_THROW(pc::grey_of("red"), pc::ColorError);
  EXPECT_THROW(pc::text_on("#12"), pc::ColorError);
  EXPECT_THROW(pc::mix("#000000", "x", 0.35), pc::ColorError);
  EXPECT_THROW(pc::contrast("#000000", ""), pc::ColorError);
}

TEST(PrintColors, TextOnSwitchesBetweenGrey117And118) {
  for (int v = 0; v < 256; ++v) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "#%02X%02X%02X", v, v, v);
    // White wins while its contrast is the higher one. Grey 117 has luminance 0.178: 1.05 / 0.228
    // = 4.61 for white against 4.56 for black. Grey 118 has 0.181 and turns it round, 4.54 against
    // 4.62.
    EXPECT_EQ(pc::text_on(buf), v <= 117 ? "#FFFFFF" : "#000000") << buf;
  }
}

TEST(PrintColors, GrayTonesOnePerDistinctColourInNameOrder) {
  using Pairs = std::vector<std::pair<std::string, std::string>>;
  const Pairs got = pc::gray_tones({{"MAT", "Maths", "#ff0000"},
                                    {"ART", "art", std::nullopt},
                                    {"BIO", "Biology", "#FF0000"},
                                    {"CHE", "Chemistry", ""},
                                    {"ENG", "English", "#00ff00"}});
  // By name the order is art, Biology, Chemistry, English, Maths. Chemistry shares the default
  // colour with art, and Maths repeats Biology's red in another case, so five subjects give three
  // tones.
  EXPECT_EQ(got, (Pairs{{"#9AA3B2", "#474747"}, {"#FF0000", "#B8B8B8"}, {"#00FF00", "#6B6B6B"}}));
  EXPECT_TRUE(pc::gray_tones({}).empty());

  // Case-folded names first ("straße" folds like "STRASSE"), then ids; the palette repeats after ten.
  std::vector<pc::SubjectColor> many;
  for (int i = 11; i >= 0; --i) many.push_back({"id" + std::to_string(i), "n", "#0000" + std::to_string(10 + i)});
  const Pairs cycled = pc::gray_tones(many);
  ASSERT_EQ(cycled.size(), 12u);
  EXPECT_EQ(cycled[0].first, "#000010");  // "id0" < "id1" < "id10" < "id11" < "id2"
  EXPECT_EQ(cycled[1].first, "#000011");
  EXPECT_EQ(cycled[2].first, "#000020");
  EXPECT_EQ(cycled[10].second, cycled[0].second);
  EXPECT_EQ(cycled[11].second, cycled[1].second);
  // Both spellings fold alike, so id "a" goes before "b" although it was given second.
  const Pairs folded = pc::gray_tones({{"b", "STRASSE", "#111111"}, {"a", "straße", "#222222"}, {"c", "Alpha", "x"}});
  EXPECT_EQ(folded, (Pairs{{"X", "#474747"}, {"#222222", "#B8B8B8"}, {"#111111", "#6B6B6B"}}));
}

}  // namespace exporter_colors_test
