// pelantro-dev recent list | add PATH... | remove PATH | clear: the recent-workbook list. Every
// action prints the list as `recent` gives it afterwards (existing files only, newest first).
#include "core/project/recent_files.hpp"
#include "tools/dev.hpp"

namespace {
namespace PELANTRO_UNIT {

namespace recent = core::recent_files;

int run(const dev::Args& args) {
  const dev::Options opts(args);
  const std::string& action = opts.arg(0, "list|add|remove|clear");
  const auto& pos = opts.positional();
  if (action == "add") {
    if (pos.size() < 2) throw dev::UsageError("recent add takes one or more paths");
    for (std::size_t i = 1; i < pos.size(); ++i) recent::add(pos[i]);
  } else if (action == "remove") {
    if (pos.size() != 2) throw dev::UsageError("recent remove takes one path");
    recent::remove(pos[1]);
  } else if (action == "clear") {
    recent::clear();
  } else if (action != "list") {
    throw dev::UsageError("unknown recent action: " + action);
  }
  nlohmann::ordered_json out = nlohmann::ordered_json::array();
  for (const auto& path : recent::recent()) out.push_back(path.string());
  dev::print_json(out);
  return 0;
}

dev::Registrar reg{"recent", "recent list | add PATH... | remove PATH | clear", &run};

}  // namespace PELANTRO_UNIT
}  // namespace
