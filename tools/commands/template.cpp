// pelantro-dev template: writes the template workbook (a new project workbook with example rows).
#include "core/workbook/template.hpp"
#include "tools/dev.hpp"

namespace {
namespace PELANTRO_UNIT {

// Requires exactly one positional argument, lets write_template() produce the workbook from the
// collected options, then prints the path and language.
int run(const dev::Args& args) {
  dev::Options opts(args);
  if (opts.positional().size() != 1) throw dev::UsageError("template takes one output file");
  core::workbook_template::TemplateOptions options;
  // Without --year the field keeps the default of TemplateOptions; the fallback 0 is never used,
  // since the option is known to be present.
  if (opts.get("year")) options.year = opts.get_int("year", 0);
  if (const auto open = opts.get("open-project")) options.open_project = *open;
  const std::string language = opts.get("lang").value_or("en");
  // The path printed below is the one returned here, not the argument as typed.
  const auto path = core::workbook_template::write_template(opts.arg(0, "output file"), language, options);
  nlohmann::ordered_json out;
  out["path"] = path.string();
  out["language"] = language;
  dev::print_json(out);
  return 0;
}

dev::Registrar reg{"template", "template OUT [--lang L] [--year Y] [--open-project WB]", &run};

}  // namespace PELANTRO_UNIT
}  // namespace
