// pelantro-dev bulk-apply WB SHEET FILE OUT: pastes the rows of FILE into a catalog of the project
// WB (guessed columns, missing homerooms created), applies the edits as one data batch, saves the
// project as OUT and prints {saved, added, edits, counts}.
#include "core/bulk.hpp"
#include "core/project.hpp"
#include "tools/bulk_input.hpp"
#include "tools/dev.hpp"

namespace {

namespace bulk = core::bulk;

int run(const dev::Args& args) {
  if (args.size() != 4) throw dev::UsageError("bulk-apply takes a workbook, a sheet, a file and an output file");
  const std::string& sheet = args[1];
  const auto catalogs = core::catalog_edits::CATALOGS;
  if (std::find(catalogs.begin(), catalogs.end(), sheet) == catalogs.end())
    throw dev::UsageError("bulk-apply takes subjects, rooms, teachers or sections");
  core::project::Project project;
  project.open(args[0]);
  const auto rows = bulk::read(dev::bulk_input::pasted(args[2]));
  const auto guess = bulk::guess_columns(sheet, rows, project.aliases(), dev::bulk_input::shown_names(sheet));
  const auto found = bulk::check(*project.result(), sheet, rows, guess.columns, guess.header, project.aliases(),
                                 dev::bulk_input::shown(project.aliases()), true);
  auto [edits, added] = bulk::edits(*project.result(), sheet, found, project.aliases(), true);
  const std::size_t count = edits.size();
  if (!added.empty()) project.apply_data_edit(std::move(edits));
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

}  // namespace
