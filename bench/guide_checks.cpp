// The guide's step checks as one rendering of its strip asks them, with the "large" demo open and
// solved: the check of the current step and `done` of every other step of the mode. The strip is
// drawn anew on every project change while the guide runs. One run per mode and current step.
#include <benchmark/benchmark.h>

#include <string>

#include "core/guide/guide.hpp"

#include "bench/demo_fixture.hpp"

namespace {

namespace g = core::guide;

void BM_StripChecks(benchmark::State& state) {
  const auto& project = bench::once<bench::DemoProject>("guide", true).project;
  const auto mode = g::MODES[static_cast<std::size_t>(state.range(0))];
  const g::StepList steps = *g::steps_of(mode);
  const auto current = static_cast<std::size_t>(state.range(1));
  const g::Record record = g::start(mode).at(steps[current]).past(steps[0]).with_flag(g::DOWNLOADED);
  std::size_t done_count = 0;
  for (auto _ : state) {
    const g::Check chk = g::check(record.step, project, record);
    benchmark::DoNotOptimize(chk.ready());
    done_count = 0;
    for (const auto step : steps)
      if (step != record.step && g::done(step, project, record)) ++done_count;
  }
  state.counters["done"] = static_cast<double>(done_count);
  state.SetLabel(std::string(mode) + "/" + std::string(steps[current]));
}
BENCHMARK(BM_StripChecks)
    ->Apply([](benchmark::internal::Benchmark* b) {
      for (std::size_t mode = 0; mode < g::MODES.size(); ++mode)
        for (std::size_t step = 0; step < g::STEPS[mode].steps.size(); ++step)
          b->Args({static_cast<std::int64_t>(mode), static_cast<std::int64_t>(step)});
    })
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
