// The main window on a display: tabs without a project, shortcuts, the file menu's demo entry,
// a demo opened, closing, and the wheel over the screens' closed controls.
#include "ui/shell/app.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

#include "core/base/app_info.hpp"
#include "core/base/errors.hpp"
#include "core/base/logging.hpp"
#include "core/base/text.hpp"
#include "core/catalog/class_plan.hpp"
#include "core/exporter/packages.hpp"
#include "core/guide/guide.hpp"
#include "core/i18n/i18n.hpp"
#include "core/project/app_config.hpp"
#include "core/project/recent_files.hpp"
#include "core/samples/demos.hpp"
#include "tests/core/project_fixture.hpp"
#include "tests/ui/kit_fixture.hpp"
#include "ui/controllers/guide_controller.hpp"
#include "ui/look/icons.hpp"
#include "ui/look/palette.hpp"
#include "ui/shell/app_logic.hpp"
#include "ui/shell/startup.hpp"
#include "ui/shell/window_guide.hpp"
#include "ui/shell/window_setup.hpp"
#include "ui/tk/screenshot.hpp"
#include "ui/views/catalog/catalog_subview.hpp"
#include "ui/views/class_editing/class_panel.hpp"
#include "ui/views/class_editing/pick_list.hpp"
#include "ui/views/dashboard/dashboard.hpp"
#include "ui/views/dashboard/dashboard_view_of.hpp"
#include "ui/views/dashboard/demos_panel.hpp"
#include "ui/views/export/export.hpp"
#include "ui/views/export/export_view_of.hpp"
#include "ui/views/grades_classes/assign_teachers.hpp"
#include "ui/views/grades_classes/grades_classes.hpp"
#include "ui/views/guide/guide_strip.hpp"
#include "ui/views/host/timetable_state_logic.hpp"
#include "ui/views/school/school.hpp"
#include "ui/views/school_day/school_day.hpp"
#include "ui/views/setup/setup.hpp"
#include "ui/views/timetable/timetable.hpp"
#include "ui/views/timetable/timetable_view_of.hpp"
#include "ui/widgets/elided.hpp"
#include "ui/widgets/file_dialog.hpp"
#include "ui/widgets/file_gate.hpp"
#include "ui/widgets/inputs.hpp"
#include "ui/widgets/log_console.hpp"
#include "ui/widgets/message.hpp"
#include "ui/widgets/segmented.hpp"
#include "ui/widgets/step_card.hpp"

namespace app_test {

namespace tk = ui::tk;
using test_support::ScopedEnv;
using test_support::TempDir;
using ui::app::App;

class MainWindow : public gui_test::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    gui_test::ensure_look(in());
    core::i18n::reset_for_tests();
    ui::widgets::message::responder = [this](const std::string& title, const std::string& message,
                                             const std::vector<std::string>&) -> std::optional<std::string> {
      questions.push_back(title + "\n" + message);
      return answer;
    };
    window = tk::Toplevel::create(in().root());
    window.set_geometry("1000x700+20+20");
  }
  void TearDown() override {
    app.reset();
    if (window.exists()) window.destroy();
    ui::widgets::message::responder = nullptr;
    GuiTest::TearDown();
  }

  // Presses a key in the window, as the keyboard would.
  void press(std::string_view sequence) {
    in().call({"focus", "-force", window.path()});
    in().update();
    in().call({"event", "generate", window.path(), std::string(sequence), "-when", "now"});
    in().update();
  }

  // The texts of the status bar's checks, in order.
  std::vector<std::string> check_texts() {
    std::vector<std::string> out;
    for (const auto& w : app->status_bar->checks_frame().children()) {
      if (w.winfo_class() != "Label") continue;
      const std::string text = w.cget_str("-text");
      if (!text.empty()) out.push_back(text);
    }
    return out;
  }

  // Each status-bar check as its text and whether its icon is the green tick.
  std::vector<std::pair<std::string, bool>> check_ticks() {
    const std::string tick = ui::icons::icon("check-circle", 16, ui::palette::TOKENS.success).name();
    std::vector<std::pair<std::string, bool>> out;
    // Whether an icon came before the text, and whether it is the tick (two flags: g++ 12 warns,
    // wrongly, that an optional<bool> here may be read uninitialised).
    bool have_icon = false;
    bool ticked = false;
    for (const auto& w : app->status_bar->checks_frame().children()) {
      if (w.winfo_class() != "Label") continue;
      if (const std::string image = w.cget_str("-image"); !image.empty()) {
        have_icon = true;
        ticked = image == tick;
      } else if (have_icon) {
        out.emplace_back(w.cget_str("-text"), ticked);
        have_icon = false;
      }
    }
    return out;
  }

  // The texts of every label and button under `top` that is on screen.
  std::vector<std::string> shown_texts(const tk::Widget& top) {
    std::vector<std::string> out;
    for (const tk::Widget& w : top.children()) {
      if (in().call({"winfo", "ismapped", w.path()}).str() != "1") continue;
      const std::string cls = w.winfo_class();
      if (cls == "Label" || cls == "TLabel" || cls == "TButton" || cls == "Button") {
        const std::string text = w.cget_str("-text");
        if (!text.empty()) out.push_back(text);
      }
      for (const std::string& inner : shown_texts(w)) out.push_back(inner);
    }
    return out;
  }

  TempDir dir;
  ScopedEnv data{"PELANTRO_DATA_DIR", (dir.path() / "data").string()};
  ScopedEnv home{"HOME", (dir.path() / "home").string()};
  ScopedEnv config{"XDG_CONFIG_HOME", (dir.path() / "home" / ".config").string()};
  tk::Toplevel window;
  std::unique_ptr<App> app;
  std::vector<std::string> questions;
  std::optional<std::string> answer = "cancel";
};

TEST_F(MainWindow, WithoutProjectOnlyDashboardSetupAndHelpAreReachable) {
  app = std::make_unique<App>(window);
  ASSERT_TRUE(window.wait_viewable(std::chrono::seconds(5)));
  EXPECT_EQ(app->current_tab(), "dashboard");
  ASSERT_EQ(app->views.size(), 6u);
  const char* order[] = {"dashboard", "school_setup", "constraints", "matrix", "export", "help"};
  for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(app->views[i].first, order[i]);
  for (const char* tab : {"constraints", "matrix", "export"}) EXPECT_FALSE(app->nav->is_enabled(tab)) << tab;
  for (const char* tab : {"dashboard", "school_setup", "help"}) EXPECT_TRUE(app->nav->is_enabled(tab)) << tab;
  EXPECT_EQ(app->nav->label("matrix"), core::i18n::t("nav.matrix"));

  app->select_tab("matrix");
  app->select_tab("import_audit");
  EXPECT_EQ(app->current_tab(), "dashboard");
  press("<Control-Key-4>");
  EXPECT_EQ(app->current_tab(), "dashboard");
  press("<Control-Key-2>");
  EXPECT_EQ(app->current_tab(), "school_setup");
  EXPECT_FALSE(app->matrix_key("undo"));
  EXPECT_TRUE(check_texts().empty());
}

TEST_F(MainWindow, ScreensMadeLateStayUnderTheShownOneTakeTheLockAndCatchUpOnTheOpenSchool) {
  app = std::make_unique<App>(window);
  ASSERT_TRUE(window.wait_viewable(std::chrono::seconds(5)));
  EXPECT_NE(app->made_view("dashboard"), nullptr);
  for (const char* tab : {"school_setup", "constraints", "matrix", "export", "help"})
    EXPECT_EQ(app->made_view(tab), nullptr) << tab;

  // Reached while the dashboard shows: made, locked without a file, and under the dashboard.
  ui::app::Screen* rules = app->view("constraints");
  ASSERT_NE(rules, nullptr);
  EXPECT_EQ(app->made_view("constraints"), rules);
  const auto buttons = gui_test::descendants(rules->frame(), "TButton");
  ASSERT_FALSE(buttons.empty());
  const auto gated_by = [](const std::vector<tk::Widget>& controls, const std::string& reason) {
    return std::any_of(controls.begin(), controls.end(),
                       [&](const tk::Widget& control) { return ui::file_gate::reason(control) == reason; });
  };
  EXPECT_TRUE(gated_by(buttons, core::i18n::t("app.needs_file")));
  // Tk lists the children lowest first.
  const auto topmost = [&] { return rules->frame().parent().children().back(); };
  EXPECT_EQ(topmost(), app->made_view("dashboard")->frame());
  EXPECT_EQ(app->current_tab(), "dashboard");

  // Opening a school makes only the timetable, whose log must miss nothing; the screens made later
  // show the open school as if they had heard it: the timetable's log starts with the opened demo,
  // the export screen waits for a timetable.
  auto* dashboard = ui::views::dashboard_view_of(app->view("dashboard"));
  ASSERT_NE(dashboard, nullptr);
  dashboard->demos().select("basic");
  dashboard->demos().open_selected();
  in().update();
  ASSERT_TRUE(app->project.is_open());
  for (const char* tab : {"school_setup", "export", "help"}) EXPECT_EQ(app->made_view(tab), nullptr) << tab;
  auto* matrix = ui::views::timetable_view_of(app->made_view("matrix"));
  ASSERT_NE(matrix, nullptr);
  const auto& entries = matrix->log().model().entries();
  ASSERT_FALSE(entries.empty());
  EXPECT_EQ(entries.front().key, "log.demo_loaded");
  ui::app::Screen* exporter = app->view("export");
  ASSERT_NE(exporter, nullptr);
  EXPECT_TRUE(gated_by(gui_test::descendants(exporter->frame(), "TButton"), core::i18n::t("app.needs_timetable")));
  EXPECT_EQ(topmost(), app->made_view("dashboard")->frame());
}

