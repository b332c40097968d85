// The pick list's popup over the large sample school's (s7) teachers, drawn on a display (run
// under xvfb-run): from `open` (sizes, window, every row drawn, placement, grab) until Tk has drawn
// it. The teacher options carry a load in their label and every fifth one a state mark, as the
// class detail's teacher list does. Target: under 30 ms. Counters: the options and canvas items.
#include <benchmark/benchmark.h>

#include "core/samples/sample_data.hpp"
#include "ui/tk/interp.hpp"
#include "ui/views/class_editing/pick_list.hpp"

#include "bench/demo_fixture.hpp"

namespace {

namespace tk = ui::tk;
namespace pl = ui::views::pick_list;

struct Fixture : bench::DemoWindow {
  std::shared_ptr<ui::views::PickList> field;
  std::size_t options = 0;

  Fixture() : DemoWindow("pick-list", "360x200+40+40") {
    const core::SchoolData data = core::sample_data::s7();
    field = tk::make<ui::views::PickList>(window);
    pl::Options rows{{"", "No teacher"}, {"__separator__", "Teachers of the subject", std::string(pl::SEPARATOR)}};
    int i = 0;
    for (const auto& t : data.teachers) {
      const std::string state = i % 5 == 0 ? std::string(pl::FULL) : i % 7 == 0 ? std::string(pl::OVER) : "";
      rows.push_back({t->id, t->name + " (" + std::to_string(10 + i % 15) + "/24)", state, "Load of " + t->name, t->name});
      ++i;
    }
    options = data.teachers.size();
    field->set_options(rows, data.teachers[data.teachers.size() / 2]->id);
    field->widget().pack({.fill = tk::Fill::X, .padx = 10, .pady = 10});
    interp->update();
  }
};

void BM_OpenPopup(benchmark::State& st) {
  static Fixture f;
  for (auto _ : st) {
    f.field->open();
    f.interp->update();
    st.PauseTiming();
    f.field->close();
    f.interp->update();
    st.ResumeTiming();
  }
  f.field->open();
  st.counters["teachers"] = static_cast<double>(f.options);
  st.counters["items"] = static_cast<double>(f.field->list().call("find", {"all"}).to_list().size());
  f.field->close();
}
BENCHMARK(BM_OpenPopup)->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
