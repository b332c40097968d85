/*
 * Checks PDF output from the layout arithmetic up to finished files. The lower tests call the
 * measuring functions directly: row heights, text sizes, paper choice, fitting and text width. The
 * middle ones draw words through a Page on a cairo PDF surface, read the result back with PDF
 * tools and compare drawn positions with measured ones. The last ones render whole sheets and look
 * at metadata, repeatable bytes, failure and concurrency. Fonts and translations are process-wide
 * state, so the fixture resets both around each test, and measuring needs the fonts registered
 * first.
 */
#include "core/exporter/pdf_export.hpp"

#include <cairo-pdf.h>
#include <cairo.h>
#include <gtest/gtest.h>

#include <sstream>
#include <thread>

#include "core/exporter/colors.hpp"
#include "core/i18n/app_paths.hpp"
#include "core/i18n/i18n.hpp"
#include "tests/core/exporter/pdf_support.hpp"
#include "tests/core/exporter/print_school.hpp"
#include "tests/support/support.hpp"

namespace pdf_export_test {

namespace fs = std::filesystem;
namespace sh = core::exporter::sheets;
namespace pdf = core::exporter::pdf_export;

// Holds no data of its own. It puts the global font registry and language catalogues into a known
// state, so tests that swap in their own folders don't affect one another.
class PdfExport : public ::testing::Test {
 protected:
  // The registration has to follow the font reset, which would otherwise discard it. Tests that
  // call text_width or fit without rendering rely on it, because measuring doesn't register fonts
  // by itself.
  void SetUp() override {
    core::i18n::reset_for_tests();
    pdf::reset_fonts_for_tests();
    pdf::register_fonts();
  }
  // Runs after the test body's locals are gone, including temporary folders that fonts or
  // catalogues were pointed at, so the resets also drop those settings.
  void TearDown() override {
    pdf::reset_fonts_for_tests();
    core::i18n::reset_for_tests();
  }
};

// Builds a sheet with one day and the given number of rows, lessons first and breaks last. For
// example, rows_sheet(6, 1) gives p0 to p5 as lessons and p6 as the break.
sh::TimetableSheet rows_sheet(int lessons, int breaks) {
  sh::TimetableSheet s{sh::SheetKind::GRADE, "k", "k", {}, {"mon"}, {}};
  for (int i = 0; i < lessons + breaks; ++i)
    s.rows.push_back({"p" + std::to_string(i), "", "", "", i >= lessons});
  return s;
}

TEST_F(PdfExport, RowHeightsAndCellSizes) {
  // Here h is the height expected of a lesson row and b that of a break row, both in millimetres.
  struct Case { int lessons, breaks; double h, b; };
  // The rows share what is left of 147.9 after an 8 mm header, which is 139.9. With 8 lessons and
  // 2 breaks, 8 * 16.5875 + 2 * 3.6 = 139.9. Four lessons reach the 24.0 cap and leave space over.
  // In the last case no row is a lesson, so its h of 0 is not compared.
  const Case cases[] = {{8, 2, 16.5875, 3.6}, {6, 1, 22.559444444, 4.543333333}, {4, 1, 24.0, 4.8}, {16, 3, 8.06875, 3.6},
                        {0, 3, 0, 4.8}};
  for (const auto& c : cases) {
    const auto s = rows_sheet(c.lessons, c.breaks);
    const auto h = pdf::row_heights(s, 147.9);
    ASSERT_EQ(h.size(), s.rows.size());
    for (std::size_t i = 0; i < h.size(); ++i) EXPECT_NEAR(h[i], s.rows[i].is_break ? c.b : c.h, 1e-6) << c.lessons;
  }
  // The sum starts with the 8 mm header: 8 + 4 * 24 + 4.8 = 108.8, well short of the 147.9 on
  // offer.
  double grid = 8.0;
  for (double h : pdf::row_heights(rows_sheet(4, 1), 147.9)) grid += h;
  EXPECT_NEAR(grid, 108.8, 1e-9);  // capped rows leave the grid shorter

  struct Sizes { double row, title, line2, line3; };
  // Expected largest size per line for a row height. The sizes grow in half-point steps and stop
  // growing at 16 mm, so 24 mm gives the same as 16. Rows of 11 mm and less stay at the minimum of
  // 7.5 and 7.0.
  const Sizes sizes[] = {{9, 7.5, 7.0, 7.0},    {11, 7.5, 7.0, 7.0},   {12, 8.0, 7.0, 7.0}, {12.5, 8.0, 7.0, 7.0},
                         {13, 8.5, 7.5, 7.0},   {14, 9.0, 8.0, 7.0},   {14.5, 9.5, 8.0, 7.0}, {15, 10.0, 8.5, 7.5},
                         {16, 10.5, 9.0, 8.0},  {24, 10.5, 9.0, 8.0}};
  for (const auto& c : sizes) {
    const auto got = pdf::cell_sizes(c.row);
    // A range pairs the largest size with the smallest one allowed. The title line may shrink to
    // 7.5 and the other two to 7.0, whatever the row height.
    EXPECT_EQ(got[0], (pdf::SizeRange{c.title, 7.5})) << c.row;
    EXPECT_EQ(got[1], (pdf::SizeRange{c.line2, 7.0})) << c.row;
    EXPECT_EQ(got[2], (pdf::SizeRange{c.line3, 7.0})) << c.row;
  }
  pdf::PdfOptions o;
  // Sixteen lessons give rows of about 8 mm, so the text drops to the 7.5 minimum. Without lesson
  // rows there is no height to limit it, and the size is the largest, 10.5.
  EXPECT_EQ(pdf::table_text_size(rows_sheet(16, 3), o), 7.5);
  EXPECT_LT(pdf::table_text_size(rows_sheet(16, 3), o), pdf::SMALL_TEXT);
  EXPECT_EQ(pdf::table_text_size(rows_sheet(0, 3), o), 10.5);
  EXPECT_EQ(pdf::table_text_size(rows_sheet(0, 0), o), 10.5);
}

TEST_F(PdfExport, GridHeightAndPapers) {
  // These three papers differ in width but share a height of 215.9 mm, hence one grid height. A4
  // on its side is 210 mm high, 5.9 mm less, which gives 142.0. Passing true takes another 5 mm
  // off.
  for (auto id : {pdf::LETTER, pdf::OFICIO, pdf::LEGAL}) {
    EXPECT_NEAR(pdf::grid_height(id, false), 147.9, 1e-9);
    EXPECT_NEAR(pdf::grid_height(id, true), 142.9, 1e-9);
  }
  EXPECT_NEAR(pdf::grid_height(pdf::A4, false), 142.0, 1e-9);
  EXPECT_NEAR(pdf::grid_height(pdf::A4, true), 137.0, 1e-9);
  // An unknown id throws here, whereas paper_of below falls back to another paper.
  EXPECT_THROW(pdf::grid_height("A4", false), std::out_of_range);

  // A catalogue folder of our own: "xx" names a4, "yy" an unknown paper, "en" none.
  test_support::TempDir dir;
  test_support::write_file(dir / "en.json", R"({"app": {"name": "x"}})");
  test_support::write_file(dir / "xx.json", R"({"format": {"paper": "a4"}})");
  test_support::write_file(dir / "yy.json", R"({"format": {"paper": "A4"}})");
  core::i18n::reset_for_tests(dir.path());
  // The order of choice is a known id passed in, then the paper named by the language's catalogue,
  // then letter. An empty id counts as none given.
  EXPECT_EQ(pdf::paper_of("a4"), "a4");
  EXPECT_EQ(pdf::paper_of("oficio", "xx"), "oficio");
  EXPECT_EQ(pdf::paper_of("", "xx"), "a4");
  EXPECT_EQ(pdf::paper_of(std::nullopt, "xx"), "a4");
  // Both steps fail here: "A4" is no known id, and the "yy" catalogue names the same unknown id,
  // so the result is letter.
  EXPECT_EQ(pdf::paper_of("A4", "yy"), "letter");  // ids are case-sensitive
  EXPECT_EQ(pdf::paper_of("A4"), "letter");        // the interface language names no paper
  // Without a language argument the interface language decides, so switching it changes the answer
  // for the same call.
  core::i18n::set_language("xx");
  EXPECT_EQ(pdf::paper_of(std::nullopt), "a4");
  EXPECT_EQ(pdf::paper_of("legal", ""), "legal");
}

// Pins the search order of fit: all sizes of one candidate are tried before the next candidate,
// and cutting comes last.
TEST_F(PdfExport, FitPrefersCandidatesThenSizesThenCuts) {
  const std::string long_name = "Comunicación y Lenguaje";
  // The limits are derived from the measured width, not written as numbers, so 0.01 either way is
  // enough to switch between fitting and not fitting.
  const double at75 = pdf::text_width(long_name, pdf::FONT_BOLD, 7.5);
  // The long name fits only at 7.5 pt; the short form would fit at 10.5 pt, but comes second.
  const auto [text, size] = pdf::fit({long_name, "CyL"}, pdf::FONT_BOLD, {10.5, 7.5}, at75 + 0.01);
  EXPECT_EQ(text, long_name);
  EXPECT_EQ(size, 7.5);
  // Just too narrow for the long name at 7.5, so the second candidate is taken, and its sizes
  // start again from the largest, 10.5.
  EXPECT_EQ(pdf::fit({long_name, "CyL"}, pdf::FONT_BOLD, {10.5, 7.5}, at75 - 0.01), (std::pair<std::string, double>{"CyL", 10.5}));
  // A width exactly equal to the limit still fits, so 8.0 is kept and not reduced to 7.0.
  EXPECT_EQ(pdf::fit({"abc"}, pdf::FONT, {8.0, 7.0}, pdf::text_width("abc", pdf::FONT, 8.0)).second, 8.0);

  // Nothing fits: the last candidate is cut by code points, blanks kept, at the smallest size.
  const auto cut = pdf::fit({"Ärger über Öl"}, pdf::FONT, {9.0, 7.0}, pdf::text_width("Ärger …", pdf::FONT, 7.0));
  EXPECT_EQ(cut, (std::pair<std::string, double>{"Ärger …", 7.0}));
  EXPECT_EQ(pdf::fit({"W"}, pdf::FONT, {9.0, 7.0}, 1.0).first, "W…");  // one character: kept however wide
  EXPECT_EQ(pdf::fit({"Maths"}, pdf::FONT, {9.0, 7.0}, -3.0).first, "M…");
  // Even the empty text, of width 0, doesn't fit into -3, so it goes through the cut and comes out
  // as the ellipsis alone.
  EXPECT_EQ(pdf::fit({""}, pdf::FONT, {9.0, 7.0}, -3.0).first, "…");
  EXPECT_THROW(pdf::fit({}, pdf::FONT, {9.0, 7.0}, 10), std::invalid_argument);
}

TEST_F(PdfExport, TextWidthFromTheFontsAdvances) {
  EXPECT_EQ(pdf::text_width("", pdf::FONT, 9), 0.0);
  const double a = pdf::text_width("AV", pdf::FONT, 10);
  // "AV" is a pair that fonts commonly kern. Plain addition of advances keeps widths additive,
  // which the fallback test below also relies on.
  EXPECT_DOUBLE_EQ(a, pdf::text_width("A", pdf::FONT, 10) + pdf::text_width("V", pdf::FONT, 10));  // no kerning
  EXPECT_DOUBLE_EQ(pdf::text_width("AV", pdf::FONT, 20), 2 * a);
  EXPECT_GT(pdf::text_width("Maths", pdf::FONT_BOLD, 9), pdf::text_width("Maths", pdf::FONT, 9));
  // Decomposed and composed forms measure alike (NFC); a missing character measures as its box.
  EXPECT_DOUBLE_EQ(pdf::text_width("Se\xCC\x81neca", pdf::FONT, 9), pdf::text_width("S\xC3\xA9neca", pdf::FONT, 9));
  EXPECT_GT(pdf::text_width("\xE6\x97\xA5", pdf::FONT, 9), 0.0);
  EXPECT_THROW(pdf::text_width("x", "Helvetica", 9), std::invalid_argument);
}

// A document of words in both faces at three sizes, drawn through the page primitives.
std::string word_document(const std::vector<std::string>& words) {
  std::string bytes;
  cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(
      [](void* closure, const unsigned char* data, unsigned int n) {
        // Cairo hands over the output in pieces, so they are appended. The string is reached
        // through a raw pointer and must outlive the surface.
        static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), n);
        return CAIRO_STATUS_SUCCESS;
      },
      &bytes, 792, 612);
  cairo_t* cr = cairo_create(surface);
  const sh::TimetableSheet sheet{sh::SheetKind::GRADE, "k", "k", {}, {}, {}};
  const pdf::PdfOptions options;
  const pdf::Page page(cr, sheet, options, 1, 1);
  double y = 15;
  for (const char* font : {"NotoSans", "NotoSans-Bold"})
    for (double size : {6.5, 9.0, 13.0})
      for (const auto& w : words) {
        page.text(20, y, w, font, size);
        page.text(260, y, w, font, size, pdf::Align::RIGHT);
        y += 5.5;
      }
  cairo_destroy(cr);
  // Finishing writes out the page and the end of the PDF through the callback, so bytes is
  // complete only after this call.
  cairo_surface_finish(surface);
  cairo_surface_destroy(surface);
  return bytes;
}

