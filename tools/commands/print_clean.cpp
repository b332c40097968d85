// pelantro-dev print-clean [--max-age SECONDS]
// Deletes the print PDFs of the data folder's print folder that are at least that old (default 0)
// and prints {deleted, folder}.
#include <cstdlib>

#include "core/exporter/print_job.hpp"
#include "tools/dev.hpp"

namespace {
namespace PELANTRO_UNIT {

namespace pj = core::exporter::print_job;

int run(const dev::Args& args) {
  const dev::Options opts(args);
  double max_age = 0.0;
  if (const auto a = opts.get("max-age")) {
    char* end = nullptr;
    max_age = std::strtod(a->c_str(), &end);
    if (end == a->c_str() || *end != '\0' || !(max_age >= 0.0)) throw dev::UsageError("--max-age takes seconds");
  }
  const auto deleted = pj::clean(max_age);
  dev::print_json({{"deleted", deleted}, {"folder", pj::folder().string()}});
  return 0;
}

dev::Registrar reg{"print-clean", "print-clean [--max-age SECONDS]", &run};

}  // namespace PELANTRO_UNIT
}  // namespace
