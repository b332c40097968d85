// The drop targets of a dragged block on the large sample school (s7, about 2300 blocks) with its
// known timetable. Targets: asking the rules for the targets of one block (every start slot of the
// week ranked) stays within 5 ms for every block, in each view's scope; the counters give the
// median and the worst block. The painting of one drag's targets (`compute`: rows, overlays and
// Tk's forced redraw) is measured on a display (run under xvfb-run) and reported the same way.
// Only the painting benchmark needs the display: --benchmark_filter=Targets runs without one.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

#include "core/base/logging.hpp"
#include "core/project/project.hpp"
#include "core/samples/sample_data.hpp"
#include "core/solver/constraints.hpp"
#include "core/solver/manual_edit.hpp"
#include "core/workbook/excel_io.hpp"
#include "ui/look/theme.hpp"
#include "ui/look/theme_layer.hpp"
#include "ui/matrix/canvas_grid.hpp"
#include "ui/matrix/interaction.hpp"
#include "ui/tk/interp.hpp"

#include "bench/demo_fixture.hpp"

namespace {

using namespace core;
namespace me = core::manual_edit;
namespace vm = ui::matrix::view_logic;
namespace il = ui::matrix::interaction_logic;
namespace tk = ui::tk;

void report(benchmark::State& st, std::vector<double> ms) {
  std::sort(ms.begin(), ms.end());
  if (ms.empty()) return;
  st.counters["blocks"] = static_cast<double>(ms.size());
  st.counters["median_ms"] = ms[ms.size() / 2];
  st.counters["worst_ms"] = ms.back();
}

// ---- the rules alone ----------------------------------------------------------------------------

constraints::ScheduleState& s7_state() {
  static constraints::ScheduleState state = constraints::load_state(bench::s7_placed()).state;
  return state;
}

void targets_of_every_block(benchmark::State& st, problem::ResourceKind scope) {
  constraints::ScheduleState& state = s7_state();
  std::vector<double> ms;
  for (auto _ : st) {
    ms.clear();
    for (const auto& block : state.problem().blocks) {
      const auto t0 = std::chrono::steady_clock::now();
      const me::Targets targets = me::targets(state, block.id, scope);
      const auto t1 = std::chrono::steady_clock::now();
      benchmark::DoNotOptimize(targets.size());
      ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
  }
  report(st, ms);
}

void BM_TargetsBySection(benchmark::State& st) { targets_of_every_block(st, problem::SECTION); }
void BM_TargetsByTeacher(benchmark::State& st) { targets_of_every_block(st, problem::TEACHER); }
void BM_TargetsByRoom(benchmark::State& st) { targets_of_every_block(st, problem::ROOM); }
BENCHMARK(BM_TargetsBySection)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_TargetsByTeacher)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_TargetsByRoom)->Unit(benchmark::kMillisecond)->Iterations(1);

// ---- compute on the grid -------------------------------------------------------------------------

struct NoTimer : il::Timer {
  void after(int, std::function<void()>) override {}
};

struct Screen : il::Screen {
  il::Grid* port = nullptr;
  std::string view;
  const vm::GridModel* shown = nullptr;
  il::Grid* grid() override { return port; }
  std::string current_view() const override { return view; }
  const vm::GridModel& model() const override { return *shown; }
  void select_block(const std::optional<std::string>&) override {}
  bool over_shelf(int, int) override { return false; }
  bool unassign(const std::string&) override { return false; }
  void refused(const std::string&, const std::string&) override {}
};

struct Fixture : bench::DemoWindow {
  project::Project project;

  Fixture() : DemoWindow("targets", "1900x1000+0+0") {
    logging::set_stderr_enabled(false);
    excel_io::create_workbook(bench::s7_placed(), data / "s7.pelantro.xlsx", "es");
    project.open(data / "s7.pelantro.xlsx");
    interp->update();
  }
};

Fixture& fixture() { return bench::once<Fixture>(); }

void compute_in(benchmark::State& st, std::string_view view) {
  Fixture& f = fixture();
  const SchoolData& data = *f.project.data();
  const vm::GridModel model = vm::build_model(data, f.project.placements(), view);
  for (const auto& child : f.window.children()) child.destroy();
  auto grid = tk::make<ui::matrix::MatrixGrid>(f.window, data.config.school_days, data.ordered_periods(), model,
                                               "matrix.col_grade");
  grid->widget().pack({.fill = tk::Fill::Both, .expand = true});
  f.interp->update();
  grid->restretch();
  grid->fit_rows(900);
  f.interp->update();
  ui::matrix::GridPort port(grid);
  Screen screen;
  screen.port = &port;
  screen.view = std::string(view);
  screen.shown = &grid->model();
  NoTimer timer;
  il::MatrixInteraction interaction(f.project, screen, timer);
  // Every 25th chip of the view, as a drag would start it.
  std::vector<std::string> blocks;
  std::size_t i = 0;
  for (const auto& [cell, badge] : model.badges)
    if (i++ % 25 == 0) blocks.push_back(badge.block_id);
  std::vector<double> paint, whole;
  int painted = 0;
  for (auto _ : st) {
    paint.clear();
    whole.clear();
    for (const auto& block : blocks) {
      painted = interaction.compute(block);
      paint.push_back(interaction.last_paint_ms);
      whole.push_back(interaction.last_compute_ms);
      grid->clear_targets();
      f.interp->update();
    }
  }
  report(st, paint);
  std::sort(whole.begin(), whole.end());
  if (!whole.empty()) st.counters["compute_worst_ms"] = whole.back();
  st.counters["last_overlays"] = painted;
}

void BM_ComputePaintByGrade(benchmark::State& st) { compute_in(st, vm::BY_GRADE); }
void BM_ComputePaintByTeacher(benchmark::State& st) { compute_in(st, vm::BY_TEACHER); }
void BM_ComputePaintByClassroom(benchmark::State& st) { compute_in(st, vm::BY_CLASSROOM); }
BENCHMARK(BM_ComputePaintByGrade)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ComputePaintByTeacher)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ComputePaintByClassroom)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
