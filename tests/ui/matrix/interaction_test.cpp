// Dragging on the real timetable screen under X: a chip of the sample school s2 dragged with
// generated pointer events onto a recommended cell, released over the shelf, and abandoned with
// Escape (build/test-artifacts/matrix-drag-s2.png shows the targets mid-drag).
#include <gtest/gtest.h>

#include <filesystem>

#include "core/base/logging.hpp"
#include "core/i18n/i18n.hpp"
#include "core/project/project.hpp"
#include "core/samples/sample_data.hpp"
#include "core/solver/manual_edit.hpp"
#include "core/workbook/excel_io.hpp"
#include "tests/support/support.hpp"
#include "tests/ui/kit_fixture.hpp"
#include "ui/look/colors.hpp"
#include "ui/look/theme.hpp"
#include "ui/tk/screenshot.hpp"
#include "ui/views/timetable/timetable.hpp"

namespace interaction_test {

using gui_test::KitTest;
namespace tk = ui::tk;
namespace mp = ui::views::timetable_logic;
namespace vm = ui::matrix::view_logic;
namespace me = core::manual_edit;
namespace il = ui::matrix::interaction_logic;
using ui::theme::TOKENS;

constexpr unsigned BUTTON1 = 1u << 8;

struct FakeHost : mp::Delegate {
  void toast(const std::string& text, std::string_view level) override { toasts.push_back(std::string(level) + " " + text); }
  std::vector<std::string> toasts;
  std::string solver_blocked_reason() override { return {}; }
  void run_solver() override {}
  void stop_solver() override {}
  bool stopping() override { return false; }
  std::optional<std::string> current_tab() override { return std::string(mp::MATRIX_TAB); }
};

// s2 with its known timetable, every fifth block left off so that classes have free periods.
std::filesystem::path write_s2(const std::filesystem::path& path) {
  core::SchoolData data = core::sample_data::s2("en");
  const auto all = core::sample_data::s2_reference_placements(data, "en");
  for (std::size_t i = 0; i < all.size(); ++i)
    if (i % 5 != 4) data.placements.push_back(all[i]);
  core::excel_io::create_workbook(data, path, "en");
  return path;
}

class MatrixDragTest : public KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    if (HasFatalFailure() || IsSkipped()) return;
    core::logging::set_stderr_enabled(false);
    core::i18n::set_language("en");
    project.open(write_s2(dir / "s2.pelantro.xlsx"));
    ASSERT_TRUE(project.can_edit());
    top.set_geometry("1800x1000+0+0");
    view = tk::make<ui::views::TimetableView>(top, project, host);
    view->widget().pack({.fill = tk::Fill::Both, .expand = true});
    in().update();
    grid = view->grid_widget();
    ASSERT_NE(grid, nullptr);
    gui_test::pump_until([&] { return grid->laid_for() == grid->body.width(); });
    in().update();
  }
  void TearDown() override {
    core::logging::set_stderr_enabled(true);
    KitTest::TearDown();
  }

  // A chip of a class row and a start slot of kind `kind` on the same row, both cells inside the
  // body as it shows now.
  struct Move {
    vm::Cell from;
    std::string block;
    me::SlotKey to;
  };
  std::optional<Move> find_move(std::string_view kind) {
    const auto& lay = grid->grid_layout();
    const auto inside = [&](const vm::Cell& c) {
      const auto b = lay.cell_box(c.row, c.day, c.period_id);
      return b.x1 < grid->body.width() && b.y1 < grid->body.height();
    };
    for (const auto& [cell, badge] : grid->model().badges) {
      if (badge.pinned || badge.split || badge.span != 1 || !inside(cell)) continue;
      for (const auto& [slot, target] : me::targets(*project.state(), badge.block_id, core::problem::SECTION))
        if (target.kind == kind && inside({cell.row, slot.first, slot.second}))
          return Move{cell, badge.block_id, slot};
    }
    return std::nullopt;
  }
  // The middle of a cell in body coordinates.
  std::pair<int, int> middle(int row, const std::string& day, const std::string& period) const {
    const auto b = grid->grid_layout().cell_box(row, day, period);
    return {(b.x0 + b.x1) / 2, (b.y0 + b.y1) / 2};
  }
  void pointer(std::string_view sequence, std::pair<int, int> at, unsigned state = 0) {
    tk::EventOptions o{.x = at.first, .y = at.second, .x_root = grid->body.rootx() + at.first,
                       .y_root = grid->body.rooty() + at.second};
    if (sequence != "<Motion>") o.button = 1;
    if (state) o.state = state;
    grid->body.event_generate(sequence, o);
    in().update();
  }
  // Pixels of exactly the colour inside the cell's box on a capture of the body.
  static int pixels_of(const core::image::Rgba& shot, const ui::matrix::layout::Box& box, const std::string& colour) {
    const auto rgb = ui::colors::hex_to_rgb(colour);
    int n = 0;
    for (int y = std::max(box.y0, 0); y < std::min(box.y1, shot.height); ++y)
      for (int x = std::max(box.x0, 0); x < std::min(box.x1, shot.width); ++x) {
        const auto p = shot.at(x, y);
        if (p[0] == rgb[0] && p[1] == rgb[1] && p[2] == rgb[2]) ++n;
      }
    return n;
  }

  test_support::TempDir dir;
  core::project::Project project;
  FakeHost host;
  std::shared_ptr<ui::views::TimetableView> view;
  ui::matrix::MatrixGrid* grid = nullptr;
};

