// One keystroke in the generate-periods dialog: the preview of a setting on the "large" demo,
// solved. It generates the day, fits it into the stored one, gives the new rows their ids and
// predicts the workbook edit with every placed block checked against the new day (nothing is
// cached between keystrokes). Display-free: the screen's presenter with a port that draws nothing.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "ui/views/school_day/school_day_logic.hpp"

#include "bench/demo_fixture.hpp"

namespace {

namespace sdp = ui::views::school_day;

struct Fixture : bench::DemoProject {
  bench::QuietDayPort port{false};
  std::unique_ptr<sdp::SchoolDayPresenter> screen;

  Fixture() : DemoProject("day-generate", true), screen(std::make_unique<sdp::SchoolDayPresenter>(project, port)) {}
};

Fixture& fixture() { return bench::once<Fixture>(); }

// The day as it stands, one period shorter: the typed length the user is changing.
void BM_GeneratePreviewKeystroke(benchmark::State& state) {
  Fixture& f = fixture();
  sdp::Setting setting = f.screen->setting_now();
  setting.length -= 5;
  const std::string language = f.project.result()->source.language;
  std::size_t warned = 0;
  for (auto _ : state) {
    auto shown = f.screen->generate_preview(setting, std::nullopt, language);
    warned = shown.second.size();
    benchmark::DoNotOptimize(shown);
  }
  state.SetLabel(std::to_string(f.project.placements().size()) + " placed blocks, warning of " +
                 std::to_string(warned) + " bytes");
}
BENCHMARK(BM_GeneratePreviewKeystroke)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
