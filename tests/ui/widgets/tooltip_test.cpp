// Hover tips on a real display, and eliding with a Tk font.
#include <gtest/gtest.h>

#include "tests/ui/kit_fixture.hpp"
#include "ui/widgets/elided.hpp"
#include "ui/widgets/tooltip.hpp"

namespace tooltip_test {

using gui_test::KitTest;
using gui_test::pump_until;
namespace tk = ui::tk;
using namespace ui::widgets;
using ui::theme::TOKENS;

constexpr int QUICK = 20;  // ms: the tests' delay

TEST_F(KitTest, TooltipShowsAfterItsDelayBelowRightOfThePointer) {
  Tooltip tip(top, QUICK);
  tip.schedule("Ana Pérez\n3 periods", 100, 200);
  EXPECT_TRUE(tip.pending());
  EXPECT_FALSE(tip.shown());
  ASSERT_TRUE(pump_until([&] { return tip.shown() && tip.window()->viewable(); }));
  const tk::Toplevel w = *tip.window();
  in().update();
  EXPECT_EQ(w.rootx(), 112);
  EXPECT_EQ(w.rooty(), 216);
  EXPECT_EQ(w.cget_str("-bg"), TOKENS.border);
  EXPECT_TRUE(in().call({"wm", "overrideredirect", w.path()}).to_bool());
  auto label = w.children().at(0);
  EXPECT_EQ(label.cget_str("-text"), "Ana Pérez\n3 periods");
  EXPECT_EQ(label.cget_str("-bg"), TOKENS.surface_alt);
  EXPECT_EQ(label.cget_str("-font"), ui::theme::font("small").name());
  EXPECT_EQ(label.x(), 1);  // a one-pixel border of the window's colour

  // The same text elsewhere keeps the tip where it is; another text replaces it after the delay.
  tip.schedule("Ana Pérez\n3 periods", 500, 500);
  EXPECT_TRUE(w.exists());
  tip.schedule("Luis Soto", 500, 500);
  EXPECT_FALSE(w.exists());
  EXPECT_TRUE(tip.pending());
  ASSERT_TRUE(pump_until([&] { return tip.shown(); }));
  tip.hide();
  EXPECT_FALSE(tip.shown());
  EXPECT_EQ(tip.text(), "");
  // After hide the same text is scheduled anew.
  tip.schedule("Luis Soto", 10, 10);
  EXPECT_TRUE(tip.pending());
  tip.hide();

  // At the screen's bottom right corner the tip flips to the pointer's left and above it, whole
  // on the screen.
  const int sw = static_cast<int>(in().call({"winfo", "screenwidth", top.path()}).to_int());
  const int sh = static_cast<int>(in().call({"winfo", "screenheight", top.path()}).to_int());
  tip.schedule("A tip that would run past the edge of the screen", sw - 5, sh - 5);
  ASSERT_TRUE(pump_until([&] { return tip.shown() && tip.window()->viewable(); }));
  in().update();
  const tk::Toplevel edge = *tip.window();
  EXPECT_EQ(edge.rootx() + edge.width(), sw - 5 - ui::theme::px(12));
  EXPECT_LE(edge.rooty() + edge.height(), sh - 5);
  EXPECT_GE(edge.rootx(), 0);
  tip.hide();
}

// A label made to elide keeps its place's width, cuts its text with an ellipsis when that is
// narrower than the text, shows it whole again when it widens, and tells the whole text as its tip
// only while cut.
TEST_F(KitTest, ElidedLabelCutsToItsPlaceAndTellsTheWholeText) {
  const tk::Widget box = tk::Widget::create(top, "frame", {{"-width", 60}, {"-height", 30}});
  box.pack({.anchor = "w"});
  box.pack_propagate(false);
  const tk::Widget label = ui::theme::make_label(box, {}, {{"-anchor", "w"}});
  label.pack({.fill = tk::Fill::X});
  elided::make(label);
  const std::string whole = "Todos los niveles";
  elided::set_text(label, whole);
  in().update();
  const std::string shown = label.cget_str("-text");
  EXPECT_TRUE(shown.ends_with("\u2026")) << shown;
  EXPECT_LE(ui::theme::font("body").measure(shown), label.width() - 2);  // inside its padding
  EXPECT_TRUE(elided::cut(label));
  EXPECT_EQ(elided::full_text(label), whole);
  EXPECT_EQ(gui_test::overflowing_texts(top), std::vector<std::string>{});

  box.configure("-width", 280);
  in().update();
  EXPECT_EQ(label.cget_str("-text"), whole);
  EXPECT_FALSE(elided::cut(label));
  // A plain label beside it, cut by its place without an ellipsis, is what the walk reports.
  const tk::Widget plain = ui::theme::make_label(top, {}, {{"-text", whole}});
  plain.place({.x = 0, .y = 40, .width = 60});
  in().update();
  const auto problems = gui_test::overflowing_texts(top);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0].rfind(plain.path() + ": " + whole, 0), 0u) << problems[0];
}

