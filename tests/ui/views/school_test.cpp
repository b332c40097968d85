// The school form in the main window at 1366×768: its two equal columns and the weights of its
// rows, its colours, its texts in English and Spanish, and its inputs through closing and reopening
// the workbook (build/test-artifacts/school_form.png shows it).
#include "ui/views/school.hpp"

#include <gtest/gtest.h>

#include "core/i18n/i18n.hpp"
#include "core/project/project.hpp"
#include "tests/support/support.hpp"
#include "tests/ui/kit_fixture.hpp"
#include "ui/dialogs/message.hpp"
#include "ui/shell/app.hpp"
#include "ui/tk/screenshot.hpp"
#include "ui/views/school_setup.hpp"

namespace {

namespace tk = ui::tk;
namespace pj = core::project;
using core::i18n::t;
using core::image::Pixel;
using test_support::ScopedEnv;
using test_support::TempDir;
using ui::app::App;
using ui::views::SchoolSetupView;
using ui::views::SchoolView;

// Each test drives a real App in its own top-level window, over a saved copy of the demo school,
// and reads the results back from the widgets.
class SchoolFormTest : public gui_test::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    // A skip or fatal failure in the base SetUp returns only from that function, so it has to be
    // checked here before the interpreter is used.
    if (HasFatalFailure() || IsSkipped()) return;
    gui_test::ensure_look(in());
    core::i18n::reset_for_tests();
    core::i18n::set_language("en");
    // Message dialogs are answered with "cancel" at once, because nobody is there to press a
    // button and the test would otherwise wait.
    ui::dialogs::message::responder = [](const std::string&, const std::string&,
                                         const std::vector<std::string>&) -> std::optional<std::string> {
      return "cancel";
    };
    {
      // The demo project lives in its own block so that it is gone before the App opens the same
      // file.
      pj::Project demo;
      demo.open_demo("basic", "en");
      demo.save_copy_as(path);
    }
    window = tk::Toplevel::create(in().root());
    window.set_geometry("1366x768+0+0");
    app = std::make_unique<App>(window);
    // Widths and pixels mean something only once the window is on screen, so the test waits up to
    // five seconds for that.
    ASSERT_TRUE(window.wait_viewable(std::chrono::seconds(5)));
    // The cast gives null if the view is missing or of another type, and the ASSERT stops before
    // it is used.
    setup = dynamic_cast<SchoolSetupView*>(app->view("school_setup"));
    ASSERT_NE(setup, nullptr);
    form = dynamic_cast<SchoolView*>(setup->subview("school"));
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(app->files->open_path(path, false));
    app->show_school();
    // Pending events and layout work are run here, so the tests start from settled sizes.
    in().update();
  }
  void TearDown() override {
    // The App was built on the window, so it goes first. The window may not exist if SetUp stopped
    // early, and the responder is a global that would otherwise carry over into later tests.
    app.reset();
    if (window.exists()) window.destroy();
    ui::dialogs::message::responder = nullptr;
    GuiTest::TearDown();
  }

  // The widths of the grid columns of the row that holds `key`'s cell.
  std::vector<int> column_widths(std::string_view key, int columns) {
    // The cell's parent is the row, a grid of its own. `grid bbox` answers with x, y, width and
    // height for one grid cell, so index 2 is the column's width.
    const tk::Widget row = form->field(key).cell.parent();
    std::vector<int> out;
    for (int c = 0; c < columns; ++c) {
      const auto box = in().call({"grid", "bbox", row.path(), c, 0}).to_strings();
      out.push_back(std::stoi(box.at(2)));
    }
    return out;
  }
  // The panel's parent is the column frame that holds it, so naming any one panel is enough to
  // measure its column.
  int column_frame_width(std::string_view group) { return form->panel(group).widget().parent().width(); }
  // This looks only at the disabled flag, so a read-only combobox counts as editable; tests that
  // care about the difference read -state directly.
  bool editable(std::string_view key) {
    const auto& f = form->field(key);
    return !f.input.instate("disabled");
  }

  // Declaration order matters: the paths below are built from this directory, so it must come
  // first. The environment is redirected before SetUp creates the App, which keeps the test away
  // from the user's own data and settings, and it is restored only after the App is gone.
  TempDir dir;
  ScopedEnv data{"PELANTRO_DATA_DIR", (dir.path() / "data").string()};
  ScopedEnv home{"HOME", (dir.path() / "home").string()};
  ScopedEnv config{"XDG_CONFIG_HOME", (dir.path() / "home" / ".config").string()};
  std::filesystem::path path = dir / "school.xlsx";
  tk::Toplevel window;
  std::unique_ptr<App> app;
  // These two pointers own nothing. They refer to views reached through the App and must not be
  // used after TearDown resets it.
  SchoolSetupView* setup = nullptr;
  SchoolView* form = nullptr;
};

