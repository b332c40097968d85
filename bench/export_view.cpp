// The export tab's logic on the large sample school with its reference timetable: the state refresh
// that every option change and every keystroke of the file-name pattern runs (with the sheets
// kept, and once cold after a project change), a keystroke itself, and one preview page drawn at
// the "page" zoom of a 1000 × 700 canvas.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>

#include "core/exporter/preview.hpp"
#include "core/project/project.hpp"
#include "core/samples/sample_data.hpp"
#include "core/workbook/excel_io.hpp"
#include "ui/controllers/export_controller.hpp"
#include "ui/views/export/export_logic.hpp"

namespace {

namespace fs = std::filesystem;
namespace em = ui::views::export_logic;

// The controller and the model are built from `project`, so they are declared after it: members go
// in reverse order, and both are gone before the project they were given.
struct Tab {
  fs::path dir;
  core::project::Project project;
  std::unique_ptr<ui::export_controller::ExportController> controller;
  std::unique_ptr<em::ExportViewModel> model;

  // The data folder variable is set before the school is generated and the project opened, so code
  // that reads it from then on finds the temporary folder.
  Tab() {
    std::string pattern = (fs::temp_directory_path() / "pelantro-bench-export-view-XXXXXX").string();
    // mkdtemp writes the unique name over the X's in place, hence the modifiable string.
    dir = ::mkdtemp(pattern.data());
    ::setenv("PELANTRO_DATA_DIR", (dir / "data").c_str(), 1);
    // The school goes to a workbook and the project opens that file, so the model works on what
    // was read back, not on `data` itself.
    core::SchoolData data = core::sample_data::s7("en");
    data.placements = core::sample_data::s7_reference_placements(data, "en");
    core::excel_io::create_workbook(data, dir / "s7.xlsx", "en");
    project.open(dir / "s7.xlsx");
    ui::export_controller::Seams host{.after = [](int, std::function<void()>) {},
                                                  .ask = {},
                                                  .inform = {},
                                                  .toast = [](const std::string&, const std::string&) {},
                                                  .workbook_path = {},
                                                  .now = {}};
    controller = std::make_unique<ui::export_controller::ExportController>(project, host);
    model = std::make_unique<em::ExportViewModel>(project, *controller);
    model->formats["xlsx"] = true;
    model->packages["combined"] = true;
    model->reload_entities();
  }
  ~Tab() { fs::remove_all(dir); }
};

// Built on the first call, which comes before the timed loop of whichever benchmark runs first,
// and removed at exit. Later benchmarks find the model as the earlier ones left it, for example
// with the last pattern typed.
Tab& tab() {
  static Tab instance;
  return instance;
}

void BM_RefreshStateKeptSheets(benchmark::State& state) {
  auto& t = tab();
  // An untimed refresh first, so that the loop finds the sheets already built and times only the
  // naming and counting.
  t.model->state(true);
  for (auto _ : state) benchmark::DoNotOptimize(t.model->state(true));
  state.counters["files"] = static_cast<double>(t.model->planned_files());
  state.SetLabel("both plans named and counted from the kept sheets");
}
BENCHMARK(BM_RefreshStateKeptSheets)->Unit(benchmark::kMillisecond);

void BM_PatternKeystroke(benchmark::State& state) {
  auto& t = tab();
  t.model->state(true);
  bool flip = false;
  for (auto _ : state) {
    // Two patterns take turns, so within a run no keystroke repeats the pattern before it: the
    // first round types "{entity}_{year}", the second adds "_x".
    flip = !flip;
    benchmark::DoNotOptimize(t.model->pattern_typed(flip ? "{entity}_{year}" : "{entity}_{year}_x", true, true));
    benchmark::DoNotOptimize(t.model->example_text());
    benchmark::DoNotOptimize(t.model->pattern_options());
    benchmark::DoNotOptimize(t.model->state(true));
  }
  state.SetLabel("pattern stored, example and list worded, state refreshed");
}
BENCHMARK(BM_PatternKeystroke)->Unit(benchmark::kMillisecond);

void BM_RefreshStateAfterAChange(benchmark::State& state) {
  auto& t = tab();
  for (auto _ : state) {
    // Repeated inside the loop on purpose: reported once before it, the change would make only the
    // first refresh cold.
    t.model->project_changed({"placements"});
    benchmark::DoNotOptimize(t.model->state(true));
  }
  state.SetLabel("every sheet built again, then named and counted");
}
BENCHMARK(BM_RefreshStateAfterAChange)->Unit(benchmark::kMillisecond);

void BM_PreviewRenderPage(benchmark::State& state) {
  auto& t = tab();
  t.model->kind = "teacher";
  // The field is set directly, so the model has to be told; options, sheet and scale are taken
  // only after that. With all of them ready before the loop, the drawing alone is timed.
  t.model->kind_changed();
  const auto options = t.model->pdf_options();
  const auto sheet = t.model->preview_sheet();
  const double scale = em::preview_scale("page", 1000, 700, options);
  for (auto _ : state) benchmark::DoNotOptimize(core::exporter::preview::render_page(*sheet, options, scale));
  state.SetLabel("one teacher's page at the whole-page zoom of a 1000 x 700 canvas");
}
BENCHMARK(BM_PreviewRenderPage)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
