#pragma once
// Errors that reach the user: a catalogue key and its named parameters.
#include <stdexcept>
#include <string>
#include <utility>

#include "core/base/params.hpp"

namespace core {

class UserError : public std::runtime_error {
 public:
  explicit UserError(std::string message_key, Params params = {})
      : std::runtime_error(message_key), message_key(std::move(message_key)), params(std::move(params)) {}

  std::string message_key;
  Params params;
};

}  // namespace core
