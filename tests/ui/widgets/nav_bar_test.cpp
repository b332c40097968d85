// The navigation bar's own rules: the pulse's sequence of paints, the disabled selected tab.
#include <gtest/gtest.h>

#include "tests/ui/kit_fixture.hpp"
#include "ui/look/colors.hpp"
#include "ui/look/icons.hpp"
#include "ui/widgets/nav_bar.hpp"

namespace nav_bar_test {

using gui_test::KitTest;
namespace tk = ui::tk;
using ui::theme::TOKENS;
using namespace ui::widgets;

const NavBar::Tabs TABS = {{"school", "school"}, {"matrix", "calendar"}, {"export", "download"}};

TEST_F(KitTest, NavPulseAlternatesTintedAndNormalThenEndsNormal) {
  auto bar = tk::make<NavBar>(top, TABS, nullptr, std::map<std::string, std::string>{{"matrix", "teal"}});
  bar->widget().pack({.fill = tk::Fill::X});
  in().update();
  const tk::Widget& tab = bar->tab_widget("matrix");
  const std::string tinted = ui::colors::blend(TOKENS.bg, TOKENS.teal, 0.3);
  // Every paint of the pulse, as the label shows it between two steps. After the last flash, before
  // the pulse ends, the tab is painted over from outside: the end of the pulse paints it again.
  const std::string foreign = "#123456";
  std::vector<std::string> seen;
  bool painted_over = false;
  bar->pulse("matrix", 3, 20);
  seen.push_back(tab.cget_str("-bg"));
  gui_test::pump_until([&] {
    if (seen.back() != tab.cget_str("-bg")) seen.push_back(tab.cget_str("-bg"));
    if (seen.size() == 6 && bar->pulsing("matrix")) {
      tab.configure({{"-bg", foreign}, {"-fg", foreign}});
      seen.push_back(foreign);
      painted_over = true;
    }
    return !bar->pulsing("matrix");
  });
  ASSERT_TRUE(painted_over);
  EXPECT_EQ(seen, (std::vector<std::string>{tinted, TOKENS.bg, tinted, TOKENS.bg, tinted, TOKENS.bg, foreign, TOKENS.bg}));
  EXPECT_FALSE(bar->pulsing("matrix"));
  EXPECT_EQ(tab.cget_str("-fg"), TOKENS.text_muted);

  // No times at all: one normal paint, nothing left running.
  bar->pulse("export", 0);
  EXPECT_FALSE(bar->pulsing("export"));
  EXPECT_EQ(bar->tab_widget("export").cget_str("-bg"), TOKENS.bg);

  // Hiding the dot ends a pulse at once with a normal paint; showing one starts none.
  bar->set_dot("matrix", true);
  EXPECT_FALSE(bar->pulsing("matrix"));
  bar->pulse("matrix");
  EXPECT_EQ(tab.cget_str("-bg"), tinted);
  bar->set_dot("matrix", false);
  EXPECT_FALSE(bar->pulsing("matrix"));
  EXPECT_EQ(tab.cget_str("-bg"), TOKENS.bg);

  // A tinted paint of a tab without a colour of its own blends with the primary colour.
  bar->pulse("school", 1, 5000);
  EXPECT_EQ(bar->tab_widget("school").cget_str("-bg"), ui::colors::blend(TOKENS.bg, TOKENS.primary, 0.3));
  bar->stop_pulse("school");
  bar->stop_pulse("not-a-tab");  // does nothing
  EXPECT_FALSE(bar->pulsing("school"));
}

TEST_F(KitTest, NavDisabledSelectedTabLooksDisabledAndIgnoresClicks) {
  std::vector<std::string> chosen;
  auto bar = tk::make<NavBar>(top, TABS, [&](const std::string& t) { chosen.push_back(t); },
                              std::map<std::string, std::string>{{"school", "teal"}});
  bar->widget().pack({.fill = tk::Fill::X});
  bar->set_label("school", "School");
  in().update();
  EXPECT_FALSE(bar->selected());
  bar->select("school");
  bar->set_enabled("school", false);
  const tk::Widget& tab = bar->tab_widget("school");
  EXPECT_EQ(tab.cget_str("-bg"), TOKENS.bg);
  EXPECT_EQ(tab.cget_str("-fg"), TOKENS.border);
  EXPECT_EQ(tab.cget_str("-cursor"), "arrow");
  EXPECT_EQ(tab.cget_str("-image"), ui::icons::icon("school", 20, TOKENS.border).name());
  EXPECT_EQ(bar->selected(), "school");
  tab.event_generate("<Button-1>");
  EXPECT_TRUE(chosen.empty());

  bar->set_enabled("school", true);
  EXPECT_EQ(tab.cget_str("-bg"), TOKENS.primary);
  EXPECT_EQ(tab.cget_str("-cursor"), "hand2");
  tab.event_generate("<Button-1>");
  EXPECT_EQ(chosen, std::vector<std::string>{"school"});
  EXPECT_EQ(tab.cget_str("-text"), "  School");
}

}  // namespace nav_bar_test
