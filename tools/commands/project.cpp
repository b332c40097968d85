// pelantro-dev project (WB | --demo ID | --new PATH) [--lang L] [--school NAME]
//                      [--lock-seed on|off] [--print KEY=on|off ...] [--guide KEY=VALUE ...]
//                      [--solve] [--seed N] [--mode M]
//                      [--save | --save-as OUT | --save-copy OUT]
// Drives a project document as the program does: opens a workbook (or a demo school's working
// copy, or a new timetable written at PATH), changes the seed lock, print options and guide state,
// runs the solver through the project's hand-over (audit before solving, seed, run fingerprint,
// solving flag, taking the result over) and saves, saves under another name or saves a copy; the
// steps run in that order. Prints the document's state afterwards and every notification the
// project sent, in order.
#include <stdexcept>
#include <string>
#include <vector>

#include "core/i18n/i18n.hpp"
#include "core/project/project.hpp"
#include "core/solver/solver.hpp"
#include "tools/dev.hpp"

namespace {
namespace PELANTRO_UNIT {

using Json = nlohmann::ordered_json;
namespace pj = core::project;
namespace sv = core::solver;

// Splits at the first equals sign, so "a=b=c" gives key "a" and value "b=c". An empty value is
// accepted, as in "a=", but a missing sign or an empty key is a usage error. The option name
// serves only the message.
std::pair<std::string, std::string> split_pair(const std::string& text, const char* option) {
  const auto eq = text.find('=');
  if (eq == std::string::npos || eq == 0) throw dev::UsageError(std::string("--") + option + " takes KEY=VALUE");
  return {text.substr(0, eq), text.substr(eq + 1)};
}

// Accepts exactly these four lower-case words; "On" or "1" is a usage error.
bool on_off(const std::string& value, const char* option) {
  if (value == "on" || value == "true") return true;
  if (value == "off" || value == "false") return false;
  throw dev::UsageError(std::string("--") + option + " takes on or off");
}

// Tests whether a value is present, not what it is: an optional holding 0 prints 0, and only an
// empty one prints null.
Json optional_json(const auto& v) { return v ? Json(*v) : Json(nullptr); }

Json state_json(const pj::Project& p) {
  Json out;
  out["open"] = p.is_open();
  out["path"] = p.path() ? Json(p.path()->string()) : Json(nullptr);
  out["demo"] = optional_json(p.demo());
  out["dirty"] = p.dirty();
  out["solving"] = p.solving();
  out["changed_on_disk"] = p.changed_on_disk();
  out["errors"] = p.error_count();
  out["can_solve"] = p.can_solve();
  out["has_state"] = p.state() != nullptr;
  out["total_blocks"] = p.total_blocks();
  out["placed_blocks"] = p.placed_blocks();
  out["total_periods"] = p.total_periods();
  out["placed_periods"] = p.placed_periods();
  out["coverage"] = p.coverage();
  out["quality"] = optional_json(p.quality());
  out["embedded_status"] = p.embedded_status();
  out["timetable_status"] = p.timetable_status();
  out["placements"] = p.placements().size();
  out["displaced"] = p.displaced().size();
  out["manual_unpinned"] = p.manual_unpinned();
  // With no meta, the keys "meta" and "run_fingerprint" are left out altogether, not printed as
  // null.
  if (const auto* meta = p.meta()) {
    Json m;
    m["seed"] = optional_json(meta->seed);
    m["seed_locked"] = meta->seed_locked;
    m["input_hash"] = meta->input_hash;
    m["solved_at"] = meta->solved_at;
    m["quality_score"] = optional_json(meta->quality_score);
    Json print = Json::object();
    for (const auto& [key, value] : meta->print_options) print[key] = value;
    m["print_options"] = print;
    Json guide = Json::object();
    for (const auto& [key, value] : meta->guide) guide[key] = value;
    m["guide"] = guide;
    out["meta"] = m;
    out["run_fingerprint"] = p.run_fingerprint();
  }
  Json activity = Json::array();
  for (const auto& entry : p.activity()) {
    activity.push_back({{"key", entry.key},
                        {"level", entry.level},
                        {"detail_key", entry.detail_key},
                        {"icon", entry.icon},
                        {"params", dev::params_json(entry.params)}});
  }
  out["activity"] = activity;
  return out;
}

int run(const dev::Args& args) {
  // The two names listed are switches read with flag(); the other options carry a value.
  dev::Options opts(args, {"solve", "save"});
  const auto demo = opts.get("demo");
  const auto created = opts.get("new");
  // Each way of naming the project adds one and the sum must be exactly 1: a workbook together
  // with --demo gives 2, no source gives 0, and both are refused.
  if (opts.positional().size() + (demo ? 1 : 0) + (created ? 1 : 0) != 1)
    throw dev::UsageError("give one workbook, --demo ID or --new PATH");
  const int saves = (opts.flag("save") ? 1 : 0) + (opts.get("save-as") ? 1 : 0) + (opts.get("save-copy") ? 1 : 0);
  if (saves > 1) throw dev::UsageError("give at most one of --save, --save-as and --save-copy");
  const std::string mode = opts.get("mode").value_or("fast");
  // The config is built only to test the mode name and then dropped. Doing it here refuses an
  // unknown mode, with or without --solve, before a project is opened or a new timetable is
  // written.
  try {
    (void)sv::SolverConfig::for_mode(mode, 0);
  } catch (const std::out_of_range&) {
    throw dev::UsageError("unknown solver mode " + mode);
  }
  const std::string language = opts.get("lang").value_or("en");
  core::i18n::set_language(language);

  pj::Project project;
  Json notifications = Json::array();
  // Subscribed before the project is opened, so that notifications sent while opening are recorded
  // too. Each call adds one inner array, which keeps the changes sent together apart from those of
  // the next call.
  project.subscribe([&](const pj::Changes& changes) {
    Json kinds = Json::array();
    for (const auto& kind : changes) kinds.push_back(kind);
    notifications.push_back(kinds);
  });

  if (demo)
    project.open_demo(*demo, language);
  else if (created)
    project.new_timetable(*created, language, opts.get("school").value_or(""));
  else
    project.open(opts.arg(0, "workbook"));

  // The settings are applied before the solve and save steps, so both work on the changed project.
  // A malformed value throws here and ends the command before anything is solved or saved.
  if (const auto lock = opts.get("lock-seed")) project.set_seed_locked(on_off(*lock, "lock-seed"));
  for (const auto& item : opts.get_all("print")) {
    const auto [key, value] = split_pair(item, "print");
    project.set_print_option(key, on_off(value, "print"));
  }
  if (const auto guides = opts.get_all("guide"); !guides.empty()) {
    // Works on a copy of the current guide state, so keys not named on the command line keep their
    // values. When a key is given twice the last one wins, and the project gets a single set_guide
    // call for all pairs.
    core::GuideState guide = project.meta()->guide;
    for (const auto& item : guides) {
      const auto [key, value] = split_pair(item, "guide");
      guide.insert_or_assign(key, value);
    }
    project.set_guide(guide);
  }

  // Stays null in the output when --solve is not given.
  Json run = nullptr;
  if (opts.flag("solve")) {
    // The audit runs first, and can_solve is asked only afterwards.
    project.audit_before_solve();
    if (!project.can_solve()) throw dev::UsageError("the project cannot be solved (audit errors or no lessons)");
    // Asks whether --seed was given instead of testing its value, so --seed 0 counts as a chosen
    // seed; next_seed is called only when the option is absent.
    const std::int64_t seed = opts.get("seed") ? opts.get_int("seed", 0) : project.next_seed();
    // Taken before the run starts. The state printed at the end reads the fingerprint again, so
    // the output can show the value before the run beside the one after it.
    const std::string fingerprint = project.run_fingerprint();
    project.begin_solve();
    try {
      const auto config = sv::SolverConfig::for_mode(mode, seed);
      const sv::Solution solution = sv::solve(*project.data(), config);
      // The result is taken over while the project is still between begin_solve and end_solve.
      project.apply_solution(solution);
      run = {{"seed", seed},
             {"fingerprint", fingerprint},
             {"placed", solution.placed()},
             {"total", solution.total_blocks},
             {"quality", solution.quality}};
    } catch (...) {
      // Every begin_solve needs its end_solve, also when the solver or the hand-over throws; the
      // exception then goes on to the caller and no save step is reached.
      project.end_solve();
      throw;
    }
    project.end_solve();
  }

  // At most one of these three runs, as checked at the top. They come after the solve so that the
  // saved workbook holds its result.
  if (opts.flag("save")) project.save();
  if (const auto target = opts.get("save-as")) project.save_as(*target);
  if (const auto target = opts.get("save-copy")) project.save_copy_as(*target);

  // Read after saving, so fields such as "path" and "dirty" tell the state the save left behind.
  Json out = state_json(project);
  out["run"] = run;
  out["notifications"] = notifications;
  dev::print_json(out);
  return 0;
}

dev::Registrar reg{"project",
                   "project (WB | --demo ID | --new PATH) [--lang L] [--school NAME] [--lock-seed on|off] "
                   "[--print KEY=on|off ...] [--guide KEY=VALUE ...] [--solve] [--seed N] [--mode M] "
                   "[--save | --save-as OUT | --save-copy OUT]",
                   &run};

}  // namespace PELANTRO_UNIT
}  // namespace
