// The guide strip on a real display: what `show` packs, what presses call, the dots' clicks, the
// tooltips, and a screenshot of its colours (build/test-artifacts/guide_strip.png).
#include "ui/views/guide/guide_strip.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/i18n/i18n.hpp"
#include "tests/ui/kit_fixture.hpp"
#include "ui/look/tavi_logic.hpp"
#include "ui/look/theme.hpp"
#include "ui/tk/screenshot.hpp"

namespace guide_strip_test {
namespace {

using gui_test::KitTest;
using gui_test::pump_until;
namespace tk = ui::tk;
namespace gs = ui::views::guide_strip;
using ui::views::GuideStrip;
using Pixel = core::image::Pixel;
using core::i18n::t;

class GuideStripTest : public KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    if (HasFatalFailure() || IsSkipped()) return;
    core::i18n::set_language("en");
    top.set_geometry("1100x140+40+40");
    strip = tk::make<GuideStrip>(top, gs::Callbacks{
                                          [this] { calls.push_back("back"); },
                                          [this] { calls.push_back("next"); },
                                          [this] { calls.push_back("exit"); },
                                          [this](const std::string& s) { calls.push_back("jump " + s); },
                                          [this](const std::string& id) { on_action(id); },
                                          [this](bool f) { calls.push_back(f ? "fold true" : "fold false"); },
                                      });
    strip->widget().pack({.fill = tk::Fill::X});
  }

  void on_action(const std::string& id) {
    calls.push_back("action " + id);
    if (id == "again") strip->show(view, false);  // destroys the pressed button
  }

  std::vector<std::string> pack_slaves(const tk::Widget& w) {
    std::vector<std::string> out;
    for (const tk::Obj& o : in().call({"pack", "slaves", w.path()}).to_list()) out.push_back(o.str());
    return out;
  }
  std::vector<std::string> paths(std::initializer_list<const tk::Widget*> widgets) {
    std::vector<std::string> out;
    for (const tk::Widget* w : widgets) out.push_back(w->path());
    return out;
  }
  std::vector<std::string> take() { return std::exchange(calls, {}); }

  std::vector<std::string> calls;
  std::shared_ptr<GuideStrip> strip;
  gs::StripView view{.pose = "explicando",
                     .counter = "Step 2 of 10",
                     .name = "School day",
                     .text = "Choose the school days and the periods of a day.",
                     .short_text = "School days and periods",
                     .missing = "No school day is chosen yet.",
                     .dots = {{"school", "done", "1. School"}, {"school_day", "current", "2. School day"},
                              {"subjects", "todo", "3. Subjects"}},
                     .actions = {{.id = "subjects", .text = "Subjects", .link = true},
                                 {.id = "again", .text = "Again", .style = "info"},
                                 {.id = "off", .text = "Off", .enabled = false, .tip = "Not now"}},
                     .can_back = true,
                     .can_next = true,
                     .next_tip = "Go on"};
};

