// The figure card's caption choice.
#include <gtest/gtest.h>

#include "ui/views/dashboard/kpi_card_logic.hpp"

namespace kpi_card_logic_test {

namespace kc = ui::views::kpi_card;

const auto MEASURE = [](const std::string& text) { return static_cast<int>(text.size()) * 10; };  // 10 px a letter

TEST(KpiCardLogic, ShortCaptionOnlyWhenGivenLaidOutAndTooWide) {
  const std::string whole = "twelve chars", brief = "12";  // 120 px
  struct Case {
    std::string short_form;
    int width;
    const std::string* expected;
  };
  const Case cases[] = {{brief, 120, &whole}, {brief, 119, &brief}, {"", 50, &whole}, {brief, 1, &whole},
                        {brief, 0, &whole}};
  for (const auto& c : cases)
    EXPECT_EQ(kc::choose_caption(whole, c.short_form, c.width, MEASURE), *c.expected) << c.width;
}

// A short form too wide for one line goes on more lines, broken only between its parts: every
// part (a level's count) stays whole, the last one too.
TEST(KpiCardLogic, AShortCaptionTooWideBreaksBetweenItsPartsOnly) {
  const std::string whole = "Pre-primary: 8 | Primary: 24 | Lower sec.: 12 | Upper sec.: 16";
  const std::string brief = "P: 8 | Pri: 24 | L: 12 | U: 16";  // 300 px, parts of 40 to 70 px
  struct Case {
    int width;
    std::string separator;
    std::string expected;
  };
  const Case cases[] = {
      {300, " | ", brief},                                  // fits on one line
      {299, " | ", "P: 8 | Pri: 24 | L: 12\nU: 16"},        // the last level on a line of its own
      {160, " | ", "P: 8 | Pri: 24\nL: 12 | U: 16"},
      {70, " | ", "P: 8\nPri: 24\nL: 12\nU: 16"},
      {20, " | ", "P: 8\nPri: 24\nL: 12\nU: 16"},          // a part wider than a line still comes whole
      {200, "", brief},                                     // nowhere to break: one line, cut by the label
      {200, " / ", brief},                                  // a separator it does not hold
  };
  for (const auto& c : cases)
    EXPECT_EQ(kc::choose_caption(whole, brief, c.width, MEASURE, c.separator), c.expected) << c.width;
}

}  // namespace kpi_card_logic_test
