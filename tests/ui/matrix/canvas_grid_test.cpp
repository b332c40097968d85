// The timetable grid widget on a real display: stacking, tags of awkward ids, incremental updates,
// wheel scrolling, re-stretching, targets and a screenshot of a sample school.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "core/i18n/i18n.hpp"
#include "core/samples/sample_data.hpp"
#include "tests/ui/kit_fixture.hpp"
#include "ui/look/colors.hpp"
#include "ui/look/theme.hpp"
#include "ui/matrix/canvas_grid.hpp"
#include "ui/tk/screenshot.hpp"

namespace canvas_grid_test {

using gui_test::KitTest;
namespace tk = ui::tk;
namespace vm = ui::matrix::view_logic;
namespace cgl = ui::matrix::canvas_grid_logic;
using ui::matrix::MatrixGrid;
using vm::Cell;

core::Ref<core::Period> period(std::string id, bool is_break = false) {
  return core::make_ref(
      core::Period{.id = id, .order = 0, .label = "", .start_time = "08:00", .end_time = "09:00", .is_break = is_break});
}

vm::BadgeSpec chip(std::string block, std::string color, std::int64_t span = 1) {
  vm::BadgeSpec b{std::move(block), "MAT", "ANA", std::move(color)};
  b.span = span;
  return b;
}

class MatrixGridTest : public KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    if (HasFatalFailure() || IsSkipped()) return;
    core::i18n::set_language("en");
    top.set_geometry("900x500+20+20");
    in().update();
  }

  std::shared_ptr<MatrixGrid> make(const std::vector<std::string>& days, const MatrixGrid::Periods& periods,
                                   vm::GridModel model) {
    auto grid = tk::make<MatrixGrid>(top, days, periods, std::move(model), "matrix.break_label");
    grid->widget().pack({.fill = tk::Fill::Both, .expand = true});
    in().update();
    return grid;
  }

  // The layer of every body item, in display order.
  std::vector<int> layers(const MatrixGrid& grid) const {
    std::vector<int> out;
    for (const tk::Obj& item : grid.body.call("find", {"all"}).to_list()) {
      const auto tags = grid.body.gettags(item.to_int());
      for (std::size_t i = 0; i < cgl::LAYERS.size(); ++i)
        if (!tags.empty() && tags[0] == cgl::LAYERS[i]) out.push_back(static_cast<int>(i));
    }
    return out;
  }
};

// The large grids: 60 rows of a week of five days of eight periods.
constexpr int LARGE_ROWS = 60;
const std::vector<std::string> LARGE_DAYS{"mon", "tue", "wed", "thu", "fri"};
MatrixGrid::Periods large_periods() {
  MatrixGrid::Periods periods;
  for (int p = 0; p < 8; ++p) periods.push_back(period("p" + std::to_string(p)));
  return periods;
}

// A large grid with a chip in every cell, "L<row><day><period>#1".
vm::GridModel full_large_model(const MatrixGrid::Periods& periods) {
  vm::GridModel m;
  for (int r = 0; r < LARGE_ROWS; ++r) {
    m.rows.push_back({"S" + std::to_string(r), "S" + std::to_string(r)});
    for (const auto& day : LARGE_DAYS)
      for (const auto& p : periods)
        m.badges.insert_or_assign(Cell{r, day, p->id}, chip("L" + std::to_string(r) + day + p->id + "#1", "#1E88E5"));
  }
  return m;
}

// A grid of 2 400 chips draws the rows in view at once and the rest on timers: meanwhile each cell's
// owner is known, a reading of a cell's items finishes the drawing, and the selection made before
// the last chips came stays above them.
TEST_F(MatrixGridTest, ALargeGridDrawsTheRowsOutOfViewInSlices) {
  const auto& days = LARGE_DAYS;
  const MatrixGrid::Periods periods = large_periods();
  const vm::GridModel m = full_large_model(periods);
  const std::size_t chips = m.badges.size();
  auto grid = make(days, periods, m);
  const auto badge_items = [&] { return grid->body.find_withtag(tk::Tag("badge")).size(); };
  ASSERT_FALSE(grid->drawing());
  ASSERT_EQ(badge_items(), chips);

  grid->draw();
  ASSERT_TRUE(grid->drawing());
  EXPECT_GT(badge_items(), 0u);
  EXPECT_LT(badge_items(), chips);
  const Cell last{LARGE_ROWS - 1, "fri", "p7"};
  ASSERT_NE(grid->badge_at(last), nullptr);
  EXPECT_EQ(grid->badge_at(last)->block_id, "L59frip7#1");
  grid->select(std::string("L59frip7#1"));
  ASSERT_TRUE(gui_test::pump_until([&] { return !grid->drawing(); }));
  EXPECT_EQ(badge_items(), chips);
  const auto all = grid->body.call("find", {"all"}).to_list();
  const auto selection = grid->body.find_withtag(tk::Tag("selection"));
  ASSERT_EQ(selection.size(), 1u);
  EXPECT_EQ(all.back().to_int(), selection.front()) << "the selection is the topmost item";

  grid->draw();
  ASSERT_TRUE(grid->drawing());
  EXPECT_EQ(grid->items_in_cell(last), 3);  // the chip's picture and its two texts
  EXPECT_FALSE(grid->drawing());
  EXPECT_EQ(badge_items(), chips);
}