TEST_F(GuideStripTest, ShowPacksTheLookAndPressesCallBack) {
  EXPECT_FALSE(strip->view());
  strip->open_from_line();
  EXPECT_TRUE(take().empty()) << "an open strip does not ask to open";

  // What the step lacks stands over the buttons, which are packed from the right edge inward.
  const auto open_order = paths({&strip->missing_row, &strip->fold_button, &strip->exit_button,
                                 &strip->next_button, &strip->back_button, &strip->step_buttons});
  for (int i = 0; i < 2; ++i) {
    strip->show(view, false);
    in().update();
    EXPECT_EQ(strip->step_buttons.children().size(), 3u);
    EXPECT_EQ(strip->action_widgets().size(), 3u);
    EXPECT_EQ(pack_slaves(strip->buttons), open_order) << "shown " << i + 1 << " times";
  }
  EXPECT_EQ(strip->next_button.cget_str("-text"), t("guide.next"));
  EXPECT_EQ(strip->missing_label.cget_str("-fg"), "#FACC15");

  // A link click and the press of the enabled button call `action` once each; the disabled one
  // calls nothing; a button whose action shows the strip again is destroyed while it runs, and the
  // new one works.
  strip->action_widgets().at("subjects").event_generate("<ButtonPress-1>");
  strip->action_widgets().at("off").call("invoke");
  EXPECT_EQ(take(), (std::vector<std::string>{"action subjects"}));
  const tk::Widget first_again = strip->action_widgets().at("again");
  first_again.call("invoke");
  in().update();
  EXPECT_FALSE(first_again.exists());
  strip->action_widgets().at("again").call("invoke");
  EXPECT_EQ(take(), (std::vector<std::string>{"action again", "action again"}));

  strip->back_button.call("invoke");
  strip->next_button.call("invoke");
  strip->exit_button.call("invoke");
  strip->fold_button.call("invoke");
  EXPECT_EQ(take(), (std::vector<std::string>{"back", "next", "exit", "fold true"}));

  // The dots: x 20 lies in the second dot's span at scale 1, x 60 past the last one's.
  strip->dots.event_generate("<ButtonPress-1>", {.x = 20, .y = 8, .button = 1});
  strip->dots.event_generate("<ButtonPress-1>", {.x = 60, .y = 8, .button = 1});
  EXPECT_EQ(take(), (std::vector<std::string>{"jump school_day"}));
  EXPECT_EQ(strip->dots.find_withtag(tk::Tag("dot", 0)).size(), 2u) << "the done dot and its check mark";

  // Folded: Next and fold only, no action widget; the line and its missing text open it again.
  strip->show(view, true);
  in().update();
  EXPECT_EQ(pack_slaves(strip->buttons), paths({&strip->fold_button, &strip->next_button, &strip->step_buttons}));
  EXPECT_TRUE(strip->step_buttons.children().empty());
  EXPECT_TRUE(strip->action_widgets().empty());
  EXPECT_EQ(pack_slaves(strip->text_column), paths({&strip->line_label, &strip->line_missing}));
  EXPECT_EQ(strip->line_label.cget_str("-text"),
            t("guide.folded_line", {{"counter", view.counter}, {"name", view.name}, {"text", view.short_text}}));
  strip->line_label.event_generate("<ButtonPress-1>");
  EXPECT_EQ(take(), (std::vector<std::string>{"fold false"}));
  strip->fold_button.call("invoke");
  EXPECT_EQ(take(), (std::vector<std::string>{"fold false"}));

  // Open again: Back and Exit come back around Next.
  gs::StripView note = view;
  note.missing.clear();
  note.note = "A note";
  strip->show(note, false);
  in().update();
  EXPECT_EQ(pack_slaves(strip->buttons), open_order);
  EXPECT_EQ(strip->missing_label.cget_str("-fg"), "#8A93A3");
  EXPECT_EQ(strip->missing_label.cget_str("-text"), "A note");
}

// One action per double click on each step button: the second press, on the button or on whatever
// the action brings under the pointer, does nothing; a click after the gesture's end acts again.
TEST_F(GuideStripTest, ADoubleClickOnAStepButtonActsOnce) {
  strip->show(view, false);
  in().update();
  const std::vector<std::pair<const tk::Widget*, std::string>> cases{{&strip->back_button, "back"},
                                                                     {&strip->next_button, "next"},
                                                                     {&strip->exit_button, "exit"},
                                                                     {&strip->fold_button, "fold true"}};
  for (const auto& [button, call] : cases) {
    const int x = button->width() / 2, y = button->height() / 2;
    const int x_root = button->rootx() + x, y_root = button->rooty() + y;
    gui_test::warp_to(*button, x, y);
    const auto click = [&, button = button] {
      for (const char* sequence : {"<ButtonPress-1>", "<ButtonRelease-1>"})
        button->event_generate(sequence, {.x = x, .y = y, .x_root = x_root, .y_root = y_root, .button = 1});
      in().update();
    };
    click();
    click();
    EXPECT_EQ(take(), (std::vector<std::string>{call})) << call;
    ASSERT_TRUE(in().wait_until([&] { return !in().grab_current(); }, std::chrono::seconds(5))) << call;
    click();
    EXPECT_EQ(take(), (std::vector<std::string>{call})) << call;
    ASSERT_TRUE(in().wait_until([&] { return !in().grab_current(); }, std::chrono::seconds(5))) << call;
  }
  gui_test::park_pointer_away_from(top);
}