TEST_F(MainWindow, ASchoolSetupMadeAfterTheOpenReadiesItsHiddenSubTabsLikeOneMadeBefore) {
  app = std::make_unique<App>(window);
  ASSERT_TRUE(window.wait_viewable(std::chrono::seconds(5)));
  ASSERT_TRUE(app->files->open_demo("basic"));
  ASSERT_EQ(app->made_view("school_setup"), nullptr);
  auto* setup = dynamic_cast<ui::views::SchoolSetupView*>(app->view("school_setup"));
  ASSERT_NE(setup, nullptr);
  ASSERT_EQ(app->current_tab(), "dashboard");
  const auto teachers = [&] {
    auto* subview = dynamic_cast<ui::views::CatalogSubview*>(setup->subview("teachers"));
    return subview ? subview->screen() : nullptr;
  };
  // Hidden, the sub-tab reads the school and inspects its first row, as it does once a school opens.
  ASSERT_TRUE(gui_test::pump_until([&] {
    const auto screen = teachers();
    return screen && !screen->pending_reload() && screen->selected_id;
  }));
  const std::vector<std::string> rows = teachers()->tree().children("");
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(teachers()->selected_id, rows.front());
}

TEST_F(MainWindow, ScreensMadeAheadWaitForTheLoopAndStayUnderTheShownOne) {
  app = std::make_unique<App>(window);
  ASSERT_TRUE(window.wait_viewable(std::chrono::seconds(5)));
  const auto made = [&] {
    return std::count_if(app->views.begin(), app->views.end(), [](const auto& v) { return v.second != nullptr; });
  };
  const auto at_once = made();
  EXPECT_LT(at_once, 6);
  app->make_screens_ahead();
  in().update_idletasks();  // the idle tasks alone make none
  EXPECT_EQ(made(), at_once);
  // Nor does the loop while it waits for work run aside (as a workbook read is), however long: the
  // work lasts until the screens' turn has come, and been put off, three times.
  const int put_off = app->ahead_turns_put_off();
  std::mutex mutex;
  std::condition_variable changed;
  bool turns_passed = false;
  std::function<void()> watch = [&] {
    if (app->ahead_turns_put_off() < put_off + 3) {
      in().after(5, watch);
      return;
    }
    {
      const std::lock_guard lock(mutex);
      turns_passed = true;
    }
    changed.notify_all();
  };
  in().after(5, watch);
  in().run_aside([&] {
    std::unique_lock lock(mutex);
    changed.wait_for(lock, std::chrono::seconds(10), [&] { return turns_passed; });
  });
  {
    const std::lock_guard lock(mutex);
    EXPECT_TRUE(turns_passed);
  }
  EXPECT_EQ(made(), at_once);
  ASSERT_TRUE(gui_test::pump_until([&] { return made() == 6; }, std::chrono::seconds(20)));
  EXPECT_EQ(app->current_tab(), "dashboard");
  EXPECT_EQ(app->made_view("dashboard")->frame().parent().children().back(), app->made_view("dashboard")->frame());
  // Made without a file, the gated screens are locked like the others.
  for (const char* tab : {"constraints", "matrix"}) {
    const auto buttons = gui_test::descendants(app->made_view(tab)->frame(), "TButton");
    EXPECT_TRUE(std::any_of(buttons.begin(), buttons.end(), [](const tk::Widget& b) {
      return ui::file_gate::reason(b) == core::i18n::t("app.needs_file");
    })) << tab;
  }
}

// A screen that does not show is not mapped, so nothing in it is drawn; it is laid out all the
// same, at the content frame's size, also when the window is resized behind it, and it shows at that
// size. The screen it replaces is unmapped in its turn.
TEST_F(MainWindow, AHiddenScreenIsUnmappedYetLaidOutAtTheWindowsSize) {
  app = std::make_unique<App>(window);
  ASSERT_TRUE(window.wait_viewable(std::chrono::seconds(5)));
  in().update();
  ui::app::Screen* help = app->view("help");
  ASSERT_NE(help, nullptr);
  const tk::Widget shown = app->made_view("dashboard")->frame();
  const tk::Widget hidden = help->frame();
  std::vector<int> widths;
  hidden.bind("<Configure>", [&](const tk::Event& e) {
    if (e.widget == hidden.path()) widths.push_back(e.width);
  }, tk::Bind::Add);
  in().update();
  const auto same_size = [&] { return hidden.width() == shown.width() && hidden.height() == shown.height(); };
  EXPECT_TRUE(shown.ismapped());
  EXPECT_FALSE(hidden.ismapped());
  EXPECT_TRUE(same_size()) << hidden.width() << "x" << hidden.height() << " for " << shown.width() << "x" << shown.height();
  const auto inner = hidden.children();
  ASSERT_FALSE(inner.empty());
  EXPECT_TRUE(std::any_of(inner.begin(), inner.end(), [](const tk::Widget& w) { return w.width() > 1; }))
      << "laid out behind the dashboard";

  const int before = shown.width();
  window.set_geometry("1200x760+20+20");
  ASSERT_TRUE(gui_test::pump_until([&] { return shown.width() != before; }));
  in().update();
  EXPECT_FALSE(hidden.ismapped());
  EXPECT_TRUE(same_size()) << hidden.width() << "x" << hidden.height() << " for " << shown.width() << "x" << shown.height();
  ASSERT_FALSE(widths.empty());
  EXPECT_EQ(widths.back(), shown.width()) << "its layout heard the new size";

  const int width = shown.width(), height = shown.height();
  app->select_tab("help");
  in().update();
  EXPECT_TRUE(hidden.ismapped());
  EXPECT_FALSE(shown.ismapped());
  EXPECT_EQ(hidden.width(), width);
  EXPECT_EQ(hidden.height(), height);
  app->select_tab("dashboard");
  in().update();
  EXPECT_TRUE(shown.ismapped());
  EXPECT_FALSE(hidden.ismapped());
}

// A screen with one field that commits its text when it loses the focus.
struct FieldScreen : ui::app::Screen {
  explicit FieldScreen(const tk::Widget& content)
      : page(tk::Widget::create(content, "frame")), field(tk::Widget::create(page, "entry")) {
    field.pack();
    field.bind("<FocusOut>", [this](const tk::Event&) { committed.push_back(field.call("get").str()); });
  }
  const tk::Widget& frame() const override { return page; }
  tk::Widget page;
  tk::Widget field;
  std::vector<std::string> committed;
};

