// The class detail showing a record whose teacher list holds the large sample school's (s7)
// teachers, drawn on a display (run under xvfb-run): one `show` (the record's presentation, every
// control refilled, both pick lists with their options) and Tk's redraw. Two records alternate so
// that every show changes the shown values. Target: a median under 5 ms. Counter: the options.
#include <benchmark/benchmark.h>

#include "core/samples/sample_data.hpp"
#include "ui/tk/interp.hpp"
#include "ui/views/class_editing/class_panel.hpp"

#include "bench/themed_interp.hpp"

namespace {

namespace tk = ui::tk;
namespace cp = ui::views::class_panel;
namespace pl = ui::views::pick_list;

struct Fixture {
  std::unique_ptr<tk::Interp> interp;
  tk::Toplevel window;
  std::shared_ptr<ui::views::ClassDetail> detail;
  cp::Detail records[2];

  Fixture() {
    interp = themed_interp();
    const core::SchoolData data = core::sample_data::s7();
    window = tk::Toplevel::create(interp->root());
    window.set_geometry("420x320+40+40");
    cp::Callbacks callbacks;
    callbacks.periods_to = [](int) { return cp::PeriodsAnswer::TAKEN; };
    callbacks.split = [] {};
    detail = tk::make<ui::views::ClassDetail>(window, callbacks, "user", [] { return std::string("Teacher"); });
    detail->widget().pack({.fill = tk::Fill::X});
    pl::Options teachers{{"", "No teacher"}};
    int i = 0;
    for (const auto& t : data.teachers) {
      const std::string state = i % 5 == 0 ? std::string(pl::FULL) : i % 7 == 0 ? std::string(pl::OVER) : "";
      teachers.push_back({t->id, t->name + " (" + std::to_string(10 + i % 15) + "/24)", state, "", t->name});
      ++i;
    }
    std::vector<std::pair<pl::Value, std::string>> rooms{{"", "Usual room"}};
    for (const auto& r : data.rooms) rooms.push_back({r->id, r->name});
    for (int k = 0; k < 2; ++k) {
      cp::Detail& d = records[k];
      d.title = k ? "Mathematics — 7B" : "Language — 5A";
      d.periods = 4 + k;
      d.form = k ? "mixed" : "singles";
      d.doubles = 1;
      d.summary = k ? "1 double, 3 singles" : "4 singles";
      d.other = teachers;
      d.other_value = data.teachers[static_cast<std::size_t>(10 + 40 * k)]->id;
      d.legend = {{"full", "Full load"}, {"over", "Over the contract"}};
      d.rooms = rooms;
      d.room_value = k ? data.rooms.front()->id : "";
      d.split_enabled = true;
    }
    detail->show(records[0]);
    interp->update();
  }
};

void BM_ShowDetail(benchmark::State& st) {
  static Fixture f;
  int k = 0;
  for (auto _ : st) {
    f.detail->show(f.records[k]);
    f.interp->update();
    k = 1 - k;
  }
  st.counters["teachers"] = static_cast<double>(f.records[0].other.size() - 1);
}
BENCHMARK(BM_ShowDetail)->Unit(benchmark::kMillisecond)->Iterations(50)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