// From step to step the dots keep their place (whatever the mascot's pose) and the strip its
// height (a one-line text or one of two lines, with or without what the step lacks, with or
// without actions), so that a click where a dot was lands on it and the screen under the strip
// stays put; a step without actions gives the text all the room the actions of the last one took.
TEST_F(GuideStripTest, TheDotsAndTheStripHoldStillFromStepToStep) {
  // Two lines in the strip's text column.
  const std::string longer = "Plan the sections of every grade with their subjects, the periods a week of each and the "
                             "teacher of each class: the timetable is made of them.";
  struct Step {
    std::string pose, text, missing;
    bool actions = true;
  };
  std::vector<Step> steps{{"explicando", view.text, "", false}};
  for (std::string_view pose : ui::tavi::POSES) steps.push_back({std::string(pose), view.text, ""});
  steps.push_back({"pensando", view.text, "Two sections have no classes yet."});
  steps.push_back({"explicando", longer, ""});
  steps.push_back({"pensando", longer, "Download the base lists workbook, or say that you already have a filled-in one."});
  steps.push_back({"explicando", view.text, "", false});
  std::optional<int> dots_x, height, bare_width;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.pose + ": " + step.text.substr(0, 20));
    gs::StripView shown = view;
    shown.pose = step.pose;
    shown.text = step.text;
    shown.missing = step.missing;
    if (!step.actions) shown.actions.clear();
    strip->show(shown, false);
    std::string last;
    ASSERT_TRUE(pump_until([&] {
      in().update();
      const std::string now = std::to_string(strip->dots.rootx()) + " " + std::to_string(strip->widget().height()) +
                              " " + std::to_string(strip->text_label.reqheight()) + " " +
                              std::to_string(strip->text_column.width());
      const bool same = now == last;
      last = now;
      return same;
    }));
    if (step.text == longer) {
      ASSERT_GT(strip->text_label.reqheight(), 3 * ui::theme::font("body").metrics().linespace / 2) << "one line";
    }
    if (!dots_x) dots_x = strip->dots.rootx(), height = strip->widget().height();
    EXPECT_EQ(strip->dots.rootx(), *dots_x);
    EXPECT_EQ(strip->widget().height(), *height);
    if (!step.actions) {
      if (!bare_width) bare_width = strip->text_column.width();
      EXPECT_EQ(strip->text_column.width(), *bare_width) << "the room of the last step's actions";
    }
  }
}

TEST_F(GuideStripTest, ScreenshotShowsTheStripsColours) {
  strip->show(view, false);
  ASSERT_TRUE(top.wait_viewable(std::chrono::seconds(5)));
  in().update();
  const auto dir = std::filesystem::path(PELANTRO_BINARY_DIR) / "test-artifacts";
  std::filesystem::create_directories(dir);
  tk::capture_png(top, dir / "guide_strip.png");
  const core::image::Rgba shot = tk::capture(top);
  const auto at = [&](const tk::Widget& w, int x, int y) {
    return shot.at(w.rootx() - top.rootx() + x, w.rooty() - top.rooty() + y);
  };
  EXPECT_EQ(at(strip->widget(), 0, 0), (Pixel{20, 184, 166, 255})) << "the outline";
  EXPECT_EQ(at(strip->widget(), 4, 2), (Pixel{21, 49, 50, 255})) << "the background";
  EXPECT_EQ(at(strip->dots, 6, 6), (Pixel{34, 197, 94, 255})) << "inside the done dot";
  EXPECT_EQ(at(strip->dots, 28, 8), (Pixel{20, 184, 166, 255})) << "the current dot's centre";
  EXPECT_EQ(at(strip->dots, 48, 8), (Pixel{21, 49, 50, 255})) << "inside the to-do dot";
  bool ring = false;
  for (int x = 42; x <= 45; ++x) ring = ring || at(strip->dots, x, 8) == Pixel{138, 147, 163, 255};
  EXPECT_TRUE(ring) << "the to-do dot's ring";
  EXPECT_EQ(strip->missing_label.cget_str("-fg"), "#FACC15");
}

