// Generation time of the large sample school. The program keeps its generation once made, so these
// measure the uncached work of one run.
#include <benchmark/benchmark.h>

#include "core/samples/sample_s7.hpp"

namespace {

void BM_S7Generate(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(core::sample_s7::generate());
  state.SetLabel("plan, hidden timetable, availability and names");
}
BENCHMARK(BM_S7Generate)->Unit(benchmark::kMillisecond);

void BM_S7HiddenTimetable(benchmark::State& state) {
  const auto plan = core::sample_s7::specs();
  for (auto _ : state) benchmark::DoNotOptimize(core::sample_s7::solve(plan));
  state.SetLabel("first layout and both annealing phases");
}
BENCHMARK(BM_S7HiddenTimetable)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
