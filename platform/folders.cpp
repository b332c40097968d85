#include "platform/folders.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace platform {

namespace {
std::optional<std::string> env(const char* name) {
  const char* v = std::getenv(name);
  if (v && *v) return std::string(v);
  return std::nullopt;
}
}  // namespace

std::filesystem::path home_dir() {
  if (auto h = env("HOME")) return *h;
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
  return std::filesystem::current_path();
}

std::filesystem::path app_data_dir() {
  if (auto v = env("APPDATA")) return *v;
  if (auto v = env("XDG_DATA_HOME")) return *v;
  return home_dir() / ".local" / "share";
}

}  // namespace platform
