// pelantro-dev version: the program's identity as JSON.
#include "core/base/app_info.hpp"
#include "core/base/version.hpp"
#include "tools/dev.hpp"

namespace {
namespace PELANTRO_UNIT {

// Prints four identity strings from the app_info and version headers as one JSON object, with keys
// in the order assigned, and refuses any argument before building it.
int run(const dev::Args& args) {
  if (!args.empty()) throw dev::UsageError("version takes no arguments");
  nlohmann::ordered_json out;
  out["app_name"] = std::string(core::app_info::APP_NAME);
  out["product_name"] = std::string(core::app_info::PRODUCT_NAME);
  out["version"] = std::string(core::app_info::APP_VERSION);
  out["file_version"] = std::string(core::version::FILE_VERSION);
  dev::print_json(out);
  return 0;
}

// Registers run() under the command name when this object is constructed.
dev::Registrar reg{"version", "version", &run};

}  // namespace PELANTRO_UNIT
}  // namespace
