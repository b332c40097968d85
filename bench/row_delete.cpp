// Row deletes of the .xlsx layer, as the project's save clears a sheet below its header: the rows of
// a sheet of 1 000 rows deleted one by one from the bottom, in a workbook of eight more sheets that
// each hold list validations and a conditional format naming no other sheet. With `rules` set, a
// notes sheet also holds a validation and a conditional format that read cells of the sheet
// cleared, and a chart of its column, all of which each delete rewrites. The time per deleted row
// is the counter `us_per_row`.
#include <benchmark/benchmark.h>
#include <xlsxwriter.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/xlsx/workbook.hpp"

namespace {

constexpr int ROWS = 1'000;
constexpr int LIST_SHEETS = 8;

std::string workbook_bytes(bool rules) {
  const auto path = std::filesystem::temp_directory_path() /
                    ("pelantro_bench_row_delete_" + std::to_string(rules) + "_" + std::to_string(::getpid()) + ".xlsx");
  lxw_workbook* wb = workbook_new(path.c_str());
  lxw_format* fill = workbook_add_format(wb);
  format_set_bg_color(fill, 0xFFC7CE);
  lxw_worksheet* grid = workbook_add_worksheet(wb, "Grid");
  for (int r = 0; r <= ROWS; ++r)
    for (int c = 0; c < 5; ++c) {
      const auto row = static_cast<lxw_row_t>(r);
      const auto col = static_cast<lxw_col_t>(c);
      if (r == 0) worksheet_write_string(grid, row, col, ("head" + std::to_string(c)).c_str(), nullptr);
      else if (c == 0) worksheet_write_string(grid, row, col, ("B" + std::to_string(r)).c_str(), nullptr);
      else worksheet_write_number(grid, row, col, r % 17 + c, nullptr);
    }
  for (int s = 0; s < LIST_SHEETS; ++s) {
    lxw_worksheet* ws = workbook_add_worksheet(wb, ("List" + std::to_string(s + 1)).c_str());
    for (int r = 0; r < 50; ++r) worksheet_write_string(ws, static_cast<lxw_row_t>(r), 0, ("item" + std::to_string(r)).c_str(), nullptr);
    for (int c = 1; c <= 5; ++c) {
      lxw_data_validation dv{};
      dv.validate = LXW_VALIDATION_TYPE_LIST_FORMULA;
      const std::string source = "=$A$2:$A$50";
      dv.value_formula = const_cast<char*>(source.c_str());
      worksheet_data_validation_range(ws, 1, static_cast<lxw_col_t>(c), 999, static_cast<lxw_col_t>(c), &dv);
    }
    lxw_conditional_format cf{};
    cf.type = LXW_CONDITIONAL_TYPE_FORMULA;
    const std::string formula = "=$B2>3";
    cf.value_string = const_cast<char*>(formula.c_str());
    cf.format = fill;
    worksheet_conditional_format_range(ws, 1, 1, 999, 1, &cf);
  }
  if (rules) {
    lxw_worksheet* notes = workbook_add_worksheet(wb, "My notes");
    worksheet_write_string(notes, 0, 0, "notes", nullptr);
    lxw_data_validation dv{};
    dv.validate = LXW_VALIDATION_TYPE_CUSTOM_FORMULA;
    const std::string check = "=E2<=Grid!$B$10";
    dv.value_formula = const_cast<char*>(check.c_str());
    worksheet_data_validation_range(notes, 1, 4, 29, 4, &dv);
    lxw_conditional_format cf{};
    cf.type = LXW_CONDITIONAL_TYPE_FORMULA;
    const std::string formula = "=Grid!$A$10=\"B10\"";
    cf.value_string = const_cast<char*>(formula.c_str());
    cf.format = fill;
    worksheet_conditional_format_range(notes, 0, 0, 4, 0, &cf);
    lxw_chart* chart = workbook_add_chart(wb, LXW_CHART_COLUMN);
    chart_add_series(chart, "=Grid!$A$2:$A$1001", "=Grid!$B$2:$B$1001");
    worksheet_insert_chart(notes, 1, 7, chart);
  }
  workbook_close(wb);
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  std::filesystem::remove(path);
  return ss.str();
}

void BM_DeleteRowsBottomUp(benchmark::State& state) {
  const bool rules = state.range(0) != 0;
  const std::string bytes = workbook_bytes(rules);
  double us = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto wb = core::xlsx::Workbook::open_bytes(bytes, "bench.xlsx");
    for (std::size_t i = 0; i < wb->sheet_count(); ++i) wb->sheet_at(i).extent();  // read, as the project reads them
    core::xlsx::Sheet& grid = *wb->find_sheet("Grid");
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    for (std::uint32_t row = ROWS + 1; row > 1; --row) grid.delete_row(row);
    us += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
    benchmark::DoNotOptimize(grid.extent());
  }
  state.counters["us_per_row"] = us / (static_cast<double>(state.iterations()) * ROWS);
}
BENCHMARK(BM_DeleteRowsBottomUp)->ArgName("rules")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
