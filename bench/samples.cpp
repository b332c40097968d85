// Generation time of the sample schools. The generated school is kept once made, so the
// generation benchmarks call the uncached steps: the whole search and assembly on every run.
#include <benchmark/benchmark.h>

#include "core/samples/sample_data.hpp"
#include "core/samples/sample_s6.hpp"

namespace {

void BM_S6Generate(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(core::sample_s6::generate());
  state.SetLabel("plan, hidden timetable, availability and school data");
}
BENCHMARK(BM_S6Generate)->Unit(benchmark::kMillisecond);

void BM_S6HiddenTimetable(benchmark::State& state) {
  const auto plan = core::sample_s6::specs();
  for (auto _ : state) benchmark::DoNotOptimize(core::sample_s6::solve(plan));
  state.SetLabel("first layout and both annealing phases");
}
BENCHMARK(BM_S6HiddenTimetable)->Unit(benchmark::kMillisecond);

// What every later call costs: a deep copy of the kept school, the strict limits, short names.
void BM_S6Copy(benchmark::State& state) {
  core::sample_s6::build();
  for (auto _ : state) benchmark::DoNotOptimize(core::sample_data::s6());
}
BENCHMARK(BM_S6Copy)->Unit(benchmark::kMicrosecond);

void BM_S3Copy(benchmark::State& state) {
  core::sample_data::build_s3("es");
  for (auto _ : state) benchmark::DoNotOptimize(core::sample_data::s3());
}
BENCHMARK(BM_S3Copy)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
