// The log console panel on screen: following new lines, links to targets, redraws that leave no
// tags or callbacks behind, the cap, sizes, and saving through the file dialog's hook.
#include <gtest/gtest.h>

#include <any>
#include <string>
#include <vector>

#include "core/i18n/i18n.hpp"
#include "tests/ui/kit_fixture.hpp"
#include "ui/widgets/file_dialog.hpp"
#include "ui/widgets/inputs.hpp"
#include "ui/widgets/log_console.hpp"

namespace log_console_test {

using gui_test::KitTest;
using ui::widgets::LogConsole;
namespace file_dialog = ui::widgets::file_dialog;

// Drives a real console in a Tk window: each test logs messages, lets the event loop run, then
// reads the text widget back through raw Tk calls. The fixture writes its own small language file,
// loads it before the console is built, and keeps one packed console that the tests share with the
// helpers. Scrolling is deferred to idle time, so tests must pump events until no scroll is
// pending before they judge the view. The dialog hook and the language state are global and are
// put back after each test.
class LogConsoleTest : public KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    // A fatal failure or a skip in the base set-up only returns from that function, so it must be
    // checked here before the window is used.
    if (HasFatalFailure() || IsSkipped()) return;
    test_support::write_file(dir_.path() / "en.json", R"({
  "_meta": {"language_name": "English"},
  "log": {"dot": "*", "hide": "Hide", "show": "Show", "level_label": "Level", "filter_all": "All",
          "copy": "Copy", "clear": "Clear", "save": "Save", "save_title": "Save log", "text_file": "Text",
          "level": {"OK": "Ok", "INFO": "Info", "MANUAL": "Manual", "WARN": "Warning", "CONFLICT": "Conflict",
                    "ERROR": "Error"}},
  "msg": {"title": "Log", "line": "Line {n}", "moved": "{block} moved"}
})");
    core::i18n::reset_for_tests(dir_.path());
    core::i18n::set_language("en");
    top.set_geometry("700x300+40+40");
    console = tk_make();
    console->widget().pack({.fill = ui::tk::Fill::Both, .expand = true});
    in().update();
  }
  void TearDown() override {
    // The hook is global and may hold a lambda that refers to a finished test's locals; a later
    // call would reach dead variables.
    file_dialog::picker = nullptr;
    core::i18n::reset_for_tests();
    KitTest::TearDown();
  }
  std::shared_ptr<LogConsole> tk_make(LogConsole::Options options = {}) {
    // Overrides whatever height the caller passed.
    options.height = 4;
    return ui::tk::make<LogConsole>(top, "msg.title", options);
  }
  // Tk's yview gives the first and last visible fractions of the text; the second reaches 1.0 when
  // the end is in view.
  double view_bottom() { return console->text_widget().call("yview").to_list().at(1).to_double(); }
  int tag_count() { return static_cast<int>(console->text_widget().call("tag", {"names"}).to_list().size()); }

  test_support::TempDir dir_;
  std::shared_ptr<LogConsole> console;
};

TEST_F(LogConsoleTest, ABurstSchedulesOneScrollAndAViewScrolledUpStays) {
  for (int i = 0; i < 40; ++i) console->log("msg.line", "INFO", {{"n", i}});
  // The first burst's scroll must be over before the timers are counted, or the baseline would
  // already include it.
  ASSERT_TRUE(gui_test::pump_until([&] { return !console->scroll_pending(); }));
  const std::size_t timers = in().timer_count();
  for (int i = 40; i < 50; ++i) console->log("msg.line", "INFO", {{"n", i}});
  EXPECT_TRUE(console->scroll_pending());
  // Ten messages may add one timer, not ten: while a scroll is pending, further messages share it.
  EXPECT_EQ(in().timer_count(), timers + 1) << "one idle scroll for the burst";
  ASSERT_TRUE(gui_test::pump_until([&] { return !console->scroll_pending(); }));
  in().update();
  const ui::tk::Widget& text = console->text_widget();
  EXPECT_GE(view_bottom(), 0.999);
  // Each entry ends with a line feed, so an empty line follows the newest one, and "end -2 lines"
  // lands on the newest entry. Tk's bbox returns an empty list for a character that is not
  // displayed.
  EXPECT_FALSE(text.call("bbox", {"end -2 lines"}).to_list().empty()) << "the last line is in view";

  text.call("yview", {"moveto", 0.0});
  in().update();
  ASSERT_LT(view_bottom(), 0.999);
  for (int i = 50; i < 55; ++i) console->log("msg.line", "INFO", {{"n", i}});
  // Checked before events run: with the view away from the end, logging must not even schedule a
  // scroll.
  EXPECT_FALSE(console->scroll_pending());
  in().update();
  EXPECT_EQ(text.call("yview").to_list().at(0).to_double(), 0.0);
}

