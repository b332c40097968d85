#pragma once
// The developer tool's command registry and small helpers shared by its subcommands.
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/base/params.hpp"

namespace dev {

using Args = std::vector<std::string>;
using CommandFn = int (*)(const Args& args);

// Wrong command-line use: printed with the command's usage, exit status 2.
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Registers a subcommand at start-up. One file under tools/commands/ per subcommand, its names in
// an unnamed namespace and, inside it, in PELANTRO_UNIT:
//   namespace {
//   namespace PELANTRO_UNIT {
//   int run(const dev::Args& args) { ... }
//   dev::Registrar reg{"hash", "hash WB", &run};
//   }  // namespace PELANTRO_UNIT
//   }  // namespace
// A build that joins files into batches names PELANTRO_UNIT anew for each file, so the commands'
// `run`, `reg` and helpers never meet; compiled one by one, each file has it to itself.
#ifndef PELANTRO_UNIT
#define PELANTRO_UNIT unit
#endif
struct Registrar {
  Registrar(std::string_view name, std::string_view usage, CommandFn run);
};

// Command-line options: positionals and "--name value" / "--flag" options, in any order.
class Options {
 public:
  // `flags` are the option names that take no value.
  Options(const Args& args, std::vector<std::string> flags = {});

  const std::vector<std::string>& positional() const { return positional_; }
  const std::string& arg(std::size_t i, std::string_view what) const;  // throws UsageError
  std::optional<std::string> get(std::string_view name) const;         // last value given
  std::vector<std::string> get_all(std::string_view name) const;       // every value, in order
  bool flag(std::string_view name) const;
  long long get_int(std::string_view name, long long fallback) const;

 private:
  std::vector<std::string> positional_;
  std::vector<std::pair<std::string, std::string>> options_;
  std::vector<std::string> flags_set_;
};

// Named parameters as a JSON object (none becomes null).
nlohmann::ordered_json params_json(const core::Params& params);

// Prints JSON on standard output: two-space indentation, UTF-8 kept raw, one final newline.
void print_json(const nlohmann::ordered_json& value);

}  // namespace dev