// The hatches and markers of the rows out of view come on the timers too, before any chip, and end
// below every chip as if they had been drawn at once.
TEST_F(MatrixGridTest, ALargeGridDrawsTheHatchesOutOfViewInSlicesBelowTheChips) {
  const auto& days = LARGE_DAYS;
  const MatrixGrid::Periods periods = large_periods();
  vm::GridModel m;
  for (int r = 0; r < LARGE_ROWS; ++r) {
    m.rows.push_back({"T" + std::to_string(r), "T" + std::to_string(r)});
    for (const auto& day : days)
      for (int p = 0; p < 8; ++p) {
        const Cell cell{r, day, periods[static_cast<std::size_t>(p)]->id};
        if (p % 2 == 0)
          m.badges.insert_or_assign(cell, chip("L" + std::to_string(r) + day + cell.period_id + "#1", "#1E88E5"));
        else
          m.unavailable.insert(cell);
      }
    m.markers.emplace(Cell{r, "mon", "p1"}, r % 2 == 0);
  }
  auto grid = make(days, periods, m);
  const auto count = [&](std::string_view tag) { return grid->body.find_withtag(tk::Tag(tag)).size(); };
  ASSERT_FALSE(grid->drawing());
  ASSERT_EQ(count("hatch"), m.unavailable.size());
  ASSERT_EQ(count("marker"), m.markers.size());

  grid->draw();
  ASSERT_TRUE(grid->drawing());
  EXPECT_GT(count("hatch"), 0u);
  EXPECT_LT(count("hatch"), m.unavailable.size());
  EXPECT_LT(count("marker"), m.markers.size());
  EXPECT_EQ(grid->items_in_cell({LARGE_ROWS - 1, "mon", "p1"}), 2);  // the hatch and the marker, drawn now
  EXPECT_FALSE(grid->drawing());
  EXPECT_EQ(count("hatch"), m.unavailable.size());

  grid->draw();
  ASSERT_TRUE(gui_test::pump_until([&] { return !grid->drawing(); }));
  EXPECT_EQ(count("hatch"), m.unavailable.size());
  EXPECT_EQ(count("marker"), m.markers.size());
  const auto order = layers(*grid);
  const auto first_chip = std::find(order.begin(), order.end(), 4);
  ASSERT_NE(first_chip, order.end());
  EXPECT_TRUE(std::is_sorted(order.begin(), first_chip));
  EXPECT_EQ(std::count_if(first_chip, order.end(), [](int layer) { return layer < 4; }), 0)
      << "a hatch or a marker above a chip";
}

// The row lines and titles out of view come in the slices too, and end as if drawn at once: every
// title shown, the lines below the chips, the titles' edge above their backgrounds. A scroll while
// slices remain shows the rows whole.
TEST_F(MatrixGridTest, ALargeGridsLinesAndTitlesOutOfViewComeInSlicesAndAScrollFinishesThem) {
  const auto& days = LARGE_DAYS;
  const MatrixGrid::Periods periods = large_periods();
  const vm::GridModel m = full_large_model(periods);
  auto grid = make(days, periods, m);
  const auto titles = [&] { return grid->left.find_withtag(tk::Tag("row_title")).size(); };
  ASSERT_EQ(titles(), static_cast<std::size_t>(LARGE_ROWS));

  grid->draw();
  ASSERT_TRUE(grid->drawing());
  EXPECT_GT(titles(), 0u);
  EXPECT_LT(titles(), static_cast<std::size_t>(LARGE_ROWS));
  ASSERT_TRUE(gui_test::pump_until([&] { return !grid->drawing(); }));
  EXPECT_EQ(titles(), static_cast<std::size_t>(LARGE_ROWS));
  const auto order = layers(*grid);
  const auto first_chip = std::find(order.begin(), order.end(), 4);
  ASSERT_NE(first_chip, order.end());
  EXPECT_EQ(std::count_if(first_chip, order.end(), [](int layer) { return layer < 4; }), 0) << "a line above a chip";
  const auto left_items = grid->left.call("find", {"all"}).to_list();
  const auto edges = grid->left.find_withtag(tk::Tag("row_header_edge"));
  ASSERT_EQ(edges.size(), 1u);
  EXPECT_EQ(left_items.back().to_int(), edges.front()) << "the titles' edge is above their backgrounds";

  grid->draw();
  ASSERT_TRUE(grid->drawing());
  in().call({"event", "generate", grid->body.path(), "<MouseWheel>", "-delta", "-120"});
  EXPECT_FALSE(grid->drawing());
  EXPECT_EQ(grid->body.find_withtag(tk::Tag("badge")).size(), m.badges.size());
  EXPECT_EQ(titles(), static_cast<std::size_t>(LARGE_ROWS));
}

// Chips made ahead for a model that is not shown yet: once done, drawing it makes no picture.
TEST_F(MatrixGridTest, ChipsMadeAheadAreDrawnWithoutMakingPictures) {
  const MatrixGrid::Periods periods = large_periods();
  vm::GridModel first;
  first.rows.push_back({"S0", "S0"});
  first.badges.insert_or_assign(Cell{0, "mon", "p0"}, chip("L0#1", "#1E88E5"));
  auto grid = make(LARGE_DAYS, periods, first);
  vm::GridModel next;
  next.view = std::string(vm::BY_TEACHER);
  next.rows.push_back({"T0", "T0"});
  const std::vector<std::string> colours{"#E53935", "#43A047", "#FB8C00", "#8E24AA"};
  for (std::size_t i = 0; i < colours.size(); ++i) {
    vm::BadgeSpec b = chip("L" + std::to_string(i) + "#1", colours[i], static_cast<std::int64_t>(1 + i % 2));
    b.pinned = i == 3;
    next.badges.insert_or_assign(Cell{0, "tue", periods[2 * i]->id}, b);
  }
  const auto shared = std::make_shared<const vm::GridModel>(next);
  const auto pictures = [&] { return in().call({"image", "names"}).to_list().size(); };
  const std::size_t before = pictures();
  int turns = 0;
  while (!grid->prepare(shared, std::chrono::milliseconds(0))) ASSERT_LT(++turns, 20);
  EXPECT_GE(turns, 1) << "a budget spent at once leaves pictures for the next turn";
  const std::size_t made = pictures();
  EXPECT_GT(made, before);
  grid->set_model(LARGE_DAYS, periods, shared, "matrix.col_teacher");
  in().update();
  EXPECT_EQ(pictures(), made);
  EXPECT_EQ(grid->body.find_withtag(tk::Tag("badge")).size(), colours.size());
  EXPECT_EQ(grid->body.find_withtag(tk::Tag("overlay")).size(), 1u);  // the pinned chip's lock
}

