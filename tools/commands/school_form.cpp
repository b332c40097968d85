// pelantro-dev school-form WB [--lang L]: what the school form shows of a project workbook opened
// as the program does, in the interface language L: the blocked reason ("blocked", empty when the
// form may be edited), every field in the form's order ({key, kind, text, options [{value, label}],
// value, state}), the school-days text, and the states of the school-days link and the letterhead
// button ("normal" or "disabled").
#include <string>

#include "core/i18n/i18n.hpp"
#include "core/project/project.hpp"
#include "tools/dev.hpp"
#include "ui/views/school_form_model.hpp"

namespace {
namespace PELANTRO_UNIT {

using Json = nlohmann::ordered_json;
namespace form = ui::views::school_form;

const char* state(bool enabled) { return enabled ? "normal" : "disabled"; }

int run(const dev::Args& args) {
  dev::Options opts(args);
  if (opts.positional().size() != 1) throw dev::UsageError("give one workbook");
  core::i18n::set_language(opts.get("lang").value_or("en"));
  core::project::Project project;
  project.open(opts.arg(0, "workbook"));
  const form::FormDisplay shown = form::present(project);
  Json fields = Json::array();
  for (const auto& f : shown.fields) {
    Json options = Json::array();
    for (const auto& o : f.options) options.push_back({{"value", o.value}, {"label", o.label}});
    Json values = Json::array();
    for (const auto& v : f.values) values.push_back(v);
    fields.push_back({{"key", f.key},
                      {"kind", std::string(form::kind_name(f.kind))},
                      {"text", f.text},
                      {"options", options},
                      {"values", values},
                      {"value", f.value},
                      {"state", f.state}});
  }
  Json out;
  out["blocked"] = shown.blocked;
  out["fields"] = fields;
  out["days_text"] = shown.days_text;
  out["days_link"] = state(shown.days_link);
  out["letterhead"] = state(shown.letterhead);
  dev::print_json(out);
  return 0;
}

dev::Registrar reg{"school-form", "school-form WB [--lang L]", &run};

}  // namespace PELANTRO_UNIT
}  // namespace
