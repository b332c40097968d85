// pelantro-dev bulk-apply WB SHEET FILE OUT: pastes the rows of FILE into a catalog of the project
// WB (guessed columns, missing homerooms created) or into its class plan ("plan"), applies the
// edits as one data batch, saves the project as OUT and prints {saved, added, edits, counts}; for
// the class plan `added` lists the sections that received classes.
#include "core/catalog/bulk.hpp"
#include "core/catalog/bulk_plan.hpp"
#include "core/project/project.hpp"
#include "tools/bulk_input.hpp"
#include "tools/dev.hpp"

namespace {
namespace PELANTRO_UNIT {

namespace bulk = core::bulk;

int run(const dev::Args& args) {
  if (args.size() != 4) throw dev::UsageError("bulk-apply takes a workbook, a sheet, a file and an output file");
  const std::string& sheet = args[1];
  const auto catalogs = core::catalog_edits::CATALOGS;
  const bool plan = sheet == bulk::PLAN;
  if (!plan && std::find(catalogs.begin(), catalogs.end(), sheet) == catalogs.end())
    throw dev::UsageError("bulk-apply takes subjects, rooms, teachers, sections or plan");
  core::project::Project project;
  project.open(args[0]);
  const auto rows = bulk::read(dev::bulk_input::pasted(args[2]));
  const auto guess = bulk::guess_columns(sheet, rows, project.aliases(), dev::bulk_input::shown_names(sheet));
  const auto found = plan ? core::bulk_plan::check(*project.result(), rows, guess.columns, guess.header)
                          : bulk::check(*project.result(), sheet, rows, guess.columns, guess.header,
                                        project.aliases(), dev::bulk_input::shown(project.aliases()), true);
  auto [edits, added] = plan ? core::bulk_plan::edits(*project.result(), found, project.aliases())
                             : bulk::edits(*project.result(), sheet, found, project.aliases(), true);
  const std::size_t count = edits.size();
  if (!edits.empty()) project.apply_data_edit(std::move(edits));
  project.save_as(args[3]);
  nlohmann::ordered_json out;
  out["saved"] = args[3];
  out["added"] = added;
  out["edits"] = count;
  out["counts"] = dev::bulk_input::check_json(found)["counts"];
  dev::print_json(out);
  return 0;
}

dev::Registrar reg{"bulk-apply", "bulk-apply WB SHEET FILE OUT", &run};

}  // namespace PELANTRO_UNIT
}  // namespace
