// The school-day table's overlay pass after one scroll step, on a day of 40 rows in the main window
// at 1366x768, drawn on a display (run under xvfb-run). Each step moves the table one row and places
// the field labels and break boxes again at once, inside the scroll callback: the cell boxes are
// asked of the table, labels that left the view are unmapped and the others re-placed.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>

#include "core/catalog/school_day.hpp"
#include "core/i18n/i18n.hpp"
#include "core/project/project.hpp"
#include "core/workbook/excel_io.hpp"
#include "ui/shell/app.hpp"
#include "ui/tk/interp.hpp"
#include "ui/views/school_day.hpp"
#include "ui/views/school_setup.hpp"

#include "bench/demo_fixture.hpp"

namespace {

namespace fs = std::filesystem;
namespace tk = ui::tk;

core::SchoolData forty_rows() {
  core::SchoolData data;
  data.config.school_name = "Bench";
  data.config.school_days = {"mon", "tue", "wed", "thu", "fri"};
  for (int i = 0; i < 40; ++i)
    data.periods.push_back(core::make_ref(core::Period{.id = "P" + std::to_string(i + 1),
                                                       .order = i + 1,
                                                       .label = "",
                                                       .start_time = core::school_day::clock(6 * 60 + 20 * i),
                                                       .end_time = core::school_day::clock(6 * 60 + 20 * (i + 1)),
                                                       .is_break = i % 5 == 4}));
  data.rooms = {core::make_ref(core::Room{.id = "R1", .name = "Room 1", .abbreviation = "R1"})};
  data.sections = {core::make_ref(core::Section{.id = "S1", .level = core::Level::PRIMARY, .grade_name = "Grade",
                                                .section = "A", .homeroom_id = "R1"})};
  return data;
}

struct Fixture {
  bench::DataFolder data{"day-overlays"};
  std::unique_ptr<tk::Interp> interp;
  core::project::Project project;
  tk::Toplevel window;
  std::unique_ptr<ui::app::App> app;
  ui::views::SchoolDayView* day = nullptr;

  Fixture() {
    fs::create_directories(data);
    interp = themed_interp();
    core::i18n::set_language("en");
    const fs::path workbook = data / "forty.pelantro.xlsx";
    core::excel_io::create_workbook(forty_rows(), workbook, "en");
    window = tk::Toplevel::create(interp->root());
    window.set_geometry("1366x768+0+0");
    app = std::make_unique<ui::app::App>(window, &project);
    project.open(workbook);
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

void BM_OverlaysAfterOneScrollStep(benchmark::State& st) {
  auto& f = fixture();
  int direction = 1;
  int steps = 0;
  for (auto _ : st) {
    f.day->tree.call("yview", {"scroll", direction, "units"});
    f.interp->update_idletasks();
    if (++steps % 10 == 0) direction = -direction;
  }
  st.counters["labels"] = static_cast<double>(f.day->fields.size());
}
BENCHMARK(BM_OverlaysAfterOneScrollStep)->Unit(benchmark::kMillisecond)->Iterations(60);

}  // namespace

BENCHMARK_MAIN();
