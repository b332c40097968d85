// The help centre on a display: the index and its selection, the wheel, the start page's look,
// folding question rows, re-wrapping after resizes, and Ctrl+F in the main window.
#include "ui/views/help.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "core/i18n/i18n.hpp"
#include "tests/ui/kit_fixture.hpp"
#include "ui/look/theme.hpp"
#include "ui/shell/app.hpp"
#include "ui/tk/screenshot.hpp"
#include "ui/views/help_screen.hpp"
#include "ui/widgets/scroll_frame.hpp"

namespace {

namespace tk = ui::tk;
using core::image::Pixel;
using ui::theme::TOKENS;
using ui::views::HelpView;

// The shipped catalogues with index labels of 200 characters and a second troubleshooting item.
class HelpTest : public gui_test::KitTest {
 protected:
  void SetUp() override {
    gui_test::KitTest::SetUp();
    // A skip or fatal failure in the base only returns from the base's own SetUp, so it has to be
    // asked for here before the window is used.
    if (HasFatalFailure() || IsSkipped()) return;
    for (const char* language : {"en", "es"}) {
      // ordered_json keeps the keys in the order of the file, where the plain json type would sort
      // them.
      auto catalogue = nlohmann::ordered_json::parse(
          test_support::read_file(std::filesystem::path(PELANTRO_SOURCE_DIR) / "i18n" / (std::string(language) + ".json")));
      auto& help = catalogue["help"];
      // Labels this wide would stretch the index if its width followed its texts, which the start
      // page test rules out.
      for (auto& [id, label] : help["nav"].items()) label = std::string(200, 'W');
      // With two questions a test can show that folding one row leaves the other alone.
      help["trouble"]["item"]["2"] = {{"q", "Second question"}, {"a", "Second answer"}};
      test_support::write_file(dir.path() / (std::string(language) + ".json"), catalogue.dump(2));
    }
    core::i18n::reset_for_tests(dir.path());
    core::i18n::set_language("en");
    top.set_geometry("1200x800+0+0");
    // A new geometry is only a request to the window system, so the test waits until the window
    // reports it.
    ASSERT_TRUE(gui_test::pump_until([&] { return top.width() == 1200; }));
  }
  void TearDown() override {
    // TearDown also runs after a skipped or failed SetUp, when no view exists yet. The view goes
    // before the base takes down the window that holds it.
    if (view && view->widget().exists()) view->widget().destroy();
    core::i18n::reset_for_tests();
    core::i18n::set_language("en");
    gui_test::KitTest::TearDown();
  }

  // Not part of SetUp, so that a test can first change the window size or the catalogues. The
  // weights give the view all the room of the window.
  void make_view() {
    view = tk::make<HelpView>(top);
    top.grid_rowconfigure(0, {.weight = 1});
    top.grid_columnconfigure(0, {.weight = 1});
    view->widget().grid({.row = 0, .column = 0, .sticky = "nsew"});
    in().update();
  }

  // Runs events for `ms` milliseconds.
  void run_for(int ms) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    // The condition itself turns true at the deadline; the timeout is 500 ms longer so that it
    // does not end the wait first.
    gui_test::pump_until([&] { return std::chrono::steady_clock::now() >= until; }, std::chrono::milliseconds(ms + 500));
    in().update();
  }

  // x and y count from the widget's own corner. The shot starts at the corner of top, so the
  // difference of the two screen positions is added.
  Pixel at(const core::image::Rgba& shot, const tk::Widget& w, int x, int y) {
    return shot.at(w.rootx() - top.rootx() + x, w.rooty() - top.rooty() + y);
  }

  test_support::TempDir dir;
  std::shared_ptr<HelpView> view;
};

