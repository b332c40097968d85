// The availability grid on a real canvas: what it paints (build/test-artifacts/availability_grid.png),
// pointer strokes and keys through Tk's bindings, the focus outline, the flash timer, hover tips,
// and a grid destroyed while its timers are pending.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "tests/ui/kit_fixture.hpp"
#include "ui/look/colors.hpp"
#include "ui/tk/screenshot.hpp"
#include "ui/widgets/availability_grid.hpp"

namespace availability_grid_test {

using gui_test::KitTest;
namespace tk = ui::tk;
namespace ag = ui::widgets::availability_grid;
using ui::theme::TOKENS;
using ui::widgets::AvailabilityGrid;

// Every period gets the same order and times, so rows differ only by id, break flag and place in
// the list.
core::Ref<core::Period> period(std::string id, bool is_break = false) {
  return core::make_ref(core::Period{.id = std::move(id), .order = 0, .label = "", .start_time = "08:00",
                                     .end_time = "08:45", .is_break = is_break});
}

// Five rows but four numbers: the break R1 sits between P2 and P3 and has no entry in the number
// map.
const ag::Rows PERIODS{{period("P1"), period("P2"), period("R1", true), period("P3"), period("P4")},
                      {{"P1", 1}, {"P2", 2}, {"P3", 3}, {"P4", 4}}};
const std::vector<std::string> DAYS{"mon", "tue", "wed", "thu", "fri"};

// Builds one grid with a blocked cell (tue P1), a lesson (wed P2) and a closed cell (fri P4), and
// records what the callbacks report, so tests can check both the number of reports and their
// content.
class AvailabilityGridTest : public KitTest {
 protected:
  // If the base setup failed or skipped, the window may not be usable, so nothing is built on it.
  // The closing update lets Tk lay out the canvas before a test asks for cell boxes.
  void SetUp() override {
    KitTest::SetUp();
    if (HasFatalFailure() || IsSkipped()) return;
    top.set_geometry("700x320+40+40");
    ag::Callbacks cb;
    cb.on_change = [this](const ag::SlotTexts& b) { changes.push_back(b); };
    cb.on_reason = [this](const std::vector<ag::Slot>& slots) { reasons.push_back(slots); };
    grid = tk::make<AvailabilityGrid>(top, cb);
    grid->widget().pack({.fill = tk::Fill::Both, .expand = true});
    grid->set_data(DAYS, PERIODS, {{{"tue", "P1"}, ""}}, {}, {{{"wed", "P2"}, ag::GridCell{{{"Math", "7A", "#1E88E5"}}}}},
                   {{{"fri", "P4"}, "School closed: staff training day"}});
    in().update();
  }
  ag::Box box(const char* day, const char* p) const { return grid->model().cell_box(day, p); }
  // Counts canvas items, not cells: one blocked cell contributes two "cross" items.
  std::size_t count(const char* tag) const { return grid->widget().find_withtag(tk::Tag(tag)).size(); }
  // Coordinates are relative to the canvas and lose their fraction, so a centre at 45.5 is sent as
  // 45.
  void generate(std::string_view sequence, double x, double y, unsigned state = 0) {
    grid->widget().event_generate(sequence, {.x = static_cast<int>(x), .y = static_cast<int>(y), .state = state});
  }

