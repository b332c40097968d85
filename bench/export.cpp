// The export run on the large sample school with its known timetable: every grade, teacher and
// room timetable as its own PDF file, written as the export thread writes them (rendered in
// memory, temporary file, forced to disk, moved into place). Both CPU and wall time are reported:
// the run works on one thread, and the difference is the time spent waiting for the disk.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "core/exporter/packages.hpp"
#include "core/samples/sample_data.hpp"

namespace {

namespace fs = std::filesystem;
namespace pk = core::exporter::packages;

void BM_ExportS7EntityPdfs(benchmark::State& state) {
  const auto data = core::sample_data::s7("en");
  const auto placements = core::sample_data::s7_reference_placements(data, "en");
  std::string pattern = (fs::temp_directory_path() / "pelantro-bench-export-XXXXXX").string();
  const fs::path folder = ::mkdtemp(pattern.data());
  pk::ExportOptions options{.folder = folder};
  options.packages = {"grade", "teacher", "room"};
  const auto files = pk::plan(data, placements, options);
  std::size_t written = 0;
  for (auto _ : state) {
    written = pk::run(files, options, [](pk::ExportEvent) {}).size();
    benchmark::DoNotOptimize(written);
  }
  fs::remove_all(folder);
  if (written != files.size()) state.SkipWithError("a file was not written");
  state.counters["files"] = static_cast<double>(files.size());
  state.SetLabel("grade, teacher and room PDFs, one file each");
}
BENCHMARK(BM_ExportS7EntityPdfs)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime()->Iterations(3);

void BM_PlanS7AllPackages(benchmark::State& state) {
  const auto data = core::sample_data::s7("en");
  const auto placements = core::sample_data::s7_reference_placements(data, "en");
  pk::ExportOptions options{.folder = "/nonexistent"};
  options.packages = {"master", "grade", "teacher", "room", "combined"};
  options.formats = {"pdf", "xlsx"};
  for (auto _ : state) benchmark::DoNotOptimize(pk::plan(data, placements, options));
  state.SetLabel("every sheet built and every file named");
}
BENCHMARK(BM_PlanS7AllPackages)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
