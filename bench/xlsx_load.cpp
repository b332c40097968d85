// Load speed of the .xlsx layer: opens a workbook of 20 000 rows x 12 columns (shared strings,
// integers, decimals, dates and times, written by libxlsxwriter) and reads every cell's value;
// copies the workbook read, as saving does. Also the speed of compressing and inflating its
// sheet: the package layer's own save and read of it, and the deflate libraries on their own
// (zlib at the level the save once used, libdeflate at the level it uses now).
#include <benchmark/benchmark.h>
#include <libdeflate.h>
#include <xlsxwriter.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/xlsx/package.hpp"
#include "core/xlsx/workbook.hpp"

namespace {

// The header in row 0 comes on top of these, so the workbook is written with 20 001 x 12 = 240 012
// cells.
constexpr int ROWS = 20'000;
// Sizes the header array, while the row loop writes columns 0 to 11 by hand. A larger number
// leaves null entries in the headers and columns without data; a smaller one does not compile.
constexpr int COLUMNS = 12;

// Builds the workbook on the first call and hands out the same string from then on, so all
// benchmarks work on identical bytes.
const std::string& workbook_bytes() {
  static const std::string bytes = [] {
    // libxlsxwriter writes to a path, so the workbook goes through a temporary file that is read
    // back and then deleted.
    const auto path = std::filesystem::temp_directory_path() / "pelantro_bench_xlsx_load.xlsx";
    lxw_workbook* wb = workbook_new(path.c_str());
    lxw_worksheet* ws = workbook_add_worksheet(wb, "Lessons");
    // The .xlsx format stores dates and times as plain numbers; the number format given to the
    // cell is what marks them as one or the other.
    lxw_format* date = workbook_add_format(wb);
    format_set_num_format(date, "yyyy-mm-dd");
    lxw_format* time = workbook_add_format(wb);
    format_set_num_format(time, "hh:mm");
    const char* headers[COLUMNS] = {"id", "section", "subject", "teacher", "periods", "block",
                                    "room", "weight", "start", "since", "notes", "flag"};
    for (int c = 0; c < COLUMNS; ++c) worksheet_write_string(ws, 0, static_cast<lxw_col_t>(c), headers[c], nullptr);
    // The remainders give a few strings that repeat (40 sections, 25 subjects, 60 teachers, 30
    // rooms), while ids and notes differ in each row, so the shared strings hold both kinds. Row
    // 41, for example, gets L41, G1, S16, T41, 7 periods, block 3 and R11.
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
      // A time of day is a fraction of a day, here minutes over 1440, from 420 (07:00) to 780
      // (13:00) in steps of 45. Row 41 has 420 + 5 * 45 = 645 minutes, which is 10:45.
      worksheet_write_number(ws, row, 8, (420 + (r % 9) * 45) / 1440.0, time);
      // A date is a whole number of days, so the values run over 365 consecutive days and then
      // repeat.
      worksheet_write_number(ws, row, 9, 45000 + r % 365, date);
      worksheet_write_string(ws, row, 10, (id + " notes with some words in them").c_str(), nullptr);
      worksheet_write_boolean(ws, row, 11, r % 2, nullptr);
    }
    // Closing is what writes the file, and it also frees the workbook with its sheet and formats,
    // so it must come before the read and none of those pointers may be used after it.
    workbook_close(wb);
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    std::filesystem::remove(path);
    return ss.str();
  }();
  return bytes;
}

