// pelantro-dev bulk-check WB SHEET [--columns k1,k2,...] [--header yes|no] [--no-create-rooms] FILE:
// checks the rows pasted from FILE into a catalog (or the class plan, "plan") of the project WB and
// prints the column guess and the checked rows. --columns replaces the guessed columns ("" or "-"
// ignores a column).
#include "core/catalog/bulk.hpp"
#include "core/catalog/bulk_plan.hpp"
#include "core/project/project.hpp"
#include "tools/bulk_input.hpp"
#include "tools/dev.hpp"

namespace {
namespace PELANTRO_UNIT {

namespace bulk = core::bulk;

std::vector<std::optional<std::string>> split_columns(const std::string& list) {
  std::vector<std::optional<std::string>> out;
  std::size_t start = 0;
  while (start <= list.size()) {
    const std::size_t stop = std::min(list.find(',', start), list.size());
    const std::string key = list.substr(start, stop - start);
    out.push_back(key.empty() || key == "-" ? std::nullopt : std::optional<std::string>(key));
    start = stop + 1;
  }
  return out;
}

int run(const dev::Args& args) {
  const dev::Options options(args, {"no-create-rooms"});
  const std::string sheet = options.arg(1, "a catalog sheet key");
  const auto catalogs = core::catalog_edits::CATALOGS;
  const bool plan = sheet == bulk::PLAN;
  if (!plan && std::find(catalogs.begin(), catalogs.end(), sheet) == catalogs.end())
    throw dev::UsageError("bulk-check takes subjects, rooms, teachers, sections or plan");
  core::project::Project project;
  project.open(options.arg(0, "a workbook"));
  const auto rows = bulk::read(dev::bulk_input::pasted(options.arg(2, "a file of pasted rows")));
  bulk::Guess guess = bulk::guess_columns(sheet, rows, project.aliases(), dev::bulk_input::shown_names(sheet));
  if (const auto list = options.get("columns")) guess.columns = split_columns(*list);
  if (const auto header = options.get("header")) {
    if (*header != "yes" && *header != "no") throw dev::UsageError("--header takes yes or no");
    guess.header = *header == "yes";
  }
  const auto found =
      plan ? core::bulk_plan::check(*project.result(), rows, guess.columns, guess.header)
           : bulk::check(*project.result(), sheet, rows, guess.columns, guess.header, project.aliases(),
                         dev::bulk_input::shown(project.aliases()), !options.flag("no-create-rooms"));
  nlohmann::ordered_json out;
  out["guess"] = dev::bulk_input::guess_json(guess);
  const auto checked = dev::bulk_input::check_json(found);
  for (const auto& [key, value] : checked.items()) out[key] = value;
  dev::print_json(out);
  return 0;
}

dev::Registrar reg{"bulk-check", "bulk-check WB SHEET [--columns k1,k2,...] [--header yes|no] [--no-create-rooms] FILE",
                   &run};

}  // namespace PELANTRO_UNIT
}  // namespace
