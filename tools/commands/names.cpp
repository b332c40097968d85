// pelantro-dev names stem|timetable|base NAME...: the file-name kinds of each name, as a list of
// {"name": NAME, KIND: result}. A name with a folder part is converted as a path.
#include <filesystem>

#include "core/workbook/file_kinds.hpp"
#include "tools/dev.hpp"

namespace {
namespace PELANTRO_UNIT {

namespace kinds = core::file_kinds;

int run(const dev::Args& args) {
  const dev::Options opts(args);
  const std::string& kind = opts.arg(0, "stem|timetable|base");
  if (kind != "stem" && kind != "timetable" && kind != "base") throw dev::UsageError("unknown kind: " + kind);
  nlohmann::ordered_json out = nlohmann::ordered_json::array();
  for (std::size_t i = 1; i < opts.positional().size(); ++i) {
    const std::string& name = opts.positional()[i];
    const std::filesystem::path path(name);
    std::string result;
    if (kind == "stem") result = kinds::stem(name);
    else if (kind == "timetable") result = path.has_parent_path() ? kinds::timetable_path(path).string() : kinds::timetable_name(name);
    else result = path.has_parent_path() ? kinds::base_path(path).string() : kinds::base_name(name);
    out.push_back({{"name", name}, {kind, result}});
  }
  dev::print_json(out);
  return 0;
}

dev::Registrar reg{"names", "names stem|timetable|base NAME...", &run};

}  // namespace PELANTRO_UNIT
}  // namespace
