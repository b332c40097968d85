// The school setup area in the main window: the pills without a project, with the basic demo, after
// a new timetable and after closing; a redraw of the audit page owed while another sub-tab shows;
// only the shown sub-view mapped, the hidden ones laid out at the body's size, after a resize too;
// the focus leaving a hidden field; the edit keys and the guide's marks.
#include "ui/views/setup/setup.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>

#include "core/catalog/catalog_edits.hpp"
#include "core/i18n/i18n.hpp"
#include "tests/support/support.hpp"
#include "tests/ui/kit_fixture.hpp"
#include "ui/shell/app.hpp"
#include "ui/views/guide/guide.hpp"
#include "ui/views/host/navigation.hpp"
#include "ui/views/host/screen.hpp"
#include "ui/views/import_audit/import_audit.hpp"
#include "ui/views/import_audit/import_audit_logic.hpp"
#include "ui/views/school/school.hpp"
#include "ui/views/catalog/catalog_subview.hpp"
#include "ui/widgets/file_dialog.hpp"
#include "ui/widgets/file_gate.hpp"
#include "ui/widgets/message.hpp"

namespace setup_test {

namespace tk = ui::tk;
using test_support::ScopedEnv;
using test_support::TempDir;
using ui::app::App;
using ui::views::SchoolSetupView;
using ui::views::SchoolView;

const char* const OTHERS[] = {"school", "school_day", "subjects", "classrooms", "teachers", "grades_classes"};

// A sub-view that counts the undo and redo it was asked for.
struct CountingSubview : ui::views::SetupSubview {
  explicit CountingSubview(const tk::Widget& body) : page(tk::Widget::create(body, "frame")) {
    entry = tk::Widget::create(page, "ttk::entry");
    entry.pack();
    button = tk::Widget::create(page, "ttk::button");
    button.pack();
  }
  const tk::Widget& frame() const override { return page; }
  void retranslate() override {}
  bool undo() override {
    ++undos;
    return true;
  }
  tk::Widget page, entry, button;
  int undos = 0;
};

class SchoolSetupTest : public gui_test::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    if (HasFatalFailure() || IsSkipped()) return;
    gui_test::ensure_look(in());
    core::i18n::reset_for_tests();
    core::i18n::set_language("en");
    ui::widgets::message::responder = [](const std::string&, const std::string&,
                                         const std::vector<std::string>&) -> std::optional<std::string> {
      return "cancel";
    };
    window = tk::Toplevel::create(in().root());
    window.set_geometry("1366x768+0+0");
  }
  void TearDown() override {
    app.reset();
    if (window.exists()) window.destroy();
    ui::widgets::message::responder = nullptr;
    ui::widgets::file_dialog::picker = nullptr;
    GuiTest::TearDown();
  }

  void start(ui::views::SubviewTable subviews = {}) {
    std::map<std::string, ui::app::ScreenFactory, std::less<>> screens;
    screens["school_setup"] = ui::views::setup_screen(std::move(subviews));
    app = std::make_unique<App>(window, nullptr, screens);
    ASSERT_TRUE(window.wait_viewable(std::chrono::seconds(5)));
    setup = dynamic_cast<SchoolSetupView*>(app->view("school_setup"));
    ASSERT_NE(setup, nullptr);
  }
  void click_pill(const std::string& subtab) {
    setup->pills().tab_widget(subtab).event_generate("<Button-1>");
    in().update();
  }
  std::shared_ptr<ui::views::ImportAuditView> audit_page() {
    return in().owner<ui::views::ImportAuditView>(setup->subview("import_audit")->frame().path());
  }
  std::string focused() { return in().call({"focus"}).str(); }

  TempDir dir;
  ScopedEnv data{"PELANTRO_DATA_DIR", (dir.path() / "data").string()};
  ScopedEnv home{"HOME", (dir.path() / "home").string()};
  ScopedEnv config{"XDG_CONFIG_HOME", (dir.path() / "home" / ".config").string()};
  tk::Toplevel window;
  std::unique_ptr<App> app;
  SchoolSetupView* setup = nullptr;
};

