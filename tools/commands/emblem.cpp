// pelantro-dev emblem SIZE OUT.png [--color C] | emblem --ico OUT.ico: draws the program's emblem at
// SIZE pixels into a PNG file, or writes the multi-size icon file.
#include <string>

#include "core/base/image.hpp"
#include "core/base/text.hpp"
#include "tools/dev.hpp"
#include "ui/widgets/logo_logic.hpp"

namespace {
namespace PELANTRO_UNIT {

namespace logo = ui::widgets::logo;
using nlohmann::ordered_json;

int run(const dev::Args& args) {
  const dev::Options opts(args);
  ordered_json out;
  if (const auto ico = opts.get("ico")) {
    if (!opts.positional().empty()) throw dev::UsageError("emblem --ico takes no further arguments");
    logo::write_icon_file(*ico);
    out["path"] = *ico;
    out["sizes"] = logo::ICON_SIZES;
    dev::print_json(out);
    return 0;
  }
  if (opts.positional().size() != 2) throw dev::UsageError("emblem takes a size and an output file");
  const auto size = core::text::parse_int(opts.arg(0, "SIZE")).value_or(0);
  if (size < 1 || size > 4096) throw dev::UsageError("emblem size must lie between 1 and 4096");
  const std::string color = opts.get("color").value_or("");
  core::image::write_png(opts.arg(1, "OUT.png"), logo::render(static_cast<int>(size), color));
  out["size"] = size;
  out["ray_width"] = logo::ray_width(static_cast<int>(size) * logo::SUPERSAMPLE);
  out["path"] = opts.arg(1, "OUT.png");
  dev::print_json(out);
  return 0;
}

dev::Registrar reg{"emblem", "emblem SIZE OUT.png [--color #RRGGBB] | emblem --ico OUT.ico", &run};

}  // namespace PELANTRO_UNIT
}  // namespace
