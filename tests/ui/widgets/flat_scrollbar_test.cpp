// The flat scrollbar on a real canvas: thumb drawing, presses, drags, colours and wiring.
#include <gtest/gtest.h>

#include "tests/ui/kit_fixture.hpp"
#include "ui/look/theme.hpp"
#include "ui/widgets/flat_scrollbar.hpp"

namespace flat_scrollbar_test {

using gui_test::KitTest;
namespace tk = ui::tk;
using ui::widgets::FlatScrollbar;

// Puts one space between arguments and none before the first, so a call with scroll, -1 and pages
// is recorded as "scroll -1 pages" and a test can compare whole calls as plain strings.
std::string joined(std::span<const tk::Obj> args) {
  std::string out;
  for (const auto& a : args) out += (out.empty() ? "" : " ") + a.str();
  return out;
}

// Commands made by bar() capture this fixture and append to its calls, so a bar must not run its
// command after the test ends; the tests hold their bars in local variables for that reason.
class FlatScrollbarTest : public KitTest {
 protected:
  // A vertical bar 10 × 200 pixels that records its commands.
  std::shared_ptr<FlatScrollbar> bar(bool with_command = true) {
    // Without a command the bar gets an empty ArgsCommand, the state in which a press must be
    // ignored instead of calling nothing.
    auto b = tk::make<FlatScrollbar>(top, "vertical", with_command ? tk::ArgsCommand([this](std::span<const tk::Obj> args) {
                                                         calls.push_back(joined(args));
                                                       })
                                                                   : tk::ArgsCommand{});
    // Tk applies a placed size only while it handles events, and the thumb is computed from the
    // real height, so the bar is handed out after it has reached 200 pixels.
    b->widget().place({.x = 0, .y = 0, .width = 10, .height = 200});
    gui_test::pump_until([&] { return b->widget().height() == 200; });
    return b;
  }
  void press(const FlatScrollbar& b, int y) { b.widget().event_generate("<ButtonPress-1>", {.x = 5, .y = y}); }
  void drag(const FlatScrollbar& b, int y) {
    b.widget().event_generate("<Motion>", {.x = 5, .y = y, .state = 1u << 8});  // button 1 held
  }
  void release(const FlatScrollbar& b) { b.widget().event_generate("<ButtonRelease-1>", {.x = 5, .y = 0}); }
  // The four numbers are left, top, right and bottom of the thumb's canvas item, in pixels.
  std::vector<double> thumb(const FlatScrollbar& b) { return b.widget().coords(b.thumb_item()); }

