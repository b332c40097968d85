/*
 * Turns a pose word and a height into a cropped, scaled picture and keeps the resulting photo.
 * image() converts the height to screen pixels and asks the cache; on a miss picture() reads the
 * file and chooses the pose's own box or the shared one, and fit_box() cuts and resizes. A photo
 * can be made only while a Tk interpreter exists.
 */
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

// An empty value records a picture that could not be made, so its file is not tried again until
// reset_cache().
std::map<std::tuple<std::string, int, double>, std::optional<tk::Photo>>& cache() {
  static std::map<std::tuple<std::string, int, double>, std::optional<tk::Photo>> photos;
  return photos;
}

}  // namespace

namespace {

std::optional<core::image::Rgba> read_pose(std::string_view pose) {
  // Only the known pose words become part of a path.
  if (std::find(POSES.begin(), POSES.end(), pose) == POSES.end()) return std::nullopt;
  const std::filesystem::path path =
      core::app_paths::resource_path("assets/tavi/tavi_" + std::string(pose) + ".png");
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
  try {
    return core::image::read(path);
  } catch (const core::image::ImageError& e) {
    core::logging::get("ui.tavi")->error("Could not read {}: {}", path.string(), e.what());
    return std::nullopt;
  }
}

// The box every pose is cut to, with the size of the pictures it holds for: as wide as all their
// opaque boxes together, so that nothing beside the figure is lost, and as high as the part they
// share, the figure itself (a pose's bubble or clock above or below it is cut).
struct SharedBox {
  core::image::Box box;
  int width = 0, height = 0;
};
// Worked out once, at the first same-frame request, by reading every pose; reset_cache() does not
// renew it. The first usable picture sets the size, and pictures of another size are left out.
const std::optional<SharedBox>& shared_box() {
  static const std::optional<SharedBox> shared = [] {
    std::optional<SharedBox> out;
    for (std::string_view pose : POSES) {
      const auto img = read_pose(pose);
      if (!img) continue;
      const auto box = core::image::alpha_bbox(*img);
      if (!box) continue;
      if (!out) {
        out = SharedBox{*box, img->width, img->height};
      } else if (img->width == out->width && img->height == out->height) {
        // Sides spread outwards while top and bottom close in: boxes (10, 40, 90, 200) and (20,
        // 60, 110, 190), as left, top, right, bottom, give (10, 60, 110, 190). Poses with no row
        // in common leave an empty box, for which fit_box() returns nothing.
        out->box = {std::min(out->box.left, box->left), std::max(out->box.top, box->top),
                    std::max(out->box.right, box->right), std::min(out->box.bottom, box->bottom)};
      }
    }
    return out;
  }();
  return shared;
}

}  // namespace

std::optional<core::image::Rgba> picture(std::string_view pose, int height, double share, bool same_frame) {
  const auto img = read_pose(pose);
  if (!img) return std::nullopt;
  if (same_frame) {
    const auto& shared = shared_box();
    // A fully transparent picture must not take the shared box, which would yield an invisible
    // image; it goes on to fit(), which returns nothing.
    if (shared && shared->width == img->width && shared->height == img->height && core::image::alpha_bbox(*img))
      return fit_box(*img, shared->box, height, share);
  }
  return fit(*img, height, share);
}

std::optional<core::image::Rgba> fit(const core::image::Rgba& img, int height, double share) {
  const auto box = core::image::alpha_bbox(img);
  if (!box) return std::nullopt;
  return fit_box(img, *box, height, share);
}

std::optional<core::image::Rgba> fit_box(const core::image::Rgba& img, const core::image::Box& box, int height,
                                         double share) {
  const core::image::Box inside{std::clamp(box.left, 0, img.width), std::clamp(box.top, 0, img.height),
                                std::clamp(box.right, 0, img.width), std::clamp(box.bottom, 0, img.height)};
  if (inside.width() <= 0 || inside.height() <= 0) return std::nullopt;
  // A box 200 rows high with a share of 0.6 keeps 120 rows. A share above 1 reaches below the box,
  // but no further than the picture's last row.
  const int kept = std::max(1, static_cast<int>(std::nearbyint(inside.height() * share)));
  core::image::Box cut{inside.left, inside.top, inside.right, std::min(inside.top + kept, img.height)};
  core::image::Rgba cropped = core::image::crop(img, cut);
  // A cut of 150 × 120 scaled to height 60 becomes 75 wide; a very narrow one still gets one
  // column.
  const int width =
      std::max(1, static_cast<int>(std::nearbyint(static_cast<double>(cropped.width) * height / cropped.height)));
  return core::image::resize_lanczos(cropped, width, height);
}

std::optional<tk::Photo> image(std::string_view pose, double height, double share, bool same_frame) {
  const int h = theme::px(height);
  // The key holds screen pixels, so a changed display scale finds no photo of the old size, and
  // the suffix keeps the two ways of cutting apart.
  auto k = std::make_tuple(std::string(pose) + (same_frame ? "|frame" : ""), h, share);
  auto it = cache().find(k);
  if (it != cache().end()) return it->second;
  std::optional<tk::Photo> photo;
  if (auto pic = picture(pose, h, share, same_frame)) {
    tk::Interp* in = tk::Interp::instance();
    if (!in) throw tk::Error("no Tk interpreter for the image");
    photo = tk::Photo::from_rgba(*in, *pic);
  }
  cache().emplace(k, photo);
  return photo;
}

void reset_cache() { cache().clear(); }

}  // namespace ui::tavi
