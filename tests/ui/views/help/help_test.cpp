// The help centre on a display: the index and its selection, the wheel, the start page's look,
// folding question rows, re-wrapping after resizes, the search results, the about page's links,
// links opened by the desktop's opener, the notices box, every shipped page in both languages (with
// screenshots of the main ones in build/test-artifacts), the notices file against the libraries the
// program loads, and Ctrl+F in the main window.
#include "ui/views/help/help.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "core/base/app_info.hpp"
#include "core/base/logging.hpp"
#include "core/i18n/i18n.hpp"
#include "core/i18n/legal.hpp"
#include "tests/ui/kit_fixture.hpp"
#include "ui/look/theme.hpp"
#include "ui/shell/app.hpp"
#include "ui/tk/screenshot.hpp"
#include "ui/views/help/help_logic.hpp"
#include "ui/views/help/help_view_of.hpp"
#include "ui/views/help/help_search_logic.hpp"
#include "ui/widgets/message.hpp"
#include "ui/widgets/scroll_frame.hpp"

namespace help_test {

namespace tk = ui::tk;
using core::image::Pixel;
using ui::theme::TOKENS;
using ui::views::HelpView;

// The shipped catalogues with index labels of 200 characters, two troubleshooting items (the first
// shipped one and one of the test's) and 45 glossary terms that "tim" finds in each language.
class HelpTest : public gui_test::KitTest {
 protected:
  // A fatal failure or a skip in the base SetUp leaves only that function, so it is checked here
  // before any window is used.
  void SetUp() override {
    gui_test::KitTest::SetUp();
    if (HasFatalFailure() || IsSkipped()) return;
    for (const char* language : {"en", "es"}) {
      auto catalogue = nlohmann::ordered_json::parse(
          test_support::read_file(std::filesystem::path(PELANTRO_SOURCE_DIR) / "i18n" / (std::string(language) + ".json")));
      auto& help = catalogue["help"];
      // Labels far wider than the index let the look test show that the panel keeps its width.
      for (auto& [id, label] : help["nav"].items()) label = std::string(200, 'W');
      // This must be a copy: the next statement replaces the object it is read from.
      const auto first_trouble = help["trouble"]["item"]["1"];
      help["trouble"]["item"] = {{"1", first_trouble}, {"2", {{"q", "Second question"}, {"a", "Second answer"}}}};
      // With 45 terms a search for "tim" passes the 40 cards of a results page in both languages:
      // "Timing 1" holds it after folding, "Ritmo tim 1" as a word.
      for (int n = 1; n <= 45; ++n) {
        const std::string word = std::string(language) == "en" ? "Timing " : "Ritmo tim ";
        help["glossary"]["item"][std::to_string(n)] = {{"term", word + std::to_string(n)}, {"def", "—"}};
      }
      test_support::write_file(dir.path() / (std::string(language) + ".json"), catalogue.dump(2));
    }
    core::i18n::reset_for_tests(dir.path());
    core::i18n::set_language("en");
    top.set_geometry("1200x800+0+0");
    // The window manager applies a size in its own time, so the test waits for it and stops here
    // if it does not come.
    ASSERT_TRUE(gui_test::pump_until([&] { return top.width() == 1200; }));
  }
  // The opener and the responder are global and may hold lambdas that refer to locals of a
  // finished test, so they are dropped first. The view may be missing if a test stopped early, or
  // its widget already destroyed.
  void TearDown() override {
    ui::views::help::opener = nullptr;
    ui::widgets::message::responder = nullptr;
    if (view && view->widget().exists()) view->widget().destroy();
    core::i18n::reset_for_tests();
    core::i18n::set_language("en");
    gui_test::KitTest::TearDown();
  }

  // The weights let the view fill the window, so the window's size decides the page's width. The
  // update at the end handles the queued events, such as the index's first selection, before a
  // test counts anything.
  void make_view(std::function<void()> on_settings = {}) {
    view = tk::make<HelpView>(top, std::move(on_settings));
    top.grid_rowconfigure(0, {.weight = 1});
    top.grid_columnconfigure(0, {.weight = 1});
    view->widget().grid({.row = 0, .column = 0, .sticky = "nsew"});
    in().update();
  }

  // Runs events until the page has taken its window's last size: the size changes handled and the
  // rewrap they asked for done.
  void settle() {
    // The first update delivers the size changes without letting a timer run, the wait lets the
    // delayed rewrap happen, and the last update lays out the result.
    in().update_without_timers();
    ASSERT_TRUE(gui_test::pump_until([&] { return !view->rewrap_pending(); }));
    in().update();
  }

  // Turns a position inside a widget into one in a shot of the window by subtracting the window's
  // screen position. A widget at 30 in a window at 10 starts at column 20 of the shot.
  Pixel at(const core::image::Rgba& shot, const tk::Widget& w, int x, int y) {
    return shot.at(w.rootx() - top.rootx() + x, w.rooty() - top.rooty() + y);
  }