// A long tip wraps at a readable width instead of running across the screen as one line.
TEST_F(KitTest, TooltipWrapsALongTextAtAReadableWidth) {
  Tooltip tip(top, QUICK);
  std::string text;
  for (int i = 0; i < 12; ++i) text += "at most two free periods in a row for each teacher ";
  tip.schedule(text, 100, 100);
  ASSERT_TRUE(pump_until([&] { return tip.shown() && tip.window()->viewable(); }));
  in().update();
  const tk::Toplevel w = *tip.window();
  const tk::Widget label = w.children().at(0);
  EXPECT_LE(w.width(), ui::theme::px(TOOLTIP_WRAP) + 2 * ui::theme::px(8) + 2);
  const int line = ui::theme::font("small").metrics().linespace;
  EXPECT_GT(label.height(), 3 * line);
  tip.hide();
}

TEST_F(KitTest, TooltipLeftBeforeItsDelayNeverShows) {
  tk::Widget label = tk::Widget::create(top, "label", {{"-text", "Locked"}});
  label.pack();
  in().update();
  std::string reason = "";
  auto tip = attach(label, [&] { return reason; }, QUICK);
  label.event_generate("<Enter>", {.x_root = 300, .y_root = 300});
  label.event_generate("<Motion>", {.x_root = 300, .y_root = 300});
  EXPECT_FALSE(tip->pending());  // an empty text: nothing
  reason = "Open a file first";
  label.event_generate("<Enter>", {.x_root = 300, .y_root = 300});
  label.event_generate("<Motion>", {.x_root = 300, .y_root = 300});
  EXPECT_TRUE(tip->pending());
  // Left before the delay ended: nothing waits to come up.
  label.event_generate("<Leave>");
  in().update();
  EXPECT_FALSE(tip->pending());
  EXPECT_FALSE(tip->shown());

  label.event_generate("<Enter>", {.x_root = 300, .y_root = 300});
  label.event_generate("<Motion>", {.x_root = 300, .y_root = 300});
  ASSERT_TRUE(pump_until([&] { return tip->shown(); }));
  EXPECT_EQ(tip->window()->children().at(0).cget_str("-text"), "Open a file first");
  label.event_generate("<Leave>");
  EXPECT_FALSE(tip->shown());
}

