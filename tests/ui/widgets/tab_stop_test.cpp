// The kit's ways of taking a control into Tab's round, on a real display: a link button that shows
// the pointing hand only while it acts, a ring round a widget that draws no focus of its own, and a
// label made a stop that Tab reaches and Return runs.
#include <gtest/gtest.h>

#include <string>

#include "tests/ui/kit_fixture.hpp"
#include "ui/look/theme.hpp"
#include "ui/widgets/tab_stop.hpp"

namespace tab_stop_test {

using gui_test::KitTest;
namespace tk = ui::tk;
using ui::theme::TOKENS;

// The widget Tab goes to from `from`, as Tk's traversal takes it.
std::string next_stop(const tk::Widget& from) { return from.interp().call({"tk_focusNext", from.path()}).str(); }

// Presses Tab on the focus widget and waits for the focus to move.
std::string tab_from(const tk::Widget& from) {
  from.event_generate("<Key-Tab>", {.keysym = "Tab"});
  from.interp().wait_until([&] { return from.interp().call({"focus"}).str() != from.path(); },
                           std::chrono::seconds(2));
  return from.interp().call({"focus"}).str();
}

TEST_F(KitTest, ALinkWithTheHandIsATabStopOnlyWhileItActs) {
  tk::Widget first = tk::Widget::create(top, "ttk::button", {{"-text", "First"}});
  tk::Widget link = tk::Widget::create(top, "ttk::button", {{"-text", "Split into groups"}, {"-cursor", "hand2"}});
  tk::Widget last = tk::Widget::create(top, "ttk::button", {{"-text", "Last"}});
  for (const tk::Widget* w : {&first, &link, &last}) w->pack({.side = tk::Side::Left});
  in().update();
  for (const bool enabled : {false, true, false}) {
    SCOPED_TRACE(enabled ? "enabled" : "disabled");
    ui::widgets::set_hand_enabled(link, enabled);
    in().update();
    EXPECT_EQ(link.cget_str("-cursor"), enabled ? "hand2" : "");
    EXPECT_EQ(link.instate("disabled"), !enabled);
    EXPECT_EQ(next_stop(first), enabled ? link.path() : last.path());
  }
}

TEST_F(KitTest, ARingShowsWhileTheWidgetInsideHoldsTheFocus) {
  tk::Widget before = tk::Widget::create(top, "ttk::button", {{"-text", "Before"}});
  before.pack();
  tk::Widget frame = tk::Widget::create(top, "frame", {{"-bg", TOKENS.surface}});
  frame.pack({.padx = 8, .pady = 8});
  tk::Widget list = tk::Widget::create(frame, "canvas", {{"-width", 80}, {"-height", 40}, {"-takefocus", 1},
                                                          {"-highlightthickness", 0}, {"-bg", TOKENS.surface}});
  list.pack();
  ui::widgets::ring_while_focused(frame, list, TOKENS.surface);
  in().update();
  EXPECT_EQ(frame.cget("-highlightthickness").to_int(), 1);
  ASSERT_TRUE(gui_test::focus_for_keys(before));
  EXPECT_EQ(frame.cget_str("-highlightbackground"), TOKENS.surface);
  // Tab from the button reaches the list, whose ring turns the focus colour; Tab on leaves it.
  EXPECT_EQ(tab_from(before), list.path());
  in().update();
  EXPECT_EQ(frame.cget_str("-highlightbackground"), TOKENS.text);
  EXPECT_EQ(frame.cget_str("-highlightcolor"), TOKENS.text);
  tab_from(list);
  in().update();
  EXPECT_EQ(frame.cget_str("-highlightbackground"), TOKENS.surface);
}

TEST_F(KitTest, ALabelMadeAStopIsReachedByTabAndRunByReturnAndSpace) {
  int runs = 0;
  tk::Widget before = tk::Widget::create(top, "ttk::button", {{"-text", "Before"}});
  before.pack({.side = tk::Side::Left});
  tk::Widget link = tk::Widget::create(top, "label", {{"-text", "Open section"}, {"-cursor", "hand2"}, {"-padx", 4}});
  link.pack({.side = tk::Side::Left});
  ui::widgets::make_tab_stop(link, TOKENS.bg, [&] { ++runs; });
  in().update();
  EXPECT_EQ(link.cget("-highlightthickness").to_int(), 1);
  EXPECT_EQ(link.cget_str("-highlightcolor"), TOKENS.text);
  EXPECT_EQ(link.cget("-padx").to_int(), 3) << "the ring takes its room from the padding";
  ASSERT_TRUE(gui_test::focus_for_keys(before));
  ASSERT_EQ(tab_from(before), link.path());
  link.event_generate("<Key-Return>", {.keysym = "Return"});
  link.event_generate("<Key-space>", {.keysym = "space"});
  in().update();
  EXPECT_EQ(runs, 2);
}

}  // namespace tab_stop_test
