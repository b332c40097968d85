/*
 * Checks the band above the timetable grid in two ways: by calling the layout helpers directly,
 * and by rendering PDFs that poppler-utils and qpdf read back. A test starts from school(),
 * changes the fields it needs and wraps the result in a one-row sheet. Tests that measure text
 * call register_fonts() before doing so; those that only render do not. Files go to a temporary
 * directory owned by the test.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>

#include "core/base/image.hpp"
#include "core/exporter/pdf_export.hpp"
#include "tests/core/exporter/pdf_support.hpp"
#include "tests/support/support.hpp"

namespace pdf_letterhead_test {

namespace sh = core::exporter::sheets;
namespace pdf = core::exporter::pdf_export;
using Parts = std::vector<std::string>;

// Five days, one period and no cells are enough to draw the band. The pointer is to a mutable
// sheet, so a test can copy it and fill in cells, pending lessons or a teacher's name.
std::shared_ptr<sh::TimetableSheet> sheet(sh::School school, sh::SheetKind kind = sh::SheetKind::ROOM) {
  auto s = std::make_shared<sh::TimetableSheet>(sh::TimetableSheet{
      kind, "R", "Lab", std::move(school), {"mon", "tue", "wed", "thu", "fri"}, {{"P1", "1", "08:00", "08:45", false}}});
  return s;
}

// Sets no motto, address, code or shift; a test that needs one of these lines adds it.
sh::School school() { return sh::School{"Escuela Las Palmas", "Antigua", "2027", "", std::nullopt}; }

// One flat colour; the fourth value of the fill is alpha, 255 for opaque and 0 for transparent.
std::vector<std::uint8_t> png(int width, int height, core::image::Pixel fill) {
  const std::string bytes = core::image::encode_png(core::image::Rgba(width, height, fill));
  return {bytes.begin(), bytes.end()};
}

TEST(PdfLetterhead, OmittedPartsFollowTheRoomLeft) {
  pdf::register_fonts();
  const std::string long_text(160, 'W');
  struct Case {
    const char* what;
    std::string motto, address, code, shift;
    bool school_data;
    Parts expected;
  };
  // Whole vectors are compared, so the order counts too: address, then motto, then code_shift.
  // With the school data switched off the list stays empty even for overlong texts, since a line
  // that is not wanted does not count as omitted.
  const Case cases[] = {
      {"everything fits", "Learning together", "5a Avenida 3-12", "01-123", "Morning", true, {}},
      {"only the address is too long", "", long_text, "01-123", "Morning", true, {"address"}},
      {"code and shift too long without an address", "", "", long_text, "Morning", true, {"code_shift"}},
      {"motto and address", long_text, long_text, "01", "", true, {"address", "motto"}},
      {"all three", long_text, long_text, long_text, "", true, {"address", "motto", "code_shift"}},
      {"school data off", "", long_text, long_text, "", false, {}},
  };
  for (const auto& c : cases) {
    sh::School s = school();
    s.motto = c.motto;
    s.address = c.address;
    s.establishment_code = c.code;
    s.shift = c.shift;
    pdf::PdfOptions o;
    o.content.school_data = c.school_data;
    EXPECT_EQ(pdf::omitted_parts(*sheet(s), o), c.expected) << c.what;
  }
}

TEST(PdfLetterhead, LeftLinesTakeTheirSizes) {
  pdf::register_fonts();
  sh::School s = school();
  s.motto = "Knowledge, kindness and courage for every child";
  const double room = pdf::text_width(s.motto, pdf::FONT, 8.5);  // fits at 8 pt, not at 9 pt
  const auto left = pdf::left_lines(s, {}, room);
  ASSERT_EQ(left.lines.size(), 2u);
  // The motto drops from 9 pt straight to 7 pt, although 8 pt would have fitted.
  EXPECT_EQ(left.lines[0], (std::pair<std::string, double>{s.motto, 7.0}));
  EXPECT_EQ(left.lines[1].first, "Antigua · School year 2027");
  EXPECT_TRUE(left.omitted.empty());
  EXPECT_EQ(pdf::left_lines(s, {}, 1000).lines[0].second, 9.0);
}

TEST(PdfLetterhead, LogoBytesFilesAndWhatIsNoLogo) {
  test_support::TempDir dir;
  sh::School s = school();
  s.logo_png = png(1200, 400, {255, 0, 0, 255});
  auto logo = pdf::Page::_logo(s);
  ASSERT_TRUE(logo);
  // The 1200 by 400 source comes back halved, which keeps width over height at 3.0.
  EXPECT_EQ(logo->width, 600);
  EXPECT_EQ(logo->height, 200);
  EXPECT_DOUBLE_EQ(logo->ratio, 3.0);

  // bytes win over a path
  test_support::write_file(dir / "tall.png", std::string(reinterpret_cast<const char*>(png(10, 20, {0, 0, 0, 255}).data()),
                                                         png(10, 20, {0, 0, 0, 255}).size()));
  s.logo = dir / "tall.png";
  EXPECT_DOUBLE_EQ(pdf::Page::_logo(s)->ratio, 3.0);
  // Without bytes the path is used: 10 / 20 gives 0.5.
  s.logo_png.reset();
  EXPECT_DOUBLE_EQ(pdf::Page::_logo(s)->ratio, 0.5);

  // Begins with the PNG signature, so looking at the first bytes alone would accept it; the
  // decoding has to fail.
  test_support::write_file(dir / "broken.png", "\x89PNG\r\n\x1a\nnot really");
  // A plain open for reading blocks on a pipe until a writer appears, and none does here.
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
  std::filesystem::create_directory(dir / "folder");
  pdf::PdfOptions o;
  for (const char* name : {"broken.png", "pipe", "folder", "missing.png"}) {
    s.logo = dir / name;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(pdf::Page::_logo(s)) << name;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << name;
  }
  // "an existing file" counts the logo's share only for a regular file
  // an address that fits beside no logo but not beside one
  pdf::register_fonts();
  while (pdf::text_width(s.address, pdf::FONT, 7.0) <= 118.0 * pdf::MM) s.address += "W";
  for (const char* name : {"pipe", "folder"}) {
    s.logo = dir / name;
    EXPECT_EQ(pdf::omitted_parts(*sheet(s), o), Parts{}) << name;
  }
  // A regular file does take its share of the width, so the same address no longer fits.
  s.logo = dir / "tall.png";
  EXPECT_EQ(pdf::omitted_parts(*sheet(s), o), Parts{"address"});
  // Reading this device never reaches an end, so it must not be read like an ordinary file.
  s.logo = "/dev/zero";
  EXPECT_FALSE(pdf::Page::_logo(s));
}

TEST(PdfLetterhead, DrawnBandPositionsAndOneSharedLogo) {
  test_support::TempDir dir;
  sh::School s = school();
  std::vector<sh::SheetRef> sheets{sheet(s), sheet(s), sheet(s)};
  pdf::render(sheets, dir / "plain.pdf");
  // Returns a copy, because the list of words does not outlive the call. A missing word gives a
  // box at -1, so the position checks fail without a null pointer being read.
  auto first_word = [](const std::filesystem::path& file, const std::string& text) {
    for (const auto& w : pdf_support::words(file))
      if (w.text == text) return w;
    return pdf_support::Word{-1, -1, -1, -1, ""};
  };
  // Both are 10 mm margins: 28.35 pt on the left, and 792 - 28.35 = 763.65 pt on the right of a
  // Letter page.
  EXPECT_NEAR(first_word(dir / "plain.pdf", "Escuela").x_min, 28.35, 0.05);
  EXPECT_NEAR(first_word(dir / "plain.pdf", "Lab").x_max, 763.65, 0.05);

  s.logo_png = png(300, 100, {0, 0, 255, 0});  // a 3:1 logo, transparent
  sheets = {sheet(s), sheet(s), sheet(s)};
  pdf::render(sheets, dir / "logo.pdf");
  // The logo pushes the text right by 87.87 - 28.35 = 59.52 pt, about 21 mm.
  EXPECT_NEAR(first_word(dir / "logo.pdf", "Escuela").x_min, 87.87, 0.05);
  const auto list = test_support::run({"pdfimages", "-list", (dir / "logo.pdf").string()});
  // every page shows the logo, and all show the same image object, with its mask
  std::set<std::string> objects;
  int shown = 0, masks = 0;
  std::istringstream lines(list.out);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream cols(line);
    std::vector<std::string> c{std::istream_iterator<std::string>(cols), {}};
    // Counted from 0, column 2 is the type, 3 the width and 10 the object number. The heading row
    // has another word in column 2 and the dashed rule has too few columns, so both are skipped.
    if (c.size() < 11 || (c[2] != "image" && c[2] != "smask")) continue;
    (c[2] == "image" ? shown : masks) += 1;
    if (c[2] == "image") objects.insert(c[10]);
    EXPECT_LE(std::stoi(c[3]), 600);
  }
  EXPECT_EQ(shown, 3) << list.out;
  EXPECT_EQ(masks, 3) << list.out;
  EXPECT_EQ(objects.size(), 1u) << list.out;
  // the transparent logo leaves the paper white
  const auto page = pdf_support::raster(dir / "logo.pdf", 72);
  // This point lies left of the text, within the logo; if the mask were lost it would be blue.
  EXPECT_EQ(page.at_mm(18.5, 20.0), (std::array<int, 3>{255, 255, 255}));
}

TEST(PdfLetterhead, LeftLinesStepByTheirCountAndTextsFollowTheLanguage) {
  test_support::TempDir dir;
  // The bottom of a word's box stands in for its baseline. For words of equal size the two differ
  // by a constant, which cancels out in the subtraction.
  const auto baselines = [&](const sh::School& s, const std::string& name) {
    pdf::render({sheet(s)}, dir / name);
    std::vector<double> out;
    for (const auto& w : pdf_support::words(dir / name))
      if (w.text == "Keep" || w.text == "Antigua" || w.text == "Main") out.push_back(w.y_max);
    return out;
  };
  sh::School s = school();
  s.motto = "Keep learning";
  const auto two = baselines(s, "two.pdf");  // motto and city, both at 9 pt
  ASSERT_EQ(two.size(), 2u);
  EXPECT_NEAR(two[1] - two[0], 4.4 * pdf::MM, 0.02);
  s.address = "Main street 4";
  const auto three = baselines(s, "three.pdf");
  ASSERT_EQ(three.size(), 3u);
  // A third line tightens the step from 4.4 to 3.9 mm.
  EXPECT_NEAR(three[1] - three[0], 3.9 * pdf::MM, 0.02);
  EXPECT_GT(three[2] - three[1], 3.5 * pdf::MM);

  auto teacher = std::make_shared<sh::TimetableSheet>(*sheet(school(), sh::SheetKind::TEACHER));
  teacher->name = "Ana";
  teacher->assigned_periods = 12;
  pdf::PdfOptions es;
  es.language = "es";
  pdf::render({teacher}, dir / "es.pdf", es);
  const auto text = test_support::run({"pdftotext", "-layout", (dir / "es.pdf").string(), "-"}).out;
  EXPECT_NE(text.find("Docente: Ana"), std::string::npos) << text;
  EXPECT_NE(text.find("Periodos asignados: 12"), std::string::npos) << text;
  EXPECT_NE(text.find("Lunes"), std::string::npos) << text;
}

TEST(PdfLetterhead, AFullPageEmbedsExactlyTheTwoFontsAndIsSound) {
  test_support::TempDir dir;
  sh::School s = school();
  s.motto = "Keep learning";
  s.address = "Main street 4";
  s.principal = "Marta Ruiz";
  s.logo_png = png(120, 60, {200, 30, 30, 255});
  auto full = std::make_shared<sh::TimetableSheet>(*sheet(s, sh::SheetKind::GRADE));
  full->cells.insert(sh::Slot{"mon", "P1"}, sh::Cell{1, {{"Maths", "Mat", "Ana", "Lab", "#FF0000"}}});
  full->pending = {{"Art", 2}};
  full->homeroom_teacher = "Ana";
  pdf::PdfOptions o;
  o.generated = core::date_format::DateTime{2027, 3, 5, 14, 7, 0};
  // Two pages use the same fonts, so embedding them once per page would show up as extra rows
  // below.
  pdf::render({full, full}, dir / "full.pdf", o);
  const auto fonts = test_support::run({"pdffonts", (dir / "full.pdf").string()});
  ASSERT_EQ(fonts.status, 0);
  // Six capitals and a plus sign mark a subset font; the three yes columns say embedded, subset
  // and with a Unicode map.
  EXPECT_TRUE(std::regex_search(fonts.out, std::regex(R"([A-Z]{6}\+NotoSans-Regular +TrueType +\S+ +yes yes yes)")))
      << fonts.out;
  EXPECT_TRUE(std::regex_search(fonts.out, std::regex(R"([A-Z]{6}\+NotoSans-Bold +TrueType +\S+ +yes yes yes)")))
      << fonts.out;
  // Two heading lines and one line for each font make 4.
  EXPECT_EQ(std::count(fonts.out.begin(), fonts.out.end(), '\n'), 4) << fonts.out;
  const auto check = test_support::run({"qpdf", "--check", (dir / "full.pdf").string()});
  EXPECT_EQ(check.status, 0) << check.out << check.err;
  EXPECT_NE(check.out.find("No syntax or stream encoding errors found"), std::string::npos) << check.out;
}

}  // namespace pdf_letterhead_test