// Opening is inside the timed loop, so a pass covers both parsing the bytes and visiting the
// cells.
void BM_LoadAndReadEveryCell(benchmark::State& state) {
  const std::string& bytes = workbook_bytes();
  std::size_t cells = 0;
  for (auto _ : state) {
    auto wb = core::xlsx::Workbook::open_bytes(bytes, "bench.xlsx");
    // Starts again in each pass so that the counter ends as the count of one pass; the rate below
    // multiplies it by the number of iterations itself.
    cells = 0;
    for (std::size_t i = 0; i < wb->sheet_count(); ++i)
      wb->sheet_at(i).for_each_cell([&](const core::xlsx::Cell& c) {
        // Keeps the compiler from dropping a read whose result nothing else uses.
        benchmark::DoNotOptimize(c.value);
        ++cells;
      });
  }
  state.counters["cells"] = static_cast<double>(cells);
  state.counters["cells_per_s"] = benchmark::Counter(static_cast<double>(cells), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_LoadAndReadEveryCell)->Unit(benchmark::kMillisecond);

// The part that holds the workbook's one sheet; the package layer is asked for it by this name.
constexpr const char* SHEET = "xl/worksheets/sheet1.xml";

// The sheet's text, about 8.6 MB.
const std::string& sheet_text() {
  // The string holds the text itself, so it stays valid after the temporary package is gone.
  static const std::string text =
      core::xlsx::Package::open(workbook_bytes(), "bench.xlsx", core::xlsx::Limits{})->read(SHEET);
  return text;
}

// Takes the bytes of one pass and lets the library scale them by the iterations, with a megabyte
// of 1 000 000 bytes. A pass over 8.6 MB that takes 20 ms shows as 430.
void set_bytes(benchmark::State& state, std::size_t bytes) {
  state.counters["MB_per_s"] = benchmark::Counter(static_cast<double>(bytes) / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

// A save that rewrites the sheet: one cell changed, the sheet serialised and compressed.
void BM_SaveEditedSheet(benchmark::State& state) {
  const std::string& bytes = workbook_bytes();
  std::size_t saved = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // A new workbook for each pass, opened with the clock stopped, so that each save starts from
    // the same state with one fresh edit.
    auto wb = core::xlsx::Workbook::open_bytes(bytes, "bench.xlsx");
    wb->sheet_at(0).set_value(2, 11, core::xlsx::Value{std::string("edited")});
    // Called before the clock resumes, so that its work is not counted as part of the save.
    wb->sheet_at(0).extent();
    state.ResumeTiming();
    saved = wb->save_to_bytes().size();
  }
  state.counters["file_bytes"] = static_cast<double>(saved);
  // The rate refers to the uncompressed sheet, not to the saved file, which keeps it comparable
  // with the other benchmarks here.
  set_bytes(state, sheet_text().size());
}
BENCHMARK(BM_SaveEditedSheet)->Unit(benchmark::kMillisecond);

// The sheet's text inflated by the package layer (with its checks: sizes, CRC, limits).
void BM_ReadSheetPart(benchmark::State& state) {
  const std::string& bytes = workbook_bytes();
  for (auto _ : state) {
    state.PauseTiming();
    // Opened anew outside the timing, so that a pass measures the read alone and gains nothing
    // from an earlier one.
    auto package = core::xlsx::Package::open(bytes, "bench.xlsx", core::xlsx::Limits{});
    state.ResumeTiming();
    benchmark::DoNotOptimize(package->read(SHEET).size());
  }
  set_bytes(state, sheet_text().size());
}
BENCHMARK(BM_ReadSheetPart)->Unit(benchmark::kMillisecond);

// Compresses the text in a single call: the output starts at zlib's worst-case size, so Z_FINISH
// can complete without a loop that supplies more room.
std::string zlib_deflate(const std::string& text, int level) {
  std::string out(compressBound(static_cast<uLong>(text.size())), '\0');
  z_stream z{};
  // Negative window bits select raw deflate without the zlib header and checksum, the form that
  // zip entries hold. The inflating side must use the same -15, and libdeflate's deflate functions
  // expect raw data too.
  deflateInit2(&z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  // next_in may be declared without const, hence the cast; deflate does not write to its input.
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  z.avail_in = static_cast<uInt>(text.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  // total_out is the number of bytes produced; the unused rest of the buffer is cut off.
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// Each pass includes allocating the output and setting up the stream, whereas the libdeflate
// benchmark prepares both once before its loop.
void BM_DeflateSheetZlibLevel2(benchmark::State& state) {
  std::size_t packed = 0;
  for (auto _ : state) packed = zlib_deflate(sheet_text(), 2).size();
  state.counters["packed_bytes"] = static_cast<double>(packed);
  set_bytes(state, sheet_text().size());
}
BENCHMARK(BM_DeflateSheetZlibLevel2)->Unit(benchmark::kMillisecond);

void BM_DeflateSheetLibdeflate(benchmark::State& state) {
  const std::string& text = sheet_text();
  // The level comes from the Arg values of the registration, so each of 1, 2 and 3 is a row of its
  // own.
  libdeflate_compressor* c = libdeflate_alloc_compressor(static_cast<int>(state.range(0)));
  std::string out(libdeflate_deflate_compress_bound(c, text.size()), '\0');
  std::size_t packed = 0;
  // The call returns 0 when the output does not fit; the buffer has the size of the library's own
  // bound, so the whole sheet fits.
  for (auto _ : state) packed = libdeflate_deflate_compress(c, text.data(), text.size(), out.data(), out.size());
  libdeflate_free_compressor(c);
  state.counters["packed_bytes"] = static_cast<double>(packed);
  set_bytes(state, text.size());
}
BENCHMARK(BM_DeflateSheetLibdeflate)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

void BM_InflateSheetZlib(benchmark::State& state) {
  const std::string& text = sheet_text();
  // Both inflate benchmarks unpack data made by zlib at level 2, so they differ in the inflating
  // library and not in the input.
  const std::string packed = zlib_deflate(text, 2);
  std::string out(text.size(), '\0');
  for (auto _ : state) {
    z_stream z{};
    inflateInit2(&z, -15);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
    z.avail_in = static_cast<uInt>(packed.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    benchmark::DoNotOptimize(inflate(&z, Z_FINISH));
    // Reading a zip entry involves a CRC over the unpacked bytes, so the checksum is timed along
    // with the inflating, with each library's own routine.
    benchmark::DoNotOptimize(crc32(0, reinterpret_cast<const Bytef*>(out.data()), static_cast<uInt>(out.size())));
    inflateEnd(&z);
  }
  set_bytes(state, text.size());
}
BENCHMARK(BM_InflateSheetZlib)->Unit(benchmark::kMillisecond);

void BM_InflateSheetLibdeflate(benchmark::State& state) {
  const std::string& text = sheet_text();
  const std::string packed = zlib_deflate(text, 2);
  std::string out(text.size(), '\0');
  libdeflate_decompressor* d = libdeflate_alloc_decompressor();
  for (auto _ : state) {
    // With a null pointer for the actual size, libdeflate succeeds only if the data fills the
    // output exactly, so the buffer must be as long as the text.
    benchmark::DoNotOptimize(libdeflate_deflate_decompress(d, packed.data(), packed.size(), out.data(), out.size(), nullptr));
    benchmark::DoNotOptimize(libdeflate_crc32(0, out.data(), out.size()));
  }
  libdeflate_free_decompressor(d);
  set_bytes(state, text.size());
}
BENCHMARK(BM_InflateSheetLibdeflate)->Unit(benchmark::kMillisecond);

// What saving pays before it writes: a copy of the workbook read (every cell read once), with one
// cell of the large sheet written into the copy.
void BM_CopyReadWorkbookAndWriteOneCell(benchmark::State& state) {
  // Opened and read through before the loop, so neither is part of the measured time.
  auto wb = core::xlsx::Workbook::open_bytes(workbook_bytes(), "bench.xlsx");
  for (std::size_t i = 0; i < wb->sheet_count(); ++i)
    wb->sheet_at(i).for_each_cell([](const core::xlsx::Cell& c) { benchmark::DoNotOptimize(c.value); });
  for (auto _ : state) {
    auto copy = wb->copy();
    // Timed together with the copy, so any work that copying puts off until the first change is
    // counted as well.
    copy->sheet_at(0).set_value(2, 11, core::xlsx::Value{std::string("Edited")});
    benchmark::DoNotOptimize(copy.get());
  }
}
BENCHMARK(BM_CopyReadWorkbookAndWriteOneCell)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
