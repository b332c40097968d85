// The "large" demo from nothing: building the school (its sample generator included, which the
// program runs once per process), writing its workbook, and reading and auditing it for its figures.
// The first benchmark runs once in a fresh process, as the first opening of the demo does.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>

#include "core/samples/demos.hpp"

namespace {

namespace fs = std::filesystem;
namespace demos = core::demos;

// A data folder of its own, removed at the end.
struct DataFolder {
  fs::path path = fs::temp_directory_path() / ("pelantro-bench-demos-" + std::to_string(::getpid()));
  DataFolder() { ::setenv("PELANTRO_DATA_DIR", path.c_str(), 1); }
  ~DataFolder() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

void BM_LargeFromNothing(benchmark::State& state) {
  DataFolder folder;
  for (auto _ : state) benchmark::DoNotOptimize(demos::figures(demos::LARGE, "en"));
  state.SetLabel("generate, build, write, read and audit");
}
BENCHMARK(BM_LargeFromNothing)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_LargeBuild(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(demos::build(demos::LARGE, "en"));
  state.SetLabel("sample kept: copy, translate, short names");
}
BENCHMARK(BM_LargeBuild)->Unit(benchmark::kMillisecond);

void BM_LargeWrite(benchmark::State& state) {
  DataFolder folder;
  const fs::path target = folder.path / "demo_6_large.xlsx";
  for (auto _ : state) benchmark::DoNotOptimize(demos::write(demos::LARGE, "en", target));
}
BENCHMARK(BM_LargeWrite)->Unit(benchmark::kMillisecond);

void BM_LargeFigures(benchmark::State& state) {
  DataFolder folder;
  const fs::path book = demos::pristine(demos::LARGE, "en");
  for (auto _ : state) {
    // A new modification time each round, so the cache does not answer.
    fs::last_write_time(book, fs::last_write_time(book) + std::chrono::seconds(1));
    benchmark::DoNotOptimize(demos::figures(demos::LARGE, "en"));
  }
  state.SetLabel("read and audit");
}
BENCHMARK(BM_LargeFigures)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
