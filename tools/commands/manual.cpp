// pelantro-dev manual WB [--targets BLOCK] [--scope section|teacher|room]
//                     [--drop BLOCK@DAY/PERIOD ...] [--pin BLOCK ...] [--unassign BLOCK ...]
//                     [--rule KEY=VALUE ...] [--undo N] [--redo N] [--save]
// Edits the timetable of a project by hand as the timetable editor does: prints the drop targets
// of a block in the scope given (default section) and whether the timetable was left as it was,
// drops blocks on slots (the action follows the slot's drop target), pins or unpins blocks, takes
// blocks off the timetable, changes rule settings (VALUE "none" clears an optional limit), then
// undoes and redoes hand edits, and saves. The steps run in that order. Prints every edit with
// the violations that refused it, the placements in force and the notifications sent.
#include <string>
#include <vector>

#include "core/project/project.hpp"
#include "core/solver/manual_edit.hpp"
#include "tools/dev.hpp"

namespace {
namespace PELANTRO_UNIT {

using Json = nlohmann::ordered_json;
namespace pj = core::project;
namespace me = core::manual_edit;
using core::history::Action;

Json snapshot_json(const std::optional<core::history::Snapshot>& s) {
  if (!s) return nullptr;
  return {{"day", s->day}, {"period", s->period_id}, {"pinned", s->pinned}, {"origin", core::to_text(s->origin)}};
}

Json action_json(const Action& action) {
  Json changes = Json::array();
  for (const auto& c : action.changes)
    changes.push_back({{"block", c.block_id}, {"before", snapshot_json(c.before)}, {"after", snapshot_json(c.after)}});
  return {{"kind", action.kind}, {"changes", changes}};
}

Json violation_json(const me::Violation& v) {
  return {{"rule", v.rule_id},
          {"resource", v.resource},
          {"slot", {v.slot.first, v.slot.second}},
          {"message_key", v.message_key},
          {"blocking_block", v.blocking_block ? Json(*v.blocking_block) : Json(nullptr)},
          {"params", dev::params_json(v.params)}};
}

Json violations_json(const std::vector<me::Violation>& list) {
  Json out = Json::array();
  for (const auto& v : list) out.push_back(violation_json(v));
  return out;
}

core::problem::ResourceKind scope_of(const std::string& text) {
  if (text == "section") return core::problem::SECTION;
  if (text == "teacher") return core::problem::TEACHER;
  if (text == "room") return core::problem::ROOM;
  throw dev::UsageError("--scope takes section, teacher or room");
}

// Everything place and remove change, to tell whether a query left the timetable as it was.
Json state_digest(const me::ScheduleState& s) {
  return {{"assign", s.assign()}, {"unplaced", s.unplaced()}, {"quality", s.score().quality()},
          {"gaps", s.score().gaps()}, {"gap_excess", s.score().gap_excess()}};
}

int run(const dev::Args& args) {
  dev::Options opts(args, {"save"});
  pj::Project project;
  Json notifications = Json::array();
  project.open(opts.arg(0, "workbook"));
  project.subscribe([&](const pj::Changes& changes) { notifications.push_back(Json(changes)); });
  if (!project.state()) throw dev::UsageError("the workbook has structural errors: no timetable to edit");
  const auto scope = scope_of(opts.get("scope").value_or("section"));
  const me::SnapshotOf snapshot_of = [&](const std::string& id) { return project.snapshot(id); };

  Json out;
  if (const auto block = opts.get("targets")) {
    const Json before = state_digest(*project.state());
    Json list = Json::array();
    for (const auto& [key, t] : me::targets(*project.state(), *block, scope)) {
      Json item{{"day", key.first}, {"period", key.second}, {"kind", t.kind}};
      if (t.kind != me::ORIGIN && t.kind != me::BLOCKED) item["delta"] = t.delta;
      if (!t.reasons.empty()) item["reasons"] = t.reasons;
      if (t.other) item["other"] = *t.other;
      if (t.violation) item["violation"] = violation_json(*t.violation);
      list.push_back(item);
    }
    out["targets"] = list;
    out["state_unchanged"] = state_digest(*project.state()) == before;
  }

  Json edits = Json::array();
  const auto record = [&](const std::string& what, const std::optional<Action>& action) {
    Json item{{"request", what}};
    if (!action) {
      item["action"] = nullptr;
    } else {
      item["action"] = action_json(*action);
      item["violations"] = violations_json(project.apply_edit(*action).refused);
    }
    edits.push_back(item);
  };
  for (const auto& drop : opts.get_all("drop")) {
    const auto at = drop.find('@');
    const auto slash = drop.find('/', at == std::string::npos ? 0 : at);
    if (at == std::string::npos || slash == std::string::npos)
      throw dev::UsageError("--drop takes BLOCK@DAY/PERIOD");
    const std::string block = drop.substr(0, at);
    const std::string day = drop.substr(at + 1, slash - at - 1);
    const std::string period = drop.substr(slash + 1);
    const auto targets = me::targets(*project.state(), block, scope);
    const me::Target* target = me::find_target(targets, day, period);
    if (!target) throw dev::UsageError("no slot " + day + "/" + period);
    const auto home = project.snapshot(block);
    record("drop " + drop, me::drop_action(block, day, period, *target, snapshot_of,
                                           home ? me::Home(me::SlotKey{home->day, home->period_id}) : std::nullopt));
  }
  for (const auto& block : opts.get_all("pin")) record("pin " + block, me::pin_action(block, snapshot_of));
  for (const auto& block : opts.get_all("unassign")) record("unassign " + block, me::unassign_action(block, snapshot_of));
  out["edits"] = edits;

  if (const auto rules = opts.get_all("rule"); !rules.empty()) {
    core::OrderedMap<std::string, std::optional<std::int64_t>> values;
    for (const auto& item : rules) {
      const auto eq = item.find('=');
      if (eq == std::string::npos) throw dev::UsageError("--rule takes KEY=VALUE");
      const std::string value = item.substr(eq + 1);
      try {
        values.insert_or_assign(item.substr(0, eq), value == "none" ? std::nullopt
                                                                    : std::optional<std::int64_t>(std::stoll(value)));
      } catch (const std::logic_error&) {
        throw dev::UsageError("--rule takes a whole number or none");
      }
    }
    out["rules_changed"] = project.apply_rule_settings(values);
  }

  Json undone = Json::array();
  for (long long i = 0; i < opts.get_int("undo", 0); ++i) {
    const auto action = project.undo();
    undone.push_back(action ? action_json(*action) : Json(nullptr));
  }
  Json redone = Json::array();
  for (long long i = 0; i < opts.get_int("redo", 0); ++i) {
    const auto action = project.redo();
    redone.push_back(action ? action_json(*action) : Json(nullptr));
  }
  out["undone"] = undone;
  out["redone"] = redone;
  if (opts.flag("save")) project.save();

  Json placements = Json::array();
  for (const auto& p : project.placements())
    placements.push_back({{"block", p->block_id}, {"day", p->day}, {"period", p->period_id}, {"room", p->room_id},
                          {"pinned", p->pinned}, {"origin", core::to_text(p->origin)}});
  out["placements"] = placements;
  out["dirty"] = project.dirty();
  out["notifications"] = notifications;
  dev::print_json(out);
  return 0;
}

dev::Registrar reg{"manual",
                   "manual WB [--targets BLOCK] [--scope section|teacher|room] [--drop BLOCK@DAY/PERIOD ...] "
                   "[--pin BLOCK ...] [--unassign BLOCK ...] [--rule KEY=VALUE ...] [--undo N] [--redo N] [--save]",
                   &run};

}  // namespace PELANTRO_UNIT
}  // namespace