  std::shared_ptr<AvailabilityGrid> grid;
  std::vector<ag::SlotTexts> changes;
  std::vector<std::vector<ag::Slot>> reasons;
};

// Returns the largest difference over red, green and blue; alpha is ignored. For example, pixel
// (10, 20, 30) against #0C1419, which is (12, 20, 25), gives 5.
int channel_gap(const core::image::Pixel& p, const std::string& color) {
  const auto rgb = ui::colors::hex_to_rgb(color);
  int gap = 0;
  for (int i = 0; i < 3; ++i) gap = std::max(gap, std::abs(p[i] - rgb[i]));
  return gap;
}

TEST_F(AvailabilityGridTest, PaintsCellStatesInBothModes) {
  // The shot covers the whole top window while boxes are relative to the canvas, so the canvas
  // offset within the window is added first.
  const auto probe = [&](const core::image::Rgba& shot, const ag::Box& b, double dx, double dy) {
    const tk::Widget& c = grid->widget();
    return shot.at(c.rootx() - top.rootx() + static_cast<int>(b.x0 + dx),
                   c.rooty() - top.rooty() + static_cast<int>(b.y0 + dy));
  };
  const std::string danger30 = ui::colors::blend(TOKENS.bg, TOKENS.danger, 0.3);
  grid->set_mode(ag::EDIT);
  in().update();
  EXPECT_EQ(grid->widget().cget_str("-cursor"), "hand2");
  auto shot = tk::capture(top);
  // A gap of 1 per channel is allowed for rounding in the blend. The blocked cell is tinted with
  // 0.3 in Edit and 0.2 in View, so this also tells the two modes apart.
  EXPECT_LE(channel_gap(probe(shot, box("tue", "P1"), 5, 5), danger30), 1);

  grid->set_mode(ag::VIEW);
  in().update();
  const auto dir = std::filesystem::path(PELANTRO_BINARY_DIR) / "test-artifacts";
  std::filesystem::create_directories(dir);
  // The PNG is written for a person to look at; the checks below read a separate capture.
  tk::capture_png(top, dir / "availability_grid.png");
  shot = tk::capture(top);
  EXPECT_LE(channel_gap(probe(shot, box("tue", "P1"), 5, 5), ui::colors::blend(TOKENS.bg, TOKENS.danger, 0.2)), 1);
  const ag::Box brk = box("thu", "R1");
  EXPECT_LE(channel_gap(probe(shot, brk, 10, (brk.y1 - brk.y0) / 2), ui::colors::blend(TOKENS.bg, TOKENS.border, 0.55)),
            1);
  const ag::Box lesson = box("wed", "P2");
  // Sampled near the top right corner, away from the lesson's left side.
  EXPECT_LE(channel_gap(probe(shot, lesson, (lesson.x1 - lesson.x0) - 5, 4), ui::colors::blend(TOKENS.bg, "#1E88E5", 0.42)),
            1);
}

TEST_F(AvailabilityGridTest, StrokesAndKeysGoThroughTheBindings) {
  grid->set_mode(ag::EDIT);
  in().update();
  const ag::Box a = box("mon", "P1"), b = box("mon", "P2"), c = box("thu", "P2");
  generate("<ButtonPress-1>", (a.x0 + a.x1) / 2, (a.y0 + a.y1) / 2);
  // 256 is Tk's state bit for a held first button; B1-Motion bindings match only when it is set.
  generate("<B1-Motion>", (b.x0 + b.x1) / 2, (b.y0 + b.y1) / 2, 256);
  generate("<B1-Motion>", (c.x0 + c.x1) / 2, (c.y0 + c.y1) / 2, 256);
  // A stroke reports nothing while it is still being drawn; the single report comes on release.
  EXPECT_TRUE(changes.empty());
  generate("<ButtonRelease-1>", (c.x0 + c.x1) / 2, (c.y0 + c.y1) / 2, 256);
  in().update();
  ASSERT_EQ(changes.size(), 1u);
  // The initial tue P1 plus mon P1, mon P2 and thu P2. The jump from mon to thu does not fill tue
  // or wed, so a stroke covers the cells it visits and not a rectangle.
  EXPECT_EQ(changes[0].size(), 4u);
  EXPECT_TRUE(changes[0].contains({"thu", "P2"}));
  EXPECT_EQ(count("cross"), 8u);

  // Escape with the button held cancels a stroke: the cells are as they were, the release
  // reports nothing.
  const ag::Box d = box("tue", "P1");
  // Tk delivers key events to the window with the focus, so Escape needs the canvas to hold it.
  grid->widget().focus_force();
  in().update();
  generate("<ButtonPress-1>", (d.x0 + d.x1) / 2, (d.y0 + d.y1) / 2);
  generate("<B1-Motion>", (a.x0 + a.x1) / 2, (a.y0 + a.y1) / 2, 256);
  // Starting on a blocked cell makes the stroke free cells: tue P1 and mon P1 lose their crosses,
  // leaving two cells with two items each.
  EXPECT_EQ(count("cross"), 4u);
  grid->widget().event_generate("<Key-Escape>", {.keysym = "Escape"});
  // Motion after Escape must not revive the stroke, even though the button still counts as held.
  generate("<B1-Motion>", (b.x0 + b.x1) / 2, (b.y0 + b.y1) / 2, 256);
  generate("<ButtonRelease-1>", (b.x0 + b.x1) / 2, (b.y0 + b.y1) / 2, 256);
  in().update();
  EXPECT_EQ(changes.size(), 1u);
  EXPECT_EQ(count("cross"), 8u);
  EXPECT_EQ(grid->model().blocked().size(), 4u);
  grid->forget_marks();

  // Keys: the first Right places the focus at the top-left free cell, Space blocks it, F2 asks.
  grid->set_data(DAYS, PERIODS, {}, {{"mon", "P1"}});
  changes.clear();
  grid->widget().focus_force();
  in().update();
  grid->widget().event_generate("<Right>");
  in().update();
  // mon P1 was passed as the fourth argument and does not count as free, so the focus lands one
  // day further along the top row.
  EXPECT_EQ(grid->model().focus(), (ag::Slot{"tue", "P1"}));
  EXPECT_EQ(count("selection"), 1u);
  grid->widget().event_generate("<space>");
  grid->widget().event_generate("<F2>");
  in().update();
  // Still one change after both keys: Space makes it, and F2 only reports the slot through
  // on_reason.
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0].keys(), (std::vector<ag::Slot>{{"tue", "P1"}}));
  ASSERT_EQ(reasons.size(), 1u);
  EXPECT_EQ(reasons[0], (std::vector<ag::Slot>{{"tue", "P1"}}));

  // The focus outline only while the canvas holds the focus.
  tk::Widget entry = tk::Widget::create(top, "ttk::entry");
  entry.pack();
  in().update();
  entry.focus_force();
  in().update();
  // Redraws explicitly, so the count reflects a drawing made while the entry has the focus.
  grid->draw();
  EXPECT_EQ(count("selection"), 0u);
  entry.destroy();
}

