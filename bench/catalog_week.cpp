// A stroke of availability on a catalog screen's week grid, drawn on a display (run under
// xvfb-run): the large demo solved by the fast solver, its busiest teacher (the most placed lesson
// blocks) in edit mode, and a stroke over three free periods of one day. Timed from the release of
// the pointer to the grid redrawn: the availability rows rewritten, the project's data edit (the
// workbook re-read, audited, the timetable state rebuilt), the screen reloaded and the grid drawn.
// Each stroke is taken back, untimed, before the next. Counters: the teacher's placed blocks.
#include <benchmark/benchmark.h>

#include <string>
#include <utility>
#include <vector>

#include "core/school/entity_week.hpp"
#include "ui/widgets/availability_grid.hpp"
#include "ui/widgets/segmented.hpp"

#include "bench/demo_fixture.hpp"

namespace {

namespace catalog = ui::views::catalog;
namespace ag = ui::widgets::availability_grid;

class Screen : public bench::TeacherCatalog<Screen> {
 public:
  using TeacherCatalog::TeacherCatalog;
  using CatalogView::undo;

  static const catalog::CatalogSettings& settings() {
    static const catalog::CatalogSettings s = teachers({{"abbreviation", 70}}, teacher_fields({}));
    return s;
  }
};

// Three free editable periods in a row on one day, or none.
std::vector<ag::Slot> free_run(const ag::GridModel& grid) {
  for (const std::string& day : grid.days()) {
    std::vector<ag::Slot> run;
    for (const auto& period : grid.periods()) {
      const ag::Slot slot{day, period->id};
      if (period->is_break) continue;
      if (!grid.is_editable(slot) || grid.blocked().contains(slot)) {
        run.clear();
        continue;
      }
      run.push_back(slot);
      if (run.size() == 3) return run;
    }
  }
  return {};
}

void BM_StrokeOnBusiestTeacher(benchmark::State& st) {
  bench::CatalogDemo demo("week", "1366x900+0+0", true);
  auto& interp = demo.interp;
  auto& project = demo.project;

  const auto blocks = bench::placed_blocks(project, core::entity_week::TEACHERS);
  const std::string busiest = bench::busiest(blocks);

  auto view = bench::show_screen<Screen>(demo.window, project, demo.host);
  view->select(busiest);
  view->mode_switch()->invoke(std::string(ag::EDIT));
  interp->update();
  ag::GridModel& grid = view->availability_grid()->model();
  const std::vector<ag::Slot> run = free_run(grid);
  if (run.size() != 3) {
    st.SkipWithError("no three free periods in a row");
    return;
  }
  const auto centre = [&](const ag::Slot& slot) {
    const ag::Box box = grid.cell_box(slot.day, slot.period);
    return std::pair<double, double>{(box.x0 + box.x1) / 2, (box.y0 + box.y1) / 2};
  };
  for (auto _ : st) {
    st.PauseTiming();
    grid.press(centre(run[0]).first, centre(run[0]).second);
    grid.drag(centre(run[1]).first, centre(run[1]).second);
    grid.drag(centre(run[2]).first, centre(run[2]).second);
    st.ResumeTiming();
    grid.release();
    interp->update_idletasks();
    st.PauseTiming();
    if (!grid.blocked().contains(run[2]) || !view->undo()) {
      st.SkipWithError("the stroke was not stored");
      break;
    }
    interp->update_idletasks();
    st.ResumeTiming();
  }
  st.counters["week_groups"] = blocks.at(busiest);
  st.counters["last_edit_ms"] = view->last_edit_ms;
  view->widget().destroy();
  interp->update();
}

BENCHMARK(BM_StrokeOnBusiestTeacher)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
