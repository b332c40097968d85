// The subjects screen over the large demo solved by the fast solver, on a display (run under
// xvfb-run): selecting a subject in the roster, with the centre pane of its teachers and classes,
// the demand line, the form and the week grid of its lessons rebuilt and drawn. Two subjects
// alternate (the two with the most weekly periods) so that every selection is a change. The
// figure to watch is the median time of one selection.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "core/catalog/catalog_stats.hpp"
#include "tests/ui/views/class_host_screen.hpp"
#include "ui/views/subjects/subjects.hpp"

#include "bench/demo_fixture.hpp"

namespace {

struct Demo : bench::ScreenDemo<ui::views::SubjectsView, class_host::Host> {
  std::vector<std::string> subjects;  // the two with the most weekly periods

  Demo() : ScreenDemo("subjects", "1600x900+0+0", true) {
    subjects = bench::most(core::catalog_stats::subject_periods(*project.data()), 2);
  }
};

Demo& demo_once() { return bench::once<Demo>(); }

void BM_SelectSubject(benchmark::State& st) {
  Demo& demo = demo_once();
  if (demo.subjects.size() < 2) {
    st.SkipWithError("the demo has fewer than two subjects with lessons");
    return;
  }
  std::size_t i = 0;
  std::vector<double> times;
  for (auto _ : st) {
    const auto start = std::chrono::steady_clock::now();
    demo.view->select(demo.subjects[i++ % 2]);
    demo.interp->update_idletasks();
    times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  if (!times.empty()) st.counters["median_ms"] = times[times.size() / 2];
  st.counters["rows"] = static_cast<double>(demo.view->rows().size());
  st.counters["week_slots"] = static_cast<double>(demo.view->week().size());
}

BENCHMARK(BM_SelectSubject)->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) { return bench::run_benchmarks<Demo>(argc, argv); }
