#include "ui/views/dashboard/kpi_card_logic.hpp"

namespace ui::views::kpi_card {

const std::string& choose_caption(const std::string& whole, const std::string& short_form, int width,
                                  const std::function<int(const std::string&)>& measure) {
  if (!short_form.empty() && width > 1 && measure(whole) > width) return short_form;
  return whole;
}

}  // namespace ui::views::kpi_card