TEST_F(MatrixGridTest, DrawsLayersInOrderAndKeepsAwkwardIdsApart) {
  // Period and block ids a Tk tag would read as expressions, and texts Tcl would quote.
  const std::vector<std::string> ids{"A!B", "C&&D", "E||F", "G^H", "I J", "K\"L", "M{N}"};
  MatrixGrid::Periods periods;
  for (const auto& id : ids) periods.push_back(period(id));
  vm::GridModel m;
  m.rows = {{"T!1", "T!1"}, {"T&&2", "T&&2"}};
  for (std::size_t i = 0; i < ids.size(); ++i) {
    m.badges.insert_or_assign(Cell{0, "mon", ids[i]}, chip("L" + ids[i] + "#1", "#1E88E5"));
    m.unavailable.insert(Cell{1, "mon", ids[i]});
  }
  m.markers.emplace(Cell{1, "mon", ids[0]}, true);
  auto grid = make({"mon"}, periods, m);
  const auto order = layers(*grid);
  ASSERT_FALSE(order.empty());
  EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
  for (const auto& id : ids) {
    EXPECT_EQ(grid->items_in_cell({0, "mon", id}), 3) << id;  // image and two texts
    EXPECT_EQ(grid->items_in_cell({1, "mon", id}), id == ids[0] ? 2 : 1) << id;
  }

  // Move one chip: only its old and new cells change.
  vm::GridModel moved = m;
  moved.badges.erase(Cell{0, "mon", "C&&D"});
  moved.badges.insert_or_assign(Cell{1, "mon", "G^H"}, chip("LC&&D#1", "#1E88E5"));
  EXPECT_EQ(grid->apply_model(moved), 2);
  EXPECT_EQ(grid->items_in_cell({0, "mon", "C&&D"}), 0);
  EXPECT_EQ(grid->items_in_cell({1, "mon", "G^H"}), 4);  // hatch below the chip
  for (const auto& id : ids) {
    if (id == "C&&D") continue;
    EXPECT_EQ(grid->items_in_cell({0, "mon", id}), 3) << id;
  }
  EXPECT_EQ(grid->cells_of("LC&&D#1"), (std::vector<Cell>{{1, "mon", "G^H"}}));
  EXPECT_EQ(grid->apply_model(moved), 0);
  vm::GridModel more = moved;
  more.rows.push_back({"R", "R"});
  EXPECT_EQ(grid->apply_model(more), -1);
}

TEST_F(MatrixGridTest, WheelScrollsTheBodyAndTheTitlesFollow) {
  MatrixGrid::Periods periods{period("P1"), period("P2")};
  vm::GridModel m;
  for (int i = 0; i < 40; ++i) m.rows.push_back({"E" + std::to_string(i), "E" + std::to_string(i)});
  auto grid = make({"mon"}, periods, m);
  const double row = grid->grid_layout().row_height;
  EXPECT_EQ(grid->body.canvasy(0), 0.0);
  grid->body.event_generate("<Button-5>", {.x = 10, .y = 10, .button = 5});
  in().update();
  EXPECT_EQ(grid->body.canvasy(0), row);
  grid->body.event_generate("<MouseWheel>", {.x = 10, .y = 10, .delta = -120});
  in().update();
  EXPECT_EQ(grid->body.canvasy(0), 2 * row);
  EXPECT_EQ(grid->left.canvasy(0), 2 * row);
  grid->body.event_generate("<MouseWheel>", {.x = 10, .y = 10, .delta = 60});
  in().update();
  EXPECT_EQ(grid->body.canvasy(0), 2 * row);
  EXPECT_FALSE(grid->all_rows_visible());

  // Forty rows in 600 pixels take the smallest row height; asking again draws nothing.
  const std::size_t draws = grid->draw_count();
  grid->fit_rows(600);
  EXPECT_EQ(grid->row_height(), ui::matrix::layout::MIN_ROW_HEIGHT);
  EXPECT_EQ(grid->draw_count(), draws + 1);
  grid->fit_rows(600);
  EXPECT_EQ(grid->draw_count(), draws + 1);
  EXPECT_EQ(grid->grid_layout().row_height, ui::matrix::layout::MIN_ROW_HEIGHT);
}

