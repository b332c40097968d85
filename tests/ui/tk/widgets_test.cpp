// Canvas items made through one reused argument vector, the colours such a batch holds, and
// deleting them all; options set only where they differ.
#include <gtest/gtest.h>

#include <string>

#include <X11/Xlib.h>

#include "tests/ui/gui_test.hpp"
#include "ui/tk/widgets.hpp"

namespace widgets_test {

using gui_test::GuiTest;
using namespace ui::tk;

TEST_F(GuiTest, ItemBatchGivesEachItemItsOwnOptionsAndTags) {
  Canvas canvas = Canvas::create(top);
  ItemBatch batch(canvas);
  const long long a = batch.item("rectangle").at(1).at(2).at(30).at(40).option("-fill", "#102030")
                          .tags({Tag("cell", 1, 2), Tag("badge")}).create();
  // A shorter item after a longer one: nothing of the first is left in the vector.
  const long long b = batch.item("text").at(5.5).at(6).option_value("-text", "{a b} \"c\" [d]").create();
  const long long c = batch.item("rectangle").at(0).at(0).at(1).at(1).option("-fill", "#102030")
                          .tags({Tag("cell", 1, 2), Tag("badge")}).create();
  const long long d = batch.item("oval").at(0).at(0).at(1).at(1).tags({Tag("badge"), Tag("cell", 1, 2)}).create();

  EXPECT_EQ(canvas.coords(a), (std::vector<double>{1, 2, 30, 40}));
  EXPECT_EQ(canvas.itemcget(a, "-fill").str(), "#102030");
  EXPECT_EQ(canvas.gettags(a), (std::vector<std::string>{"cell_1_2", "badge"}));
  EXPECT_EQ(canvas.coords(b), (std::vector<double>{5.5, 6}));
  EXPECT_EQ(canvas.itemcget(b, "-text").str(), "{a b} \"c\" [d]");
  EXPECT_TRUE(canvas.gettags(b).empty());
  EXPECT_EQ(canvas.gettags(c), canvas.gettags(a));
  EXPECT_EQ(canvas.gettags(d), (std::vector<std::string>{"badge", "cell_1_2"}));
  EXPECT_EQ(canvas.find_withtag(Tag("cell", 1, 2)), (std::vector<long long>{a, c, d}));

  EXPECT_THROW(ItemBatch(canvas).create(), Error);
  batch.item("rectangle").at(0);
  EXPECT_THROW(batch.create(), Error);  // Tk's own complaint, not a crash
  EXPECT_EQ(canvas.call("find", {"all"}).to_list().size(), 4u);

  canvas.delete_all();
  EXPECT_TRUE(canvas.call("find", {"all"}).to_list().empty());
  EXPECT_NO_THROW(canvas.delete_all());
}

// Tk asks the X server for a colour that nothing uses, and waits for the answer. A batch holds the
// colours of its items, so that drawing them all again after deleting them waits for nothing; the
// colours are given back with the batch. The colours are ones nothing else in the program uses.
TEST_F(GuiTest, ItemBatchHoldsItsColoursWhileItLives) {
  Canvas canvas = Canvas::create(top);
  Display* display = gui_test::interp().display();
  const auto draw = [&](ItemBatch& batch) {
    const long long box =
        batch.item("rectangle").at(0).at(0).at(9).at(9).option("-fill", "#0b1c2d").option("-outline", "#3e4f5a").create();
    batch.item("line").at(0).at(0).at(9).at(9).option("-fill", "#6b7c8d").option("-activefill", "#9eafba").create();
    return box;
  };
  const auto waits_on_server = [&](const auto& work) {
    XSync(display, False);
    const unsigned long answered = LastKnownRequestProcessed(display);
    work();
    return LastKnownRequestProcessed(display) != answered;
  };
  {
    ItemBatch batch(canvas);
    draw(batch);
    canvas.delete_all();
    long long box = 0;
    EXPECT_FALSE(waits_on_server([&] { box = draw(batch); }));
    EXPECT_EQ(canvas.itemcget(box, "-fill").str(), "#0b1c2d");
    EXPECT_EQ(canvas.itemcget(box, "-outline").str(), "#3e4f5a");
    canvas.delete_all();
    // A name Tk does not know is still the item's error, and the batch goes on.
    EXPECT_THROW(batch.item("rectangle").at(0).at(0).at(1).at(1).option("-fill", "#nocolour").create(), Error);
    EXPECT_NO_THROW(draw(batch));
  }
  canvas.delete_all();
  // Given back with the batch: a new one asks the server again.
  ItemBatch later(canvas);
  EXPECT_TRUE(waits_on_server([&] { draw(later); }));
  EXPECT_EQ(canvas.call("find", {"all"}).to_list().size(), 2u);
}

TEST_F(GuiTest, ConfigureChangedSetsOnlyTheOptionsThatDiffer) {
  const Widget label = Widget::create(top, "label", {{"-text", "{a b} [c]"}, {"-fg", "#102030"}});
  EXPECT_FALSE(label.configure_changed({{"-text", "{a b} [c]"}, {"-fg", "#102030"}}));
  EXPECT_TRUE(label.configure_changed({{"-text", "{a b} [c]"}, {"-fg", "#405060"}}));
  EXPECT_EQ(label.cget_str("-text"), "{a b} [c]");
  EXPECT_EQ(label.cget_str("-fg"), "#405060");
  EXPECT_TRUE(label.configure_changed({{"-text", ""}}));
  EXPECT_EQ(label.cget_str("-text"), "");
  EXPECT_THROW(label.configure_changed({{"-nosuchoption", "1"}}), Error);
}

// A window that does not show but has its X window is laid out all the same: a window made in it
// later gets its own X window at once, so that it hears its sizes, and so does a frame given its X
// windows and its size by hand (a screen made behind the one that shows). Nothing of it is mapped.
TEST_F(GuiTest, WindowsInsideAnUnmappedFrameAreLaidOutUnmapped) {
  const Widget page = Widget::create(top, "frame");
  page.place({.x = 0, .y = 0, .width = 300, .height = 200});
  in().update();
  ASSERT_TRUE(page.ismapped());
  page.place_forget();
  in().update();
  ASSERT_FALSE(page.ismapped());
  const Widget box = Widget::create(page, "frame");
  const Widget label = Widget::create(box, "label", {{"-text", "Room 12"}});
  label.pack({.fill = Fill::Both, .expand = true});
  box.pack({.fill = Fill::Both, .expand = true});
  in().update();
  EXPECT_FALSE(label.ismapped());
  EXPECT_EQ(label.width(), 300);
  EXPECT_EQ(label.height(), 200);
  page.move_resize(0, 0, 240, 120);
  in().update();
  EXPECT_EQ(label.width(), 240);
  EXPECT_EQ(label.height(), 120);
  EXPECT_FALSE(page.ismapped());

  // Made in a shown window, a frame has no X window until it is mapped: given them, and a size, its
  // content is laid out unmapped.
  const Widget held = Widget::create(top, "frame");
  const Widget inner = Widget::create(held, "frame");
  const Widget text = Widget::create(inner, "label", {{"-text", "Period 4"}});
  text.pack({.fill = Fill::Both, .expand = true});
  inner.pack({.fill = Fill::Both, .expand = true});
  held.make_windows();
  held.move_resize(0, 0, 200, 100);
  in().update();
  EXPECT_FALSE(held.ismapped());
  EXPECT_EQ(text.width(), 200);
  EXPECT_EQ(text.height(), 100);
}

}  // namespace widgets_test
