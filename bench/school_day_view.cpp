// The school-day screen over the "large" demo, solved, in the main window at 1366x768, drawn on a
// display (run under xvfb-run). A reload runs after every project change while the screen stays
// subscribed: day boxes, buttons, the level choice, the table's lines, the foot and the preview
// (closed periods walk every availability row). A row selection redraws the preview.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>

#include "core/i18n/i18n.hpp"
#include "core/project/project.hpp"
#include "core/solver/solver.hpp"
#include "ui/shell/app.hpp"
#include "ui/tk/interp.hpp"
#include "ui/views/school_day.hpp"
#include "ui/views/school_setup.hpp"

#include "bench/demo_fixture.hpp"

namespace {

namespace fs = std::filesystem;
namespace tk = ui::tk;

struct Fixture {
  bench::DataFolder data{"school-day"};
  std::unique_ptr<tk::Interp> interp;
  core::project::Project project;
  tk::Toplevel window;
  std::unique_ptr<ui::app::App> app;
  ui::views::SchoolDayView* day = nullptr;

  Fixture() {
    interp = themed_interp();
    core::i18n::set_language("en");
    window = tk::Toplevel::create(interp->root());
    window.set_geometry("1366x768+0+0");
    app = std::make_unique<ui::app::App>(window, &project);
    bench::open_demo(project, true);
    app->show_periods();
    auto* setup = dynamic_cast<ui::views::SchoolSetupView*>(app->view("school_setup"));
    day = dynamic_cast<ui::views::SchoolDayView*>(setup->subview("school_day"));
    interp->update();
  }
  ~Fixture() {
    app.reset();
  }
};

Fixture& fixture() { return bench::once<Fixture>(); }

void BM_ReloadAndFill(benchmark::State& st) {
  auto& f = fixture();
  for (auto _ : st) {
    f.day->reload();
    f.interp->update_idletasks();
  }
  st.counters["rows"] = static_cast<double>(f.day->tree.children().size());
}
BENCHMARK(BM_ReloadAndFill)->Unit(benchmark::kMillisecond)->Iterations(30);

void BM_SelectRow(benchmark::State& st) {
  auto& f = fixture();
  const std::vector<std::string> items = f.day->tree.children();
  std::size_t next = 0;
  for (auto _ : st) {
    f.day->tree.selection_set({items[next++ % items.size()]});
    f.interp->update();
  }
}
BENCHMARK(BM_SelectRow)->Unit(benchmark::kMillisecond)->Iterations(30);

}  // namespace

BENCHMARK_MAIN();
