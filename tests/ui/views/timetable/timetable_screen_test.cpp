// The timetable screen in the main window: its empty states as files come and go, routing to a cell
// through a filter, the edit keys, a real solver run on the intermediate demo and a language change.
#include "ui/views/timetable/timetable.hpp"
#include "ui/views/timetable/timetable_view_of.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <map>
#include <set>

#include "core/base/logging.hpp"
#include "core/i18n/i18n.hpp"
#include "core/project/app_config.hpp"
#include "core/solver/history.hpp"
#include "tests/core/project_fixture.hpp"
#include "tests/ui/kit_fixture.hpp"
#include "ui/matrix/shelf.hpp"
#include "ui/shell/app.hpp"
#include "ui/tk/screenshot.hpp"
#include "ui/views/dashboard/dashboard.hpp"
#include "ui/views/dashboard/dashboard_view_of.hpp"
#include "ui/widgets/inputs.hpp"
#include "ui/widgets/log_console.hpp"
#include "ui/widgets/message.hpp"
#include "ui/widgets/segmented.hpp"

namespace timetable_screen_test {

namespace tk = ui::tk;
namespace vm = ui::matrix::view_logic;
using ui::app::App;
using ui::views::TimetableView;

// Each test gets a whole App in a toplevel of its own and drives it through the project, the tabs
// and the screen's accessors. The environment overrides are members, so they are in force before
// SetUp builds the App, and the temporary folder is declared ahead of them because their paths are
// made from it.
class TimetableInWindow : public gui_test::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    gui_test::ensure_look(in());
    core::i18n::reset_for_tests();
    core::logging::set_stderr_enabled(false);
    // Questions are answered at once from the fixture and their titles kept, so no dialog waits
    // for a click and a test can check that nothing was asked. The lambda holds this, so TearDown
    // has to clear it before the fixture goes.
    ui::widgets::message::responder = [this](const std::string& title, const std::string&,
                                             const std::vector<std::string>&) -> std::optional<std::string> {
      questions.push_back(title);
      return answer;
    };
    window = tk::Toplevel::create(in().root());
    window.set_geometry("1400x900+20+20");
    app = std::make_unique<App>(window);
    screen = app->view("matrix");
    timetable = ui::views::timetable_view_of(screen);
    // A fatal failure here makes gtest skip the test body, so the tests use the pointer without
    // checking it again. TearDown still runs.
    ASSERT_NE(timetable, nullptr);
    in().update();
  }
  void TearDown() override {
    // The App was built on the window, so it goes first. The responder outlives both, which means
    // a question raised while they close still gets its answer. The screen and timetable pointers
    // lead nowhere after this line.
    app.reset();
    if (window.exists()) window.destroy();
    ui::widgets::message::responder = nullptr;
    // The language is shared by the whole process, so a test that switched to Spanish would
    // otherwise hand it on to the next one.
    core::i18n::set_language("en");
    core::logging::set_stderr_enabled(true);
    GuiTest::TearDown();
  }

  TimetableView& view() const { return *timetable; }
  static std::string text(const tk::Widget& w) { return w.cget_str("-text"); }
  // The message keys in the order of the log's entries, so front() is the first line written and
  // back() the newest. Keys don't change with the language, unlike the lines shown.
  std::vector<std::string> log_keys() const {
    std::vector<std::string> keys;
    for (const auto& entry : view().log().model().entries()) keys.push_back(entry.key);
    return keys;
  }
  // The toolbar's right-packed widgets from the run button on, as paths.
  std::vector<std::string> toolbar_from_run_button() {
    std::vector<std::string> paths;
    // Tk lists packed widgets in packing order and leaves out unpacked ones. That is how the swap
    // between the hint and the progress widgets becomes visible to the tests.
    for (const tk::Obj& o : in().call({"pack", "slaves", view().toolbar().path()}).to_list()) paths.push_back(o.str());
    const auto run = std::find(paths.begin(), paths.end(), view().run_button().path());
    // With the run button not packed, find gives end() and the result is empty, which matches none
    // of the expected lists.
    return {run, paths.end()};
  }

  test_support::TempDir dir;
  // These three keep the App's data, home and configuration inside the temporary folder, so what a
  // test writes to the settings stays out of the user's own.
  test_support::ScopedEnv data{"PELANTRO_DATA_DIR", (dir.path() / "data").string()};
  test_support::ScopedEnv home{"HOME", (dir.path() / "home").string()};
  test_support::ScopedEnv config{"XDG_CONFIG_HOME", (dir.path() / "home" / ".config").string()};
  tk::Toplevel window;
  std::unique_ptr<App> app;
  // Borrowed from the App, as is the timetable pointer below; neither is deleted here.
  ui::views::Screen* screen = nullptr;
  TimetableView* timetable = nullptr;
  std::vector<std::string> questions;
  // The reply to every question unless a test sets another.
  std::optional<std::string> answer = "cancel";
};

