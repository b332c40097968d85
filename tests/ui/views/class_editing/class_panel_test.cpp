// The class detail and the class panel on a display: the fold and its setting, the typeable
// number of weekly periods with its notices, what reaches the screen's handlers, and the panel's
// stacking and look.
#include "ui/views/class_editing/class_panel.hpp"

#include <filesystem>
#include <fstream>

#include "core/i18n/i18n.hpp"
#include "core/project/app_config.hpp"
#include "tests/ui/kit_fixture.hpp"
#include "ui/look/colors.hpp"
#include "ui/look/icons.hpp"
#include "ui/look/theme.hpp"
#include "ui/tk/screenshot.hpp"

namespace class_panel_test {

namespace tk = ui::tk;
namespace cp = ui::views::class_panel;
using core::i18n::t;
using gui_test::KitTest;
using test_support::ScopedEnv;
using test_support::TempDir;
using ui::theme::TOKENS;
using ui::views::ClassDetail;
using ui::views::ClassPanel;

// Captured pixels carry an alpha value, so the expected one is made fully opaque for a plain
// comparison to hold.
core::image::Pixel colour_pixel(std::string_view colour) {
  const auto rgb = ui::colors::hex_to_rgb(colour);
  return {static_cast<std::uint8_t>(rgb[0]), static_cast<std::uint8_t>(rgb[1]), static_cast<std::uint8_t>(rgb[2]), 255};
}

// What reached the screen's handlers.
struct Heard {
  // One entry for each call, in the order of arrival. Comparing the whole list also catches calls
  // that should not have happened, so tests clear it between steps.
  std::vector<std::string> calls;
  // Read when periods_to is called, not when the callbacks are made, so a test can switch to
  // refusals on a detail that already exists.
  bool periods_ok = true;

  // The lambdas hold this object by pointer, so it must stay in place and outlive the widgets that
  // call them. Without typeable, periods_to stays empty, which is how the detail learns that the
  // number cannot be typed.
  cp::Callbacks callbacks(bool typeable = true) {
    cp::Callbacks c;
    c.periods = [this](int step) { calls.push_back("periods " + std::to_string(step)); };
    if (typeable)
      c.periods_to = [this](int p) {
        calls.push_back("periods_to " + std::to_string(p));
        return periods_ok ? cp::PeriodsAnswer::TAKEN : cp::PeriodsAnswer::NOT_POSSIBLE;
      };
    // The second argument is a number still being typed when the form was chosen. It is written
    // only when present, so "form mixed 6" and "form mixed" can be told apart.
    c.form = [this](const std::string& f, std::optional<int> p) {
      calls.push_back("form " + f + (p ? " " + std::to_string(*p) : std::string()));
      return true;
    };
    c.doubles = [this](int step) { calls.push_back("doubles " + std::to_string(step)); };
    // The brackets make an empty value visible: choosing "No teacher" is heard as "other []".
    c.other = [this](const std::string& v) { calls.push_back("other [" + v + "]"); };
    c.room = [this](const std::string& v) { calls.push_back("room " + v); };
    c.split = [this] { calls.push_back("split"); };
    return c;
  }
};

// The last field is the short name without the load figures; an option that has one shows it in
// the closed field, and the label stays for the list.
const ui::views::pick_list::Options TEACHERS{{"", "No teacher"}, {"t1", "Ann (20/22)", "", "", "Ann"},
                                               {"t2", "Bob (24/22)", "over", "", "Bob"}};

// A record in which every control has a definite value. The empty room_value matches the "Usual
// room" option, and doubles is set whatever the form, although only a mixed class shows it.
cp::Detail class_record(std::int64_t periods, std::string form = "singles") {
  return {.title = "Mathematics — 5A", .periods = periods, .form = form, .doubles = 1, .summary = "4 singles",
          .other = TEACHERS, .other_value = "t1", .rooms = {{"", "Usual room"}, {"r1", "Lab"}}, .room_value = "",
          .split_enabled = true};
}

class ClassPanelTest : public KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    // A fatal failure or a skip in the base set-up does not stop this function by itself, and the
    // lines below need the window it was to provide.
    if (HasFatalFailure() || IsSkipped()) return;
    // Tk sends generated key events to the window that has the focus, so the application must hold
    // it before a test presses Return or Escape.
    in().root().focus_force();
    top.focus_force();
    top.set_geometry("420x420+40+40");
  }

  // Packs the detail across the full width of the window. A test may call this more than once; the
  // details then stand one under the other.
  std::shared_ptr<ClassDetail> make_detail(cp::Callbacks callbacks) {
    auto detail = tk::make<ClassDetail>(top, std::move(callbacks), "user", [] { return std::string("Teacher"); });
    detail->widget().pack({.fill = tk::Fill::X});
    // Tk lays out and maps widgets when idle, so without this a test would read sizes and mapped
    // states from before the layout.
    in().update();
    return detail;
  }

  // Replaces the whole content through the entry's own commands, so it works without the focus. It
  // commits nothing; that takes Return, a close or another control.
  void type(const tk::Entry& entry, const std::string& text) {
    entry.call("delete", {0, "end"});
    entry.call("insert", {0, text});
  }

  // Declared before the variables that take their paths from it: members are built in this order
  // and destroyed in reverse, so the directory outlasts the environment that points into it.
  TempDir dir;
  ScopedEnv appdata{"APPDATA", dir.path().string()};
  ScopedEnv data_dir{"PELANTRO_DATA_DIR", std::nullopt};
  ScopedEnv home{"HOME", (dir.path() / "home").string()};
  Heard recorder;
};

