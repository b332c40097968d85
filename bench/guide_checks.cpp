// The guide's step checks as one rendering of its strip asks them, with the "large" demo open and
// solved: the check of the current step and `done` of every other step of the mode. The strip is
// drawn anew on every project change while the guide runs. One run per mode and current step.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>

#include "core/guide/guide.hpp"
#include "core/i18n/i18n.hpp"
#include "core/project/project.hpp"
#include "core/solver/solver.hpp"

#include "bench/demo_fixture.hpp"

namespace {

namespace fs = std::filesystem;
namespace g = core::guide;

struct Fixture {
  bench::DataFolder data{"guide"};
  core::project::Project project;

  Fixture() {
    bench::open_demo(project, true);
  }
};

Fixture& fixture() { return bench::once<Fixture>(); }

void BM_StripChecks(benchmark::State& state) {
  const auto& project = fixture().project;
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
