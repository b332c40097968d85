// One committed cell of the school-day screen on the large demo with a solved timetable: a period
// renamed through the screen's set_value, up to the state the screen redraws from (rows, problems,
// foot, preview arguments and level choice). The parts alone: the model's change, and the
// project's data edit of its edits; the rest is the screen's own work. Each edit is taken back
// (untimed) before the next.
#include <benchmark/benchmark.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/catalog/school_day.hpp"
#include "ui/views/school_day/school_day_logic.hpp"

#include "bench/demo_fixture.hpp"

namespace {

namespace sd = core::school_day;
namespace sdp = ui::views::school_day;

struct Fixture : bench::DemoProject {
  Fixture() : DemoProject("day-edit", true) {}
  // The first teaching period's row, and a new label for it.
  int first_period() const {
    const auto rows = sd::drafts(*project.data());
    for (std::size_t i = 0; i < rows.size(); ++i)
      if (!rows[i].is_break) return static_cast<int>(i);
    return 0;
  }
};

Fixture& fixture() { return bench::once<Fixture>(); }

void take_back(benchmark::State& state, Fixture& f) {
  state.PauseTiming();
  f.project.undo_data();
  state.ResumeTiming();
}

void BM_CommitOneCell(benchmark::State& state) {
  Fixture& f = fixture();
  bench::QuietDayPort port(true);
  sdp::SchoolDayPresenter screen(f.project, port);
  const int row = f.first_period();
  for (auto _ : state) {
    if (!screen.set_value(row, sdp::NAME, std::string("Assembly"))) state.SkipWithError("nothing written");
    const auto rows = screen.rows();
    const auto problems = screen.problems(rows);
    benchmark::DoNotOptimize(screen.foot(rows, problems));
    benchmark::DoNotOptimize(screen.preview(std::nullopt, rows, problems));
    benchmark::DoNotOptimize(screen.refresh_levels());
    take_back(state, f);
  }
  state.SetLabel(std::to_string(f.project.placements().size()) + " placed blocks");
}
BENCHMARK(BM_CommitOneCell)->Unit(benchmark::kMillisecond);

// The same day as the cell commit hands to the model.
std::vector<sd::Draft> renamed(const Fixture& f) {
  std::vector<sd::Draft> rows = sd::drafts(*f.project.data());
  rows[static_cast<std::size_t>(f.first_period())].label = "Assembly";
  return sd::ordered(rows);
}

std::optional<sd::Change> change_of(const Fixture& f, const std::vector<sd::Draft>& rows) {
  std::set<std::string> placed;
  for (const auto& p : f.project.placements()) placed.insert(p->block_id);
  return sd::change(*f.project.result(), f.project.aliases(), f.project.data()->config.school_days, rows, placed);
}

void BM_ChangeOnly(benchmark::State& state) {
  Fixture& f = fixture();
  const auto rows = renamed(f);
  for (auto _ : state) benchmark::DoNotOptimize(change_of(f, rows));
}
BENCHMARK(BM_ChangeOnly)->Unit(benchmark::kMillisecond);

void BM_DataEditOnly(benchmark::State& state) {
  Fixture& f = fixture();
  const auto found = change_of(f, renamed(f));
  if (!found) {
    state.SkipWithError("no change");
    return;
  }
  for (auto _ : state) {
    if (!f.project.apply_data_edit(found->edits)) state.SkipWithError("refused");
    take_back(state, f);
  }
}
BENCHMARK(BM_DataEditOnly)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
