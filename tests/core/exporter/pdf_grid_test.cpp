// The timetable grid and the page composition, read back with poppler-utils.
#include <gtest/gtest.h>

#include "core/exporter/colors.hpp"
#include "core/exporter/pdf_export.hpp"
#include "core/i18n/i18n.hpp"
#include "tests/core/exporter/pdf_support.hpp"
#include "tests/core/exporter/print_school.hpp"
#include "tests/support/support.hpp"

namespace pdf_grid_test {

namespace fs = std::filesystem;
namespace sh = core::exporter::sheets;
namespace pdf = core::exporter::pdf_export;
namespace pc = core::exporter::colors;
using RGB = std::array<int, 3>;

RGB rgb(std::string_view hex) { return pc::to_rgb(hex); }

bool near(const RGB& a, const RGB& b, int tolerance = 2) {
  for (int i = 0; i < 3; ++i)
    if (std::abs(a[static_cast<std::size_t>(i)] - b[static_cast<std::size_t>(i)]) > tolerance) return false;
  return true;
}

::testing::AssertionResult colour_at(const pdf_support::Raster& r, double x, double y, std::string_view want,
                                     int tolerance = 2) {
  const RGB got = r.at_mm(x, y);
  if (near(got, rgb(want), tolerance)) return ::testing::AssertionSuccess();
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%02X%02X%02X", got[0], got[1], got[2]);
  return ::testing::AssertionFailure() << "at (" << x << ", " << y << ") mm: " << buf << ", want " << want;
}

// The printing school with a double lesson running over the recess on Thursday.
core::SchoolData school() {
  auto d = print_fixture::school();
  d.lessons.push_back(core::make_ref(core::Lesson{.id = "L6", .section_id = "S1", .subject_id = "SCI", .teacher_id = "T2",
                                                  .weekly_periods = 2, .block_length = 2}));
  d.placements.push_back(print_fixture::at("L6#1", "thu", "P2", "R1"));
  return d;
}

std::vector<std::pair<std::string, std::string>> all_greys(const core::SchoolData& d) {
  std::vector<pc::SubjectColor> subjects;
  for (const auto& s : d.subjects) subjects.push_back({s->id, s->name, s->color_hex});
  return pc::gray_tones(subjects);
}

class PdfGrid : public ::testing::Test {
 protected:
  void SetUp() override {
    core::i18n::reset_for_tests();
    pdf::reset_fonts_for_tests();
  }
  void TearDown() override { core::i18n::reset_for_tests(); }

