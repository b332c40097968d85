#include "ui/look/tavi.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <tuple>

#include "core/base/logging.hpp"
#include "core/i18n/app_paths.hpp"
#include "ui/look/theme.hpp"

namespace ui::tavi {

namespace {

std::map<std::tuple<std::string, int, double>, std::optional<tk::Photo>>& cache() {
  static std::map<std::tuple<std::string, int, double>, std::optional<tk::Photo>> photos;
  return photos;
}

}  // namespace

std::optional<core::image::Rgba> picture(std::string_view pose, int height, double share) {
  // Only the known pose words become part of a path.
  if (std::find(POSES.begin(), POSES.end(), pose) == POSES.end()) return std::nullopt;
  const std::filesystem::path path =
      core::app_paths::resource_path("assets/tavi/tavi_" + std::string(pose) + ".png");
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
  core::image::Rgba img;
  try {
    img = core::image::read(path);
  } catch (const core::image::ImageError& e) {
    core::logging::get("ui.tavi")->error("Could not read {}: {}", path.string(), e.what());
    return std::nullopt;
  }
  return fit(img, height, share);
}

std::optional<core::image::Rgba> fit(const core::image::Rgba& img, int height, double share) {
  auto box = core::image::alpha_bbox(img);
  if (!box) return std::nullopt;
  const int kept = std::max(1, static_cast<int>(std::nearbyint((box->bottom - box->top) * share)));
  core::image::Box cut{box->left, box->top, box->right, std::min(box->top + kept, img.height)};
  core::image::Rgba cropped = core::image::crop(img, cut);
  const int width =
      std::max(1, static_cast<int>(std::nearbyint(static_cast<double>(cropped.width) * height / cropped.height)));
  return core::image::resize_lanczos(cropped, width, height);
}

std::optional<tk::Photo> image(std::string_view pose, double height, double share) {
  const int h = theme::px(height);
  auto k = std::make_tuple(std::string(pose), h, share);
  auto it = cache().find(k);
  if (it != cache().end()) return it->second;
  std::optional<tk::Photo> photo;
  if (auto pic = picture(pose, h, share)) {
    tk::Interp* in = tk::Interp::instance();
    if (!in) throw tk::Error("no Tk interpreter for the image");
    photo = tk::Photo::from_rgba(*in, *pic);
  }
  cache().emplace(k, photo);
  return photo;
}

void reset_cache() { cache().clear(); }

}  // namespace ui::tavi
