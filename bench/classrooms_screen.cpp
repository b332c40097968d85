// The classrooms screen over the large demo solved by the fast solver, on a display (run under
// xvfb-run):
// - one roster fill: every room's occupancy from the placements, then the rows with their cells,
//   tags and fitted columns, with the drawing that follows;
// - one keystroke in the bring-class picker's search over every class of the school: the table
//   emptied and refilled with the offers the text finds. The keystrokes alternate between "a" and
//   the empty text; on this school both list every offer (the counter found_by_a shows it), the
//   table's largest refill.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "ui/views/classrooms/bring_class.hpp"
#include "ui/views/classrooms/classrooms.hpp"

#include "bench/demo_fixture.hpp"

namespace {

namespace tk = ui::tk;
namespace bc = ui::views::bring_class;

// The screen with its roster fill opened to the benchmark.
class Screen : public ui::views::ClassroomsView {
 public:
  using ClassroomsView::ClassroomsView;
  using ClassroomsView::_fill_roster;
};

struct Demo : bench::ScreenDemo<Screen> {
  // Every class of the school: a room no class is in.
  std::vector<bc::Option> offers = bc::bring_offers(*project.data(), "\x01 no room");

  Demo() : ScreenDemo("rooms", "1600x900+0+0", true) {}
};

Demo& demo_once() { return bench::once<Demo>(); }

void BM_RosterFill(benchmark::State& st) {
  Demo& demo = demo_once();
  for (auto _ : st) {
    demo.view->_fill_roster();
    demo.interp->update_idletasks();
  }
  st.counters["rooms"] = static_cast<double>(demo.project.data()->rooms.size());
  st.counters["placements"] = static_cast<double>(demo.project.placements().size());
}

void BM_BringFilterKeystroke(benchmark::State& st) {
  Demo& demo = demo_once();
  auto dialog = tk::make<bc::BringClassDialog>(demo.window, "bench", demo.offers);
  demo.interp->update_idletasks();
  std::size_t i = 0;
  for (auto _ : st) {
    dialog->search_var().set(i++ % 2 == 0 ? "a" : "");
    demo.interp->update_idletasks();
  }
  st.counters["offers"] = static_cast<double>(demo.offers.size());
  st.counters["found_by_a"] = static_cast<double>(bc::filter_offers(demo.offers, "a").size());
  dialog->destroy();
  demo.interp->update();
}

BENCHMARK(BM_RosterFill)->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_BringFilterKeystroke)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) { return bench::run_benchmarks<Demo>(argc, argv); }
