// The school-day table's overlay pass after one scroll step, on a day of 40 rows in the main window
// at 1366x768, drawn on a display (run under xvfb-run). Each step moves the table one row and places
// the field labels and break boxes again at once, inside the scroll callback: the cell boxes are
// asked of the table, labels that left the view are unmapped and the others re-placed.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "core/catalog/school_day.hpp"
#include "core/workbook/excel_io.hpp"
#include "bench/main_window.hpp"

namespace {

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

struct Fixture : bench::MainWindow {
  ui::views::SchoolDayView* day = nullptr;

  Fixture() : MainWindow("day-overlays") {
    const std::filesystem::path workbook = data / "forty.pelantro.xlsx";
    core::excel_io::create_workbook(forty_rows(), workbook, "en");
    project.open(workbook);
    day = show_school_day();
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

int main(int argc, char** argv) { return bench::run_benchmarks<Fixture>(argc, argv); }
