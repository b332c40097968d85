// Load speed of the .xlsx layer: opens a workbook of 20 000 rows x 12 columns (shared strings,
// integers, decimals, dates and times, written by libxlsxwriter) and reads every cell's value; and
// copies the workbook read, as saving does.
#include <benchmark/benchmark.h>
#include <xlsxwriter.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/xlsx/workbook.hpp"

namespace {

constexpr int ROWS = 20'000;
constexpr int COLUMNS = 12;

const std::string& workbook_bytes() {
  static const std::string bytes = [] {
    const auto path = std::filesystem::temp_directory_path() / "pelantro_bench_xlsx_load.xlsx";
    lxw_workbook* wb = workbook_new(path.c_str());
    lxw_worksheet* ws = workbook_add_worksheet(wb, "Lessons");
    lxw_format* date = workbook_add_format(wb);
    format_set_num_format(date, "yyyy-mm-dd");
    lxw_format* time = workbook_add_format(wb);
    format_set_num_format(time, "hh:mm");
    const char* headers[COLUMNS] = {"id", "section", "subject", "teacher", "periods", "block",
                                    "room", "weight", "start", "since", "notes", "flag"};
    for (int c = 0; c < COLUMNS; ++c) worksheet_write_string(ws, 0, static_cast<lxw_col_t>(c), headers[c], nullptr);
    for (int r = 1; r <= ROWS; ++r) {
      const auto row = static_cast<lxw_row_t>(r);
      const std::string id = "L" + std::to_string(r);
      worksheet_write_string(ws, row, 0, id.c_str(), nullptr);
      worksheet_write_string(ws, row, 1, ("G" + std::to_string(r % 40)).c_str(), nullptr);
      worksheet_write_string(ws, row, 2, ("S" + std::to_string(r % 25)).c_str(), nullptr);
      worksheet_write_string(ws, row, 3, ("T" + std::to_string(r % 60)).c_str(), nullptr);
      worksheet_write_number(ws, row, 4, r % 7 + 1, nullptr);
      worksheet_write_number(ws, row, 5, r % 3 + 1, nullptr);
      worksheet_write_string(ws, row, 6, ("R" + std::to_string(r % 30)).c_str(), nullptr);
      worksheet_write_number(ws, row, 7, (r % 100) / 8.0, nullptr);
      worksheet_write_number(ws, row, 8, (420 + (r % 9) * 45) / 1440.0, time);
      worksheet_write_number(ws, row, 9, 45000 + r % 365, date);
      worksheet_write_string(ws, row, 10, (id + " notes with some words in them").c_str(), nullptr);
      worksheet_write_boolean(ws, row, 11, r % 2, nullptr);
    }
    workbook_close(wb);
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    std::filesystem::remove(path);
    return ss.str();
  }();
  return bytes;
}

void BM_LoadAndReadEveryCell(benchmark::State& state) {
  const std::string& bytes = workbook_bytes();
  std::size_t cells = 0;
  for (auto _ : state) {
    auto wb = core::xlsx::Workbook::open_bytes(bytes, "bench.xlsx");
    cells = 0;
    for (std::size_t i = 0; i < wb->sheet_count(); ++i)
      wb->sheet_at(i).for_each_cell([&](const core::xlsx::Cell& c) {
        benchmark::DoNotOptimize(c.value);
        ++cells;
      });
  }
  state.counters["cells"] = static_cast<double>(cells);
  state.counters["cells_per_s"] = benchmark::Counter(static_cast<double>(cells), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_LoadAndReadEveryCell)->Unit(benchmark::kMillisecond);

// What saving pays before it writes: a copy of the workbook read (every cell read once), with one
// cell of the large sheet written into the copy.
void BM_CopyReadWorkbookAndWriteOneCell(benchmark::State& state) {
  auto wb = core::xlsx::Workbook::open_bytes(workbook_bytes(), "bench.xlsx");
  for (std::size_t i = 0; i < wb->sheet_count(); ++i)
    wb->sheet_at(i).for_each_cell([](const core::xlsx::Cell& c) { benchmark::DoNotOptimize(c.value); });
  for (auto _ : state) {
    auto copy = wb->copy();
    copy->sheet_at(0).set_value(2, 11, core::xlsx::Value{std::string("Edited")});
    benchmark::DoNotOptimize(copy.get());
  }
}
BENCHMARK(BM_CopyReadWorkbookAndWriteOneCell)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
