// The assign list with 1 000 rows drawn on a display (run under xvfb-run): one keystroke in the
// search entry, which refilters every row and redraws every shown one through Tk (the heaviest
// case: the text matches every row). Target: under 40 ms.
#include <benchmark/benchmark.h>

#include "ui/tk/interp.hpp"
#include "ui/views/class_editing/assign_list.hpp"

#include "bench/demo_fixture.hpp"

namespace {

namespace al = ui::views::assign_list;
namespace tk = ui::tk;

struct Fixture : bench::DemoWindow {
  std::shared_ptr<ui::views::AssignList> list;

  Fixture() : DemoWindow("assign-list", "420x700+0+0") {
    list = tk::make<ui::views::AssignList>(window, al::Callbacks{.on_change = [](const std::map<std::string, bool>&) {},
                                                                 .on_focus = [](const std::optional<std::string>&) {}});
    list->widget().pack({.fill = tk::Fill::Both, .expand = true});
    std::vector<al::Element> rows;
    std::map<std::string, std::string> states;
    std::map<std::string, al::Note> notes;
    std::vector<std::string> warnings;
    for (int i = 0; i < 1000; ++i) {
      const std::string key = "c" + std::to_string(i);
      rows.push_back({key, "Class " + std::to_string(i) + " — Mathematics, group " + std::to_string(i % 7), "MAT"});
      states[key] = i % 3 == 0 ? "on" : i % 3 == 1 ? "off" : "mixed";
      if (i % 4 == 0) notes[key] = {std::to_string(i % 6 + 1) + " h", "detail"};
      if (i % 8 == 0) warnings.push_back(key);
    }
    list->set_elements(rows);
    list->load(states, notes, warnings);
    list->select_key("c3");
    interp->update();
  }
};

void BM_SearchKeystroke(benchmark::State& st) {
  static Fixture f;
  bool flip = false;
  for (auto _ : st) {
    f.list->search_var().set(flip ? "cl" : "c");
    f.interp->update();
    flip = !flip;
  }
  st.counters["shown"] = static_cast<double>(f.list->model().visible().size());
  st.counters["items"] = static_cast<double>(f.list->canvas().call("find", {"all"}).to_list().size());
}
BENCHMARK(BM_SearchKeystroke)->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
