// pelantro-dev draw-assets OUT: draws the program's icons and mascot pictures into OUT/icons and
// OUT/tavi (the shipped copies under assets/ are made with it).
#include <filesystem>

#include "core/base/image.hpp"
#include "tools/art/art.hpp"
#include "tools/dev.hpp"

namespace {
namespace PELANTRO_UNIT {

// Each icon is drawn once large (the plain file, reduced as needed) and once at each common size.
constexpr int PLAIN_SIZE = 48;
constexpr int SIZES[] = {16, 18, 20, 24};
constexpr const char* POSES[] = {"saludando", "explicando", "reloj", "excel", "pensando", "celebrando"};

int run(const dev::Args& args) {
  dev::Options options(args);
  if (options.positional().size() != 1) throw dev::UsageError("draw-assets takes one folder");
  const std::filesystem::path out = options.arg(0, "OUT");
  std::filesystem::create_directories(out / "icons");
  std::filesystem::create_directories(out / "tavi");
  nlohmann::ordered_json icons = nlohmann::ordered_json::array();
  for (const std::string& name : art::icon_names()) {
    core::image::write_png(out / "icons" / (name + ".png"), art::draw_icon(name, PLAIN_SIZE));
    for (int size : SIZES)
      core::image::write_png(out / "icons" / (name + "@" + std::to_string(size) + ".png"), art::draw_icon(name, size));
    icons.push_back(name);
  }
  nlohmann::ordered_json poses = nlohmann::ordered_json::array();
  for (const char* pose : POSES) {
    core::image::write_png(out / "tavi" / (std::string("tavi_") + pose + ".png"), art::draw_mascot(pose));
    poses.push_back(pose);
  }
  nlohmann::ordered_json result;
  result["icons"] = icons;
  result["poses"] = poses;
  dev::print_json(result);
  return 0;
}

dev::Registrar reg{"draw-assets", "draw-assets OUT", &run};

}  // namespace PELANTRO_UNIT
}  // namespace
