// One stroke on the rules tab's blocked-slots grid with the "large" demo and its timetable open, on
// a display (run under xvfb-run): the whole first school day closed in the school scope, from the
// grid's report to the refilled grid. That takes in counting the placed blocks the stroke displaces,
// the question (answered by the responder), the availability rows written as one batch, the
// project's re-read, re-audit and schedule state, and the tab's refresh. Each iteration closes the
// day and opens it again (two strokes, the second one asks nothing); the figures are per stroke.
// A second benchmark times the count of displaced blocks alone.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/school/school_blocks.hpp"
#include "ui/widgets/availability_grid.hpp"
#include "ui/widgets/message.hpp"

#include "bench/demo_fixture.hpp"

namespace {

namespace cp = ui::views::rules_logic;

struct Fixture : bench::RulesDemo {
  int questions = 0;

  Fixture() : RulesDemo("blocks", true) {
    ui::widgets::message::responder = [this](const std::string&, const std::string&, const std::vector<std::string>&) {
      ++questions;
      return std::optional<std::string>("block");
    };
  }
  ~Fixture() { ui::widgets::message::responder = nullptr; }

  // The school's own slots with every teaching period of the first day added.
  cp::ag::SlotTexts closed_day() const {
    cp::ag::SlotTexts blocked = cp::to_slot_texts(core::school_blocks::own(*project.data(), std::nullopt));
    const std::string& day = project.data()->config.school_days.front();
    for (const auto& period : project.data()->ordered_periods())
      if (!period->is_break) blocked.insert_or_assign({day, period->id}, "");
    return blocked;
  }
};

Fixture& fixture() { return bench::once<Fixture>(); }

void BM_CloseADayLarge(benchmark::State& st) {
  auto& f = fixture();
  const cp::ag::SlotTexts open = cp::to_slot_texts(core::school_blocks::own(*f.project.data(), std::nullopt));
  const cp::ag::SlotTexts closed = f.closed_day();
  std::int64_t displaced = 0;
  int written = 0;
  for (auto _ : st) {
    // The grid reports the stroke through its on_change, which is set_blocks.
    written += f.view->set_blocks(closed) ? 1 : 0;
    f.interp->update();
    displaced += static_cast<std::int64_t>(f.project.last_displaced().size());
    written += f.view->set_blocks(open) ? 1 : 0;
    f.interp->update();
  }
  st.counters["written"] = written;
  st.counters["questions"] = f.questions;
  st.counters["displaced_per_stroke"] = st.iterations() ? static_cast<double>(displaced) / st.iterations() : 0;
  st.counters["placements"] = static_cast<double>(f.project.placements().size());
  st.counters["seconds_per_stroke"] = benchmark::Counter(2.0 * st.iterations(), benchmark::Counter::kIsRate |
                                                                             benchmark::Counter::kInvert);
}
BENCHMARK(BM_CloseADayLarge)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_DisplacedByLarge(benchmark::State& st) {
  auto& f = fixture();
  const cp::Blocked closed = cp::to_blocked(f.closed_day());
  std::int64_t count = 0;
  for (auto _ : st) {
    count = cp::displaced_by(f.project, std::nullopt, closed);
    benchmark::DoNotOptimize(count);
  }
  st.counters["displaced"] = static_cast<double>(count);
  st.counters["placements"] = static_cast<double>(f.project.placements().size());
}
BENCHMARK(BM_DisplacedByLarge)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
