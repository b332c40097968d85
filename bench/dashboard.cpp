// The dashboard's full redraw with the "large" demo open and solved, drawn on a display (run under
// xvfb-run) in a 1366x768 window: every figure, the health panel with its gap warnings, the
// activity rows and Tk's drawing of them. The main window runs it on every project change while
// the dashboard is shown, twice per solver run, and on every language change. Counters: the gap
// warnings behind the health panel and the blocks placed.
#include <benchmark/benchmark.h>

#include <optional>
#include <string>

#include "ui/views/dashboard/dashboard.hpp"

#include "bench/demo_fixture.hpp"

namespace {

namespace tk = ui::tk;

// The main window's answers, for a window that only shows the dashboard.
class Host : public ui::views::DashboardDelegate {
 public:
  std::optional<std::string> current_tab() const override { return "dashboard"; }
  std::string needs_file_reason() const override { return {}; }
  std::string solver_blocked_reason() const override { return {}; }
  bool result_unseen() const override { return false; }
  void run_solver() override {}
  void stop_solver() override {}
  void select_tab(const std::string&) override {}
  void show_shelf() override {}
  void show_import_audit() override {}
  void show_in_matrix(const std::string&, const std::string&, const std::string&, const std::string&) override {}
  void show_entity(const std::string&, const std::string&) override {}
  void open_dialog() override {}
  void new_timetable() override {}
  void open_demo(const std::string&) override {}
  ui::views::GuideOffer* guide() override { return nullptr; }
  void listen_solver(LogListener, ProgressListener) override {}
  bool solver_stopping() const override { return false; }
  bool solver_trial() const override { return false; }
};

struct Fixture : bench::DemoWindow {
  core::project::Project project;
  Host host;
  std::shared_ptr<ui::views::DashboardView> view;

  Fixture() : DemoWindow("dashboard", "1366x768+0+0") {
    view = tk::make<ui::views::DashboardView>(window, project, host);
    view->widget().pack({.fill = tk::Fill::Both, .expand = true});
    bench::open_demo(project, true);
    interp->update();
  }
};

Fixture& fixture() { return bench::once<Fixture>(); }

void BM_RedrawLargeSolved(benchmark::State& st) {
  auto& f = fixture();
  for (auto _ : st) {
    f.view->retranslate();
    f.interp->update();
  }
  st.counters["gap_warnings"] = static_cast<double>(f.view->warnings().size());
  st.counters["placed_blocks"] = static_cast<double>(f.project.placed_blocks());
}
BENCHMARK(BM_RedrawLargeSolved)->Unit(benchmark::kMillisecond)->Iterations(30);

}  // namespace

BENCHMARK_MAIN();
