// One field commit of a catalog screen over the large demo, drawn on a display (run under
// xvfb-run): Return in a teacher's name field, to the reloaded inspector. The time of the project's
// edit (`last_edit_ms`, which holds the notification of the screens) and the screen's own reload
// (roster refill and inspector load, timed between two listeners around the screen's) are given
// apart as counters, in milliseconds.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "bench/demo_fixture.hpp"

namespace {

namespace tk = ui::tk;
namespace catalog = ui::views::catalog;
using Clock = std::chrono::steady_clock;

class Screen : public bench::TeacherCatalog<Screen, true> {
 public:
  using TeacherCatalog::TeacherCatalog;

  static const catalog::CatalogSettings& settings() {
    static const catalog::CatalogSettings s =
        teachers({{"abbreviation", 70}, {"contract_hours", 60, false, "e"}},
                 teacher_fields({{.column = "max_periods_day", .kind = "integer"}}));
    return s;
  }
};

void BM_NameCommit(benchmark::State& st) {
  bench::CatalogDemo demo("edit", "1366x900+0+0");
  auto& interp = demo.interp;
  auto& project = demo.project;

  // Two listeners around the screen's own: the time between them is the screen's reload.
  Clock::time_point before_screen, after_screen;
  auto first = project.subscribe([&](const core::project::Changes&) { before_screen = Clock::now(); });
  auto view = ui::views::make_screen<Screen>(demo.window, project, demo.host);
  auto last = project.subscribe([&](const core::project::Changes&) { after_screen = Clock::now(); });
  view->widget().pack({.fill = tk::Fill::Both, .expand = true});
  const std::string teacher = catalog::entity_id(view->entities().at(view->entities().size() / 2));
  view->select(teacher);
  interp->update();
  const tk::Widget entry = view->field_input("name").widget;
  entry.focus_force();
  interp->update();
  const std::string name = view->field_var("name").get();

  double edit_ms = 0, reload_ms = 0;
  int n = 0;
  for (auto _ : st) {
    view->field_var("name").set(name + (n % 2 ? " B" : " A"));
    entry.event_generate("<Return>");
    interp->update_idletasks();
    edit_ms += view->last_edit_ms;
    reload_ms += std::chrono::duration<double, std::milli>(after_screen - before_screen).count();
    ++n;
  }
  if (view->field_var("name").get() != name + ((n - 1) % 2 ? " B" : " A")) st.SkipWithError("the commit did not reload");
  st.counters["last_edit_ms"] = edit_ms / n;
  st.counters["reload_ms"] = reload_ms / n;
  st.counters["teachers"] = static_cast<double>(view->entities().size());
  first();
  last();
  view->widget().destroy();
  interp->update();
}

BENCHMARK(BM_NameCommit)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
