// The school-day screen over the "large" demo, solved, in the main window at 1366x768, drawn on a
// display (run under xvfb-run). A reload runs after every project change while the screen stays
// subscribed: day boxes, buttons, the level choice, the table's lines, the foot and the preview
// (closed periods walk every availability row). A row selection redraws the preview.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/main_window.hpp"

namespace {

struct Fixture : bench::MainWindow {
  ui::views::SchoolDayView* day = nullptr;

  Fixture() : MainWindow("school-day") {
    bench::open_demo(project, true);
    day = show_school_day();
  }
};

Fixture& fixture() { return bench::once<Fixture>(); }

void BM_ReloadAndFill(benchmark::State& st) {
  auto& f = fixture();
  for (auto _ : st) {
    f.day->reload();
    f.interp->update_idletasks();
  }
  st.counters["rows"] = static_cast<double>(f.day->tree.children().size());
}
BENCHMARK(BM_ReloadAndFill)->Unit(benchmark::kMillisecond)->Iterations(30);

void BM_SelectRow(benchmark::State& st) {
  auto& f = fixture();
  const std::vector<std::string> items = f.day->tree.children();
  std::size_t next = 0;
  for (auto _ : st) {
    f.day->tree.selection_set({items[next++ % items.size()]});
    f.interp->update();
  }
}
BENCHMARK(BM_SelectRow)->Unit(benchmark::kMillisecond)->Iterations(30);

}  // namespace

int main(int argc, char** argv) { return bench::run_benchmarks<Fixture>(argc, argv); }