TEST_F(ClassPanelTest, TheFoldFollowsAndWritesTheSetting) {
  const auto config = core::app_config::config_path();
  // Must be written before the detail is made, since the detail is expected to be folded as soon
  // as it exists.
  test_support::write_file(config, "{\n  \"class_detail_open\": false\n}\n");
  auto detail = make_detail(recorder.callbacks());
  EXPECT_FALSE(detail->is_open());
  EXPECT_FALSE(detail->body().ismapped());
  // The arrow tells what a click will do: up while folded, down while open.
  EXPECT_EQ(detail->fold_button().cget_str("-image"), ui::icons::icon("chevron-up", 16, TOKENS.text_muted).name());

  detail->fold_button().event_generate("<Button-1>");
  in().update();
  EXPECT_TRUE(detail->body().ismapped());
  EXPECT_EQ(detail->fold_button().cget_str("-image"), ui::icons::icon("chevron-down", 16, TOKENS.text_muted).name());
  // Python's own parser reads the file back, so the check covers valid JSON and a real boolean,
  // not just matching text.
  const auto read = test_support::run_python(
      "import json, sys\nprint(json.load(open(sys.argv[1], encoding='utf-8'))['class_detail_open'])", {config.string()});
  EXPECT_EQ(read.out, "True\n") << read.err;

  const auto written = std::filesystem::last_write_time(config);
  // Setting the time an hour back makes any later write stand out, even on a file system with
  // coarse timestamps. The time is then read again, because the file system may have rounded it.
  std::filesystem::last_write_time(config, written - std::chrono::hours(1));
  const auto before = std::filesystem::last_write_time(config);
  // The detail is open already, so this changes nothing and must not touch the file.
  detail->set_open(true);
  EXPECT_EQ(std::filesystem::last_write_time(config), before);
}

