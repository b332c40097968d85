// pelantro-dev export-plan (WB | SCHOOL.json | --json FILE | --sample NAME) [--folder DIR]
//                          [--packages a,b|none] [--formats pdf,xlsx|none] [--pattern P] [--lang L]
//                          [--only KIND:KEY]
// Plans an export without writing anything and prints {files: [{name, path, package, format,
// keys}], existing}: keys are the sheets' entity keys (PDF pages, or the workbook's grades, then
// teachers, then rooms). The school's own file is never planned over.
#include "tools/export_input.hpp"

namespace {
namespace PELANTRO_UNIT {

namespace pk = core::exporter::packages;
using json = nlohmann::ordered_json;

int run(const dev::Args& args) {
  const dev::Options opts(args, dev::export_flags());
  const auto input = dev::sheet_input(opts);
  const auto options = dev::export_options(opts, input);
  const auto files = pk::plan(input.data, input.placements, options, input.base_dir, dev::protected_inputs(opts));
  json list = json::array();
  for (const auto& f : files) {
    json keys = json::array();
    for (const auto* group : {&f.pages, &f.grades, &f.teachers, &f.rooms})
      for (const auto& s : *group) keys.push_back(s->key);
    list.push_back({{"name", f.path.filename().string()},
                    {"path", f.path.string()},
                    {"package", f.package},
                    {"format", f.format},
                    {"single", f.single},
                    {"keys", keys}});
  }
  json present = json::array();
  for (const auto& p : pk::existing(files)) present.push_back(p.string());
  dev::print_json({{"files", list}, {"existing", present}});
  return 0;
}

dev::Registrar reg{"export-plan",
                   "export-plan (WB | SCHOOL.json | --json FILE | --sample NAME) [--folder DIR] "
                   "[--packages a,b|none] [--formats pdf,xlsx|none] [--pattern P] [--lang L] [--only KIND:KEY]",
                   &run};

}  // namespace PELANTRO_UNIT
}  // namespace