// A widget that slides under a pointer at rest, because the layout around it changed (a band
// above it went away), shows no tip until the pointer moves over it.
TEST_F(KitTest, TooltipWaitsForThePointerToMoveOverItsWidget) {
  const tk::Widget band = tk::Widget::create(top, "frame", {{"-width", 200}, {"-height", 60}});
  band.pack({.side = tk::Side::Top, .anchor = "w"});
  const tk::Widget button = tk::Widget::create(top, "label", {{"-text", "Generate again"}, {"-width", 20}});
  button.pack({.side = tk::Side::Top, .anchor = "w"});
  in().update();
  int asked = 0;
  auto tip = attach(button, [&] {
    ++asked;
    return std::string("Build the timetable");
  }, QUICK);
  gui_test::warp_to(band, 10, 10);
  ASSERT_FALSE(tip->pending());
  // The crossing event the slide brings is what could ask for the tip: wait for it.
  bool crossed = false;
  button.bind("<Enter>", [&](const tk::Event&) { crossed = true; }, tk::Bind::Add);
  band.pack_forget();
  ASSERT_TRUE(pump_until([&] { return button.y() == 0 && crossed; }));
  in().update();
  EXPECT_FALSE(tip->pending());
  EXPECT_FALSE(tip->shown());

  // The first motion over it schedules the tip; further motion asks for no new text.
  gui_test::warp_to(button, 12, 11);
  ASSERT_TRUE(pump_until([&] { return tip->shown(); }));
  EXPECT_EQ(tip->window()->children().at(0).cget_str("-text"), "Build the timetable");
  gui_test::warp_to(button, 14, 12);
  EXPECT_EQ(asked, 1);
  tip->hide();
}

// A click on the widget, a key, or a list elsewhere taking the grab puts the tip away; it comes
// back only after the pointer enters the widget again.
TEST_F(KitTest, TooltipGoesWhenAClickAKeyOrAnotherGrabTakesOver) {
  const tk::Widget field = tk::Widget::create(top, "label", {{"-text", "Room 12"}, {"-width", 20}});
  field.pack({.side = tk::Side::Top, .anchor = "w"});
  in().update();
  auto tip = attach(field, [] { return std::string("Room 12 (Science lab)"); }, QUICK);
  in().call({"focus", "-force", field.path()});
  const auto show = [&] {
    field.event_generate("<Enter>", {.x_root = 300, .y_root = 300});
    field.event_generate("<Motion>", {.x_root = 300, .y_root = 300});
    return pump_until([&] { return tip->shown(); });
  };
  for (const char* sequence : {"<ButtonPress-1>", "<KeyPress-Down>"}) {
    SCOPED_TRACE(sequence);
    ASSERT_TRUE(show());
    field.event_generate(sequence);
    EXPECT_FALSE(tip->shown());
    // Moving on over the widget asks for no tip: none is waiting to come up.
    field.event_generate("<Motion>", {.x_root = 305, .y_root = 300});
    in().update();
    EXPECT_FALSE(tip->pending());
    EXPECT_FALSE(tip->shown());
  }

  // A list's window takes the grab while the tip is up, or before its delay ends.
  tk::Toplevel list = tk::Toplevel::create(top, {});
  list.set_geometry("80x60+600+400");
  in().update();
  ASSERT_TRUE(show());
  in().call({"grab", "set", list.path()});
  EXPECT_TRUE(pump_until([&] { return !tip->shown(); }));
  // Coming onto the widget again while the list holds the grab: when the delay ends, the tip
  // stays away.
  field.event_generate("<Enter>", {.x_root = 300, .y_root = 300});
  field.event_generate("<Motion>", {.x_root = 300, .y_root = 300});
  EXPECT_TRUE(pump_until([&] { return !tip->pending(); }));
  EXPECT_FALSE(tip->shown());
  in().call({"grab", "release", list.path()});
  list.destroy();
  EXPECT_TRUE(show());
  tip->hide();
}

TEST_F(KitTest, TooltipOfAnOwnerDestroyedMeanwhileShowsNothing) {
  tk::Widget owner = tk::Widget::create(top, "frame");
  auto tip = std::make_unique<Tooltip>(owner, QUICK);
  tip->schedule("Cell", 10, 10);
  owner.destroy();
  EXPECT_TRUE(pump_until([&] { return !tip->pending(); }));
  EXPECT_FALSE(tip->shown());
  tip.reset();  // and going away afterwards is harmless
}

