// The day preview on a real display: clicks report table indexes, the colours on screen, the
// debounced redraw after size changes and the tip over a box. The window is kept in
// build/test-artifacts/day_preview.png.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/base/image.hpp"
#include "core/i18n/i18n.hpp"
#include "tests/ui/kit_fixture.hpp"
#include "ui/look/relayout.hpp"
#include "ui/tk/screenshot.hpp"
#include "ui/views/school_day/day_preview.hpp"

namespace day_preview_test {

using core::Level;
using core::i18n::t;
using core::image::Pixel;
using core::school_day::Draft;
using gui_test::pump_until;
namespace tk = ui::tk;
namespace pvl = ui::views::day_preview;
using ui::views::DayPreview;

class DayPreviewTest : public gui_test::KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    if (HasFatalFailure() || IsSkipped()) return;
    top.set_geometry("460x420+40+40");
    preview = tk::make<DayPreview>(top, [this](int index) { picks.push_back(index); });
    preview->title.configure("-text", t("school_day.preview.title"));
    preview->widget().pack({.fill = tk::Fill::Both, .expand = true});
    // P1 (closed for the whole school, with a problem), an unlabelled break, an unlabelled P2
    // (selected; a recess of lower secondary) and a row whose start is not written 07:30.
    preview->show({{"P1", "Period 1", "07:00", "07:40"},
                   {"REC_1", "", "07:40", "08:00", true},
                   {"P2", "", "08:00", "08:40"},
                   {"P3", "", "7:30", "08:00"}},
                  {Level::PRIMARY, Level::LOWER_SECONDARY}, {0}, {{{"P1", "*"}, "Closed on Monday"}}, 2,
                  Level::PRIMARY, {{Level::LOWER_SECONDARY, {"P2"}}});
    ASSERT_TRUE(pump_until([&] { return preview->canvas.width() > 300 && !preview->redraw_pending(); }));
    ASSERT_EQ(preview->boxes().size(), 6u);
  }

  pvl::Rect box(int row, Level level) const {
    for (const pvl::Box& b : preview->boxes())
      if (b.row == row && b.level == level) return b.rect;
    ADD_FAILURE() << "no box of row " << row;
    return {};
  }

  // The canvas point as a pixel of a capture of the toplevel.
  Pixel pixel(const core::image::Rgba& shot, double cx, double cy) const {
    const int wx = static_cast<int>(cx - preview->canvas.canvasx(0));
    const int wy = static_cast<int>(cy - preview->canvas.canvasy(0));
    return shot.at(preview->canvas.rootx() - top.rootx() + wx, preview->canvas.rooty() - top.rooty() + wy);
  }

  // Whether one of the pixels from x - 2 to x + 2 on line y has the colour (an outline's pixels
  // lie on either side of its coordinate).
  bool near(const core::image::Rgba& shot, double cx, double cy, Pixel color) const {
    for (int dx = -2; dx <= 2; ++dx)
      if (pixel(shot, cx + dx, cy) == color) return true;
    return false;
  }

  std::shared_ptr<DayPreview> preview;
  std::vector<int> picks;
};

TEST_F(DayPreviewTest, ClickReportsTheTableIndexAndTheScreenShowsTheMarks) {
  const pvl::Rect p2 = box(2, Level::PRIMARY);
  preview->canvas.event_generate("<Button-1>", {.x = (p2[0] + p2[2]) / 2, .y = (p2[1] + p2[3]) / 2});
  const pvl::Rect p2_lower = box(2, Level::LOWER_SECONDARY);
  preview->canvas.event_generate("<Button-1>", {.x = (p2_lower[0] + p2_lower[2]) / 2, .y = p2_lower[1] + 3});
  preview->canvas.event_generate("<Button-1>", {.x = p2[2] + 3, .y = (p2[1] + p2[3]) / 2});  // between columns
  preview->canvas.event_generate("<Button-1>", {.x = 10, .y = (p2[1] + p2[3]) / 2});         // the axis
  EXPECT_EQ(picks, (std::vector<int>{2, 2}));
  EXPECT_TRUE(preview->hint.managed());
  EXPECT_NE(preview->foot.cget_str("-text"), "");

  const auto dir = std::filesystem::path(PELANTRO_BINARY_DIR) / "test-artifacts";
  std::filesystem::create_directories(dir);
  tk::capture_png(top, dir / "day_preview.png");
  const core::image::Rgba shot = tk::capture(top);
  const pvl::Rect p1 = box(0, Level::PRIMARY);
  const double p1_middle = (p1[1] + p1[3]) / 2.0;
  EXPECT_TRUE(near(shot, p1[0], p1_middle, Pixel{239, 68, 68, 255})) << "problem outline";
  EXPECT_TRUE(near(shot, p2[0], (p2[1] + p2[3]) / 2.0, Pixel{30, 136, 229, 255})) << "selected outline";
  EXPECT_EQ(pixel(shot, p1[2] - 4, p1[1] + 3), (Pixel{250, 204, 21, 255})) << "closed mark";
  const pvl::Rect p1_lower = box(0, Level::LOWER_SECONDARY);
  EXPECT_EQ(pixel(shot, p1_lower[0] + 5, p1_lower[3] - 4), (Pixel{28, 31, 38, 255})) << "muted box";
  const pvl::Rect brk = box(1, Level::PRIMARY);
  EXPECT_EQ(pixel(shot, brk[0] + 5, (brk[1] + brk[3]) / 2.0), (Pixel{42, 46, 55, 255})) << "break box";
  EXPECT_EQ(pixel(shot, p2[0] + 5, p2[3] - 4), (Pixel{21, 23, 28, 255})) << "teaching box";
}