// A chip's tip goes as soon as the wheel turns over the grid, up and down, across with Shift, as a
// wheel event or as a button 4 or 5, and whether the view moved or not: what was under the pointer
// has moved away, or might have.
TEST_F(MatrixGridTest, AnyWheelTurnOverAChipTakesItsTipAway) {
  const MatrixGrid::Periods periods = large_periods();
  top.set_geometry("400x300+20+20");
  auto grid = make(LARGE_DAYS, periods, full_large_model(periods));
  ASSERT_TRUE(gui_test::pump_until([&] { return grid->body.width() > 1 && !grid->drawing(); }));
  const struct {
    const char* sequence;
    tk::EventOptions turn;
    bool across;
  } turns[] = {
      {"<MouseWheel>", {.delta = -120}, false},
      {"<Button-5>", {.button = 5}, false},
      {"<Shift-MouseWheel>", {.delta = -120, .state = tk::SHIFT_MASK}, true},
      {"<Shift-Button-5>", {.button = 5, .state = tk::SHIFT_MASK}, true},
      {"<Shift-Button-4>", {.button = 4, .state = tk::SHIFT_MASK}, true},
  };
  for (const auto& [sequence, options, across] : turns) {
    grid->body.xview_moveto(0.3);
    grid->body.yview_moveto(0.3);
    in().update();
    const auto view = [&, &across = across] { return across ? grid->body.xview().first : grid->body.yview().first; };
    const double before = view();
    // The middle of the chip of the first row in view.
    const double cx = grid->body.canvasx(0), cy = grid->body.canvasy(0);
    const int row = static_cast<int>(std::ceil(cy / grid->grid_layout().row_height));
    const auto& columns = grid->grid_layout().columns;
    const auto column = std::find_if(columns.begin(), columns.end(), [&](const auto& c) { return c.x >= cx; });
    ASSERT_NE(column, columns.end());
    const auto box = grid->grid_layout().badge_box(row, column->day, column->period_id);
    const int x = static_cast<int>((box.x0 + box.x1) / 2 - cx), y = static_cast<int>((box.y0 + box.y1) / 2 - cy);
    grid->body.event_generate("<Motion>", {.x = x, .y = y, .x_root = grid->body.rootx() + x,
                                           .y_root = grid->body.rooty() + y});
    ASSERT_TRUE(gui_test::pump_until([&] { return grid->cell_tip().shown(); })) << sequence;
    tk::EventOptions at = options;
    at.x = x;
    at.y = y;
    grid->body.event_generate(sequence, at);
    in().update();
    EXPECT_FALSE(grid->cell_tip().shown()) << sequence;
    EXPECT_FALSE(grid->cell_tip().pending()) << sequence;
    EXPECT_NE(view(), before) << sequence << ": the wheel scrolls the grid";
  }
}

// Given the height to fill, a new grid and a new model come drawn once, with the rows a later
// fit_rows gives; that fit then draws nothing.
TEST_F(MatrixGridTest, AGridGivenItsHeightIsDrawnOnceWithItsRowsFitted) {
  MatrixGrid::Periods periods{period("P1"), period("P2")};
  const auto rows = [](int count) {
    vm::GridModel m;
    for (int i = 0; i < count; ++i) m.rows.push_back({"E" + std::to_string(i), "E" + std::to_string(i)});
    return m;
  };
  auto plain = make({"mon"}, periods, rows(4));
  plain->fit_rows(400);
  const double fitted = plain->row_height();

  auto grid = tk::make<MatrixGrid>(top, std::vector<std::string>{"mon"}, periods, rows(4), "matrix.break_label",
                                   std::string(), 1.0, 400.0);
  EXPECT_EQ(grid->draw_count(), 1u);
  EXPECT_EQ(grid->row_height(), fitted);
  grid->fit_rows(400);
  EXPECT_EQ(grid->draw_count(), 1u);

  plain->fit_rows(300);
  grid->set_model({"mon"}, periods, rows(4), "matrix.break_label");  // equal: nothing drawn
  EXPECT_EQ(grid->draw_count(), 1u);
  plain->set_model({"mon"}, periods, rows(12), "matrix.break_label");
  plain->fit_rows(300);
  grid->set_model({"mon"}, periods, rows(12), "matrix.break_label", std::string(), 300.0);
  EXPECT_EQ(grid->draw_count(), 2u);
  EXPECT_EQ(grid->row_height(), plain->row_height());
  EXPECT_NE(grid->row_height(), fitted);
  grid->fit_rows(300);
  EXPECT_EQ(grid->draw_count(), 2u);
}

