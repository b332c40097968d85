// Which placed blocks a teacher change leaves behind, on the large sample school (s7) with its known
// timetable: the split-class dialog asks this on every pick, so it must stay well under 50 ms.
#include <benchmark/benchmark.h>

#include "core/catalog/class_plan.hpp"
#include "core/samples/sample_data.hpp"

namespace {

using namespace core;
namespace cp = core::class_plan;

void BM_LeavingAfterTeacherChange(benchmark::State& state) {
  SchoolData data = sample_data::s7();
  data.placements = sample_data::s7_reference_placements(data);
  const auto all = cp::classes(data);
  const auto& item = all.front();
  std::string other;
  for (const auto& teacher : data.teachers)
    if (teacher->id != item.teacher_id) {
      other = teacher->id;
      break;
    }
  cp::Change change{{workbook_fixes::RawEdit{}}};
  for (const auto& row : item.rows()) change.updates.emplace_back(row, "teacher_id", other);
  change.late = item.block_ids();
  for (auto _ : state) benchmark::DoNotOptimize(cp::leaving(data, change));
}
BENCHMARK(BM_LeavingAfterTeacherChange)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
