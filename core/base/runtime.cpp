/*
 * Reads the environment only in a development build, the build kind being fixed at compile time.
 */
#include "core/base/runtime.hpp"

#include <cstdlib>

namespace core::runtime {

bool is_packaged() {
#ifdef PELANTRO_PACKAGED
  return true;
#else
  return false;
#endif
}

std::optional<std::string> development_override(std::string_view name) {
  return detail::development_override(is_packaged(), name);
}

std::optional<std::string> detail::development_override(bool packaged, std::string_view name) {
  if (packaged) return std::nullopt;
  // getenv needs a null-terminated string, which a string_view does not promise, hence the copy.
  const char* value = std::getenv(std::string(name).c_str());
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

}  // namespace core::runtime
