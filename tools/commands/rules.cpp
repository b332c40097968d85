// pelantro-dev rules WB [--lang L]: what the rules tab shows of a project workbook, in the
// interface language L: each global limit with its stored value (null for none) and its note
// ("limits"), each quality weight with its value text ("weights"), whether the weights and the
// default-bearing limits hold their defaults ("at_defaults"), and the blocked-slot scopes offered
// ("scopes": value and label).
// With --scope S ("school" or a level's value): the grid of that scope, its own blocked slots with
// their reasons ("own"), the slots closed for the whole school with their texts ("closed"), the
// locked slots ("locked"), and how many placed blocks the blocked set given by --blocked
// DAY/PERIOD[=REASON] (repeated; none given: no slot) would displace ("displaced").
#include <algorithm>

#include "core/i18n/i18n.hpp"
#include "core/project/project.hpp"
#include "tools/dev.hpp"
#include "ui/views/rules/rules_logic.hpp"

namespace {
namespace PELANTRO_UNIT {

using Json = nlohmann::ordered_json;
namespace cp = ui::views::rules_logic;

Json slot_texts(const cp::ag::SlotTexts& slots) {
  Json out = Json::array();
  for (const auto& [slot, text] : slots) out.push_back(Json{{"day", slot.day}, {"period", slot.period}, {"text", text}});
  return out;
}

// DAY/PERIOD[=REASON]
cp::Blocked parse_blocked(const std::vector<std::string>& values) {
  cp::Blocked out;
  for (const auto& value : values) {
    const std::size_t slash = value.find('/');
    if (slash == std::string::npos || slash == 0) throw dev::UsageError("--blocked takes DAY/PERIOD[=REASON]: " + value);
    const std::size_t equals = value.find('=', slash);
    const std::string period = value.substr(slash + 1, equals == std::string::npos ? std::string::npos : equals - slash - 1);
    if (period.empty()) throw dev::UsageError("--blocked takes DAY/PERIOD[=REASON]: " + value);
    out.insert_or_assign({value.substr(0, slash), period}, equals == std::string::npos ? "" : value.substr(equals + 1));
  }
  return out;
}

Json scope_json(const core::project::Project& project, const std::string& scope, const cp::Blocked& blocked) {
  const core::SchoolData* data = project.data();
  if (data == nullptr) throw std::runtime_error("the workbook has no school data");
  const auto level = cp::scope_level(scope);
  if (!level && scope != cp::SCHOOL) throw dev::UsageError("unknown scope: " + scope);
  const cp::GridInputs grid = cp::grid_inputs(*data, level);
  std::vector<cp::ag::Slot> locked(grid.locked.begin(), grid.locked.end());
  std::sort(locked.begin(), locked.end());
  Json locked_json = Json::array();
  for (const auto& slot : locked) locked_json.push_back(Json{{"day", slot.day}, {"period", slot.period}});
  return Json{{"scope", scope},
              {"own", slot_texts(grid.blocked)},
              {"closed", slot_texts(grid.closed)},
              {"locked", locked_json},
              {"displaced", cp::displaced_by(project, level, blocked)}};
}

int run(const dev::Args& args) {
  const dev::Options opts(args);
  core::i18n::set_language(opts.get("lang").value_or("en"));
  core::project::Project project;
  project.open(opts.arg(0, "workbook"));
  Json limits = Json::array();
  for (const auto& row : cp::LIMITS) {
    const auto value = project.rule_setting(row.key);
    limits.push_back(Json{{"key", std::string(row.key)}, {"value", value ? Json(*value) : Json(nullptr)},
                          {"note", cp::limit_note(project, row.key)}});
  }
  const cp::RulesState state = cp::rules_state(project, {});
  Json weights = Json::array();
  for (const auto& weight : state.weights)
    weights.push_back(Json{{"rule", weight.rule}, {"weight", weight.weight}, {"text", weight.text}});
  Json scopes = Json::array();
  for (const auto& option : state.scope_options) scopes.push_back(Json{{"value", option.value}, {"label", option.label}});
  Json out{{"limits", limits}, {"weights", weights}, {"at_defaults", cp::at_defaults(project)}, {"scopes", scopes}};
  if (const auto scope = opts.get("scope")) {
    const Json grid = scope_json(project, *scope, parse_blocked(opts.get_all("blocked")));
    for (const auto& [key, value] : grid.items()) out[key] = value;
  }
  dev::print_json(out);
  return 0;
}

dev::Registrar reg{"rules", "rules WB [--lang L] [--scope S [--blocked DAY/PERIOD[=REASON] ...]]", &run};

}  // namespace PELANTRO_UNIT
}  // namespace