// The words of a PDF in drawing order: line by line, left word first.
template <class Words>
void in_drawing_order(Words& got) {
  std::sort(got.begin(), got.end(), [](const auto& a, const auto& b) {
    // Words on one line may differ slightly in y_max. Half a point absorbs that and is far below
    // the line distance of 5.5 mm, about 15.6 points.
    if (std::abs(a.y_max - b.y_max) > 0.5) return a.y_max < b.y_max;
    return a.x_min < b.x_min;
  });
}

// Fitting and right alignment depend on text_width agreeing with what is drawn, so the word boxes
// are read back from the PDF and compared in points.
TEST_F(PdfExport, DrawnWidthsEqualMeasuredWidths) {
  const std::vector<std::string> words{"Timetable", "Miércoles", "AVATAR", "Ñandú", "fi…"};
  test_support::TempDir dir;
  const fs::path file = dir / "words.pdf";
  test_support::write_file(file, word_document(words));
  auto got = pdf_support::words(file);
  // Two faces, three sizes, five words and two sides make 60 boxes. The words contain no blanks,
  // as a blank would split one into several boxes.
  ASSERT_EQ(got.size(), 2 * 3 * words.size() * 2);
  in_drawing_order(got);
  std::size_t k = 0;
  for (const char* font : {"NotoSans", "NotoSans-Bold"})
    for (double size : {6.5, 9.0, 13.0})
      for (const auto& w : words) {
        for (int side = 0; side < 2; ++side, ++k) {
          SCOPED_TRACE(w + " " + font + " " + std::to_string(size));
          EXPECT_EQ(got[k].text, w);
          EXPECT_NEAR(got[k].x_max - got[k].x_min, pdf::text_width(w, font, size), 0.02);
          // The left copy is pinned by its start and the right copy by its end, so a wrong width
          // would show in the right-aligned text as well.
          if (side == 0) EXPECT_NEAR(got[k].x_min, 20 * pdf::MM, 0.02);
          else EXPECT_NEAR(got[k].x_max, 260 * pdf::MM, 0.02);
        }
      }
  const auto fonts = test_support::run({"pdffonts", file.string()});
  ASSERT_EQ(fonts.status, 0);
  // The six capitals and the plus sign are the tag of a subset font. The three yes columns of
  // pdffonts say embedded, subset and with a Unicode map, the last of which keeps text searchable
  // and copyable.
  EXPECT_TRUE(std::regex_search(fonts.out, std::regex(R"([A-Z]{6}\+NotoSans-Regular +TrueType +\S+ +yes yes yes)")))
      << fonts.out;
  EXPECT_TRUE(std::regex_search(fonts.out, std::regex(R"([A-Z]{6}\+NotoSans-Bold +TrueType +\S+ +yes yes yes)")))
      << fonts.out;
  // The header lines and exactly two fonts.
  EXPECT_EQ(std::count(fonts.out.begin(), fonts.out.end(), '\n'), 4) << fonts.out;
}

