// The timetable screen on a real display: empty states, the one grid widget, filters through the
// dialog and its hook, a cell shown through a teacher filter, and a change of language.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "core/base/logging.hpp"
#include "core/i18n/i18n.hpp"
#include "core/project/project.hpp"
#include "core/samples/sample_data.hpp"
#include "core/workbook/excel_io.hpp"
#include "tests/core/project_fixture.hpp"
#include "tests/support/support.hpp"
#include "tests/ui/kit_fixture.hpp"
#include "ui/look/theme.hpp"
#include "ui/views/timetable/entity_filter.hpp"
#include "ui/views/timetable/timetable.hpp"

namespace timetable_test {

using gui_test::KitTest;
namespace tk = ui::tk;
namespace mp = ui::views::timetable_logic;
namespace vm = ui::matrix::view_logic;
namespace ef = ui::views::entity_filter;

// Drives the real timetable screen in a Tk window and checks what its widgets show after a project
// opens or closes, a filter changes, the language changes or the window is resized. The fixture
// builds the view once per test over an empty project and a fake host, which says whether the
// solver may run and counts the runs asked for. Tests change the project, the host or the window,
// let Tk process its events where layout matters, then read widgets and presenter state back.
// Language, stderr logging and the filter responder are global, so the fixture puts them back
// after each test.
struct FakeHost : mp::Delegate {
  // Empty text lets the solver run; anything else disables both run buttons and is shown under the
  // panel's own.
  std::string reason;
  int runs = 0;
  std::string solver_blocked_reason() override { return reason; }
  void run_solver() override { ++runs; }
  void stop_solver() override {}
  bool stopping() override { return false; }
  std::optional<std::string> current_tab() override { return std::string(mp::MATRIX_TAB); }
};

class TimetableViewTest : public KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    // A fatal failure or skip in the base SetUp only leaves that function, so without this check
    // the lines below would go on without a usable window.
    if (HasFatalFailure() || IsSkipped()) return;
    core::logging::set_stderr_enabled(false);
    core::i18n::set_language("en");
    top.set_geometry("1200x800+40+40");
    view = tk::make<ui::views::TimetableView>(top, project, host);
    view->widget().pack({.fill = tk::Fill::Both, .expand = true});
    in().update();
  }
  void TearDown() override {
    // A test's responder may capture its local variables by reference, so it must not outlive the
    // test.
    ef::responder = nullptr;
    core::i18n::set_language("en");
    core::logging::set_stderr_enabled(true);
    KitTest::TearDown();
  }
  std::string text(const tk::Widget& w) const { return w.cget_str("-text"); }

  test_support::TempDir dir;
  core::project::Project project;
  FakeHost host;
  // Declared last, so this reference to the view is released before the host, the project and the
  // temporary directory.
  std::shared_ptr<ui::views::TimetableView> view;
};

// The panel over a grid not yet generated runs the solver only when the toolbar's button would,
// and says why not under its button.
TEST_F(TimetableViewTest, TheUngeneratedPanelsButtonFollowsTheToolbars) {
  project.open(project_fixture::write_school(dir / "none.xlsx"));
  host.reason = "Enter the periods first";
  // Changing the fake's field notifies nobody, so the presenter has to be told to ask for the
  // reason again.
  view->presenter().refresh_run_button();
  in().update();
  ASSERT_TRUE(view->ungenerated_shown());
  EXPECT_FALSE(view->run_button().instate("!disabled"));
  EXPECT_FALSE(view->generate_button().instate("!disabled"));
  EXPECT_TRUE(view->generate_reason().ismapped());
  EXPECT_EQ(text(view->generate_reason()), host.reason);
  // Tk ignores invoke on a disabled button, so the run count must stay at zero.
  view->generate_button().call("invoke");
  EXPECT_EQ(host.runs, 0);

  host.reason.clear();
  view->presenter().refresh_run_button();
  in().update();
  EXPECT_TRUE(view->generate_button().instate("!disabled"));
  EXPECT_FALSE(view->generate_reason().ismapped());
  view->generate_button().call("invoke");
  EXPECT_EQ(host.runs, 1);
}

