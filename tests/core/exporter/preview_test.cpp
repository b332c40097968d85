/*
 * Compares the page picture drawn for a timetable sheet with three references: known paper sizes,
 * the PDF made from the same sheet, and the page picture itself for the letterhead strip. The
 * tests draw a small sheet built anew on each call, and vary the paper and the scale. Sizes are
 * checked before pixels, because the pixel loops index both pictures with one set of bounds.
 */
#include "core/exporter/preview.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "tests/core/exporter/pdf_support.hpp"
#include "tests/support/support.hpp"

namespace preview_test {

namespace sh = core::exporter::sheets;
namespace pdf = core::exporter::pdf_export;
namespace pv = core::exporter::preview;

sh::SheetRef sheet() {
  auto s = std::make_shared<sh::TimetableSheet>(sh::TimetableSheet{
      sh::SheetKind::GRADE, "5A", "5A", sh::School{"Escuela Las Palmas", "Antigua", "2027", "Marta Ruiz", std::nullopt},
      {"mon", "tue", "wed", "thu", "fri"},
      {{"P1", "1", "08:00", "08:45", false}, {"B", "", "08:45", "09:00", true}, {"P2", "2", "09:00", "09:45", false}}});
  s->cells.insert(sh::Slot{"mon", "P1"}, sh::Cell{1, {{"Maths", "Mat", "Ana", "", "#FF0000"}}});
  s->cells.insert(sh::Slot{"wed", "P2"}, sh::Cell{1, {{"Science", "Sci", "Bo", "Lab", "#1F77B4"}}});
  return s;
}

pdf::PdfOptions on(std::string paper) {
  pdf::PdfOptions o;
  o.paper = std::move(paper);
  return o;
}

TEST(Preview, SizesAndScales) {
  // Pages lie on their side, width first, in points: letter is 11 x 72 = 792 by 8.5 x 72 = 612.
  const auto [w, h] = pv::page_size(on("letter"));
  EXPECT_NEAR(w, 792.0, 1e-9);
  EXPECT_NEAR(h, 612.0, 1e-9);
  // A4 is 297 mm wide on its side: 297 / 25.4 x 72 = 841.89.
  EXPECT_NEAR(pv::page_size(on("a4")).first, 841.889763779, 1e-6);
  EXPECT_DOUBLE_EQ(pv::scale_to_fit(on("letter"), 792), 1.0);
  EXPECT_DOUBLE_EQ(pv::scale_to_fit(on("letter"), 0), 0.1);
  // 79 / 792 is 0.0997, just under the floor of 0.1; a width of 0 ends at the same floor.
  EXPECT_DOUBLE_EQ(pv::scale_to_fit(on("letter"), 79), 0.1);
  EXPECT_THROW(pv::page_size(on("tabloid")), std::out_of_range);

  // Fractions of a pixel round up: A4 is 595.28 points high and gives 596, and letter at 900 / 792
  // is 695.45 high and gives 696.
  const struct {
    std::string paper;
    double scale;
    int width, height;
  } cases[] = {{"letter", 1.0, 792, 612}, {"a4", 1.0, 842, 596}, {"letter", 900.0 / 792, 900, 696},
               {"legal", 0.5, 504, 306}, {"letter", 100.0 / 72, 1100, 850}};
  for (const auto& c : cases) {
    const auto page = pv::render_page(*sheet(), on(c.paper), c.scale);
    EXPECT_EQ(page.width, c.width) << c.paper << " " << c.scale;
    EXPECT_EQ(page.height, c.height) << c.paper << " " << c.scale;
  }
}

TEST(Preview, PageMatchesTheRasterisedPdf) {
  test_support::TempDir dir;
  for (const std::string paper : {"letter", "a4"}) {
    const auto o = on(paper);
    pdf::render({sheet()}, dir / (paper + ".pdf"), o);
    // At 72 dpi one pixel is one point, which matches the default scale of render_page.
    const auto reference = pdf_support::raster(dir / (paper + ".pdf"), 72);
    const auto page = pv::render_page(*sheet(), o);
    ASSERT_EQ(page.width, reference.width);
    ASSERT_EQ(page.height, reference.height);
    double total = 0;
    for (int y = 0; y < page.height; ++y)
      for (int x = 0; x < page.width; ++x) {
        const auto a = page.at(x, y);
        const auto b = reference.at_px(x, y);
        for (int k = 0; k < 3; ++k) total += std::abs(int(a[static_cast<std::size_t>(k)]) - b[static_cast<std::size_t>(k)]);
      }
    // The mean difference per colour channel must stay under 3 of 255, which leaves room for edges
    // smoothed differently.
    EXPECT_LT(total / (3.0 * page.width * page.height), 3.0) << paper;
    // The red lesson fill is there, where the PDF has it.
    EXPECT_EQ(page.at(150, 140), (core::image::Pixel{static_cast<std::uint8_t>(reference.at_px(150, 140)[0]),
                                                     static_cast<std::uint8_t>(reference.at_px(150, 140)[1]),
                                                     static_cast<std::uint8_t>(reference.at_px(150, 140)[2]), 255}));
  }
}

TEST(Preview, LetterheadJoinsTheTopAndBottomBands) {
  const auto o = on("letter");
  const auto page = pv::render_page(*sheet(), o);
  const auto head = pv::render_letterhead(*sheet(), o);
  ASSERT_EQ(head.width, 792);
  // 33 mm of a 215.9 mm page is 94 of 612 pixels and 35 mm is 99; with a grey gap of 6 that makes
  // 199. Row 100 of the strip is therefore page row 612 - 99 = 513.
  ASSERT_EQ(head.height, 199);
  for (int y = 0; y < 199; ++y) {
    for (int x = 0; x < 792; x += 7) {
      if (y < 94) ASSERT_EQ(head.at(x, y), page.at(x, y)) << x << "," << y;
      else if (y < 100) ASSERT_EQ(head.at(x, y), (core::image::Pixel{0xB0, 0xB0, 0xB0, 255})) << x << "," << y;
      else ASSERT_EQ(head.at(x, y), page.at(x, y - 100 + 513)) << x << "," << y;
    }
  }
  // The height depends on the page picture's height only; a small picture keeps a 2-pixel gap.
  auto other = sheet();
  auto busy = std::make_shared<sh::TimetableSheet>(*other);
  busy->pending = {{"Maths", 3}};
  EXPECT_EQ(pv::render_letterhead(*busy, o).height, 199);
  const auto small = pv::render_letterhead(*sheet(), o, 160.0 / 612);
  ASSERT_EQ(pv::render_page(*sheet(), o, 160.0 / 612).height, 160);
  // Here a millimetre is 0.741 pixels, so the strip is 24 + 2 + 26 = 52 high and row 24 is the
  // first of the gap.
  const double per_mm = 160.0 / 215.9;
  EXPECT_EQ(small.height, static_cast<int>(std::nearbyint(33 * per_mm) + 2 + std::nearbyint(35 * per_mm)));
  EXPECT_EQ(small.at(10, static_cast<int>(std::nearbyint(33 * per_mm))), (core::image::Pixel{0xB0, 0xB0, 0xB0, 255}));
}

}  // namespace preview_test
