// pelantro-dev bulk-read FILE: the rows of a file's text read as pasted clipboard text:
// {"rows": [[cell, ...], ...]}.
#include "core/catalog/bulk.hpp"
#include "tools/bulk_input.hpp"
#include "tools/dev.hpp"

namespace {
namespace PELANTRO_UNIT {

int run(const dev::Args& args) {
  if (args.size() != 1) throw dev::UsageError("bulk-read takes one file");
  nlohmann::ordered_json out;
  out["rows"] = core::bulk::read(dev::bulk_input::pasted(args[0]));
  dev::print_json(out);
  return 0;
}

dev::Registrar reg{"bulk-read", "bulk-read FILE", &run};

}  // namespace PELANTRO_UNIT
}  // namespace
