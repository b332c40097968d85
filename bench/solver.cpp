// The whole solver on every sample school (s7 is the large one: 60 sections, 2 276 blocks) in each
// mode, with a fixed seed. Each row gives the time of one solve (the problem compiled, every
// attempt run) and, as counters, what it reached: placed and total blocks, quality, objective,
// hard violations, attempts run, and the optimisation's iterations per second of the kept
// attempt. The label repeats placed/total. The samples are built before the timing starts.
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

#include "core/samples/sample_data.hpp"
#include "core/solver/problem.hpp"
#include "core/solver/scoring.hpp"
#include "core/solver/solver.hpp"

namespace {

namespace sv = core::solver;
namespace sd = core::sample_data;

constexpr std::int64_t SEED = 20261013;

const core::SchoolData& sample(const std::string& name) {
  static std::map<std::string, core::SchoolData> built;
  auto it = built.find(name);
  if (it != built.end()) return it->second;
  core::SchoolData data = name == "s1"   ? sd::s1()
                          : name == "s2" ? sd::s2()
                          : name == "s3" ? sd::s3()
                          : name == "s4" ? sd::s4()
                          : name == "s6" ? sd::s6()
                                         : sd::s7();
  return built.emplace(name, std::move(data)).first->second;
}

void solve(benchmark::State& state, const std::string& name, const std::string& mode) {
  const core::SchoolData& data = sample(name);
  const sv::SolverConfig config = sv::SolverConfig::for_mode(mode, SEED);
  sv::Solution solution;
  for (auto _ : state) {
    solution = sv::solve(data, config);
    benchmark::DoNotOptimize(solution.placements.data());
  }
  const auto problem = core::problem::build_problem(data);
  std::vector<int> assignment(problem->blocks.size(), -1);
  for (const auto& p : solution.placements)
    if (const auto it = problem->index_of.find(p.block_id); it != problem->index_of.end())
      if (const auto slot = problem->slot(p.day, p.period_id)) assignment[static_cast<std::size_t>(it->second)] = *slot;
  const double objective = core::scoring::evaluate(*problem, assignment, data.meta.soft_weights).objective;

  state.counters["placed"] = static_cast<double>(solution.placed());
  state.counters["total"] = static_cast<double>(solution.total_blocks);
  state.counters["quality"] = solution.quality;
  state.counters["objective"] = objective;
  state.counters["hard"] = static_cast<double>(solution.hard_violations);
  state.counters["attempts"] = static_cast<double>(solution.attempts_run);
  const double opt_seconds = solution.seconds[sv::OPTIMIZE];
  state.counters["opt_it/s"] =
      opt_seconds > 0 ? static_cast<double>(solution.iterations[sv::OPTIMIZE]) / opt_seconds : 0.0;
  state.SetLabel(std::to_string(solution.placed()) + "/" + std::to_string(solution.total_blocks));
}

const bool registered = [] {
  for (const char* name : {"s1", "s2", "s3", "s4", "s6", "s7"})
    for (const auto& [mode, iterations] : sv::MODES)
      benchmark::RegisterBenchmark(("Solve/" + std::string(name) + "/" + std::string(mode)).c_str(), solve, name,
                                   std::string(mode))
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime()
          ->MeasureProcessCPUTime();
  return true;
}();

}  // namespace

BENCHMARK_MAIN();
