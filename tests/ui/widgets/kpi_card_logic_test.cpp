// The figure card's caption choice and bar fill.
#include <gtest/gtest.h>

#include <limits>

#include "ui/widgets/kpi_card_logic.hpp"

namespace {

namespace kc = ui::widgets::kpi_card;

// Runs two pure helpers over small tables, one picking the caption and one turning a fraction into
// pixels. The measuring function is passed in, so no display is needed.
TEST(KpiCardLogic, ShortCaptionOnlyWhenGivenLaidOutAndTooWide) {
  const auto measure = [](const std::string& text) { return static_cast<int>(text.size()) * 10; };  // 10 px a letter
  const std::string whole = "twelve chars", brief = "12";  // 120 px
  struct Case {
    std::string short_form;
    int width;
    const std::string* expected;
  };
  // At 120 px the whole caption just fits; at 119 it does not. Widths 0 and 1 count as not yet
  // laid out, and an empty short form is never chosen.
  const Case cases[] = {{brief, 120, &whole}, {brief, 119, &brief}, {"", 50, &whole}, {brief, 1, &whole},
                        {brief, 0, &whole}};
  for (const auto& c : cases)
    EXPECT_EQ(kc::choose_caption(whole, c.short_form, c.width, measure), *c.expected) << c.width;
}

TEST(KpiCardLogic, FractionClampedAndBarRoundedHalfToEven) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(kc::clamp_fraction(nan), 1.0);
  EXPECT_EQ(kc::clamp_fraction(1.5), 1.0);
  EXPECT_EQ(kc::clamp_fraction(-0.2), 0.0);
  EXPECT_EQ(kc::clamp_fraction(0.25), 0.25);
  struct Case {
    int width;
    double fraction;
    int expected;
  };
  // 2.5 goes down to 2 and 3.5 up to 4; NaN fills the bar.
  for (const Case c : {Case{5, 0.5, 2}, Case{7, 0.5, 4}, Case{100, nan, 100}, Case{100, -1, 0}, Case{3, 1.0 / 3, 1}})
    EXPECT_EQ(kc::bar_width(c.width, c.fraction), c.expected) << c.width << " × " << c.fraction;
}

}  // namespace
