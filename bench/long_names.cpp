// The School setup tab shown over the basic demo with teachers whose names are 30 000 characters
// long (letters and blanks in no pattern): 1, 500 and 4 000 such teachers beside the demo's own, and
// 4 000 teachers of 30-character names to compare with.
// Each run opens the workbook in the program's window (1366x768, run under xvfb-run), serves the
// event loop until it rests, then selects School setup and draws it (the benchmark's time), then
// serves the loop while the hidden sub-views are prepared in turns, until a second passes with no
// event taking more than 5 ms. The figures are the GUI thread's processor time of the showing,
// the longest the loop went unserved and the processor time after it, the opening's wall and
// processor time, and the process's
// largest resident size so far. Run each size in a process of its own for figures of its own:
//
//   xvfb-run -a -s "-screen 0 1920x1080x24 -dpi 96" ./build/bin/bench_long_names --benchmark_filter=/4000/30000
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>

#include "core/samples/demos.hpp"
#include "core/workbook/excel_aliases.hpp"
#include "core/workbook/excel_io.hpp"
#include "core/xlsx/workbook.hpp"

#include "bench/main_window.hpp"

namespace {

namespace fs = std::filesystem;

// After the tab shows, the loop is served until nothing in it takes more than 5 ms for QUIET_S, at
// most SETTLE_LIMIT_S.
constexpr double QUIET_S = 1;
constexpr double SETTLE_LIMIT_S = 300;

double thread_seconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double wall_seconds() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double resident_mb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// The basic demo with `count` teachers more, each with a name of `length` characters, written
// straight into the workbook (more text than a save writes).
fs::path workbook(const fs::path& folder, int count, std::size_t length) {
  const fs::path path = folder / ("long_names_" + std::to_string(count) + "_" + std::to_string(length) + ".pelantro.xlsx");
  core::excel_io::create_workbook(core::demos::build(core::demos::BASIC, "en"), path, "en");
  const auto& aliases = core::excel_aliases::load_aliases();
  auto book = core::xlsx::Workbook::open(path);
  core::xlsx::Sheet& teachers = *book->find_sheet(aliases.sheets.alias("teachers", "en"));
  std::mt19937 rng(11);
  static constexpr char LETTERS[] = "abcdefghijklmnopqrstuvwxyz ";
  static constexpr char DIGITS[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::string name(length, ' ');
  for (int i = 0; i < count; ++i) {
    for (char& c : name) c = LETTERS[rng() % (sizeof LETTERS - 1)];
    name.front() = 'A';
    const std::string abbreviation = std::string("Z") + DIGITS[i / 36 / 36 % 36] + DIGITS[i / 36 % 36] + DIGITS[i % 36];
    const core::xlsx::Value row[] = {core::xlsx::Value{"LONG_" + std::to_string(i + 1)}, core::xlsx::Value{name},
                                     core::xlsx::Value{abbreviation}};
    teachers.append_row(row);
  }
  book->save(path);
  return path;
}

void BM_SchoolSetupWithLongNames(benchmark::State& st) {
  const int count = static_cast<int>(st.range(0));
  const auto length = static_cast<std::size_t>(st.range(1));
  bench::MainWindow& window = bench::once<bench::MainWindow>("long-names");
  const fs::path path = workbook(window.data, count, length);
  double open_wall = 0, open_cpu = 0, show_cpu = 0, longest_stall = 0, settle_cpu = 0;
  for (auto _ : st) {
    st.PauseTiming();
    window.app->select_tab("dashboard");
    window.interp->update();
    double wall = wall_seconds(), cpu = thread_seconds();
    window.project.open(path);
    window.interp->update();
    open_wall = wall_seconds() - wall;
    open_cpu = thread_seconds() - cpu;
    st.ResumeTiming();
    cpu = thread_seconds();
    window.app->select_tab("school_setup");
    window.interp->update_idletasks();
    show_cpu = thread_seconds() - cpu;
    st.PauseTiming();
    cpu = thread_seconds();
    longest_stall = 0;
    double quiet_since = wall_seconds();
    for (const double end = wall_seconds() + SETTLE_LIMIT_S; wall_seconds() < end && wall_seconds() - quiet_since < QUIET_S;) {
      const double at = wall_seconds();
      const bool served = window.interp->do_one_event(false);
      const double took = wall_seconds() - at;
      longest_stall = std::max(longest_stall, took);
      if (!served)
        usleep(1000);
      else if (took > 0.005)
        quiet_since = wall_seconds();
    }
    settle_cpu = thread_seconds() - cpu;
    st.ResumeTiming();
  }
  st.counters["longest_stall_s"] = longest_stall;
  st.counters["settle_cpu_s"] = settle_cpu;
  st.counters["teachers_added"] = count;
  st.counters["name_length"] = static_cast<double>(length);
  st.counters["show_cpu_s"] = show_cpu;
  st.counters["open_s"] = open_wall;
  st.counters["open_cpu_s"] = open_cpu;
  st.counters["max_rss_MB"] = resident_mb();
}
BENCHMARK(BM_SchoolSetupWithLongNames)
    ->Args({1, 30'000})
    ->Args({500, 30'000})
    ->Args({4'000, 30'000})
    ->Args({4'000, 30})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) { return bench::run_benchmarks<bench::MainWindow>(argc, argv); }
