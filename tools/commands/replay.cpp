// pelantro-dev replay WB STEPS.json [--brief]
// Runs a JSON list of steps in one open document as the window's commands do them, and prints a
// JSON list with one object per step: {"step", "refused": null or the message key, "status": the
// timetable's status, "placed", "total", "placements": [{"block", "day", "period", "room",
// "pinned"}], "set_aside": [{"block", "day", "period", "room"}], "stored": the length of the stored
// list} (--brief leaves "placements" and "set_aside" out). The steps:
//   ["teacher", CLASS_KEY, TEACHER]          the class plan's teacher change (the teacher is given
//                                             the subject where they lack it; its blocks placed last)
//   ["field", SHEET, ID, FIELD, VALUE]       a catalog field commit (as catalog-edits set_field)
//   ["delete", SHEET, ID, MODE, TARGET?]      a catalog delete in that mode
//   ["drop", BLOCK, DAY, PERIOD]             a hand move as the grid's drop makes it (by section)
//   ["pin", BLOCK], ["unassign", BLOCK]      pin or release, take off the timetable
//   ["undo"], ["redo"]                       the timetable's undo and redo
//   ["data_undo"], ["data_redo"]             the school screens' undo and redo
//   ["save"]                                 a save in place
//   ["save_as", PATH]                        a save under another name, where the document goes on
//   ["reopen"]                               save, close, open the saved file
//   ["recover"]                              the recovery copy the window writes of the work, put
//                                             beside WB ("<name> recovered N.pelantro.xlsx") and
//                                             opened as the recovery offer opens it
// A refused step is reported and the run goes on: a key of the program's own refusals, or, where
// the tool finds nothing to act on, "replay.unknown_class", "replay.not_placed" (pin, unassign),
// "replay.no_slot" (drop: no such day and period), "replay.unknown_block" (drop) or "replay.nothing_to_undo" / "..._redo" (also "..._data_undo" /
// "..._data_redo").
// An unknown step ends the run with exit status 1.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "core/base/atomic_file.hpp"
#include "core/base/errors.hpp"
#include "core/catalog/class_plan.hpp"
#include "core/project/project.hpp"
#include "core/project/recovery.hpp"
#include "core/solver/manual_edit.hpp"
#include "tools/catalog_ops.hpp"
#include "tools/dev.hpp"