// A box that gets smaller while the newest line is in sight keeps that line in sight; a view the
// user scrolled up stays where it is.
TEST_F(LogConsoleTest, ALogShownToItsEndKeepsItsEndInSightWhenItsBoxShrinks) {
  for (int i = 0; i < 40; ++i) console->log("msg.line", "INFO", {{"n", i}});
  ASSERT_TRUE(gui_test::pump_until([&] { return !console->scroll_pending(); }));
  in().update();
  ASSERT_GE(view_bottom(), 0.999);
  const ui::tk::Widget& text = console->text_widget();
  const int tall = text.height();
  // A size without an offset leaves the window where it is. The resize arrives through events, so
  // the wait covers both the smaller text box and the scroll that follows it.
  top.set_geometry("700x190");
  ASSERT_TRUE(gui_test::pump_until([&] { return text.height() < tall && !console->scroll_pending(); }));
  in().update();
  EXPECT_GE(view_bottom(), 0.999);
  EXPECT_FALSE(text.call("bbox", {"end -2 lines"}).to_list().empty()) << "the last line is in view";

  text.call("yview", {"moveto", 0.0});
  in().update();
  // The second shrink is measured from the current height, since the first one has already made
  // the box smaller.
  const int middle = text.height();
  top.set_geometry("700x150");
  ASSERT_TRUE(gui_test::pump_until([&] { return text.height() < middle; }));
  in().update();
  EXPECT_FALSE(console->scroll_pending());
  EXPECT_EQ(text.call("yview").to_list().at(0).to_double(), 0.0);
}

TEST_F(LogConsoleTest, LinkedMessagesFollowTheirTargetAndRedrawsLeaveNothingBehind) {
  std::vector<std::string> followed;
  // The target comes back as std::any; the cast throws unless the type is exactly the one logged,
  // which is why the log call wraps the literal in std::string.
  console->on_target = [&](const std::any& target) { followed.push_back(std::any_cast<std::string>(target)); };
  console->log("msg.moved", "MANUAL", {{"block", "L1#1"}}, std::nullopt, std::string("L1#1"));
  in().update();
  const ui::tk::Widget& text = console->text_widget();
  // Clicks one pixel inside the character's box. The motion comes first because Tk text sends tag
  // events to the character under the pointer, which it tracks by motion; without it the click
  // could go to an earlier position. An ASSERT in here leaves only the lambda, not the test.
  auto click_at = [&](const std::string& index) {
    const auto box = text.call("bbox", {index}).to_list();
    ASSERT_EQ(box.size(), 4u);
    const int x = static_cast<int>(box[0].to_int()) + 1, y = static_cast<int>(box[1].to_int()) + 1;
    in().call({"event", "generate", text.path(), "<Motion>", "-x", x, "-y", y});
    in().call({"event", "generate", text.path(), "<Button-1>", "-x", x, "-y", y});
    in().call({"event", "generate", text.path(), "<ButtonRelease-1>", "-x", x, "-y", y});
    in().update();
  };
  click_at("1.0");  // the time
  EXPECT_TRUE(followed.empty());
  click_at("1.14");  // inside the message
  EXPECT_EQ(followed, std::vector<std::string>{"L1#1"});

  // Counted with one link in place, so the redraws below must remove the old link's tag and
  // callback for each new one they make.
  const int tags = tag_count();
  const std::size_t callbacks = in().callback_count();
  for (int i = 0; i < 20; ++i) console->retranslate();
  EXPECT_EQ(tag_count(), tags);
  EXPECT_EQ(in().callback_count(), callbacks);
  // One link from the log call plus one from each of the 20 redraws. The counter is not set back,
  // so a new link cannot take the name of an earlier one.
  EXPECT_EQ(console->links_made(), 21u);  // names stay unique
  console->clear();
  // Only the link's tag goes; the tags used for styling stay.
  EXPECT_EQ(tag_count(), tags - 1);
  EXPECT_EQ(console->entry_count(), 0u);
}