TEST_F(TimetableInWindow, EmptyStatesAndOneGridAsFilesComeAndGo) {
  EXPECT_NE(ui::views::target_of<ui::views::MatrixTarget>(screen), nullptr);
  EXPECT_EQ(text(view().empty_label()), core::i18n::t("matrix.empty_no_file"));
  EXPECT_EQ(view().grid_widget(), nullptr);
  // Handles taken once and asked again after each change of file, so the test also relies on these
  // controls living on rather than being rebuilt.
  std::vector<tk::Widget> fixed{view().history_button(false), view().history_button(true), view().days_button()};
  for (const auto& w : view().zoom_widgets())
    if (w.winfo_class() == "TButton") fixed.push_back(w);
  // instate("!disabled") is true for a usable ttk widget, so false here means greyed out.
  for (const auto& w : fixed) EXPECT_FALSE(w.instate("!disabled")) << w.path();

  // The empty label has one text per reason. This workbook opens with errors, which has to give a
  // different message from having no file at all.
  app->project.open(project_fixture::write_school(dir / "broken.xlsx", {}, true));
  EXPECT_EQ(text(view().empty_label()), core::i18n::t("matrix.empty_errors"));

  app->project.new_timetable(dir / "new.xlsx", "en", "New School");
  // Without a project state the checks below would say nothing about a new timetable, so the test
  // stops here.
  ASSERT_TRUE(app->project.state());
  EXPECT_EQ(text(view().empty_label()), core::i18n::t("matrix.empty_new"));
  EXPECT_EQ(view().grid_widget(), nullptr);
  // The file gate let go of the screen, yet the zoom and days controls stay disabled.
  for (const auto& w : fixed) EXPECT_FALSE(w.instate("!disabled")) << w.path();

  app->project.open(project_fixture::write_school(dir / "school.xlsx", {{"L1#1", "mon", "P1", "R1"}}));
  app->select_tab("matrix");
  in().update();
  // The pointer is kept to compare identity later: opening other files must refill this grid and
  // not create a second one.
  ui::matrix::MatrixGrid* grid = view().grid_widget();
  ASSERT_NE(grid, nullptr);
  EXPECT_TRUE(grid->widget().ismapped());
  // Another project in between makes the return to school.xlsx a real change of file.
  app->files->open_demo("basic");
  ASSERT_TRUE(app->project.is_open());
  app->project.open(dir / "school.xlsx");
  in().update();
  EXPECT_EQ(view().grid_widget(), grid);
  EXPECT_TRUE(grid->widget().ismapped());

  // Closing also leads away from the timetable: the dashboard becomes the current tab, the log is
  // emptied and the first empty message returns.
  app->project.close();
  in().update();
  EXPECT_EQ(app->current_tab(), "dashboard");
  EXPECT_EQ(text(view().empty_label()), core::i18n::t("matrix.empty_no_file"));
  EXPECT_EQ(view().log().entry_count(), 0u);
  for (const auto& w : fixed) EXPECT_FALSE(w.instate("!disabled")) << w.path();
}