// Each view keeps a page of its own: a switch back shows it as drawn (its changed chips redrawn
// alone), the bindings made on the grid's body serve every page, a page can be drawn ahead while
// another shows, and a language change has the pages drawn afresh when they show next.
TEST_F(MatrixGridTest, EachViewKeepsItsPageAndASwitchBackRedrawsOnlyWhatChanged) {
  const MatrixGrid::Periods periods = large_periods();
  const auto model = [&](std::string_view view, const std::string& day, int rows = 3) {
    vm::GridModel m;
    m.view = std::string(view);
    for (int r = 0; r < rows; ++r) {
      m.rows.push_back({std::string(view) + std::to_string(r), "R" + std::to_string(r)});
      m.badges.insert_or_assign(Cell{r, day, "p1"}, chip("L" + std::to_string(r) + "#1", "#1E88E5"));
    }
    return m;
  };
  const auto grades = std::make_shared<const vm::GridModel>(model(vm::BY_GRADE, "mon"));
  auto grid = make(LARGE_DAYS, periods, *grades);
  grid->set_model(LARGE_DAYS, periods, grades, "matrix.col_grade");
  int presses = 0;
  grid->body.bind("<Button-3>", [&](const tk::Event&) { ++presses; }, tk::Bind::Add);
  const std::string grade_body = grid->body.path();
  const std::size_t draws = grid->draw_count();
  const auto badges = [&] { return grid->body.find_withtag(tk::Tag("badge")).size(); };

  auto teachers = std::make_shared<const vm::GridModel>(model(vm::BY_TEACHER, "tue", 40));
  grid->set_model(LARGE_DAYS, periods, teachers, "matrix.col_teacher");
  EXPECT_EQ(grid->draw_count(), draws + 1);
  EXPECT_NE(grid->body.path(), grade_body);
  EXPECT_EQ(grid->items_in_cell({0, "tue", "p1"}), 3);
  grid->body.event_generate("<Button-3>", {.x = 5, .y = 5});
  EXPECT_EQ(presses, 1) << "the body's bindings reach the teacher page";
  in().update();
  EXPECT_FALSE(grid->all_rows_visible());

  grid->set_model(LARGE_DAYS, periods, grades, "matrix.col_grade");
  EXPECT_EQ(grid->draw_count(), draws + 1) << "the grade page shows as drawn";
  EXPECT_EQ(grid->body.path(), grade_body);
  EXPECT_EQ(badges(), 3u);
  EXPECT_EQ(grid->corner.itemcget(tk::Tag("title"), "-text").str(), core::i18n::t("matrix.col_grade"));
  in().update();
  EXPECT_TRUE(grid->body.ismapped());
  EXPECT_TRUE(grid->all_rows_visible()) << "the bar follows the page shown again";

  vm::GridModel moved = *teachers;
  moved.badges = {};
  for (int r = 0; r < 40; ++r)
    moved.badges.insert_or_assign(Cell{r, "tue", r == 0 ? "p3" : "p1"}, chip("L" + std::to_string(r) + "#1", "#1E88E5"));
  grid->set_model(LARGE_DAYS, periods, std::make_shared<const vm::GridModel>(moved), "matrix.col_teacher");
  EXPECT_EQ(grid->draw_count(), draws + 1) << "a moved chip is redrawn alone";
  EXPECT_EQ(grid->items_in_cell({0, "tue", "p1"}), 0);
  EXPECT_EQ(grid->items_in_cell({0, "tue", "p3"}), 3);
  ASSERT_NE(grid->badge_at({0, "tue", "p3"}), nullptr);
  EXPECT_EQ(grid->badge_at({0, "tue", "p3"})->block_id, "L0#1");
  EXPECT_EQ(grid->badge_at({0, "tue", "p1"}), nullptr);

  in().update();
  const auto rooms = std::make_shared<const vm::GridModel>(model(vm::BY_CLASSROOM, "wed"));
  int turns = 0;
  while (!grid->prepare(rooms, std::chrono::milliseconds(1))) ASSERT_LT(++turns, 200);
  EXPECT_EQ(grid->model().view, vm::BY_TEACHER) << "drawn ahead behind the teacher page";
  grid->set_model(LARGE_DAYS, periods, rooms, "matrix.col_room");
  EXPECT_EQ(grid->draw_count(), draws + 1) << "the page drawn ahead shows as drawn";
  EXPECT_EQ(grid->items_in_cell({2, "wed", "p1"}), 3);

  core::i18n::set_language("es");
  grid->retranslate();
  grid->set_model(LARGE_DAYS, periods, grades, "matrix.col_grade");
  EXPECT_EQ(grid->draw_count(), draws + 2) << "a page drawn in another language is drawn afresh";
  EXPECT_EQ(badges(), 3u);
  core::i18n::set_language("en");
}

// A page drawn ahead that is shown before its slices are done shows its rows in view at once, as a
// page drawn then would, and draws the rest in the slices.
TEST_F(MatrixGridTest, APageShownBeforeItIsDrawnAheadWholeShowsItsRowsInViewAtOnce) {
  const MatrixGrid::Periods periods = large_periods();
  vm::GridModel first;
  first.rows.push_back({"S0", "S0"});
  auto grid = make(LARGE_DAYS, periods, first);
  vm::GridModel large = full_large_model(periods);
  large.view = std::string(vm::BY_CLASSROOM);
  const auto rooms = std::make_shared<const vm::GridModel>(large);
  // With no time at all each call makes a few chips' pictures or draws a few items ahead.
  int calls = 0;
  for (; calls < 160; ++calls) ASSERT_FALSE(grid->prepare(rooms, std::chrono::milliseconds(0))) << "drawn whole already";
  const std::size_t draws = grid->draw_count();
  grid->set_model(LARGE_DAYS, periods, rooms, "matrix.col_room");
  EXPECT_EQ(grid->draw_count(), draws);
  ASSERT_TRUE(grid->drawing());
  const auto first_cell = grid->body.find_withtag(tk::Tag("cell", 0, 0));
  EXPECT_EQ(first_cell.size(), 3u) << "the first row's chips are drawn at once";
  EXPECT_LT(grid->body.find_withtag(tk::Tag("badge")).size(), large.badges.size());
  ASSERT_TRUE(gui_test::pump_until([&] { return !grid->drawing(); }));
  EXPECT_EQ(grid->body.find_withtag(tk::Tag("badge")).size(), large.badges.size());
  const auto order = layers(*grid);
  const auto first_chip = std::find(order.begin(), order.end(), 4);
  ASSERT_NE(first_chip, order.end());
  EXPECT_EQ(std::count_if(first_chip, order.end(), [](int layer) { return layer < 4; }), 0) << "a line above a chip";
}

