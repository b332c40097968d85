// pelantro-dev short-name GRADE SECTION: the short name proposed for a section, with its length in
// code points.
#include "core/base/text.hpp"
#include "core/school/short_names.hpp"
#include "tools/dev.hpp"

namespace {
namespace PELANTRO_UNIT {

int run(const dev::Args& args) {
  const dev::Options opts(args);
  if (opts.positional().size() != 2) throw dev::UsageError("short-name takes a grade name and a section");
  const std::string suggestion = core::short_names::suggest(opts.positional()[0], opts.positional()[1]);
  nlohmann::ordered_json out;
  out["grade_name"] = opts.positional()[0];
  out["section"] = opts.positional()[1];
  out["short_name"] = suggestion;
  out["length"] = core::text::length(suggestion);
  dev::print_json(out);
  return 0;
}

dev::Registrar reg{"short-name", "short-name GRADE SECTION", &run};

}  // namespace PELANTRO_UNIT
}  // namespace
