// pelantro-dev legal {markdown|plain} {terms|privacy} LANG: a legal document as the program renders
// it, printed as it stands (not JSON).
#include <iostream>

#include "core/i18n/legal.hpp"
#include "tools/dev.hpp"

namespace {
namespace PELANTRO_UNIT {

int run(const dev::Args& args) {
  const dev::Options opts(args);
  if (opts.positional().size() != 3) throw dev::UsageError("legal takes a form, a document and a language");
  const std::string& form = opts.positional()[0];
  const std::string& document = opts.positional()[1];
  const std::string& language = opts.positional()[2];
  if (document != core::legal::TERMS && document != core::legal::PRIVACY)
    throw dev::UsageError("unknown document: " + document);
  if (form == "markdown")
    std::cout << core::legal::markdown(document, language);
  else if (form == "plain")
    std::cout << core::legal::plain(document, language);
  else
    throw dev::UsageError("unknown form: " + form);
  return 0;
}

dev::Registrar reg{"legal", "legal {markdown|plain} {terms|privacy} LANG", &run};

}  // namespace PELANTRO_UNIT
}  // namespace
