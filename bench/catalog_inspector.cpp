// A catalog screen's inspector over the large demo solved by the fast solver, drawn on a display (run under xvfb-run): one
// load of the busiest teacher (the most placed lesson blocks, else the most weekly periods) into a
// form of eight fields with the week panel: the title, the fields with their checks, the teacher's
// blocked slots and week, and the grid's data and drawing. Counters: the teacher's placed blocks
// and lessons.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <map>
#include <string>

#include "core/i18n/i18n.hpp"
#include "core/project/project.hpp"
#include "core/school/entity_week.hpp"
#include "core/solver/solver.hpp"
#include "ui/tk/interp.hpp"
#include "ui/views/catalog_base.hpp"

#include "bench/demo_fixture.hpp"

namespace {

namespace tk = ui::tk;
namespace catalog = ui::views::catalog;
namespace fs = std::filesystem;

using Host = bench::QuietCatalogHost;

class Screen : public ui::views::CatalogView {
 public:
  Screen(Key key, const tk::Widget& parent, core::project::Project& project, catalog::CatalogHost& host)
      : CatalogView(key, parent, project, host, settings()) {}
  using CatalogView::_load_inspector;

  static const catalog::CatalogSettings& settings() {
    static const catalog::CatalogSettings s{
        .SHEET = "teachers",
        .NAME = "bench",
        .COLUMNS = {{"abbreviation", 70}},
        .FIELDS = {{.column = "name", .span = 2},
                   {.column = "abbreviation"},
                   {.column = "color_hex", .kind = "avatar"},
                   {.column = "contract_hours", .kind = "integer"},
                   {.column = "max_periods_day", .kind = "integer"},
                   {.column = "max_consecutive", .kind = "integer"},
                   {.column = "max_gaps_day", .kind = "integer"},
                   {.column = "email", .span = 2}},
        .HAS_AVAILABILITY = true};
    return s;
  }

 protected:
  FirstCell first_cell(const catalog::Entity& entity) override { return {*catalog::entity_name(entity)}; }
};

void BM_LoadBusiestTeacher(benchmark::State& st) {
  bench::CatalogDemo demo("inspector", "1366x900+0+0");
  auto& interp = demo.interp;
  auto& project = demo.project;
  // A timetable, so that the teacher's week is full: the fast solver's.
  project.audit_before_solve();
  project.begin_solve();
  project.apply_solution(
      core::solver::solve(*project.data(), core::solver::SolverConfig::for_mode("fast", project.next_seed())));
  project.end_solve();

  // The busiest teacher: the most placed blocks, ties and an unsolved demo by weekly periods.
  std::map<std::string, int> blocks, periods, lessons;
  for (const auto& lesson : project.data()->lessons) {
    if (lesson->teacher_id.empty() || lesson->teacher_id == core::ANY_TEACHER) continue;
    periods[lesson->teacher_id] += static_cast<int>(lesson->weekly_periods);
    ++lessons[lesson->teacher_id];
  }
  const auto placements = project.placements();
  for (const auto& [teacher, count] : periods)
    for (const auto& [slot, occupants] : core::entity_week::week(*project.data(), placements, "teachers", teacher))
      blocks[teacher] += static_cast<int>(occupants.size());
  std::string busiest;
  for (const auto& [teacher, count] : periods)
    if (busiest.empty() || std::pair(blocks[teacher], count) > std::pair(blocks[busiest], periods[busiest])) busiest = teacher;

  auto view = ui::views::make_screen<Screen>(demo.window, project, demo.host);
  view->widget().pack({.fill = tk::Fill::Both, .expand = true});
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
