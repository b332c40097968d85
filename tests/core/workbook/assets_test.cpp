/*
 * Checks the path a logo takes from a picture file to text in a workbook and back. The first group
 * feeds pictures to the preparing functions and inspects the size, colour type and pixels of the
 * PNG that comes out. The second group cuts such a PNG into numbered Base64 rows, disturbs those
 * rows and looks at what the reader makes of them. The reader answers with a pair, the picture if
 * there is one and a damage flag, so that no logo and a spoilt logo stay apart. The last test runs
 * the whole path through a real workbook that is saved and reopened.
 */
#include "core/workbook/assets.hpp"

#include <gtest/gtest.h>

#include "core/base/base64.hpp"
#include "core/base/digest.hpp"
#include "core/base/image.hpp"
#include "core/base/rng.hpp"
#include "core/school/excel_schema.hpp"
#include "core/workbook/template.hpp"
#include "tests/support/support.hpp"

namespace assets_test {

namespace assets = core::assets;
namespace image = core::image;
namespace xl = core::xlsx;
using assets::SheetRow;
using test_support::TempDir;

// Red grows with x and green with y, so neighbouring pixels differ and a resampled picture would
// not compare equal. The std::max keeps a side of one pixel from dividing by zero; with w = 300
// the last column gets 299 * 255 / 299 = 255.
image::Rgba gradient(int w, int h) {
  image::Rgba img(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      img.set(x, y, {static_cast<std::uint8_t>(x * 255 / std::max(1, w - 1)),
                     static_cast<std::uint8_t>(y * 255 / std::max(1, h - 1)), 128, 255});
  return img;
}

// The colour type of a PNG's header: 2 for RGB, 6 for RGBA.
int colour_type(const std::string& png) { return static_cast<unsigned char>(png.at(25)); }

TEST(Logo, IsBroughtWithinTheLargestSide) {
  struct Case {
    int w, h, want_w, want_h;
  };
  const Case cases[] = {
      {1024, 681, 512, 340},  // 340.5 goes to the even size
      {4000, 1, 512, 1},      // a side never rounds down to nothing
      {681, 1024, 340, 512},
      {300, 200, 300, 200},
  };
  // The longer side is brought to 512 and the other follows in proportion: 4000x1 would give a
  // height of 0.128, which is held at 1, while 300x200 is never enlarged.
  for (const auto& c : cases) {
    const assets::Logo logo = assets::prepare_logo_bytes(image::encode_png(image::Rgba(c.w, c.h, {40, 90, 200, 255}), false));
    EXPECT_EQ(logo.width, c.want_w) << c.w << "x" << c.h;
    EXPECT_EQ(logo.height, c.want_h) << c.w << "x" << c.h;
    // The flag speaks of the encoded text being too long, so bringing 1024 pixels down to 512 does
    // not set it.
    EXPECT_FALSE(logo.reduced_for_size);
    EXPECT_EQ(logo.encoded_size(), core::base64::encode(logo.png).size());
    const image::Rgba back = image::decode(logo.png);
    EXPECT_EQ(std::pair(back.width, back.height), std::pair(c.want_w, c.want_h));
    EXPECT_EQ(colour_type(logo.png), 2);  // an opaque picture is stored as RGB
  }
  // A picture that already fits is encoded again, not resampled.
  const image::Rgba small = gradient(300, 200);
  // PNG is lossless, so equal pixels show that nothing was resampled. The false asks the encoder
  // for a picture without alpha.
  EXPECT_EQ(image::decode(assets::prepare_logo_bytes(image::encode_png(small, false)).png), small);
  // An alpha channel is kept, even when every pixel is opaque.
  EXPECT_EQ(colour_type(assets::prepare_logo_bytes(image::encode_png(small)).png), 6);
}

TEST(Logo, UnreadablePicturesGiveOneError) {
  TempDir dir;
  test_support::write_file(dir / "notes.png", "just some text");
  // A PNG header that claims 100000 x 100000 pixels: refused before anything is decoded.
  std::string huge("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\x01\x86\xa0\0\x01\x86\xa0\x08\x06\0\0\0\0\0\0\0", 33);
  // The 33 bytes are the signature (8), the chunk length (4), its type (4), the header data (13)
  // and the checksum (4). The length is passed to the string because the literal holds zero bytes
  // and would otherwise end at the first one. Decoded to four bytes a pixel, the claimed size
  // would need 40 GB.
  test_support::write_file(dir / "huge.png", huge);
  for (const std::string name : {"missing.png", "notes.png", "huge.png"}) {
    try {
      assets::prepare_logo(dir / name);
      // This is reached only when nothing was thrown. The failure is not fatal, so the remaining
      // names are still tried.
      ADD_FAILURE() << name << " was read";
    } catch (const assets::AssetError& e) {
      EXPECT_EQ(e.message_key, "assets.not_an_image");
      EXPECT_STREQ(e.what(), "assets.not_an_image");
      // The lookup result is dereferenced on the next line, so a missing parameter has to end the
      // test here.
      ASSERT_TRUE(e.params.find("detail")) << name;
      EXPECT_FALSE(e.params.find("detail")->as_text().empty()) << name;
    }
  }
  EXPECT_THROW(assets::prepare_logo_bytes(""), assets::AssetError);
}

TEST(Logo, KeepsTransparencyOnlyWherePicturesHaveIt) {
  TempDir dir;
  // Pillow writes the samples into the folder passed as the first argument. Each picture is 20x10
  // with vertical stripes 5 pixels wide, the colour being picked by x // 5, so x = 2 lies in the
  // first colour and x = 7 in the second.
  const auto made = test_support::run_python(R"PY(
import sys, os
from PIL import Image
d = sys.argv[1]
def grid(mode, colours):
    im = Image.new(mode, (20, 10))
    for y in range(10):
        for x in range(20):
            im.putpixel((x, y), colours[(x // 5) % len(colours)])
    return im
rgb = grid("RGB", [(255, 0, 0), (0, 128, 255), (20, 200, 20), (250, 250, 250)])
rgb.save(os.path.join(d, "rgb.png"))
rgb.save(os.path.join(d, "trns.png"), transparency=(255, 0, 0))
rgb.save(os.path.join(d, "photo.jpg"), quality=95)
rgb.save(os.path.join(d, "rgb.bmp"))
grid("L", [0, 90, 180, 255]).save(os.path.join(d, "grey.png"))
grid("L", [0, 90, 180, 255]).save(os.path.join(d, "greytrns.png"), transparency=0)
grid("LA", [(0, 255), (90, 128)]).save(os.path.join(d, "la.png"))
pal = rgb.convert("P")
pal.save(os.path.join(d, "pal.png"))
pal.save(os.path.join(d, "pal.gif"))
pal.save(os.path.join(d, "pal.bmp"))
rgb.convert("RGBA").save(os.path.join(d, "rgba.png"))
)PY",
                                             {dir.path().string()});
  // The cases below read the files the script wrote, so a failed script ends the test here and
  // shows its error output.
  ASSERT_EQ(made.status, 0) << made.err;
  // (file, stored with alpha)
  const std::pair<const char*, bool> cases[] = {
      {"rgb.png", false}, {"photo.jpg", false}, {"rgb.bmp", false},  {"grey.png", false}, {"trns.png", true},
      {"greytrns.png", true}, {"la.png", true},  {"pal.png", true},  {"pal.gif", true},   {"pal.bmp", true},
      {"rgba.png", true},
  };
  // Palette pictures are stored with alpha although these declare no transparent entry, while
  // plain grey ones become RGB. A declared transparent colour is enough to give a grey or RGB
  // picture an alpha channel.
  for (const auto& [file, alpha] : cases) {
    const assets::Logo logo = assets::prepare_logo(dir / file);
    EXPECT_EQ(colour_type(logo.png), alpha ? 6 : 2) << file;
    EXPECT_EQ(std::pair(logo.width, logo.height), std::pair(20, 10)) << file;
  }
  // The declared transparent colour comes out transparent; the others stay opaque.
  const image::Rgba trns = image::decode(assets::prepare_logo(dir / "trns.png").png);
  // Pixel (2, 2) is in the red stripe, the colour trns.png declares transparent, and (7, 2) is in
  // the blue one next to it.
  EXPECT_EQ(trns.at(2, 2)[3], 0);
  EXPECT_EQ(trns.at(7, 2), (image::Pixel{0, 128, 255, 255}));
  // Grey level 0 is the declared transparent one and fills the first stripe, where (1, 1) lies.
  EXPECT_EQ(image::decode(assets::prepare_logo(dir / "greytrns.png").png).at(1, 1)[3], 0);
}

// A noisy picture whose PNG is far over the limit at 512 pixels.
TEST(LogoSlow, ShrinksInStepsUntilItsTextFits) {
  // A fixed seed gives the same noise on each run. Noise hardly compresses, so the PNG stays near
  // its raw 512 * 384 * 3 = 589824 bytes, about 786000 characters as Base64.
  core::Rng rng(7);
  image::Rgba noise(512, 384);
  for (auto& byte : noise.pixels) byte = static_cast<std::uint8_t>(rng.below(256));
  // Every fourth byte is alpha; setting it to 255 keeps the noise in the colours.
  for (std::size_t i = 3; i < noise.pixels.size(); i += 4) noise.pixels[i] = 255;
  const assets::Logo logo = assets::prepare_logo_bytes(image::encode_png(noise, false));
  EXPECT_TRUE(logo.reduced_for_size);
  EXPECT_LE(logo.encoded_size(), assets::MAX_ENCODED);
  // The sides tried from 512: 435, 369, 313, 266, ...; the first that fits is kept.
  const std::vector<int> steps = {435, 369, 313, 266, 226, 192, 163, 138, 117, 99, 84, 71, 64};
  // Each side is 85 percent of the one before, cut to a whole number, and the last is held at 64:
  // 435 * 0.85 = 369.75 gives 369, and 71 * 0.85 = 60.35 gives 64.
  EXPECT_NE(std::find(steps.begin(), steps.end(), logo.width), steps.end()) << logo.width;
  // Finds the size tried just before the kept one; before 435 that is the full 512.
  const int larger = logo.width == 435 ? 512 : steps[std::find(steps.begin(), steps.end(), logo.width) - steps.begin() - 1];
  const int h = static_cast<int>(std::nearbyint(384.0 * larger / 512));
  // The next larger size must still be too long, which proves that the shrinking stopped at the
  // first fit. If 369 was kept, the noise is resized to 435 x 326 (384 * 435 / 512 = 326.25) and
  // measured. Sizes are taken from the original picture, not from the previous step.
  EXPECT_GT(core::base64::encoded_length(image::encode_png(image::resize_lanczos(noise, larger, h), false).size()),
            assets::MAX_ENCODED);
}

// The bytes are a pattern and no real PNG, which is enough because cutting and joining rows does
// not decode the picture. The last field is set to true so that a test can see whether it survives
// the rows.
assets::Logo sample_logo(std::size_t png_bytes) {
  std::string png(png_bytes, '\0');
  for (std::size_t i = 0; i < png.size(); ++i) png[i] = static_cast<char>(i * 7 % 251);
  return {png, 512, 340, true};
}

TEST(LogoRows, CutTheTextIntoChunksAfterAHeader) {
  const assets::Logo logo = sample_logo(52500);  // 70000 characters of Base64
  const auto rows = assets::to_rows("logo", logo);
  ASSERT_EQ(rows.size(), 4u);
  // The header holds the media type, the size, the number of chunks without the header itself, and
  // a digest of the PNG bytes rather than of their Base64 text.
  EXPECT_EQ(rows[0].data, "image/png;512x340;3;sha256:" + core::digest::sha256_hex(logo.png));
  std::string text;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].asset, "logo");
    EXPECT_EQ(rows[i].part, static_cast<std::int64_t>(i));
    if (i > 0) text += rows[i].data;
  }
  EXPECT_EQ(rows[1].data.size(), 30000u);
  EXPECT_EQ(rows[2].data.size(), 30000u);
  EXPECT_EQ(rows[3].data.size(), 10000u);
  EXPECT_EQ(core::base64::decode(text), logo.png);
}

// Turns the rows to be written into the cell values the reader takes, with the part number as an
// integer cell.
std::vector<SheetRow> sheet_rows(const core::workbook_fixes::AssetRows& rows) {
  std::vector<SheetRow> out;
  for (const auto& r : rows) out.push_back({xl::Value{r.asset}, xl::Value{r.part}, xl::Value{r.data}});
  return out;
}

TEST(LogoRows, ReadBackInAnyOrderAmongOtherAssets) {
  const assets::Logo logo = sample_logo(50000);
  std::vector<SheetRow> rows = sheet_rows(assets::to_rows("logo", logo));
  const auto [read, damaged] = assets::from_rows("logo", rows);
  ASSERT_TRUE(read);
  EXPECT_FALSE(damaged);
  // The header has no place for the reduced flag, so a logo made with true reads back with false.
  EXPECT_EQ(*read, (assets::Logo{logo.png, 512, 340, false}));

  std::vector<SheetRow> mixed;
  mixed.push_back({xl::Value{"seal"}, xl::Value{std::int64_t{0}}, xl::Value{"other"}});
  // 50000 bytes make 66668 characters, hence three chunks and a header. Walking backwards puts
  // part 3 at mixed[1], part 2 at [3], part 1 at [5] and the header at [7].
  for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
    mixed.push_back(*it);
    mixed.push_back({xl::Value{"Logo"}, xl::Value{"x"}, xl::Value{}});  // another asset: letter case counts
  }
  mixed[1].asset = xl::Value{" logo "};
  ASSERT_EQ(mixed.size(), 9u);         // parts 3, 2, 1 and 0, each followed by another asset's row
  mixed[3].part = xl::Value{" +2 "};   // part numbers as text,
  mixed[5].part = xl::Value{1.9};      // as decimal numbers (cut toward zero),
  mixed[7].part = xl::Value{false};    // as flags
  // The header announces three chunks, so a part 9 is passed over and is no damage.
  mixed.push_back({xl::Value{"logo"}, xl::Value{std::int64_t{9}}, xl::Value{"beyond the count"}});
  EXPECT_EQ(assets::from_rows("logo", mixed).first, read);
  EXPECT_EQ(assets::from_rows("logo", mixed).second, false);

