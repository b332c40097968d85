// The pictures of lesson chips, hatches and the pin lock, and the fitting of a chip's second line.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/base/text.hpp"
#include "ui/look/colors.hpp"
#include "ui/look/palette.hpp"
#include "ui/matrix/subject_badge_logic.hpp"

// A named namespace: the batched build joins test files whose helpers would meet.
namespace subject_badge_logic_test {

using namespace ui::matrix::subject_badge;
using core::image::Pixel;
using core::image::Rgba;
using ui::palette::TOKENS;

Pixel rgb(std::string_view color) {
  const auto c = ui::colors::hex_to_rgb(color);
  return {static_cast<std::uint8_t>(c[0]), static_cast<std::uint8_t>(c[1]), static_cast<std::uint8_t>(c[2]), 255};
}

int sum(Pixel p) { return p[0] + p[1] + p[2]; }

// Within a few levels per channel: the Lanczos filter's lobes move edge pixels a little.
bool near(Pixel a, Pixel b, int levels) {
  for (int c = 0; c < 4; ++c)
    if (std::abs(a[static_cast<std::size_t>(c)] - b[static_cast<std::size_t>(c)]) > levels) return false;
  return true;
}

bool opaque(const Rgba& image) {
  for (std::size_t i = 3; i < image.pixels.size(); i += 4)
    if (image.pixels[i] != 255) return false;
  return true;
}

void keep(const Rgba& image, const std::string& name) {
  const auto dir = std::filesystem::path(PELANTRO_BINARY_DIR) / "test-artifacts";
  std::filesystem::create_directories(dir);
  core::image::write_png(dir / name, image);
}

TEST(SubjectBadgeImages, ChipsAreOpaqueOverTheSurfaceWithRoundCornersAndASeam) {
  const Rgba plain = flatten(render_badge(76, 44, "#1E88E5", 6), TOKENS.surface);
  const Rgba split = flatten(render_badge(76, 44, "#1E88E5", 6, std::string("#F59E0B")), TOKENS.surface);
  keep(plain, "subject_badge_chip.png");
  keep(split, "subject_badge_split.png");
  ASSERT_EQ(plain.width, 76);
  ASSERT_EQ(plain.height, 44);
  EXPECT_TRUE(opaque(plain));
  EXPECT_TRUE(opaque(split));
  EXPECT_TRUE(near(plain.at(0, 0), rgb(TOKENS.surface), 3));
  EXPECT_TRUE(near(plain.at(75, 43), rgb(TOKENS.surface), 3));
  EXPECT_EQ(plain.at(38, 22), rgb("#1E88E5"));
  EXPECT_EQ(plain.at(2, 22), rgb("#1E88E5"));  // the straight edge is not rounded
  // The upper-left half keeps the chip colour, the lower-right takes the split colour, and the
  // seam on the rising diagonal is darker than both.
  EXPECT_EQ(split.at(15, 10), rgb("#1E88E5"));
  EXPECT_EQ(split.at(60, 34), rgb("#F59E0B"));
  const Pixel seam = split.at(38, 22);
  EXPECT_LT(sum(seam), sum(rgb("#1E88E5")));
  EXPECT_LT(sum(seam), sum(rgb("#F59E0B")));
  // Without a split colour the chip has one colour and no seam.
  EXPECT_EQ(flatten(render_badge(76, 44, "#1E88E5", 6, std::string()), TOKENS.surface), plain);
}

TEST(SubjectBadgeImages, HatchStripesAndLock) {
  const std::string line = ui::colors::blend(TOKENS.surface_alt, TOKENS.text_muted, 0.45);
  const Rgba hatch = flatten(render_hatch(40, 48, TOKENS.surface_alt, line, 7), TOKENS.surface_alt);
  keep(hatch, "subject_badge_hatch.png");
  EXPECT_TRUE(opaque(hatch));
  // Along a row, stripes in the line colour every 7 pixels over the background.
  std::vector<int> stripes;
  int background = 0;
  for (int x = 0; x < 40; ++x) {
    if (near(hatch.at(x, 20), rgb(line), 5)) stripes.push_back(x);
    background += near(hatch.at(x, 20), rgb(TOKENS.surface_alt), 5);
  }
  ASSERT_GE(stripes.size(), 5u);
  for (std::size_t i = 1; i < stripes.size(); ++i) EXPECT_EQ(stripes[i] - stripes[i - 1], 7);
  EXPECT_GT(background, 20);
  // A spacing below 2 counts as 2.
  EXPECT_EQ(render_hatch(12, 12, "#000000", "#ffffff", 0), render_hatch(12, 12, "#000000", "#ffffff", 2));

  const Rgba lock = render_lock(14, "#FFFFFF", ui::colors::blend(TOKENS.bg, "#FFFFFF", 0.08));
  keep(lock, "subject_badge_lock.png");
  ASSERT_EQ(lock.width, 14);
  for (auto [x, y] : {std::pair{0, 0}, std::pair{13, 0}, std::pair{0, 13}, std::pair{13, 13}})
    EXPECT_EQ(lock.at(x, y)[3], 0) << x << "," << y;
  EXPECT_EQ(lock.at(7, 8)[3], 255);
  EXPECT_GT(sum(lock.at(7, 8)), 600);  // the white body
}

TEST(SubjectBadgeFit, SecondLines) {
  const Measure per_code_point = [](std::string_view s) { return static_cast<int>(core::text::length(s)); };
  int asked = 0;
  const auto ellipsis = [&asked] {
    ++asked;
    return std::string("…");
  };
  struct Case {
    const char* text;
    const char* shorter;
    int room;
    const char* expected;
  };
  const Case cases[] = {
      {"Mathematics", "Math", 11, "Mathematics"},
      {"Mathematics", "Math", 4, "Math"},
      {"Mathematics", "Math", 3, "Ma…"},
      {"Mathematics", "", 5, "Math…"},
      {"Mathematics", "Math", 1, "M"},  // never a lone ellipsis: the first letter alone
      {"Mathematics", "Math", 0, ""},
      {"Äöü", "", 2, "Ä…"},
      {"", "", 5, ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(fit(c.text, c.shorter, c.room, per_code_point, ellipsis), c.expected) << c.text << " " << c.room;
  asked = 0;
  EXPECT_EQ(fit("Ana", "A", 3, per_code_point, ellipsis), "Ana");
  EXPECT_EQ(asked, 0);  // fetched only when both candidates fail
}

TEST(SubjectBadgeFit, SplitHalvesWithoutTheirGroupTag) {
  const std::pair<const char*, const char*> cases[] = {
      {"Ing(A)", "Ing"}, {"Cso(G)", "Cso"}, {"Ing", "Ing"}, {"(A)", "(A)"}, {"Ing(A", "Ing(A"}, {"", ""},
      {"Año(B)", "Año"}, {"Mat(1)(B)", "Mat(1)"},
  };
  for (const auto& [text, code] : cases) EXPECT_EQ(without_group_tag(text), code) << text;
}

TEST(SubjectBadgeFit, ChipColours) {
  const std::string neutral = TOKENS.neutral();
  struct Case {
    std::optional<std::string> color, split_text, split_color;
    BadgeLook look;
  };
  const Case cases[] = {
      {"#112233", std::nullopt, std::nullopt, {"#112233", std::nullopt, false}},
      {std::nullopt, std::nullopt, std::nullopt, {neutral, std::nullopt, false}},
      {"", std::nullopt, std::nullopt, {neutral, std::nullopt, false}},
      {"red", std::nullopt, std::nullopt, {neutral, std::nullopt, false}},
      {"#112233", "", std::nullopt, {"#112233", "#112233", true}},
      {"#112233", "ING", "#445566", {"#112233", "#445566", true}},
      {"#112233", std::nullopt, "#445566", {"#112233", std::nullopt, false}},
  };
  for (const auto& c : cases) EXPECT_EQ(badge_look(c.color, c.split_text, c.split_color), c.look) << c.color.value_or("-");
}

}  // namespace subject_badge_logic_test
