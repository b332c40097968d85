#pragma once
// The program's own pictures, drawn with cairo: the line icons and the guide mascot's poses.
#include <string>
#include <string_view>
#include <vector>

#include "core/base/image.hpp"

namespace art {

// Names of the icons, in drawing order.
std::vector<std::string> icon_names();
// The icon as a white mask on transparency, `size` pixels square.
core::image::Rgba draw_icon(std::string_view name, int size);

// The mascot in a pose word ("saludando", ...), on a transparent canvas with margins.
core::image::Rgba draw_mascot(std::string_view pose);

}  // namespace art