TEST_F(HelpTest, IndexSelectionFollowsTheTopicAndBuildsEachPageOnce) {
  make_view();
  EXPECT_EQ(view->topic(), "start");
  EXPECT_EQ(view->tree.selection(), (std::vector<std::string>{"start"}));
  // Setting the selection makes Tk queue an event for later. When it arrives the row already
  // matches the topic, so the count must stay at 1.
  EXPECT_EQ(view->builds, 1) << "the queued selection event builds nothing";
  EXPECT_FALSE(view->content.children().empty());

  // The guides row has no page of its own and leads to the first guide. The selection moves twice,
  // yet only one page is built.
  view->tree.selection_set({"guides"});
  in().update();
  EXPECT_EQ(view->topic(), "guides/dashboard");
  EXPECT_EQ(view->tree.selection(), (std::vector<std::string>{"guides/dashboard"}));
  EXPECT_EQ(view->builds, 2);

  // The branch is folded first, so show() has to open it before the row can be seen.
  view->tree.item("guides", {{"-open", false}});
  view->show("guides/teachers");
  in().update();
  EXPECT_TRUE(view->tree.item_cget("guides", "-open").to_bool());
  EXPECT_EQ(view->tree.selection(), (std::vector<std::string>{"guides/teachers"}));
  // Tk's bbox gives an empty string for a row that is not visible.
  EXPECT_FALSE(view->tree.call("bbox", {"guides/teachers"}).str().empty()) << "scrolled into view";
  EXPECT_EQ(view->builds, 3);

  view->show("terms");
  in().update();
  // The terms page has no row to select, but it is still built and counts as the fourth build.
  EXPECT_TRUE(view->tree.selection().empty());
  view->show("about");
  in().update();
  EXPECT_EQ(view->tree.selection(), (std::vector<std::string>{"about"}));
  EXPECT_EQ(view->builds, 5);

  // Choosing the current row again builds nothing.
  view->tree.selection_set({"about"});
  // Called directly as well, so that the handler surely runs even if Tk sends no event for an
  // unchanged selection.
  view->on_select();
  EXPECT_EQ(view->builds, 5);

  // An unknown topic is a programming error, met after the page was cleared.
  EXPECT_THROW(view->show("nowhere"), std::invalid_argument);
  EXPECT_TRUE(view->content.children().empty());
}

TEST_F(HelpTest, OneWheelNotchScrollsTheIndexOneRow) {
  // The window is made low before the view exists, so that the 20 rows do not all fit. With every
  // row visible the wheel would have nothing to scroll.
  top.set_geometry("900x320+0+0");
  ASSERT_TRUE(gui_test::pump_until([&] { return top.height() == 320; }));
  make_view();
  const tk::Treeview& tree = view->tree;
  tree.call("yview", {"moveto", 0});
  in().update();
  // yview returns the visible part as two fractions of all rows; the first one is the top edge, so
  // one row down reads 0.05.
  const auto first = [&] { return tree.call("yview").to_list()[0].to_double(); };
  const double row = 1.0 / 20;  // ten topics and the ten guides under the open guides row
  ASSERT_LT(tree.call("yview").to_list()[1].to_double(), 1.0) << "the index scrolls";
  // On X11 the wheel arrives as buttons: 5 scrolls down, 4 scrolls up.
  tree.event_generate("<Button-5>");
  in().update();
  EXPECT_DOUBLE_EQ(first(), row);
  // One notch down and one up cancel out, so the index goes from row 1 to row 2 and back.
  tree.event_generate("<Button-5>");
  tree.event_generate("<Button-4>");
  in().update();
  EXPECT_DOUBLE_EQ(first(), row);
  tree.event_generate("<Button-4>");
  in().update();
  EXPECT_DOUBLE_EQ(first(), 0.0);
}