// A school opened while another tab shows is drawn on a turn of its own after the opening, or at
// the timetable's showing when that comes first.
TEST_F(TimetableInWindow, ASchoolOpenedBehindAnotherTabIsDrawnOnALaterTurnOrAtTheShowing) {
  const auto one = project_fixture::write_school(dir / "one.xlsx", {{"L1#1", "mon", "P1", "R1"}});
  app->project.open(one);
  // No event has been processed since open(), so a grid found here could only have been drawn
  // inside that call.
  EXPECT_EQ(view().grid_widget(), nullptr) << "drawn in the opening's own turn, behind the dashboard";
  EXPECT_TRUE(view().presenter().stale());
  // Waiting runs the event loop, which gives the postponed drawing its turn. The tab is not
  // switched, so the showing can't be what draws the grid.
  ASSERT_TRUE(in().wait_until([&] { return view().grid_widget() != nullptr; }, std::chrono::seconds(5)));
  EXPECT_FALSE(view().presenter().stale());
  EXPECT_EQ(log_keys().front(), "activity.file_loaded") << "the log is written at the opening";

  const auto two = project_fixture::write_school(dir / "two.xlsx", {{"L1#1", "tue", "P1", "R1"}});
  // This time no event is processed between opening and selecting the tab. The stale flag can
  // therefore only be cleared by the showing itself.
  app->project.open(two);
  EXPECT_TRUE(view().presenter().stale());
  app->select_tab("matrix");
  EXPECT_FALSE(view().presenter().stale()) << "drawn at the showing";
  in().update();
  const auto& shown = view().presenter().model();
  // Each school places a single lesson, on Monday in the first and on Tuesday in the second. One
  // badge on "tue" thus proves that the grid was refilled and that nothing of the first school
  // stayed behind.
  ASSERT_EQ(shown.badges.size(), 1u);
  EXPECT_EQ(shown.badges.begin()->first.day, "tue") << "the grid shows the school opened last";
}
TEST_F(TimetableInWindow, RoutingToAHiddenTeacherDropsOnlyThatFilter) {
  app->project.open(project_fixture::write_school(dir / "school.xlsx", {{"L1#1", "mon", "P1", "R1"}}));
  auto& presenter = view().presenter();
  // An empty set is a filter that hides every row, while an unset value means no filter. The grade
  // filter is there to show that routing leaves the other views' filters alone.
  presenter.set_visible_keys(std::set<std::string>{}, vm::BY_GRADE);
  // Only T2 stays visible, so T1, the row routed to below, starts out hidden.
  presenter.set_visible_keys(std::set<std::string>{"T2"}, vm::BY_TEACHER);

  app->show_in_matrix(std::string(vm::BY_TEACHER), "T1", "mon", "P1");
  EXPECT_EQ(app->current_tab(), "matrix");
  EXPECT_EQ(view().current_view(), vm::BY_TEACHER);
  EXPECT_EQ(view().view_switch().value(), std::optional<std::string>(std::string(vm::BY_TEACHER)));
  // Unset again, not widened to hold T1 as well; that is why both teacher rows are back in the
  // model below.
  EXPECT_FALSE(presenter.visible_keys(vm::BY_TEACHER));
  EXPECT_EQ(presenter.visible_keys(vm::BY_GRADE), vm::Visible(std::set<std::string>{}));
  ui::matrix::MatrixGrid* grid = view().grid_widget();
  ASSERT_NE(grid, nullptr);
  ASSERT_EQ(grid->model().rows.size(), 2u);
  ASSERT_TRUE(grid->highlighted());
  // The row is looked up by its key, so the check doesn't depend on how the teachers are sorted.
  const auto row = grid->model().first_row("T1");
  ASSERT_TRUE(row);
  EXPECT_EQ(grid->highlighted()->row, *row);
  EXPECT_EQ(grid->highlighted()->day, "mon");
  // The model knows the highlighted cell; this checks that the canvas really has an item drawn for
  // it.
  EXPECT_FALSE(grid->body.find_withtag(tk::Tag("highlight")).empty());

  app->show_matrix_view(std::string(vm::BY_GRADE));
  EXPECT_EQ(view().current_view(), vm::BY_GRADE);
  EXPECT_TRUE(grid->model().rows.empty());  // the grade filter still hides every class
}

