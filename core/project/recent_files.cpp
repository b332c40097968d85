#include "core/project/recent_files.hpp"

#include <string>
#include <system_error>

#include "core/base/logging.hpp"
#include "core/project/app_config.hpp"

namespace core::recent_files {

namespace fs = std::filesystem;

namespace {

constexpr const char* KEY = "recent_files";

// The absolute form with ".", ".." and symbolic links resolved as far as the path exists. A path
// that cannot be examined keeps its absolute, lexically normal form.
std::string resolved(const fs::path& path) {
  std::error_code ec;
  fs::path absolute = fs::absolute(path, ec);
  if (ec) absolute = path;
  fs::path canonical = fs::weakly_canonical(absolute, ec);
  if (ec) canonical = absolute.lexically_normal();
  return canonical.string();
}

// Whether both texts denote the same file (letter case counts on this platform).
bool same(const fs::path& first, const fs::path& second) { return resolved(first) == resolved(second); }

std::vector<std::string> stored() {
  std::vector<std::string> out;
  // The settings store hands out only a list of texts, else its default, the empty list.
  for (const auto& item : app_config::get(KEY)) out.push_back(item.get<std::string>());
  return out;
}

void save(const std::vector<std::string>& entries) {
  try {
    app_config::Value list = app_config::Value::array();
    for (const auto& entry : entries) list.push_back(entry);
    app_config::update(app_config::Value{{KEY, list}});
  } catch (const std::system_error& e) {
    logging::get("core.recent_files")->warn("Could not update the recent-workbook list: {}", e.what());
  }
}

std::vector<std::string> without(const std::vector<std::string>& entries, const fs::path& path) {
  std::vector<std::string> out;
  for (const auto& entry : entries)
    if (!same(entry, path)) out.push_back(entry);
  return out;
}

}  // namespace

std::vector<fs::path> recent() {
  std::vector<fs::path> out;
  for (const auto& entry : stored()) {
    std::error_code ec;
    if (fs::is_regular_file(entry, ec)) out.emplace_back(entry);
  }
  return out;
}

void add(const fs::path& path) {
  const std::string entry = resolved(path);
  std::vector<std::string> list{entry};
  for (auto& other : without(stored(), entry)) {
    if (list.size() >= MAX_RECENT) break;
    list.push_back(std::move(other));
  }
  save(list);
}

void remove(const fs::path& path) { save(without(stored(), path)); }

void clear() { save({}); }

}  // namespace core::recent_files
