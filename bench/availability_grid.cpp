// The availability grid with the busiest teacher's week of the large sample school (s7) and its
// known timetable, in edit mode with the teacher's lessons, drawn on a display (run under
// xvfb-run): one full repaint (the model's item list and its replay on the canvas, with Tk's
// redraw). Target: a median under 8 ms. The item count is reported as a counter.
#include <benchmark/benchmark.h>

#include <map>

#include "core/catalog/school_day.hpp"
#include "core/samples/sample_data.hpp"
#include "core/school/entity_week.hpp"
#include "ui/tk/interp.hpp"
#include "ui/widgets/availability_grid.hpp"

#include "bench/demo_fixture.hpp"

namespace {

using namespace core;
namespace ag = ui::widgets::availability_grid;
namespace tk = ui::tk;

struct Fixture : bench::DemoWindow {
  SchoolData data;
  std::shared_ptr<ui::widgets::AvailabilityGrid> grid;
  std::string teacher;
  std::size_t lessons = 0;

  Fixture() : DemoWindow("availability-grid", "900x600+0+0") {
    data = bench::s7_placed();
    std::map<std::string, std::map<entity_week::Slot, std::vector<entity_week::Occupant>>> weeks;
    for (const auto& t : data.teachers) {
      auto week = entity_week::week(data, data.placements, entity_week::TEACHERS, t->id);
      std::size_t n = 0;
      for (const auto& [slot, occupants] : week) n += occupants.size();
      if (n > lessons) {
        lessons = n;
        teacher = t->id;
      }
      weeks[t->id] = std::move(week);
    }
    std::map<std::string, std::optional<std::string>> colors;
    for (const auto& s : data.subjects) colors[s->id] = s->color_hex;
    ag::Cells cells;
    for (const auto& [slot, occupants] : weeks[teacher]) {
      ag::GridCell cell;
      cell.span = static_cast<int>(occupants.front().duration());
      for (const auto& o : occupants) {
        cell.parts.push_back({o.subject_id, o.section_id, colors[o.subject_id]});
        cell.split = cell.split || o.is_split;
      }
      cells.insert_or_assign({slot.first, slot.second}, cell);
    }
    ag::SlotTexts blocked;
    for (const auto& a : data.availability)
      if (a->entity_type == EntityType::TEACHER && a->entity_id == teacher)
        for (const auto& day : data.config.school_days)
          for (const auto& p : data.ordered_periods())
            if (!p->is_break && a->covers(day, p->id)) blocked.insert_or_assign({day, p->id}, a->reason);
    grid = tk::make<ui::widgets::AvailabilityGrid>(window, ag::Callbacks{.on_change = [](const ag::SlotTexts&) {}});
    grid->widget().pack({.fill = tk::Fill::Both, .expand = true});
    grid->set_data(data.config.school_days, {data.ordered_periods(), core::school_day::numbers(data)}, blocked, {},
                   cells);
    grid->set_mode(ag::EDIT);
    interp->update();
  }
};

void BM_RedrawBusiestTeacher(benchmark::State& st) {
  static Fixture f;
  for (auto _ : st) {
    f.grid->draw();
    f.interp->update();
  }
  st.counters["items"] = static_cast<double>(f.grid->widget().call("find", {"all"}).to_list().size());
  st.counters["lessons"] = static_cast<double>(f.lessons);
  st.counters["cells"] = static_cast<double>(f.grid->model().cells().size());
}
BENCHMARK(BM_RedrawBusiestTeacher)->Unit(benchmark::kMillisecond)->Iterations(50)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