TEST_F(TimetableInWindow, EditKeysUndoAndRedoUnlessATextFieldHasTheFocus) {
  app->project.open(project_fixture::write_school(dir / "school.xlsx", {{"L1#1", "mon", "P1", "R1"}}));
  app->select_tab("matrix");
  // An edit carries the state before and after it. Undo goes back to the first, here Monday P1,
  // and redo returns to the second, Tuesday P2.
  auto before = app->project.snapshot("L1#1");
  ASSERT_TRUE(before);
  core::history::Snapshot after{"tue", "P2"};
  // The edit goes straight to the project and not through the screen, yet the undo button has to
  // become usable.
  ASSERT_TRUE(app->project.apply_edit(core::history::Action{"move", {core::history::Change{"L1#1", before, after}}}).applied());
  EXPECT_TRUE(view().history_button(false).instate("!disabled"));

  // A plain entry laid over the screen, there only to hold the keyboard focus.
  tk::Widget field = tk::Widget::create(view().widget(), "ttk::entry");
  field.place({.x = 0, .y = 0});
  in().update();
  // Focus is forced because the test window need not be the active one, and events are processed
  // before it is read back. The two assertions after it make sure the refusal below comes from the
  // text field.
  field.focus_force();
  in().update();
  ASSERT_TRUE(in().focus());
  ASSERT_EQ(in().focus()->path(), field.path());
  // False means that the key was not taken as a timetable command; the lesson stays on Tuesday
  // although there is a move to undo.
  EXPECT_FALSE(app->matrix_key("undo"));
  EXPECT_EQ(app->project.snapshot("L1#1")->day, "tue");
  // The field has to go and the focus move to the screen before the same key can work.
  field.destroy();
  view().widget().focus_force();
  in().update();

  EXPECT_TRUE(app->matrix_key("undo"));
  EXPECT_EQ(app->project.snapshot("L1#1")->day, "mon");
  EXPECT_EQ(log_keys().back(), "manual.log.undo");
  EXPECT_FALSE(view().history_button(false).instate("!disabled"));
  EXPECT_TRUE(view().history_button(true).instate("!disabled"));
  EXPECT_TRUE(app->matrix_key("redo"));
  EXPECT_EQ(app->project.snapshot("L1#1")->day, "tue");
  EXPECT_EQ(log_keys().back(), "manual.log.redo");
  EXPECT_FALSE(app->matrix_key("redo"));  // nothing left to redo
  EXPECT_FALSE(app->matrix_key("pin"));   // nothing selected
  // Pin acts on the selected block, so the same key that was refused a moment ago now succeeds.
  view().select_block("L1#1");
  EXPECT_TRUE(app->matrix_key("pin"));
  EXPECT_TRUE(app->project.snapshot("L1#1")->pinned);
}

TEST_F(TimetableInWindow, ARunOnTheIntermediateDemoEndsOnRunAgainWithItsSummary) {
  // Set before the run is started, so that the run can pick it up.
  core::app_config::update({{"solver_mode", "fast"}});
  app->files->open_demo("intermediate");
  ASSERT_TRUE(app->project.is_open());
  app->select_tab("matrix");
  in().update();
  // The demo must come without a timetable, or neither the notice nor the first label of the run
  // button would be tested.
  ASSERT_EQ(app->project.timetable_status(), core::project::TIMETABLE_NONE);
  EXPECT_TRUE(view().ungenerated_shown());
  EXPECT_EQ(text(view().run_button()), core::i18n::t("matrix.toolbar.run"));
  // The inspector's button is the toolbar's last, packed to the right after the hint.
  const tk::Widget& last = view().inspector_button();
  // The resting layout is kept as a list so that the same one can be demanded again after the run.
  const std::vector<std::string> idle{view().run_button().path(), view().run_hint().path(), last.path()};
  EXPECT_EQ(toolbar_from_run_button(), idle);

  // Invoking the button takes the path of a user's click, and the assertion after it expects the
  // project to be solving as soon as the call returns.
  view().run_button().call("invoke");
  ASSERT_TRUE(app->project.solving());
  EXPECT_EQ(text(view().run_button()), core::i18n::t("solver_ui.stop"));
  EXPECT_FALSE(view().ungenerated_shown());
  // During a run the progress bar and its text take the place of the hint, between the run button
  // and the inspector's.
  EXPECT_EQ(toolbar_from_run_button(),
            (std::vector<std::string>{view().run_button().path(), view().progress().widget().path(),
                                      view().progress_text().path(), last.path()}));
  // Both conditions count: the project must have left its solving state and the solver must have
  // stopped. Waiting for one alone could let the checks below begin too early.
  ASSERT_TRUE(gui_test::pump_until([&] { return !app->project.solving() && !app->solver->running(); },
                                   std::chrono::seconds(120)));
  in().update();

  ASSERT_TRUE(app->project.has_timetable());
  EXPECT_EQ(text(view().run_button()), core::i18n::t("matrix.toolbar.run_again"));
  EXPECT_TRUE(view().run_button().instate("!disabled"));
  EXPECT_FALSE(view().ungenerated_shown());
  EXPECT_EQ(toolbar_from_run_button(), idle);  // the hint is back beside the run button
  EXPECT_TRUE(questions.empty());

  // The run's closing line, its run information, then the summary of the applied timetable,
  // whose conflicts the run itself already listed.
  const auto keys = log_keys();
  // The iterators point into the local copy of the keys, so it has to stay unchanged while they
  // are compared.
  const auto finished = std::find(keys.begin(), keys.end(), "solver.log.finished");
  const auto info = std::find(keys.begin(), keys.end(), "solver.log.run_info");
  auto coverage = std::find(keys.begin(), keys.end(), "log.coverage");
  // The summary may be logged under either key, and either one is accepted.
  if (coverage == keys.end()) coverage = std::find(keys.begin(), keys.end(), "log.coverage_periods");
  ASSERT_NE(finished, keys.end());
  ASSERT_NE(coverage, keys.end());
  EXPECT_LT(finished, info);
  // This also catches missing run information: info would then be end(), which can't come before
  // coverage.
  EXPECT_LT(info, coverage);
  // The search starts at the summary, so only a line after it would fail the test.
  EXPECT_EQ(std::find(coverage, keys.end(), "log.no_conflicts"), keys.end());
  // log_keys() gives one key per entry in the same order, so a position among the keys is also the
  // index of the entry.
  const auto& line = view().log().model().entries()[static_cast<std::size_t>(coverage - keys.begin())];
  EXPECT_EQ(*line.params.find("placed"), core::ParamValue(app->project.placed_blocks()));
  EXPECT_EQ(*line.params.find("total"), core::ParamValue(app->project.total_blocks()));
  ASSERT_NE(view().grid_widget(), nullptr);
  EXPECT_FALSE(view().grid_widget()->model().badges.empty());
}