  // The text of every label of the page, in the order of making.
  std::vector<std::string> page_texts() {
    std::vector<std::string> out;
    for (const tk::Widget& label : gui_test::descendants(view->content, "Label")) out.push_back(label.cget_str("-text"));
    return out;
  }
  // The title row is the first child of the page and the subtitle the second.
  std::string subtitle() { return view->content.children().at(1).cget_str("-text"); }
  // Inserts one byte at a time, so it takes ASCII text. It speaks to the entry directly and needs
  // no keyboard focus.
  void type(const std::string& text) {
    for (char c : text) view->search_entry.call("insert", {"end", std::string(1, c)});
    in().update();
  }

  test_support::TempDir dir;
  std::shared_ptr<HelpView> view;
};

// The counter of builds shows that a selection made by the view itself, whose event arrives later,
// does not build the page a second time.
TEST_F(HelpTest, IndexSelectionFollowsTheTopicAndBuildsEachPageOnce) {
  make_view();
  EXPECT_EQ(view->topic(), "start");
  EXPECT_EQ(view->tree.selection(), (std::vector<std::string>{"start"}));
  EXPECT_EQ(view->builds, 1) << "the queued selection event builds nothing";
  EXPECT_FALSE(view->content.children().empty());

  // The guides row has no page of its own: choosing it shows the first guide and moves the
  // selection there, with a single build.
  view->tree.selection_set({"guides"});
  in().update();
  EXPECT_EQ(view->topic(), "guides/dashboard");
  EXPECT_EQ(view->tree.selection(), (std::vector<std::string>{"guides/dashboard"}));
  EXPECT_EQ(view->builds, 2);

  // The group is closed first, so showing one of its guides must open it again before the row can
  // be selected and seen.
  view->tree.item("guides", {{"-open", false}});
  view->show("guides/teachers");
  in().update();
  EXPECT_TRUE(view->tree.item_cget("guides", "-open").to_bool());
  EXPECT_EQ(view->tree.selection(), (std::vector<std::string>{"guides/teachers"}));
  // Tk gives an empty box for a row that is not visible.
  EXPECT_FALSE(view->tree.call("bbox", {"guides/teachers"}).str().empty()) << "scrolled into view";
  EXPECT_EQ(view->builds, 3);

  // The legal pages have no row in the index, so the selection is emptied and does not stay on the
  // row before.
  view->show("terms");
  in().update();
  EXPECT_TRUE(view->tree.selection().empty());
  view->show("about");
  in().update();
  EXPECT_EQ(view->tree.selection(), (std::vector<std::string>{"about"}));
  // The five builds are start, the dashboard guide, the teachers guide, the terms and about.
  EXPECT_EQ(view->builds, 5);

  // Choosing the current row again builds nothing.
  view->tree.selection_set({"about"});
  // Calls the handler directly, as the selection event would, so the check does not depend on Tk
  // sending one for an unchanged selection.
  view->on_select();
  EXPECT_EQ(view->builds, 5);

  // An unknown topic is a programming error, met after the page was cleared.
  EXPECT_THROW(view->show("nowhere"), std::invalid_argument);
  EXPECT_TRUE(view->content.children().empty());
}

TEST_F(HelpTest, OneWheelNotchScrollsTheIndexOneRow) {
  // The window is made low enough that the 20 rows do not fit; otherwise the index could not
  // scroll.
  top.set_geometry("900x320+0+0");
  ASSERT_TRUE(gui_test::pump_until([&] { return top.height() == 320; }));
  make_view();
  const tk::Treeview& tree = view->tree;
  tree.call("yview", {"moveto", 0});
  in().update();
  // Tk reports the view as two fractions of the whole, the first being the part above the top
  // edge. One row of 20 is 0.05.
  const auto first = [&] { return tree.call("yview").to_list()[0].to_double(); };
  const double row = 1.0 / 20;  // ten topics and the ten guides under the open guides row
  ASSERT_LT(tree.call("yview").to_list()[1].to_double(), 1.0) << "the index scrolls";
  // On X11 the wheel arrives as mouse buttons: 5 is down and 4 is up.
  tree.event_generate("<Button-5>");
  in().update();
  EXPECT_DOUBLE_EQ(first(), row);
  // One notch down and one up cancel out, so the index stays one row down. Notches of unequal size
  // would show here.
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
  // The index keeps its width although each label has 200 characters.
  EXPECT_EQ(view->panel.width(), 270);
  const auto dir = std::filesystem::path(PELANTRO_BINARY_DIR) / "test-artifacts";
  std::filesystem::create_directories(dir);
  tk::capture_png(top, dir / "help_start.png");
  const auto shot = tk::capture(top);

  // The box holds x, y, width and height inside the index. Two pixels in from the corner lies the
  // row's background, which has the selection colour because start is the shown topic.
  const auto row = view->tree.call("bbox", {"start"}).to_list();
  ASSERT_EQ(row.size(), 4u);
  const int row_x = static_cast<int>(row[0].to_int()), row_y = static_cast<int>(row[1].to_int());
  EXPECT_EQ(at(shot, view->tree, row_x + 2, row_y + 2), (Pixel{30, 136, 229, 255}));

  // The step cards: the first content child is the title row, then the subtitle, then their grid.
  std::vector<tk::Widget> cards;
  // The grid of cards is recognised by its six children, so its place among the children of the
  // page does not matter.
  for (const tk::Widget& child : view->content.children()) {
    const auto inner = child.children();
    if (inner.size() == 6) cards = inner;
    if (!cards.empty()) break;
  }
  ASSERT_EQ(cards.size(), 6u);
  const Pixel accents[] = {{30, 136, 229, 255}, {20, 184, 166, 255},  {139, 92, 246, 255},
                           {249, 115, 22, 255}, {244, 114, 182, 255}, {250, 204, 21, 255}};
  // The accent is a stripe at the left edge, read at half height in columns 0 and 1, away from the
  // corners of the card.
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(at(shot, cards[i], 0, cards[i].height() / 2), accents[i]) << "card " << i + 1;
    EXPECT_EQ(at(shot, cards[i], 1, cards[i].height() / 2), accents[i]) << "card " << i + 1 << ", two pixels";
  }
  EXPECT_EQ(cards[0].x(), 0);
  // The fourth card starts at the left edge like the first, as it does with three cards to a row.
  EXPECT_EQ(cards[3].x(), 0);
}

