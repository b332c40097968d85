// pelantro-dev audit-page WB [--lang L]: what the import-audit page shows of a workbook opened as the
// program opens it, in the interface language L (default "en"): the toolbar ("buttons": name,
// enabled or null when left alone, style or null), the health card ("health": segments, centre),
// the counters, the solver note, the findings listed ("rows": code, severity, location, description,
// current, fix), whether the report is clean, whether the capacity figures are blocked, and the
// three workbook cards ("cards": file lines, sheets, stored timetable).
#include <string>

#include "core/i18n/i18n.hpp"
#include "core/project/project.hpp"
#include "core/workbook/excel_aliases.hpp"
#include "tools/dev.hpp"
#include "ui/views/import_audit/import_audit_logic.hpp"
#include "ui/views/import_audit/triage_table_logic.hpp"

namespace {
namespace PELANTRO_UNIT {

using Json = nlohmann::ordered_json;
namespace ia = ui::views::import_audit;
namespace tt = ui::views::triage_table;

int run(const dev::Args& args) {
  dev::Options opts(args, {});
  core::i18n::set_language(opts.get("lang").value_or("en"));
  core::project::Project project;
  project.open(opts.arg(0, "workbook"));

  const ia::PageModel page = ia::page(project);
  Json out;
  Json buttons = Json::array();
  for (const auto& b : page.buttons)
    buttons.push_back({{"name", std::string(b.name)},
                       {"enabled", b.enabled ? Json(*b.enabled) : Json(nullptr)},
                       {"style", b.style ? Json(*b.style) : Json(nullptr)}});
  out["buttons"] = buttons;
  Json segments = Json::array();
  for (const auto& [weight, color] : page.segments) segments.push_back(Json::array({weight, color}));
  out["health"] = {{"segments", segments},
                   {"value", page.center_value},
                   {"caption", page.center_caption},
                   {"color", page.center_color},
                   {"health", project.report() ? Json(project.report()->health()) : Json(nullptr)}};
  Json counters = Json::object();
  for (const auto& c : page.counters) counters[std::string(c.severity)] = {{"count", c.count}, {"text", c.text}};
  out["counters"] = counters;
  out["note"] = {{"text", page.note}, {"color", page.note_color}};
  Json rows = Json::array();
  for (const auto& issue : page.listed) {
    const auto texts = tt::row_texts(issue);
    Json row = {{"code", issue.code}, {"severity", issue.severity}};
    for (std::size_t i = 2; i < texts.size(); ++i) row[std::string(tt::COLUMNS[i])] = texts[i];
    rows.push_back(row);
  }
  out["rows"] = rows;
  out["triage_count"] = page.triage_count;
  out["clean"] = page.clean;
  out["blocked"] = page.blocked;

  const ia::Cards cards = ia::cards(project, project.aliases());
  Json sheets = Json::array();
  for (const auto& s : cards.sheets)
    sheets.push_back({{"key", s.key}, {"state", s.state}, {"name", s.name}, {"icon", s.icon},
                      {"icon_color", s.icon_color}, {"tooltip", s.tooltip}, {"row", s.row}, {"column", s.column}});
  out["cards"] = {{"file", cards.file_lines},
                  {"sheets", sheets},
                  {"embedded", {{"title", cards.embedded_title},
                                {"status", cards.embedded_status},
                                {"color", cards.embedded_color},
                                {"lines", cards.embedded_lines},
                                {"generate", cards.generate_wanted}}}};
  dev::print_json(out);
  return 0;
}

dev::Registrar reg{"audit-page", "audit-page WB [--lang L]", &run};

}  // namespace PELANTRO_UNIT
}  // namespace