TEST_F(HelpTest, StartPageLookWithLongIndexLabels) {
  make_view();
  // The width holds although every label has 200 wide letters.
  EXPECT_EQ(view->panel.width(), 270);
  const auto dir = std::filesystem::path(PELANTRO_BINARY_DIR) / "test-artifacts";
  std::filesystem::create_directories(dir);
  // The picture is kept for people to look at; the checks below read the separate capture in
  // memory.
  tk::capture_png(top, dir / "help_start.png");
  const auto shot = tk::capture(top);

  const auto row = view->tree.call("bbox", {"start"}).to_list();
  // A row out of view would give an empty list, and the reads below would run past its end.
  ASSERT_EQ(row.size(), 4u);
  const int row_x = static_cast<int>(row[0].to_int()), row_y = static_cast<int>(row[1].to_int());
  // Two pixels inside the row's corner lies its background, here the colour of the selected row.
  EXPECT_EQ(at(shot, view->tree, row_x + 2, row_y + 2), (Pixel{30, 136, 229, 255}));

  // The step cards: the first content child is the title row, then the subtitle, then their grid.
  std::vector<tk::Widget> cards;
  // The grid is recognised by its six children, and the search stops at the first child that has
  // them.
  for (const tk::Widget& child : view->content.children()) {
    const auto inner = child.children();
    if (inner.size() == 6) cards = inner;
    if (!cards.empty()) break;
  }
  ASSERT_EQ(cards.size(), 6u);
  const Pixel accents[] = {{30, 136, 229, 255}, {20, 184, 166, 255}, {139, 92, 246, 255},
                           {249, 115, 22, 255}, {244, 114, 182, 255}, {250, 204, 21, 255}};
  // The accent is a stripe on the left edge, read at half height to stay away from the corners.
  // Columns 0 and 1 must both match, so it is at least two pixels wide.
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(at(shot, cards[i], 0, cards[i].height() / 2), accents[i]) << "card " << i + 1;
    EXPECT_EQ(at(shot, cards[i], 1, cards[i].height() / 2), accents[i]) << "card " << i + 1 << ", two pixels";
  }
  // The fourth card starts at the left edge like the first, so a row holds no more than three
  // cards.
  EXPECT_EQ(cards[0].x(), 0);
  EXPECT_EQ(cards[3].x(), 0);
}

TEST_F(HelpTest, ShippedIndexLabelsFitTheIndexInBothLanguages) {
  // Drops the long labels of the fixture and returns to the shipped catalogues, before the view
  // reads any text.
  core::i18n::reset_for_tests();
  make_view();
  const auto font = tk::Font::named(in(), ui::theme::font("body").name());
  const int column = static_cast<int>(view->tree.column_cget("#0", "-width").to_int());
  for (const char* language : {"en", "es"}) {
    core::i18n::set_language(language);
    view->retranslate();
    // The empty id is the invisible root of a Treeview, so this walks the top rows and, one level
    // below, their children.
    for (const std::string& top_row : view->tree.children("")) {
      std::vector<std::string> rows{top_row};
      for (const std::string& child : view->tree.children(top_row)) rows.push_back(child);
      for (const std::string& id : rows) {
        // The indent of a guide row (20) and of every row's indicator space (20), the icon, a gap.
        const int indent = id == top_row ? 20 : 40;
        const std::string text = view->tree.item_cget(id, "-text").str();
        // A guide row needs 40 + 18 + 4 = 62 pixels before its text, a top row 42; the label must
        // fit in what is left of the column.
        EXPECT_LE(indent + 18 + 4 + font.measure(text), column) << language << ": " << text;
      }
    }
  }
}

TEST_F(HelpTest, QuestionRowsFoldOpenOneByOneAndStayOpen) {
  make_view();
  view->show("trouble");
  in().update();
  ASSERT_EQ(view->faq_rows.size(), 2u);
  // Looks the widgets up anew at each call, because showing a page again builds new ones and kept
  // handles would point to destroyed widgets.
  const auto parts = [&](const std::string& key) {
    const auto& [card, body] = view->faq_rows.at(key);
    const tk::Widget head = card.children().front();
    struct Parts { tk::Widget chevron, question, body, answer; };
    return Parts{head.children()[0], head.children()[1], body, body.children().front()};
  };
  const std::string first = "help.trouble.item.1", second = "help.trouble.item.2";
  // Tk labels name their image, so comparing names tells which chevron is shown. This relies on
  // icon() giving the same image again for the same name, size and colour.
  const std::string right = view->icon("chevron-right", 16, TOKENS.text_muted).name();
  const std::string down = view->icon("chevron-down", 16, TOKENS.text_muted).name();
  EXPECT_FALSE(parts(first).body.ismapped());
  EXPECT_EQ(parts(first).chevron.cget_str("-image"), right);

  parts(first).question.event_generate("<Button-1>");
  in().update();
  EXPECT_TRUE(parts(first).body.ismapped());
  EXPECT_EQ(parts(first).chevron.cget_str("-image"), down);

  // Going to another page destroys the rows, so the open state has to be kept outside the widgets.
  view->show("about");
  view->show("trouble");
  in().update();
  EXPECT_TRUE(parts(first).body.ismapped()) << "kept open across pages";
  // Only the head of a card folds it, so a click into the open answer must leave it open.
  parts(first).answer.event_generate("<Button-1>");
  in().update();
  EXPECT_TRUE(parts(first).body.ismapped()) << "the answer does not react";

  // The chevron reacts just like the question beside it, and opening the second row does not close
  // the first.
  parts(second).chevron.event_generate("<Button-1>");
  in().update();
  EXPECT_TRUE(parts(first).body.ismapped());
  EXPECT_TRUE(parts(second).body.ismapped());
  EXPECT_EQ(view->faq_open().size(), 2u);

  parts(second).question.event_generate("<Button-1>");
  in().update();
  EXPECT_FALSE(parts(second).body.ismapped());
  EXPECT_EQ(parts(second).chevron.cget_str("-image"), right);
}