TEST_F(SchoolSetupTest, PillsFollowTheProjectAndTheAuditPageStaysFirst) {
  start();
  ASSERT_NO_FATAL_FAILURE();
  app->select_tab("school_setup");
  EXPECT_EQ(setup->current_subtab(), "import_audit");
  EXPECT_TRUE(setup->pills().is_enabled("import_audit"));
  for (const char* id : OTHERS) EXPECT_FALSE(setup->pills().is_enabled(id)) << id;
  click_pill("school");
  EXPECT_EQ(setup->current_subtab(), "import_audit");
  app->show_school();
  EXPECT_EQ(setup->current_subtab(), "import_audit");
  EXPECT_FALSE(app->show_entity("teachers", "T1"));

  // The basic demo: every pill enabled, the audit page still shown.
  ASSERT_TRUE(app->files->open_demo("basic"));
  for (const char* id : OTHERS) EXPECT_TRUE(setup->pills().is_enabled(id)) << id;
  EXPECT_EQ(setup->current_subtab(), "import_audit");
  click_pill("teachers");
  EXPECT_EQ(setup->current_subtab(), "teachers");
  EXPECT_TRUE(setup->showing("teachers"));
  EXPECT_FALSE(setup->showing("import_audit"));
  // A teacher the sheet lacks selects nothing.
  EXPECT_FALSE(app->show_entity("teachers", "nobody"));
  EXPECT_EQ(setup->current_subtab(), "teachers");

  // Closing while the teachers show: back to the audit page, the six others disabled.
  app->files->close();
  in().update();
  ASSERT_FALSE(app->project.is_open());
  EXPECT_EQ(setup->current_subtab(), "import_audit");
  for (const char* id : OTHERS) EXPECT_FALSE(setup->pills().is_enabled(id)) << id;
  EXPECT_FALSE(app->show_entity("teachers", "T1"));
  EXPECT_EQ(app->current_tab(), "school_setup");
}

TEST_F(SchoolSetupTest, ANewTimetableLandsOnTheSchoolForm) {
  start();
  ASSERT_NO_FATAL_FAILURE();
  const auto path = dir.path() / "Nueva.pelantro.xlsx";
  ui::widgets::file_dialog::picker = [&](ui::widgets::file_dialog::Kind, const ui::widgets::file_dialog::Request&) {
    return path.string();
  };
  app->show_file_menu();
  app->file_menu().unpost();
  if (auto grab = in().grab_current()) in().call({"grab", "release", grab->path()});
  ASSERT_EQ(app->file_menu().entrycget(3, "-label").str(), core::i18n::t("file.menu.new"));
  int offered = 0;
  ui::views::guide::start_responder = [&offered] {
    ++offered;
    return std::optional<std::string>();  // no guide
  };
  app->file_menu().invoke(3);
  ui::views::guide::start_responder = nullptr;
  in().update();
  ASSERT_TRUE(app->project.is_open());
  EXPECT_EQ(offered, 1) << "the guide is offered for the new timetable";
  EXPECT_EQ(app->current_tab(), "school_setup");
  EXPECT_EQ(setup->current_subtab(), "school");
  // The export screen's school link and the settings' periods land on their pills too.
  app->show_periods();
  EXPECT_EQ(setup->current_subtab(), "school_day");
  app->show_import_audit();
  EXPECT_EQ(setup->current_subtab(), "import_audit");
}

TEST_F(SchoolSetupTest, TheAuditPageRedrawsOnceWhenItsPillIsSelectedAgain) {
  start();
  ASSERT_NO_FATAL_FAILURE();
  ASSERT_TRUE(app->files->open_demo("basic"));
  app->show_school();
  in().update();
  auto page = audit_page();
  ASSERT_NE(page, nullptr);
  const int before = page->redraws();
  auto& project = app->project;
  ASSERT_TRUE(project.apply_data_edit(
      core::catalog_edits::set_config(*project.result(), "motto", std::string("Learning together"), project.aliases())));
  in().update();
  EXPECT_EQ(page->redraws(), before);
  EXPECT_TRUE(page->redraw_pending());
  click_pill("import_audit");
  EXPECT_EQ(page->redraws(), before + 1);
  EXPECT_FALSE(page->redraw_pending());
  click_pill("import_audit");
  EXPECT_EQ(page->redraws(), before + 1);
}