TEST_F(MatrixDragTest, DropsAChipOnARecommendedCellAndUndoesIt) {
  const auto move = find_move(me::VALID);
  ASSERT_TRUE(move) << "s2 with free periods has no recommended move";
  const auto before = project.snapshot(move->block);
  ASSERT_TRUE(before);
  const std::size_t history = project.history().size();
  const auto box = grid->grid_layout().cell_box(move->from.row, move->to.first, move->to.second);
  const auto start = middle(move->from.row, move->from.day, move->from.period_id);

  pointer("<ButtonPress-1>", start);
  EXPECT_EQ(view->interaction().state, il::PRESSED);
  pointer("<Motion>", {start.first + 3, start.second + 3}, BUTTON1);
  EXPECT_EQ(view->interaction().state, il::PRESSED);
  pointer("<Motion>", {start.first + 4, start.second}, BUTTON1);
  ASSERT_EQ(view->interaction().state, il::DRAGGING);
  EXPECT_TRUE(grid->ghost_shown());
  EXPECT_GT(view->interaction().last_paint_ms, 0.0);
  // Mid-drag, with the ghost still over the chip's own cell, the target shows the success colour.
  const auto during = tk::capture(grid->body);
  const auto artifacts = std::filesystem::path(PELANTRO_BINARY_DIR) / "test-artifacts";
  std::filesystem::create_directories(artifacts);
  core::image::write_png(artifacts / "matrix-drag-s2.png", during);
  EXPECT_GT(pixels_of(during, box, TOKENS.success), 40);

  const auto to = middle(move->from.row, move->to.first, move->to.second);
  pointer("<Motion>", to, BUTTON1);
  EXPECT_FALSE(grid->cell_tip().text().empty());
  pointer("<ButtonRelease-1>", to, BUTTON1);
  EXPECT_EQ(view->interaction().state, il::IDLE);
  EXPECT_FALSE(grid->ghost_shown());
  const auto after = project.snapshot(move->block);
  ASSERT_TRUE(after);
  EXPECT_EQ((me::SlotKey{after->day, after->period_id}), move->to);
  EXPECT_EQ(after->origin, core::Origin::MANUAL);
  EXPECT_FALSE(after->pinned);
  EXPECT_EQ(view->presenter().selected_block(), move->block);
  EXPECT_EQ(project.history().size(), history + 1);
  in().update();
  EXPECT_EQ(pixels_of(tk::capture(grid->body), box, TOKENS.success), 0);

  ASSERT_TRUE(view->undo());
  EXPECT_EQ(project.snapshot(move->block), before);
}