// A character the page fonts lack is set in an installed fallback font, measured as drawn; with no
// fallback font at hand (missing, or not a font) it stays the page font's box, and nothing fails.
TEST_F(PdfExport, CharactersThePageFontsLackComeFromAFallbackFont) {
  const std::string cap = "\xF0\x9F\x8E\x93";   // U+1F393, which only the fallback fonts have
  const std::string none = "\xF4\x8F\xBF\xBD";  // U+10FFFD, which no font has
  ASSERT_TRUE(fs::exists(std::string(pdf::FALLBACK_FONTS[0]))) << "the set-up installs it";
  const auto width = [](const std::string& text, std::string_view font = pdf::FONT) { return pdf::text_width(text, font, 9); };
  // A character without a glyph has the width of the box, so a width different from that of
  // U+10FFFD shows that a real glyph was found.
  EXPECT_NE(width(cap), width(none));
  EXPECT_NE(width(cap, pdf::FONT_BOLD), width(none, pdf::FONT_BOLD));
  // The text changes font twice. Its width must be the sum of its three runs, with nothing added
  // or lost at the changes.
  EXPECT_DOUBLE_EQ(width("Zo\xC3\xAB " + cap + " O'Neil"), width("Zo\xC3\xAB ") + width(cap) + width(" O'Neil"));

  const std::vector<std::string> words{"Zo\xC3\xAB", cap + "Cap", "O'Neil"};
  test_support::TempDir dir;
  const fs::path file = dir / "fallback.pdf";
  test_support::write_file(file, word_document(words));
  auto got = pdf_support::words(file);
  ASSERT_EQ(got.size(), 2 * 3 * words.size() * 2);
  in_drawing_order(got);
  std::size_t k = 0;
  for (const char* font : {"NotoSans", "NotoSans-Bold"})
    for (double size : {6.5, 9.0, 13.0})
      for (const auto& w : words)
        for (int side = 0; side < 2; ++side, ++k) {
          SCOPED_TRACE(w + " " + font + " " + std::to_string(size));
          // The character and the letters after it come from different fonts, yet must read back
          // as one word, with no gap between the runs.
          EXPECT_EQ(got[k].text, w);
          if (side == 1) {
            EXPECT_NEAR(got[k].x_max, 260 * pdf::MM, 0.02);
          }
          EXPECT_NEAR(got[k].x_max - got[k].x_min, pdf::text_width(w, font, size), 0.02);
        }
  const auto fonts = test_support::run({"pdffonts", file.string()});
  ASSERT_EQ(fonts.status, 0);
  EXPECT_TRUE(std::regex_search(fonts.out, std::regex(R"([A-Z]{6}\+NotoSansSymbols2-Regular +CID TrueType +\S+ +yes yes yes)")))
      << fonts.out;

  test_support::write_file(dir / "bad.ttf", "not a font");
  // One path doesn't exist and the other holds no font. Registration must get past both, leaving
  // the page fonts usable and no fallback.
  pdf::reset_fonts_for_tests({}, std::vector<fs::path>{dir / "missing.ttf", dir / "bad.ttf"});
  pdf::register_fonts();
  EXPECT_DOUBLE_EQ(width(cap), width(none));
  const fs::path boxed = dir / "boxed.pdf";
  test_support::write_file(boxed, word_document({cap}));
  got = pdf_support::words(boxed);
  ASSERT_FALSE(got.empty());
  // The first word is drawn at 6.5 points while width measures at 9. Advances scale linearly with
  // size, so the factor 6.5 / 9 converts one to the other.
  EXPECT_NEAR(got[0].x_max - got[0].x_min, width(cap, "NotoSans") * 6.5 / 9, 0.02);
}