TEST_F(SchoolFormTest, ColumnsStayEqualAndRowsShareTheirWidthByWeight) {
  ASSERT_EQ(setup->current_subtab(), "school");
  ASSERT_EQ(form->fields().size(), 28u);
  EXPECT_EQ(form->field("school_name").var.get(), app->project.data()->config.school_name);
  // Coming back to the first width shows that the columns recover after shrinking and do not keep
  // the narrow layout.
  for (const char* geometry : {"1366x768", "1100x768", "1366x768"}) {
    window.set_geometry(geometry);
    in().update();
    EXPECT_EQ(column_frame_width("identity"), column_frame_width("official")) << geometry;
    EXPECT_EQ(form->panel("identity").widget().width(), form->panel("authorities").widget().width()) << geometry;
    const auto identity = column_widths("school_name", 2);
    // The weights are 2 to 5, so in a row of 700 pixels the first column gets 200 and the second
    // 500. Columns have whole-pixel widths, hence the tolerance of one.
    EXPECT_NEAR(identity[0], (identity[0] + identity[1]) * 2.0 / 7.0, 1.0) << geometry;
    const auto official = column_widths("country", 4);
    for (int w : official) EXPECT_NEAR(w, official[0], 1) << geometry;
    const auto authorities = column_widths("principal", 2);
    // Here the weights are 3 to 2: of 500 pixels the first column takes 300 and the second 200.
    EXPECT_NEAR(authorities[0], (authorities[0] + authorities[1]) * 3.0 / 5.0, 1.0) << geometry;
  }
  // The left column holds identity above authorities, the right official above cycle.
  EXPECT_LT(form->panel("identity").widget().rooty(), form->panel("authorities").widget().rooty());
  EXPECT_LT(form->panel("official").widget().rooty(), form->panel("cycle").widget().rooty());
  EXPECT_LT(form->panel("identity").widget().rootx(), form->panel("official").widget().rootx());
  // Nothing blocks the form: the blocked line takes no room.
  EXPECT_FALSE(form->blocked_label().managed());
  // The hints and the custom-country link wait unplaced.
  EXPECT_FALSE(form->field("school_name").hint.managed());
  EXPECT_FALSE(form->custom_link().managed());

  const auto shot = tk::capture(window);
  // Widget positions are relative to the screen and the picture starts at the window's corner, so
  // the window's position is subtracted. A widget at x 700 in a window at x 10, with dx 4, is read
  // at 694.
  const auto at = [&](const tk::Widget& w, int dx, int dy) {
    return shot.at(w.rootx() - window.rootx() + dx, w.rooty() - window.rooty() + dy);
  };
  // Four pixels in from the corner lands on plain background, clear of any text, so exact colours
  // can be compared.
  EXPECT_EQ(at(form->frame(), 4, 4), (Pixel{13, 13, 13, 255}));
  const tk::Widget body = form->field("motto").cell.parent().parent();
  EXPECT_EQ(at(body, 4, 4), (Pixel{21, 23, 28, 255}));
  // This local `dir` hides the fixture's temporary directory; the picture goes to the build tree
  // so that it is still there after the test.
  const auto dir = std::filesystem::path(PELANTRO_BINARY_DIR) / "test-artifacts";
  std::filesystem::create_directories(dir);
  tk::capture_png(window, dir / "school_form.png");
}

