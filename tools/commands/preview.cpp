// pelantro-dev preview (WB | SCHOOL.json | --json FILE | --sample NAME) --kind K --key ID [--paper P]
//                      [--lang L] [--no-color] [--scale S | --width PX] [--letterhead] -o OUT.png
// Draws the page of one sheet (or its letterhead preview) as the screen shows it and writes it as
// an RGB PNG; prints {width, height, scale}. --width picks the scale that fits the page into that
// many pixels; the default scale is 1 (one pixel per point).
#include <cstdlib>

#include "core/base/atomic_file.hpp"
#include "core/base/image.hpp"
#include "core/exporter/preview.hpp"
#include "tools/dev.hpp"
#include "tools/sheet_input.hpp"

namespace {
namespace PELANTRO_UNIT {

namespace pdf = core::exporter::pdf_export;
namespace pv = core::exporter::preview;

double number(const std::string& text, const char* what, double most) {
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  if (end == text.c_str() || *end != '\0' || !(v > 0) || v > most)
    throw dev::UsageError(std::string(what) + " takes a positive number up to " + std::to_string(static_cast<int>(most)));
  return v;
}

int run(const dev::Args& all) {
  const auto [args, out_path] = dev::take_output(all);
  const dev::Options opts(args, {"letterhead", "no-color"});
  if (!opts.get("kind") || !opts.get("key")) throw dev::UsageError("preview needs --kind and --key");
  const auto input = dev::sheet_input(opts);
  const auto sheets = dev::selected_sheets(opts, input);

  pdf::PdfOptions o;
  o.paper = opts.get("paper").value_or(std::string(pdf::LETTER));
  o.language = opts.get("lang").value_or("en");
  o.color = !opts.flag("no-color");
  o.content = core::exporter::sheets::PrintContent::from_options(input.data.meta.print_options);
  double scale = 1.0;
  if (const auto s = opts.get("scale")) scale = number(*s, "--scale", 20);
  if (const auto w = opts.get("width")) scale = pv::scale_to_fit(o, static_cast<int>(number(*w, "--width", 20000)));
  const auto picture = opts.flag("letterhead") ? pv::render_letterhead(*sheets.front(), o, scale)
                                               : pv::render_page(*sheets.front(), o, scale);
  core::write_file_atomic(out_path, core::image::encode_png(picture, false));
  dev::print_json({{"width", picture.width}, {"height", picture.height}, {"scale", scale}});
  return 0;
}

dev::Registrar reg{"preview",
                   "preview (WB | SCHOOL.json | --json FILE | --sample NAME) --kind K --key ID [--paper P] [--lang L] "
                   "[--no-color] [--scale S | --width PX] [--letterhead] -o OUT.png",
                   &run};

}  // namespace PELANTRO_UNIT
}  // namespace