// Out of sight (another tab in front), the shown view is drawn ahead for its next model in the
// turns of prepare; its showing with that model maps it without a redraw: shown before the turns
// are done, with its rows in view at once and the rest in the slices.
TEST_F(MatrixGridTest, TheShownViewOutOfSightIsDrawnAheadForItsNextModel) {
  const MatrixGrid::Periods periods = large_periods();
  vm::GridModel first;
  first.rows.push_back({"S0", "S0"});
  auto grid = make(LARGE_DAYS, periods, first);
  grid->set_model(LARGE_DAYS, periods, first, "matrix.col_grade");
  const auto badges = [&] { return grid->body.find_withtag(tk::Tag("badge")).size(); };
  const auto hide = [&] {
    grid->widget().pack_forget();
    in().update();
    ASSERT_FALSE(grid->body.viewable());
  };
  const auto show = [&] {
    grid->widget().pack({.fill = tk::Fill::Both, .expand = true});
    in().update();
  };
  vm::GridModel large = full_large_model(periods);
  const auto full = std::make_shared<const vm::GridModel>(large);
  ASSERT_TRUE(grid->prepare(full, std::chrono::milliseconds(50))) << "in sight, the shown view waits for its setting";
  EXPECT_EQ(grid->model().badges.size(), 0u);

  ASSERT_NO_FATAL_FAILURE(hide());
  const std::size_t draws = grid->draw_count();
  for (int calls = 0; calls < 40; ++calls) ASSERT_FALSE(grid->prepare(full, std::chrono::milliseconds(0))) << "drawn whole already";
  EXPECT_EQ(&grid->model(), full.get());
  ASSERT_TRUE(grid->drawing());
  EXPECT_FALSE(grid->slicing()) << "out of sight, the turns of prepare draw it";
  show();
  grid->set_model(LARGE_DAYS, periods, full, "matrix.col_grade");
  EXPECT_EQ(grid->draw_count(), draws);
  EXPECT_EQ(grid->body.find_withtag(tk::Tag("cell", 0, 0)).size(), 3u) << "the first row's chips are drawn at once";
  EXPECT_EQ(grid->corner.itemcget(tk::Tag("title"), "-text").str(), core::i18n::t("matrix.col_grade"));
  ASSERT_TRUE(grid->slicing());
  ASSERT_TRUE(gui_test::pump_until([&] { return !grid->drawing(); }));
  EXPECT_EQ(badges(), large.badges.size());
  const auto order = layers(*grid);
  const auto first_chip = std::find(order.begin(), order.end(), 4);
  ASSERT_NE(first_chip, order.end());
  EXPECT_EQ(std::count_if(first_chip, order.end(), [](int layer) { return layer < 4; }), 0) << "a line above a chip";

  // Drawn whole out of sight: shown as drawn, with nothing left for the slices.
  ASSERT_NO_FATAL_FAILURE(hide());
  vm::GridModel fewer = large;
  for (const auto& day : LARGE_DAYS) fewer.badges.erase(Cell{0, day, "p0"});
  const auto next = std::make_shared<const vm::GridModel>(fewer);
  int turns = 0;
  while (!grid->prepare(next, std::chrono::milliseconds(5))) ASSERT_LT(++turns, 2000);
  show();
  grid->set_model(LARGE_DAYS, periods, next, "matrix.col_grade");
  EXPECT_EQ(grid->draw_count(), draws);
  EXPECT_FALSE(grid->drawing());
  EXPECT_EQ(badges(), fewer.badges.size());
  EXPECT_EQ(grid->items_in_cell({0, "mon", "p0"}), 0);
  EXPECT_EQ(grid->items_in_cell({0, "mon", "p1"}), 3);
}

// The day headers stand over their own columns whatever road laid the body out: drawn ahead out
// of sight for a new width, shown again, narrowed until the names no longer fit (then cut, the
// whole name in the tip of the day's band), and in another language.
TEST_F(MatrixGridTest, DayHeadersStayOverTheirOwnColumns) {
  const MatrixGrid::Periods periods{period("p0"), period("p1"), period("p2")};
  vm::GridModel first;
  first.rows.push_back({"S0", "S0"});
  auto grid = make(LARGE_DAYS, periods, first);
  const auto in_step = [&](const std::string& where) {
    SCOPED_TRACE(where);
    const auto& spans = grid->grid_layout().day_spans;
    for (std::size_t i = 0; i < spans.size(); ++i) {
      const std::vector<double> band = grid->top.coords(tk::Tag("day_header", static_cast<long long>(i)));
      ASSERT_EQ(band.size(), 4u);
      EXPECT_EQ(band[0], spans[i].x) << "day " << i;
      EXPECT_EQ(band[2], spans[i].x + spans[i].width) << "day " << i;
      const std::vector<double> name = grid->top.coords(tk::Tag("day", static_cast<long long>(i)));
      ASSERT_EQ(name.size(), 2u);
      const std::string text = grid->top.itemcget(tk::Tag("day", static_cast<long long>(i)), "-text").str();
      const double half = ui::theme::font("body_bold").measure(text) / 2.0;
      EXPECT_GE(name[0] - half, spans[i].x - 0.5) << text;
      EXPECT_LE(name[0] + half, spans[i].x + spans[i].width + 0.5) << text;
    }
  };
  ASSERT_NO_FATAL_FAILURE(in_step("as made"));

  // Widened out of sight, with no timer run: the next model is drawn ahead for the new width.
  top.withdraw();
  top.set_geometry("1250x500+20+20");
  in().update_without_timers();
  ASSERT_FALSE(grid->body.viewable());
  const int narrow = grid->grid_layout().total_width;
  vm::GridModel second = first;
  second.badges.insert_or_assign(Cell{0, "tue", "p1"}, chip("L#1", "#1E88E5"));
  const auto next = std::make_shared<const vm::GridModel>(second);
  int turns = 0;
  while (!grid->prepare(next, std::chrono::milliseconds(5))) ASSERT_LT(++turns, 2000);
  ASSERT_GT(grid->grid_layout().total_width, narrow) << "drawn ahead for the new width";
  top.deiconify();
  ASSERT_TRUE(gui_test::pump_until([&] { return grid->body.viewable(); }));
  in().update();
  ASSERT_NO_FATAL_FAILURE(in_step("drawn ahead, then shown"));
  grid->set_model(LARGE_DAYS, periods, next, "matrix.col_grade");
  ASSERT_NO_FATAL_FAILURE(in_step("set again"));

  // Too narrow for the names: each one cut inside its band, the whole name in its tip.
  const MatrixGrid::Periods one{period("p0")};
  top.set_geometry("330x500+20+20");
  ASSERT_TRUE(gui_test::pump_until([&] { return grid->body.width() < 330 && grid->laid_for() == grid->body.width(); }));
  grid->set_model(LARGE_DAYS, one, first, "matrix.col_grade");
  ASSERT_NO_FATAL_FAILURE(in_step("one period a day"));
  const auto& spans = grid->grid_layout().day_spans;
  const std::string whole = core::i18n::t("day_header.wed");
  ASSERT_GT(ui::theme::font("body_bold").measure(whole), spans[2].width) << "a day narrower than its name";
  const std::string wednesday = grid->top.itemcget(tk::Tag("day", 2), "-text").str();
  EXPECT_NE(wednesday, whole);
  EXPECT_NE(wednesday.find(core::i18n::t("format.ellipsis")), std::string::npos);
  EXPECT_EQ(grid->day_tooltip(spans[2].x + 1), whole);
  top.set_geometry("1250x500+20+20");
  ASSERT_TRUE(gui_test::pump_until([&] { return grid->body.width() > 330 && grid->laid_for() == grid->body.width(); }));
  grid->set_model(LARGE_DAYS, periods, first, "matrix.col_grade");
  EXPECT_EQ(grid->day_tooltip(grid->grid_layout().day_spans[2].x + 1), "") << "a whole name has no tip";

  core::i18n::set_language("es");
  grid->retranslate();
  EXPECT_EQ(grid->top.itemcget(tk::Tag("day", 2), "-text").str(), core::i18n::t("day_header.wed"));
  ASSERT_NO_FATAL_FAILURE(in_step("in Spanish"));
  core::i18n::set_language("en");
}

