// One weight commit on the rules tab with the "large" demo open, on a display (run under
// xvfb-run): from the release of the scale to the refreshed tab, which takes in the project's
// batch, its re-read of the rule settings, the re-audit and the schedule state rebuilt, and the
// tab's refresh of every control. Each iteration moves the weight between two values, so every
// release records a change.
#include <benchmark/benchmark.h>

#include "ui/tk/widget.hpp"

#include "bench/demo_fixture.hpp"

namespace {

namespace tk = ui::tk;

using Fixture = bench::RulesDemo;

Fixture& fixture() { return bench::once<Fixture>("rules", false); }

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
