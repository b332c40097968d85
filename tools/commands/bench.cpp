// pelantro-dev bench NAME [--mode M] [--seed S] [--attempts K] [--lang L]
// Builds a sample school (s1, s2, s3, s4, s6, s7), runs the whole solver on it and prints what it
// reached: placed and total blocks, quality, objective, gap conflicts, hard violations, the
// attempts, and the seconds of the solve (the building of the sample apart). The seed defaults to
// the sample's own; the attempts to what the school asks for.
#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/samples/sample_data.hpp"
#include "core/school/models.hpp"
#include "core/solver/problem.hpp"
#include "core/solver/scoring.hpp"
#include "core/solver/solver.hpp"
#include "tools/dev.hpp"

namespace {
namespace PELANTRO_UNIT {

namespace sv = core::solver;
namespace sd = core::sample_data;
using nlohmann::ordered_json;

core::SchoolData make(const std::string& name, const std::string& language) {
  if (name == "s1") return sd::s1(language);
  if (name == "s2") return sd::s2(language);
  if (name == "s3") return sd::s3(language);
  if (name == "s4") return sd::s4(language);
  if (name == "s6") return sd::s6(language);
  if (name == "s7") return sd::s7(language);
  throw dev::UsageError("unknown sample " + name + " (s1, s2, s3, s4, s6, s7)");
}

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

int run(const dev::Args& args) {
  dev::Options opts(args);
  const std::string name = opts.arg(0, "NAME");
  const std::string mode = opts.get("mode").value_or(std::string(sv::DEFAULT_MODE));
  try {
    (void)sv::SolverConfig::for_mode(mode, 0);
  } catch (const std::out_of_range&) {
    throw dev::UsageError("unknown solver mode " + mode);
  }
  if (opts.get("attempts") && opts.get_int("attempts", 1) < 1)
    throw dev::UsageError("--attempts takes a whole number of at least 1");
  const auto built = std::chrono::steady_clock::now();
  const core::SchoolData data = make(name, opts.get("lang").value_or("es"));
  const double build_seconds = seconds_since(built);

  sv::SolverConfig config = sv::SolverConfig::for_mode(mode, opts.get_int("seed", data.meta.seed.value_or(1)));
  if (opts.get("attempts")) config.attempts = opts.get_int("attempts", 1);
  const auto started = std::chrono::steady_clock::now();
  const sv::Solution solution = sv::solve(data, config);
  const double seconds = seconds_since(started);

  // The objective of the final timetable, scored afresh from its placements.
  const auto problem = core::problem::build_problem(data);
  std::vector<int> assignment(problem->blocks.size(), -1);
  for (const auto& p : solution.placements)
    if (const auto it = problem->index_of.find(p.block_id); it != problem->index_of.end())
      if (const auto slot = problem->slot(p.day, p.period_id)) assignment[static_cast<std::size_t>(it->second)] = *slot;
  const core::scoring::Score score = core::scoring::evaluate(*problem, assignment, data.meta.soft_weights);

  ordered_json out;
  out["sample"] = name;
  out["mode"] = mode;
  out["seed"] = solution.seed;
  out["placed"] = solution.placed();
  out["total"] = solution.total_blocks;
  out["quality"] = solution.quality;
  out["objective"] = score.objective;
  out["gap_conflicts"] = solution.conflicts.size();
  out["gap_excess"] = solution.gap_excess;
  out["hard_violations"] = solution.hard_violations;
  out["attempt"] = solution.attempt;
  out["attempts_run"] = solution.attempts_run;
  out["optimize_iterations"] = solution.iterations[sv::OPTIMIZE];
  out["optimize_seconds"] = solution.seconds[sv::OPTIMIZE];
  out["seconds"] = seconds;
  out["build_seconds"] = build_seconds;
  dev::print_json(out);
  return 0;
}

dev::Registrar reg{"bench", "bench NAME [--mode M] [--seed S] [--attempts K] [--lang L]", &run};

}  // namespace PELANTRO_UNIT
}  // namespace