TEST_F(HelpTest, ShippedIndexLabelsFitTheIndexInBothLanguages) {
  // The fixture's labels of 200 characters could not fit, so the shipped ones are loaded, and this
  // must happen before the view reads them.
  core::i18n::reset_for_tests();
  make_view();
  const auto font = tk::Font::named(in(), ui::theme::font("body").name());
  const int column = static_cast<int>(view->tree.column_cget("#0", "-width").to_int());
  for (const char* language : {"en", "es"}) {
    core::i18n::set_language(language);
    view->retranslate();
    // The empty name stands for the root of the tree, so this walks the top rows and then the
    // children of each.
    for (const std::string& top_row : view->tree.children("")) {
      std::vector<std::string> rows{top_row};
      for (const std::string& child : view->tree.children(top_row)) rows.push_back(child);
      for (const std::string& id : rows) {
        // The indent of a guide row (20) and of every row's indicator space (20), the icon, a gap.
        const int indent = id == top_row ? 20 : 40;
        const std::string text = view->tree.item_cget(id, "-text").str();
        // A top row needs 20 + 18 + 4 = 42 pixels besides its text, a guide row 62. A longer
        // translation that breaks the limit is named in the message.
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
  // Looks the widgets up anew at each call, because showing a page destroys the old ones and
  // handles kept from before would be dead.
  const auto parts = [&](const std::string& key) {
    const auto& [card, body] = view->faq_rows.at(key);
    const tk::Widget head = card.children().front();
    struct Parts { tk::Widget chevron, question, body, answer; };
    return Parts{head.children()[0], head.children()[1], body, body.children().front()};
  };
  // A row is known by the catalogue key of its question, which stays the same when the page is
  // built again.
  const std::string first = "help.trouble.item.1", second = "help.trouble.item.2";
  // The comparisons below rely on the view giving the same image for the same name, size and
  // colour.
  const std::string right = view->icon("chevron-right", 16, TOKENS.text_muted).name();
  const std::string down = view->icon("chevron-down", 16, TOKENS.text_muted).name();
  EXPECT_FALSE(parts(first).body.ismapped());
  EXPECT_EQ(parts(first).chevron.cget_str("-image"), right);

  parts(first).question.event_generate("<Button-1>");
  in().update();
  EXPECT_TRUE(parts(first).body.ismapped());
  EXPECT_EQ(parts(first).chevron.cget_str("-image"), down);

  // Showing another page destroys the rows, so the open state must be kept by the view and applied
  // when the page is built again.
  view->show("about");
  view->show("trouble");
  in().update();
  EXPECT_TRUE(parts(first).body.ismapped()) << "kept open across pages";
  // The head of the row folds it, not the answer, so a click into the text leaves it open.
  parts(first).answer.event_generate("<Button-1>");
  in().update();
  EXPECT_TRUE(parts(first).body.ismapped()) << "the answer does not react";

  // The chevron works like the question, and opening one row does not close the other.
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
  settle();
  // The page area 700 pixels wide: the window is that much wider than the area.
  const int chrome = top.width() - view->scroll->widget().width();
  top.set_geometry(std::to_string(700 + chrome) + "x800");
  settle();
  ASSERT_EQ(view->scroll->widget().width(), 700);
  const tk::Widget subtitle = view->content.children()[1];
  // The texts wrap 60 pixels short of the page area: 700 - 60 = 640.
  EXPECT_EQ(subtitle.cget("-wraplength").to_int(), 640);

  // Ten sizes with no timer run in between: one burst, however slowly the machine goes.
  view->rewraps = 0;
  // Each step delivers its size change but holds the timers back, so the rewrap stays pending and
  // the counter at 0 until the burst is over.
  for (int i = 0; i < 10; ++i) {
    top.set_geometry(std::to_string(800 + chrome + 10 * i) + "x800");
    in().update_without_timers();
  }
  EXPECT_TRUE(view->rewrap_pending());
  EXPECT_EQ(view->rewraps, 0);
  settle();
  EXPECT_EQ(view->rewraps, 1);
  // The last step leaves an area of 890 pixels and a wrap of 830. The label is the one fetched
  // before the burst: a rewrap changes the labels and does not build the page again.
  EXPECT_EQ(subtitle.cget("-wraplength").to_int(), view->scroll->widget().width() - 60);
}

// ---- search, links and notices ---------------------------------------------------------------------

TEST_F(HelpTest, TypingShowsTheResultsAndLeavingThemShowsATopic) {
  make_view();
  view->show("faq");
  in().update();
  type("tim");
  // The number is taken from the search and not written down, because shipped texts may hold "tim"
  // as well. It must pass 40 for the limit on cards to be tested.
  const std::size_t hits = ui::views::help::search("tim").size();
  ASSERT_GT(hits, 40u);
  EXPECT_EQ(subtitle(), core::i18n::tn("help.search.found", static_cast<std::int64_t>(hits), {{"query", "tim"}}));
  EXPECT_NE(subtitle().find(std::to_string(hits)), std::string::npos);
  ASSERT_EQ(view->results.size(), 40u);
  EXPECT_EQ(view->topic(), "faq") << "searching keeps the topic";

  // The first card's link shows its topic and empties the box.
  const std::string first = ui::views::help::search("tim").front().topic;
  // The second part of each result is its link button. The topic was read beforehand, since
  // following the link removes the results.
  view->results.front().second.call("invoke");
  in().update();
  EXPECT_EQ(view->topic(), first);
  // The variable and the entry are both checked, as the text must go from the box and not only
  // from the view's state.
  EXPECT_EQ(view->search_var.get(), "");
  EXPECT_EQ(view->search_entry.call("get").str(), "");

  // Clearing the box brings back the topic shown before the search.
  view->show("faq");
  type("tim");
  // Counted after the results are up, so the check below covers the clearing alone, which must
  // cost exactly one build.
  const int builds = view->builds;
  view->clear_button.call("invoke");
  in().update();
  EXPECT_EQ(view->topic(), "faq");
  EXPECT_EQ(view->builds, builds + 1);
  // The title is the last child of the title row, and its text shows that the page itself is back
  // and not only the topic's name.
  EXPECT_EQ(std::get<ui::views::help::Title>(ui::views::help::page("faq").front()).text,
            view->content.children().front().children().back().cget_str("-text"));

  // A language change rebuilds the results in the new language.
  type("tim");
  core::i18n::set_language("es");
  // Changing the language does not touch widgets that exist; the view renews its texts in this
  // call and must run the current search again.
  view->retranslate();
  in().update();
  const std::size_t es_hits = ui::views::help::search("tim").size();
  EXPECT_EQ(subtitle(), core::i18n::tn("help.search.found", static_cast<std::int64_t>(es_hits), {{"query", "tim"}}));
  std::vector<std::string> titles;
  // The title label of a card is the first child of the card's first child.
  for (const auto& [card, link] : view->results) titles.push_back(card.children().front().children().front().cget_str("-text"));
  EXPECT_NE(std::find(titles.begin(), titles.end(), "Ritmo tim 1"), titles.end());

  // The query is a value of the text, never a pattern.
  view->search_var.set("{count}");
  in().update();
  // The braces must survive: a second round of filling would replace them with the number of hits.
  EXPECT_NE(subtitle().find("{count}"), std::string::npos) << subtitle();
}

TEST_F(HelpTest, AboutPageLinks) {
  int settings = 0;
  make_view([&] { ++settings; });
  std::vector<std::string> opened;
  // Stands in for the desktop, so no program starts and the exact address can be read back.
  ui::views::help::opener = [&](const std::string& url) { opened.push_back(url); };
  view->show("about");
  in().update();
  ASSERT_TRUE(view->links.count("settings"));
  view->links.at("settings").call("invoke");
  EXPECT_EQ(settings, 1);

  view->links.at("support").call("invoke");
  // The link opens the address with the mail scheme in front, while its label shows the bare
  // address.
  EXPECT_EQ(opened, (std::vector<std::string>{"mailto:" + std::string(core::app_info::SUPPORT_EMAIL)}));
  EXPECT_EQ(view->links.at("support").cget_str("-text"), std::string(core::app_info::SUPPORT_EMAIL));

  const std::string pages[] = {"terms", "privacy", "notices"};
  for (int column = 0; column < 3; ++column) {
    // The page is shown anew in each round, because following a link destroys it together with its
    // buttons.
    view->show("about");
    in().update();
    const tk::Widget legal = view->links.at("legal." + pages[column]);
    // Tk answers with pairs of option and value, beginning with the parent and then the column, so
    // item 3 is the column's number.
    EXPECT_EQ(in().call({"grid", "info", legal.path()}).to_list()[3].str(), std::to_string(column)) << pages[column];
    legal.call("invoke");
    in().update();
    EXPECT_EQ(view->topic(), pages[column]);
    view->links.at("back").call("invoke");
    in().update();
    EXPECT_EQ(view->topic(), "about");
  }

  // Each language dates the legal texts through its own pattern.
  for (const char* language : {"en", "es"}) {
    core::i18n::set_language(language);
    // Showing a page builds it from the current language, so no separate renewal of the view is
    // needed here.
    view->show("terms");
    in().update();
    const std::string date = core::date_format::format(core::i18n::t("format.date"), core::legal::VERSION_DATE);
    // The date line is the third child of the page, after the title row and the subtitle.
    EXPECT_EQ(view->content.children().at(2).cget_str("-text"), core::i18n::t("legal.updated", {{"date", date}}))
        << language;
  }
  core::i18n::set_language("en");

  // The way to the settings is given when the view is made, so its absence needs a second view.
  view->widget().destroy();
  view.reset();
  make_view();
  view->show("about");
  in().update();
  EXPECT_FALSE(view->links.count("settings")) << "no way to the settings without one";
  EXPECT_TRUE(view->links.count("suite"));
}

// Links reach a fake opener first on PATH that logs its arguments.
TEST_F(HelpTest, LinksGoToTheDesktopOpenerAsOneArgumentAndItIsCollected) {
  const auto bin = dir.path() / "bin";
  const auto log = dir.path() / "opened.log";
  // The script writes each argument on a line of its own, so an address split into two arguments
  // would show as two lines.
  test_support::fake_opener(bin, ("for a in \"$@\"; do printf '%s\\n' \"$a\" >> '" + log.string() + "'; done").c_str());
  // The opener runs beside the test, so the log may not exist yet; that counts as empty and the
  // waits below go on.
  const auto logged = [&] { return std::filesystem::exists(log) ? test_support::read_file(log) : std::string(); };
  core::logging::Capture capture;
  {
    // The folder of the fake is the whole PATH, so the desktop's real opener cannot be found.
    test_support::ScopedEnv path{"PATH", bin.string()};
    make_view();
    view->show("about");
    in().update();
    view->links.at("web").call("invoke");
    const std::string web = std::string(core::app_info::WEBSITE) + "\n";
    EXPECT_TRUE(gui_test::pump_until([&] { return logged() == web; })) << logged();

    // The question mark, the ampersand and the dollar with brackets all mean something to a shell.
    // Passed through one, the address would be cut at the ampersand and the touch would leave a
    // file; as a plain argument it arrives unchanged.
    const std::string url = "https://example.org/?a=1&b=$(touch " + (dir.path() / "pwned").string() + ")";
    ui::views::help::open_link(url);
    EXPECT_TRUE(gui_test::pump_until([&] { return logged() == web + url + "\n"; })) << logged();
    // Neither text is handed to the opener: each leaves a message in the log, and the final
    // content of the opener's log has no line for them.
    for (const char* refused : {"file:///etc/passwd", "-x"}) ui::views::help::open_link(refused);
    EXPECT_EQ(capture.count("Could not open", "ui.views.help"), 2);
  }
  {
    test_support::ScopedEnv path{"PATH", (dir.path() / "nothing").string()};
    ui::views::help::open_link(std::string(core::app_info::WEBSITE));
    EXPECT_EQ(capture.count("Could not open", "ui.views.help"), 3) << "no opener to start";
  }
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "pwned"));
  // Read at the very end, so an unwanted call from any step above would show as a further line.
  EXPECT_EQ(logged(), std::string(core::app_info::WEBSITE) + "\n" + "https://example.org/?a=1&b=$(touch " +
                          (dir.path() / "pwned").string() + ")\n");

  // The timer collects the children: none is left a zombie.
  const auto zombies = [] {
    // Lists the states of this process's children, where Z marks one that has ended but was not
    // collected. It comes after the blocks that change PATH, since ps is named without a folder.
    const auto r = test_support::run({"ps", "-o", "stat=", "--ppid", std::to_string(::getpid())});
    return r.out.find('Z') != std::string::npos;
  };
  EXPECT_TRUE(gui_test::pump_until([&] { return !zombies(); }, std::chrono::seconds(2)));
}

// An opener that ends with a failure: the web and the mail link each say which address no program
// could open.
TEST_F(HelpTest, ALinkTheOpenerFailsOnNamesItsAddress) {
  const auto bin = dir.path() / "bin";
  test_support::fake_opener(bin, "exit 1");
  std::vector<std::string> messages;
  // Takes the place of the message box: it keeps the text and answers at once, so the test does
  // not wait for a click.
  ui::widgets::message::responder = [&](const std::string&, const std::string& message,
                                        const std::vector<std::string>&) -> std::optional<std::string> {
    messages.push_back(message);
    return "ok";
  };
  test_support::ScopedEnv path{"PATH", bin.string()};
  make_view();
  view->show("about");
  in().update();
  view->links.at("web").call("invoke");
  // The failure is known only after the opener has ended, so the events are run until the message
  // comes. The second link is followed after that, which fixes the order of the two messages.
  EXPECT_TRUE(gui_test::pump_until([&] { return messages.size() == 1; })) << messages.size();
  view->links.at("support").call("invoke");
  EXPECT_TRUE(gui_test::pump_until([&] { return messages.size() == 2; })) << messages.size();
  ui::widgets::message::responder = nullptr;
  // The message for the mail link names the address without the mail scheme, in a form that the
  // user can copy into a mail program.
  EXPECT_EQ(messages, (std::vector<std::string>{
                          core::i18n::t("help.about.link_failed", {{"address", std::string(core::app_info::WEBSITE)}}),
                          core::i18n::t("help.about.link_failed",
                                        {{"address", std::string(core::app_info::SUPPORT_EMAIL)}})}));
  // The scheme is recognised in capitals too.
  EXPECT_EQ(ui::views::help::link_address("MAILTO:a@b.example"), "a@b.example");
}

TEST_F(HelpTest, NoticesBoxFromTheFileOrAWarning) {
  make_view();
  const auto res = dir.path() / "res";
  std::filesystem::create_directories(res);
  view->notices_file = res / "THIRD_PARTY_NOTICES.txt";
  const std::string warning = ui::views::help::tx("legal.notices.missing", {{"file", "THIRD_PARTY_NOTICES.txt"}});
  // The warning is the last label of the page and takes the place of the text box, so both are
  // checked. The test for an empty list comes before its last element is read.
  const auto shows_warning = [&] {
    view->show("notices");
    in().update();
    const auto texts = page_texts();
    return !view->notices_text.exists() && !texts.empty() && texts.back() == warning;
  };
  EXPECT_TRUE(shows_warning()) << "missing";
  std::filesystem::create_directory(view->notices_file);
  EXPECT_TRUE(shows_warning()) << "a folder of that name";
  // The folder has to go before a file can be written under the same name.
  std::filesystem::remove(view->notices_file);
  // The byte E9 begins a longer UTF-8 sequence, but a line end follows it, so the text cannot be
  // decoded.
  test_support::write_file(view->notices_file, "caf\xe9\n");
  core::logging::Capture capture;
  EXPECT_TRUE(shows_warning()) << "not UTF-8";
  EXPECT_EQ(capture.count("not valid UTF-8"), 1);

  // An empty file is still a file and gets its box. The single line end read back is the one a Tk
  // text widget keeps at its end.
  test_support::write_file(view->notices_file, "");
  view->show("notices");
  in().update();
  ASSERT_TRUE(view->notices_text.exists());
  EXPECT_EQ(view->notices_text.call("get", {"1.0", "end"}).str(), "\n");
  EXPECT_EQ(view->links.count("back"), 1u);

  std::string lines;
  // With 200 lines the text is longer than the box, and the Windows line ends must be gone from
  // what is shown.
  for (int i = 0; i < 200; ++i) lines += "Line " + std::to_string(i) + "\r\n";
  test_support::write_file(view->notices_file, lines);
  view->show("notices");
  settle();
  const tk::Widget box = view->notices_text;
  ASSERT_TRUE(box.exists());
  EXPECT_EQ(box.call("get", {"1.0", "end"}).str().find('\r'), std::string::npos);
  EXPECT_EQ(box.cget("-state").str(), "disabled");
  // Works out the expected height from the page area, the height of everything on the page except
  // the box's frame, and the height of a line. Pending layout is finished first, or the requested
  // heights would be out of date.
  const auto wanted = [&] {
    in().update_idletasks();
    return ui::views::help::notices_lines(view->scroll->widget().height(),
                                          view->content.reqheight() - box.parent().reqheight(),
                                          ui::theme::font("mono").metrics().linespace, ui::theme::scale());
  };
  // More than 4, so the result comes from the space available and not from the minimum that the
  // small window below reaches.
  EXPECT_GT(box.cget("-height").to_int(), 4);
  EXPECT_EQ(box.cget("-height").to_int(), wanted());

  top.set_geometry("900x260");
  settle();
  EXPECT_EQ(box.cget("-height").to_int(), 4);
  // Growing the window again must give the lines back: the height follows the window both ways.
  top.set_geometry("1200x800");
  settle();
  EXPECT_EQ(box.cget("-height").to_int(), wanted());
}

TEST_F(HelpTest, ShippedPagesFitInBothLanguages) {
  core::i18n::reset_for_tests();
  // The callback does nothing, but with it the about page also has its link to the settings, which
  // is then checked for fit too.
  make_view([] {});
  for (const char* language : {"en", "es"}) {
    core::i18n::set_language(language);
    view->retranslate();
    for (const char* topic : {"shortcuts", "faq", "about", "suite", "terms", "privacy", "notices"}) {
      view->show(topic);
      in().update();
      // Comparing with an empty list, and not only its size, prints the texts that overflow.
      EXPECT_EQ(gui_test::overflowing_texts(view->content), std::vector<std::string>{}) << language << ": " << topic;
    }
    view->search_var.set("a");
    in().update();
    ASSERT_FALSE(view->results.empty());
    EXPECT_EQ(gui_test::overflowing_texts(view->content), std::vector<std::string>{}) << language << ": results";
    // Leaves the search before the next language, so that its round begins on a topic and not on
    // results.
    view->clear_search();
  }
}

TEST_F(HelpTest, EveryShippedTopicFitsAndTheMainPagesAreShotInBothLanguages) {
  core::i18n::reset_for_tests();
  top.set_geometry("1280x800");
  ASSERT_TRUE(gui_test::pump_until([&] { return top.width() == 1280 && top.height() == 800; }));
  make_view([] {});
  std::vector<std::string> topics = {"start", "paste", "files", "trouble", "glossary", "faq", "about"};
  // The guides come from the program's own list, so a new one is checked without a change here.
  for (const auto& guide : ui::views::help::GUIDE_TOPICS) topics.push_back("guides/" + std::string(guide.id));
  const std::set<std::string> shots = {"start", "guides/matrix", "faq", "about"};
  const auto folder = std::filesystem::path(PELANTRO_BINARY_DIR) / "test-artifacts";
  std::filesystem::create_directories(folder);
  for (const char* language : {"en", "es"}) {
    core::i18n::set_language(language);
    view->retranslate();
    for (const std::string& topic : topics) {
      view->show(topic);
      in().update();
      EXPECT_EQ(gui_test::overflowing_texts(view->content), std::vector<std::string>{}) << language << ": " << topic;
      for (const std::string& label : page_texts())
        EXPECT_NE(label.rfind('[', 0), 0u) << language << ": " << topic << ": " << label;
      if (!shots.count(topic)) continue;
      std::string name = topic;
      // A slash would name a folder: "guides/matrix" in English becomes help_guides_matrix_en.png.
      std::replace(name.begin(), name.end(), '/', '_');
      tk::capture_png(top, folder / ("help_" + name + "_" + language + ".png"));
    }
  }
}

// ---- the notices file -----------------------------------------------------------------------------

// The licence texts shipped beside the program: the Debian copyright text of the package behind every
// shared library the built program loads, and the fonts' licence.
TEST(HelpNoticesFile, HoldsTheCopyrightOfEveryPackageTheProgramLoadsAndTheFontLicence) {
  namespace fs = std::filesystem;
  const fs::path program = fs::path(PELANTRO_BINARY_DIR) / "bin" / "pelantro";
  ASSERT_TRUE(fs::exists(program)) << "build the program first: " << program;
  const std::string notices = test_support::read_file(fs::path(PELANTRO_SOURCE_DIR) / "THIRD_PARTY_NOTICES.txt");

  const auto ldd = test_support::run({"ldd", program.string()});
  ASSERT_EQ(ldd.status, 0) << ldd.err;
  std::vector<std::string> libraries;
  std::istringstream lines(ldd.out);
  for (std::string line; std::getline(lines, line);) {
    // A resolved library reads as a name, an arrow, a path and an address in brackets. Skipping
    // three characters from the arrow lands on the path's first slash, and the path ends before
    // the bracket. Lines without a path are passed over.
    const auto arrow = line.find("=> /");
    if (arrow != std::string::npos) libraries.push_back(line.substr(arrow + 3, line.find(" (", arrow) - arrow - 3));
  }
  // Guards the parsing: with an empty list all the checks below would pass without testing
  // anything.
  ASSERT_GT(libraries.size(), 10u) << ldd.out;
  // dpkg knows a library by the path its package installed, under /lib or /usr/lib.
  std::vector<std::string> ask = {"dpkg", "-S"};
  for (const auto& library : libraries) {
    // The path may be a link, and the package may list the link, the real file or both, so both
    // are asked for.
    const std::string real = fs::canonical(library).string();
    for (const std::string& path : {library, real})
      for (const std::string& prefix : {std::string("/lib/"), std::string("/usr/lib/")}) {
        // Cuts off the leading folder, 9 characters for /usr/lib/ or 5 for /lib/, so that either
        // prefix can be put in front of the same rest.
        const std::string rest = path.rfind("/usr/lib/", 0) == 0 ? path.substr(9) : path.substr(5);
        ask.push_back(prefix + rest);
      }
  }
  // The status is left unchecked on purpose of the query: many of the paths asked for are only
  // variants, and dpkg reports a failure if it does not know one of them.
  const auto owners = test_support::run(ask);
  std::map<std::string, std::string> package_of;
  std::istringstream answers(owners.out);
  for (std::string line; std::getline(answers, line);) {
    const auto colon = line.find(": ");
    if (colon == std::string::npos) continue;
    // An answer such as "libc6:amd64: /lib/x" gives "libc6": the name ends at the first colon or
    // comma, and the path begins after the first colon followed by a space.
    std::string package = line.substr(0, line.find_first_of(":,"));
    // Kept by file name, so it does not matter under which prefix dpkg knew the library.
    package_of[fs::path(line.substr(colon + 2)).filename().string()] = package;
  }
  std::set<std::string> packages;
  for (const auto& library : libraries) {
    for (const std::string& name : {fs::path(library).filename().string(), fs::canonical(library).filename().string()})
      if (package_of.count(name)) {
        packages.insert(package_of.at(name));
        break;
      }
  }
  // Two libraries known to be loaded show that the lookup worked before its result is used.
  EXPECT_TRUE(packages.count("libtk8.6") && packages.count("libcairo2")) << owners.out;
  for (const auto& package : packages) {
    // The name must begin a line and be followed by a space, so a longer package name with the
    // same beginning does not count.
    EXPECT_NE(notices.find("\n" + package + " "), std::string::npos) << package << " is not named";
    std::string copyright = test_support::read_file("/usr/share/doc/" + package + "/copyright");
    while (!copyright.empty() && std::isspace(static_cast<unsigned char>(copyright.back()))) copyright.pop_back();
    // The text must occur whole and unchanged. Its trailing white space was removed, so the blank
    // lines between texts in the notices do not matter.
    EXPECT_NE(notices.find(copyright), std::string::npos) << "the copyright text of " << package;
  }
  std::string fonts = test_support::read_file(fs::path(PELANTRO_SOURCE_DIR) / "assets" / "fonts" / "OFL.txt");
  while (!fonts.empty() && std::isspace(static_cast<unsigned char>(fonts.back()))) fonts.pop_back();
  EXPECT_NE(fonts.find("SIL OPEN FONT LICENSE Version 1.1"), std::string::npos);
  EXPECT_NE(notices.find(fonts), std::string::npos) << "the fonts' licence";
}

// ---- in the main window -----------------------------------------------------------------------------

TEST_F(HelpTest, CtrlFFocusesTheSearchOnTheHelpTabOnly) {
  // The folders are redirected before the program object is made, so it works in the test's folder
  // and not with the user's data and settings.
  test_support::ScopedEnv data{"PELANTRO_DATA_DIR", (dir.path() / "data").string()};
  test_support::ScopedEnv home{"HOME", (dir.path() / "home").string()};
  test_support::ScopedEnv config{"XDG_CONFIG_HOME", (dir.path() / "home" / ".config").string()};
  tk::Toplevel window = tk::Toplevel::create(in().root());
  window.set_geometry("1000x700+20+20");
  {
    // The inner block ends the program object before its window is destroyed below.
    ui::app::App app(window);
    ASSERT_TRUE(window.wait_viewable(std::chrono::seconds(5)));
    HelpView* help = ui::views::help_view_of(app.view("help"));
    ASSERT_NE(help, nullptr);
    const auto press = [&] {
      // The focus is forced back to the window before each key press, so a focus left in the
      // search box cannot pass for the shortcut's work. The key event is handled before its call
      // returns.
      in().call({"focus", "-force", window.path()});
      in().update();
      in().call({"event", "generate", window.path(), "<Control-f>", "-when", "now"});
      in().update();
    };
    in().update();  // the index's selection events of the start are handled
    help->search_var.set("timetable");
    press();
    EXPECT_NE(in().focus(), std::optional<tk::Widget>(help->search_entry)) << "the dashboard is shown";

    app.select_tab("help");
    press();
    EXPECT_EQ(in().focus(), std::optional<tk::Widget>(help->search_entry));
    EXPECT_TRUE(help->search_entry.call("selection", {"present"}).to_bool());
    // The whole query is selected, from 0 to 9 for the nine letters of "timetable", so typing
    // replaces it.
    EXPECT_EQ(help->search_entry.call("index", {"sel.first"}).to_int(), 0);
    EXPECT_EQ(help->search_entry.call("index", {"sel.last"}).to_int(), 9);
  }
  window.destroy();
}

}  // namespace help_test
