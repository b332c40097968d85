// The import-audit page redrawn over a demo school, drawn on a display (run under xvfb-run): one
// redraw recomputes everything from the project (buttons, ring, cards, findings, capacity figures
// and lists) and Tk lays it out. The large demo is the biggest school; the demo with errors lists
// the most findings. The findings listed and the capacity rows are reported as counters.
#include <benchmark/benchmark.h>

#include "core/i18n/i18n.hpp"
#include "core/project/project.hpp"
#include "ui/look/theme.hpp"
#include "ui/look/theme_layer.hpp"
#include "ui/tk/interp.hpp"
#include "ui/views/import_audit/import_audit.hpp"

#include "bench/demo_fixture.hpp"

namespace {

namespace tk = ui::tk;

// The page's delegate with nothing behind it, the page always in view.
struct Host : ui::views::ImportAuditDelegate {
  bool audit_page_in_view() const override { return true; }
  void download_template() override {}
  void open_dialog() override {}
  void download_base() override {}
  void import_base() override {}
  void save() override {}
  void changed_outside() override {}
  void show_entity(const std::string&, const std::string&) override {}
  void generate() override {}
};

struct Fixture {
  std::unique_ptr<tk::Interp> interp;
  tk::Toplevel window;
  Host host;

  Fixture() {
    interp = themed_interp();
    core::i18n::set_language("en");
    window = tk::Toplevel::create(interp->root());
    window.set_geometry("1366x900+0+0");
    interp->update();
  }
};

Fixture& fixture() { return bench::once<Fixture>(); }

void redraw(benchmark::State& st, std::string_view demo) {
  Fixture& f = fixture();
  core::project::Project project;
  project.open_demo(demo, "en");
  auto view = tk::make<ui::views::ImportAuditView>(f.window, project, f.host);
  view->widget().pack({.fill = tk::Fill::Both, .expand = true});
  f.interp->update();
  for (auto _ : st) {
    view->retranslate();
    f.interp->update();
  }
  st.counters["findings"] = static_cast<double>(view->table().issues().size());
  double rows = 0;
  for (const auto kind : {"sections", "teachers", "rooms"}) rows += static_cast<double>(view->capacity().row_values(kind).size());
  st.counters["capacity_rows"] = rows;
  view->widget().destroy();
  f.interp->update();
}

void BM_RedrawLargeDemo(benchmark::State& st) { redraw(st, "large"); }
void BM_RedrawErrorsDemo(benchmark::State& st) { redraw(st, "errors"); }
BENCHMARK(BM_RedrawLargeDemo)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_RedrawErrorsDemo)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