TEST_F(TimetableInWindow, SpanishReachesTheScreen) {
  app->set_language("es");
  in().update();
  for (const auto& [value, button] : view().view_switch().buttons())
    EXPECT_EQ(text(button), core::i18n::t("matrix.toolbar." + value)) << value;
  // Written out on purpose: comparing with t() alone would also hold if both sides were still in
  // English.
  EXPECT_EQ(text(view().view_switch().button(std::string(vm::BY_TEACHER))), "Por docente");
  EXPECT_EQ(text(view().empty_label()), core::i18n::t("matrix.empty_no_file"));
  EXPECT_EQ(text(view().run_button()), "Generar horario");
}

// Every chip of the grid whose texts reach out of the chip's picture, as "tags: text".
std::vector<std::string> spilled_chips(const tk::Canvas& body) {
  const auto bbox = [&](const tk::Obj& item) {
    // Tk gives an empty box for an item that isn't displayed; the missing numbers then stay zero.
    std::array<long long, 4> box{};
    const auto list = body.call("bbox", {item}).to_list();
    for (std::size_t i = 0; i < 4 && i < list.size(); ++i) box[i] = list[i].to_int();
    return box;
  };
  // A chip and its texts share every tag but the layer's: the cells it covers and its block.
  const auto key = [&](const tk::Obj& item) {
    // The tags are joined in the order Tk lists them, so a chip and its texts match only if they
    // carry the shared ones in the same order. Tk puts "current" on the item under the pointer,
    // which would otherwise set one item apart from the rest of its chip.
    std::string k;
    for (const tk::Obj& tag : body.call("gettags", {item}).to_list())
      if (tag.str() != "badge" && tag.str() != "badge_text" && tag.str() != "current") k += tag.str() + " ";
    return k;
  };
  std::map<std::string, std::array<long long, 4>> chips;
  for (const tk::Obj& item : body.call("find", {"withtag", "badge"}).to_list()) chips[key(item)] = bbox(item);
  std::vector<std::string> out;
  for (const tk::Obj& item : body.call("find", {"withtag", "badge_text"}).to_list()) {
    const auto chip = chips.find(key(item));
    const auto box = bbox(item);
    const std::string text = body.call("itemcget", {item, "-text"}).str();
    // A text that matches no chip is reported too, so a change of tags can't make the check pass
    // by comparing nothing.
    if (chip == chips.end()) {
      out.push_back(key(item) + ": " + text + " (no chip)");
      continue;
    }
    // For a chip from x 10 to 50, a text box from 9 to 51 passes, since 9 + 1 is not below 10 and
    // 51 - 1 is not above 50. A box starting at 8 or ending at 52 is reported.
    const auto& c = chip->second;
    // Tk's text box reaches one pixel past the glyphs on each side.
    if (box[0] + 1 < c[0] || box[1] + 1 < c[1] || box[2] - 1 > c[2] || box[3] - 1 > c[3])
      out.push_back(key(item) + ": " + text);
  }
  return out;
}

