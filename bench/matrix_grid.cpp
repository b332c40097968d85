// The timetable grid of the large sample school (s7, about 2300 blocks) with its known timetable,
// drawn on a display (run under xvfb-run): a full drawing of each view with Tk's redraw, and the
// incremental update after one manual move. Targets: a full drawing within 150 ms for the largest
// view, an update within 40 ms. The item counts of each view are reported as counters.
#include <benchmark/benchmark.h>

#include "core/samples/sample_data.hpp"
#include "core/solver/constraints.hpp"
#include "core/solver/timetable_view.hpp"
#include "ui/look/theme.hpp"
#include "ui/look/theme_layer.hpp"
#include "ui/matrix/canvas_grid.hpp"
#include "ui/tk/interp.hpp"

#include "bench/demo_fixture.hpp"

namespace {

using namespace core;
namespace vm = ui::matrix::view_logic;
namespace tk = ui::tk;

struct Fixture : bench::DemoWindow {
  SchoolData data;
  std::vector<timetable_view::TeacherGap> gaps;

  Fixture() : DemoWindow("matrix-grid", "1900x1000+0+0") {
    data = bench::s7_placed();
    gaps = timetable_view::teacher_gaps(constraints::load_state(data).state);
    interp->update();
  }
  vm::GridModel model(std::string_view view, const std::vector<Ref<Placement>>& placements) const {
    return vm::build_model(data, placements, view, std::nullopt, view == vm::BY_TEACHER ? gaps : decltype(gaps){});
  }
  std::shared_ptr<ui::matrix::MatrixGrid> grid(std::string_view view) {
    for (const auto& child : window.children()) child.destroy();
    auto g = tk::make<ui::matrix::MatrixGrid>(window, data.config.school_days, data.ordered_periods(),
                                              model(view, data.placements), "matrix.break_label");
    g->widget().pack({.fill = tk::Fill::Both, .expand = true});
    interp->update();
    g->restretch();
    g->fit_rows(900);
    interp->update();
    return g;
  }
};

Fixture& fixture() { return bench::once<Fixture>(); }

void draw(benchmark::State& st, std::string_view view) {
  auto& f = fixture();
  auto g = f.grid(view);
  for (auto _ : st) {
    g->draw();
    f.interp->update();
  }
  st.counters["body_items"] = static_cast<double>(g->body.call("find", {"all"}).to_list().size());
  st.counters["all_items"] = st.counters["body_items"] +
                             static_cast<double>(g->top.call("find", {"all"}).to_list().size() +
                                                 g->left.call("find", {"all"}).to_list().size() +
                                                 g->corner.call("find", {"all"}).to_list().size());
  st.counters["chips"] = static_cast<double>(g->model().badges.size());
}

void BM_DrawByGrade(benchmark::State& st) { draw(st, vm::BY_GRADE); }
void BM_DrawByTeacher(benchmark::State& st) { draw(st, vm::BY_TEACHER); }
void BM_DrawByClassroom(benchmark::State& st) { draw(st, vm::BY_CLASSROOM); }
BENCHMARK(BM_DrawByGrade)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_DrawByTeacher)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_DrawByClassroom)->Unit(benchmark::kMillisecond)->Iterations(10);

// Two single periods of one class on one day swapped, the model rebuilt as the screen does after an
// edit, applied to the grid and shown; then swapped back.
void BM_ApplyOneMove(benchmark::State& st) {
  auto& f = fixture();
  auto g = f.grid(vm::BY_GRADE);
  const vm::GridModel a = f.model(vm::BY_GRADE, f.data.placements);
  std::string first, second;
  for (const auto& [cell, badge] : a.badges) {
    if (badge.span != 1) continue;
    if (first.empty()) {
      first = badge.block_id;
      continue;
    }
    const auto& start = *std::find_if(a.badges.begin(), a.badges.end(),
                                      [&](const auto& e) { return e.second.block_id == first; });
    if (start.first.row == cell.row && start.first.day == cell.day) {
      second = badge.block_id;
      break;
    }
  }
  auto moved = f.data.placements;
  auto one = std::find_if(moved.begin(), moved.end(), [&](const auto& p) { return p->block_id == first; });
  auto two = std::find_if(moved.begin(), moved.end(), [&](const auto& p) { return p->block_id == second; });
  const std::string period_one = (*one)->period_id;
  *one = modified(*one, [&](Placement& p) { p.period_id = (*two)->period_id; p.origin = Origin::MANUAL; });
  *two = modified(*two, [&](Placement& p) { p.period_id = period_one; p.origin = Origin::MANUAL; });
  const vm::GridModel b = f.model(vm::BY_GRADE, moved);
  bool flip = false;
  int cells = 0;
  for (auto _ : st) {
    cells = g->apply_model(flip ? a : b);
    f.interp->update();
    flip = !flip;
  }
  st.counters["cells"] = cells;
}
BENCHMARK(BM_ApplyOneMove)->Unit(benchmark::kMillisecond)->Iterations(40);

}  // namespace

BENCHMARK_MAIN();