  // No rows for the asked asset means no logo, which is not damage.
  EXPECT_EQ(assets::from_rows("logo", {}), (std::pair<std::optional<assets::Logo>, bool>{std::nullopt, false}));
  EXPECT_EQ(assets::from_rows("seal", rows).second, false);
}

TEST(LogoRows, DefectsReadAsDamage) {
  const assets::Logo logo = sample_logo(70000);
  const std::vector<SheetRow> good = sheet_rows(assets::to_rows("logo", logo));
  const std::string header = std::get<std::string>(good[0].data);
  // Changes one row of a fresh copy, so each case has a single defect. The logo of 70000 bytes
  // gives rows 0 to 4.
  const auto with = [&](std::size_t row, auto change) {
    std::vector<SheetRow> rows = good;
    change(rows[row]);
    return rows;
  };
  const auto header_of = [&](std::string h) { return with(0, [h](SheetRow& r) { r.data = xl::Value{h}; }); };
  struct Case {
    const char* name;
    std::vector<SheetRow> rows;
  };
  std::string changed = std::get<std::string>(good[2].data);
  // The new letter is still valid Base64 and the length stays the same, so it is the digest that
  // reveals the change.
  changed[10] = changed[10] == 'A' ? 'B' : 'A';
  // The header cases cut at fixed offsets: "image/png" is 9 characters, "image/png;512x340" is 17,
  // and with ";4" for the chunk count it is 19.
  const Case cases[] = {
      {"a missing chunk", std::vector<SheetRow>{good[0], good[1], good[3], good[4]}},
      {"no header", std::vector<SheetRow>{good.begin() + 1, good.end()}},
      {"a line break in a chunk",
       with(1, [](SheetRow& r) { r.data = xl::Value{std::get<std::string>(r.data).insert(4, "\n")}; })},
      {"changed characters", with(2, [&](SheetRow& r) { r.data = xl::Value{changed}; })},
      {"three header fields", header_of(header.substr(header.find(';') + 1))},
      {"another media type", header_of("image/jpeg" + header.substr(9))},
      {"an upper-case X", header_of("image/png;512X340" + header.substr(17))},
      {"a count that is no number", header_of("image/png;512x340;three" + header.substr(19))},
      {"an empty part cell", with(3, [](SheetRow& r) { r.part = xl::Value{}; })},
      {"a part that is no number", with(3, [](SheetRow& r) { r.part = xl::Value{"third"}; })},
  };
  for (const auto& c : cases)
    EXPECT_EQ(assets::from_rows("logo", c.rows), (std::pair<std::optional<assets::Logo>, bool>{std::nullopt, true}))
        << c.name;
}

