// Saving in place a workbook whose lessons carry very long texts: 1 000, 1 600, 1 700, 2 200 and
// 4 000 rows of 30 000-character notes (1 600 just under the bound of a save, 1 700 just over it) (letters and blanks in no pattern, so the file does not compress away).
// The reading stays open while the save writes the workbook and reads it back, as the project
// holds it; the figures are the time of a save, the most memory it takes beyond what the reading
// holds (counted by the program's own allocator), and whether it saved or was refused with its key
// before taking memory. The same for the recovery copy of that work.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>
#include <random>
#include <stdexcept>
#include <string>

#include "core/base/errors.hpp"
#include "core/school/excel_schema.hpp"
#include "core/workbook/excel_aliases.hpp"
#include "core/workbook/excel_io.hpp"
#include "core/workbook/template.hpp"

#include "bench/counting_heap.hpp"

namespace {

namespace fs = std::filesystem;
using core::xlsx::Value;

constexpr int TEXT_LENGTH = 30'000;

std::uint32_t column(std::string_view sheet, std::string_view key) {
  const auto& columns = core::excel_schema::sheet(sheet).columns;
  for (std::size_t i = 0; i < columns.size(); ++i)
    if (columns[i].key == key) return static_cast<std::uint32_t>(i + 1);
  throw std::out_of_range(std::string(key));
}

// The workbook with `rows` lessons of long notes, made once.
const fs::path& workbook_path(int rows) {
  static std::map<int, fs::path> made;
  if (const auto it = made.find(rows); it != made.end()) return it->second;
  const auto& a = core::excel_aliases::load_aliases();
  core::workbook_template::BuildOptions options;
  options.examples = false;
  options.year = 2026;
  auto wb = core::workbook_template::build_workbook("en", options);
  core::xlsx::Sheet& lessons = *wb->find_sheet(a.sheets.alias("lessons", "en"));
  std::mt19937 rng(7);
  static constexpr char LETTERS[] = "abcdefghijklmnopqrstuvwxyz ";
  std::string note(TEXT_LENGTH, ' ');
  for (int l = 0; l < rows; ++l) {
    const auto r = static_cast<std::uint32_t>(l + 2);
    for (char& c : note) c = LETTERS[rng() % (sizeof LETTERS - 1)];
    lessons.set_value(r, column("lessons", "lesson_id"), Value{"L" + std::to_string(l + 1)});
    lessons.set_value(r, column("lessons", "section_id"), Value{"G" + std::to_string(l % 400 + 1)});
    lessons.set_value(r, column("lessons", "subject_id"), Value{"S" + std::to_string(l % 25 + 1)});
    lessons.set_value(r, column("lessons", "teacher_id"), Value{"T" + std::to_string(l % 300 + 1)});
    lessons.set_value(r, column("lessons", "weekly_periods"), Value{std::int64_t{1 + l % 6}});
    lessons.set_value(r, column("lessons", "block_length"), Value{std::int64_t{1}});
    lessons.set_value(r, column("lessons", "notes"), Value{note});
  }
  const fs::path out = fs::temp_directory_path() / ("pelantro_bench_long_texts_" + std::to_string(rows) + ".xlsx");
  wb->save(out);
  return made[rows] = out;
}

// The heap a run took beyond what it held before, the text it saved, and how it ended.
void report(benchmark::State& state, int rows, std::size_t most, const std::string& outcome) {
  state.counters["peak_MB"] = static_cast<double>(most) / (1 << 20);
  state.counters["text_MB"] = static_cast<double>(rows) * TEXT_LENGTH / (1 << 20);
  state.SetLabel(outcome);
}

// Rows of long texts: below the bound, just under it, just over it and far over it.
void sizes(benchmark::internal::Benchmark* b) {
  for (const int rows : {1'000, 1'600, 1'700, 2'200, 4'000}) b->Arg(rows);
}

void BM_SaveLongTextsInPlace(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  const fs::path& path = workbook_path(rows);
  const auto& aliases = core::excel_aliases::load_aliases();
  core::excel_io::LoadResult result = core::excel_io::load_workbook(path, &aliases);
  core::excel_io::SaveWorkbookOptions options;
  options.make_backup = false;
  options.aliases = &aliases;
  std::size_t before = 0, most = 0;
  std::string outcome = "saved";
  for (auto _ : state) {
    before = heap::held.load();
    heap::peak = before;
    try {
      core::excel_io::LoadResult saved = core::excel_io::save_workbook(result, std::nullopt, options);
      most = heap::peak.load() - before;
      state.PauseTiming();
      result = std::move(saved);  // the next save expects the file this one wrote
      state.ResumeTiming();
    } catch (const core::UserError& e) {
      most = heap::peak.load() - before;
      outcome = e.message_key;
    }
  }
  report(state, rows, most, outcome);
}
BENCHMARK(BM_SaveLongTextsInPlace)
    ->Apply(sizes)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// The recovery copy of the same work, as the recovery keeper writes it: a copy of the workbook the
// reading holds brought in line with the school and made whole in memory. A copy obeys the bound
// of a save, refused with its key before it is brought in line or written.
void BM_RecoveryCopyLongTexts(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  const fs::path& path = workbook_path(rows);
  const auto& aliases = core::excel_aliases::load_aliases();
  core::excel_io::LoadResult result = core::excel_io::load_workbook(path, &aliases);
  const fs::path target = fs::temp_directory_path() / "pelantro_bench_long_texts_copy.xlsx";
  std::size_t before = 0, most = 0;
  std::string outcome = "written";
  for (auto _ : state) {
    before = heap::held.load();
    heap::peak = before;
    try {
      core::excel_io::WorkCopy copy;
      copy.source = result.source;
      copy.data = result.data;
      copy.book = result.book->copy();
      const std::string bytes = core::excel_io::copy_bytes(copy, target, &aliases);
      benchmark::DoNotOptimize(bytes.data());
      most = heap::peak.load() - before;
    } catch (const core::UserError& e) {
      most = heap::peak.load() - before;
      outcome = e.message_key;
    }
  }
  report(state, rows, most, outcome);
}
BENCHMARK(BM_RecoveryCopyLongTexts)
    ->Apply(sizes)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
