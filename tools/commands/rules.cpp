// pelantro-dev rules WB [--lang L]: what the rules tab shows of a project workbook, in the
// interface language L: each global limit with its stored value (null for none) and its note
// ("limits"), each quality weight with its value text ("weights"), whether the weights and the
// default-bearing limits hold their defaults ("at_defaults"), and the blocked-slot scopes offered
// ("scopes": value and label).
#include "core/i18n/i18n.hpp"
#include "core/project/project.hpp"
#include "tools/dev.hpp"
#include "ui/views/constraints_presenter.hpp"

namespace {
namespace PELANTRO_UNIT {

using Json = nlohmann::ordered_json;
namespace cp = ui::views::constraints_presenter;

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
  dev::print_json(Json{{"limits", limits}, {"weights", weights}, {"at_defaults", cp::at_defaults(project)},
                       {"scopes", scopes}});
  return 0;
}

dev::Registrar reg{"rules", "rules WB [--lang L]", &run};

}  // namespace PELANTRO_UNIT
}  // namespace
