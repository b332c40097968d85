// The figure card's caption choice.
#include <gtest/gtest.h>

#include "ui/views/dashboard/kpi_card_logic.hpp"

namespace kpi_card_logic_test {

namespace kc = ui::views::kpi_card;

TEST(KpiCardLogic, ShortCaptionOnlyWhenGivenLaidOutAndTooWide) {
  const auto measure = [](const std::string& text) { return static_cast<int>(text.size()) * 10; };  // 10 px a letter
  const std::string whole = "twelve chars", brief = "12";  // 120 px
  struct Case {
    std::string short_form;
    int width;
    const std::string* expected;
  };
  const Case cases[] = {{brief, 120, &whole}, {brief, 119, &brief}, {"", 50, &whole}, {brief, 1, &whole},
                        {brief, 0, &whole}};
  for (const auto& c : cases)
    EXPECT_EQ(kc::choose_caption(whole, c.short_form, c.width, measure), *c.expected) << c.width;
}

}  // namespace kpi_card_logic_test