// One change per gesture: a double click on a free cell in Edit mode blocks it once; a later click
// on it frees it.
TEST_F(AvailabilityGridTest, ADoubleClickOnAFreeCellBlocksItOnce) {
  grid->set_mode(ag::EDIT);
  in().update();
  const auto click = [this](const ag::Box& at) {
    const double x = (at.x0 + at.x1) / 2, y = (at.y0 + at.y1) / 2;
    generate("<ButtonPress-1>", x, y);
    generate("<ButtonRelease-1>", x, y, 256);
  };
  const ag::Box a = box("mon", "P1");
  click(a);
  // The same place again at once, which Tk treats as a double click; it must not undo the first.
  click(a);
  in().update();
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_TRUE(changes.back().contains({"mon", "P1"}));
  // A click elsewhere breaks the click sequence, so the next one on mon P1 counts as a fresh
  // single click. That gives one change from the double click and two more here.
  click(box("thu", "P2"));
  click(a);
  in().update();
  ASSERT_EQ(changes.size(), 3u);
  EXPECT_TRUE(changes.back().contains({"thu", "P2"}));
  EXPECT_FALSE(changes.back().contains({"mon", "P1"}));
}

TEST_F(AvailabilityGridTest, FlashEndsOnItsTimerAndTipsFollowThePointer) {
  grid->flash({{"wed", "P2", 2}}, 200);
  EXPECT_EQ(count("flash"), 2u);
  EXPECT_TRUE(grid->flash_pending());
  // Timers fire only while the event loop runs, so the wait pumps it, with 100 ms to spare over
  // the 200 ms flash.
  EXPECT_TRUE(gui_test::pump_until([&] { return count("flash") == 0; }, std::chrono::milliseconds(300)));
  EXPECT_TRUE(grid->model().flashing().empty());

  const ag::Box closed = box("fri", "P4");
  generate("<Motion>", closed.x0 + 5, closed.y0 + 5);
  EXPECT_TRUE(gui_test::pump_until([&] { return grid->tooltip().shown(); }, std::chrono::milliseconds(800)));
  EXPECT_EQ(grid->tooltip().text(), "School closed: staff training day");
  // The window path is kept to show that a move within the same cell leaves the existing tip up
  // instead of building a new one.
  const std::string window = grid->tooltip().window()->path();
  generate("<Motion>", closed.x0 + 9, closed.y0 + 7);
  in().update();
  ASSERT_TRUE(grid->tooltip().shown());
  EXPECT_EQ(grid->tooltip().window()->path(), window);
  grid->widget().event_generate("<Leave>");
  in().update();
  EXPECT_FALSE(grid->tooltip().shown());
}

TEST_F(AvailabilityGridTest, DestroyedWithAFlashAndATipPending) {
  const ag::Box closed = box("fri", "P4");
  grid->flash({{"wed", "P2", 1}}, 100);
  generate("<Motion>", closed.x0 + 5, closed.y0 + 5);
  EXPECT_TRUE(grid->tooltip().pending());
  // The weak pointer shows that pending timers do not keep the grid alive: once the fixture drops
  // its pointer, the object must be gone.
  std::weak_ptr<AvailabilityGrid> gone = grid;
  grid->widget().destroy();
  grid.reset();
  EXPECT_TRUE(gone.expired());
  const auto start = std::chrono::steady_clock::now();
  // Pumps events for about 550 ms, well past the 100 ms flash, so a timer left behind would get
  // its chance to fire on the destroyed widget. The 600 ms limit only has to exceed that time.
  gui_test::pump_until([&] { return std::chrono::steady_clock::now() - start > std::chrono::milliseconds(550); },
                       std::chrono::milliseconds(600));
  EXPECT_TRUE(take_errors().empty());
}

}  // namespace availability_grid_test