TEST_F(DayPreviewTest, ABurstOfSizeChangesRedrawsOnce) {
  const std::size_t before = preview->draw_count();
  const auto sizes = std::make_shared<int>(0);
  preview->canvas.bind("<Configure>", [sizes](const tk::Event&) { ++*sizes; }, tk::Bind::Add);
  // Ten new sizes, each one on the canvas before the next, and no timer run in between: a burst
  // however long the machine takes over it.
  for (int i = 1; i <= 10; ++i) {
    top.set_geometry("460x" + std::to_string(420 + 3 * i));
    in().update_without_timers();
  }
  EXPECT_EQ(*sizes, 10);
  EXPECT_TRUE(preview->redraw_pending());
  EXPECT_EQ(preview->draw_count(), before);
  ASSERT_TRUE(pump_until([&] { return preview->draw_count() > before && !preview->redraw_pending(); }));
  EXPECT_EQ(preview->draw_count(), before + 1);
  EXPECT_EQ(preview->boxes().size(), 6u);
}

TEST_F(DayPreviewTest, TipNamesAnUnlabelledTeachingPeriodAsANewPeriod) {
  const pvl::Rect p2 = box(2, Level::PRIMARY);
  const int x = (p2[0] + p2[2]) / 2, y = (p2[1] + p2[3]) / 2;
  preview->canvas.event_generate("<Motion>", {.x = x, .y = y, .x_root = preview->canvas.rootx() + x,
                                              .y_root = preview->canvas.rooty() + y});
  EXPECT_EQ(preview->tip().text(),
            t("school_day.preview.tip", {{"name", t("school_day.new_period")}, {"start", "08:00"}, {"end", "08:40"}}));
  preview->canvas.event_generate("<Motion>", {.x = 10, .y = y});
  EXPECT_EQ(preview->tip().text(), "");

  // One level: the hint goes; the caller's later changes do not reach the picture.
  std::vector<Draft> rows{{"P1", "", "07:00", "07:40"}};
  preview->show(rows, {Level::PRIMARY});
  rows.clear();
  EXPECT_FALSE(preview->hint.managed());
  EXPECT_EQ(preview->boxes().size(), 1u);
  EXPECT_EQ(preview->numbers().at({Level::PRIMARY, 0}), 1);
}

TEST_F(DayPreviewTest, EveryPeriodOfALongDayHasItsLabelDrawnInsideItsBox) {
  // 07:00 to 14:20 on a canvas of about 250 pixels: a 20-minute period and a 20-minute break are
  // shorter than a line on an even scale.
  std::vector<Draft> rows;
  int minute = 7 * 60;
  const auto clock = [](int m) {
    const auto two = [](int v) { return std::string(v < 10 ? "0" : "") + std::to_string(v); };
    return two(m / 60) + ":" + two(m % 60);
  };
  for (int i = 1; i <= 12; ++i) {
    const bool brk = i == 8;
    const int length = i == 4 || brk ? 20 : 40;
    rows.push_back({"R" + std::to_string(i), "", clock(minute), clock(minute + length), brk});
    minute += length;
  }
  top.set_geometry("460x360");
  preview->show(rows, {});
  ASSERT_TRUE(pump_until([&] { return preview->canvas.height() < 320 && !preview->redraw_pending(); }));
  ASSERT_EQ(preview->boxes().size(), rows.size());

  // The texts on the canvas with their boxes on screen.
  struct Drawn {
    std::string text;
    std::vector<int> bbox;
  };
  std::vector<Drawn> drawn;
  for (const std::string& id : preview->canvas.call("find", {"all"}).to_strings()) {
    if (preview->canvas.call("type", {id}).str() != "text") continue;
    std::vector<int> bbox;
    for (const std::string& v : preview->canvas.call("bbox", {id}).to_strings()) bbox.push_back(std::stoi(v));
    drawn.push_back({preview->canvas.call("itemcget", {id, "-text"}).str(), bbox});
  }
  for (const pvl::Box& b : preview->boxes()) {
    const auto number = preview->numbers().find({b.level, b.row});
    const std::string label =
        number != preview->numbers().end() ? t("school_day.short", {{"number", number->second}}) : t("matrix.break_label");
    const auto it = std::find_if(drawn.begin(), drawn.end(), [&](const Drawn& d) { return d.text == label; });
    ASSERT_NE(it, drawn.end()) << label;
    // Whole inside its box, the outline's pixel left to it.
    EXPECT_GE(it->bbox[1], b.rect[1] - 1) << label;
    EXPECT_LE(it->bbox[3], b.rect[3] + 1) << label;
    EXPECT_GE(it->bbox[0], b.rect[0]) << label;
    EXPECT_LE(it->bbox[2], b.rect[2]) << label;
  }
  // And every start has its time on the axis.
  for (const Draft& row : rows)
    EXPECT_NE(std::find_if(drawn.begin(), drawn.end(), [&](const Drawn& d) { return d.text == row.start; }), drawn.end())
        << row.start;
}

}  // namespace day_preview_test
