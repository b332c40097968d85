// pelantro-dev print (WB | SCHOOL.json | --json FILE | --sample NAME) [--packages a,b|none]
//                    [--shown KIND:KEY] [--name NAME] [--paper P] [--lang L] [--no-color]
// Writes the print PDF of the ticked packages (or of the shown sheet when they give none) into the
// print folder of the data folder and prints {path, pages, keys}; with no sheet, path is null.
// The name defaults to the school file's name less its extension (the sample's name).
#include <filesystem>

#include "core/exporter/print_job.hpp"
#include "tools/export_input.hpp"

namespace {
namespace PELANTRO_UNIT {

namespace pk = core::exporter::packages;
namespace pj = core::exporter::print_job;
using json = nlohmann::ordered_json;

int run(const dev::Args& args) {
  const dev::Options opts(args, dev::export_flags());
  const auto input = dev::sheet_input(opts);
  auto options = dev::export_options(opts, input);
  std::optional<std::pair<std::string, std::string>> shown;
  if (const auto s = opts.get("shown")) {
    const auto colon = s->find(':');
    if (colon == std::string::npos) throw dev::UsageError("--shown takes KIND:KEY");
    shown = std::make_pair(s->substr(0, colon), s->substr(colon + 1));
  }
  const auto sheets = pj::pages(input.data, input.placements, options, shown, input.base_dir);
  json keys = json::array();
  for (const auto& s : sheets) keys.push_back(s->key);
  if (sheets.empty()) {
    dev::print_json({{"path", nullptr}, {"pages", 0}, {"keys", keys}});
    return 0;
  }
  const auto inputs = dev::protected_inputs(opts);
  const std::string name = opts.get("name").value_or(
      inputs.empty() ? opts.get("sample").value_or("timetable") : inputs.front().stem().string());
  const auto path = pj::write(sheets, options, name);
  dev::print_json({{"path", path.string()}, {"pages", sheets.size()}, {"keys", keys}});
  return 0;
}

dev::Registrar reg{"print",
                   "print (WB | SCHOOL.json | --json FILE | --sample NAME) [--packages a,b|none] [--shown KIND:KEY] "
                   "[--name NAME] [--paper P] [--lang L] [--no-color]",
                   &run};

}  // namespace PELANTRO_UNIT
}  // namespace
