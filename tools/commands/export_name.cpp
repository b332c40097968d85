// pelantro-dev export-name [--pattern P] [--kind K] [--entity E] [--year Y] [--ext pdf|xlsx] [--lang L]
//                          [--workbook WB]
// Names one export file and prints {name, bytes, default_folder}: the file name the pattern gives
// (default pattern, kind "grade", empty entity and year, "pdf", "en"), its length in bytes, and
// the default export folder (of the workbook, when given).
#include "core/exporter/packages.hpp"
#include "tools/dev.hpp"

namespace {
namespace PELANTRO_UNIT {

namespace pk = core::exporter::packages;

int run(const dev::Args& args) {
  const dev::Options opts(args);
  const std::string name = pk::file_name(opts.get("pattern").value_or(std::string(pk::DEFAULT_PATTERN)),
                                         opts.get("kind").value_or("grade"), opts.get("entity").value_or(""),
                                         opts.get("year").value_or(""), opts.get("ext").value_or("pdf"),
                                         opts.get("lang").value_or("en"));
  const auto workbook = opts.get("workbook");
  const auto folder =
      pk::default_folder(workbook ? std::optional<std::filesystem::path>(*workbook) : std::nullopt);
  dev::print_json({{"name", name}, {"bytes", name.size()}, {"default_folder", folder.string()}});
  return 0;
}

dev::Registrar reg{"export-name",
                   "export-name [--pattern P] [--kind K] [--entity E] [--year Y] [--ext pdf|xlsx] [--lang L] "
                   "[--workbook WB]",
                   &run};

}  // namespace PELANTRO_UNIT
}  // namespace
