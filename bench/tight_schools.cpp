// The whole solver on twenty generated schools without slack (core/samples/sample_tight: school seed n
// for n = 1..20, sizes from 100 to 1 500 blocks in equal steps), in each mode, with solver seeds
// 1 to 5 and the school's default attempts. Each row is one school and mode; its time is that of
// the five solves together (the problem compiled, every attempt run), and its counters give the
// blocks, the placed blocks of the worst, mean and best seed, how many seeds placed every block,
// and the seconds of one solve. The label lists the placed blocks per seed. Every school can be
// solved completely: its hidden timetable places every block.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <string>

#include "core/samples/sample_tight.hpp"
#include "core/solver/solver.hpp"

namespace {

namespace sv = core::solver;
namespace st = core::sample_tight;

constexpr int SCHOOLS = 20;
constexpr int SEEDS = 5;

int size_of(int school) { return 100 + (school - 1) * 1400 / (SCHOOLS - 1); }

const core::SchoolData& school(int n) {
  static std::map<int, core::SchoolData> built;
  auto it = built.find(n);
  if (it == built.end()) it = built.emplace(n, st::generate(static_cast<std::uint64_t>(n), size_of(n)).school).first;
  return it->second;
}

void solve(benchmark::State& state, int n, const std::string& mode) {
  const core::SchoolData& data = school(n);
  std::vector<std::int64_t> placed;
  std::int64_t total = 0;
  for (auto _ : state) {
    placed.clear();
    for (int seed = 1; seed <= SEEDS; ++seed) {
      const sv::Solution solution = sv::solve(data, sv::SolverConfig::for_mode(mode, seed));
      placed.push_back(solution.placed());
      total = solution.total_blocks;
      benchmark::DoNotOptimize(solution.placements.data());
    }
  }
  std::int64_t sum = 0, complete = 0;
  std::string label;
  for (const auto p : placed) {
    sum += p;
    complete += p == total ? 1 : 0;
    label += (label.empty() ? "" : " ") + std::to_string(p);
  }
  state.counters["blocks"] = static_cast<double>(total);
  state.counters["worst"] = static_cast<double>(*std::min_element(placed.begin(), placed.end()));
  state.counters["mean"] = static_cast<double>(sum) / static_cast<double>(placed.size());
  state.counters["best"] = static_cast<double>(*std::max_element(placed.begin(), placed.end()));
  state.counters["complete"] = static_cast<double>(complete);
  state.SetLabel(label + " of " + std::to_string(total));
}

const bool registered = [] {
  for (int n = 1; n <= SCHOOLS; ++n)
    for (const auto& [mode, iterations] : sv::MODES)
      benchmark::RegisterBenchmark(("Tight/" + std::to_string(n) + "/" + std::to_string(size_of(n)) + "/" +
                                    std::string(mode))
                                       .c_str(),
                                   solve, n, std::string(mode))
          ->Unit(benchmark::kSecond)
          ->UseRealTime()
          ->Iterations(1);
  return true;
}();

}  // namespace

BENCHMARK_MAIN();
