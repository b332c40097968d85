// pelantro-dev base-plan WB FILE [--only k1,k2]: the import plan of the base lists file FILE into
// the project WB (its pending edits none): per sheet in import order its checked rows, counts,
// added ids and inclusion, then the number of edits and the counts over the included sheets.
// --only names the sheets whose edits are wanted ("" for none).
// pelantro-dev base-import WB FILE OUT: applies the full plan to the project as one data edit and
// saves it as OUT; prints {saved, edits, added: {sheet: ids}, counts}.
#include "core/catalog/base_file.hpp"
#include "core/i18n/i18n.hpp"
#include "core/project/project.hpp"
#include "tools/bulk_input.hpp"
#include "tools/dev.hpp"

namespace {
namespace PELANTRO_UNIT {

namespace base = core::base_file;
using Json = nlohmann::ordered_json;

// The display text of an enumeration value in the interface language, as the import passes it.
std::string shown(std::string_view enumeration, std::string_view value) {
  return core::i18n::t(std::string(enumeration) + "." + std::string(value));
}

Json counts(const base::ImportPlan& plan) {
  return {{"new", plan.count(core::bulk::NEW)},
          {"repeated", plan.count(core::bulk::REPEATED)},
          {"error", plan.count(core::bulk::ERROR)}};
}

std::set<std::string> split(const std::string& list) {
  std::set<std::string> out;
  std::size_t start = 0;
  while (start < list.size()) {
    const std::size_t stop = std::min(list.find(',', start), list.size());
    if (stop > start) out.insert(list.substr(start, stop - start));
    start = stop + 1;
  }
  return out;
}

int plan(const dev::Args& args) {
  const dev::Options options(args);
  core::project::Project project;
  project.open(options.arg(0, "a workbook"));
  const auto file = base::read(options.arg(1, "a base lists file"), project.aliases());
  std::optional<std::set<std::string>> only;
  if (const auto list = options.get("only")) only = split(*list);
  const auto result = base::plan(project.draft(), file, project.aliases(), shown,
                                 core::subject_colors::DEFAULT_PALETTE, only);
  Json sheets = Json::array();
  for (const auto& sheet : result.sheets) {
    Json entry{{"sheet", sheet.sheet}, {"included", sheet.included}, {"added", sheet.added}};
    const Json checked = dev::bulk_input::check_json(sheet.found);
    for (const auto& [key, value] : checked.items()) entry[key] = value;
    sheets.push_back(entry);
  }
  Json out;
  out["sheets"] = sheets;
  out["edits"] = result.edits.size();
  out["counts"] = counts(result);
  dev::print_json(out);
  return 0;
}

int import(const dev::Args& args) {
  if (args.size() != 3) throw dev::UsageError("base-import takes a workbook, a base lists file and an output file");
  core::project::Project project;
  project.open(args[0]);
  const auto file = base::read(args[1], project.aliases());
  auto result = base::plan(project.draft(), file, project.aliases(), shown);
  const std::size_t count = result.edits.size();
  if (!result.edits.empty()) project.apply_data_edit(std::move(result.edits));
  project.save_as(args[2]);
  Json added = Json::object();
  for (const auto& sheet : result.sheets) added[sheet.sheet] = sheet.added;
  Json out;
  out["saved"] = args[2];
  out["edits"] = count;
  out["added"] = added;
  out["counts"] = counts(result);
  dev::print_json(out);
  return 0;
}

dev::Registrar plan_reg{"base-plan", "base-plan WB FILE [--only k1,k2]", &plan};
dev::Registrar import_reg{"base-import", "base-import WB FILE OUT", &import};

}  // namespace PELANTRO_UNIT
}  // namespace