// A character that draws nothing is neither set nor measured: no hyphen for a soft hyphen, no box
// for a flag's tags or a variation selector, no bar for a direction mark, in the PDF's drawing and
// in its text.
TEST_F(PdfExport, CharactersThatDrawNothingAreNeitherSetNorMeasured) {
  const std::string tags = "\U000E0067\U000E0062\U000E0077\U000E006C\U000E0073\U000E007F";  // Wales's
  // The text handed to the page, and the text that should be measured and read back from the PDF.
  struct Case { std::string drawn, shows; };
  const std::vector<Case> cases{
      {"Oak\u00adhurst", "Oakhurst"},
      {"Wales\u2691" + tags, "Wales\u2691"},
      {"D\u200bB\u2060", "DB"},
      {"\u200eNora\u200f\u2066\u2069", "Nora"},
      {"Heart\u2764\uFE0F", "Heart\u2764"},
      {"x\u200cy\u200dz\ufeff\u034f\u180e", "xyz"},
  };
  std::vector<std::string> drawn;
  for (const auto& c : cases) {
    drawn.push_back(c.drawn);
    // Comparing with the visible text alone checks that the dropped characters add no width,
    // before anything is drawn.
    for (const char* font : {"NotoSans", "NotoSans-Bold"})
      EXPECT_DOUBLE_EQ(pdf::text_width(c.drawn, font, 9), pdf::text_width(c.shows, font, 9)) << c.shows << font;
  }
  test_support::TempDir dir;
  const fs::path file = dir / "invisible.pdf";
  test_support::write_file(file, word_document(drawn));
  auto got = pdf_support::words(file);
  ASSERT_EQ(got.size(), 2 * 3 * cases.size() * 2);
  in_drawing_order(got);
  std::size_t k = 0;
  for (const char* font : {"NotoSans", "NotoSans-Bold"})
    for (double size : {6.5, 9.0, 13.0})
      for (const auto& c : cases)
        for (int side = 0; side < 2; ++side, ++k) {
          SCOPED_TRACE(c.shows + " " + font + " " + std::to_string(size));
          EXPECT_EQ(got[k].text, c.shows);
          EXPECT_NEAR(got[k].x_max - got[k].x_min, pdf::text_width(c.shows, font, size), 0.02);
        }

  // Such characters alone leave the page white.
  const fs::path blank = dir / "blank.pdf";
  test_support::write_file(blank, word_document({tags + "\u00ad\u200e\u200b\uFE0F\u2066\u202e"}));
  EXPECT_TRUE(pdf_support::words(blank).empty());
  const pdf_support::Raster r = pdf_support::raster(blank, 50);
  // Without this, a raster of no size would pass the ink count below with zero pixels looked at.
  ASSERT_GT(r.width, 0);
  int inked = 0;
  for (int y = 0; y < r.height; ++y)
    for (int x = 0; x < r.width; ++x) inked += r.at_px(x, y) != std::array<int, 3>{255, 255, 255};
  EXPECT_EQ(inked, 0);
}

