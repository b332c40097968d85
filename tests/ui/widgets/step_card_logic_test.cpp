// The step card's look in every case of its table, with the shipped palette.
#include <gtest/gtest.h>

#include "ui/look/palette.hpp"
#include "ui/widgets/step_card_logic.hpp"

namespace step_card_logic_test {

namespace sc = ui::widgets::step_card;
using ui::palette::TOKENS;

// Runs the step card's look function over chosen combinations of state, enabled, hover and
// running, and compares the whole result with one expected row. PRIMARY and SUCCESS are filled
// with their own colour, while the other states sit on the plain surface and carry their colour in
// the second value and the icon. Disabling and running override parts of that, and the rows with
// two flags set show which one wins.
TEST(StepCardLook, FollowsStateEnabledHoverAndRunning) {
  // The lit shades match a step of 12% towards white: the red part of #1E88E5 is 30, and 30 + 0.12
  // × 225 = 57, which is 39 in hex.
  const std::string lit_primary = "#3996e8", dim_primary = "#133c5f", lit_success = "#3dcc71",
                    dim_success = "#15532c", hover = "#1c3650", black = "#000000";
  // Stops here if the palette's hover colour differs, since the hovered ERROR row is compared with
  // this literal.
  ASSERT_EQ(TOKENS.hover(), hover);
  struct Case {
    std::string_view state;
    bool enabled, hover, running;
    sc::Look expected;
  };
  const std::string& alt = TOKENS.surface_alt;
  // Hover changes the first value only on an enabled card: SUCCESS disabled and hovered stays
  // dim_success. Running takes away the hand cursor and puts TOKENS.primary second, even for a
  // disabled ERROR, which keeps its own icon but in the muted colour.
  const Case cases[] = {
      {sc::PRIMARY, true, false, false, {TOKENS.primary, lit_primary, black, "file-spreadsheet", black, true, "hand2", "normal"}},
      {sc::PRIMARY, true, true, false, {lit_primary, lit_primary, black, "file-spreadsheet", black, true, "hand2", "normal"}},
      {sc::PRIMARY, false, false, false, {dim_primary, dim_primary, TOKENS.text_muted, "file-spreadsheet", TOKENS.text_muted, true, "", "disabled"}},
      {sc::SUCCESS, true, false, false, {TOKENS.success, lit_success, black, "play", black, true, "hand2", "normal"}},
      {sc::SUCCESS, false, true, false, {dim_success, dim_success, TOKENS.text_muted, "play", TOKENS.text_muted, true, "", "disabled"}},
      {sc::SUCCESS, true, false, true, {alt, TOKENS.primary, TOKENS.text, "play", TOKENS.text, false, "", "normal"}},
      {sc::DONE, true, false, false, {alt, TOKENS.success, TOKENS.text, "check-circle", TOKENS.success, true, "hand2", "normal"}},
      {sc::PROBLEM, true, false, false, {alt, TOKENS.warning, TOKENS.text, "alert-triangle", TOKENS.warning, true, "hand2", "normal"}},
      {sc::ERROR, true, true, false, {hover, TOKENS.danger, TOKENS.text, "x-circle", TOKENS.danger, true, "hand2", "normal"}},
      {sc::PENDING, true, false, false, {alt, TOKENS.border, TOKENS.text, "minus", TOKENS.text, true, "hand2", "normal"}},
      {sc::PROBLEM, false, true, false, {alt, TOKENS.border, TOKENS.text_muted, "alert-triangle", TOKENS.text_muted, true, "", "disabled"}},
      {sc::ERROR, false, false, true, {alt, TOKENS.primary, TOKENS.text, "x-circle", TOKENS.text_muted, false, "", "disabled"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sc::look(c.state, c.enabled, c.hover, c.running), c.expected) << c.state << " enabled " << c.enabled << " hover " << c.hover << " running "
                               << c.running;
  }
  EXPECT_TRUE(sc::filled(sc::PRIMARY) && sc::filled(sc::SUCCESS) && !sc::filled(sc::DONE));
}

}  // namespace step_card_logic_test
