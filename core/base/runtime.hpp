#pragma once
// Whether the program runs as the delivered build, and the development-only environment overrides.
#include <optional>
#include <string>
#include <string_view>

namespace core::runtime {

// True in the delivered build (configured with PELANTRO_PACKAGED=ON), false in a development build.
bool is_packaged();

// The value of the environment variable `name` when it is set and not empty, in a development
// build only; the delivered build always answers nothing.
std::optional<std::string> development_override(std::string_view name);

namespace detail {
// development_override for a given build kind (both kinds are testable from one build).
std::optional<std::string> development_override(bool packaged, std::string_view name);
}  // namespace detail

}  // namespace core::runtime
