// pelantro-dev text-width TEXT [--font regular|bold] [--size S]: the width in points of a text in
// one of the page fonts, as the PDF pages measure and draw it.
#include "core/exporter/pdf_export.hpp"
#include "tools/dev.hpp"

namespace {
namespace PELANTRO_UNIT {

namespace pdf = core::exporter::pdf_export;

int run(const dev::Args& args) {
  const dev::Options opts(args);
  const std::string& text = opts.arg(0, "TEXT");
  const std::string font = opts.get("font").value_or("regular");
  if (font != "regular" && font != "bold") throw dev::UsageError("--font takes regular or bold");
  double size = 9.0;
  if (const auto s = opts.get("size")) {
    try {
      size = std::stod(*s);
    } catch (const std::exception&) {
      throw dev::UsageError("--size takes a number of points");
    }
  }
  pdf::register_fonts();
  dev::print_json({{"width", pdf::text_width(text, font == "bold" ? pdf::FONT_BOLD : pdf::FONT, size)}});
  return 0;
}

dev::Registrar reg{"text-width", "text-width TEXT [--font regular|bold] [--size S]", &run};

}  // namespace PELANTRO_UNIT
}  // namespace
