/*
 * Asks the C++ ABI for the handled exception's type and demangles its name.
 */
#include "core/base/exception_type.hpp"

#include <cxxabi.h>

#include <cstdlib>
#include <typeinfo>

namespace core {

std::string current_exception_type() {
  const std::type_info* type = abi::__cxa_current_exception_type();
  if (!type) return "unknown exception";
  int status = 0;
  char* name = abi::__cxa_demangle(type->name(), nullptr, nullptr, &status);
  std::string out = status == 0 && name ? name : type->name();
  // The demangler allocates with malloc; free accepts the null of a failure.
  std::free(name);
  return out;
}

}  // namespace core
