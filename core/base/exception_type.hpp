#pragma once
// The type of the exception being handled, as log lines and unexpected-error reports name it.
#include <string>

namespace core {

// The demangled name of the type of the exception being handled ("std::runtime_error"), its
// mangled name when it cannot be demangled, and "unknown exception" outside a handler.
std::string current_exception_type();

}  // namespace core
