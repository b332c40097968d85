// The timetable screen's editing commands on a real display: the inspector toggle beside the grid,
// a right click on a chip or an empty cell, the context menu's commands, the move-to command
// through the dialog's hook, and keys left to a text field.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/base/logging.hpp"
#include "core/i18n/i18n.hpp"
#include "core/project/project.hpp"
#include "tests/support/support.hpp"
#include "tests/ui/kit_fixture.hpp"
#include "tests/ui/matrix/editing_fixture.hpp"
#include "ui/views/timetable/move_to.hpp"
#include "ui/look/theme.hpp"
#include "ui/matrix/interaction_logic.hpp"
#include "ui/views/timetable/timetable.hpp"

namespace timetable_editing_test {

using gui_test::KitTest;
namespace tk = ui::tk;
namespace mp = ui::views::timetable_logic;
namespace mt = ui::views::move_to;

struct FakeHost : mp::Delegate {
  std::string solver_blocked_reason() override { return {}; }
  void run_solver() override {}
  void stop_solver() override {}
  bool stopping() override { return false; }
  std::optional<std::string> current_tab() override { return std::string(mp::MATRIX_TAB); }
};

class TimetableEditingViewTest : public KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    if (HasFatalFailure() || IsSkipped()) return;
    core::logging::set_stderr_enabled(false);
    core::i18n::set_language("en");
    top.set_geometry("1200x800+40+40");
    project.open(editing_fixture::write_school(dir / "school.xlsx"));
    view = tk::make<ui::views::TimetableView>(top, project, host);
    view->widget().pack({.fill = tk::Fill::Both, .expand = true});
    in().update();
    ASSERT_NE(view->grid_widget(), nullptr);
  }
  void TearDown() override {
    mt::responder = nullptr;
    core::logging::set_stderr_enabled(true);
    KitTest::TearDown();
  }
  // A right click in the middle of the grid cell, as the user makes it.
  void right_click(int row, const std::string& day, const std::string& period) {
    ui::matrix::MatrixGrid& grid = *view->grid_widget();
    const auto box = grid.grid_layout().cell_box(row, day, period);
    const double x = (box.x0 + box.x1) / 2.0 - grid.body.canvasx(0);
    const double y = (box.y0 + box.y1) / 2.0 - grid.body.canvasy(0);
    grid.body.event_generate("<Button-3>", {.x = static_cast<int>(x), .y = static_cast<int>(y),
                                            .x_root = -1, .y_root = -1});
    in().update();
  }
  std::optional<core::history::Snapshot> at(const std::string& block) const { return project.snapshot(block); }

  test_support::TempDir dir;
  core::project::Project project;
  FakeHost host;
  std::shared_ptr<ui::views::TimetableView> view;
};

TEST_F(TimetableEditingViewTest, InspectorButtonShowsThePanelAtTheRightOfTheGrid) {
  EXPECT_FALSE(view->inspector_shown());
  EXPECT_FALSE(view->inspector().widget().ismapped());
  view->select_block("L3#1");
  view->inspector_button().call("invoke");
  in().update();
  EXPECT_TRUE(view->inspector_shown());
  ASSERT_TRUE(view->inspector().widget().ismapped());
  const tk::Widget& grid = view->grid_widget()->widget();
  EXPECT_GE(view->inspector().widget().rootx(), grid.rootx() + grid.width());
  EXPECT_EQ(view->inspector().block_id(), std::optional<std::string>("L3#1"));
  EXPECT_EQ(view->inspector().values().at("time").cget_str("-text"), "Monday, 08:45 to 10:15");
  view->toggle_inspector();
  in().update();
  EXPECT_FALSE(view->inspector().widget().ismapped());
}