// Made as the school opens, the area draws the audit page once by the time it shows; a later change
// of the school or of the language still reaches it.
TEST_F(SchoolSetupTest, MadeWithASchoolOpenTheAuditPageIsDrawnOnceAndStillFollowsChanges) {
  app = std::make_unique<App>(window);
  ASSERT_TRUE(window.wait_viewable(std::chrono::seconds(5)));
  app->select_tab("dashboard");
  ASSERT_TRUE(app->files->open_demo("basic"));
  in().update();
  ASSERT_EQ(app->made_view("school_setup"), nullptr);
  app->select_tab("school_setup");
  in().update();
  setup = dynamic_cast<SchoolSetupView*>(app->made_view("school_setup"));
  ASSERT_NE(setup, nullptr);
  auto page = audit_page();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->redraws(), 1);
  EXPECT_FALSE(page->redraw_pending());
  // What it drew is the open school's.
  EXPECT_TRUE(page->button("base_import").instate("!disabled"));
  // Its log tells the opening it was not there to hear, once.
  const std::string log = page->log().as_text();
  const auto plan = ui::views::import_audit::plan_log(ui::views::catch_up_changes(), app->project);
  ASSERT_FALSE(plan.lines.empty());
  ASSERT_EQ(plan.lines.front().key, "activity.file_loaded");
  const std::string loaded = core::i18n::t(plan.lines.front().key, plan.lines.front().params);
  EXPECT_NE(log.find(loaded), std::string::npos) << log;
  EXPECT_EQ(log.find(loaded), log.rfind(loaded)) << log;

  auto& project = app->project;
  ASSERT_TRUE(project.apply_data_edit(
      core::catalog_edits::set_config(*project.result(), "motto", std::string("Learning together"), project.aliases())));
  in().update();
  EXPECT_EQ(page->redraws(), 2);
  core::i18n::set_language("es");
  setup->retranslate();
  EXPECT_EQ(page->redraws(), 3);
  setup->retranslate();
  EXPECT_EQ(page->redraws(), 3);
}

TEST_F(SchoolSetupTest, AnOpenedSchoolReadiesTheHiddenSubTabsInIdleTurnsAsTheirShowingWould) {
  start();
  ASSERT_NO_FATAL_FAILURE();
  ASSERT_TRUE(app->files->open_demo("basic"));
  ASSERT_EQ(app->current_tab(), "dashboard");
  const char* const catalogs[] = {"subjects", "classrooms", "teachers", "grades_classes"};
  const auto screen_of = [&](const char* subtab) {
    auto* subview = dynamic_cast<ui::views::CatalogSubview*>(setup->subview(subtab));
    return subview ? subview->screen() : nullptr;
  };
  const auto ready = [&] {
    if (audit_page()->redraw_pending()) return false;
    for (const char* subtab : catalogs) {
      const auto screen = screen_of(subtab);
      if (!screen || screen->pending_reload() || !screen->selected_id) return false;
    }
    return true;
  };
  // Nothing of it waits for the sub-tabs to be shown.
  ASSERT_TRUE(gui_test::pump_until(ready));
  for (const char* subtab : catalogs) {
    const auto screen = screen_of(subtab);
    const std::vector<std::string> rows = screen->tree().children("");
    ASSERT_FALSE(rows.empty()) << subtab;
    EXPECT_EQ(screen->selected_id, rows.front()) << subtab;
    EXPECT_EQ(screen->tree().selection(), std::vector<std::string>{rows.front()}) << subtab;
  }
  const auto teachers = screen_of("teachers");
  const std::string first = teachers->tree().children("").front();
  const std::string name = teachers->field_var("name").get();
  EXPECT_EQ(teachers->tree().item_cget(first, "-text").str(), " " + name);

  // Shown, the sub-tab keeps what was readied: the same row and the same inspector.
  click_pill("teachers");
  EXPECT_EQ(teachers->selected_id, first);
  EXPECT_EQ(teachers->field_var("name").get(), name);
  EXPECT_FALSE(teachers->pending_reload());

  // A data edit later does not ready the hidden sub-tabs: it waits for their showing.
  auto& project = app->project;
  ASSERT_TRUE(project.apply_data_edit(
      core::catalog_edits::set_config(*project.result(), "motto", std::string("Learning together"), project.aliases())));
  in().update();
  EXPECT_TRUE(audit_page()->redraw_pending());
}

