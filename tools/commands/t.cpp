// pelantro-dev t KEY [--lang L] [name=value ...]: the text of a catalogue key as the program
// renders it. Values that read as integers or numbers are passed as such, others as text. Prints
// the text itself, not JSON.
#include <iostream>

#include "core/base/text.hpp"
#include "core/i18n/i18n.hpp"
#include "tools/dev.hpp"

namespace {
namespace PELANTRO_UNIT {

core::ParamValue value_of(const std::string& text) {
  if (const auto n = core::text::parse_int(text); n && text.find_first_not_of("+-0123456789") == std::string::npos)
    return *n;
  try {
    std::size_t used = 0;
    const double d = std::stod(text, &used);
    if (used == text.size()) return d;
  } catch (const std::exception&) {
  }
  return text;
}

int run(const dev::Args& args) {
  const dev::Options opts(args);
  const std::string& key = opts.arg(0, "KEY");
  core::Params params;
  for (std::size_t i = 1; i < opts.positional().size(); ++i) {
    const std::string& item = opts.positional()[i];
    const auto eq = item.find('=');
    if (eq == std::string::npos || eq == 0) throw dev::UsageError("parameters are written name=value: " + item);
    params.set(item.substr(0, eq), value_of(item.substr(eq + 1)));
  }
  if (const auto lang = opts.get("lang")) core::i18n::set_language(*lang);
  std::cout << core::i18n::t(key, params) << "\n";
  return 0;
}

dev::Registrar reg{"t", "t KEY [--lang L] [name=value ...]", &run};

}  // namespace PELANTRO_UNIT
}  // namespace
