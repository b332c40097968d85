// One rendering of the guide strip's content with the "large" demo open and solved, the guide in
// mode "excel" at its "plan" step (where the class plan's pending teachers are counted): the step's
// check, `done` of every other step, the step texts and dot tips through the catalogue, the actions,
// and the setup tab marks (which ask `done` again). Everything but the Tk widgets. Target: under 10 ms.
#include <benchmark/benchmark.h>

#include "core/guide/guide.hpp"
#include "ui/controllers/guide_controller.hpp"

#include "bench/demo_fixture.hpp"

namespace {

namespace g = core::guide;
namespace gc = ui::guide_controller;

void BM_RenderAtPlan(benchmark::State& state) {
  const auto& project = bench::once<bench::DemoProject>("guide-render", true).project;
  const g::Record record = g::start(g::EXCEL)
                               .with_flag(g::DOWNLOADED)
                               .with_flag(g::IMPORTED)
                               .past(g::SCHOOL)
                               .past(g::SCHOOL_DAY)
                               .past(g::DOWNLOAD)
                               .past(g::IMPORT)
                               .past(g::REVIEW)
                               .past(g::AVAILABILITY)
                               .at(g::PLAN);
  const gc::DocumentFacts facts(project);
  std::size_t marked = 0;
  for (auto _ : state) {
    const auto view = gc::build_view(record, facts, {false, ""});
    benchmark::DoNotOptimize(view.dots.data());
    marked = gc::marks(record, facts).size();
  }
  state.counters["marks"] = static_cast<double>(marked);
}
BENCHMARK(BM_RenderAtPlan)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