// While another tab is in front, a run's start and end leave the school form as it was and showing
// it catches up once; an opening, whose reload would make that showing slow, is taken at once.
TEST_F(SchoolSetupTest, TheHiddenSchoolFormLeavesARunsStartToItsShowing) {
  start();
  ASSERT_NO_FATAL_FAILURE();
  auto* form = dynamic_cast<ui::views::SchoolView*>(setup->subview("school"));
  ASSERT_NE(form, nullptr);
  const int before = form->reloads();
  ASSERT_TRUE(app->files->open_demo("basic"));
  EXPECT_GT(form->reloads(), before);
  app->show_school();
  in().update();
  EXPECT_FALSE(form->blocked_label().managed());

  app->select_tab("dashboard");
  in().update();
  const int reloads = form->reloads();
  app->project.begin_solve();
  in().update();
  EXPECT_EQ(form->reloads(), reloads);
  app->select_tab("school_setup");
  in().update();
  EXPECT_EQ(form->reloads(), reloads + 1);
  EXPECT_TRUE(form->blocked_label().managed());
  EXPECT_EQ(form->blocked_label().cget_str("-text"), form->blocked_reason());
  // In front, the run's end is shown at once.
  app->project.end_solve();
  EXPECT_EQ(form->reloads(), reloads + 2);
  EXPECT_FALSE(form->blocked_label().managed());
  app->select_tab("school_setup");
  EXPECT_EQ(form->reloads(), reloads + 2);  // nothing left to catch up
}

TEST_F(SchoolSetupTest, OnlyTheShownSubViewIsMappedAndTheHiddenOnesAreLaidOutAhead) {
  start();
  ASSERT_NO_FATAL_FAILURE();
  ASSERT_TRUE(app->files->open_demo("basic"));
  app->select_tab("school_setup");
  const auto frame = [&](const char* subtab) { return setup->subview(subtab)->frame(); };
  // Each hidden sub-view is laid out at the body's size, unmapped, its catalog roster sized too,
  // before it was ever shown.
  const auto not_ready = [&] {
    std::vector<std::string> out;
    for (const char* id : OTHERS) {
      const tk::Widget f = frame(id);
      if (f.ismapped() || f.width() != setup->body().width() || f.height() != setup->body().height())
        out.emplace_back(id);
    }
    return out;
  };
  EXPECT_TRUE(gui_test::pump_until([&] { return not_ready().empty(); })) << ::testing::PrintToString(not_ready());
  for (const char* id : {"subjects", "classrooms", "teachers", "grades_classes"}) {
    auto* subview = dynamic_cast<ui::views::CatalogSubview*>(setup->subview(id));
    ASSERT_TRUE(subview != nullptr && subview->screen() != nullptr) << id;
    EXPECT_GT(subview->screen()->tree().width(), 1) << id;
  }
  EXPECT_TRUE(gui_test::pump_until([&] { return frame("import_audit").viewable(); }));

  // A pill maps its sub-view and takes the last one out; a hidden sub-view follows the body's size
  // when the window is resized, and shows at it.
  click_pill("teachers");
  EXPECT_TRUE(frame("teachers").viewable());
  EXPECT_FALSE(frame("import_audit").ismapped());
  const int wide = frame("teachers").width();
  click_pill("school");
  EXPECT_FALSE(frame("teachers").ismapped());
  window.set_geometry("1100x700+0+0");
  ASSERT_TRUE(gui_test::pump_until([&] { return setup->body().width() < wide; }));
  EXPECT_TRUE(gui_test::pump_until([&] { return frame("teachers").width() == setup->body().width(); }));
  EXPECT_FALSE(frame("teachers").ismapped());
  click_pill("teachers");
  EXPECT_TRUE(frame("teachers").viewable());
  EXPECT_FALSE(frame("school").ismapped());
  EXPECT_EQ(frame("teachers").width(), setup->body().width());
  EXPECT_EQ(frame("teachers").height(), setup->body().height());
}