TEST_F(MatrixDragTest, ChipsReleasedOverTheShelf) {
  const auto move = find_move(me::VALID);
  ASSERT_TRUE(move);
  const tk::Widget& shelf = view->shelf().widget();
  const int sx = shelf.rootx() + shelf.width() / 2, sy = shelf.rooty() + shelf.height() / 2;
  ASSERT_TRUE(view->over_shelf(sx, sy));
  EXPECT_TRUE(view->over_shelf(shelf.rootx(), shelf.rooty()));
  EXPECT_FALSE(view->over_shelf(shelf.rootx() + shelf.width(), sy));
  EXPECT_FALSE(view->over_shelf(sx, shelf.rooty() + shelf.height()));

  // A grid chip leaves the timetable for the shelf.
  const std::size_t shelved = view->shelf().total();
  const auto start = middle(move->from.row, move->from.day, move->from.period_id);
  pointer("<ButtonPress-1>", start);
  pointer("<Motion>", {start.first + 10, start.second}, BUTTON1);
  ASSERT_EQ(view->interaction().state, il::DRAGGING);
  tk::EventOptions o{.x = sx - grid->body.rootx(), .y = sy - grid->body.rooty(), .x_root = sx, .y_root = sy,
                     .button = 1, .state = BUTTON1};
  grid->body.event_generate("<ButtonRelease-1>", o);
  in().update();
  EXPECT_EQ(view->interaction().state, il::IDLE);
  EXPECT_FALSE(project.snapshot(move->block));
  EXPECT_EQ(view->shelf().total(), shelved + 1);

  // A shelf chip pressed, dragged and released over the shelf changes nothing.
  ASSERT_TRUE(view->shelf().chips().count(move->block));
  const tk::Widget chip = view->shelf().chips().at(move->block);
  const std::size_t history = project.history().size();
  const auto shelf_event = [&](std::string_view sequence, int dx, unsigned state) {
    chip.event_generate(sequence, {.x = 3 + dx, .y = 3, .x_root = chip.rootx() + 3 + dx, .y_root = chip.rooty() + 3,
                                   .button = sequence == "<Motion>" ? std::optional<int>() : 1,
                                   .state = state ? std::optional<unsigned>(state) : std::nullopt});
    in().update();
  };
  shelf_event("<ButtonPress-1>", 0, 0);
  shelf_event("<Motion>", 12, BUTTON1);
  ASSERT_EQ(view->interaction().state, il::DRAGGING);
  // The ghost of a shelf chip shows the class id.
  const std::string lesson_id = move->block.substr(0, move->block.rfind('#'));
  std::string section;
  for (const auto& lesson : project.data()->lessons)
    if (lesson->id == lesson_id) section = lesson->section_id;
  EXPECT_EQ(grid->ghost().text, section);
  shelf_event("<ButtonRelease-1>", 12, BUTTON1);
  EXPECT_EQ(view->interaction().state, il::IDLE);
  EXPECT_FALSE(grid->ghost_shown());
  EXPECT_FALSE(project.snapshot(move->block));
  EXPECT_EQ(project.history().size(), history);
}

