#pragma once
// The figure card's caption choice without the display (its bar fills as the progress bar's does:
// ui/widgets/geometry's clamp_fraction and fill_width).
#include <functional>
#include <string>

namespace ui::views::kpi_card {

// The caption a text column `width` pixels wide shows, measured in the "small" font: the whole
// caption when it fits, the column has not been laid out (width 1 or less) or no short form is
// given; else the short form when it fits; else the short form on as many lines as it needs, broken
// only at `separator` (dropped at each break), as many of its parts a line as fit, so that no part
// (a level's count) is ever cut. Without a separator in it, the short form on one line.
std::string choose_caption(const std::string& whole, const std::string& short_form, int width,
                           const std::function<int(const std::string&)>& measure, const std::string& separator = {});

}  // namespace ui::views::kpi_card
