// Icons, drawn images and the mascot pictures, with their caches.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/base/logging.hpp"
#include "core/i18n/app_paths.hpp"
#include "tests/support/support.hpp"
#include "tests/ui/gui_test.hpp"
#include "ui/look/icons.hpp"
#include "ui/look/tavi.hpp"
#include "ui/look/theme.hpp"

namespace icons_test {

using gui_test::GuiTest;
using core::image::Rgba;
namespace fs = std::filesystem;

// A picture placed in the program's resource folder for one test, removed afterwards (the folder
// being a copy of the test's own, see Resources).
class ResourceFile {
 public:
  // The old bytes are read before the new ones are written, since the destructor needs them to put
  // the file back.
  ResourceFile(const std::string& relative, const std::string& bytes) : path_(core::app_paths::resource_path(relative)) {
    fs::create_directories(path_.parent_path());
    if (fs::exists(path_)) saved_ = test_support::read_file(path_);
    test_support::write_file(path_, bytes);
  }
  // Puts back what stood at the path: the saved bytes where there was a file, otherwise nothing.
  // Locals are destroyed in reverse order, so two objects on one path would still unwind to the
  // first state.
  ~ResourceFile() {
    if (saved_) test_support::write_file(path_, *saved_);
    else fs::remove(path_);
  }

 private:
  fs::path path_;
  // Empty when no file stood at the path, which differs from a file of no bytes: that one is
  // written back, not removed.
  std::optional<std::string> saved_;
};

// The icons and the mascot's pictures copied into a folder of the test's own, where the program
// reads its resources while the test runs.
class Resources : public GuiTest {
 protected:
  // As a member of the fixture it is built before the test body and destroyed after it, so a
  // ResourceFile local to the body is undone while the copy still stands.
  test_support::ResourceCopy resources{{"assets/icons", "assets/tavi"}};
};

// Pixels are four bytes with the alpha last, so the walk starts at byte 3. An alpha above 0 is
// enough: the soft edge of a shape counts too.
int opaque_pixels(const Rgba& img) {
  int n = 0;
  for (std::size_t i = 3; i < img.pixels.size(); i += 4) n += img.pixels[i] > 0;
  return n;
}

TEST_F(GuiTest, IconsAreTintedMasksCachedPerNameSizeAndColour) {
  // Starts from an empty cache, so the pictures compared below are made by this test's own
  // requests.
  ui::icons::reset_cache();
  ui::tk::Photo a = ui::icons::icon("check");
  EXPECT_EQ(a, ui::icons::icon("check", 18, ""));  // empty colour: the text token
  EXPECT_EQ(a, ui::icons::icon("check", 18, ui::theme::TOKENS.text));
  EXPECT_NE(a, ui::icons::icon("check", 18, "#e6e8eb"));  // colours are keys as written
  EXPECT_NE(a, ui::icons::icon("check", 20));
  EXPECT_EQ(a.width(), 18);
  Rgba pixels = a.read();
  EXPECT_GT(opaque_pixels(pixels), 10);
  // Only pixels with some alpha are checked, as the tint has no meaning on clear ones. 0xE6 is the
  // red channel of the text colour.
  for (std::size_t i = 0; i < pixels.pixels.size(); i += 4)
    if (pixels.pixels[i + 3]) {
      ASSERT_EQ(pixels.pixels[i], 0xE6);
    }
  ui::icons::reset_cache();
  // The old picture is still held in `a`, so this compares it with a newly made one.
  EXPECT_NE(a, ui::icons::icon("check"));
}

TEST_F(Resources, PlainIconsAreStretchedAndMissingOrDamagedOnesGiveThePlaceholder) {
  // A 32 × 16 picture whose left half is opaque, asked at 16: stretched to a square.
  Rgba wide(32, 16);
  // Only alpha matters in a mask: the pixels are black here and come out red below. Of 32 columns
  // 16 are opaque, so after the stretch to 16 the left 8 are, which is why columns 2 and 14 are
  // looked at.
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) wide.set(x, y, {0, 0, 0, 255});
  ResourceFile file("assets/icons/zz-test-wide.png", core::image::encode_png(wide));
  // The PNG signature is intact and what follows is not a picture, so the failure comes from
  // decoding and not from a missing file.
  ResourceFile damaged("assets/icons/zz-test-damaged.png", "\x89PNG\r\n\x1a\nnot really");
  Rgba r = ui::icons::render("zz-test-wide", 16, "#FF0000");
  ASSERT_EQ(r.width, 16);
  ASSERT_EQ(r.height, 16);
  EXPECT_EQ(r.at(2, 8), (core::image::Pixel{255, 0, 0, 255}));
  EXPECT_EQ(r.at(14, 8)[3], 0);