// A field left with the focus on a screen that is hidden would keep it, unmapped, its text neither
// committed nor shown, and would take what is typed next: the focus leaves it, committing the text.
TEST_F(MainWindow, LeavingATabCommitsTheFieldThatHadTheFocus) {
  FieldScreen* help = nullptr;
  std::map<std::string, ui::app::ScreenFactory, std::less<>> screens;
  screens["help"] = [&](const tk::Widget& content, ui::views::ScreenHost&, std::string_view, std::string_view) {
    auto screen = std::make_unique<FieldScreen>(content);
    help = screen.get();
    return std::unique_ptr<ui::app::Screen>(std::move(screen));
  };
  app = std::make_unique<App>(window, nullptr, screens);
  ASSERT_TRUE(window.wait_viewable(std::chrono::seconds(5)));
  ASSERT_NE(help, nullptr);
  app->select_tab("help");
  in().update();
  help->field.focus_force();
  in().update();
  ASSERT_EQ(in().call({"focus"}).str(), help->field.path());
  help->field.call("insert", {"end", "Room 12"});

  app->select_tab("dashboard");
  in().update();
  EXPECT_EQ(help->committed, std::vector<std::string>{"Room 12"});
  const std::string focused = in().call({"focus"}).str();
  EXPECT_NE(focused.rfind(help->page.path(), 0), 0u) << focused;
  EXPECT_FALSE(help->page.ismapped());
  // A tab left without a field in focus moves no focus.
  app->select_tab("school_setup");
  in().update();
  EXPECT_EQ(in().call({"focus"}).str(), focused);
}

TEST_F(MainWindow, DemoFromFileMenuEnablesEveryTabAndNamesTheWindow) {
  app = std::make_unique<App>(window);
  ASSERT_TRUE(window.wait_viewable(std::chrono::seconds(5)));
  app->show_file_menu();
  app->file_menu().unpost();
  // Taking a posted menu down by hand leaves the popup's grab; a click elsewhere would release it.
  if (auto grab = in().grab_current()) in().call({"grab", "release", grab->path()});
  in().update();
  // Without a project: save, save as and close are disabled, the demo entry is not.
  EXPECT_EQ(app->file_menu().entrycget(4, "-state").str(), "normal");
  EXPECT_EQ(app->file_menu().entrycget(6, "-state").str(), "disabled");
  EXPECT_EQ(app->file_menu().entrycget(6, "-accelerator").str(), "Ctrl+S");
  app->select_tab("help");
  app->file_menu().invoke(4);  // demo schools: the dashboard, focus on its list
  in().update();
  EXPECT_EQ(app->current_tab(), "dashboard");
  // The focus the window keeps for itself (the test program need not hold the display's focus).
  // The dashboard was hidden, so unmapped: Tk gives the list the focus once it is mapped and seen
  // again, which the X server tells a moment later.
  auto* dashboard = ui::views::dashboard_view_of(app->view("dashboard"));
  ASSERT_NE(dashboard, nullptr);
  EXPECT_TRUE(gui_test::wait_focus_widget(window, dashboard->demos().list().path()))
      << in().call({"focus", "-lastfor", window.path()}).str();
  dashboard->demos().select("basic");
  dashboard->demos().open_selected();
  in().update();

  ASSERT_TRUE(app->project.is_open()) << (questions.empty() ? "" : questions.back());
  for (const auto& [id, screen] : app->views) EXPECT_TRUE(app->nav->is_enabled(id)) << id;
  EXPECT_EQ(window.title(), core::i18n::t("app.window_title_file", {{"app", std::string(core::app_info::PRODUCT_NAME)},
                                                                    {"file", core::i18n::t("header.demo", {{"name", core::i18n::t("demos.basic.name")}})},
                                                                    {"dirty", ""}}));
  EXPECT_NE(window.title().find(core::i18n::t("demos.basic.name")), std::string::npos) << window.title();
  // The checks of an open school: teachers, sections, then the timetable's state.
  EXPECT_EQ(check_texts(), (std::vector<std::string>{core::i18n::tn("status.teachers_loaded", 4),
                                                     core::i18n::tn("status.sections_configured", 2),
                                                     ui::views::timetable_state::short_text(app->project)}));

  // F5 solves; the result applied while the dashboard shows marks the matrix tab. A small school
  // may be solved and applied before the key press returns.
  ASSERT_FALSE(app->project.has_timetable());
  press("<F5>");
  ASSERT_TRUE(app->project.solving() || app->solver->running() || app->project.has_timetable());
  ASSERT_TRUE(gui_test::pump_until([&] { return !app->project.solving() && !app->solver->running(); },
                                   std::chrono::seconds(120)));
  in().update();
  ASSERT_TRUE(app->project.has_timetable());
  EXPECT_TRUE(app->result_unseen);
  EXPECT_TRUE(app->nav->has_dot("matrix"));
  EXPECT_TRUE(app->nav->pulsing("matrix"));
  press("<Control-Key-4>");
  EXPECT_EQ(app->current_tab(), "matrix");
  EXPECT_FALSE(app->result_unseen);
  EXPECT_FALSE(app->nav->has_dot("matrix"));
  EXPECT_FALSE(app->nav->pulsing("matrix"));
}

// A timetable screen that records where the window routed it.
struct FakeMatrix : ui::app::Screen, ui::views::MatrixTarget {
  explicit FakeMatrix(const tk::Widget& content) : page(tk::Widget::create(content, "frame")) {}
  const tk::Widget& frame() const override { return page; }
  void on_show() override { ++shown; }
  void set_view(const std::string& view) override { views.push_back(view); }
  void show_cell(const std::string& view, const std::string& key, const std::string& day,
                 const std::string& period) override {
    views.push_back(view + "/" + key + "/" + day + "/" + period);
  }
  tk::Widget page;
  int shown = 0;
  std::vector<std::string> views;
};

TEST_F(MainWindow, RoutingReachesTheMatrixOnlyWhileItsTabIsEnabled) {
  FakeMatrix* matrix = nullptr;
  std::map<std::string, ui::app::ScreenFactory, std::less<>> screens;
  screens["matrix"] = [&](const tk::Widget& content, ui::views::ScreenHost&, std::string_view, std::string_view) {
    auto screen = std::make_unique<FakeMatrix>(content);
    matrix = screen.get();
    return std::unique_ptr<ui::app::Screen>(std::move(screen));
  };
  app = std::make_unique<App>(window, nullptr, screens);
  ASSERT_NE(matrix, nullptr);
  press("<Control-g>");
  app->show_in_matrix("by_teacher", "t1", "mon", "1");
  EXPECT_TRUE(matrix->views.empty());
  EXPECT_EQ(matrix->shown, 0);
  EXPECT_FALSE(app->show_export("section", "1A"));

  app->files->open_demo("basic");
  ASSERT_TRUE(app->project.is_open());
  press("<Control-T>");
  EXPECT_EQ(app->current_tab(), "matrix");
  app->show_in_matrix("by_teacher", "t1", "mon", "1");
  EXPECT_EQ(matrix->views, (std::vector<std::string>{"by_teacher", "by_teacher/t1/mon/1"}));
  EXPECT_EQ(matrix->shown, 2);
  EXPECT_FALSE(app->show_export("section", "1A"));  // a placeholder has no previews
  EXPECT_EQ(app->current_tab(), "export");
  EXPECT_FALSE(app->show_entity("teachers", "t1"));
  EXPECT_EQ(app->current_tab(), "school_setup");
}

// A school setup screen that records the sections and class rows the window asks it to show.
struct FakeSetup : ui::app::Screen, ui::views::SetupTarget, ui::views::ClassRowTarget {
  explicit FakeSetup(const tk::Widget& content) : page(tk::Widget::create(content, "frame")) {}
  const tk::Widget& frame() const override { return page; }
  void select_subtab(const std::string& subtab) override { current = subtab; }
  std::optional<std::string> current_subtab() const override { return current; }
  bool select_entity(const std::string& subtab, const std::string& id) override {
    asked.push_back(subtab + " " + id);
    return id != "gone";
  }
  bool focus_class_row(const std::string& key) override {
    asked.push_back("class " + key);
    return false;
  }
  tk::Widget page;
  std::optional<std::string> current;
  std::vector<std::string> asked;
};

TEST_F(MainWindow, ShowClassOpensTheSectionThenFocusesTheClassRow) {
  FakeSetup* setup = nullptr;
  std::map<std::string, ui::app::ScreenFactory, std::less<>> screens;
  screens["school_setup"] = [&](const tk::Widget& content, ui::views::ScreenHost&, std::string_view, std::string_view) {
    auto screen = std::make_unique<FakeSetup>(content);
    setup = screen.get();
    return std::unique_ptr<ui::app::Screen>(std::move(screen));
  };
  app = std::make_unique<App>(window, nullptr, screens);
  ASSERT_NE(setup, nullptr);
  // A section the grades screen does not list: false, and no class row is asked for.
  EXPECT_FALSE(app->show_class("gone", "L1"));
  EXPECT_EQ(setup->asked, (std::vector<std::string>{"grades_classes gone"}));
  // Shown: true, whatever the row's focus answers.
  EXPECT_TRUE(app->show_class("1A", "L1/2"));
  EXPECT_EQ(setup->asked, (std::vector<std::string>{"grades_classes gone", "grades_classes 1A", "class L1/2"}));
}

