// A catalog screen's inspector over the large demo solved by the fast solver, drawn on a display (run under xvfb-run): one
// load of the busiest teacher (the most placed lesson blocks, else the most weekly periods) into a
// form of eight fields with the week panel: the title, the fields with their checks, the teacher's
// blocked slots and week, and the grid's data and drawing. Counters: the teacher's placed blocks
// and lessons.
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <utility>

#include "core/school/entity_week.hpp"

#include "bench/demo_fixture.hpp"

namespace {

namespace catalog = ui::views::catalog;

class Screen : public bench::TeacherCatalog<Screen> {
 public:
  using TeacherCatalog::TeacherCatalog;
  using CatalogView::_load_inspector;

  static const catalog::CatalogSettings& settings() {
    static const catalog::CatalogSettings s = teachers(
        {{"abbreviation", 70}},
        teacher_fields({{.column = "max_periods_day", .kind = "integer"},
                        {.column = "max_consecutive", .kind = "integer"},
                        {.column = "max_gaps_day", .kind = "integer"}}));
    return s;
  }
};

void BM_LoadBusiestTeacher(benchmark::State& st) {
  // A timetable, so that the teacher's week is full: the fast solver's.
  bench::CatalogDemo demo("inspector", "1366x900+0+0", true);
  auto& interp = demo.interp;
  auto& project = demo.project;

  // The busiest teacher: the most placed blocks, ties and an unsolved demo by weekly periods.
  std::map<std::string, int> periods, lessons;
  for (const auto& lesson : project.data()->lessons) {
    if (lesson->teacher_id.empty() || lesson->teacher_id == core::ANY_TEACHER) continue;
    periods[lesson->teacher_id] += static_cast<int>(lesson->weekly_periods);
    ++lessons[lesson->teacher_id];
  }
  auto blocks = bench::placed_blocks(project, core::entity_week::TEACHERS);
  std::string busiest;
  for (const auto& [teacher, count] : periods)
    if (busiest.empty() || std::pair(blocks[teacher], count) > std::pair(blocks[busiest], periods[busiest])) busiest = teacher;

  auto view = bench::show_screen<Screen>(demo.window, project, demo.host);
  view->select(busiest);
  interp->update();
  for (auto _ : st) {
    view->_load_inspector();
    interp->update_idletasks();
  }
  double placed = 0;
  for (const auto& [slot, occupants] : view->week()) placed += static_cast<double>(occupants.size());
  st.counters["week_groups"] = placed;
  st.counters["lessons"] = lessons[busiest];
  st.counters["weekly_periods"] = periods[busiest];
  view->widget().destroy();
  interp->update();
}

BENCHMARK(BM_LoadBusiestTeacher)->Unit(benchmark::kMillisecond)->Iterations(40);

}  // namespace

BENCHMARK_MAIN();