// Checks that drawing calls leave no dash pattern or fill colour behind for the next one, and how
// coordinates, colours and translated texts are handled.
TEST_F(PdfExport, PagePrimitivesKeepTheirOwnState) {
  cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(
      [](void*, const unsigned char*, unsigned int) { return CAIRO_STATUS_SUCCESS; }, nullptr, 792, 612);
  cairo_t* cr = cairo_create(surface);
  const sh::TimetableSheet sheet{sh::SheetKind::GRADE, "k", "k", {}, {}, {}};
  pdf::PdfOptions options;
  pdf::Page page(cr, sheet, options, 1, 1);
  // Page positions are millimetres from the top, while _y gives points from the bottom. The top is
  // therefore 215.9 * 72 / 25.4, about 612, and the full page height maps to 0.
  EXPECT_DOUBLE_EQ(page._y(0), 612.0000000000001);
  EXPECT_DOUBLE_EQ(page._y(page.height), 0.0);
  EXPECT_DOUBLE_EQ(page._y(10), (215.9 - 10) * pdf::MM);
  page.box(10, 10, 34, 13, std::nullopt, true, 0.5, std::pair{2.0, 2.0});
  EXPECT_EQ(cairo_get_dash_count(cr), 0);  // solid again after a dashed box
  page.box(10, 10, 34, 13, "#FF0000");
  double r, g, b;
  cairo_pattern_get_rgba(cairo_get_source(cr), &r, &g, &b, nullptr);
  // After a red fill the current source is the grey 140, so the fill colour doesn't leak into
  // later drawing.
  EXPECT_EQ((std::array<double, 3>{r, g, b}), (std::array<double, 3>{140 / 255.0, 140 / 255.0, 140 / 255.0}));
  EXPECT_THROW(page.box(0, 0, 1, 1, "#GG0000"), core::exporter::colors::ColorError);
  EXPECT_THROW(page.text(0, 0, "x", pdf::FONT, 9, pdf::Align::LEFT, "black"), core::exporter::colors::ColorError);
  EXPECT_EQ(page.t("page", {{"page", 2}, {"pages", 3}}), "Page 2 of 3");
  // The page was built before this change and still follows it, so it refers to the caller's
  // options. They have to stay alive as long as the page.
  options.language = "es";
  EXPECT_EQ(page.t("page", {{"page", 2}, {"pages", 3}}), "Página 2 de 3");
  // Keys are looked up under "report.", and one without a text comes back as the full key in
  // brackets instead of failing.
  EXPECT_EQ(page.t("no_such_key"), "[report.no_such_key]");
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}

