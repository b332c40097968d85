// The relayout scheduler on a real widget.
#include <gtest/gtest.h>

#include <vector>

#include "tests/ui/gui_test.hpp"
#include "ui/look/relayout_host.hpp"

namespace relayout_host_test {

using namespace ui::relayout;
using gui_test::GuiTest;

TEST_F(GuiTest, RelayoutOnAWidgetCoalescesConfigureEvents) {
  ui::tk::Widget frame = ui::tk::Widget::create(top, "frame", {{"-width", 100}, {"-height", 50}});
  frame.pack();
  std::vector<int> widths;
  Relayout relayout(widget_host(frame), "test.widget", [&] { widths.push_back(frame.width()); }, [&] { return Size{frame.width()}; });
  // The binding holds the requester and not the Relayout itself, so an event that comes after the
  // Relayout has gone does no harm.
  frame.bind("<Configure>", [request = relayout.requester()](const ui::tk::Event&) { request(); }, ui::tk::Bind::Add);
  for (int w : {120, 140, 160}) {
    frame.configure("-width", w);
    in().update();
  }
  ASSERT_TRUE(gui_test::pump_until([&] { return !relayout.pending(); }));
  // The three resizes fall within one delay, so the work runs once and finds the last width.
  EXPECT_EQ(widths, std::vector<int>{160});

  relayout.request();
  // The widget goes while a run is pending: the run must end without calling the work.
  frame.destroy();
  ASSERT_TRUE(gui_test::pump_until([&] { return !relayout.pending(); }));
  EXPECT_EQ(widths.size(), 1u);
}

}  // namespace relayout_host_test