  std::vector<std::string> calls;
};

TEST_F(FlatScrollbarTest, ThumbFollowsTheVisiblePart) {
  auto b = bar();
  EXPECT_EQ(b->widget().reqwidth(), 10);
  EXPECT_FALSE(b->needed());
  // Before the first set there is no view to show: the thumb has no area, and the press and drag
  // below must not call the command.
  EXPECT_EQ(thumb(*b), (std::vector<double>{0, 0, 0, 0}));
  press(*b, 100);
  drag(*b, 120);
  EXPECT_TRUE(calls.empty());  // nothing to scroll

  b->set("0.25", "0.5");  // as Tk passes them
  EXPECT_EQ(b->get(), (std::pair{0.25, 0.5}));
  EXPECT_TRUE(b->needed());
  // A quarter of 200 is 50 and a half is 100; across the bar the thumb leaves 2 of the 10 pixels
  // free on each side.
  EXPECT_EQ(thumb(*b), (std::vector<double>{2, 50, 8, 100}));
  b->set(0.0, 0.05);
  // The natural length would be 0.05 × 200 = 10 pixels, so the minimum of 28 applies, kept inside
  // the track at 0.
  EXPECT_EQ(thumb(*b), (std::vector<double>{2, 0, 8, 28}));
  // Text that is no number throws before anything is stored, so the last good pair stays readable.
  EXPECT_THROW(b->set("half", "1"), tk::Error);
  EXPECT_EQ(b->get(), (std::pair{0.0, 0.05}));

  // A new size redraws at once.
  b->set(0.25, 0.5);
  b->widget().place({.x = 0, .y = 0, .width = 10, .height = 400});
  gui_test::pump_until([&] { return b->widget().height() == 400; });
  EXPECT_EQ(thumb(*b), (std::vector<double>{2, 100, 8, 200}));
}

TEST_F(FlatScrollbarTest, PressesPageAndTheThumbDrags) {
  auto b = bar();
  b->set(0.25, 0.5);  // thumb 50..100
  press(*b, 49);
  press(*b, 101);
  EXPECT_EQ(calls, (std::vector<std::string>{"scroll -1 pages", "scroll 1 pages"}));
  calls.clear();
  press(*b, 60);  // on the thumb: grabbed 10 pixels below its start
  EXPECT_TRUE(calls.empty());
  drag(*b, 90);
  drag(*b, -30);
  drag(*b, 500);
  release(*b);
  drag(*b, 90);  // after the release: no drag
  // The grab offset is subtracted before dividing by the track: (90 - 10) / 200 = 0.4. At -30 the
  // result is negative and is cut to 0.0, while (500 - 10) / 200 = 2.45 passes 1 uncut.
  EXPECT_EQ(calls, (std::vector<std::string>{"moveto 0.4", "moveto 0.0", "moveto 2.45"}));

  auto silent = bar(false);
  silent->set(0.25, 0.5);
  calls.clear();
  press(*silent, 10);
  EXPECT_TRUE(calls.empty());
  // A command set later works from the next press on, without another set; 10 lies above the
  // thumb's start at 50, so it pages back.
  silent->set_command([this](std::span<const tk::Obj> args) { calls.push_back(joined(args)); });
  press(*silent, 10);
  EXPECT_EQ(calls, (std::vector<std::string>{"scroll -1 pages"}));
}

TEST_F(FlatScrollbarTest, ThumbLightsUpUnderThePointerAndDuringADrag) {
  auto b = bar();
  b->set(0.25, 0.5);
  auto fill = [&] { return b->widget().itemcget(b->thumb_item(), "-fill").str(); };
  EXPECT_EQ(fill(), "#4c515d");
  b->widget().event_generate("<Enter>");
  EXPECT_EQ(fill(), ui::theme::TOKENS.text_muted);
  b->widget().event_generate("<Leave>");
  EXPECT_EQ(fill(), "#4c515d");
  b->widget().event_generate("<Enter>");
  press(*b, 70);
  b->widget().event_generate("<Leave>");
  EXPECT_EQ(fill(), ui::theme::TOKENS.text_muted);  // the drag goes on outside the bar
  release(*b);
  // Releasing the button does not dim the thumb by itself; the next Leave does.
  EXPECT_EQ(fill(), ui::theme::TOKENS.text_muted);
  b->widget().event_generate("<Leave>");
  EXPECT_EQ(fill(), "#4c515d");
}

TEST_F(FlatScrollbarTest, DrivesAScrolledCanvasBothWays) {
  tk::Canvas canvas = tk::Canvas::create(top, {{"-height", 100}, {"-width", 100}});
  canvas.place({.x = 20, .y = 0, .width = 100, .height = 100});
  // A window 100 pixels high on a region of 400 shows a quarter of it, hence the view 0.0 to 0.25
  // expected below.
  canvas.set_scrollregion(0, 0, 100, 400);
  auto b = tk::make<FlatScrollbar>(top);
  b->widget().place({.x = 0, .y = 0, .width = 10, .height = 100});
  b->attach(canvas);
  // The canvas reports its view through the bar's set.
  EXPECT_TRUE(gui_test::pump_until([&] { return b->get() == std::pair{0.0, 0.25}; }));
  press(*b, 90);  // below the thumb: one page down
  in().update();
  // How far a page moves is the canvas's own affair, so the test asks only for movement and then
  // for the bar to agree with the canvas.
  EXPECT_GT(canvas.yview().first, 0.0);
  EXPECT_EQ(b->get(), canvas.yview());

  auto horizontal = tk::make<FlatScrollbar>(top, "horizontal");
  EXPECT_FALSE(horizontal->vertical());
  EXPECT_EQ(horizontal->widget().reqheight(), ui::theme::px(10));
  horizontal->widget().place({.x = 0, .y = 150, .width = 200, .height = 10});
  gui_test::pump_until([&] { return horizontal->widget().width() == 200; });
  horizontal->set(0.5, 0.75);
  // The axes change places: 0.5 and 0.75 of 200 give 100 and 150 along x, and the 2-pixel margin
  // now applies to y.
  EXPECT_EQ(horizontal->widget().coords(horizontal->thumb_item()), (std::vector<double>{100, 2, 150, 8}));
}

}  // namespace flat_scrollbar_test