// Two grade sheets and one teacher sheet of the same school, enough for page numbers and a
// document title shared by several sheets.
std::vector<sh::SheetRef> three_sheets() {
  const auto d = print_fixture::school();
  return {sh::build_sheet(d, d.placements, sh::SheetKind::GRADE, "S1"),
          sh::build_sheet(d, d.placements, sh::SheetKind::GRADE, "S2"),
          sh::build_sheet(d, d.placements, sh::SheetKind::TEACHER, "T1")};
}

TEST_F(PdfExport, DocumentMetadataPagesAndSizes) {
  test_support::TempDir dir;
  const auto sheets = three_sheets();
  struct Case { const char* paper; const char* size; };
  for (const Case& c : {Case{"letter", "792 x 612 pts (letter)"}, Case{"a4", "841.89 x 595.276 pts (A4)"},
                        Case{"oficio", "936 x 612 pts"}, Case{"legal", "1008 x 612 pts"}}) {
    pdf::PdfOptions o;
    o.paper = c.paper;
    const fs::path file = dir / (std::string(c.paper) + ".pdf");
    EXPECT_EQ(pdf::render(sheets, file, o), 3);
    EXPECT_EQ(pdf_support::info(file, "Pages"), "3");
    // Matched as a prefix, because pdfinfo names a size it recognises after the numbers, and
    // "oficio" and "legal" are given here without a name.
    EXPECT_EQ(pdf_support::info(file, "Page size").rfind(c.size, 0), 0u) << pdf_support::info(file, "Page size");
    EXPECT_EQ(pdf_support::info(file, "Author"), "Pelantro");
    EXPECT_EQ(pdf_support::info(file, "Creator"), "Pelantro 2027 2027.1.1");
    EXPECT_EQ(pdf_support::info(file, "Title"), "Escuela Las Palmas");
    // With no generation time set the file carries no date, which is what lets the byte
    // comparisons below hold from one run to the next.
    EXPECT_EQ(pdf_support::info(file, "CreationDate"), "");
  }
  // Page numbers only with more than one page, right-aligned at the margin on every page.
  for (int p = 1; p <= 3; ++p) {
    const auto w = pdf_support::words(dir / "letter.pdf", p);
    ASSERT_FALSE(w.empty());
    EXPECT_EQ(w.back().text, "3");
    // Letter is 792 points wide, and 792 - 763.65 is about 28.35 points, a right margin of 10 mm.
    EXPECT_NEAR(w.back().x_max, 763.65, 0.01);
    // The line ends like "2 of 3", so the total is the last word and the page number the third
    // from the end.
    EXPECT_EQ(w[w.size() - 3].text, std::to_string(p));
  }
  // Equal input gives equal bytes, to a file, a stream or memory; a generation time adds a date and
  // the footer line.
  EXPECT_EQ(pdf::render_bytes(sheets), test_support::read_file(dir / "letter.pdf"));
  std::ostringstream stream;
  EXPECT_EQ(pdf::render(sheets, stream), 3);
  EXPECT_EQ(stream.str(), test_support::read_file(dir / "letter.pdf"));
  pdf::PdfOptions generated;
  generated.generated = core::date_format::DateTime{2027, 3, 4, 9, 5, 0};
  generated.language = "es";
  const fs::path gen = dir / "generated.pdf";
  pdf::render({sheets[0]}, gen, generated);
  EXPECT_NE(pdf_support::info(gen, "CreationDate"), "");
  // A document of one sheet takes that sheet's title; the three sheets above shared the school's.
  EXPECT_EQ(pdf_support::info(gen, "Title"), "First, sección A");
  const auto text = test_support::run({"pdftotext", "-enc", "UTF-8", gen.string(), "-"}).out;
  EXPECT_NE(text.find("Generado con Pelantro 2027 el 04/03/2027 09:05"), std::string::npos) << text;
  EXPECT_EQ(text.find("Página"), std::string::npos);
  generated.content.footer = false;
  // The PDF goes to pdftotext through standard input, so this also reads the in-memory result
  // without a file.
  EXPECT_EQ(test_support::run({"pdftotext", "-", "-"}, pdf::render_bytes({sheets[0]}, generated)).out.find("Generado"),
            std::string::npos);
}