TEST_F(GuideStripTest, TooltipsOfNextAndFold) {
  strip->show(view, false);
  ASSERT_TRUE(top.wait_viewable(std::chrono::seconds(5)));
  in().update();
  strip->next_button.event_generate("<Enter>");
  strip->next_button.event_generate("<Motion>");
  EXPECT_TRUE(strip->next_tip().pending());
  ASSERT_TRUE(pump_until([&] { return strip->next_tip().shown(); }, std::chrono::milliseconds(1500)));
  EXPECT_EQ(strip->next_tip().window()->children().at(0).cget_str("-text"), "Go on");
  strip->next_button.event_generate("<Leave>");
  EXPECT_FALSE(strip->next_tip().shown());

  gs::StripView quiet = view;
  quiet.next_tip.clear();
  strip->show(quiet, false);
  strip->next_button.event_generate("<Enter>");
  strip->next_button.event_generate("<Motion>");
  EXPECT_FALSE(strip->next_tip().pending()) << "an empty tip schedules nothing";
  strip->next_button.event_generate("<Leave>");

  strip->fold_button.event_generate("<Enter>");
  strip->fold_button.event_generate("<Motion>");
  const auto fold_tip = [&]() -> std::optional<tk::Widget> {
    for (const tk::Widget& w : strip->fold_button.children())
      if (w.winfo_class() == "Toplevel") return w;
    return std::nullopt;
  };
  ASSERT_TRUE(pump_until([&] { return fold_tip().has_value(); }, std::chrono::milliseconds(1000)));
  EXPECT_EQ(fold_tip()->children().at(0).cget_str("-text"), t("guide.fold"));
  strip->fold_button.event_generate("<Leave>");
  EXPECT_FALSE(fold_tip());
}

// Tab takes the open strip in reading order, the dots, the step's link and button, then Back, Next,
// Exit and the fold; Left and Right on the dots go to the step beside, Return on the link runs its
// action. Folded, Tab reaches the line, and Return on it opens the strip.
TEST_F(GuideStripTest, TabTakesTheStripInReadingOrderAndKeysActOnItsStops) {
  const auto stops = [&] {
    std::vector<std::string> out;
    for (std::string at = strip->widget().path(); out.size() < 40;) {
      at = in().call({"tk_focusNext", at}).str();
      if (at.empty() || std::find(out.begin(), out.end(), at) != out.end()) break;
      if (at.starts_with(strip->widget().path() + ".")) out.push_back(at);
    }
    return out;
  };
  strip->show(view, false);
  in().update();
  EXPECT_EQ(stops(), paths({&strip->dots, &strip->action_widgets().at("subjects"), &strip->action_widgets().at("again"),
                            &strip->back_button, &strip->next_button, &strip->exit_button, &strip->fold_button}));
  ASSERT_TRUE(gui_test::focus_for_keys(strip->dots));
  in().update();
  EXPECT_EQ(strip->dots_ring.cget_str("-highlightbackground"), ui::theme::TOKENS.text);
  strip->dots.event_generate("<Key-Right>", {.keysym = "Right"});
  strip->dots.event_generate("<Key-Left>", {.keysym = "Left"});
  EXPECT_EQ(take(), (std::vector<std::string>{"jump subjects", "jump school"}));
  const tk::Widget link = strip->action_widgets().at("subjects");
  ASSERT_TRUE(gui_test::focus_for_keys(link));
  link.event_generate("<Key-Return>", {.keysym = "Return"});
  EXPECT_EQ(take(), (std::vector<std::string>{"action subjects"}));
  EXPECT_EQ(link.cget_str("-highlightcolor"), ui::theme::TOKENS.text);

  strip->show(view, true);
  in().update();
  EXPECT_EQ(stops(), paths({&strip->line_label, &strip->line_missing, &strip->next_button, &strip->fold_button}));
  EXPECT_TRUE(strip->tavi_label.cget_str("-cursor").empty()) << "the line beside the mascot is the link";
  ASSERT_TRUE(gui_test::focus_for_keys(strip->line_label));
  strip->line_label.event_generate("<Key-Return>", {.keysym = "Return"});
  EXPECT_EQ(take(), (std::vector<std::string>{"fold false"}));
}

TEST_F(GuideStripTest, RefusesMissingCallbacks) {
  gs::Callbacks partial{[] {}, [] {}, [] {}, [](const std::string&) {}, nullptr, [](bool) {}};
  EXPECT_THROW(tk::make<GuideStrip>(top, partial), std::invalid_argument);
}

}  // namespace
}  // namespace guide_strip_test