TEST_F(MainWindow, CloseAsksAboutUnsavedWorkAndCancelKeepsTheWindow) {
  app = std::make_unique<App>(window);
  app->files->open_demo("basic");
  ASSERT_TRUE(app->project.is_open());
  app->project.set_seed_locked(!app->project.meta()->seed_locked);  // an unsaved change
  ASSERT_TRUE(app->project.dirty());
  app->window_state = ui::window_setup::show_maximized(window);
  in().update();
  std::filesystem::remove(core::app_config::config_path());
  answer = "cancel";
  app->request_close();
  EXPECT_EQ(questions.size(), 1u);
  EXPECT_TRUE(window.exists());
  EXPECT_FALSE(std::filesystem::exists(core::app_config::config_path()));

  answer = "discard";
  app->request_close();
  in().update();
  EXPECT_FALSE(window.exists());
  ASSERT_TRUE(app->recovery->path().has_value());
  EXPECT_TRUE(std::filesystem::exists(*app->recovery->path())) << "the discarded work's last copy";
  ASSERT_TRUE(std::filesystem::exists(core::app_config::config_path()));
  const std::string settings = test_support::read_file(core::app_config::config_path());
  for (const char* key : {"\"window_geometry\"", "\"window_zoomed\"", "\"window_monitor\""}) {
    EXPECT_NE(settings.find(key), std::string::npos) << key;
  }
}

// A save and a close first commit what is being typed, as Tab does: the save writes it, the close
// asks about it; a value refused or held unstored stops both with its reason, the window open.
TEST_F(MainWindow, ASaveOrACloseTakesTheValueBeingTypedFirstAndARefusedOneStopsThem) {
  const auto path = project_fixture::write_school(dir / "plan.pelantro.xlsx");
  app = std::make_unique<App>(window);
  ASSERT_TRUE(app->files->open_path(path, false));
  app->show_entity("teachers", "T1");
  in().update();
  auto* setup = dynamic_cast<ui::views::SchoolSetupView*>(app->view("school_setup"));
  ASSERT_NE(setup, nullptr);
  const auto stored = [&] {
    core::project::Project read;
    read.open(path);
    return *read.data();
  };

  // A name typed in, never left: the save writes it.
  auto* teachers = dynamic_cast<ui::views::CatalogSubview*>(setup->subview("teachers"));
  ASSERT_TRUE(teachers && teachers->screen());
  const tk::Variable& name = teachers->screen()->field_var("name");
  ASSERT_EQ(name.get(), "Ana");
  name.set("Ana Jr");
  ASSERT_TRUE(app->files->save());
  EXPECT_FALSE(app->project.dirty());
  EXPECT_EQ(stored().teachers[0]->name, "Ana Jr");
  // So does the school's name on the school form, and a refused one stops the save.
  app->show_school();
  in().update();
  auto* school = dynamic_cast<ui::views::SchoolView*>(setup->subview("school"));
  ASSERT_NE(school, nullptr);
  school->field("school_name").var.set("Escuela Dos");
  ASSERT_TRUE(app->files->save());
  EXPECT_EQ(stored().config.school_name, "Escuela Dos");
  school->field("school_name").var.set(" ");
  EXPECT_FALSE(app->files->save());
  EXPECT_EQ(app->toast->text(), core::i18n::t("file.typed_refused", {{"reason", school->hint_text("school_name")}}));
  school->reload();

  // A period's name in the open cell editor: the save writes it; the close asks about it.
  app->show_periods();
  in().update();
  auto* day = dynamic_cast<ui::views::SchoolDayView*>(setup->subview("school_day"));
  ASSERT_NE(day, nullptr);
  const auto type = [&](int index, std::string_view column, const std::string& text) {
    ASSERT_TRUE(day->edit(index, column));
    day->editor()->call("delete", {0, "end"});
    day->editor()->call("insert", {0, text});
  };
  type(0, "name", "Assembly");
  ASSERT_TRUE(app->files->save());
  EXPECT_FALSE(day->editor());
  EXPECT_EQ(stored().periods[0]->label, "Assembly");
  type(0, "name", "Registration");
  answer = "cancel";
  app->request_close();
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_NE(questions[0].find(core::i18n::t("file.unsaved_title")), std::string::npos) << questions[0];
  EXPECT_EQ(app->project.data()->periods[0]->label, "Registration");
  ASSERT_TRUE(window.exists());

  // A start that is no time is held unstored: neither the save nor the close goes on.
  type(1, "start", "25:99");
  EXPECT_FALSE(app->files->save());
  ASSERT_TRUE(day->presenter.draft());
  const std::string reason = day->presenter.held_problem();
  ASSERT_FALSE(reason.empty());
  EXPECT_EQ(app->toast->text(), core::i18n::t("file.typed_refused", {{"reason", reason}}));
  app->request_close();
  EXPECT_EQ(questions.size(), 1u);
  ASSERT_TRUE(window.exists());
  EXPECT_TRUE(app->project.is_open());
  EXPECT_EQ(stored().periods[0]->label, "Assembly");
}

TEST_F(MainWindow, ErrorInACallbackShowsOneBoxNamingTheType) {
  app = std::make_unique<App>(window);
  in().set_error_handler(&ui::startup::report_error);
  tk::Widget button = tk::Widget::create(window, "ttk::button");
  button.set_command([] { throw std::invalid_argument("bad value"); });
  button.call("invoke");
  in().update();
  in().set_error_handler(&gui_test::record_error);
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_NE(questions[0].find("std::invalid_argument: bad value"), std::string::npos) << questions[0];
  EXPECT_EQ(questions[0].rfind(std::string(core::app_info::APP_NAME) + "\n", 0), 0u) << questions[0];
  // The window goes on: the next key press is handled.
  ASSERT_TRUE(window.exists());
  press("<Control-Key-2>");
  EXPECT_EQ(app->current_tab(), "school_setup");
  EXPECT_EQ(questions.size(), 1u);
}

TEST_F(MainWindow, AnErrorMeantForTheUserShowsInTheUsersWords) {
  app = std::make_unique<App>(window);
  in().set_error_handler(&ui::startup::report_error);
  const core::Params params{
      {"file", "big.pelantro.xlsx"}, {"size", 48.0}, {"count", std::int64_t{1}}, {"limit", std::int64_t{48}}};
  tk::Widget button = tk::Widget::create(window, "ttk::button");
  button.set_command([params] { throw core::UserError("error.edit_too_large", params); });
  const core::logging::Capture logged;
  button.call("invoke");
  in().update();
  // Handled by telling it: logged as what it is, no error.
  for (const auto& record : logged.records())
    EXPECT_LT(record.level, spdlog::level::warn) << record.logger << ": " << record.message;
  EXPECT_EQ(logged.count("Told the user: error.edit_too_large", "pelantro"), 1);
  in().set_error_handler(&gui_test::record_error);
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_NE(questions[0].find(core::i18n::t("error.edit_too_large", params)), std::string::npos) << questions[0];
  // Under the title of its own, not the program's name.
  EXPECT_EQ(questions[0].rfind(core::i18n::t("error.edit_too_large_title") + "\n", 0), 0u) << questions[0];
  EXPECT_EQ(questions[0].find("UserError"), std::string::npos) << questions[0];
  EXPECT_EQ(questions[0].find(core::i18n::t("error.unexpected", {{"detail", ""}})), std::string::npos) << questions[0];
}

}  // namespace app_test