TEST_F(TimetableViewTest, EmptyStatesAndOneGridWidget) {
  EXPECT_EQ(text(view->empty_label()), core::i18n::t("matrix.empty_no_file"));
  EXPECT_EQ(view->grid_widget(), nullptr);
  EXPECT_FALSE(view->history_button(false).instate("!disabled"));
  EXPECT_FALSE(view->history_button(true).instate("!disabled"));
  EXPECT_FALSE(view->days_button().instate("!disabled"));
  // The zoom controls are not all buttons; only those of class TButton are checked for being
  // disabled.
  for (const auto& w : view->zoom_widgets())
    if (w.winfo_class() == "TButton") {
      EXPECT_FALSE(w.instate("!disabled"));
    }
  EXPECT_EQ(text(view->run_hint()), "");

  project.open(project_fixture::write_school(dir / "broken.xlsx", {}, true));
  EXPECT_EQ(text(view->empty_label()), core::i18n::t("matrix.empty_errors"));

  project.open(project_fixture::write_school(dir / "school.xlsx", {{"L1#1", "mon", "P1", "R1"}}));
  in().update();
  ui::matrix::MatrixGrid* grid = view->grid_widget();
  ASSERT_NE(grid, nullptr);
  EXPECT_TRUE(grid->widget().ismapped());
  EXPECT_FALSE(view->empty_label().ismapped());
  EXPECT_GT(view->log().entry_count(), 0u);
  // Neither form of reload may replace the grid: the pointer taken before must still be the
  // current one.
  view->reload();
  view->reload(false);
  EXPECT_EQ(view->grid_widget(), grid);

  project.close();
  in().update();
  // The old pointer is used after closing, so the grid has to be hidden and kept, not destroyed.
  EXPECT_FALSE(grid->widget().ismapped());
  EXPECT_EQ(view->log().entry_count(), 0u);
  EXPECT_EQ(text(view->empty_label()), core::i18n::t("matrix.empty_no_file"));
}

TEST_F(TimetableViewTest, FiltersThroughTheHookAndTheDialog) {
  project.open(project_fixture::write_school(dir / "school.xlsx", {{"L1#1", "mon", "P1", "R1"}}));
  view->set_view(vm::BY_TEACHER);
  std::vector<ef::Entry> offered;
  // Answers in place of the dialog. An empty set is a real filter that hides everyone, unlike an
  // empty optional in visible_keys, which means no filter at all.
  ef::responder = [&](const std::vector<ef::Entry>& entries) {
    offered = entries;
    return std::optional<std::set<std::string>>(std::set<std::string>{});
  };
  view->open_filter();
  EXPECT_EQ(offered, (std::vector<ef::Entry>{{"T1", "Ana"}, {"T2", "Luis"}}));
  EXPECT_TRUE(view->grid_widget()->model().rows.empty());
  EXPECT_EQ(text(view->filter_button()), core::i18n::tn("matrix.toolbar.some_teachers", 0));

  ef::responder = [](const std::vector<ef::Entry>&) {
    return std::optional<std::set<std::string>>(std::set<std::string>{"T2"});
  };
  view->open_filter();
  // The school has two teachers, so ticking only T2 leaves one row; once the filter is dropped
  // there are two again.
  ASSERT_EQ(view->grid_widget()->model().rows.size(), 1u);
  // Showing a cell of the hidden teacher drops the teacher filter and outlines the cell.
  EXPECT_TRUE(view->show_cell(vm::BY_TEACHER, "T1", "mon", "P1"));
  EXPECT_FALSE(view->presenter().visible_keys(vm::BY_TEACHER));
  EXPECT_EQ(view->grid_widget()->model().rows.size(), 2u);

  // The real dialog: None, then All, then Apply: every id ticked is no filter.
  ef::responder = nullptr;
  view->presenter().set_visible_keys(std::set<std::string>{"T1"});
  // Registered before open_filter, because the checks after that call expect the dialog to have
  // been answered by the time it returns.
  gui_test::when_shown([](const tk::Toplevel& window) {
    auto dialog = window.interp().owner<ef::EntityFilterDialog>(window.path());
    ASSERT_TRUE(dialog);
    ASSERT_EQ(dialog->variables().size(), 2u);
    EXPECT_EQ(dialog->variables()[1].second.get(), "0");  // T2 was hidden
    dialog->set_all(false);
    dialog->set_all(true);
    dialog->apply_button().call("invoke");
  });
  view->open_filter();
  EXPECT_FALSE(view->presenter().visible_keys(vm::BY_TEACHER));
  EXPECT_EQ(text(view->filter_button()), core::i18n::t("matrix.toolbar.all_teachers"));
}

TEST_F(TimetableViewTest, LanguageChangeRelabelsTheScreen) {
  core::i18n::set_language("es");
  view->retranslate();
  EXPECT_EQ(text(view->empty_label()), core::i18n::t("matrix.empty_no_file"));
  EXPECT_EQ(text(view->run_button()), core::i18n::t("matrix.toolbar.run"));
  // The literal proves the text is really Spanish; comparing with t() alone would also pass if
  // both sides fell back to the same wrong text.
  EXPECT_EQ(text(view->run_button()), "Generar horario");
  EXPECT_EQ(text(view->filter_button()), "Todos los cursos");
}