  fs::path render(const sh::SheetRef& sheet, const pdf::PdfOptions& o, const std::string& name) {
    const fs::path file = dir_ / (name + ".pdf");
    pdf::render({sheet}, file, o);
    return file;
  }
  sh::SheetRef grade_s1() {
    const auto d = school();
    return sh::build_sheet(d, d.placements, sh::SheetKind::GRADE, "S1");
  }
  test_support::TempDir dir_;
};

// Letter, five days: day columns 46.68 mm wide from 36 mm; rows of 24 mm from 41 mm, the recess
// 89 to 93.8 mm (the sheet has pending lessons, so the grid has 142.9 mm).
constexpr double MON = 36.0, WED = 129.36, THU = 176.04, FRI = 222.72, DAY = 46.68;
constexpr double P1 = 41.0, P2 = 65.0, BREAK = 89.0, P3 = 93.8;

TEST_F(PdfGrid, ColourOutput) {
  const auto file = render(grade_s1(), {}, "colour");
  const auto r = pdf_support::raster(file, 144);
  EXPECT_TRUE(colour_at(r, MON + 3, 34.5, "#E6EBF2"));     // header
  EXPECT_TRUE(colour_at(r, 12, P1 + 2, "#E6EBF2"));        // time column
  EXPECT_TRUE(colour_at(r, MON + 5, BREAK + 1, "#F1F2F4"));  // recess band
  // Unavailable without a reason: shaded, no diagonal (it would pass here).
  const double diag_y = P2 + 24 - (8.0 / DAY) * 24;
  EXPECT_TRUE(colour_at(r, FRI + 8, diag_y, "#F1F2F4"));
  EXPECT_TRUE(colour_at(r, FRI + 3, P2 + 3, "#F1F2F4"));
  EXPECT_TRUE(colour_at(r, FRI + 3, P1 + 3, "#F1F2F4"));  // closed with a reason
  // The double of Maths (#ff0000): its tint and its bar, over both rows.
  EXPECT_TRUE(colour_at(r, MON + 5, P1 + 3, "#FFB2B2"));
  EXPECT_TRUE(colour_at(r, MON + 5, P2 + 20, "#FFB2B2"));
  EXPECT_TRUE(colour_at(r, MON + 0.75, P2 + 5, "#FF0000", 8));
  // The split lesson: a colourless first part (NEUTRAL) and Science (#3366CC), side by side.
  EXPECT_TRUE(colour_at(r, WED + 0.75, P1 + 12, "#9AA3B2", 8));
  EXPECT_TRUE(colour_at(r, WED + 3, P1 + 3, pc::tint(std::nullopt)));
  EXPECT_TRUE(colour_at(r, WED + DAY / 2 + 0.75, P1 + 12, "#3366CC", 8));
  EXPECT_TRUE(colour_at(r, WED + DAY / 2 + 3, P1 + 3, "#C2D1F0"));
  // The recess band lies over the double that runs across it.
  EXPECT_TRUE(colour_at(r, THU + 5, P2 + 3, "#C2D1F0"));
  EXPECT_TRUE(colour_at(r, THU + 5, BREAK + 1, "#F1F2F4"));
  EXPECT_TRUE(colour_at(r, THU + 5, P3 + 3, "#F1F2F4"));  // the choir's closure below it
}

TEST_F(PdfGrid, GreyscaleOutputHasNoColourAndHatchesLaterParts) {
  const auto d = school();
  pdf::PdfOptions o;
  o.grays = all_greys(d);
  const auto file = render(grade_s1(), o, "grey");
  const auto r = pdf_support::raster(file, 144);
  for (int y = r.px(33); y < r.px(166); ++y)
    for (int x = r.px(10); x < r.px(269.4); ++x) {
      const RGB p = r.at_px(x, y);
      ASSERT_TRUE(std::abs(p[0] - p[1]) <= 1 && std::abs(p[1] - p[2]) <= 1) << x << "," << y;
    }
  EXPECT_TRUE(colour_at(r, MON + 3, 34.5, "#E6E6E6"));
  EXPECT_TRUE(colour_at(r, MON + 5, BREAK + 1, "#F1F1F1"));
  // English has no colour (NEUTRAL, the first grey); Science is the third grey, written in white.
  const std::string science = "#6B6B6B";
  ASSERT_EQ(pc::text_on(science), "#FFFFFF");
  const RGB hatch = rgb(pc::mix(science, "#FFFFFF", 0.35));
  auto count = [&](double x0, double x1, const RGB& want) {
    int n = 0;
    for (int y = r.px(P1 + 1); y < r.px(P1 + 6); ++y)
      for (int x = r.px(x0); x < r.px(x1); ++x) n += near(r.at_px(x, y), want, 3);
    return n;
  };
  EXPECT_GT(count(WED + DAY / 2 + 1, FRI - 1 - DAY, hatch), 20);
  EXPECT_EQ(count(WED + 1, WED + DAY / 2 - 1, hatch), 0);
  EXPECT_GT(count(WED + 1, WED + DAY / 2 - 1, rgb("#474747")), 100);  // the first part: plain grey
}

TEST_F(PdfGrid, PlainOutputDrawsLinesOnly) {
  pdf::PdfOptions o;
  o.color = false;
  o.grays = all_greys(school());  // ignored without colour
  const auto file = render(grade_s1(), o, "plain");
  const auto r = pdf_support::raster(file, 288, 1, false);
  EXPECT_TRUE(colour_at(r, MON + 3, 34.5, "#FFFFFF", 0));
  EXPECT_TRUE(colour_at(r, MON + 5, BREAK + 1, "#FFFFFF", 0));
  EXPECT_TRUE(colour_at(r, MON + 5, P1 + 3, "#FFFFFF", 0));
  // The unavailable slot without a reason is crossed from bottom-left to top-right.
  int on_line = 0, across = 0;
  for (double t = 0.1; t < 0.95; t += 0.1) {
    const double x = FRI + t * DAY;
    const double y = P2 + 24 - t * 24;
    const int px = r.px(x);
    for (int py = r.px(y) - 2; py <= r.px(y) + 2; ++py) on_line += r.at_px(px, py) == rgb("#8C8C8C");
    if (std::abs(t - 0.5) > 0.05) across += r.at_mm(x, P2 + t * 24) == rgb("#8C8C8C");  // the centre is on both
  }
  EXPECT_GE(on_line, 9);
  EXPECT_EQ(across, 0);
  // The closed slot with a reason has no diagonal.
  EXPECT_TRUE(colour_at(r, FRI + 8, P1 + 24 - (8.0 / DAY) * 24, "#FFFFFF", 0));
  // The outer frame: 1 pt of INK on the grid's left edge.
  EXPECT_EQ(r.at_px(r.px(10.0), r.px(120)), rgb("#000000"));
}

TEST_F(PdfGrid, TextsOfTheGrid) {
  const auto file = render(grade_s1(), {}, "texts");
  const auto words = pdf_support::words(file);
  auto find = [&](const std::string& text) -> const pdf_support::Word* {
    for (const auto& w : words)
      if (w.text == text) return &w;
    return nullptr;
  };
  const std::pair<const char*, double> heads[] = {{"Monday", 168.21}, {"Tuesday", 300.53}, {"Wednesday", 432.85},
                                                  {"Thursday", 565.17}, {"Friday", 697.49}, {"Time", 65.20}};
  for (const auto& [name, centre] : heads) {
    const auto* w = find(name);
    ASSERT_TRUE(w) << name;
    EXPECT_NEAR((w->x_min + w->x_max) / 2, centre, 0.1) << name;
  }
  for (const char* text : {"First", "Second", "Third", "Ana", "Bruno", "Zed", "Lab", "Assembly", "Choir", "Recess"})
    EXPECT_TRUE(find(text)) << text;
  // lessons in the homeroom name no room (the letterhead above the grid names the homeroom)
  for (const auto& w : words)
    if (w.text == "Room") {
      EXPECT_LT(w.y_max, (pdf::MARGIN + pdf::LETTERHEAD) * pdf::MM);
    }

  pdf::PdfOptions es;
  es.language = "es";
  const auto spanish = pdf_support::words(render(grade_s1(), es, "es"));
  const auto* lunes = [&]() -> const pdf_support::Word* {
    for (const auto& w : spanish)
      if (w.text == "Lunes") return &w;
    return nullptr;
  }();
  ASSERT_TRUE(lunes);
  EXPECT_NEAR((lunes->x_min + lunes->x_max) / 2, 168.21, 0.1);
}

// A sheet of `lessons` lesson rows and `breaks` break rows (after every fifth lesson), one cell.
sh::SheetRef crowded(int lessons, int breaks, const std::string& title, const std::string& reason = "") {
  auto s = std::make_shared<sh::TimetableSheet>(sh::TimetableSheet{
      sh::SheetKind::ROOM, "R", "R", sh::School{"School", "", "", "", std::nullopt}, {"mon", "tue", "wed", "thu", "fri"}, {}});
  int b = 0;
  for (int i = 1; i <= lessons; ++i) {
    s->rows.push_back({"p" + std::to_string(i), "Lbl" + std::to_string(i), "08:00", "08:45", false});
    if (i % 5 == 0 && b < breaks) s->rows.push_back({"b" + std::to_string(++b), "", "09:00", "09:15", true});
  }
  s->cells.insert({"tue", "p1"}, sh::Cell{1, {{title, title}}});
  if (!reason.empty()) {
    s->unavailable.insert({"wed", "p2"});
    s->closed.insert({"wed", "p2"}, reason);
  }
  return s;
}

TEST_F(PdfGrid, LabelsTitleSizesAndCuts) {
  // Sixteen lessons and three breaks: rows of 8.07 mm, no labels, titles at 7.5 pt.
  const auto small = crowded(16, 3, "Word");
  const pdf::PdfOptions o;
  EXPECT_EQ(pdf::table_text_size(*small, o), 7.5);
  const auto words = pdf_support::words(render(small, o, "small"));
  double time_height = 0, word_height = 0;
  bool label = false;
  for (const auto& w : words) {
    if (w.text == "Time") time_height = w.y_max - w.y_min;  // bold at 9 pt
    if (w.text == "Word") word_height = w.y_max - w.y_min;
    label = label || w.text.rfind("Lbl", 0) == 0;
  }
  EXPECT_FALSE(label);
  ASSERT_GT(time_height, 0);
  EXPECT_NEAR(word_height / time_height * 9.0, 7.5, 0.01);

  // Five rows of 24 mm show their labels; an overlong title and reason are cut with "…".
  const std::string long_text(120, 'M');
  const auto roomy = crowded(5, 0, long_text, "A very long reason that cannot possibly fit into one day column");
  EXPECT_EQ(pdf::table_text_size(*roomy, o), 10.5);
  const auto big = pdf_support::words(render(roomy, o, "roomy"));
  int labels = 0, cut = 0;
  for (const auto& w : big) {
    labels += w.text.rfind("Lbl", 0) == 0;
    cut += w.text.size() >= 3 && w.text.compare(w.text.size() - 3, 3, "\u2026") == 0;
  }
  EXPECT_EQ(labels, 5);
  EXPECT_EQ(cut, 2);
}

TEST_F(PdfGrid, PendingLineSignaturesAndSwitches) {
  const auto sheet = grade_s1();
  const fs::path file = render(sheet, {}, "page");
  const auto words = pdf_support::words(file);
  const double grid_bottom = 33 + 8 + 5 * 24 + 4.8;
  const pdf_support::Word* still = nullptr;
  const pdf_support::Word* date = nullptr;
  for (const auto& w : words) {
    if (w.text == "Still" && !still) still = &w;
    if (w.text == "Date:") date = &w;
  }
  ASSERT_TRUE(still);
  ASSERT_TRUE(date);
  EXPECT_NEAR(still->x_min, 28.35, 0.01);
  // Baselines from the date line (9 pt at 193.4 mm): the descent scales with the size.
  const double descent_per_pt = (date->y_max - 193.4 * pdf::MM) / 9.0;
  EXPECT_NEAR(still->y_max - descent_per_pt * 8.0, (grid_bottom + 4.0) * pdf::MM, 0.05);
  const auto text = test_support::run({"pdftotext", "-enc", "UTF-8", file.string(), "-"}).out;
  EXPECT_NE(text.find("Still to be placed: English (1), Sport (2)"), std::string::npos) << text;
  EXPECT_NE(text.find("Marta Ruiz"), std::string::npos);
  EXPECT_NE(text.find("Principal"), std::string::npos);  // no position given
  EXPECT_NE(text.find("School stamp"), std::string::npos);
  EXPECT_NE(text.find("2027"), std::string::npos);

  // An overlong pending line is set at 7 pt and cut.
  auto many = std::make_shared<sh::TimetableSheet>(*sheet);
  for (int i = 0; i < 60; ++i) many->pending.push_back({"Subject number " + std::to_string(i), i + 1});
  const auto cut_words = pdf_support::words(render(many, {}, "many"));
  const pdf_support::Word* first = nullptr;
  const pdf_support::Word* last = nullptr;
  for (const auto& w : cut_words)
    if (std::abs(w.y_max - (still->y_max - descent_per_pt * 1.0)) < 0.3) {
      if (!first) first = &w;
      last = &w;
    }
  ASSERT_TRUE(first && last);
  EXPECT_EQ(first->text, "Still");
  EXPECT_EQ(last->text.substr(last->text.size() - 3), "\u2026");

  // All three signature switches off: nothing in the band; the page number stays off one page.
  pdf::PdfOptions off;
  off.content.principal_signature = off.content.stamp_box = off.content.date_line = false;
  for (const auto& w : pdf_support::words(render(sheet, off, "off")))
    EXPECT_FALSE(w.y_min > 183.9 * pdf::MM && w.y_max < 201.9 * pdf::MM) << w.text;

  // A school without a year gets the blank date; a position replaces the principal label.
  auto d = school();
  d.config.school_year = "";
  d.config.principal_position = "Directora";
  const auto other = render(sh::build_sheet(d, d.placements, sh::SheetKind::GRADE, "S2"), {}, "blank");
  const auto other_text = test_support::run({"pdftotext", "-enc", "UTF-8", other.string(), "-"}).out;
  EXPECT_NE(other_text.find("______________ ______"), std::string::npos) << other_text;
  EXPECT_NE(other_text.find("Directora"), std::string::npos);
  EXPECT_EQ(other_text.find("Still to be placed"), std::string::npos);
}

TEST_F(PdfGrid, AnUnreadableColourFailsTheRenderAndKeepsTheTarget) {
  auto d = school();
  auto maths = *d.subjects[0];
  maths.color_hex = "#ff00";  // too short
  d.subjects[0] = core::make_ref(maths);
  const auto sheet = sh::build_sheet(d, d.placements, sh::SheetKind::GRADE, "S1");
  const fs::path target = dir_ / "keep.pdf";
  test_support::write_file(target, "old");
  EXPECT_THROW(pdf::render({sheet}, target), pc::ColorError);
  EXPECT_EQ(test_support::read_file(target), "old");
  pdf::PdfOptions plain;
  plain.color = false;  // plain output reads no part colour
  EXPECT_EQ(pdf::render({sheet}, target, plain), 1);
}

}  // namespace pdf_grid_test