TEST_F(ClassPanelTest, TypedPeriodsAreLimitedAndRefusalsNoticed) {
  auto detail = make_detail(recorder.callbacks());
  detail->show(class_record(99));
  int window_returns = 0;
  // A window's binding also gets the keys pressed in the widgets inside it. The count must stay at
  // zero: Return in the editor commits the number and goes no further, or it would also trigger
  // the window's default action.
  top.bind("<Return>", [&](const tk::Event&) { ++window_returns; });

  detail->periods_value().event_generate("<Button-1>", {.x = 3, .y = 3});
  in().update();
  ASSERT_TRUE(detail->periods_editor());
  // A copy of the handle, because periods_editor() is empty once the editor closes and the test
  // still has to ask whether the widget itself is gone.
  const tk::Entry entry = *detail->periods_editor();
  const auto placed = in().call({"place", "info", entry.path()}).to_list();
  bool inside = false;
  // The reply is a flat list of option names and values, so the value of "-in" is the element
  // after it. The editor has to lie in the number's own widget to cover it.
  for (std::size_t i = 0; i + 1 < placed.size(); ++i)
    if (placed[i].str() == "-in" && placed[i + 1].str() == detail->periods_value().path()) inside = true;
  EXPECT_TRUE(inside);
  EXPECT_EQ(entry.get(), "99");

  entry.focus_force();
  in().update();
  type(entry, "150");
  entry.event_generate("<Return>");
  in().update();
  EXPECT_FALSE(detail->periods_editor());
  EXPECT_FALSE(entry.exists());
  EXPECT_EQ(detail->notice_text(), t("classes.periods_limit", {{"periods", std::int64_t{99}}}));
  // 150 is cut to 99, which is the number already shown. The notice explains the limit, but there
  // is no change to hand on.
  EXPECT_TRUE(recorder.calls.empty());
  EXPECT_EQ(window_returns, 0);
  EXPECT_TRUE(gui_test::pump_until([&] { return detail->notice_tip().shown(); }));
  // The notice goes away by itself: its text must be empty within 2.6 seconds, and the tip must be
  // gone along with it.
  EXPECT_TRUE(gui_test::pump_until([&] { return detail->notice_text().empty(); }, std::chrono::milliseconds(2600)));
  EXPECT_FALSE(detail->notice_tip().shown());

  // From here on the handler refuses. 50 is within the limits, so it does reach the handler, and
  // the notice comes from the answer and not from the range check.
  recorder.periods_ok = false;
  detail->show(class_record(5));
  ASSERT_TRUE(detail->edit_periods());
  type(*detail->periods_editor(), "50");
  detail->close_periods(true);
  EXPECT_EQ(recorder.calls, std::vector<std::string>{"periods_to 50"});
  EXPECT_EQ(detail->notice_text(), core::i18n::tn("classes.periods_not_possible", 50));

  // Escape drops the text, and the focus loss that follows commits nothing.
  recorder.calls.clear();
  ASSERT_TRUE(detail->edit_periods());
  // The entry needs the focus for Escape to reach it, and for its closing to cause the loss of
  // focus that must not commit the 7.
  detail->periods_editor()->focus_force();
  in().update();
  type(*detail->periods_editor(), "7");
  detail->periods_editor()->event_generate("<Escape>");
  in().update();
  EXPECT_FALSE(detail->periods_editor());
  EXPECT_TRUE(recorder.calls.empty());

  // Without periods_to, or with a message, nothing opens.
  auto fixed = make_detail(recorder.callbacks(false));
  // The same record allowed typing above, so the missing handler alone is what keeps the editor
  // shut.
  fixed->show(class_record(5));
  EXPECT_FALSE(fixed->edit_periods());
  detail->show(cp::Detail{.message = "Select a row."});
  EXPECT_FALSE(detail->edit_periods());
}

TEST_F(ClassPanelTest, OnlyUserChoicesReachTheScreen) {
  auto detail = make_detail(recorder.callbacks());
  cp::Detail several{.title = "Art", .other = TEACHERS, .rooms = {{"r1", "Lab"}}};
  cp::Detail other_only{.title = "Art 5B", .other = TEACHERS, .other_value = std::nullopt, .other_only = true,
                        .other_prompt = "Choose"};
  // The order makes the controls change back and forth between forms, a message, differing values
  // and an empty record. Setting a control from a record looks much like a user's choice to the
  // widget, and none of it may be reported.
  const cp::Detail records[] = {class_record(4),           class_record(6, "mixed"), class_record(2, "doubles"),
                                cp::Detail{.message = "x"}, several,                  other_only,
                                class_record(3),           cp::Detail{},             class_record(5, "mixed"),
                                class_record(4)};
  for (const cp::Detail& d : records) detail->show(d);
  EXPECT_TRUE(recorder.calls.empty());

  detail->room().choose("r1");
  EXPECT_EQ(recorder.calls, std::vector<std::string>{"room r1"});
  recorder.calls.clear();
  detail->other().choose("");
  EXPECT_EQ(recorder.calls, std::vector<std::string>{"other []"});
  recorder.calls.clear();
  // No editor is open, so the form goes without a number.
  detail->form().invoke("doubles");
  EXPECT_EQ(recorder.calls, std::vector<std::string>{"form doubles"});
  recorder.calls.clear();
  // A number being typed goes with the form, and with it alone.
  detail->show(class_record(4));
  ASSERT_TRUE(detail->edit_periods());
  type(*detail->periods_editor(), "6");
  detail->form().invoke("mixed");
  // A single call carries both. Had the editor's loss of focus committed as well, "periods_to 6"
  // would stand in the list too, and the screen would apply two changes for one click.
  EXPECT_EQ(recorder.calls, std::vector<std::string>{"form mixed 6"});
  EXPECT_FALSE(detail->periods_editor());
  recorder.calls.clear();
  detail->split_link().call("invoke");
  detail->periods_plus().call("invoke");
  EXPECT_EQ(recorder.calls, (std::vector<std::string>{"split", "periods 1"}));

  // A show that fails midway (here on a control that is gone) leaves the detail listening.
  recorder.calls.clear();
  // With the summary gone, show throws partway through. Whatever keeps it from reporting its own
  // changes must be released on that path too, or the room chosen below would go unheard.
  detail->summary().destroy();
  EXPECT_THROW(detail->show(class_record(4)), tk::Error);
  detail->room().choose("r1");
  EXPECT_EQ(recorder.calls, std::vector<std::string>{"room r1"});
}

