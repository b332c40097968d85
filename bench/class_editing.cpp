// The class editor over the large demo solved by the fast solver, on a display (run under
// xvfb-run), through the test host screen (one row per subject of the selected section):
// - focusing a class row: the list's focus, the detail built and shown, and the week glow, with
//   the drawing that follows; two rows alternate so that every focus is a change;
// - one weekly-periods step of the focused class written and reloaded (a step up and a step down
//   per iteration), reported per step.
// The section is the one with the most placed blocks; the rows are its two busiest subjects.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/school/entity_week.hpp"
#include "tests/ui/views/class_host_screen.hpp"
#include "ui/widgets/message.hpp"

#include "bench/demo_fixture.hpp"

namespace {

struct Demo : bench::ScreenDemo<class_host::Screen, class_host::Host> {
  std::string section;
  std::vector<std::string> rows;  // the two busiest subject rows
  double placed = 0;

  Demo() : ScreenDemo("classes", "1600x900+0+0", true) {
    const auto blocks = bench::placed_blocks(project, core::entity_week::SECTIONS);
    section = bench::busiest(blocks);
    placed = blocks.at(section);

    view->select(section);
    interp->update();
    // The subjects of the section by weekly periods, busiest first.
    std::map<std::string, std::int64_t> periods;
    for (const auto& row : view->rows()) {
      std::int64_t& count = periods[row.key];
      for (const auto& [id, list] : row.plan_classes)
        for (const auto& item : list) count += item.periods;
    }
    rows = bench::most(periods, 2);
    ui::widgets::message::responder = [](const std::string&, const std::string&, const std::vector<std::string>&) {
      return std::optional<std::string>("go");
    };
  }
  ~Demo() { ui::widgets::message::responder = nullptr; }
};

Demo& demo_once() { return bench::once<Demo>(); }

void BM_FocusClassRow(benchmark::State& st) {
  Demo& demo = demo_once();
  if (demo.rows.size() < 2) {
    st.SkipWithError("the section has fewer than two subjects");
    return;
  }
  std::size_t i = 0;
  for (auto _ : st) {
    demo.view->focus_class_row(demo.rows[i++ % 2]);
    demo.interp->update_idletasks();
  }
  st.counters["placed_blocks"] = demo.placed;
  st.counters["rows"] = static_cast<double>(demo.view->rows().size());
  st.counters["details"] = demo.view->details;
}

void BM_StepPeriods(benchmark::State& st) {
  Demo& demo = demo_once();
  demo.view->focus_class_row(demo.rows.front());
  demo.interp->update();
  double total_ms = 0;
  for (auto _ : st) {
    const auto start = std::chrono::steady_clock::now();
    demo.view->step_periods(+1);
    demo.view->step_periods(-1);
    demo.interp->update_idletasks();
    total_ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  }
  st.counters["edits"] = static_cast<double>(demo.host.edits);
  st.counters["ms_per_step"] = total_ms / (2.0 * static_cast<double>(st.iterations()));
  st.counters["last_edit_ms"] = demo.view->last_edit_ms;
}

BENCHMARK(BM_FocusClassRow)->Unit(benchmark::kMillisecond)->Iterations(40)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_StepPeriods)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) { return bench::run_benchmarks<Demo>(argc, argv); }