namespace app_test {

using core::image::Pixel;

TEST_F(MainWindow, ScreenshotWithBasicDemoOpen) {
  window.set_geometry("1366x768+0+0");
  app = std::make_unique<App>(window);
  app->files->open_demo("basic");
  ASSERT_TRUE(app->project.is_open());
  ASSERT_FALSE(app->project.dirty());
  ASSERT_TRUE(window.wait_viewable(std::chrono::seconds(5)));
  gui_test::pump_until([&] { return window.width() == 1366; });
  in().update();

  const auto dir = std::filesystem::path(PELANTRO_BINARY_DIR) / "test-artifacts";
  std::filesystem::create_directories(dir);
  tk::capture_png(window, dir / "main_window.png");
  const core::image::Rgba shot = tk::capture(window);
  const auto at = [&](const tk::Widget& w, int x, int y) {
    return shot.at(w.rootx() - window.rootx() + x, w.rooty() - window.rooty() + y);
  };
  EXPECT_EQ(at(app->header->widget(), 3, 3), (Pixel{13, 13, 13, 255}));
  EXPECT_EQ(at(app->nav->tab_widget("dashboard"), 3, 3), (Pixel{30, 136, 229, 255}));
  const tk::Widget& bar = app->status_bar->widget();
  EXPECT_EQ(at(bar, bar.width() / 2, 4), (Pixel{21, 23, 28, 255}));
  const tk::Widget& dot = app->status_bar->dot();
  EXPECT_EQ(at(dot, dot.width() / 2, dot.height() / 2), (Pixel{34, 197, 94, 255}));
}

}  // namespace app_test

namespace app_test {

namespace file_dialog = ui::widgets::file_dialog;

TEST_F(MainWindow, FileMenuOpensTheWorkbookThePickerAnswers) {
  app = std::make_unique<App>(window);
  const auto saved = dir.path() / "school.xlsx";
  file_dialog::picker = [&](file_dialog::Kind, const file_dialog::Request&) { return saved.string(); };
  app->files->open_demo("basic");
  ASSERT_TRUE(app->files->save_as());
  const auto written = app->project.path().value();  // the name the file actions gave the timetable
  ASSERT_TRUE(std::filesystem::exists(written));
  file_dialog::picker = [&](file_dialog::Kind, const file_dialog::Request&) { return written.string(); };
  ASSERT_TRUE(app->files->close());
  ASSERT_FALSE(app->project.is_open());

  app->show_file_menu();
  app->file_menu().unpost();
  if (auto grab = in().grab_current()) in().call({"grab", "release", grab->path()});
  EXPECT_EQ(app->file_menu().entrycget(1, "-state").str(), "normal");  // the recent list has the workbook
  EXPECT_EQ(app->recent_menu().entry_count(), 1);
  app->file_menu().invoke(0);
  in().update();
  file_dialog::picker = nullptr;
  ASSERT_TRUE(app->project.is_open());
  EXPECT_EQ(app->project.path(), written);
  EXPECT_NE(window.title().find(written.filename().string()), std::string::npos) << window.title();
  for (const auto& [id, screen] : app->views) EXPECT_TRUE(app->nav->is_enabled(id)) << id;
}

TEST_F(MainWindow, CloseDuringARunWaitsForTheRunToEnd) {
  app = std::make_unique<App>(window);
  app->files->open_demo("large");
  ASSERT_TRUE(app->project.is_open());
  ASSERT_TRUE(app->run_solver());
  answer = "discard";
  app->request_close();
  EXPECT_TRUE(window.exists());  // the run is asked to stop first
  ASSERT_TRUE(gui_test::pump_until([&] { return !window.exists(); }, std::chrono::seconds(30)));
  EXPECT_FALSE(app->project.solving());
  EXPECT_FALSE(app->solver->running());
}

}  // namespace app_test

namespace app_test {

TEST_F(MainWindow, ShortcutsDoNothingUnderAnOpenQuestion) {
  app = std::make_unique<App>(window);
  app->files->open_demo("basic");
  app->project.set_seed_locked(!app->project.meta()->seed_locked);
  int asked = 0;
  ui::widgets::file_dialog::picker = [&](ui::widgets::file_dialog::Kind, const ui::widgets::file_dialog::Request&) {
    ++asked;
    return std::string();
  };
  tk::Toplevel question = tk::Toplevel::create(window);
  ASSERT_TRUE(question.wait_viewable(std::chrono::seconds(5)));
  in().call({"grab", "set", question.path()});
  press("<Control-s>");
  press("<Control-Key-2>");
  EXPECT_EQ(asked, 0);
  EXPECT_EQ(app->current_tab(), "dashboard");
  in().call({"grab", "release", question.path()});
  question.destroy();
  press("<Control-s>");  // a demo is saved under a new name: the save dialog is asked
  EXPECT_EQ(asked, 1);
  ui::widgets::file_dialog::picker = nullptr;
}

}  // namespace app_test

namespace app_test {

TEST_F(MainWindow, ErrorBoxShowsWhileTheRootIsHidden) {
  ASSERT_FALSE(tk::Widget(in(), ".").viewable());  // the test program's root stays withdrawn
  ui::widgets::message::responder = nullptr;
  bool box_shown = false;
  tk::Timer closer = in().after(300, [&] {
    if (auto grab = in().grab_current()) {
      box_shown = grab->toplevel().viewable();
      tk::Toplevel(grab->toplevel()).destroy();
    }
  });
  ui::startup::report_error(std::make_exception_ptr(std::runtime_error("early failure")));
  EXPECT_TRUE(box_shown);
}

}  // namespace app_test

namespace app_test {

namespace pk = core::exporter::packages;

TEST_F(MainWindow, ClosingCancelsARunningExportAndWaitsForIt) {
  const auto old_print = dir.path() / "data" / "print" / "Pelantro_old_20200101_000000.pdf";
  std::filesystem::create_directories(old_print.parent_path());
  test_support::write_file(old_print, "%PDF");
  app = std::make_unique<App>(window);
  EXPECT_FALSE(std::filesystem::exists(old_print));  // the print files of earlier runs are gone
  ASSERT_NE(app->exporter, nullptr);
  EXPECT_EQ(app->exporter->blocked_reason(), core::i18n::t("app.needs_file"));

  app->files->open_demo("basic");
  // Files are named after the demo's translated name, never its working copy.
  EXPECT_EQ(app->exporter->folder().filename(), pk::sanitize(core::i18n::t("demos.basic.name")));
  ASSERT_TRUE(app->files->close());
  project_fixture::Variant variant;
  variant.grid = {{"L1#1", "mon", "P1", "R1"}, {"L1#2", "tue", "P1", "R1"}, {"L2#1", "mon", "P2", "R1"}};
  const auto solved = project_fixture::write_school(dir.path() / "solved.xlsx", variant);
  ASSERT_TRUE(app->files->open_path(solved));
  ASSERT_TRUE(app->project.has_timetable());

  auto cancelled = std::make_shared<std::atomic<bool>>(false);
  app->exporter->runner = [cancelled](const std::vector<pk::ExportFile>& files, const pk::ExportOptions&,
                                      const pk::Emit& emit, const std::atomic<bool>* cancel) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!cancel->load() && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    cancelled->store(cancel->load());
    emit({.kind = std::string(pk::CANCELLED), .total = static_cast<std::int64_t>(files.size())});
    return std::vector<std::filesystem::path>{};
  };
  pk::ExportOptions options{.folder = dir.path() / "out"};
  ASSERT_TRUE(app->exporter->start(options, true));
  ASSERT_TRUE(app->exporter->running());

  answer = "discard";
  const auto begun = std::chrono::steady_clock::now();
  app->request_close();
  EXPECT_LT(std::chrono::steady_clock::now() - begun, std::chrono::seconds(5));
  EXPECT_FALSE(window.exists());
  EXPECT_TRUE(cancelled->load());  // the run saw the cancel before the window went
}

namespace file_gate = ui::file_gate;
using ui::widgets::Segmented;

// A screen with one control of each kind the gate meets: a read-only combobox, a disabled and an
// enabled button, a segmented control with one value disabled, a log console and a frame that
// works without a file.
struct GatedScreen : ui::app::Screen {
  explicit GatedScreen(const tk::Widget& content) : page(tk::Widget::create(content, "frame")) {
    combo = tk::Widget::create(page, "ttk::combobox", {{"-state", "readonly"}});
    off_button = tk::Widget::create(page, "ttk::button", {{"-state", "disabled"}});
    on_button = tk::Widget::create(page, "ttk::button");
    segmented = tk::make<Segmented>(page, ui::widgets::ChoiceOptions{{"a", "A"}, {"b", "B"}});
    segmented->set_enabled("b", false);
    console = tk::make<ui::widgets::LogConsole>(page, "dashboard.log.title");
    free_frame = tk::Widget::create(page, "frame");
    file_gate::set_needs_file(free_frame, false);
    free_button = tk::Widget::create(free_frame, "ttk::button");
    for (const auto* w : {&combo, &off_button, &on_button, &free_frame, &free_button}) w->pack();
    segmented->widget().pack();
    console->widget().pack();
  }
  const tk::Widget& frame() const override { return page; }
  void retranslate() override { ++retranslated; }

