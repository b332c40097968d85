#pragma once
// The picture of the letterhead preview: the first grade section's page, with the stored export
// paper and colour, the interface language and the project's print-content ticks, cut down to its
// top and bottom bands at the width asked for. No display is needed.
#include <optional>

#include "core/base/image.hpp"
#include "core/project/project.hpp"

namespace ui::views::letterhead {

// The picture `width` pixels wide, or nothing when the project has no data or no section.
std::optional<core::image::Rgba> picture(const core::project::Project& project, int width);

}  // namespace ui::views::letterhead