TEST(LogoRows, ReadFromTheAssetsSheetOfAWorkbook) {
  auto wb = xl::Workbook::create();
  // A workbook without the sheet and one with an empty sheet both count as having no logo.
  EXPECT_EQ(assets::read_assets(*wb), (std::pair<std::optional<std::string>, bool>{std::nullopt, false}));
  core::workbook_template::ensure_assets_sheet(*wb);
  EXPECT_EQ(assets::read_assets(*wb), (std::pair<std::optional<std::string>, bool>{std::nullopt, false}));
  const assets::Logo logo = assets::prepare_logo_bytes(image::encode_png(gradient(40, 30)));
  core::workbook_fixes::apply_edits(
      *wb, {{std::string(core::workbook_fixes::SET_ASSET), "logo", 0, 0, assets::to_rows(assets::LOGO, logo)}}, "en",
      core::excel_aliases::load_aliases());
  auto again = xl::Workbook::open_bytes(wb->save_to_bytes());
  EXPECT_EQ(assets::read_assets(*again), (std::pair<std::optional<std::string>, bool>{logo.png, false}));
  // Row 2, column 3 holds the header's data. The size and the count of one chunk still match, so
  // the false digest is what makes it damage.
  again->find_sheet(core::excel_schema::ASSETS_SHEET)->set_value(2, 3, xl::Value{"image/png;40x30;1;sha256:0"});
  EXPECT_EQ(assets::read_assets(*again), (std::pair<std::optional<std::string>, bool>{std::nullopt, true}));
}

}  // namespace assets_test
