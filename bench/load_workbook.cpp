// Loading a project workbook: a template workbook filled with a school of 2 000 lesson rows (every
// lesson column written, as the program's own writer writes them), loaded into the school data
// with its provenance, and read again without opening the file; and the same with 20 000 lesson
// rows, with the most memory the load holds at once (counted by the program's own allocator, per
// cell of the class plan); and saving that workbook after one edit.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>
#include <string>

#include "core/school/excel_schema.hpp"
#include "core/workbook/excel_aliases.hpp"
#include "core/workbook/excel_io.hpp"
#include "core/workbook/template.hpp"
#include "core/workbook/workbook_fixes.hpp"

#include "bench/counting_heap.hpp"

namespace {

namespace fs = std::filesystem;
using core::xlsx::Value;

constexpr int LESSONS = 2'000;
constexpr int MANY_LESSONS = 20'000;
// As the homeroom of section number s is room number s, ROOMS must stay at least as large as
// SECTIONS, or sections would name rooms that are not in the workbook.
constexpr int SECTIONS = 80;
constexpr int TEACHERS = 90;
constexpr int SUBJECTS = 25;
constexpr int ROOMS = 90;

// The column's place in the schema, counted from 1 as the sheets count: the first column gives 1.
// An unknown key throws, so a renamed column stops the benchmark instead of filling the wrong
// cells.
std::uint32_t column(std::string_view sheet, std::string_view key) {
  const auto& columns = core::excel_schema::sheet(sheet).columns;
  for (std::size_t i = 0; i < columns.size(); ++i)
    if (columns[i].key == key) return static_cast<std::uint32_t>(i + 1);
  throw std::out_of_range(std::string(key));
}

Value text(std::string s) { return Value{std::move(s)}; }
Value number(std::int64_t n) { return Value{n}; }

// The workbook with `lessons` lesson rows, made once.
const fs::path& workbook_path(int lessons = LESSONS) {
  // Keyed by the number of lessons. A map keeps its entries in place when others are added, so a
  // reference returned for the 2 000-row book stays valid once the 20 000-row one is made.
  static std::map<int, fs::path> made;
  if (const auto it = made.find(lessons); it != made.end()) return it->second;
  // The right side is evaluated first, so the entry appears only once the file is saved; if
  // building throws, no empty path is left behind for the next call to find.
  const fs::path& path = made[lessons] = [lessons] {
    const auto& a = core::excel_aliases::load_aliases();
    core::workbook_template::BuildOptions options;
    // No example rows, so the number of lessons loaded can be checked against the number written
    // here.
    options.examples = false;
    options.year = 2026;
    auto wb = core::workbook_template::build_workbook("en", options);
    // Looks the sheet up by its English name on each call and uses the result directly, so the key
    // must be one the template has a sheet for.
    const auto sheet = [&](std::string_view key) -> core::xlsx::Sheet& { return *wb->find_sheet(a.sheets.alias(key, "en")); };
    const auto put = [&](std::string_view key, std::uint32_t row, std::string_view col, Value v) {
      sheet(key).set_value(row, column(key, col), v);
    };
    // Row 2, column 2 of the config sheet, addressed by position and not by column key like the
    // tables below.
    wb->find_sheet(a.sheets.alias("config", "en"))->set_value(2, 2, text("Bench school"));
    for (int p = 0; p < 8; ++p) {
      // Item 0 goes to row 2 in this and the following tables, which leaves row 1 to the headings.
      const std::uint32_t r = static_cast<std::uint32_t>(p + 2);
      put("periods", r, "period_id", text("P" + std::to_string(p + 1)));
      put("periods", r, "order", number(p + 1));
      put("periods", r, "label", text("Period " + std::to_string(p + 1)));
      put("periods", r, "start_time", text(std::to_string(7 + p) + ":00"));
      put("periods", r, "end_time", text(std::to_string(7 + p) + ":45"));
      // Choice columns hold the English words a user would pick, here and in the tables below, so
      // the loader has to interpret them.
      put("periods", r, "is_break", text("No"));
      put("periods", r, "applies_to", text("All levels"));
    }
    for (int s = 0; s < SUBJECTS; ++s) {
      const std::uint32_t r = static_cast<std::uint32_t>(s + 2);
      put("subjects", r, "subject_id", text("S" + std::to_string(s)));
      put("subjects", r, "name", text("Subject " + std::to_string(s)));
      put("subjects", r, "abbreviation", text("S" + std::to_string(s)));
      put("subjects", r, "color_hex", text("#2E86DE"));
      put("subjects", r, "cognitive_load", text(s % 3 ? "Normal" : "High"));
    }
    for (int t = 0; t < TEACHERS; ++t) {
      const std::uint32_t r = static_cast<std::uint32_t>(t + 2);
      put("teachers", r, "teacher_id", text("T" + std::to_string(t)));
      put("teachers", r, "name", text("Teacher " + std::to_string(t)));
      put("teachers", r, "abbreviation", text("T" + std::to_string(t)));
      put("teachers", r, "max_periods_day", number(6));
      // Two subjects in one cell, the second with a small s: T30 gets "S5, s6" and T24 wraps round
      // to "S24, s0". The small letter differs from the id on the subjects sheet, so the loader
      // meets a list whose spelling is not uniform.
      put("teachers", r, "subjects_taught", text("S" + std::to_string(t % SUBJECTS) + ", s" + std::to_string((t + 1) % SUBJECTS)));
    }
    for (int m = 0; m < ROOMS; ++m) {
      const std::uint32_t r = static_cast<std::uint32_t>(m + 2);
      put("rooms", r, "room_id", text("R" + std::to_string(m)));
      put("rooms", r, "name", text("Room " + std::to_string(m)));
      put("rooms", r, "abbreviation", text("R" + std::to_string(m)));
      put("rooms", r, "type", text("Standard"));
      put("rooms", r, "capacity", number(35));
    }
    for (int s = 0; s < SECTIONS; ++s) {
      // Four sections to a grade: G79, the last, is section D of "Grade 19" with homeroom R79, in
      // row 81.
      const std::uint32_t r = static_cast<std::uint32_t>(s + 2);
      put("sections", r, "section_id", text("G" + std::to_string(s)));
      put("sections", r, "level", text("Primary"));
      put("sections", r, "grade_name", text("Grade " + std::to_string(s / 4)));
      put("sections", r, "section", text(std::string(1, static_cast<char>('A' + s % 4))));
      put("sections", r, "homeroom_id", text("R" + std::to_string(s)));
    }
    // The same remainders as in the input hash benchmark's school. Lesson 11 goes to row 13 with
    // G11, S11, T11, 2 weekly periods, block length 1 and "Yes" for the split; the last of 20 000
    // lessons stands in row 20 001.
    for (int l = 0; l < lessons; ++l) {
      const std::uint32_t r = static_cast<std::uint32_t>(l + 2);
      put("lessons", r, "lesson_id", text("L" + std::to_string(l)));
      put("lessons", r, "section_id", text("G" + std::to_string(l % SECTIONS)));
      put("lessons", r, "subject_id", text("S" + std::to_string(l % SUBJECTS)));
      put("lessons", r, "teacher_id", text("T" + std::to_string(l % TEACHERS)));
      put("lessons", r, "weekly_periods", number(l % 5 + 1));
      put("lessons", r, "block_length", number(l % 7 == 0 ? 2 : 1));
      put("lessons", r, "room_id", text("R" + std::to_string(l % ROOMS)));
      put("lessons", r, "is_split", text(l % 11 == 0 ? "Yes" : "No"));
      put("lessons", r, "group_1_label", text("G1"));
      // Only split lessons, one in eleven, have a second teacher, the next one by number; the
      // others are given an empty value.
      put("lessons", r, "aux_teacher_id", l % 11 == 0 ? text("T" + std::to_string((l + 1) % TEACHERS)) : Value{});
      put("lessons", r, "notes", text("lesson " + std::to_string(l)));
    }
    for (int t = 0; t < TEACHERS; ++t) {
      const std::uint32_t r = static_cast<std::uint32_t>(t + 2);
      put("availability", r, "entity_type", text("Teacher"));
      put("availability", r, "entity_id", text("T" + std::to_string(t)));
      put("availability", r, "day", text("Fri"));
      // The periods take turns: T7 gets P8 and T8 starts again at P1.
      put("availability", r, "period_id", text("P" + std::to_string(t % 8 + 1)));
    }
    // The lesson count is part of the name, so the small and the large workbook do not overwrite
    // each other.
    const fs::path out = fs::temp_directory_path() / ("pelantro_bench_load_workbook_" + std::to_string(lessons) + ".xlsx");
    wb->save(out);
    return out;
  }();
  return path;
}

void BM_LoadWorkbook2000Lessons(benchmark::State& state) {
  // Fetched before the loop, since the first call builds and saves the whole workbook, which must
  // not be timed. The aliases are loaded ahead for the same reason.
  const fs::path& path = workbook_path();
  const auto& aliases = core::excel_aliases::load_aliases();
  std::size_t lessons = 0;
  for (auto _ : state) {
    const auto result = core::excel_io::load_workbook(path, &aliases);
    lessons = result.data.lessons.size();
    benchmark::DoNotOptimize(result.source.current_hash);
  }
  // A load that dropped rows would look fast, so a wrong count turns the result into an error
  // instead of a time.
  if (lessons != LESSONS) state.SkipWithError("the lessons did not all load");
  state.counters["lessons"] = static_cast<double>(lessons);
}
BENCHMARK(BM_LoadWorkbook2000Lessons)->Unit(benchmark::kMillisecond);

// Reading the open workbook again, as after an edit: no file is opened or parsed anew. With the
// allocations one reading makes, per cell of the class plan (each costs far more under the
// sanitizers, where the loader is fuzzed).
void BM_Reinterpret2000Lessons(benchmark::State& state) {
  const auto& aliases = core::excel_aliases::load_aliases();
  // The file is opened once, untimed; the loop then works from this result alone.
  auto result = core::excel_io::load_workbook(workbook_path(), &aliases);
  std::size_t allocations = 0;
  for (auto _ : state) {
    const std::size_t before = heap::count.load();
    // Each round reads from the result of the round before and replaces it. Releasing the old
    // result is therefore part of the time, but adds nothing to the allocation count.
    result = core::excel_io::reinterpret(result, aliases);
    allocations = heap::count.load() - before;
    benchmark::DoNotOptimize(result.data.lessons.size());
  }
  // Only the cells of the lessons sheet are counted, while the allocations cover the reading of
  // the whole workbook, so the figure includes a small share for the other sheets.
  const double cells = static_cast<double>(LESSONS) * static_cast<double>(core::excel_schema::sheet("lessons").columns.size());
  state.counters["allocs_per_cell"] = static_cast<double>(allocations) / cells;
}
BENCHMARK(BM_Reinterpret2000Lessons)->Unit(benchmark::kMillisecond);

void BM_LoadWorkbook20000Lessons(benchmark::State& state) {
  const fs::path& path = workbook_path(MANY_LESSONS);
  const auto& aliases = core::excel_aliases::load_aliases();
  std::size_t lessons = 0, before = 0, most = 0;
  for (auto _ : state) {
    // `result` is released at the end of each round, so this starting level does not include the
    // previous load. The peak is set back to it, otherwise the building of the workbook could hide
    // the load's own peak.
    before = heap::held.load();
    heap::peak = before;
    const auto result = core::excel_io::load_workbook(path, &aliases);
    // Taken while the result is still alive: the figure covers the loaded school as well as the
    // working memory needed on the way to it.
    most = heap::peak.load() - before;
    lessons = result.data.lessons.size();
    benchmark::DoNotOptimize(result.source.current_hash);
  }
  if (lessons != MANY_LESSONS) state.SkipWithError("the lessons did not all load");
  const double cells = static_cast<double>(MANY_LESSONS) * static_cast<double>(core::excel_schema::sheet("lessons").columns.size());
  state.counters["lessons"] = static_cast<double>(lessons);
  state.counters["peak_MB"] = static_cast<double>(most) / (1 << 20);
  state.counters["bytes_per_cell"] = static_cast<double>(most) / cells;
}
BENCHMARK(BM_LoadWorkbook20000Lessons)->Unit(benchmark::kMillisecond);

// Saving the 20 000-row workbook after one edit of a lesson's notes: the file is read again with the
// edit, brought in line with the school and written to another file, which is read back.
void BM_EditAndSave20000Lessons(benchmark::State& state) {
  const fs::path& path = workbook_path(MANY_LESSONS);
  const auto& aliases = core::excel_aliases::load_aliases();
  // Row 2 holds lesson L0, whose notes change from "lesson 0" to "Edited". The sheet is named by
  // its English title and the column by its number, as in the file.
  const std::vector<core::workbook_fixes::RawEdit> edits{
      {std::string(core::workbook_fixes::SET_CELL), aliases.sheets.alias("lessons", "en"), 2,
       column("lessons", "notes"), Value{std::string("Edited")}}};
  const fs::path out = fs::temp_directory_path() / "pelantro_bench_load_workbook_saved.xlsx";
  // The edit is already part of this result and is passed again in the save options, because
  // saving starts from the file on disk, which does not have it.
  const auto result = core::excel_io::load_workbook(path, &aliases, edits);
  core::excel_io::SaveWorkbookOptions options;
  // From the second round on `out` already exists; with backups off, no round spends time on
  // keeping the previous copy.
  options.make_backup = false;
  options.aliases = &aliases;
  options.edits = edits;
  std::size_t lessons = 0, before = 0, most = 0;
  for (auto _ : state) {
    before = heap::held.load();
    heap::peak = before;
    // The source workbook and `result` stay as they are, so each round saves the same edit from
    // the same starting point.
    const auto saved = core::excel_io::save_workbook(result, out, options);
    // The loaded result was held before the round began, so this is only what saving needs on top
    // of it.
    most = heap::peak.load() - before;
    lessons = saved.data.lessons.size();
  }
  // Removed before the check, so the saved file goes even when the count is wrong.
  fs::remove(out);
  if (lessons != MANY_LESSONS) state.SkipWithError("the lessons did not all save");
  state.counters["peak_MB"] = static_cast<double>(most) / (1 << 20);
}
BENCHMARK(BM_EditAndSave20000Lessons)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
