#pragma once
// The figure card's caption choice without the display (its bar fills as the progress bar's does:
// ui/widgets/geometry's clamp_fraction and fill_width).
#include <functional>
#include <string>

namespace ui::views::kpi_card {

// The short caption when one is given, the text column has been laid out (width above 1) and the
// whole caption, measured in the "small" font, is wider than the column; else the whole caption.
const std::string& choose_caption(const std::string& whole, const std::string& short_form, int width,
                                  const std::function<int(const std::string&)>& measure);

}  // namespace ui::views::kpi_card