  Rgba placeholder = ui::icons::placeholder(18, "#FF0000");
  EXPECT_EQ(ui::icons::render("zz-test-missing", 18, "#FF0000"), placeholder);
  EXPECT_EQ(ui::icons::render("zz-test-damaged", 18, "#FF0000"), placeholder);
  EXPECT_GT(opaque_pixels(placeholder), 50);
  EXPECT_EQ(placeholder.at(9, 9)[3], 255);  // the centred dot
  EXPECT_EQ(placeholder.at(0, 0)[3], 0);    // the inset corner
  // The placeholder stands in for a bad picture only. A colour that cannot be read still throws,
  // even when the file is missing as well.
  EXPECT_THROW(ui::icons::render("zz-test-missing", 18, "red"), std::invalid_argument);
  ui::tk::Photo missing = ui::icons::icon("zz-test-missing");
  // The placeholder is cached as any icon is, so a second request for a missing name gives the
  // same picture.
  EXPECT_EQ(missing, ui::icons::icon("zz-test-missing"));
}

TEST_F(Resources, ScaledVariantsComeFirst) {
  Rgba exact(18, 18, {0, 0, 0, 255});
  // The plain file is fully clear and the variant fully opaque, so the count of opaque pixels
  // tells which one was used: 324 at size 18, and 0 at size 20, which has no variant and falls
  // back to the plain file.
  ResourceFile plain("assets/icons/zz-test-variant.png", core::image::encode_png(Rgba(24, 24)));
  ResourceFile variant("assets/icons/zz-test-variant@18.png", core::image::encode_png(exact));
  EXPECT_EQ(opaque_pixels(ui::icons::render("zz-test-variant", 18, "#00FF00")), 18 * 18);
  EXPECT_EQ(opaque_pixels(ui::icons::render("zz-test-variant", 20, "#00FF00")), 0);
}

TEST_F(GuiTest, SwatchesBarsAndAvatars) {
  EXPECT_EQ(ui::icons::swatch("#123456").read(), Rgba(20, 20, {0x12, 0x34, 0x56, 255}));
  struct Case {
    double fraction;
    int filled;
  };
  // The filled length is the fraction of 64 pixels, halves rounded to even: 1/128 is 0.5 and gives
  // 0, 3/128 is 1.5 and gives 2. Fractions outside 0 to 1 are clamped.
  for (auto c : {Case{0.5, 32}, Case{1.0 / 128, 0}, Case{3.0 / 128, 2}, Case{-0.2, 0}, Case{1.7, 64}}) {
    Rgba bar = ui::icons::bar(c.fraction, "#FF0000", "#000000").read();
    ASSERT_EQ(bar.width, 64);
    int red = 0;
    for (int x = 0; x < 64; ++x) red += bar.at(x, 5)[0] == 255;
    EXPECT_EQ(red, c.filled) << c.fraction;
  }
  // The outline is drawn over the bar's edge pixels, also where the bar is filled; column 10 of
  // row 5 lies inside it and within the 32 filled columns, so it stays red.
  Rgba outlined = ui::icons::bar(0.5, "#FF0000", "#000000", 64, 10, "#00FF00").read();
  EXPECT_EQ(outlined.at(0, 5), (core::image::Pixel{0, 255, 0, 255}));
  EXPECT_EQ(outlined.at(10, 0), (core::image::Pixel{0, 255, 0, 255}));
  EXPECT_EQ(outlined.at(10, 5), (core::image::Pixel{255, 0, 0, 255}));
  EXPECT_NE(ui::icons::bar(0.5, "#FF0000", "#000000", 64, 10, std::string()),
            ui::icons::bar(0.5, "#FF0000", "#000000"));  // "" and none are separate entries
  EXPECT_EQ(ui::icons::bar(0.5, "#FF0000", "#000000", 64, 10, std::string()).read().at(0, 0), (core::image::Pixel{255, 0, 0, 255}));

  // Three characters get a smaller size than two, so that they fit the same disc; no text is sized
  // as two characters are.
  EXPECT_EQ(ui::icons::avatar_font_size(88, "AB"), 39);
  EXPECT_EQ(ui::icons::avatar_font_size(88, "ABC"), 30);
  EXPECT_EQ(ui::icons::avatar_font_size(88, ""), 39);
  EXPECT_EQ(ui::icons::avatar_font_size(88, "ÑÁ"), 39);  // characters, not bytes
  // In proportion to 30 at 88 this would be about 5, so the result of 8 shows a lower limit on the
  // size.
  EXPECT_EQ(ui::icons::avatar_font_size(16, "ABC"), 8);
  Rgba disc = ui::icons::avatar("#1E88E5", "").read();
  Rgba initials = ui::icons::avatar("#1E88E5", "AB").read();
  EXPECT_EQ(disc.at(11, 11), (core::image::Pixel{30, 136, 229, 255}));
  EXPECT_EQ(disc.at(0, 0)[3], 0);
  EXPECT_NE(disc, initials);  // the letters are drawn, in black on this blue
  int dark = 0;
  for (std::size_t i = 0; i < initials.pixels.size(); i += 4) dark += initials.pixels[i + 3] == 255 && initials.pixels[i] < 60;
  EXPECT_GT(dark, 5);
}