TEST_F(LogConsoleTest, AtTheCapOneLogReplacesTheOldestLineWithoutARedraw) {
  // Every entry has a target, so links_made tells how many lines have been drawn: 5000 so far.
  for (int i = 0; i < 5000; ++i) console->log("msg.line", "INFO", {{"n", i}}, std::nullopt, i);
  ASSERT_EQ(console->links_made(), 5000u);
  console->log("msg.line", "INFO", {{"n", 5000}}, std::nullopt, 5000);
  EXPECT_EQ(console->links_made(), 5001u) << "a full redraw would have made 5000 new links";
  EXPECT_EQ(console->entry_count(), 5000u);
  const ui::tk::Widget& text = console->text_widget();
  // Entry 0 has gone from the widget as well as from the list, so the text now starts with entry
  // 1.
  EXPECT_NE(text.call("get", {"1.0", "1.0 lineend"}).str().find("Line 1"), std::string::npos);
  EXPECT_NE(text.call("get", {"end -2 lines linestart", "end -2 lines lineend"}).str().find("Line 5000"),
            std::string::npos);
  // 5000 lines plus the empty one after the last line feed: the dropped line took its own line
  // feed with it.
  EXPECT_EQ(text.call("index", {"end -1 chars"}).str(), "5001.0");
}

TEST_F(LogConsoleTest, HighlightedPartsTakeTheirKindsTagAndKeepTheLink) {
  auto highlighted = tk_make({.highlight = true});
  highlighted->log("msg.moved", "OK", {{"block", "L1#1"}}, std::nullopt, std::string("L1#1"));
  // The name "L1#1" covers columns 13 to 16, so column 19 falls inside "moved".
  const ui::tk::Widget& text = highlighted->text_widget();
  // "hh:mm:ss  *  " is 13 characters: the block's name follows.
  const std::vector<std::string> on_name = text.call("tag", {"names", "1.13"}).to_strings();
  const std::vector<std::string> after = text.call("tag", {"names", "1.19"}).to_strings();
  // Tk lists a character's tags from lowest to highest priority, so the kind's tag comes first and
  // the link, made later, follows.
  ASSERT_EQ(on_name.size(), 2u);
  EXPECT_EQ(on_name[0], "name");
  EXPECT_TRUE(on_name[1].starts_with("link"));
  EXPECT_EQ(after, (std::vector<std::string>{"message", on_name[1]}));
  EXPECT_EQ(text.call("tag", {"names", "1.0"}).to_strings(), std::vector<std::string>{"timestamp"});
}

