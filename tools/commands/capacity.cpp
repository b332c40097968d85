// pelantro-dev capacity WB [--lang L]: the capacity summary of a project workbook as the import-audit
// page shows it: whether the figures are blocked by a structural error, the digest line, and for
// sections, teachers and rooms the listed entities in their shown order with their figures and
// texts. Texts are in L (default "en"); a blocked workbook gives null for the digest and empty lists.
#include <string>

#include <nlohmann/json.hpp>

#include "core/audit/audit_feasibility.hpp"
#include "core/audit/excel_auditor.hpp"
#include "core/i18n/i18n.hpp"
#include "core/school/short_names.hpp"
#include "core/workbook/excel_io.hpp"
#include "tools/dev.hpp"
#include "ui/views/import_audit/capacity_summary_logic.hpp"

namespace {
namespace PELANTRO_UNIT {

using Json = nlohmann::ordered_json;
namespace cs = ui::views::capacity_summary;

int run(const dev::Args& args) {
  dev::Options opts(args);
  if (opts.positional().size() != 1) throw dev::UsageError("give one workbook file");
  const std::string language = opts.get("lang").value_or("en");
  if (!core::i18n::is_plain_code(language)) throw dev::UsageError("not a language code: " + language);
  core::i18n::set_language(language);

  const core::excel_io::LoadResult result = core::excel_io::load_workbook(opts.arg(0, "workbook"));
  const auto report = core::excel_auditor::audit(result);
  const bool blocked = core::excel_auditor::has_structural(report.issues);

  Json out;
  out["blocked"] = blocked;
  std::shared_ptr<const cs::Figures> figures;
  cs::Names names;
  if (!blocked) {
    figures = std::make_shared<const cs::Figures>(core::audit_feasibility::capacity(result.data));
    names = core::short_names::labels(result.data);
  }
  out["digest"] = figures ? Json(cs::digest(figures.get())) : Json(nullptr);
  for (const std::string_view kind : cs::KINDS) {
    Json rows = Json::array();
    for (const cs::Capacity& item : cs::shown(figures.get(), kind))
      rows.push_back({{"id", item.entity_id},
                      {"name", cs::name_of(item, names)},
                      {"demand", item.demand},
                      {"limit", item.limit()},
                      {"state", std::string(item.state())},
                      {"figures", cs::figures_text(item)},
                      {"state_text", cs::state_text(item)}});
    out[std::string(kind)] = rows;
  }
  dev::print_json(out);
  return 0;
}

dev::Registrar reg{"capacity", "capacity WB [--lang L]", &run};

}  // namespace PELANTRO_UNIT
}  // namespace
