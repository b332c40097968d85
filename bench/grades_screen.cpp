// The grades and classes screen over the large demo, on a display (run under xvfb-run): the centre
// refreshed with every section selected (the rows, ticks, notes and tips of the class list, the
// title, the detail), the same content from the display-free model alone, and one roster fill (the
// four maps, the cells and tags of every row, the sort and the column fit). Counters: the sections
// and the centre's rows.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "ui/views/class_editing/assign_list.hpp"
#include "ui/views/class_editing/class_panel.hpp"
#include "ui/views/grades_classes/grades_classes.hpp"

#include "bench/demo_fixture.hpp"

namespace {

namespace gc = ui::views::grades_classes;

class Screen : public ui::views::GradesClassesView {
 public:
  using GradesClassesView::GradesClassesView;
  using GradesClassesView::_fill_roster;
  using GradesClassesView::refresh_center;
};

struct Fixture : bench::ScreenDemo<Screen> {
  std::vector<std::string> sections;

  Fixture() : ScreenDemo("grades", "1600x900+0+0", false) {
    for (const auto& section : project.data()->sections) sections.push_back(section->id);
  }
};

Fixture& fixture() { return bench::once<Fixture>(); }

void BM_CentreAllSections(benchmark::State& st) {
  Fixture& f = fixture();
  f.view->tree().selection_set(f.sections);
  f.interp->update();
  for (auto _ : st) {
    f.view->refresh_center();
    f.interp->update_idletasks();
  }
  st.counters["sections"] = static_cast<double>(f.view->selected_ids().size());
  st.counters["rows"] = static_cast<double>(f.view->rows().size());
}

void BM_CentreModelAllSections(benchmark::State& st) {
  Fixture& f = fixture();
  const core::SchoolData& data = *f.project.data();
  std::size_t rows = 0;
  for (auto _ : st) {
    const gc::Center shown = gc::center(&data, f.sections, "", gc::class_texts(data));
    rows = shown.rows.size();
    benchmark::DoNotOptimize(shown.notes.size());
  }
  st.counters["sections"] = static_cast<double>(f.sections.size());
  st.counters["rows"] = static_cast<double>(rows);
}

void BM_RosterFill(benchmark::State& st) {
  Fixture& f = fixture();
  for (auto _ : st) {
    f.view->_fill_roster();
    f.interp->update_idletasks();
  }
  st.counters["sections"] = static_cast<double>(f.view->tree().children("").size());
}

BENCHMARK(BM_CentreAllSections)->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_CentreModelAllSections)->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_RosterFill)->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) { return bench::run_benchmarks<Fixture>(argc, argv); }