namespace {
namespace PELANTRO_UNIT {

using Json = nlohmann::ordered_json;
namespace fs = std::filesystem;
namespace pj = core::project;
namespace me = core::manual_edit;
namespace cp = core::class_plan;
namespace ops = dev::catalog_ops;

// A step the tool does not know: the run stops, exit status 1.
struct UnknownStep : std::runtime_error {
  using std::runtime_error::runtime_error;
};

using Refusal = std::optional<std::string>;

const std::string& text_at(const Json& step, std::size_t i) {
  if (step.size() <= i || !step[i].is_string())
    throw UnknownStep("step " + step.dump() + ": argument " + std::to_string(i) + " must be a text");
  return step[i].get_ref<const std::string&>();
}

void arity(const Json& step, std::size_t least, std::size_t most) {
  if (step.size() < least || step.size() > most) throw UnknownStep("step " + step.dump() + ": wrong number of arguments");
}

Refusal data_edit(pj::Project& project, std::vector<core::workbook_fixes::RawEdit> edits,
                  std::vector<std::pair<std::string, std::string>> rooms = {}, std::set<std::string> late = {}) {
  if (!project.can_edit_data()) return "rule.read_only";
  project.apply_data_edit(std::move(edits), std::move(rooms), std::move(late));
  return std::nullopt;
}

Refusal teacher(pj::Project& project, const Json& step) {
  arity(step, 3, 3);
  const auto& result = *project.result();
  const auto item = cp::find(result.data, text_at(step, 1));
  if (!item) return "replay.unknown_class";
  // As the class panel gives a class its teacher: the subject granted, the blocks placed last.
  const auto change = cp::set_teacher(result, project.aliases(), *item, text_at(step, 2), true);
  if (!change || change->edits.empty()) return std::nullopt;
  return data_edit(project, change->edits, {}, cp::apply_late(*change));
}

Refusal catalog(pj::Project& project, const Json& step, bool remove) {
  ops::Op op;
  if (remove) {
    arity(step, 4, 5);
    op.name = "delete_entity";
  } else {
    arity(step, 5, 5);
    op.name = "set_field";
  }
  op.args.assign(step.begin() + 1, step.end());
  const ops::Outcome outcome = ops::run(*project.result(), project.aliases(), {op});
  if (!outcome.unknown.empty()) return remove ? "catalog.delete.gone" : "catalog.reference_unknown";
  if (outcome.edits.empty()) return remove ? std::optional<std::string>("catalog.delete.nothing") : std::nullopt;
  return data_edit(project, outcome.edits, outcome.renamed_rooms, outcome.late);
}

Refusal hand_edit(pj::Project& project, const std::optional<core::history::Action>& action, std::string_view none) {
  if (!action) return std::string(none);
  // The developer tool sets no gate: an edit is done or refused by the timetable's rules.
  const auto refused = project.apply_edit(*action).refused;
  if (!refused.empty()) return refused.front().message_key;
  return std::nullopt;
}

Refusal drop(pj::Project& project, const Json& step) {
  arity(step, 4, 4);
  if (!project.can_edit()) return "rule.read_only";
  const std::string& block = text_at(step, 1);
  const std::string& day = text_at(step, 2);
  const std::string& period = text_at(step, 3);
  // A block the school no longer has is on no grid to be dropped.
  if (!project.state()->problem().index_of.contains(block)) return "replay.unknown_block";
  // As the grid by section drops a chip: the slot's target decides what the drop does.
  const auto targets = me::targets(*project.state(), block, core::problem::SECTION);
  const me::Target* target = me::find_target(targets, day, period);
  if (!target) return "replay.no_slot";
  if (target->kind == me::BLOCKED && target->violation) return target->violation->message_key;
  const auto home = project.snapshot(block);
  const me::SnapshotOf snapshot_of = [&](const std::string& id) { return project.snapshot(id); };
  return hand_edit(project,
                   me::drop_action(block, day, period, *target, snapshot_of,
                                   home ? me::Home(me::SlotKey{home->day, home->period_id}) : std::nullopt),
                   "manual.drop.no_start");
}

// The recovery copy the keeper writes of the work, and the offer's opening of it: copied to a file
// of the user's (beside the workbook) and opened there, the copy in the recovery folder discarded.
void recover(pj::Project& project, const fs::path& beside, int number) {
  core::excel_io::WorkCopy work = project.work_copy();
  const auto source = project.path();
  const fs::path copy = core::recovery::write(core::recovery::target(number), work,
                                              source ? source->filename().string() : std::string(), source,
                                              project.demo());
  const fs::path target =
      beside.parent_path() / (beside.stem().stem().string() + " recovered " + std::to_string(number) + ".pelantro.xlsx");
  core::copy_file_atomic(copy, target, true);
  project.open(target);
  core::recovery::discard(copy);
}

Json outcome_json(const pj::Project& project, const Json& step, const Refusal& refused, bool brief) {
  Json out{{"step", step},
           {"refused", refused ? Json(*refused) : Json(nullptr)},
           {"status", std::string(project.timetable_status())},
           {"placed", project.placed_blocks()},
           {"total", project.total_blocks()}};
  if (!brief) {
    Json placements = Json::array();
    for (const auto& p : project.placements())
      placements.push_back({{"block", p->block_id}, {"day", p->day}, {"period", p->period_id}, {"room", p->room_id},
                            {"pinned", p->pinned}});
    out["placements"] = placements;
    Json aside = Json::array();
    if (const auto* data = project.data())
      for (const auto& p : data->placements)
        if (p->displaced)
          aside.push_back({{"block", p->block_id}, {"day", p->day}, {"period", p->period_id}, {"room", p->room_id}});
    out["set_aside"] = aside;
  }
  out["stored"] = project.data() ? project.data()->placements.size() : 0;
  return out;
}

Refusal run_step(pj::Project& project, const Json& step, const fs::path& workbook, int& recovered) {
  if (!step.is_array() || step.empty() || !step[0].is_string()) throw UnknownStep("not a step: " + step.dump());
  const std::string& name = step[0].get_ref<const std::string&>();
  const me::SnapshotOf snapshot_of = [&](const std::string& id) { return project.snapshot(id); };
  if (name == "teacher") return teacher(project, step);
  if (name == "field") return catalog(project, step, false);
  if (name == "delete") return catalog(project, step, true);
  if (name == "drop") return drop(project, step);
  if (name == "pin") {
    arity(step, 2, 2);
    return hand_edit(project, me::pin_action(text_at(step, 1), snapshot_of), "replay.not_placed");
  }
  if (name == "unassign") {
    arity(step, 2, 2);
    return hand_edit(project, me::unassign_action(text_at(step, 1), snapshot_of), "replay.not_placed");
  }
  if (name == "undo" || name == "redo") {
    arity(step, 1, 1);
    const auto done = name == "undo" ? project.undo() : project.redo();
    if (!done) return "replay.nothing_to_" + name;
    return std::nullopt;
  }
  if (name == "data_undo" || name == "data_redo") {
    arity(step, 1, 1);
    if (!project.can_edit_data()) return "rule.read_only";
    const bool done = name == "data_undo" ? project.undo_data() : project.redo_data();
    if (!done) return "replay.nothing_to_" + name;
    return std::nullopt;
  }
  if (name == "save_as") {
    arity(step, 2, 2);
    project.save_as(text_at(step, 1));
    return std::nullopt;
  }
  if (name == "save") {
    arity(step, 1, 1);
    project.save();
    return std::nullopt;
  }
  if (name == "reopen") {
    arity(step, 1, 1);
    project.save();
    const fs::path path = *project.path();
    project.close();
    project.open(path);
    return std::nullopt;
  }
  if (name == "recover") {
    arity(step, 1, 1);
    recover(project, workbook, ++recovered);
    return std::nullopt;
  }
  throw UnknownStep("unknown step: " + step.dump());
}

int run(const dev::Args& args) {
  dev::Options opts(args, {"brief"});
  const fs::path workbook = opts.arg(0, "workbook");
  const std::string steps_path = opts.arg(1, "steps");
  std::ifstream in(steps_path);
  if (!in) throw dev::UsageError("cannot read " + steps_path);
  Json steps;
  try {
    steps = Json::parse(in);
  } catch (const Json::parse_error& e) {
    throw dev::UsageError(steps_path + " is not JSON: " + e.what());
  }
  if (!steps.is_array()) throw dev::UsageError(steps_path + " must hold a list of steps");

  pj::Project project;
  project.open(workbook);
  const bool brief = opts.flag("brief");
  int recovered = 0;
  Json out = Json::array();
  for (const Json& step : steps) {
    Refusal refused;
    try {
      refused = run_step(project, step, workbook, recovered);
    } catch (const UnknownStep& e) {
      dev::print_json(out);
      std::cerr << e.what() << "\n";
      return 1;
    } catch (const core::UserError& e) {
      refused = e.message_key;
    }
    out.push_back(outcome_json(project, step, refused, brief));
  }
  dev::print_json(out);
  return 0;
}

dev::Registrar reg{"replay", "replay WB STEPS.json [--brief]", &run};

}  // namespace PELANTRO_UNIT
}  // namespace
