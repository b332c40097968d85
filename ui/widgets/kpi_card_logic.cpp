#include "ui/widgets/kpi_card_logic.hpp"

#include <cmath>

namespace ui::widgets::kpi_card {

const std::string& choose_caption(const std::string& whole, const std::string& short_form, int width,
                                  const std::function<int(const std::string&)>& measure) {
  if (!short_form.empty() && width > 1 && measure(whole) > width) return short_form;
  return whole;
}

double clamp_fraction(double fraction) {
  // Written so that NaN fails the first test and comes out full.
  double v = fraction < 1.0 ? fraction : 1.0;
  return 0.0 < v ? v : 0.0;
}

int bar_width(int width, double fraction) {
  return static_cast<int>(std::nearbyint(static_cast<double>(width) * clamp_fraction(fraction)));
}

}  // namespace ui::widgets::kpi_card
