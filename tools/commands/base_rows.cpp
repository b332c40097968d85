// pelantro-dev base-rows WB [--lang L]: the project's lists as a base lists file holds them in the
// language L (default "en"): {sheet key: [[text, ...], ...]} for the five sheets in file order.
#include "core/catalog/base_file.hpp"
#include "core/workbook/excel_io.hpp"
#include "tools/dev.hpp"

namespace {
namespace PELANTRO_UNIT {

int run(const dev::Args& args) {
  const dev::Options options(args);
  const auto result = core::excel_io::load_workbook(options.arg(0, "a workbook"));
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  for (const auto& [sheet, rows] : core::base_file::current_rows(result.data, options.get("lang").value_or("en")))
    out[sheet] = rows;
  dev::print_json(out);
  return 0;
}

dev::Registrar reg{"base-rows", "base-rows WB [--lang L]", &run};

}  // namespace PELANTRO_UNIT
}  // namespace
