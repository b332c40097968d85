// pelantro-dev solve (WB | SCHOOL.json | --sample NAME) [--seed N] [--mode M] [--attempts K] [--timeout S]
//                    [--phases construct,repair,optimize] [--sample-seed N] [--blocks B] [--trace]
// Solves a school given as a project workbook, as JSON (tools/school_json.hpp) or a sample school
// ("tight" is the generated school without slack of --sample-seed and --blocks) and prints the
// result. --trace writes the solver's debug lines (one per construction end, chain depth and
// walk) on standard error. The result has:
// totals, unplaced blocks with their causes, quality, objective, hard violations, placements and
// the log lines. Everything that depends on the clock (phase seconds, elapsed time, the seconds
// of the closing log line, the number of progress events) is under "timing", so the rest of the
// output is the same for the same school, options and seed.
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <set>
#include <stdexcept>
#include <sstream>
#include <string>

#include "core/base/logging.hpp"
#include "core/samples/sample_data.hpp"
#include "core/samples/sample_tight.hpp"
#include "core/school/models.hpp"
#include "core/solver/constraints.hpp"
#include "core/solver/solver.hpp"
#include "tools/dev.hpp"
#include "tools/school_json.hpp"

namespace {
namespace PELANTRO_UNIT {

namespace sv = core::solver;
namespace sd = core::sample_data;
using nlohmann::ordered_json;

core::SchoolData load(const dev::Options& opts) {
  if (const auto sample = opts.get("sample")) {
    if (*sample == "s1") return sd::s1();
    if (*sample == "s2") return sd::s2();
    if (*sample == "s3") return sd::s3();
    if (*sample == "s4") return sd::s4();
    if (*sample == "s6") return sd::s6();
    if (*sample == "s7") return sd::s7();
    if (*sample == "tight") {
      const long long seed = opts.get_int("sample-seed", 1);
      const long long blocks = opts.get_int("blocks", core::sample_tight::DEFAULT_BLOCKS);
      if (seed < 0 || blocks < 1 || blocks > 100000)
        throw dev::UsageError("--sample-seed must be 0 or more and --blocks 1 to 100000");
      return core::sample_tight::generate(static_cast<std::uint64_t>(seed), static_cast<int>(blocks)).school;
    }
    throw dev::UsageError("unknown sample " + *sample + " (s1, s2, s3, s4, s6, s7, tight)");
  }
  return dev::school_from_file(opts.arg(0, "WB or SCHOOL.json"));
}

std::set<sv::Phase> phases_of(const std::string& text) {
  std::set<sv::Phase> out;
  std::stringstream in(text);
  for (std::string item; std::getline(in, item, ',');) {
    if (item == "construct") out.insert(sv::CONSTRUCT);
    else if (item == "repair") out.insert(sv::REPAIR);
    else if (item == "optimize") out.insert(sv::OPTIMIZE);
    else if (!item.empty()) throw dev::UsageError("--phases takes construct, repair and optimize");
  }
  return out;
}

// A time limit: a finite, non-negative number of seconds.
double seconds_of(const std::string& text) {
  const char* begin = text.c_str();
  char* end = nullptr;
  errno = 0;
  const double value = std::strtod(begin, &end);
  if (text.empty() || end != begin + text.size() || errno == ERANGE || !std::isfinite(value) || value < 0.0)
    throw dev::UsageError("--timeout takes a number of seconds, finite and not negative");
  return value;
}

ordered_json params_of(const core::Params& params, const std::string& skip = "") {
  ordered_json out = ordered_json::object();
  for (const auto& [name, value] : params)
    if (name != skip) out[name] = dev::params_json(core::Params{{name, value}})[name];
  return out;
}

int run(const dev::Args& args) {
  dev::Options opts(args, {"trace"});
  if (opts.flag("trace")) core::logging::set_level(spdlog::level::debug);
  // Every argument is checked before the school is read.
  const std::string mode = opts.get("mode").value_or(std::string(sv::DEFAULT_MODE));
  sv::SolverConfig config;
  try {
    config = sv::SolverConfig::for_mode(mode, opts.get_int("seed", 1));
  } catch (const std::out_of_range&) {
    throw dev::UsageError("unknown solver mode " + mode);
  }
  if (opts.get("attempts")) {
    config.attempts = opts.get_int("attempts", 1);
    if (*config.attempts < 1) throw dev::UsageError("--attempts takes a whole number of at least 1");
  }
  if (const auto timeout = opts.get("timeout")) config.timeout_s = seconds_of(*timeout);
  sv::LocalSearchBackend backend(phases_of(opts.get("phases").value_or("construct,repair,optimize")));
  core::SchoolData data = load(opts);

  ordered_json log = ordered_json::array();
  ordered_json timing;
  std::int64_t progress_events = 0;
  double finished_seconds = 0.0;
  const sv::Emit emit = [&](const sv::SolverEvent& e) {
    if (e.kind == sv::EVENT_PROGRESS) {
      ++progress_events;
      return;
    }
    ordered_json item;
    item["kind"] = e.kind;
    if (e.kind == sv::EVENT_PHASE) {
      item["phase"] = e.phase;
    } else {
      item["level"] = e.level;
      item["key"] = e.key;
      // The closing line's seconds depend on the clock: they go under "timing".
      const bool finished = e.key == "solver.log.finished";
      if (finished) finished_seconds = e.params.find("seconds")->as_double();
      item["params"] = params_of(e.params, finished ? "seconds" : "");
    }
    item["attempt"] = e.attempt;
    log.push_back(std::move(item));
  };
  const sv::Solution solution = sv::solve(data, config, emit, nullptr, &backend);

  // The objective of the final timetable, read from a state holding exactly its placements.
  auto problem = core::problem::build_problem(data);
  core::constraints::ScheduleState state(problem, config.weights ? config.weights : data.meta.soft_weights);
  for (const auto& p : solution.placements)
    if (auto it = problem->index_of.find(p.block_id); it != problem->index_of.end())
      if (auto slot = problem->slot(p.day, p.period_id); slot && state.can_place(it->second, *slot))
        state.place(it->second, *slot);

  ordered_json out;
  out["seed"] = solution.seed;
  out["total"] = solution.total_blocks;
  out["placed"] = solution.placed();
  ordered_json unplaced = ordered_json::array();
  for (const auto& u : solution.unplaced) {
    ordered_json item;
    item["block_id"] = u.block_id;
    item["section_id"] = u.section_id;
    ordered_json causes = ordered_json::array();
    for (const auto& c : u.causes)
      causes.push_back({{"reason", c.reason}, {"resource", c.resource}, {"count", c.count}, {"total", c.total}});
    item["causes"] = std::move(causes);
    unplaced.push_back(std::move(item));
  }
  out["unplaced"] = std::move(unplaced);
  out["quality"] = solution.quality;
  out["objective"] = state.score().objective(state.unplaced());
  out["gap_excess"] = solution.gap_excess;
  out["conflicts"] = solution.conflicts.size();
  out["hard_violations"] = solution.hard_violations;
  out["attempt"] = solution.attempt;
  out["attempts_run"] = solution.attempts_run;
  out["cancelled"] = solution.cancelled;
  out["timed_out"] = solution.timed_out;
  ordered_json iterations;
  for (std::size_t i = 0; i < sv::PHASES.size(); ++i) iterations[std::string(sv::PHASES[i])] = solution.iterations[i];
  out["iterations"] = std::move(iterations);
  ordered_json placements = ordered_json::array();
  for (const auto& p : solution.placements) {
    ordered_json item;
    item["block_id"] = p.block_id;
    item["day"] = p.day;
    item["period_id"] = p.period_id;
    item["room_id"] = p.room_id;
    item["aux_room_id"] = p.aux_room_id ? ordered_json(*p.aux_room_id) : ordered_json(nullptr);
    item["pinned"] = p.pinned;
    item["origin"] = std::string(core::to_text(p.origin));
    placements.push_back(std::move(item));
  }
  out["placements"] = std::move(placements);
  out["log"] = std::move(log);
  ordered_json seconds;
  for (std::size_t i = 0; i < sv::PHASES.size(); ++i) seconds[std::string(sv::PHASES[i])] = solution.seconds[i];
  timing["seconds"] = std::move(seconds);
  timing["elapsed"] = solution.elapsed;
  timing["finished_seconds"] = finished_seconds;
  timing["progress_events"] = progress_events;
  out["timing"] = std::move(timing);
  dev::print_json(out);
  return 0;
}

dev::Registrar reg{"solve",
                   "solve (WB | SCHOOL.json | --sample NAME) [--seed N] [--mode M] [--attempts K] [--timeout S] "
                   "[--phases construct,repair,optimize] [--sample-seed N] [--blocks B] [--trace]",
                   &run};

}  // namespace PELANTRO_UNIT
}  // namespace
