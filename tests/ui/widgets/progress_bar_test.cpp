// The progress bar on a real canvas.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/ui/kit_fixture.hpp"
#include "ui/widgets/progress_bar.hpp"

namespace progress_bar_test {

using gui_test::KitTest;
namespace tk = ui::tk;
using ui::theme::TOKENS;
using ui::widgets::ProgressBar;

TEST_F(KitTest, ProgressBarFillsItsFractionOfTheWidth) {
  auto bar = tk::make<ProgressBar>(top, 161);
  auto fill = [&] { return bar->widget().coords(bar->fill_item()); };
  EXPECT_EQ(bar->fraction(), 0.0);
  EXPECT_EQ(bar->widget().cget_str("-bg"), TOKENS.surface_alt);
  EXPECT_EQ(bar->widget().itemcget(bar->fill_item(), "-fill").str(), TOKENS.success);
  EXPECT_EQ(fill(), (std::vector<double>{0, 0, 0, 0}));  // nothing drawn before the first event

  bar->set_fraction(0.5);  // not mapped yet: the configured size applies
  EXPECT_EQ(fill(), (std::vector<double>{0, 0, 80, 8}));  // 80.5 goes to the even 80
  bar->set_fraction(1.5);
  EXPECT_EQ(bar->fraction(), 1.0);
  EXPECT_EQ(fill(), (std::vector<double>{0, 0, 161, 8}));
  bar->set_fraction(-0.2);
  EXPECT_EQ(bar->fraction(), 0.0);
  EXPECT_EQ(fill()[2], 0.0);
  bar->set_fraction(std::nan(""));
  EXPECT_EQ(bar->fraction(), 1.0);

  // Stretched by its geometry manager, the bar fills the same fraction of its new width.
  bar->set_fraction(0.5);
  bar->widget().place({.x = 0, .y = 0, .width = 163, .height = 8});
  gui_test::pump_until([&] { return bar->widget().width() == 163; });
  in().update();
  EXPECT_EQ(fill(), (std::vector<double>{0, 0, 82, 8}));
  bar->widget().place({.x = 0, .y = 0, .width = 300, .height = 12});
  gui_test::pump_until([&] { return bar->widget().width() == 300; });
  in().update();
  EXPECT_EQ(fill(), (std::vector<double>{0, 0, 150, 12}));

  auto own = tk::make<ProgressBar>(top, 160, 8, "", "");
  EXPECT_EQ(own->widget().cget_str("-bg"), TOKENS.surface_alt);
  auto tinted = tk::make<ProgressBar>(top, 160, 8, TOKENS.primary, TOKENS.bg);
  EXPECT_EQ(tinted->widget().itemcget(tinted->fill_item(), "-fill").str(), TOKENS.primary);
}

}  // namespace progress_bar_test
