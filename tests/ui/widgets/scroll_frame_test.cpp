// The scroll frame on a real display: the bar only while needed, the stretched content, the wheel
// routed to the frame or area under the pointer (a drop-down or spinbox never steps by it,
// focused or not), the cut show/hide loop, and content grown while the frame was hidden.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "core/base/logging.hpp"
#include "tests/ui/kit_fixture.hpp"
#include "ui/look/relayout.hpp"
#include "ui/widgets/scroll_frame.hpp"

namespace scroll_frame_test {

using gui_test::KitTest;
namespace tk = ui::tk;
using ui::widgets::ScrollFrame;

class ScrollFrameTest : public KitTest {
 protected:
  // A scroll frame filling `top` (300 × 200) with one content frame of `height` pixels.
  std::shared_ptr<ScrollFrame> frame_with(int height) {
    auto sf = tk::make<ScrollFrame>(top);
    sf->widget().pack({.fill = tk::Fill::Both, .expand = true});
    content = tk::Widget::create(sf->body(), "frame", {{"-height", height}, {"-width", 50}});
    content.pack({.fill = tk::Fill::X});
    gui_test::pump_until([&] { return sf->widget().width() == 300 && sf->widget().height() == 200; });
    in().update();
    return sf;
  }
  void resize_content(ScrollFrame& sf, int height) {
    content.configure("-height", height);
    sf.refresh();
    in().update();
  }
  // A wheel notch (up: toward the start) over the pixel (x, y) of `w`, by default its middle.
  void wheel(const tk::Widget& w, bool up, std::optional<std::pair<int, int>> at = std::nullopt) {
    auto [x, y] = at.value_or(std::pair{w.width() / 2, w.height() / 2});
    w.event_generate(up ? "<Button-4>" : "<Button-5>", {.x = x, .y = y, .x_root = w.rootx() + x, .y_root = w.rooty() + y});
    in().update();
  }
  tk::Widget content;
};

TEST_F(ScrollFrameTest, ShowsItsBarOnlyWhileTheContentIsTaller) {
  auto sf = frame_with(100);
  EXPECT_FALSE(sf->bar_shown());
  // The content is stretched to the whole visible area.
  EXPECT_EQ(sf->body().width(), 300);
  EXPECT_EQ(sf->body().height(), 200);
  std::vector<double> region;
  for (const auto& v : sf->canvas().cget("-scrollregion").to_list()) region.push_back(v.to_double());
  EXPECT_EQ(region, (std::vector<double>{0, 0, 300, 200}));

  resize_content(*sf, 200);  // exactly as tall as the view
  EXPECT_FALSE(sf->bar_shown());

  resize_content(*sf, 201);
  EXPECT_TRUE(sf->bar_shown());
  EXPECT_TRUE(sf->bar().widget().ismapped());
  EXPECT_EQ(sf->bar().widget().x(), 290);  // at the right edge
  EXPECT_EQ(sf->canvas().width(), 290);
  EXPECT_EQ(sf->body().width(), 290);

  resize_content(*sf, 1000);
  sf->canvas().yview_moveto(0.5);
  resize_content(*sf, 150);  // shrinks below the view: the bar goes and the view is back at the top
  EXPECT_FALSE(sf->bar_shown());
  EXPECT_FALSE(sf->bar().widget().ismapped());
  EXPECT_EQ(sf->canvas().yview().first, 0.0);
  EXPECT_EQ(sf->body().width(), 300);
}

// A page that does not show is unmapped, and so is the frame's canvas, which then places no
// window: content that grew meanwhile is laid out when the page shows again.
TEST_F(ScrollFrameTest, ContentThatGrewWhileHiddenIsLaidOutWhenItShows) {
  const tk::Widget page = tk::Widget::create(top, "frame");
  page.pack({.fill = tk::Fill::Both, .expand = true});
  auto sf = tk::make<ScrollFrame>(page);
  sf->widget().pack({.fill = tk::Fill::Both, .expand = true});
  content = tk::Widget::create(sf->body(), "frame", {{"-height", 100}, {"-width", 50}});
  content.pack({.fill = tk::Fill::X});
  ASSERT_TRUE(gui_test::pump_until([&] { return sf->widget().height() == 200 && sf->body().height() == 200; }));
  ASSERT_FALSE(sf->bar_shown());

  page.pack_forget();
  in().update();
  ASSERT_FALSE(sf->canvas().ismapped());
  resize_content(*sf, 500);
  page.pack({.fill = tk::Fill::Both, .expand = true});
  EXPECT_TRUE(gui_test::pump_until([&] { return sf->body().height() == 500; })) << sf->body().height();
  EXPECT_TRUE(gui_test::pump_until([&] { return content.height() == 500; })) << content.height();
  EXPECT_TRUE(sf->bar_shown());
}

TEST_F(ScrollFrameTest, TheWheelScrollsTheFrameUnderThePointerButNotTreesAndTexts) {
  auto sf = frame_with(900);
  tk::Widget label = tk::Widget::create(sf->body(), "label", {{"-text", "Dashboard"}});
  tk::Treeview tree = tk::Treeview::create(sf->body(), {{"-height", 3}});
  tk::Widget text = tk::Widget::create(sf->body(), "text", {{"-height", 2}, {"-width", 20}});
  for (const tk::Widget& w : {label, static_cast<tk::Widget>(tree), text}) w.pack({.before = &content});
  sf->refresh();
  in().update();
  ASSERT_TRUE(sf->bar_shown());

  wheel(label, false);
  const double one_unit = sf->canvas().yview().first;
  EXPECT_GT(one_unit, 0.0);
  // The empty content area at the left of the view's top row.
  auto empty_area = [&] { return std::pair{3, sf->canvas().rooty() - sf->body().rooty() + 3}; };
  ASSERT_EQ(in().containing(sf->body().rootx() + 3, sf->canvas().rooty() + 3), sf->body());
  wheel(sf->body(), false, empty_area());
  EXPECT_NEAR(sf->canvas().yview().first, 2 * one_unit, 1e-9);
  wheel(sf->body(), true, empty_area());
  wheel(sf->body(), true, empty_area());
  EXPECT_EQ(sf->canvas().yview().first, 0.0);
  for (const tk::Widget& w : {static_cast<tk::Widget>(tree), text}) {
    ASSERT_EQ(in().containing(w.rootx() + w.width() / 2, w.rooty() + w.height() / 2), w);
    wheel(w, false);
  }
  EXPECT_EQ(sf->canvas().yview().first, 0.0);
  wheel(sf->bar().widget(), false);
  EXPECT_GT(sf->canvas().yview().first, 0.0);

  // Content that fits does not scroll; a wheel outside every scroll frame does nothing.
  auto small = tk::make<ScrollFrame>(top);
  small->widget().place({.x = 0, .y = 0, .width = 100, .height = 100});
  in().update();
  wheel(small->body(), false);
  EXPECT_EQ(small->canvas().yview().first, 0.0);
  EXPECT_NO_THROW(wheel(top, false));

  // One application-wide binding however many frames there are.
  const std::string all = in().call_str({"bind", "all", "<Button-5>"});
  std::size_t handlers = 0;
  for (std::size_t at = 0; (at = all.find("::pelantro::cb", at)) != std::string::npos; ++at) ++handlers;
  EXPECT_EQ(handlers, 1u) << all;
}

TEST_F(ScrollFrameTest, ControlsThatStepByTheWheelNeverDoSoFocusedOrNot) {
  auto sf = frame_with(900);
  tk::Widget box = tk::Widget::create(sf->body(), "ttk::combobox", {{"-values", tk::Obj::list({"a", "b", "c"})},
                                                                    {"-state", "readonly"}});
  box.call("current", {1});
  tk::Widget spin = tk::Widget::create(sf->body(), "ttk::spinbox", {{"-from", 0}, {"-to", 10}});
  spin.call("set", {5});
  tk::Widget scale = tk::Widget::create(sf->body(), "ttk::scale", {{"-from", 0}, {"-to", 10}, {"-value", 5}});
  for (const tk::Widget& w : {box, spin, scale}) w.pack({.before = &content});
  sf->refresh();
  in().update();
  ASSERT_TRUE(sf->bar_shown());
  const auto value = [](const tk::Widget& w) { return w.call("get").str(); };
  int selected = 0;
  box.bind("<<ComboboxSelected>>", [&](const tk::Event&) { ++selected; });

  // Not focused, then focused: the value stays and the frame scrolls, as over a label.
  for (const bool focused : {false, true}) {
    for (const tk::Widget& w : {box, spin, scale}) {
      const std::string was = value(w);
      sf->canvas().yview_moveto(0);
      in().update();
      if (focused) {
        ASSERT_TRUE(gui_test::focus_for_keys(w)) << w.winfo_class();
      }
      ASSERT_EQ(in().containing(w.rootx() + w.width() / 2, w.rooty() + w.height() / 2), w) << w.winfo_class();
      wheel(w, false);
      wheel(w, false);
      wheel(w, true);
      EXPECT_EQ(value(w), was) << w.winfo_class() << (focused ? " focused" : "");
      EXPECT_GT(sf->canvas().yview().first, 0.0) << w.winfo_class() << (focused ? " focused" : "");
    }
  }
  EXPECT_EQ(selected, 0);
  // Keys still step a focused one.
  ASSERT_TRUE(gui_test::focus_for_keys(spin));
  spin.event_generate("<Up>");
  in().update();
  EXPECT_EQ(value(spin), "6");
}

TEST_F(ScrollFrameTest, AnAreaThatJoinsTheRoutingScrollsOverItsRowsAndItsOwnBackground) {
  tk::Canvas canvas = tk::Canvas::create(top, {{"-height", 100}, {"-highlightthickness", 0}});
  canvas.pack({.fill = tk::Fill::X});
  tk::Widget inner = tk::Widget::create(canvas, "frame");
  canvas.create_window(0, 0, inner, {{"-anchor", "nw"}});
  std::vector<tk::Widget> rows;
  for (int i = 0; i < 12; ++i) {
    rows.push_back(tk::Widget::create(inner, "ttk::combobox", {{"-values", tk::Obj::list({"x", "y"})},
                                                               {"-state", "readonly"}}));
    rows.back().call("current", {0});
    rows.back().pack();
  }
  in().update();
  canvas.set_scrollregion(0, 0, inner.reqwidth(), inner.reqheight());
  std::vector<int> deltas;
  ScrollFrame::route_wheel(canvas, [&](int delta) {
    deltas.push_back(delta);
    canvas.yview_scroll(ui::widgets::wheel_units(delta), "units");
  });
  wheel(rows[0], false);
  wheel(canvas, false, std::pair{canvas.width() - 5, 50});
  EXPECT_EQ(deltas, (std::vector<int>{-120, -120}));
  EXPECT_GT(canvas.yview().first, 0.0);
  EXPECT_EQ(rows[0].call("get").str(), "x");
}

// Tab reaching a widget out of sight below or above the view scrolls it into sight whole; one in
// sight leaves the view where it is.
TEST_F(ScrollFrameTest, TheFocusComingToAWidgetOutOfSightScrollsItIntoSight) {
  auto sf = frame_with(50);
  std::vector<tk::Widget> buttons;
  for (int i = 0; i < 12; ++i) {
    buttons.push_back(tk::Widget::create(sf->body(), "ttk::button", {{"-text", "Button " + std::to_string(i)}}));
    buttons.back().pack({.pady = 6});
  }
  sf->refresh();
  in().update();
  ASSERT_TRUE(sf->bar_shown());
  const auto in_sight = [&](const tk::Widget& w) {
    const tk::Canvas& view = sf->canvas();
    return w.rooty() >= view.rooty() && w.rooty() + w.height() <= view.rooty() + view.height();
  };
  ASSERT_FALSE(in_sight(buttons.back()));
  ASSERT_TRUE(gui_test::focus_for_keys(buttons.back()));
  in().update();
  EXPECT_TRUE(in_sight(buttons.back()));
  const double low = sf->canvas().yview().first;
  EXPECT_GT(low, 0.0);
  ASSERT_TRUE(gui_test::focus_for_keys(buttons[buttons.size() - 2]));  // in sight already
  in().update();
  EXPECT_EQ(sf->canvas().yview().first, low);
  ASSERT_TRUE(gui_test::focus_for_keys(buttons.front()));
  in().update();
  EXPECT_TRUE(in_sight(buttons.front()));
  EXPECT_LT(sf->canvas().yview().first, low);
}

// Content that grows after the frame laid it out, with nothing telling the frame (a row of two
// buttons that stacks them, a button added at the end): the frame shows it at its new height, so
// that no widget at the end is squeezed out and unmapped, and Tab, pressed from the first button,
// reaches the last and brings it into sight.
TEST_F(ScrollFrameTest, ContentThatGrowsAfterItsLayoutKeepsEveryWidgetWithinTabsReach) {
  const std::vector<std::pair<std::string, std::function<tk::Widget(const tk::Widget&)>>> growths{
      {"a row that stacks its buttons", [](const tk::Widget& inside) {
         tk::Widget row = tk::Widget::create(inside, "frame");
         row.pack();
         tk::Widget pin = tk::Widget::create(row, "ttk::button", {{"-text", "Pin here"}});
         tk::Widget back = tk::Widget::create(row, "ttk::button", {{"-text", "Send back to the shelf"}});
         pin.pack({.side = tk::Side::Left});
         back.pack({.side = tk::Side::Left});
         gui_test::interp().update();
         pin.pack({.side = tk::Side::Top});
         back.pack({.side = tk::Side::Top});
         return back;
       }},
      {"a button added at the end", [](const tk::Widget& inside) {
         gui_test::interp().update();
         tk::Widget late = tk::Widget::create(inside, "ttk::button", {{"-text", "Send back to the shelf"}});
         late.pack();
         return late;
       }},
  };
  for (const auto& [growth, grow] : growths) {
    SCOPED_TRACE(growth);
    auto sf = tk::make<ScrollFrame>(top);
    sf->widget().pack({.fill = tk::Fill::Both, .expand = true});
    tk::Widget inside = tk::Widget::create(sf->body(), "frame");
    inside.pack({.fill = tk::Fill::Both, .expand = true});
    std::vector<tk::Widget> buttons;
    for (int i = 0; i < 9; ++i) {
      buttons.push_back(tk::Widget::create(inside, "ttk::button", {{"-text", "Row " + std::to_string(i)}}));
      buttons.back().pack();
    }
    gui_test::pump_until([&] { return sf->widget().width() == 300 && sf->widget().height() == 200; });
    sf->refresh();
    in().update();
    ASSERT_TRUE(sf->bar_shown());
    const tk::Widget last = grow(inside);
    ASSERT_TRUE(gui_test::pump_until([&] { return last.viewable(); })) << "the last button stays unmapped";
    EXPECT_EQ(sf->body().height(), sf->body().reqheight());
    const auto in_sight = [&] {
      const tk::Canvas& view = sf->canvas();
      return last.rooty() >= view.rooty() && last.rooty() + last.height() <= view.rooty() + view.height();
    };
    ASSERT_FALSE(in_sight());
    ASSERT_TRUE(gui_test::focus_for_keys(buttons.front()));
    for (int i = 0; i < 14 && in().call({"focus"}).str() != last.path(); ++i) {
      in().focus()->event_generate("<Key-Tab>");
      in().update();
    }
    EXPECT_EQ(in().call({"focus"}).str(), last.path());
    EXPECT_TRUE(in_sight());
    sf->widget().destroy();
  }
}

TEST_F(ScrollFrameTest, ContainsItsOwnWidgetsOnly) {
  auto sf = frame_with(100);
  auto other = tk::make<ScrollFrame>(top);
  EXPECT_TRUE(sf->contains(sf->widget()));
  EXPECT_TRUE(sf->contains(sf->bar().widget()));
  EXPECT_TRUE(sf->contains(content));
  EXPECT_FALSE(sf->contains(other->body()));
  EXPECT_FALSE(sf->contains(top));
  EXPECT_FALSE(sf->contains(tk::Widget()));
}

TEST_F(ScrollFrameTest, ABarThatKeepsComingAndGoingIsStopped) {
  core::logging::Capture log;
  const auto tripped_before = std::count(ui::relayout::tripped().begin(), ui::relayout::tripped().end(), "scroll_frame.bar");
  auto sf = frame_with(50);
  // Content that is tall exactly while it has the full width: with the bar it is short, without it tall.
  content.configure("-height", 400);
  sf->new_content();
  // The content follows the width, and its owner lays the frame out again, as screens do.
  sf->body().bind("<Configure>", [&](const tk::Event& e) {
    content.configure("-height", e.width >= 300 ? 400 : 50);
    sf->body().after_idle([&] { sf->refresh(); });
  }, tk::Bind::Add);
  sf->refresh();
  for (int i = 0; i < 20; ++i) in().update();
  EXPECT_FALSE(sf->bar_shown());  // four changes, then the bar stays as it was before them
  EXPECT_EQ(log.count("Layout loop cut: the scrollbar kept appearing and disappearing at (300, 200)",
                      "ui.widgets.scroll_frame"),
            1);
  EXPECT_EQ(std::count(ui::relayout::tripped().begin(), ui::relayout::tripped().end(), "scroll_frame.bar"),
            tripped_before + 1);

  // New content gets a new allowance, and a renewed loop is reported again.
  sf->new_content();
  sf->refresh();
  for (int i = 0; i < 20; ++i) in().update();
  EXPECT_EQ(log.count("Layout loop cut", "ui.widgets.scroll_frame"), 2);
}

}  // namespace scroll_frame_test
