// The chip button on a real display: parts, hover over any part, clicks and the border.
#include <gtest/gtest.h>

#include "tests/ui/kit_fixture.hpp"
#include "ui/look/icons.hpp"
#include "ui/widgets/chip_button.hpp"

namespace chip_button_test {

using gui_test::KitTest;
namespace tk = ui::tk;
using ui::theme::TOKENS;
using ui::widgets::ChipButton;

TEST_F(KitTest, ChipButtonActsAsOneButtonOverAllItsParts) {
  int clicks = 0;
  auto chip = tk::make<ChipButton>(top, [&] { ++clicks; });
  tk::Widget icon = chip->add_icon("file", TOKENS.primary);
  tk::Widget text = chip->add_text("Timetable.pelantro.xlsx");
  EXPECT_EQ(chip->parts(), (std::vector<tk::Widget>{icon, text}));
  chip->widget().place({.x = 50, .y = 50});
  in().update();
  EXPECT_EQ(chip->widget().cget_str("-bg"), TOKENS.surface);
  EXPECT_EQ(chip->widget().cget("-highlightthickness").to_int(), 1);
  EXPECT_EQ(chip->widget().cget_str("-highlightbackground"), TOKENS.border);
  EXPECT_EQ(icon.cget_str("-image"), ui::icons::icon("file", 18, TOKENS.primary).name());
  EXPECT_EQ(text.x() - (icon.x() + icon.width()), 6);  // px(6) between parts, none before the first
  EXPECT_EQ(icon.x(), 1 + 10);                          // the border, then px(10)

  for (const tk::Widget& w : {icon, text, chip->widget()}) w.event_generate("<Button-1>", {.x = 1, .y = 1});
  EXPECT_EQ(clicks, 3);

  auto colours = [&] {
    std::vector<std::string> out{chip->widget().cget_str("-bg")};
    for (const auto& p : chip->parts()) out.push_back(p.cget_str("-bg"));
    return out;
  };
  const std::vector<std::string> lit(3, TOKENS.hover()), resting(3, TOKENS.surface);
  gui_test::warp_to(icon, 2, 2);
  icon.event_generate("<Enter>");
  EXPECT_EQ(colours(), lit);
  // From the icon onto the text: still lit.
  gui_test::warp_to(text, 2, 2);
  icon.event_generate("<Leave>");
  text.event_generate("<Enter>");
  EXPECT_EQ(colours(), lit);
  // Out of the chip: resting again, and the border as it was set.
  chip->set_border(TOKENS.warning);
  gui_test::warp_to(top, 2, 2);
  text.event_generate("<Leave>");
  EXPECT_EQ(colours(), resting);
  EXPECT_EQ(chip->widget().cget_str("-highlightbackground"), TOKENS.warning);
  // With the focus the border shows the text colour, whatever the border set.
  EXPECT_EQ(chip->widget().cget_str("-highlightcolor"), TOKENS.text);

  // Without a command clicks do nothing; empty colours fall back to the tokens.
  auto bare = tk::make<ChipButton>(top, nullptr, ChipButton::Options{.bg = "", .border_color = ""});
  EXPECT_EQ(bare->widget().cget_str("-bg"), TOKENS.surface);
  EXPECT_EQ(bare->widget().cget_str("-highlightbackground"), TOKENS.border);
  bare->widget().place({.x = 0, .y = 0});
  in().update();
  EXPECT_NO_THROW(bare->widget().event_generate("<Button-1>"));
}

}  // namespace chip_button_test