TEST_F(HelpTest, TextsRewrapOnceAfterABurstOfResizes) {
  make_view();
  // Lets the re-wrap caused by the first layout pass, so that it does not mix with the ones
  // measured below.
  run_for(150);
  // The page area 700 pixels wide: the window is that much wider than the area.
  const int chrome = top.width() - view->scroll->widget().width();
  top.set_geometry(std::to_string(700 + chrome) + "x800");
  run_for(150);
  ASSERT_EQ(view->scroll->widget().width(), 700);
  const tk::Widget subtitle = view->content.children()[1];
  // One column at 700 pixels: 700 - 60 = 640.
  EXPECT_EQ(subtitle.cget("-wraplength").to_int(), 640);

  view->rewraps = 0;
  // Ten widths from 800 to 890, 20 ms apart. Each step comes before the delayed re-wrap is due, so
  // only the pause after the last one lets it run.
  for (int i = 0; i < 10; ++i) {
    top.set_geometry(std::to_string(800 + chrome + 10 * i) + "x800");
    run_for(20);
  }
  run_for(150);
  EXPECT_EQ(view->rewraps, 1);
  // The text must follow the last width of the burst, not the first: 890 - 60 = 830, still below
  // the limit of 960.
  EXPECT_EQ(subtitle.cget("-wraplength").to_int(), view->scroll->widget().width() - 60);
}

// ---- in the main window -----------------------------------------------------------------------------

TEST_F(HelpTest, CtrlFFocusesTheSearchOnTheHelpTabOnly) {
  // Set before the App is made, so that it finds its data and settings folders in the temporary
  // directory. They are declared outside the block and so outlast the App.
  test_support::ScopedEnv data{"PELANTRO_DATA_DIR", (dir.path() / "data").string()};
  test_support::ScopedEnv home{"HOME", (dir.path() / "home").string()};
  test_support::ScopedEnv config{"XDG_CONFIG_HOME", (dir.path() / "home" / ".config").string()};
  tk::Toplevel window = tk::Toplevel::create(in().root());
  window.set_geometry("1000x700+20+20");
  {
    // The inner block ends the App before its window is destroyed.
    ui::app::App app(window);
    ASSERT_TRUE(window.wait_viewable(std::chrono::seconds(5)));
    HelpView* help = ui::views::help_view_of(app.view("help"));
    ASSERT_NE(help, nullptr);
    const auto press = [&] {
      // Puts the focus on the window itself, so that a focus left on the entry by an earlier step
      // cannot pass for the shortcut's work.
      in().call({"focus", "-force", window.path()});
      in().update();
      // With "-when now" Tk handles the key before the call returns, instead of queueing it.
      in().call({"event", "generate", window.path(), "<Control-f>", "-when", "now"});
      in().update();
    };
    in().update();  // the index's selection events of the start are handled
    // The text is there before the shortcut is pressed, so that there is something to select.
    help->search_var.set("timetable");
    press();
    EXPECT_NE(in().focus(), std::optional<tk::Widget>(help->search_entry)) << "the dashboard is shown";

    app.select_tab("help");
    press();
    EXPECT_EQ(in().focus(), std::optional<tk::Widget>(help->search_entry));
    EXPECT_TRUE(help->search_entry.call("selection", {"present"}).to_bool());
    EXPECT_EQ(help->search_entry.call("index", {"sel.first"}).to_int(), 0);
    // Tk's sel.last is the index after the last selected character, so 0 to 9 covers all nine
    // letters of "timetable".
    EXPECT_EQ(help->search_entry.call("index", {"sel.last"}).to_int(), 9);
  }
  window.destroy();
}

}  // namespace
