// A catalog screen's paste over the large demo, drawn on a display (run under xvfb-run): 500 new
// teachers copied from a spreadsheet, timed from the paste dialog's answer (the final check of the
// rows, their edits, the one data edit with its re-read and audit, the refilled roster, the toast
// and the selection) to the screen drawn again. Each iteration is undone, untimed. Counters: the
// teachers before the paste and the rows added.
#include <benchmark/benchmark.h>

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "ui/dialogs/paste_rows.hpp"

#include "bench/demo_fixture.hpp"

namespace {

namespace tk = ui::tk;
namespace catalog = ui::views::catalog;
using Clock = std::chrono::steady_clock;

class Screen : public bench::TeacherCatalog<Screen, true> {
 public:
  using TeacherCatalog::TeacherCatalog;
  using CatalogView::paste;

  static const catalog::CatalogSettings& settings() {
    static const catalog::CatalogSettings s =
        teachers({{"abbreviation", 70}, {"contract_hours", 70, false, "e"}},
                 {{.column = "name", .span = 2}, {.column = "abbreviation"}, {.column = "contract_hours", .kind = "integer"}});
    return s;
  }
};

void BM_PasteFiveHundredTeachers(benchmark::State& st) {
  bench::CatalogDemo demo("catalog-paste", "1366x900+0+0");
  auto& interp = demo.interp;
  auto& project = demo.project;
  const auto teachers = static_cast<double>(project.data()->teachers.size());

  std::string rows = "Name\tAbbreviation\tContract periods\n";
  for (int i = 1; i <= 500; ++i)
    rows += "Pasted Teacher " + std::to_string(i) + "\tPT" + std::to_string(i) + "\t" + std::to_string(10 + i % 20) + "\n";
  interp->clipboard_set(rows);

  auto view = bench::show_screen<Screen>(demo.window, project, demo.host);

  Clock::time_point answered;
  ui::dialogs::paste_rows::responder = [&](ui::dialogs::paste_rows::PasteModel& model) {
    answered = Clock::now();
    return std::optional<ui::dialogs::paste_rows::Answer>({model.columns, true});
  };
  double added = 0;
  for (auto _ : st) {
    const std::size_t before = project.data()->teachers.size();
    if (!view->paste()) throw std::runtime_error("the paste added nothing");
    interp->update_idletasks();
    st.SetIterationTime(std::chrono::duration<double>(Clock::now() - answered).count());
    added = static_cast<double>(project.data()->teachers.size() - before);
    if (!project.undo_data()) throw std::runtime_error("the paste could not be undone");
    interp->update_idletasks();
  }
  ui::dialogs::paste_rows::responder = nullptr;
  st.counters["teachers"] = teachers;
  st.counters["added"] = added;
  view->widget().destroy();
  interp->update();
}

BENCHMARK(BM_PasteFiveHundredTeachers)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
