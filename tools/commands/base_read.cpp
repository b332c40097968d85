// pelantro-dev base-read FILE: reads a base lists file and prints {path, language, version, titles,
// tables}; a file that cannot be read as one fails with its error key.
// pelantro-dev base-kind FILE: {"kind": "pelantro-base"} for a base lists file, {"kind": null} else.
#include "core/catalog/base_file.hpp"
#include "core/workbook/excel_aliases.hpp"
#include "tools/dev.hpp"

namespace {
namespace PELANTRO_UNIT {

int read(const dev::Args& args) {
  if (args.size() != 1) throw dev::UsageError("base-read takes one file");
  const auto base = core::base_file::read(args[0], core::excel_aliases::load_aliases());
  nlohmann::ordered_json out;
  out["path"] = base.path.string();
  out["language"] = base.language;
  out["version"] = base.version;
  out["titles"] = nlohmann::ordered_json::object();
  for (const auto& [key, title] : base.titles) out["titles"][key] = title;
  out["tables"] = nlohmann::ordered_json::object();
  for (const auto& [key, table] : base.tables) out["tables"][key] = table;
  dev::print_json(out);
  return 0;
}

int kind(const dev::Args& args) {
  if (args.size() != 1) throw dev::UsageError("base-kind takes one file");
  const auto found = core::base_file::kind_of(args[0], core::excel_aliases::load_aliases());
  nlohmann::ordered_json out;
  out["kind"] = found ? nlohmann::ordered_json(std::string(*found)) : nlohmann::ordered_json();
  dev::print_json(out);
  return 0;
}

dev::Registrar read_reg{"base-read", "base-read FILE", &read};
dev::Registrar kind_reg{"base-kind", "base-kind FILE", &kind};

}  // namespace PELANTRO_UNIT
}  // namespace
