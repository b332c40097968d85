/*
 * Rebuilds the stored list on each add: the new entry first, then the old texts that differ from
 * it, until MAX_RECENT is reached.
 */
#include "core/recent_files.hpp"

#include <string>
#include <system_error>
#include <vector>

#include "core/app_config.hpp"
#include "core/logging.hpp"

namespace core::recent_files {

namespace fs = std::filesystem;

void add(const fs::path& path) {
  try {
    const std::string entry = fs::weakly_canonical(fs::absolute(path)).string();
    const app_config::Value stored = app_config::get("recent_files");
    app_config::Value list = app_config::Value::array();
    list.push_back(entry);
    for (const auto& item : stored) {
      if (list.size() >= MAX_RECENT) break;
      // Compared as plain text with the canonical form; an item that is no string is dropped here.
      if (item.is_string() && item.get<std::string>() != entry) list.push_back(item);
    }
    app_config::update(app_config::Value{{"recent_files", list}});
  } catch (const std::system_error& e) {
    logging::get("core.recent_files")->warn("Could not update the recent-workbook list: {}", e.what());
  }
}

}  // namespace core::recent_files
