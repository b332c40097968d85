// One keystroke in the generate-periods dialog: the preview of a setting on the "large" demo,
// solved. It generates the day, fits it into the stored one, gives the new rows their ids and
// predicts the workbook edit with every placed block checked against the new day (nothing is
// cached between keystrokes). Display-free: the screen's presenter with a port that draws nothing.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>

#include "core/i18n/i18n.hpp"
#include "core/project/project.hpp"
#include "core/solver/solver.hpp"
#include "ui/views/school_day_presenter.hpp"

#include "bench/demo_fixture.hpp"

namespace {

namespace fs = std::filesystem;
namespace sdp = ui::views::school_day;

struct QuietPort : sdp::Port {
  bool confirm(const std::string&) override { return false; }
  void changed_outside() override {}
  void after_data_edit() override {}
  void inform(const std::string&) override {}
  void fill() override {}
  void reload() override {}
};

struct Fixture {
  bench::DataFolder data{"day-generate"};
  core::project::Project project;
  QuietPort port;
  std::unique_ptr<sdp::SchoolDayPresenter> screen;

  Fixture() {
    bench::open_demo(project, true);
    screen = std::make_unique<sdp::SchoolDayPresenter>(project, port);
  }
  ~Fixture() {
    screen.reset();
  }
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
