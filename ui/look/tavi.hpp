#pragma once
// The guide mascot's pictures: one PNG per pose in assets/tavi, cut to the figure (or its upper
// part), scaled to a height and cached as Tk photos for the process until reset_cache().
#include <array>
#include <optional>
#include <string_view>

#include "core/base/image.hpp"
#include "ui/look/tavi_logic.hpp"
#include "ui/tk/tk.hpp"

namespace ui::tavi {

// The share of the figure's height, from the top, that shows only its upper part.
inline constexpr double TOP = 0.6;

// The pose at `height` design pixels, keeping the top `share` of the figure; nothing when the
// picture is missing, unreadable or fully transparent (or the pose is not one of POSES).
// `same_frame`: every pose cut to one box (as wide as all their opaque boxes together, as high as
// the part they share), so that the figure keeps its place, size and cut whatever the pose and the
// pictures are all as wide (a pose of a picture of another size is cut to its own box).
std::optional<tk::Photo> image(std::string_view pose, double height, double share = 1.0, bool same_frame = false);

// The picture at `height` final pixels, before it becomes a photo.
std::optional<core::image::Rgba> picture(std::string_view pose, int height, double share, bool same_frame = false);

// Cuts a picture to its opaque box, keeps the top `share` of it (at least one row) and scales it to
// exactly `height` pixels, keeping the aspect ratio; nothing when it is fully transparent.
std::optional<core::image::Rgba> fit(const core::image::Rgba& picture, int height, double share);
// The same with the picture cut to `box` (kept inside the picture) rather than its opaque box.
std::optional<core::image::Rgba> fit_box(const core::image::Rgba& picture, const core::image::Box& box, int height,
                                         double share);

void reset_cache();

}  // namespace ui::tavi