TEST_F(SchoolSetupTest, ThePillsTakeTheFocusOutOfAHiddenFieldAndEditKeysSpareTypingFields) {
  CountingSubview* counting = nullptr;
  ui::views::SubviewTable table;
  table["subjects"] = [&](const tk::Widget& body, ui::views::ScreenHost&, ui::views::SetupArea&) {
    auto view = std::make_unique<CountingSubview>(body);
    counting = view.get();
    return std::unique_ptr<ui::views::SetupSubview>(std::move(view));
  };
  start(std::move(table));
  ASSERT_NO_FATAL_FAILURE();
  ASSERT_NE(counting, nullptr);
  ASSERT_TRUE(app->files->open_demo("basic"));
  app->show_school();
  in().update();
  auto* form = dynamic_cast<SchoolView*>(setup->subview("school"));
  ASSERT_NE(form, nullptr);
  const tk::Widget& name = form->field("school_name").input;
  in().call({"focus", "-force", name.path()});
  in().update();
  ASSERT_EQ(focused(), name.path());
  name.call("insert", {"end", " typed"});
  click_pill("school_day");
  EXPECT_EQ(setup->current_subtab(), "school_day");
  EXPECT_NE(focused(), name.path());
  // Tk gives the focus to the shown sub-view once it is mapped.
  EXPECT_TRUE(gui_test::pump_until([&] { return focused() == setup->subview("school_day")->frame().path(); }))
      << focused();

  // Ctrl+Z in an entry reaches no sub-view; on a button it undoes through the sub-view.
  click_pill("subjects");
  in().call({"focus", "-force", counting->entry.path()});
  in().update();
  in().call({"event", "generate", counting->entry.path(), "<Control-z>", "-when", "now"});
  in().update();
  EXPECT_EQ(counting->undos, 0);
  EXPECT_FALSE(app->matrix_key("undo"));
  EXPECT_EQ(counting->undos, 0);
  in().call({"focus", "-force", counting->button.path()});
  in().update();
  EXPECT_TRUE(app->matrix_key("undo"));
  EXPECT_EQ(counting->undos, 1);
  EXPECT_FALSE(app->matrix_key("pin"));
  // On the audit page, which keeps no history, the key does nothing.
  click_pill("import_audit");
  EXPECT_FALSE(app->matrix_key("undo"));
}