// No sheets is valid input: the result is a well-formed PDF with zero pages and a creator but no
// title, the same in a file as in memory.
TEST_F(PdfExport, EmptyDocumentHasNoPages) {
  test_support::TempDir dir;
  const fs::path file = dir / "empty.pdf";
  EXPECT_EQ(pdf::render({}, file), 0);
  EXPECT_EQ(test_support::run({"qpdf", "--show-npages", file.string()}).out, "0\n");
  const auto check = test_support::run({"qpdf", "--check", file.string()});
  EXPECT_EQ(check.status, 0) << check.out << check.err;
  EXPECT_NE(check.out.find("No syntax or stream encoding errors"), std::string::npos);
  const std::string bytes = test_support::read_file(file);
  EXPECT_EQ(bytes.find("/Title"), std::string::npos);
  EXPECT_NE(bytes.find("/Creator (Pelantro 2027 2027.1.1)"), std::string::npos);
  EXPECT_EQ(bytes, pdf::render_bytes({}));
  pdf::PdfOptions bad;
  bad.paper = "A4";
  // The paper is checked even when there is no page to draw, and a wrongly cased id throws here
  // instead of falling back.
  EXPECT_THROW(pdf::render_bytes({}, bad), std::out_of_range);
}

// Sorted, because the order of a directory iterator is unspecified. The next test uses the list to
// see that no helper file stays beside the target.
std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