// The tips of a table's rows follow the pointer from row to row through the tree's own bindings.
TEST_F(KitTest, RowTipsShowTheTextOfTheRowUnderThePointer) {
  const tk::Treeview tree = tk::Treeview::create(top, {{"-show", "tree"}, {"-height", 5}});
  tree.pack();
  const std::string first = tree.insert("", -1, "Ana");
  const std::string second = tree.insert("", -1, "Luis");
  const std::string plain = tree.insert("", -1, "Eva");
  RowTips tips(tree, QUICK);
  tips.set(first, "New teacher");
  tips.set(second, "Already in the school: kept");
  in().update();
  EXPECT_EQ(tips.text_of(second), "Already in the school: kept");
  EXPECT_EQ(tips.text_of(plain), "");
  const auto middle_of = [&tree](const std::string& item) {
    const std::vector<std::string> box = tree.call("bbox", {item}).to_strings();
    return box.size() == 4 ? std::stoi(box[1]) + std::stoi(box[3]) / 2 : -1;
  };
  const auto move_to = [&](int y) { tree.event_generate("<Motion>", {.x = 20, .y = y, .x_root = 300, .y_root = 300 + y}); };

  move_to(middle_of(first));
  ASSERT_TRUE(pump_until([&] { return tips.tip().shown(); }));
  EXPECT_EQ(tips.tip().window()->children().at(0).cget_str("-text"), "New teacher");
  // Within the row the tip stays put; onto the next row it changes to that row's text.
  const tk::Toplevel shown = *tips.tip().window();
  move_to(middle_of(first) + 1);
  EXPECT_TRUE(shown.exists());
  move_to(middle_of(second));
  EXPECT_FALSE(shown.exists());
  EXPECT_EQ(tips.tip().text(), "Already in the school: kept");
  ASSERT_TRUE(pump_until([&] { return tips.tip().shown(); }));
  // A row without a text, the space below the rows and leaving the tree put it away.
  move_to(middle_of(plain));
  EXPECT_FALSE(tips.tip().shown());
  EXPECT_EQ(tips.tip().text(), "");
  move_to(middle_of(first));
  EXPECT_TRUE(tips.tip().pending());
  move_to(tree.height() - 2);
  EXPECT_FALSE(tips.tip().pending());
  move_to(middle_of(first));
  ASSERT_TRUE(pump_until([&] { return tips.tip().shown(); }));
  tree.event_generate("<Leave>");
  EXPECT_FALSE(tips.tip().shown());
  // The wheel moves other rows under the pointer: the tip shown goes, whichever way the wheel
  // reports itself, and the tree still scrolls.
  for (const char* wheel : {"<MouseWheel>", "<Button-4>", "<Button-5>"}) {
    SCOPED_TRACE(wheel);
    move_to(middle_of(first));
    ASSERT_TRUE(pump_until([&] { return tips.tip().shown(); }));
    tk::EventOptions options{.x = 20, .y = middle_of(first)};
    if (std::string(wheel) == "<MouseWheel>") options.delta = -120;
    tree.event_generate(wheel, options);
    EXPECT_FALSE(tips.tip().shown());
    EXPECT_FALSE(tips.tip().pending());
  }

  // Rows inserted anew after `clear` have only the texts given since.
  tree.delete_all();
  tips.clear();
  const std::string again = tree.insert("", -1, "Ana");
  in().update();
  move_to(middle_of(again));
  EXPECT_FALSE(tips.tip().pending());
  tips.set(again, "New teacher");
  move_to(middle_of(again));
  EXPECT_TRUE(tips.tip().pending());
  tips.hide();
}

TEST_F(KitTest, ElidingMeasuresWithTheFont) {
  const tk::Font font = ui::theme::font("body");
  const std::string path = "/home/coordinator/Documents/Timetables/2027/Exports";
  const int width = font.measure("…/2027/Exports");
  const std::string left = elide_left(path, font, width, "…");
  EXPECT_EQ(left, "…/2027/Exports");
  EXPECT_LE(font.measure(left), width);
  const std::string right = elide_right(path, font, font.measure("/home/coordinator…"), "…");
  EXPECT_EQ(right, "/home/coordinator…");
  EXPECT_EQ(elide_right("-displayof", font, 1000, "…"), "-displayof");  // texts are never read as options
}

}  // namespace tooltip_test