// The road of a new user on the large demo, generated once: at both common window sizes and in
// both languages the dashboard and the timetable by teacher keep every text in its place (cut with
// an ellipsis where the room is short, never spilling or cut bare) and every chip's texts, pinned
// ones included, stay inside the chip. The screenshots stay in build/test-artifacts.
TEST_F(TimetableInWindow, TheLargeDemoKeepsItsTextsInPlaceAtBothSizesInBothLanguages) {
  core::app_config::update({{"solver_mode", "fast"}});
  app->files->open_demo("large");
  ASSERT_TRUE(app->project.is_open());
  ASSERT_TRUE(app->run_solver());
  ASSERT_TRUE(gui_test::pump_until([&] { return !app->project.solving() && !app->solver->running(); },
                                   std::chrono::seconds(300)));
  ASSERT_TRUE(app->project.has_timetable());
  app->select_tab("matrix");
  in().update();
  const auto placements = app->project.placements();
  // Pins at most twelve blocks spread over the timetable. With 100 placements the step is 100 / 12
  // + 1 = 9, giving 0, 9 and so on to 99, twelve in all; with 5 the step is 1 and all are pinned.
  // The added one keeps the step from being zero, which would loop for ever.
  for (std::size_t i = 0; i < placements.size(); i += placements.size() / 12 + 1) {
    view().select_block(placements[i]->block_id);
    ASSERT_TRUE(view().toggle_pin());
  }
  // The last pinned block would otherwise stay selected in every picture.
  view().select_block(std::nullopt);
  auto* dashboard = ui::views::dashboard_view_of(app->view("dashboard"));
  ASSERT_NE(dashboard, nullptr);
  // The screens stacked under the one shown.
  const auto hidden = [&](const tk::Widget& w) {
    // The current tab is read at each call, so the same function serves the dashboard and the
    // timetable.
    for (const auto& [id, screen] : app->views)
      if (id != app->current_tab() && screen && screen->frame() == w) return true;
    return false;
  };
  const auto folder = std::filesystem::path(PELANTRO_BINARY_DIR) / "test-artifacts";
  std::filesystem::create_directories(folder);

  for (const auto& [width, height] : {std::pair{1366, 768}, std::pair{1920, 1080}})
    for (const char* language : {"en", "es"}) {
      // Part of the picture names and of the failure trace, such as 1366x768_en, so the four
      // rounds neither overwrite each other's files nor get mixed up in the report.
      const std::string shown = std::to_string(width) + "x" + std::to_string(height) + "_" + language;
      SCOPED_TRACE(shown);
      app->set_language(language);
      window.set_geometry(std::to_string(width) + "x" + std::to_string(height) + "+0+0");
      // A window manager may apply a new size later than it is asked for, so the round waits for
      // the size really reached. Width and height are copied by name into the lambda because they
      // are structured bindings, which C++17 lambdas can't capture directly.
      ASSERT_TRUE(gui_test::pump_until([&, width = width, height = height] {
        return window.width() == width && window.height() == height;
      }));

      app->select_tab("dashboard");
      in().update();
      // Work that the dashboard has put off is carried out now, so that the picture and the text
      // check see its final state.
      dashboard->fit_runner().flush();
      dashboard->activity_runner().flush();
      dashboard->warnings_runner().flush();
      in().update();
      tk::capture_png(window, folder / ("large_dashboard_" + shown + ".png"));
      // Each problem is a failure of its own that doesn't stop the test, so one run lists them for
      // all sizes and languages.
      for (const auto& problem : gui_test::overflowing_texts(window, hidden)) ADD_FAILURE() << "dashboard: " << problem;

      app->select_tab("matrix");
      app->show_matrix_view(std::string(vm::BY_TEACHER));
      in().update();
      ASSERT_NE(view().grid_widget(), nullptr);
      view().grid_widget()->restretch();
      in().update();
      tk::capture_png(window, folder / ("large_by_teacher_" + shown + ".png"));
      for (const auto& problem : gui_test::overflowing_texts(window, hidden)) ADD_FAILURE() << "timetable: " << problem;
      const tk::Canvas& body = view().grid_widget()->body;
      EXPECT_FALSE(body.call("find", {"withtag", "overlay"}).to_list().empty()) << "a pinned chip is shown";
      for (const auto& problem : spilled_chips(body)) ADD_FAILURE() << "chip: " << problem;
    }
  app->set_language("en");
}