TEST_F(MatrixGridTest, TwoWidthsGiveOneRestretchThatKeepsTheMarks) {
  MatrixGrid::Periods periods{period("P1"), period("P2"), period("R", true), period("P3")};
  vm::GridModel m;
  m.rows = {{"S1", "1A"}, {"S2", "2A"}};
  m.badges.insert_or_assign(Cell{0, "tue", "P2"}, chip("L#1", "#1E88E5"));
  top.set_geometry("1300x300+20+20");
  auto grid = make({"mon", "tue", "wed", "thu", "fri"}, periods, m);
  gui_test::pump_until([&] { return grid->laid_for() == grid->body.width(); });
  grid->select("L#1");
  ASSERT_TRUE(grid->highlight("S2", "wed", "P1"));
  int relayouts = 0;
  grid->on_relayout = [&] { ++relayouts; };
  EXPECT_EQ(grid->show_targets({0}, {{{"mon", "P1"}, "valid"}, {{"mon", "R"}, "valid"}, {{"mon", "P2"}, "odd"}}), 1);
  const double x = grid->body.xview().first;
  const std::size_t draws = grid->draw_count();

  // Two sizes with no timer run in between: one burst, however slowly the machine goes.
  top.set_geometry("1000x300+20+20");
  in().update_without_timers();
  top.set_geometry("1100x300+20+20");
  in().update_without_timers();
  ASSERT_TRUE(gui_test::pump_until([&] { return grid->draw_count() > draws; }));
  in().update();
  EXPECT_EQ(grid->draw_count(), draws + 1);
  EXPECT_EQ(grid->laid_for(), grid->body.width());
  EXPECT_EQ(grid->grid_layout().total_width, std::max(grid->body.width(), 5 * 126 + 4 * 6));
  EXPECT_EQ(relayouts, 1);
  EXPECT_EQ(grid->body.find_withtag(tk::Tag("selection")).size(), 1u);
  EXPECT_EQ(grid->body.find_withtag(tk::Tag("highlight")).size(), 1u);
  EXPECT_EQ(grid->body.xview().first, x);
}

TEST_F(MatrixGridTest, HeaderAndRowTipsFollowThePointerOverTheScrolledGrid) {
  const MatrixGrid::Periods periods{
      period("P1"),
      core::make_ref(core::Period{.id = "P2", .order = 1, .label = "", .start_time = "09:10", .end_time = "10:05"})};
  vm::GridModel m;
  for (int i = 0; i < 40; ++i) m.rows.push_back({"E" + std::to_string(i), "E" + std::to_string(i)});
  m.rows[1].info = {{"matrix.row_tip.room_type", {{"type_key", "level.primary"}}}};
  auto grid = make({"mon"}, periods, m);
  const auto& g = grid->grid_layout();
  const ui::matrix::layout::Column* second = g.find_column("mon", "P2");
  ASSERT_NE(second, nullptr);
  const auto move = [&](const tk::Canvas& canvas, std::string_view sequence, int x, int y) {
    canvas.event_generate(sequence, {.x = x, .y = y});
    in().update();
  };

  // Period headers: the tip of the column under the pointer, none over the day band.
  move(grid->top, "<Motion>", second->x + second->width / 2, g.day_header_height + 2);
  EXPECT_EQ(grid->header_tip().text(), grid->period_tooltip(*second));
  EXPECT_NE(grid->header_tip().text().find("09:10"), std::string::npos);
  move(grid->top, "<Motion>", second->x + second->width / 2, 1);
  EXPECT_EQ(grid->header_tip().text(), "");
  move(grid->top, "<Motion>", g.columns.front().x + 2, g.header_height - 2);
  EXPECT_EQ(grid->header_tip().text(), grid->period_tooltip(g.columns.front()));
  move(grid->top, "<Leave>", 0, 0);
  EXPECT_EQ(grid->header_tip().text(), "");

  // Row titles, read through the scrolled view: one row down, the first visible row is row 1.
  const int row = static_cast<int>(g.row_height);
  move(grid->left, "<Motion>", 5, row / 2);
  EXPECT_EQ(grid->row_tip().text(), "");  // row 0 has no lines
  grid->body.event_generate("<Button-5>", {.x = 10, .y = 10, .button = 5});
  in().update();
  ASSERT_EQ(grid->left.canvasy(0), g.row_height);
  move(grid->left, "<Motion>", 5, row / 2);
  EXPECT_EQ(grid->row_tip().text(), cgl::row_tooltip(grid->model(), 1));
  EXPECT_NE(grid->row_tip().text().find(core::i18n::t("level.primary")), std::string::npos);
  EXPECT_TRUE(grid->row_tip().pending() || grid->row_tip().shown());
  move(grid->left, "<Leave>", 0, 0);
  EXPECT_EQ(grid->row_tip().text(), "");
  EXPECT_FALSE(grid->row_tip().pending() || grid->row_tip().shown());
}

