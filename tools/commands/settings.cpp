// pelantro-dev settings: read and write the per-user settings file.
//   settings get [KEY]      the value of KEY, or every setting, as the program would read it
//   settings update JSON    stores the members of the JSON object, then prints them as read back
#include "core/project/app_config.hpp"
#include "tools/dev.hpp"

namespace {
namespace PELANTRO_UNIT {

int run(const dev::Args& args) {
  const dev::Options opts(args);
  const std::string& action = opts.arg(0, "get|update");
  if (action == "get") {
    if (opts.positional().size() > 2) throw dev::UsageError("settings get takes at most one key");
    if (opts.positional().size() == 2) {
      dev::print_json(core::app_config::get(opts.positional()[1]));
    } else {
      std::vector<std::string> keys;
      for (auto it = core::app_config::defaults().begin(); it != core::app_config::defaults().end(); ++it)
        keys.push_back(it.key());
      dev::print_json(core::app_config::get_many(keys));
    }
    return 0;
  }
  if (action == "update") {
    if (opts.positional().size() != 2) throw dev::UsageError("settings update takes one JSON object");
    const auto values = nlohmann::ordered_json::parse(opts.positional()[1], nullptr, false);
    if (!values.is_object()) throw dev::UsageError("settings update needs a JSON object");
    core::app_config::update(values);
    std::vector<std::string> keys;
    for (auto it = values.begin(); it != values.end(); ++it) keys.push_back(it.key());
    dev::print_json(core::app_config::get_many(keys));
    return 0;
  }
  throw dev::UsageError("unknown settings action: " + action);
}

dev::Registrar reg{"settings", "settings get [KEY] | settings update JSON", &run};

}  // namespace PELANTRO_UNIT
}  // namespace