  // The states of the console's buttons.
  std::vector<std::string> console_states() const {
    std::vector<std::string> out;
    for (const auto& w : gui_test::descendants(console->widget(), "TButton")) out.push_back(w.cget_str("-state"));
    return out;
  }

  tk::Widget page, combo, off_button, on_button, free_frame, free_button;
  std::shared_ptr<Segmented> segmented;
  std::shared_ptr<ui::widgets::LogConsole> console;
  int retranslated = 0;
};

TEST_F(MainWindow, GateLocksScreensWithoutAFileAndRestoresEveryControlWhenOneOpens) {
  GatedScreen* setup = nullptr;
  GatedScreen* exporter = nullptr;
  std::map<std::string, ui::app::ScreenFactory, std::less<>> screens;
  for (auto [tab, slot] : {std::pair{"school_setup", &setup}, std::pair{"export", &exporter}}) {
    GatedScreen** target = slot;
    screens[tab] = [target](const tk::Widget& content, ui::views::ScreenHost&, std::string_view, std::string_view) {
      auto screen = std::make_unique<GatedScreen>(content);
      *target = screen.get();
      return std::unique_ptr<ui::app::Screen>(std::move(screen));
    };
  }
  app = std::make_unique<App>(window, nullptr, screens);
  ASSERT_TRUE(setup && exporter);
  const auto console_before = setup->console_states();
  ASSERT_FALSE(console_before.empty());

  // No file: the setup screen is reachable but locked, with the reason on its controls.
  app->select_tab("school_setup");
  EXPECT_EQ(app->current_tab(), "school_setup");
  for (const auto* w : {&setup->combo, &setup->on_button, &setup->off_button})
    EXPECT_EQ(w->cget_str("-state"), "disabled") << w->path();
  EXPECT_EQ(setup->segmented->disabled_values(), (std::set<std::string>{"a", "b"}));
  EXPECT_EQ(file_gate::reason(setup->on_button), core::i18n::t("app.needs_file"));
  EXPECT_EQ(setup->free_button.cget_str("-state"), "normal");
  EXPECT_EQ(setup->console_states(), console_before);

  // A language change while locked: the reasons take the new language.
  const std::string english = core::i18n::t("app.needs_file");
  app->set_language("es");
  EXPECT_EQ(file_gate::reason(setup->on_button), core::i18n::t("app.needs_file"));
  EXPECT_NE(file_gate::reason(setup->on_button), english);
  app->set_language("en");

  // The basic demo has a schedule but no block placed: every screen gets its own states back,
  // and the export screen is locked for want of a timetable while its tab stays enabled.
  app->files->open_demo("basic");
  ASSERT_TRUE(app->project.is_open());
  ASSERT_FALSE(app->project.has_timetable());
  EXPECT_EQ(app->current_tab(), "school_setup");
  EXPECT_EQ(setup->combo.cget_str("-state"), "readonly");
  EXPECT_EQ(setup->off_button.cget_str("-state"), "disabled");
  EXPECT_EQ(setup->on_button.cget_str("-state"), "normal");
  EXPECT_EQ(setup->segmented->disabled_values(), (std::set<std::string>{"b"}));
  EXPECT_EQ(file_gate::reason(setup->on_button), "");
  EXPECT_TRUE(app->nav->is_enabled("export"));
  EXPECT_TRUE(app->export_locked());
  EXPECT_EQ(exporter->on_button.cget_str("-state"), "disabled");
  EXPECT_EQ(file_gate::reason(exporter->on_button), core::i18n::t("app.needs_timetable"));

  // A run going lifts the export lock; behind another tab the screen retranslates once, on a
  // later turn of the loop. Its end locks it again.
  const int before = exporter->retranslated;
  app->project.begin_solve();
  EXPECT_FALSE(app->export_locked());
  EXPECT_EQ(exporter->on_button.cget_str("-state"), "normal");
  EXPECT_EQ(exporter->retranslated, before);
  ASSERT_TRUE(gui_test::pump_until([&] { return exporter->retranslated == before + 1; }, std::chrono::seconds(5)));
  app->project.end_solve();
  EXPECT_TRUE(app->export_locked());
  EXPECT_EQ(exporter->on_button.cget_str("-state"), "disabled");
  EXPECT_EQ(exporter->retranslated, before + 1);
  // Shown before that turn, the screen retranslates as it shows, and only then.
  app->project.begin_solve();
  app->select_tab("export");
  EXPECT_EQ(exporter->retranslated, before + 2);
  in().update();
  EXPECT_EQ(exporter->retranslated, before + 2);
  app->project.end_solve();
  app->select_tab("school_setup");

  // Closing the file locks every gated screen again and returns to the dashboard.
  ASSERT_TRUE(app->files->close());
  EXPECT_EQ(app->current_tab(), "dashboard");
  EXPECT_EQ(setup->on_button.cget_str("-state"), "disabled");
  EXPECT_EQ(file_gate::reason(exporter->on_button), core::i18n::t("app.needs_file"));
  EXPECT_EQ(setup->free_button.cget_str("-state"), "normal");
}

}  // namespace app_test

namespace app_test {

TEST_F(MainWindow, TheExportTabShowsTimetablesItIsAskedFor) {
  app = std::make_unique<App>(window);
  auto* view = ui::views::export_view_of(app->view("export"));
  ASSERT_NE(view, nullptr);
  project_fixture::Variant variant;
  variant.grid = {{"L1#1", "mon", "P1", "R1"}, {"L1#2", "tue", "P1", "R1"}, {"L2#1", "mon", "P2", "R1"}};
  ASSERT_TRUE(app->files->open_path(project_fixture::write_school(dir.path() / "solved.xlsx", variant)));
  EXPECT_TRUE(view->model().stale);  // another tab is shown: the tab reloads when raised
  EXPECT_EQ(view->folder_var.get(), app->exporter->folder().string());

  EXPECT_FALSE(app->show_export("teacher", "R1"));  // a room's id is no teacher
  EXPECT_EQ(app->current_tab(), "export");
  EXPECT_FALSE(view->model().stale);
  EXPECT_EQ(view->generate_button.cget_str("-state"), "normal");
  EXPECT_TRUE(app->show_export("teacher", "T2"));
  EXPECT_EQ(view->kind_choice->value(), "teacher");
  EXPECT_EQ(view->entity_choice->value(), "T2");

  app->set_language("es");
  EXPECT_EQ(view->generate_button.cget_str("-text"), core::i18n::t("export_view.export_all"));
  EXPECT_EQ(core::i18n::t("export_view.export_all"), "Exportar todo");
  app->set_language("en");
}

TEST_F(MainWindow, FileMenuStatesFollowTheProjectAndTheRunAndRecentLabelsShowWhole) {
  // Two recent workbooks in the test's folder, wherever that is: one of a long name and one as
  // short as the folder allows, each shown whole where the screen has room for it beside the menu
  // and cut where it has not (every road of the cut is the logic's test).
  const std::string base = std::filesystem::canonical(dir.path()).string() + "/";
  const std::string shorter = base + "a.xlsx";
  const std::string longer = base + std::string(70, 'b') + ".xlsx";
  test_support::write_file(shorter, "x");
  test_support::write_file(longer, "x");
  core::recent_files::add(shorter);
  core::recent_files::add(longer);

  app = std::make_unique<App>(window);
  // The states of open, recent, new, demo, save, save as and close ("N" normal, "D" disabled).
  const auto states = [&] {
    app->show_file_menu();
    app->file_menu().unpost();
    if (auto grab = in().grab_current()) in().call({"grab", "release", grab->path()});
    in().update();
    std::string out;
    for (int index : {0, 1, 3, 4, 6, 7, 8}) out += app->file_menu().entrycget(index, "-state").str() == "normal" ? 'N' : 'D';
    return out;
  };
  EXPECT_EQ(states(), "NNNNDDD");
  EXPECT_EQ(states(), "NNNNDDD");  // opened twice: each workbook still listed once
  ASSERT_EQ(app->recent_menu().entry_count(), 2);
  // Whole where the room beside the menu takes the path, else the end of its folder after an
  // ellipsis and the name whole, in the room: which of them depends on how long the folder is.
  const int room = app->recent_room(app->header->file_chip->widget());
  const std::string menu_font = app->recent_menu().cget_str("-font");
  const ui::tk::Font font = ui::tk::Font::named(in(), menu_font.empty() ? std::string("TkMenuFont") : menu_font);
  const std::string ellipsis = core::i18n::t("format.ellipsis");
  for (const auto& [index, path] : {std::pair{0, longer}, std::pair{1, shorter}}) {
    const std::string label = app->recent_menu().entrycget(index, "-label").str();
    if (font.measure(path) <= room) {
      EXPECT_EQ(label, path);
      continue;
    }
    const std::string name = std::filesystem::path(path).filename().string();
    ASSERT_LT(font.measure(name), room) << "the name alone has room in any test folder";
    EXPECT_TRUE(label.starts_with(ellipsis) && label.ends_with("/" + name)) << label;
    EXPECT_TRUE(path.ends_with(label.substr(ellipsis.size()))) << label;
    EXPECT_LE(font.measure(label), room) << label;
  }
  const struct {
    int index;
    const char* key;
    const char* accelerator;
  } labels[] = {{0, "file.menu.open", "Ctrl+O"}, {1, "file.menu.recent", ""},  {3, "file.menu.new", ""},
                {4, "file.menu.demo", ""},       {6, "file.menu.save", "Ctrl+S"}, {7, "file.save_as", ""},
                {8, "file.menu.close", ""}};
  for (const auto& l : labels) {
    EXPECT_EQ(app->file_menu().entrycget(l.index, "-label").str(), core::i18n::t(l.key)) << l.key;
    if (l.index != 1) {
      EXPECT_EQ(app->file_menu().entrycget(l.index, "-accelerator").str(), l.accelerator) << l.key;
    }
  }

  app->files->open_demo("basic");
  ASSERT_TRUE(app->project.is_open());
  EXPECT_EQ(states(), "NNNNNNN");
  app->project.begin_solve();
  EXPECT_EQ(states(), "DDDDDDD");
  app->project.end_solve();
  ASSERT_TRUE(app->files->close());
  app->project.begin_solve();  // a run counts also without an open project
  EXPECT_EQ(states(), "DDDDDDD");
  app->project.end_solve();
}

}  // namespace app_test