// The order of the steps shows in the widths: crop to the visible figure, keep the upper share of
// its rows, then scale to the asked height with the proportions kept. The figure here is 300 × 500
// inside a 400 × 700 picture.
TEST(Tavi, FittingCropsToTheFigureAndScalesToTheHeight) {
  Rgba pic(400, 700);
  for (int y = 100; y < 600; ++y)
    for (int x = 50; x < 350; ++x) pic.set(x, y, {200, 10, 10, 255});
  auto whole = ui::tavi::fit(pic, 56, 1.0);
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->width, 34);  // 300 × 56 / 500 = 33.6
  EXPECT_EQ(whole->height, 56);
  auto top = ui::tavi::fit(pic, 56, ui::tavi::TOP);
  ASSERT_TRUE(top);
  EXPECT_EQ(top->width, 56);  // the upper 300 rows
  // 0.0001 of 500 rows is less than one row. With one row kept, the 300 × 1 strip scaled to a
  // height of 10 is 3000 wide.
  auto sliver = ui::tavi::fit(pic, 10, 0.0001);
  ASSERT_TRUE(sliver);  // at least one row is kept
  EXPECT_EQ(sliver->width, 3000);
  // Margins never count.
  Rgba framed(500, 800);
  // The same 300 × 500 figure in another place of a larger picture, so the result must equal the
  // earlier one pixel for pixel.
  for (int y = 0; y < 500; ++y)
    for (int x = 0; x < 300; ++x) framed.set(x + 120, y + 250, {200, 10, 10, 255});
  EXPECT_EQ(ui::tavi::fit(framed, 56, 1.0), whole);
  // A fully clear picture has no figure to crop to, so there is no result.
  EXPECT_FALSE(ui::tavi::fit(Rgba(10, 10), 56, 1.0));
}

TEST_F(Resources, TaviPicturesAreCachedIncludingFailures) {
  ui::tavi::reset_cache();
  for (std::string_view pose : ui::tavi::POSES) {
    auto photo = ui::tavi::image(pose, 120);
    ASSERT_TRUE(photo) << pose;
    EXPECT_EQ(photo->height(), 120);
    EXPECT_EQ(photo, ui::tavi::image(pose, 120));
    EXPECT_NE(photo, ui::tavi::image(pose, 120, ui::tavi::TOP));
  }
  EXPECT_FALSE(ui::tavi::image("../icons/check", 50));  // only the pose words make paths

  core::logging::Capture log;
  {
    ResourceFile damaged("assets/tavi/tavi_excel.png", "damaged");
    // The loop above has cached the good pictures. Without this reset the damaged file would not
    // be read at all.
    ui::tavi::reset_cache();
    EXPECT_FALSE(ui::tavi::image(ui::tavi::EXCEL, 80));
    EXPECT_FALSE(ui::tavi::image(ui::tavi::EXCEL, 80));
    // Two requests and one message: the second answer came from the cached failure, without
    // another read.
    EXPECT_EQ(log.count("Could not read", "ui.tavi"), 1);
    // This file decodes well but shows nothing, so the failure comes from the fitting and not from
    // the reading.
    ResourceFile transparent("assets/tavi/tavi_pensando.png", core::image::encode_png(Rgba(30, 30)));
    EXPECT_FALSE(ui::tavi::image(ui::tavi::THINKING, 80));
  }
  EXPECT_FALSE(ui::tavi::image(ui::tavi::EXCEL, 80));  // still cached
  // The good file has been back since the end of the block, but only a reset makes the program
  // read it again.
  ui::tavi::reset_cache();
  EXPECT_TRUE(ui::tavi::image(ui::tavi::EXCEL, 80));
}

}  // namespace icons_test
