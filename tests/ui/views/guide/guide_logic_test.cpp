/*
 * Checks the guide dialog's choices as plain values, with no window: the cards in order, what an
 * id turns into, and the looks.
 */
#include "ui/views/guide/guide_logic.hpp"

#include <gtest/gtest.h>

namespace guide_logic_test {
namespace {

namespace gd = ui::views::guide;

TEST(GuideDialogLogic, CardsChoicesAndLooks) {
  EXPECT_EQ(gd::cards(), (std::vector<gd::Card>{{"here", "guide.start.here", "guide.start.here_phrase"},
                                                {"excel", "guide.start.excel", "guide.start.excel_phrase"},
                                                {"none", "guide.start.none", "guide.start.none_phrase"}}));
  EXPECT_EQ(gd::choose("here"), "here");
  EXPECT_EQ(gd::choose("excel"), "excel");
  // Declining gives an empty optional, so a caller can tell it from a card's id.
  EXPECT_EQ(gd::choose(gd::NO_THANKS), std::nullopt);
  EXPECT_EQ(gd::option_look(true), (gd::OptionLook{"hover", "primary"}));
  EXPECT_EQ(gd::option_look(false), (gd::OptionLook{"surface", "border"}));
  EXPECT_EQ(gd::NOTE_WIDTH, 408);
}

}  // namespace
}  // namespace guide_logic_test
