// Generation time of the sample schools. The generated schools are memoised in the program, so
// these measure the uncached work: the whole search and assembly of each run.
#include <benchmark/benchmark.h>

#include "core/sample_s6.hpp"

namespace {

void BM_S6HiddenTimetable(benchmark::State& state) {
  const auto plan = core::sample_s6::specs();
  for (auto _ : state) benchmark::DoNotOptimize(core::sample_s6::solve(plan));
  state.SetLabel("plan, first layout and both annealing phases");
}
BENCHMARK(BM_S6HiddenTimetable)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