// Made ahead, the area comes with its audit page alone and makes its sub-views over the loop's
// turns, never more than one at a turn (each is about a sixth of the area's making), each as it
// would have been made with the area: locked while no school is open, under the shown sub-view,
// showing the school opened before it was made; one asked for meanwhile is made at once, once.
TEST_F(SchoolSetupTest, MadeAheadTheAreaMakesItsSubviewsOnePerTurnAsIfMadeWithIt) {
  app = std::make_unique<App>(window);
  ASSERT_TRUE(window.wait_viewable(std::chrono::seconds(5)));
  app->make_screens_ahead();
  ASSERT_TRUE(gui_test::pump_until([&] { return app->made_view("school_setup") != nullptr; }));
  setup = dynamic_cast<SchoolSetupView*>(app->made_view("school_setup"));
  ASSERT_NE(setup, nullptr);
  const auto made = [&] { return setup->body().children().size(); };
  EXPECT_EQ(made(), 1u);
  // Runs the loop until `enough` sub-views are made, looking after every event at how many more
  // there are than before it.
  std::size_t most_at_a_turn = 0;
  const auto run_until = [&](std::size_t enough) {
    std::size_t before = made();
    return gui_test::pump_until([&] {
      const std::size_t now = made();
      most_at_a_turn = std::max(most_at_a_turn, now - before);
      before = now;
      return now >= enough;
    });
  };

  // The first four sub-tabs, the subjects among them, made without a school.
  ASSERT_TRUE(run_until(4));
  const auto buttons = gui_test::descendants(setup->subview("subjects")->frame(), "TButton");
  ASSERT_FALSE(buttons.empty());
  for (const tk::Widget& button : buttons) {
    EXPECT_EQ(button.cget_str("-state"), "disabled") << button.path();
    EXPECT_EQ(ui::file_gate::reason(button), core::i18n::t("app.needs_file")) << button.path();
  }
  const std::size_t before_asked = made();
  const std::string asked = setup->subview("grades_classes")->frame().path();
  EXPECT_EQ(made(), before_asked + 1);

  ASSERT_TRUE(app->files->open_demo("basic"));
  EXPECT_TRUE(std::any_of(buttons.begin(), buttons.end(),
                          [](const tk::Widget& button) { return button.cget_str("-state") != "disabled"; }))
      << "the file's gate let none of the buttons go";
  ASSERT_TRUE(run_until(ui::views::navigation::SETUP_SUBTABS.size()));
  EXPECT_LE(most_at_a_turn, 1u);
  in().update();
  EXPECT_EQ(made(), ui::views::navigation::SETUP_SUBTABS.size());
  EXPECT_EQ(setup->subview("grades_classes")->frame().path(), asked);
  EXPECT_EQ(setup->current_subtab(), "import_audit");
  EXPECT_EQ(setup->body().children().back(), setup->subview("import_audit")->frame());
  // Each pill shows its own sub-view; the teachers, made after the opening, list the school's.
  app->select_tab("school_setup");
  for (const char* id : OTHERS) {
    click_pill(id);
    EXPECT_EQ(setup->body().children().back(), setup->subview(id)->frame()) << id;
  }
  click_pill("teachers");
  auto* teachers = dynamic_cast<ui::views::CatalogSubview*>(setup->subview("teachers"));
  ASSERT_NE(teachers, nullptr);
  EXPECT_EQ(teachers->screen()->tree().children().size(), app->project.data()->teachers.size());
}

TEST_F(SchoolSetupTest, MarksRelabelOnlyWhenTheyChangeAndSurviveALanguageChange) {
  start();
  ASSERT_NO_FATAL_FAILURE();
  setup->set_marks({"school", "teachers"});
  const std::string marked = core::i18n::t("guide.tab_done", {{"name", core::i18n::t("setup.school")}});
  EXPECT_EQ(setup->pills().label("school"), marked);
  // Relabelling by hand shows whether set_marks relabels again.
  setup->pills().set_label("school", "probe");
  setup->set_marks({"teachers", "school", "school"});
  EXPECT_EQ(setup->pills().label("school"), "probe");
  setup->set_marks({"teachers"});
  EXPECT_EQ(setup->pills().label("school"), core::i18n::t("setup.school"));
  EXPECT_EQ(setup->pills().label("teachers"), core::i18n::t("guide.tab_done", {{"name", core::i18n::t("setup.teachers")}}));

  app->set_language("es");
  in().update();
  const std::string spanish = core::i18n::t("setup.teachers");
  EXPECT_EQ(setup->pills().label("teachers"), core::i18n::t("guide.tab_done", {{"name", spanish}}));
  EXPECT_EQ(setup->pills().label("subjects"), core::i18n::t("setup.subjects"));
  EXPECT_NE(setup->pills().label("subjects"), core::i18n::translate("en", "setup.subjects"));
  setup->set_marks({});
  EXPECT_EQ(setup->pills().label("teachers"), spanish);
}

}  // namespace setup_test
