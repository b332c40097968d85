// Pelantro: the program's start-up entry. It takes no arguments.
#include <cstdlib>
#include <exception>
#include <string>

#include "core/app_config.hpp"
#include "core/app_info.hpp"
#include "core/language_switch.hpp"
#include "core/logging.hpp"

namespace {

void run() {
  core::logging::set_level(spdlog::level::info);
  // The interface language comes first, so that the first window is created in it.
  const auto language = core::app_config::get("language");
  core::language_switch::set_language(language.get<std::string>());
  core::logging::get("pelantro")->info("{} starting", core::app_info::PRODUCT_NAME);
}

}  // namespace

int main() {
  try {
    run();
  } catch (const std::exception& e) {
    core::logging::get("pelantro")->error("Unhandled error: {}", e.what());
    return 1;
  }
  return EXIT_SUCCESS;
}
