// pelantro-dev sample-check NAME [--lang L] [--seed N] [--blocks B] [--pinned]: loads a sample
// school's known timetable into a schedule state as its stored placements (pinned with --pinned)
// and reports how many blocks it places and how many placements it displaces, with the reasons of
// the displaced ones, and the hard violations of the placements replayed in order. NAME "tight"
// is a generated school without slack of that seed and size.
#include <string>

#include "core/samples/sample_data.hpp"
#include "core/samples/sample_tight.hpp"
#include "core/school/models.hpp"
#include "core/solver/constraints.hpp"
#include "core/solver/problem.hpp"
#include "core/solver/solver.hpp"
#include "tools/dev.hpp"

namespace {
namespace PELANTRO_UNIT {

namespace sd = core::sample_data;
using nlohmann::ordered_json;

// Measures how well a sample's known timetable fits the program's own rules, along two separate
// paths. with_reference builds the school and puts the known placements into its data, and tells
// through has_reference whether there were any to put. run then loads that data into a schedule
// state, which gives the placed, displaced, conflict and quality figures. It also passes the same
// placements to the solver's verify with a newly built problem, so the hard violations don't come
// from the loaded state.
core::SchoolData with_reference(const std::string& name, const std::string& language, bool& has_reference,
                                const dev::Options& opts) {
  // Set first for all samples; only the s1 and s4 branch turns it off.
  has_reference = true;
  core::SchoolData data;
  if (name == "tight") {
    const long long seed = opts.get_int("seed", 1), blocks = opts.get_int("blocks", core::sample_tight::DEFAULT_BLOCKS);
    if (seed < 0 || blocks < 1 || blocks > 100000) throw dev::UsageError("--seed must be 0 or more and --blocks 1 to 100000");
    auto built = core::sample_tight::generate(static_cast<std::uint64_t>(seed), static_cast<int>(blocks));
    // Taken before the school is moved out of built, because hidden_placements reads built as a
    // whole.
    auto placements = core::sample_tight::hidden_placements(built, opts.flag("pinned"));
    data = std::move(built.school);
    // Must follow the move above, which replaces all of data, its placements included.
    data.placements = std::move(placements);
    return data;
  }
  if (opts.get("seed") || opts.get("blocks")) throw dev::UsageError("--seed and --blocks apply to tight only");
  if (name == "s1" || name == "s4") {
    has_reference = false;
    return name == "s1" ? sd::s1(language) : sd::s4(language);
  }
  // The comma keeps both assignments under the one if and runs them left to right: the placements
  // are worked out from data, so the school has to be in it first.
  if (name == "s2") data = sd::s2(language), data.placements = sd::s2_reference_placements(data, language);
  else if (name == "s3") data = sd::s3(language), data.placements = sd::s3_reference_placements(data, language);
  else if (name == "s6") data = sd::s6(language), data.placements = sd::s6_reference_placements(data, language);
  else if (name == "s7") data = sd::s7(language), data.placements = sd::s7_reference_placements(data, language);
  else throw dev::UsageError("unknown sample " + name + " (s1, s2, s3, s4, s6, s7, tight)");
  return data;
}

int run(const dev::Args& args) {
  dev::Options opts(args, {"pinned"});
  const std::string name = opts.arg(0, "NAME");
  const std::string language = opts.get("lang").value_or("es");
  bool has_reference = false;
  const core::SchoolData data = with_reference(name, language, has_reference, opts);
  const auto loaded = core::constraints::load_state(data);
  const auto& state = loaded.state;
  // Made signed so that the subtraction for "placed" is between signed numbers. With 120 blocks
  // and 5 unplaced, placed is 115.
  const auto blocks = static_cast<std::int64_t>(state.problem().blocks.size());

  ordered_json out;
  out["sample"] = name;
  out["reference"] = has_reference;
  out["stored"] = data.placements.size();
  out["blocks"] = blocks;
  out["skipped"] = state.problem().skipped.size();
  out["placed"] = blocks - state.unplaced();
  out["unplaced"] = state.unplaced();
  out["displaced"] = loaded.displaced.size();
  ordered_json reasons = ordered_json::array();
  for (const auto& placement : loaded.displaced) {
    ordered_json item;
    item["block"] = placement->block_id;
    item["day"] = placement->day;
    item["period"] = placement->period_id;
    // Looked up by the same placement handle that the displaced list holds, so each displaced
    // placement needs an entry here. The entry itself may be empty, and then rule and resource are
    // both printed as null.
    const auto& reason = state.displaced_reasons.at(placement);
    item["rule"] = reason ? ordered_json(reason->rule_id) : ordered_json(nullptr);
    item["resource"] = reason ? ordered_json(reason->resource) : ordered_json(nullptr);
    reasons.push_back(std::move(item));
  }
  out["displaced_placements"] = std::move(reasons);
  out["conflicts"] = state.conflicts().size();
  out["pinned"] = state.pinned.size();
  out["quality"] = state.score().quality();
  std::vector<core::Placement> replayed;
  // The school holds its placements through pointers, while verify gets plain values, so each is
  // copied in stored order. Those that the load displaced are included too.
  for (const auto& placement : data.placements) replayed.push_back(*placement);
  out["hard_violations"] = core::solver::verify(core::problem::build_problem(data), replayed);
  dev::print_json(out);
  return 0;
}

dev::Registrar reg{"sample-check", "sample-check NAME [--lang L] [--seed N] [--blocks B] [--pinned]", &run};

}  // namespace PELANTRO_UNIT
}  // namespace