TEST_F(SchoolFormTest, ALanguageChangeRenamesPillsTitlesAndCaptionsAndKeepsTheMarks) {
  // The mark is set before the language changes, so the done text checked below proves that the
  // rebuilt labels keep it.
  setup->set_marks({"school"});
  // The check is a function because it runs twice, once in English and once in Spanish, where
  // longer texts might no longer fit their widgets.
  const auto visible_overflow = [&] {
    return gui_test::overflowing_texts(form->frame());
  };
  EXPECT_EQ(visible_overflow(), std::vector<std::string>{});
  app->set_language("es");
  in().update();
  // Here t() already answers in Spanish, because the App's change also sets the language it reads;
  // the lines below name "es" outright.
  EXPECT_EQ(setup->pills().label("school"), t("guide.tab_done", {{"name", t("setup.school")}}));
  EXPECT_EQ(setup->pills().label("school_day"), core::i18n::translate("es", "setup.school_day"));
  EXPECT_EQ(form->panel("official").title_label().cget_str("-text"), core::i18n::translate("es", "school.group.official"));
  EXPECT_EQ(form->caption("motto").cget_str("-text"), core::i18n::translate("es", "school.field.motto"));
  EXPECT_EQ(form->caption("school_days").cget_str("-text"), core::i18n::translate("es", "school.field.school_days"));
  EXPECT_EQ(form->days_link().cget_str("-text"), core::i18n::translate("es", "school.days_link"));
  EXPECT_EQ(form->letterhead_button().cget_str("-text"), core::i18n::translate("es", "school.letterhead.button"));
  EXPECT_EQ(form->choose_button().cget_str("-text"), core::i18n::translate("es", "school.logo.choose"));
  // The values are loaded again in the new language.
  EXPECT_EQ(form->field("level_name_primary").var.get().empty(), false);
  EXPECT_EQ(visible_overflow(), std::vector<std::string>{});
  app->set_language("en");
}

TEST_F(SchoolFormTest, ClosingAndReopeningTheWorkbookMakesTheInputsEditableAgain) {
  EXPECT_TRUE(editable("school_name"));
  EXPECT_TRUE(editable("shift"));
  // editable() cannot tell read-only from normal, so the country's state is compared by name, both
  // here and after reopening.
  EXPECT_EQ(form->field("country").input.cget_str("-state"), "readonly");
  EXPECT_EQ(form->days_link().cget_str("-state"), "normal");
  EXPECT_EQ(form->letterhead_button().cget_str("-state"), "normal");

  // The file is closed through the App, so the form has to learn of it by itself; nothing here
  // asks it to reload.
  ASSERT_TRUE(app->files->close());
  in().update();
  EXPECT_FALSE(editable("school_name"));
  EXPECT_FALSE(editable("country"));
  // Closing also empties the field, so no value of the closed school stays on screen.
  EXPECT_EQ(form->field("school_name").var.get(), "");
  EXPECT_EQ(form->days_link().cget_str("-state"), "disabled");
  EXPECT_EQ(form->letterhead_button().cget_str("-state"), "disabled");
  EXPECT_EQ(form->blocked_label().cget_str("-text"), t("app.needs_file"));
  EXPECT_TRUE(form->blocked_label().managed());

  ASSERT_TRUE(app->files->open_path(path, false));
  in().update();
  for (const auto& [key, f] : form->fields()) {
    if (f.kind == ui::views::school_form::FieldKind::DATE) continue;
    EXPECT_TRUE(editable(key)) << key;
  }
  // Reopening must bring back the read-only state and not plain normal, which would let the user
  // type into the country.
  EXPECT_EQ(form->field("country").input.cget_str("-state"), "readonly");
  EXPECT_EQ(form->field("school_name").var.get(), app->project.data()->config.school_name);
  EXPECT_FALSE(form->blocked_label().managed());
  EXPECT_EQ(form->days_link().cget_str("-state"), "normal");
  // The school days of the demo, Monday first.
  EXPECT_EQ(form->days_text().cget_str("-text").rfind(t("day_header.mon"), 0), 0u);
}

TEST_F(SchoolFormTest, TheSchoolDaysLinkOpensTheSchoolDayAndEscapeReloads) {
  auto& name = form->field("school_name");
  // Tk sends key events to the widget that has the focus, and -force takes it even when another
  // application is active.
  in().call({"focus", "-force", name.input.path()});
  in().update();
  // Setting the variable changes what the field shows without committing it, so the project still
  // holds the old name for Escape to bring back.
  name.var.set("Typed but not committed");
  // With -when now the event is handled before the call returns instead of waiting in the queue.
  in().call({"event", "generate", name.input.path(), "<Escape>", "-when", "now"});
  in().update();
  EXPECT_EQ(name.var.get(), app->project.data()->config.school_name);
  // invoke runs the link's command as a click would, without needing a pointer position.
  form->days_link().call("invoke");
  in().update();
  EXPECT_EQ(setup->current_subtab(), "school_day");
}

}  // namespace