namespace app_test {

TEST_F(MainWindow, AProjectGivenOpenIsUsedAsItIsWithEveryTabEnabled) {
  core::project::Project project;
  project.open_demo("basic", "en");
  app = std::make_unique<App>(window, &project);
  EXPECT_EQ(&app->project, &project);
  EXPECT_EQ(app->current_tab(), "dashboard");
  for (const auto& [id, screen] : app->views) EXPECT_TRUE(app->nav->is_enabled(id)) << id;
  EXPECT_TRUE(app->export_locked()) << "a schedule without a placed block";
  EXPECT_EQ(app->solver_blocked_reason(), "");
  app.reset();  // the window lets go of the project before it goes
}

// A new timetable has nothing to place: no screen calls it ready, no count of none is ticked green,
// and the screens name the first thing to enter, in either language.
TEST_F(MainWindow, ANewEmptyTimetableSaysWhatToEnterFirstAndNeverReadsAsReady) {
  app = std::make_unique<App>(window);
  ASSERT_TRUE(window.wait_viewable(std::chrono::seconds(5)));
  app->project.new_timetable(dir.path() / "Nueva.pelantro.xlsx", "en", "Escuela Norte");
  ASSERT_TRUE(app->project.is_open());
  in().update();

  for (const char* language : {"en", "es"}) {
    app->set_language(language);
    const std::string first = core::i18n::t("timetable.empty.periods");
    ASSERT_EQ(ui::views::timetable_state::first_to_enter(app->project), first) << language;
    const std::string ready_word = core::i18n::t("audit_view.clean_text");

    // The dashboard: the review is not done, and says what to enter; the run is held back by it.
    app->select_tab("dashboard");
    in().update();
    auto* dashboard = ui::views::dashboard_view_of(app->view("dashboard"));
    ASSERT_NE(dashboard, nullptr);
    ui::widgets::StepCard& review = dashboard->action_card("review");
    EXPECT_NE(review.state(), "done") << language;
    // In a few words on the card, whole in its tip.
    EXPECT_EQ(ui::widgets::elided::full_text(review.subtitle_label), ui::views::timetable_state::first_to_enter_short(app->project))
        << language;
    EXPECT_NE(review.tooltip_text().find(first), std::string::npos) << language;
    EXPECT_EQ(app->solver_blocked_reason(), first) << language;
    for (const auto& [text, ticked] : check_ticks()) EXPECT_FALSE(ticked) << language << ": " << text;
    EXPECT_EQ(check_ticks().size(), 3u) << language;

    // The import check: no all-clear and no Generate button, but what to enter first.
    app->show_import_audit();
    in().update();
    const auto texts = shown_texts(app->view("school_setup")->frame());
    EXPECT_NE(std::find(texts.begin(), texts.end(), first), texts.end()) << language;
    for (const std::string& text : texts) {
      EXPECT_NE(text, ready_word) << language;
      EXPECT_NE(text, core::i18n::t("audit_view.clean_generate")) << language;
    }

    // The school day's own checks: no teaching period is nothing to tick.
    app->show_periods();
    in().update();
    const auto day_checks = check_ticks();
    ASSERT_FALSE(day_checks.empty()) << language;
    for (const auto& [text, ticked] : day_checks) EXPECT_FALSE(ticked) << language << ": " << text;
  }
}

// Nothing on screen calls a new, empty timetable ready or healthy, and no count of none gets a
// tick: the dashboard, the status bar over every screen the guide opens, and every step of both
// guide modes, in English and Spanish.
TEST_F(MainWindow, ANewEmptyTimetableIsNeitherReadyNorHealthyOnAnyScreenOrGuideStep) {
  app = std::make_unique<App>(window);
  ASSERT_TRUE(window.wait_viewable(std::chrono::seconds(5)));
  app->project.new_timetable(dir.path() / "Vacia.pelantro.xlsx", "es", "Escuela Norte");
  ASSERT_TRUE(app->project.is_open());
  in().update();
  // A count of none among a text's figures: "0 sections", "… 0 of 0 …".
  const auto zero_count = [](const std::string& text) {
    for (std::size_t at = text.find('0'); at != std::string::npos; at = text.find('0', at + 1)) {
      const bool starts = at == 0 || !std::isdigit(static_cast<unsigned char>(text[at - 1]));
      const bool ends = at + 1 == text.size() || !std::isdigit(static_cast<unsigned char>(text[at + 1]));
      if (starts && ends) return true;
    }
    return false;
  };
  for (const char* language : {"en", "es"}) {
    app->set_language(language);
    in().update();
    // The words that an empty school never earns, in this language.
    const std::vector<std::string> never = {
        core::text::casefold(core::i18n::t("dashboard.steps.reviewed_health", {{"health", 100}})),
        core::text::casefold(core::i18n::t("format.percent", {{"value", 100}})),
        core::text::casefold(core::i18n::t("audit_view.clean_text")),
        std::string(language) == "en" ? "ready" : "listo",
        std::string(language) == "en" ? "healthy" : "saludable"};
    // Whether the text holds one of them as whole words.
    const auto says = [&never](const std::string& text) {
      const std::string folded = core::text::casefold(text);
      const auto letter = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || (c & 0x80) != 0; };
      for (const std::string& word : never)
        for (std::size_t at = folded.find(word); at != std::string::npos; at = folded.find(word, at + 1)) {
          const std::size_t after = at + word.size();
          if ((at == 0 || !letter(folded[at - 1])) && (after == folded.size() || !letter(folded[after]))) return true;
        }
      return false;
    };
    const auto look_at = [&](const std::string& where, const std::vector<std::string>& texts) {
      for (const std::string& text : texts) EXPECT_FALSE(says(text)) << language << ", " << where << ": " << text;
      for (const auto& [text, ticked] : check_ticks())
        EXPECT_FALSE(ticked && zero_count(text)) << language << ", " << where << ", status bar: " << text;
      for (const std::string& text : shown_texts(app->status_bar->widget()))
        EXPECT_FALSE(says(text)) << language << ", " << where << ", status bar: " << text;
    };

    app->select_tab("dashboard");
    in().update();
    auto* dashboard = ui::views::dashboard_view_of(app->view("dashboard"));
    ASSERT_NE(dashboard, nullptr);
    EXPECT_EQ(dashboard->action_card("review").title_label.cget_str("-text"), core::i18n::t("dashboard.steps.review"))
        << language;
    look_at("dashboard", shown_texts(app->view("dashboard")->frame()));
    app->show_import_audit();
    in().update();
    look_at("import check", shown_texts(app->view("school_setup")->frame()));

    // Every step of both modes, as the strip shows it on the screen it opens.
    auto& guide = app->guide->controller();
    for (const auto mode : core::guide::MODES) {
      guide.start(mode);
      in().update();
      ASSERT_TRUE(guide.record()) << mode;
      const auto steps = guide.record()->steps();
      for (const auto step : steps) {
        guide.jump(step);
        in().update();
        const auto* strip = app->guide->strip();
        ASSERT_TRUE(strip && strip->view()) << step;
        const auto& v = *strip->view();
        std::vector<std::string> texts{v.name, v.text, v.short_text, v.missing, v.note};
        for (const std::string& text : shown_texts(strip->widget())) texts.push_back(text);
        look_at(std::string(mode) + " step " + std::string(step), texts);
      }
      guide.exit();
      in().update();
    }
  }
}

}  // namespace app_test

