#pragma once
// The figure card's arithmetic without the display: which form of the caption fits, and how far
// its bar is filled.
#include <functional>
#include <string>

namespace ui::widgets::kpi_card {

// The short caption when one is given, the text column has been laid out (width above 1) and the
// whole caption, measured in the "small" font, is wider than the column; else the whole caption.
const std::string& choose_caption(const std::string& whole, const std::string& short_form, int width,
                                  const std::function<int(const std::string&)>& measure);

// The fraction within 0.0 .. 1.0; NaN counts as full.
double clamp_fraction(double fraction);

// The filled width of a bar `width` pixels long: round half to even of width × fraction.
int bar_width(int width, double fraction);

}  // namespace ui::widgets::kpi_card