TEST_F(TimetableViewTest, FittingSizesTheBottomStrip) {
  // The header's extra height is already in pixels, so it is added after the base has been scaled.
  const auto bottom = [&](int base) { return std::to_string(ui::theme::px(base) + view->shelf().header_extra()); };
  // 639 and 640 are the two sides of the threshold: one unit less gives the 118 strip with three
  // log lines, 640 gives the 180 strip with six.
  view->fit_height(ui::theme::px(639));
  EXPECT_EQ(view->bottom().cget_str("-height"), bottom(118));
  EXPECT_EQ(view->log().visible_lines(), 3);
  view->fit_height(ui::theme::px(640));
  EXPECT_EQ(view->bottom().cget_str("-height"), bottom(180));
  EXPECT_EQ(view->log().visible_lines(), 6);
}

TEST_F(TimetableViewTest, TheScreenFitsItselfOnceItsSizeSettles) {
  for (const int height : {600, 900}) {
    top.set_geometry("1200x" + std::to_string(height) + "+40+40");
    in().update();
    // The screen fits itself some time after the resize, so wait until the height it last fitted
    // is the one the widget has now.
    ASSERT_TRUE(gui_test::pump_until([&] { return view->presenter().last_height() == view->widget().height(); }))
        << height;
    // Worked out from the height the widget really got, which can differ from the one requested.
    // The bool then indexes BOTTOM_HEIGHT: 0 is the normal strip, 1 the compact one.
    const bool compact = view->widget().height() < ui::theme::px(mp::COMPACT_BELOW);
    EXPECT_EQ(view->presenter().compact(), std::optional<bool>(compact)) << height;
    EXPECT_EQ(view->bottom().cget_str("-height"),
              std::to_string(ui::theme::px(mp::BOTTOM_HEIGHT[compact]) + view->shelf().header_extra()));
  }
}

// A shelf header on two lines (Spanish in a narrow window) makes the bottom strip taller by its
// second line, and the screen gives the grid that much less: the eight classes' rows, fitted to
// their room, all show above the strip, each a little lower; back on one line, both go back.
TEST_F(TimetableViewTest, AShelfHeaderOnTwoLinesTakesItsLineFromTheGrid) {
  core::SchoolData data = core::sample_data::s2("en");
  const auto all = core::sample_data::s2_reference_placements(data, "en");
  // Leaves out indices 4, 9, 14 and so on, so of ten placements eight are kept.
  for (std::size_t i = 0; i < all.size(); ++i)
    if (i % 5 != 4) data.placements.push_back(all[i]);  // blocks on the shelf
  core::excel_io::create_workbook(data, dir / "s2.pelantro.xlsx", "en");
  project.open(dir / "s2.pelantro.xlsx");
  core::i18n::set_language("es");
  view->retranslate();
  const auto settled = [&] { return view->presenter().last_height() == view->widget().height(); };
  std::map<bool, double> row_heights;
  // The first width comes back at the end to show that the wrapped layout leaves nothing behind.
  // The window height stays at 560, so only the header can change the row height.
  for (const int width : {1900, 1280, 1900}) {
    top.set_geometry(std::to_string(width) + "x560+0+0");
    in().update();
    ASSERT_TRUE(gui_test::pump_until(settled)) << width;
    // The fit has just changed the strip's height; another update lets Tk lay it out before
    // anything is measured.
    in().update();
    const bool wrapped = view->shelf().header_wrapped();
    EXPECT_EQ(wrapped, width == 1280) << width;
    const int extra = view->shelf().header_extra();
    EXPECT_EQ(extra > 0, wrapped) << width;
    EXPECT_EQ(view->bottom().height(), ui::theme::px(mp::BOTTOM_HEIGHT[1]) + extra) << width;
    ASSERT_NE(view->grid_widget(), nullptr);
    const ui::matrix::MatrixGrid& grid = *view->grid_widget();
    EXPECT_TRUE(grid.all_rows_visible()) << width;
    // Root coordinates let the two widgets be compared whatever their parents are.
    EXPECT_LE(grid.widget().rooty() + grid.widget().height(), view->bottom().rooty()) << width;
    // Only the third pass finds an entry: the first stores the one-line height, the second the
    // two-line height.
    if (row_heights.count(wrapped)) {
      EXPECT_EQ(grid.row_height(), row_heights[wrapped]) << width;
    }
    row_heights[wrapped] = grid.row_height();
  }
  // Checked first because operator[] would quietly insert a zero height for a layout that never
  // occurred.
  ASSERT_EQ(row_heights.size(), 2u);
  EXPECT_LT(row_heights[true], row_heights[false]);
}

}  // namespace timetable_test