// A block dragged from the shelf and released over the row below its own: the cell of its own row
// in that column is the one marked during the drag, and the release puts the block there. A drop
// on a cell the rules refuse says why.
TEST_F(MatrixDragTest, TheCellMarkedDuringADragIsTheOneTheReleaseUses) {
  const auto& lay = grid->grid_layout();
  const auto inside = [&](const vm::Cell& c) {
    const auto b = lay.cell_box(c.row, c.day, c.period_id);
    return b.x1 < grid->body.width() && b.y1 < grid->body.height();
  };
  // A single chip with a free recommended cell on its row whose cell below is on screen.
  std::optional<Move> move;
  for (const auto& [cell, badge] : grid->model().badges) {
    if (move || badge.pinned || badge.split || badge.span != 1 || !inside(cell)) continue;
    if (static_cast<std::size_t>(cell.row + 1) >= grid->model().rows.size()) continue;
    for (const auto& [slot, target] : me::targets(*project.state(), badge.block_id, core::problem::SECTION))
      if (target.kind == me::VALID && inside({cell.row + 1, slot.first, slot.second})) {
        move = Move{cell, badge.block_id, slot};
        break;
      }
  }
  ASSERT_TRUE(move);
  ASSERT_TRUE(view->presenter().unassign(move->block));
  in().update();
  ASSERT_FALSE(project.snapshot(move->block));
  // The targets of the block off the timetable, the free cell among them.
  ASSERT_TRUE(view->shelf().chips().count(move->block));
  const tk::Widget chip = view->shelf().chips().at(move->block);
  const auto below = middle(move->from.row + 1, move->to.first, move->to.second);
  const int bx = grid->body.rootx() + below.first, by = grid->body.rooty() + below.second;
  // The shelf chip holds the pointer for the whole gesture, as X gives a pressed button's events.
  const auto chip_event = [&](std::string_view sequence, int x_root, int y_root, unsigned state) {
    chip.event_generate(sequence, {.x = x_root - chip.rootx(), .y = y_root - chip.rooty(), .x_root = x_root,
                                   .y_root = y_root, .button = sequence == "<Motion>" ? std::optional<int>() : 1,
                                   .state = state ? std::optional<unsigned>(state) : std::nullopt});
    in().update();
  };
  chip_event("<ButtonPress-1>", chip.rootx() + 3, chip.rooty() + 3, 0);
  chip_event("<Motion>", chip.rootx() + 20, chip.rooty() - 20, BUTTON1);
  ASSERT_EQ(view->interaction().state, il::DRAGGING);
  chip_event("<Motion>", bx, by, BUTTON1);
  const vm::Cell own{move->from.row, move->to.first, move->to.second};
  EXPECT_EQ(grid->drop_mark(), std::optional<vm::Cell>(own));
  EXPECT_FALSE(grid->cell_tip().text().empty());
  chip_event("<ButtonRelease-1>", bx, by, BUTTON1);
  EXPECT_EQ(view->interaction().state, il::IDLE);
  EXPECT_FALSE(grid->drop_mark());
  const auto placed = project.snapshot(move->block);
  ASSERT_TRUE(placed) << "the block stayed on the shelf";
  EXPECT_EQ((me::SlotKey{placed->day, placed->period_id}), move->to);
  EXPECT_TRUE(host.toasts.empty());

  // A grid chip dropped where the rules refuse it stays, and the refusal is told.
  const auto blocked = find_move(me::BLOCKED);
  ASSERT_TRUE(blocked) << "s2 has no refused cell on a chip's row";
  const auto before = project.snapshot(blocked->block);
  const auto start = middle(blocked->from.row, blocked->from.day, blocked->from.period_id);
  const auto to = middle(blocked->from.row, blocked->to.first, blocked->to.second);
  pointer("<ButtonPress-1>", start);
  pointer("<Motion>", {start.first + 10, start.second}, BUTTON1);
  pointer("<Motion>", to, BUTTON1);
  pointer("<ButtonRelease-1>", to, BUTTON1);
  EXPECT_EQ(project.snapshot(blocked->block), before);
  ASSERT_EQ(host.toasts.size(), 1u);
  const std::string label = view->interaction().block_label(blocked->block);
  // The block is named once: before the reason, or in the reason itself.
  const std::string& toast = host.toasts[0];
  EXPECT_TRUE(toast.starts_with("WARN " + label + " was not moved. ") || toast.starts_with("WARN Not moved. ")) << toast;
  EXPECT_NE(toast.find(label), std::string::npos) << toast;
  EXPECT_EQ(toast.find(label, toast.find(label) + 1), std::string::npos) << toast;
  // Named as the screens name things: no block id in the words.
  EXPECT_EQ(host.toasts[0].find(blocked->block), std::string::npos) << host.toasts[0];
}

TEST_F(MatrixDragTest, EscapeMidDragChangesNothing) {
  const auto move = find_move(me::VALID);
  ASSERT_TRUE(move);
  const auto before = project.snapshot(move->block);
  const std::size_t history = project.history().size();
  const auto start = middle(move->from.row, move->from.day, move->from.period_id);
  pointer("<ButtonPress-1>", start);
  pointer("<Motion>", middle(move->from.row, move->to.first, move->to.second), BUTTON1);
  ASSERT_EQ(view->interaction().state, il::DRAGGING);
  ASSERT_FALSE(grid->target_rows().empty());

  grid->body.focus_force();
  in().update();
  grid->body.event_generate("<KeyPress-Escape>", {.keysym = "Escape"});
  in().update();
  EXPECT_EQ(view->interaction().state, il::IDLE);
  EXPECT_FALSE(grid->ghost_shown());
  EXPECT_TRUE(grid->target_rows().empty());
  EXPECT_TRUE(grid->cell_tip().text().empty());
  // The rest of that press does nothing.
  const auto to = middle(move->from.row, move->to.first, move->to.second);
  pointer("<Motion>", {to.first + 2, to.second}, BUTTON1);
  pointer("<ButtonRelease-1>", to, BUTTON1);
  EXPECT_EQ(view->interaction().state, il::IDLE);
  EXPECT_EQ(project.snapshot(move->block), before);
  EXPECT_EQ(project.history().size(), history);

  // A grid laid out again for a new width ends a preview the same way.
  ASSERT_GT(view->interaction().click_chip(move->block), 0);
  ASSERT_TRUE(grid->on_relayout);
  grid->on_relayout();
  EXPECT_EQ(view->interaction().state, il::IDLE);
  EXPECT_TRUE(grid->target_rows().empty());
}

}  // namespace interaction_test
