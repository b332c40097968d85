// The help search as a user types "the timetable of a t" into the help centre's box, one character
// at a time, with the shipped catalogues: the model alone (index, keyword entries, search and the
// results page's texts, all rebuilt on every keystroke) and the results page built by the view on
// a display (run under xvfb-run) in a 1366x768 window, layout included. One iteration is one
// keystroke; the prefixes cycle through the 20 characters. Counters: the hits and the cards of the last keystroke.
#include <benchmark/benchmark.h>

#include <string>

#include "core/i18n/i18n.hpp"
#include "ui/tk/interp.hpp"
#include "ui/views/help/help.hpp"
#include "ui/views/help/help_search_logic.hpp"

#include "bench/demo_fixture.hpp"

namespace {

namespace tk = ui::tk;

const std::string TYPED = "the timetable of a t";

struct Fixture : bench::DemoWindow {
  std::shared_ptr<ui::views::HelpView> view;

  Fixture() : DemoWindow("help", "1366x768+0+0") {
    view = tk::make<ui::views::HelpView>(window);
    view->widget().pack({.fill = tk::Fill::Both, .expand = true});
    interp->update();
  }
};

Fixture& fixture() { return bench::once<Fixture>(); }

void BM_ModelKeystroke(benchmark::State& st) {
  core::i18n::set_language("en");
  std::size_t typed = 0, hits = 0;
  for (auto _ : st) {
    typed = typed % TYPED.size() + 1;
    const auto page = ui::views::help::results_page(TYPED.substr(0, typed));
    hits = page ? page->count : 0;
    benchmark::DoNotOptimize(page);
  }
  st.counters["hits"] = static_cast<double>(hits);
}
BENCHMARK(BM_ModelKeystroke)->Unit(benchmark::kMillisecond)->Iterations(200);

void BM_ResultsPageKeystroke(benchmark::State& st) {
  auto& f = fixture();
  std::size_t typed = 0;
  for (auto _ : st) {
    typed = typed % TYPED.size() + 1;
    f.view->search_var.set(TYPED.substr(0, typed));
    f.interp->update_idletasks();
  }
  st.counters["cards"] = static_cast<double>(f.view->results.size());
}
BENCHMARK(BM_ResultsPageKeystroke)->Unit(benchmark::kMillisecond)->Iterations(100);

}  // namespace

BENCHMARK_MAIN();