namespace app_test {

// The values of the drop-downs, spinboxes and sliders under `w` that show on screen (the widget at
// their middle is themselves: not a screen stacked under the one shown), by path.
std::map<std::string, std::string> control_values(const tk::Widget& w) {
  std::map<std::string, std::string> out;
  for (const char* cls : {"TCombobox", "TSpinbox", "TScale"})
    for (const tk::Widget& control : gui_test::descendants(w, cls)) {
      if (!control.viewable()) continue;
      const auto under = w.interp().containing(control.rootx() + control.width() / 2,
                                               control.rooty() + control.height() / 2);
      if (under == control) out[control.path()] = control.call("get").str();
    }
  return out;
}

// The advanced demo, with the teacher of its first 25 single classes left to the program
// ("*"), so that the assign-teachers dialog has more rows than it shows.
std::filesystem::path advanced_with_open_teachers(const std::filesystem::path& path) {
  core::demos::write(core::demos::ADVANCED, "en", path);
  const auto edited = test_support::run_python(R"(
import sys, openpyxl
path, sheet, teacher_col, split_col = sys.argv[1:5]
book = openpyxl.load_workbook(path)
ws = book[sheet]
head = [c.value for c in ws[1]]
left = 25
for row in ws.iter_rows(min_row=2):
    if left and row[head.index(teacher_col)].value and row[head.index(split_col)].value != "Yes":
        row[head.index(teacher_col)].value = "*"
        left -= 1
book.save(path)
)",
                                               {path.string(), core::i18n::t("excel.sheets.lessons"),
                                                core::i18n::t("excel.columns.lessons.teacher_id"),
                                                core::i18n::t("excel.columns.lessons.is_split")});
  EXPECT_EQ(edited.status, 0) << edited.err;
  return path;
}

TEST_F(MainWindow, TheWheelOverAClosedControlNeverChangesItsValue) {
  core::i18n::set_language("en");
  window.set_geometry("1600x1000+0+0");
  app = std::make_unique<App>(window);
  ASSERT_TRUE(window.wait_viewable(std::chrono::seconds(5)));
  ASSERT_TRUE(app->files->open_path(advanced_with_open_teachers(dir.path() / "advanced.xlsx"), false));
  in().update();
  const std::size_t batches = app->project.batches().size();
  const bool dirty = app->project.dirty();
  // Notches down and up over the middle of each widget, none of them clicked first.
  const auto turn_over = [&](const std::vector<tk::Widget>& widgets) {
    for (const tk::Widget& w : widgets) {
      const int x = w.rootx() + w.width() / 2, y = w.rooty() + w.height() / 2;
      ASSERT_EQ(in().containing(x, y), w) << w.path() << " is not under the pointer";
      for (const char* notch : {"<Button-5>", "<Button-5>", "<Button-4>", "<Button-4>", "<Button-5>"}) {
        w.event_generate(notch, {.x = w.width() / 2, .y = w.height() / 2, .x_root = x, .y_root = y});
        in().update();
      }
    }
  };
  const auto paths = [&](const std::map<std::string, std::string>& controls) {
    std::vector<tk::Widget> out;
    for (const auto& [path, value] : controls) out.emplace_back(in(), path);
    return out;
  };
  auto* setup = dynamic_cast<ui::views::SchoolSetupView*>(app->view("school_setup"));
  ASSERT_NE(setup, nullptr);
  const auto unchanged = [&](const std::string& where) {
    EXPECT_EQ(app->project.batches().size(), batches) << where;
    EXPECT_EQ(app->project.dirty(), dirty) << where;
  };

  // The school form and the rules screen: every drop-down, spinbox and slider on screen.
  const struct {
    const char* tab;
    const char* subtab;
    std::size_t at_least;
  } screens[] = {{"school_setup", "school", 5}, {"constraints", "", 3}};
  for (const auto& screen : screens) {
    app->select_tab(screen.tab);
    if (*screen.subtab) setup->select_subtab(screen.subtab);
    in().update();
    const auto before = control_values(window);
    EXPECT_GE(before.size(), screen.at_least) << screen.tab;
    turn_over(paths(before));
    EXPECT_EQ(control_values(window), before) << screen.tab;
    unchanged(screen.tab);
  }

  // The class panel of a class of the first section: its pick lists and its form switch, beside
  // the grades screen's own controls.
  auto* subview = dynamic_cast<ui::views::CatalogSubview*>(setup->subview("grades_classes"));
  ASSERT_NE(subview, nullptr);
  auto grades = std::dynamic_pointer_cast<ui::views::GradesClassesView>(subview->screen());
  ASSERT_NE(grades, nullptr);
  const std::string section = app->project.data()->sections.front()->id;
  const auto items = core::class_plan::of_grade(*app->project.data(), section);
  ASSERT_FALSE(items.empty());
  ASSERT_TRUE(app->show_class(section, items.front().key()));
  in().update();
  ui::views::ClassPanel* owner = grades->panel();
  ASSERT_NE(owner, nullptr);
  ui::views::ClassDetail* panel = &owner->detail();
  const auto picks = [&] { return std::pair{panel->other().get(), panel->room().get()}; };
  const auto picked = picks();
  const auto before = control_values(window);
  std::vector<tk::Widget> targets = paths(before);
  for (const ui::views::PickList* pick : {&panel->other(), &panel->room()}) targets.push_back(pick->text());
  for (const auto& [value, button] : panel->form().buttons()) targets.push_back(button);
  turn_over(targets);
  EXPECT_EQ(picks(), picked);
  EXPECT_EQ(control_values(window), before);
  unchanged("class panel");

  // The assign-teachers dialog: over a row's drop-down the wheel scrolls the list.
  bool checked = false;
  gui_test::when_shown([&](const tk::Toplevel& d) {
    auto dialog = in().owner<ui::views::assign_teachers::AssignTeachersDialog>(d.path());
    ASSERT_TRUE(dialog);
    in().update();
    ASSERT_TRUE(dialog->bar().widget().ismapped()) << "more rows than the list shows";
    const auto teachers = [&] {
      std::vector<std::optional<std::string>> out;
      for (const auto& [key, choice] : dialog->choices()) out.push_back(choice->value());
      return out;
    };
    const auto before = teachers();
    ASSERT_GE(before.size(), 13u);
    // Down the rows from the top, a notch over each row still in the view.
    std::vector<tk::Widget> rows;
    for (const auto& [key, choice] : dialog->choices()) rows.push_back(choice->widget());
    std::sort(rows.begin(), rows.end(), [](const tk::Widget& a, const tk::Widget& b) { return a.rooty() < b.rooty(); });
    int turned = 0;
    for (const tk::Widget& row : rows) {
      const int x = row.rootx() + row.width() / 2, y = row.rooty() + row.height() / 2;
      if (in().containing(x, y) != row) continue;  // scrolled out of the view
      row.event_generate("<Button-5>", {.x = row.width() / 2, .y = row.height() / 2, .x_root = x, .y_root = y});
      in().update();
      ++turned;
    }
    EXPECT_GE(turned, 12);
    EXPECT_GT(dialog->canvas().yview().first, 0.0);
    EXPECT_EQ(teachers(), before);
    checked = true;
    dialog->destroy();
  });
  EXPECT_FALSE(grades->assign_teachers());
  EXPECT_TRUE(checked);
  EXPECT_EQ(app->project.batches().size(), batches);
}

}  // namespace app_test