TEST_F(MatrixGridTest, GhostHooksAndScreenPoints) {
  const MatrixGrid::Periods periods{period("P1"), period("P2"), period("P3")};
  vm::GridModel m;
  for (int i = 0; i < 30; ++i) m.rows.push_back({"E" + std::to_string(i), "E" + std::to_string(i)});
  auto grid = make({"mon", "tue"}, periods, m);
  EXPECT_FALSE(grid->ghost_shown());
  grid->move_ghost(300, 300);  // nothing to move yet
  EXPECT_FALSE(grid->ghost_shown());

  grid->show_ghost(chip("L#1", "#1E88E5", 2), 200, 150);
  in().update();
  ASSERT_TRUE(grid->ghost_shown());
  EXPECT_EQ(grid->ghost().text, "MAT");
  EXPECT_EQ(grid->ghost().size, cgl::ghost_size(grid->grid_layout(), 2));
  EXPECT_GT(grid->ghost().size.first, cgl::ghost_size(grid->grid_layout(), 1).first);
  const std::string first = grid->ghost().window()->path();
  grid->move_ghost(260, 190);
  EXPECT_EQ(grid->ghost().at, (std::pair<double, double>{260, 190}));
  // A chip without a colour still gets a ghost; the earlier one goes.
  vm::BadgeSpec plain = chip("L#2", "");
  plain.color.reset();
  grid->show_ghost(plain, 210, 160);
  in().update();
  ASSERT_TRUE(grid->ghost_shown());
  EXPECT_EQ(grid->ghost().size, cgl::ghost_size(grid->grid_layout(), 1));
  EXPECT_FALSE(in().exists(first) && first != grid->ghost().window()->path());
  grid->hide_ghost();
  EXPECT_FALSE(grid->ghost_shown());

  // A canvas point of the scrolled body lands on the screen where the body shows it.
  grid->body.yview_scroll(3, "units");
  in().update();
  const auto& g = grid->grid_layout();
  const ui::matrix::layout::Box b = g.cell_box(4, "mon", "P2");
  const double cx = (b.x0 + b.x1) / 2.0, cy = (b.y0 + b.y1) / 2.0;
  const auto [sx, sy] = grid->screen_point(cx, cy);
  EXPECT_EQ(grid->body.canvasx(sx - grid->body.rootx()), cx);
  EXPECT_EQ(grid->body.canvasy(sy - grid->body.rooty()), cy);
  EXPECT_EQ(grid->cell_at(cx, cy), (Cell{4, "mon", "P2"}));
  EXPECT_EQ(in().call({"winfo", "containing", static_cast<int>(sx), static_cast<int>(sy)}).str(), grid->body.path());
}

TEST_F(MatrixGridTest, SampleSchoolChipsShowTheirSubjectColours) {
  auto data = core::sample_data::s2("en");
  data.placements = core::sample_data::s2_reference_placements(data, "en");
  const vm::GridModel m = vm::build_model(data, data.placements, vm::BY_GRADE);
  top.set_geometry("1800x1000+0+0");
  auto grid = make(data.config.school_days, data.ordered_periods(), m);
  gui_test::pump_until([&] { return grid->laid_for() == grid->body.width(); });
  in().update();
  const auto shot = tk::capture(grid->body);
  const auto dir = std::filesystem::path(PELANTRO_BINARY_DIR) / "test-artifacts";
  std::filesystem::create_directories(dir);
  core::image::write_png(dir / "matrix-s2.png", shot);
  int probed = 0;
  for (const auto& [cell, badge] : m.badges) {
    if (!badge.color || badge.split) continue;
    const auto box = grid->grid_layout().badge_box(cell.row, cell.day, cell.period_id, static_cast<int>(badge.span));
    const int x = box.x0 + 3, y = (box.y0 + box.y1) / 2;
    if (x >= shot.width || y >= shot.height) continue;
    const auto rgb = ui::colors::hex_to_rgb(*badge.color);
    const auto p = shot.at(x, y);
    EXPECT_EQ((std::array<int, 3>{p[0], p[1], p[2]}), rgb) << badge.block_id << " at " << x << "," << y;
    ++probed;
  }
  EXPECT_GT(probed, 50);
}

}  // namespace canvas_grid_test