TEST_F(ClassPanelTest, ThePanelStacksTheDetailUnderTheList) {
  auto panel = tk::make<ClassPanel>(
      top, [](const std::map<std::string, bool>&) {}, [](const std::optional<std::string>&) {}, recorder.callbacks(),
      "user", [] { return std::string("Teacher"); });
  panel->widget().pack({.fill = tk::Fill::Both, .expand = true});
  in().update();
  // A pane too short for both: folded, the detail fits in 150 px; unfolded it is taller than
  // that, so the pane gets 20 px more than the detail alone.
  for (const bool open : {false, true}) {
    panel->detail().set_open(open);
    in().update();
    // Measured after the fold has changed and the layout has run, since the requested height
    // depends on it. The extra 20 px leave the list a little room, but less than it asks for.
    const int height = open ? panel->detail().widget().reqheight() + 20 : 150;
    top.set_geometry("420x" + std::to_string(height) + "+40+40");
    in().update();
    // The window manager has the last word on the size, and the comparisons below mean nothing at
    // any other height.
    ASSERT_EQ(top.height(), height);
    // When space is short the detail keeps its full height and the list alone gives way, folded or
    // not.
    EXPECT_EQ(panel->detail().widget().height(), panel->detail().widget().reqheight()) << open;
    EXPECT_LT(panel->list().widget().height(), panel->list().widget().reqheight()) << open;
  }
  // Tk's packer hands out space in packing order, so the widget packed first is the last to be
  // squeezed. The detail must therefore come first, although it stands under the list.
  const auto slaves = in().call({"pack", "slaves", panel->widget().path()}).to_list();
  ASSERT_EQ(slaves.size(), 2u);
  EXPECT_EQ(slaves[0].str(), panel->detail().widget().path());
  EXPECT_EQ(slaves[1].str(), panel->list().widget().path());
  // New texts are put into the controls here, which must not count as the user choosing something.
  panel->retranslate();
  EXPECT_TRUE(recorder.calls.empty());
}

TEST_F(ClassPanelTest, LookOfTypeableAndMixedDetails) {
  // Taller than the usual window, as three details are stacked in it and all must be visible to be
  // captured.
  top.set_geometry("420x520+40+40");
  auto typeable = make_detail(recorder.callbacks());
  typeable->show(class_record(4));
  auto fixed = make_detail(recorder.callbacks(false));
  fixed->show(class_record(4));
  auto mixed = make_detail(recorder.callbacks());
  mixed->show(class_record(5, "mixed"));
  in().update();
  EXPECT_TRUE(mixed->mixed().ismapped());
  EXPECT_FALSE(typeable->mixed().ismapped());
  EXPECT_EQ(mixed->doubles_value().cget_str("-text"), "1");

  const auto dir = std::filesystem::path(PELANTRO_BINARY_DIR) / "test-artifacts";
  std::filesystem::create_directories(dir);
  tk::capture_png(top, dir / "class_detail.png");
  // A point just inside the top right corner, clear of the border and of the number, so it gives
  // the background colour.
  const auto inside = [](const tk::Widget& w) { return tk::capture(w).at(w.width() - 3, 2); };
  // The typeable number stands out by its own background and border, while the fixed one has the
  // plain surface colour. This is how a user sees which can be clicked.
  EXPECT_EQ(inside(typeable->periods_value()), colour_pixel(TOKENS.surface_alt));
  EXPECT_EQ(inside(fixed->periods_value()), colour_pixel(TOKENS.surface));
  EXPECT_EQ(tk::capture(typeable->periods_value()).at(0, 0), colour_pixel(TOKENS.border));
}

