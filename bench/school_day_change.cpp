// Applying an edited school day to the large sample school with its reference timetable: one
// period relabelled, with every placed block checked against the predicted day.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <set>

#include "core/catalog/school_day.hpp"
#include "core/samples/sample_data.hpp"
#include "core/workbook/excel_aliases.hpp"
#include "core/workbook/excel_io.hpp"

namespace {

namespace fs = std::filesystem;
namespace sd = core::school_day;

// Built on the first call and kept for the process, so generating the school and writing its
// workbook stay outside the timed loop, which starts after this call.
const core::excel_io::LoadResult& school() {
  static const core::excel_io::LoadResult result = [] {
    core::SchoolData data = core::sample_data::s7("en");
    data.placements = core::sample_data::s7_reference_placements(data, "en");
    const fs::path dir = fs::temp_directory_path() / "pelantro-bench-school-day";
    auto out = core::excel_io::create_workbook(data, dir / "s7.xlsx", "en");
    // The folder goes once the result is in hand, so the timed changes run with no workbook file
    // on disk.
    fs::remove_all(dir);
    return out;
  }();
  return result;
}

void BM_ChangeRelabelOnePeriod(benchmark::State& state) {
  const auto& result = school();
  const auto& aliases = core::excel_aliases::load_aliases();
  std::vector<sd::Draft> rows = sd::drafts(result.data);
  // Only the first teaching period is relabelled; the loop stops there, and breaks ahead of it are
  // passed over.
  for (auto& row : rows)
    if (!row.is_break) {
      row.label = "Assembly";
      break;
    }
  // A set, so a block id that occurs in several placements counts once, here and in the label.
  std::set<std::string> placed;
  for (const auto& p : result.data.placements) placed.insert(p->block_id);
  for (auto _ : state) {
    auto c = sd::change(result, aliases, result.data.config.school_days, rows, placed);
    // The empty result is tested first, so `edits` is read only when there is a change.
    if (!c || c->edits.empty()) state.SkipWithError("no edit");
    benchmark::DoNotOptimize(c);
  }
  state.SetLabel(std::to_string(placed.size()) + " placed blocks");
}
BENCHMARK(BM_ChangeRelabelOnePeriod)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