TEST_F(TimetableEditingViewTest, RightClickSelectsAndTheMenuRunsItsRows) {
  const int row = *view->grid_widget()->model().first_row("A");
  right_click(row, "mon", "P3");  // the second cell of the double block
  EXPECT_EQ(view->presenter().selected_block(), std::optional<std::string>("L3#1"));
  EXPECT_EQ(view->grid_widget()->selected(), std::optional<std::string>("L3#1"));
  view->menu().unpost();
  ASSERT_EQ(view->menu().entry_count(), 8);
  EXPECT_EQ(view->menu().entrycget(0, "-label").str(), core::i18n::t("matrix.menu.pin"));
  EXPECT_EQ(view->menu().entrycget(2, "-accelerator").str(), core::i18n::t("matrix.menu.key_delete"));
  EXPECT_EQ(view->menu().entrycget(7, "-state").str(), "normal");  // Edit the lesson… opens its class

  view->menu().invoke(0);  // pin
  EXPECT_TRUE(at("L3#1")->pinned);
  EXPECT_EQ(project.history().size(), 1u);
  EXPECT_EQ(view->inspector().pin_button().cget_str("-text"), core::i18n::t("matrix.menu.unpin"));
  EXPECT_EQ(view->open_menu(-1, -1).front(), (std::pair<std::string, std::string>{"unpin", "normal"}));
  EXPECT_EQ(view->menu().entrycget(2, "-state").str(), "disabled");
  view->menu().invoke(4);  // show in the teacher view
  EXPECT_EQ(view->current_view(), ui::matrix::view_logic::BY_TEACHER);
  EXPECT_EQ(view->presenter().selected_block(), std::optional<std::string>("L3#1"));
  EXPECT_TRUE(view->undo());
  EXPECT_FALSE(at("L3#1")->pinned);

  // A right click on an empty cell deselects and fills no menu.
  const int teacher_row = *view->grid_widget()->model().first_row("T3");
  right_click(teacher_row, "tue", "P6");
  EXPECT_FALSE(view->presenter().selected_block());
  EXPECT_EQ(view->menu().entry_count(), 8);  // the earlier rows stay until the next opening
  EXPECT_TRUE(view->open_menu(-1, -1).empty());
  EXPECT_EQ(view->menu().entry_count(), 0);
}

TEST_F(TimetableEditingViewTest, MoveToDropsTheDialogsAnswer) {
  view->select_block("L1#1");
  mt::responder = [](const mt::Targets&) { return std::optional<mt::SlotKey>(); };
  EXPECT_FALSE(view->move_selected());
  EXPECT_EQ(project.history().size(), 0u);

  mt::responder = [](const mt::Targets&) { return std::optional<mt::SlotKey>(mt::SlotKey{"mon", "P5"}); };
  ASSERT_TRUE(view->move_selected());
  EXPECT_EQ(at("L1#1"), (std::optional<core::history::Snapshot>(
                            core::history::Snapshot{"mon", "P5", false, core::Origin::MANUAL})));
  EXPECT_EQ(view->grid_widget()->selected(), std::optional<std::string>("L1#1"));
  EXPECT_EQ(project.history().size(), 1u);
  EXPECT_TRUE(view->history_button(false).instate("!disabled"));
  view->history_button(false).call("invoke");
  EXPECT_EQ(at("L1#1")->period_id, "P1");
}

TEST_F(TimetableEditingViewTest, KeysTypedIntoAnEntryRunNoCommand) {
  view->select_block("L1#2");
  tk::Widget entry = tk::Widget::create(top, "ttk::entry");
  entry.pack();
  in().update();
  entry.focus_force();
  in().update();
  EXPECT_FALSE(view->handle_key("pin"));
  EXPECT_FALSE(at("L1#2")->pinned);
  view->grid_widget()->body.focus_force();
  in().update();
  EXPECT_TRUE(view->handle_key("pin"));
  EXPECT_TRUE(at("L1#2")->pinned);
  EXPECT_FALSE(view->handle_key("unassign"));  // pinned
  entry.destroy();
}