// A narrow panel: the summary beside the steppers wraps whole over more lines and the doubles
// stepper goes under the form's buttons rather than past the panel's edge.
TEST_F(ClassPanelTest, ANarrowPanelWrapsTheSummaryAndPutsTheDoublesUnderTheForm) {
  struct Case {
    int width;
    bool cut;
  };
  // One width at which everything fits on a line and one at which it does not. The flag is used
  // for both the summary and the doubles stepper, which must change over between the two.
  for (const Case c : {Case{600, false}, Case{330, true}}) {
    SCOPED_TRACE(c.width);
    top.set_geometry(std::to_string(c.width) + "x420+40+40");
    auto detail = make_detail(recorder.callbacks());
    cp::Detail record = class_record(6, "mixed");
    record.summary = "1 double period and 4 single periods";
    detail->show(record);
    // The layout may take several rounds, as a new width changes the wrapping, which in turn
    // changes the height. Measuring waits until the detail is within the window and the stepper is
    // mapped.
    ASSERT_TRUE(gui_test::pump_until([&] {
      in().update();
      return detail->widget().width() <= c.width && detail->mixed().ismapped();
    }));
    in().update();
    const tk::Widget& summary = detail->summary();
    const std::string shown = summary.cget_str("-text");
    // The text must stay whole: wrapping is allowed, shortening with an ellipsis is not.
    EXPECT_EQ(shown, record.summary);
    // Wrapped where it is too long for one line: taller than a line, never wider than its room.
    const int line = tk::Font::named(in(), summary.cget_str("-font")).metrics().linespace;
    EXPECT_EQ(summary.reqheight() >= 2 * line, c.cut) << shown;
    // A widget smaller than the size it asks for has part of its content clipped, so width and
    // height are each checked against the request.
    EXPECT_GE(summary.width(), summary.reqwidth()) << shown;
    EXPECT_GE(summary.height(), summary.reqheight()) << shown;
    const tk::Widget& frame = detail->widget();
    // Positions are compared in screen coordinates, because the widgets do not share a parent and
    // their own x values would start from different origins.
    EXPECT_LE(summary.rootx() + summary.width(), frame.rootx() + frame.width());
    const tk::Widget& mixed = detail->mixed();
    EXPECT_GE(mixed.width(), mixed.reqwidth());
    EXPECT_LE(mixed.rootx() + mixed.width(), frame.rootx() + frame.width());
    const tk::Widget form = mixed.parent();
    // Under the form's buttons only when they do not fit beside them.
    const auto segmented = form.children().front();
    // At or below the lower edge of the buttons means a row of its own. At 600 px the stepper must
    // still stand beside them, so that no height is wasted.
    EXPECT_EQ(mixed.rooty() >= segmented.rooty() + segmented.height(), c.cut);
  }
}

// What the panel says while no class row is chosen tells what to do: it shows whole, wrapped at its
// words within the panel, in either language; a title too long for its line is cut, whole in its tip.
TEST_F(ClassPanelTest, ANarrowPanelWrapsItsMessageWholeAndCutsALongTitle) {
  const int width = 160;
  top.set_geometry(std::to_string(width) + "x420+40+40");
  for (const char* language : {"en", "es"}) {
    SCOPED_TRACE(language);
    // Set before the detail is built and before the cases call t(), so that the widget and the
    // expected text are in the same language.
    core::i18n::set_language(language);
    auto detail = make_detail(recorder.callbacks());
    const tk::Widget& title = detail->title();
    const tk::Font font = ui::theme::font("body_bold");
    const struct {
      const char* what;
      cp::Detail detail;
      std::string whole;
      // True for text that must show whole on several lines, false for text that must be shortened
      // to one.
      bool wraps;
    } cases[] = {
        {"the message", cp::Detail{.message = t("classes.select_row")}, t("classes.select_row"), true},
        {"a long title", cp::Detail{.title = "Introduction to the natural sciences and their laboratory methods — 5A"},
         "Introduction to the natural sciences and their laboratory methods — 5A", false},
    };
    for (const auto& c : cases) {
      // Guards the test itself: a translation short enough for one line would let the wrapping
      // checks pass or fail for the wrong reason.
      ASSERT_GT(font.measure(c.whole), width) << c.what << ": too short to need a second line";
      detail->show(c.detail);
      // Tk reports a width of 1 until a widget is laid out, hence the lower bound. The last part
      // waits for the title to be cut, or to be whole again after an earlier cut.
      ASSERT_TRUE(gui_test::pump_until([&] {
        in().update();
        return title.width() > 1 && title.width() <= width && (title.cget_str("-text") == c.whole) == c.wraps;
      })) << c.what << ": " << title.cget_str("-text");
      const std::string shown = title.cget_str("-text");
      EXPECT_EQ(shown == c.whole, c.wraps) << c.what << ": " << shown;
      // Two lines or more for the message and fewer for the title, so a title that wrapped instead
      // of being cut would fail here.
      EXPECT_EQ(title.reqheight() >= 2 * font.metrics().linespace, c.wraps) << c.what;
      EXPECT_GE(title.height(), title.reqheight()) << c.what;
      EXPECT_GE(title.width(), title.reqwidth()) << c.what;
    }
    // Otherwise this detail would keep its place in the window, above the one made for the next
    // language.
    detail->widget().destroy();
  }
  // The language is a setting of the whole process, so it is put back for the tests that run
  // afterwards.
  core::i18n::set_language("en");
}

}  // namespace class_panel_test