// Tab reaches every control that a click reaches, in reading order: the view segments, the filter
// button, undo and redo once there is something to undo, the inspector button and the run button
// at the right edge; then the shelf's class, subject and teacher filters and its search, and the
// activity panel's filter and buttons. Space on a segment chooses its view.
TEST_F(TimetableInWindow, TabGoesThroughTheToolbarAndTheShelfInReadingOrder) {
  app->project.open(project_fixture::write_school(dir / "school.xlsx", {{"L1#1", "mon", "P1", "R1"}}));
  app->select_tab("matrix");
  // Two moves, one undone: undo and redo both enabled.
  for (const core::history::Snapshot& to : {core::history::Snapshot{"tue", "P2"}, core::history::Snapshot{"mon", "P1"}}) {
    // Read anew for each move, since the second one starts where the first ended: Monday P1 to
    // Tuesday P2, then back. The single undo leaves the lesson on Tuesday with one step in each
    // direction.
    const auto from = app->project.snapshot("L1#1");
    ASSERT_TRUE(from);
    ASSERT_TRUE(app->project.apply_edit(core::history::Action{"move", {core::history::Change{"L1#1", from, to}}}).applied());
  }
  ASSERT_TRUE(app->project.undo());
  in().update();
  ASSERT_TRUE(view().history_button(false).instate("!disabled"));
  ASSERT_TRUE(view().history_button(true).instate("!disabled"));
  std::vector<std::string> expected;
  for (const auto& [value, button] : view().view_switch().buttons()) expected.push_back(button.path());
  for (const tk::Widget* w : {&view().filter_button(), &view().history_button(false), &view().history_button(true),
                              &view().inspector_button(), &view().run_button()})
    expected.push_back(w->path());
  const ui::matrix::Shelf& shelf = view().shelf();
  for (const tk::Widget& w : std::initializer_list<tk::Widget>{shelf.grade_filter().widget(), shelf.subject_filter().widget(),
                                                               shelf.teacher_filter().widget(), shelf.search_entry()})
    expected.push_back(w.path());
  // The activity panel's level filter, then its buttons from left to right.
  expected.push_back(view().log().filter().widget().path());
  std::vector<tk::Widget> log_buttons;
  // Buttons that no geometry manager has placed are not on display and are left out. The rest are
  // sorted by screen position, as the order in the widget tree need not be the order seen.
  for (const tk::Widget& b : gui_test::descendants(view().log().widget(), "TButton"))
    if (b.managed()) log_buttons.push_back(b);
  ASSERT_FALSE(log_buttons.empty());
  std::sort(log_buttons.begin(), log_buttons.end(), [](const tk::Widget& a, const tk::Widget& b) { return a.rootx() < b.rootx(); });
  for (const tk::Widget& b : log_buttons) expected.push_back(b.path());

  // The walk from the widget before the first segment, as Tab takes it, to the search field.
  std::vector<std::string> walked;
  // Starting one stop earlier makes the first step arrive at the first segment, which the last
  // check on the walk demands. These Tk procedures only name the neighbour; the focus itself
  // doesn't move.
  std::string at = in().call({"tk_focusPrev", expected.front()}).str();
  // Tab order runs in a circle, so without a limit the walk would never end if the search for the
  // last button failed.
  for (int step = 0; step < 60 && (walked.empty() || walked.back() != expected.back()); ++step) {
    at = in().call({"tk_focusNext", at}).str();
    walked.push_back(at);
  }
  std::vector<std::string> seen;
  // Other stops on the way are allowed and dropped here. Repeats are kept, so equality proves that
  // each expected control is met once and in order.
  for (const std::string& path : walked)
    if (std::find(expected.begin(), expected.end(), path) != expected.end()) seen.push_back(path);
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(walked.front(), expected.front());

  const tk::Widget& by_teacher = view().view_switch().button(std::string(vm::BY_TEACHER));
  // Tk sends generated key events to the widget with the focus, so the segment must have it before
  // the space is sent.
  ASSERT_TRUE(gui_test::focus_for_keys(by_teacher));
  by_teacher.event_generate("<Key-space>");
  in().update();
  EXPECT_EQ(view().current_view(), vm::BY_TEACHER);
}

}  // namespace timetable_screen_test