TEST_F(LogConsoleTest, NarrowAndStackedLayouts) {
  auto narrow = tk_make({.controls = {}, .narrow = true});
  EXPECT_EQ(narrow->text_widget().cget("-width").to_int(), 24);
  // The narrow console's level filter still shows its longest choice whole, in every language.
  const ui::tk::Font field = ui::tk::Font::named(in(), "TkTextFont");
  // Tk gives a field's width in characters, taken as the width of "0" in its font; the product is
  // the room in pixels.
  const auto room = narrow->filter().widget().cget("-width").to_int() * field.measure("0");
  for (const auto& [code, name] : core::i18n::available_languages()) {
    EXPECT_GE(room, field.measure(core::i18n::translate(code, "log.filter_all"))) << code;
    for (std::string_view level : ui::widgets::LEVELS)
      EXPECT_GE(room, field.measure(core::i18n::translate(code, "log.level." + std::string(level)))) << code;
  }
  // No controls: the toggle button exists but is not laid out, and no other button is made.
  EXPECT_EQ(in().call({"winfo", "manager", narrow->toggle_button().path()}).str(), "");
  // The one button found is the toggle itself.
  EXPECT_EQ(gui_test::descendants(narrow->widget(), "TButton").size(), 1u);

  auto stacked = tk_make({.stacked = true});
  stacked->widget().pack();
  // Requested heights are only settled once Tk has run its pending layout.
  in().update();
  const std::vector<ui::tk::Widget> rows = stacked->widget().children();
  ASSERT_GE(rows.size(), 3u);  // header, second row, body
  // Only the first row counts as the header; the second row's height is left out.
  EXPECT_EQ(stacked->header_height(), rows[0].reqheight());
  EXPECT_LT(stacked->header_height(), rows[0].reqheight() + rows[1].reqheight());
  EXPECT_EQ(stacked->filter().widget().cget("-width").to_int(), 12);
}

TEST_F(LogConsoleTest, SizesAndFolding) {
  using ui::theme::px;
  const int linespace = ui::theme::font("mono").metrics().linespace;
  // No lines still leaves the padding: at a scale of 1 that is 2 × 6 + 8 = 20 px, and three lines
  // of 15 px would make 65.
  EXPECT_EQ(console->body_height(0), 2 * px(6) + px(8));
  EXPECT_EQ(console->body_height(3), 3 * linespace + 2 * px(6) + px(8));
  EXPECT_EQ(console->toggle_button().cget_str("-text"), "Hide");
  console->set_collapsed(false);
  EXPECT_FALSE(console->collapsed());
  // Invoke runs the button's command as a click does, so the fold is recorded as the user's own
  // choice.
  console->toggle_button().call("invoke");
  EXPECT_TRUE(console->collapsed());
  EXPECT_TRUE(console->user_toggled());
  // The label names what the next click will do, not the present state.
  EXPECT_EQ(console->toggle_button().cget_str("-text"), "Show");
  // The console is folded at this point; the new line count still reaches the text widget.
  console->set_visible_lines(9);
  EXPECT_EQ(console->visible_lines(), 9);
  EXPECT_EQ(console->text_widget().cget("-height").to_int(), 9);
}

TEST_F(LogConsoleTest, SaveWritesTheWholeLogThroughThePicker) {
  int asked = 0;
  const auto path = dir_.path() / "log.txt";
  // Stands in for the system's file dialog, which would wait for a user, and answers with a path
  // in the temporary folder.
  file_dialog::picker = [&](file_dialog::Kind kind, const file_dialog::Request& request) {
    ++asked;
    EXPECT_EQ(kind, file_dialog::Kind::SAVE);
    EXPECT_EQ(request.default_extension, ".txt");
    EXPECT_TRUE(request.initial_file.starts_with("pelantro_log_"));
    return path.string();
  };
  console->save();
  EXPECT_EQ(asked, 0) << "no dialog without entries";

  console->log("msg.line", "WARN", {{"n", 1}});
  console->log("msg.line", "OK", {{"n", 2}});
  console->save();
  EXPECT_EQ(asked, 1);
  const std::string saved = test_support::read_file(path);
  EXPECT_EQ(saved, console->as_text());
  EXPECT_NE(saved.find("Warning: Line 1\n"), std::string::npos);
  // The file has no byte order mark and keeps bare line feeds on every platform, so its bytes
  // equal as_text().
  EXPECT_FALSE(saved.starts_with("\xEF\xBB\xBF"));
  EXPECT_EQ(saved.find('\r'), std::string::npos);

  console->copy();
  EXPECT_EQ(in().clipboard_get(), console->as_text());
}

}  // namespace log_console_test