// A render that fails must leave an existing target as it was, and the failure must not stick, so
// a later render can succeed in the same process.
TEST_F(PdfExport, FailedRenderLeavesTheTargetAndRetriesTheFonts) {
  test_support::TempDir dir;
  const fs::path target = dir / "out.pdf";
  test_support::write_file(target, "old");
  // The regular face is there, the bold one is not a font: nothing is registered.
  test_support::TempDir half;
  const fs::path shipped = core::app_paths::resource_path("assets/fonts");
  fs::copy_file(shipped / "NotoSans-Regular.ttf", half / "NotoSans-Regular.ttf");
  test_support::write_file(half / "NotoSans-Bold.ttf", "not a font");
  pdf::reset_fonts_for_tests(half.path());
  const auto sheets = three_sheets();
  // Caught by hand and not with EXPECT_THROW, so the message key can be checked too.
  try {
    pdf::render(sheets, target);
    ADD_FAILURE() << "rendered without its bold face";
  } catch (const pdf::FontError& e) {
    EXPECT_EQ(e.message_key, "error.font_unreadable");
  }
  // Registration is all or nothing: the regular face was readable, yet it can't be measured with,
  // because the bold one failed.
  EXPECT_THROW(pdf::text_width("x", pdf::FONT, 9), std::logic_error);
  EXPECT_EQ(test_support::read_file(target), "old");
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"out.pdf"});
  // Once the file is good the next render registers both faces and writes the document.
  fs::copy_file(shipped / "NotoSans-Bold.ttf", half / "NotoSans-Bold.ttf", fs::copy_options::overwrite_existing);
  // No reset comes before this call, so render itself has to try the registration again after the
  // earlier failure.
  EXPECT_EQ(pdf::render(sheets, target), 3);
  EXPECT_EQ(pdf_support::info(target, "Pages"), "3");
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"out.pdf"});
}

TEST_F(PdfExport, ConcurrentRendersGiveEqualBytes) {
  // SetUp has already registered the fonts. Without this reset the threads would find them ready
  // and not compete for the first registration.
  pdf::reset_fonts_for_tests();  // both threads reach the registration
  const auto sheets = three_sheets();
  std::string a, b;
  // Each thread writes its own string and both share the sheets for reading, so the joins are all
  // the synchronisation the test needs before comparing.
  std::thread one([&] { a = pdf::render_bytes(sheets); });
  std::thread two([&] { b = pdf::render_bytes(sheets); });
  one.join();
  two.join();
  // Two empty strings would be equal as well, so the comparison below means something only for
  // non-empty output.
  EXPECT_FALSE(a.empty());
  EXPECT_EQ(a, b);
  EXPECT_EQ(a, pdf::render_bytes(sheets));
}

}  // namespace pdf_export_test