// Once the shelf's search has had the focus, a click on a block gives the grid the keyboard: the
// timetable's keys act on the block clicked, and nothing is typed into the search.
TEST_F(TimetableEditingViewTest, AClickOnABlockGivesTheGridTheKeyboard) {
  ui::matrix::MatrixGrid& grid = *view->grid_widget();
  const tk::Entry& search = view->shelf().search_entry();
  ASSERT_TRUE(gui_test::focus_for_keys(search));
  const int row = *grid.model().first_row("A");
  const auto box = grid.grid_layout().cell_box(row, "mon", "P3");  // the second cell of L3#1
  const int x = static_cast<int>((box.x0 + box.x1) / 2.0 - grid.body.canvasx(0));
  const int y = static_cast<int>((box.y0 + box.y1) / 2.0 - grid.body.canvasy(0));
  grid.body.event_generate("<ButtonPress-1>", {.x = x, .y = y, .x_root = -1, .y_root = -1});
  grid.body.event_generate("<ButtonRelease-1>", {.x = x, .y = y, .x_root = -1, .y_root = -1});
  ASSERT_TRUE(gui_test::pump_until([&] { return in().call({"focus"}).str() == grid.body.path(); }))
      << "the focus stayed on " << in().call({"focus"}).str();
  EXPECT_EQ(view->presenter().selected_block(), std::optional<std::string>("L3#1"));
  EXPECT_TRUE(view->handle_key("unassign"));
  EXPECT_FALSE(at("L3#1").has_value());
  EXPECT_EQ(search.get(), "");
}

// The keyboard's way through the screen: Tab goes from the toolbar to the grid, then to the chips
// of the shelf; the grid shows a ring while it holds the focus, and the timetable's keys act on
// its selection; Space on a shelf chip shows where its block may go, as a click on it does.
TEST_F(TimetableEditingViewTest, TabReachesTheGridAndTheShelfChipsInReadingOrder) {
  top.focus_force();
  in().update();
  std::vector<std::string> stops;
  for (std::string at = top.path(); stops.size() < 200;) {
    at = in().call({"tk_focusNext", at}).str();
    if (at.empty() || std::find(stops.begin(), stops.end(), at) != stops.end()) break;
    stops.push_back(at);
  }
  const auto index = [&](const tk::Widget& w) {
    return std::find(stops.begin(), stops.end(), w.path()) - stops.begin();
  };
  const tk::Canvas& body = view->grid_widget()->body;
  const auto& chips = view->shelf().chips();
  ASSERT_EQ(chips.size(), 3u);  // L5#2, L5#3 and L5#4 wait on the shelf
  const tk::Widget chip = chips.begin()->second;
  ASSERT_LT(index(body), static_cast<long>(stops.size())) << "Tab never reaches the grid";
  ASSERT_LT(index(chip), static_cast<long>(stops.size())) << "Tab never reaches a shelf chip";
  EXPECT_LT(index(view->run_button()), index(body));
  EXPECT_LT(index(body), index(chip));

  const tk::Widget& ring = view->grid_widget()->widget();
  const std::string rest = ring.cget_str("-highlightbackground");
  body.focus_force();
  in().update();
  EXPECT_EQ(ring.cget_str("-highlightbackground"), ui::theme::TOKENS.text);
  EXPECT_EQ(ring.cget_str("-highlightcolor"), ui::theme::TOKENS.text);
  view->select_block("L1#2");
  EXPECT_TRUE(view->handle_key("pin"));
  EXPECT_TRUE(at("L1#2")->pinned);

  chip.focus_force();
  in().update();
  EXPECT_EQ(ring.cget_str("-highlightbackground"), rest);
  EXPECT_EQ(chip.cget_str("-highlightcolor"), ui::theme::TOKENS.text);
  EXPECT_EQ(chip.cget("-highlightthickness").to_int(), 1);
  chip.event_generate("<KeyPress-space>");
  in().update();
  EXPECT_EQ(view->interaction().state, ui::matrix::interaction_logic::PREVIEW);
  EXPECT_EQ(view->interaction().block_id, std::optional<std::string>(chips.begin()->first));
}

}  // namespace timetable_editing_test
