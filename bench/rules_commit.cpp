// One weight commit on the rules tab with the "large" demo open, on a display (run under
// xvfb-run): from the release of the scale to the refreshed tab, which takes in the project's
// batch, its re-read of the rule settings, the re-audit and the schedule state rebuilt, and the
// tab's refresh of every control. Each iteration moves the weight between two values, so every
// release records a change.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>

#include "core/i18n/i18n.hpp"
#include "core/project/project.hpp"
#include "ui/tk/interp.hpp"
#include "ui/views/constraints.hpp"

#include "bench/demo_fixture.hpp"

namespace {

namespace fs = std::filesystem;
namespace tk = ui::tk;

using Host = bench::QuietRulesHost;

struct Fixture {
  bench::DataFolder data{"rules"};
  std::unique_ptr<tk::Interp> interp;
  core::project::Project project;
  Host host;
  tk::Toplevel window;
  std::shared_ptr<ui::views::ConstraintsView> view;
  core::project::Unsubscribe unsubscribe;

  Fixture() {
    interp = themed_interp();
    core::i18n::set_language("en");
    window = tk::Toplevel::create(interp->root());
    window.set_geometry("1366x768+0+0");
    view = tk::make<ui::views::ConstraintsView>(window, project, host);
    view->widget().pack({.fill = tk::Fill::Both, .expand = true});
    unsubscribe = project.subscribe([this](const core::project::Changes& changes) { view->on_project(changes); });
    project.open_demo("large", "en");
    interp->update();
  }
  ~Fixture() {
    unsubscribe();
  }
};

Fixture& fixture() { return bench::once<Fixture>(); }

void BM_WeightCommitLarge(benchmark::State& st) {
  auto& f = fixture();
  const tk::Widget& scale = f.view->weight_scales.at("soft_02");
  bool flip = false;
  int committed = 0;
  for (auto _ : st) {
    flip = !flip;
    f.view->weight_vars.at("soft_02").set(flip ? "40" : "41");
    scale.event_generate("<ButtonRelease-1>", {.button = 1});
    f.interp->update();
    committed += f.project.rule_setting("weight_soft_02") == (flip ? 40 : 41) ? 1 : 0;
  }
  st.counters["committed"] = committed;
  st.counters["lessons"] = static_cast<double>(f.project.data()->lessons.size());
}
BENCHMARK(BM_WeightCommitLarge)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
