// The navigation bar's machinery and the pill tabs built on it.
#include <gtest/gtest.h>

#include "tests/ui/kit_fixture.hpp"
#include "ui/look/colors.hpp"
#include "ui/widgets/pill_tabs.hpp"

namespace pill_tabs_test {

using gui_test::KitTest;
namespace tk = ui::tk;
using ui::theme::TOKENS;
using namespace ui::widgets;

const NavBar::Tabs SUBTABS = {{"school", "school"}, {"subjects", "book"}, {"teachers", "users"}};

TEST_F(KitTest, PillColoursFollowDisabledThenSelectedThenHover) {
  std::vector<std::string> chosen;
  auto pills = tk::make<PillTabs>(top, SUBTABS, [&](const std::string& tab) { chosen.push_back(tab); });
  pills->widget().pack({.fill = tk::Fill::X});
  in().update();
  struct Case {
    const char* what;
    std::string tab;
    bool hover;
    TabColors expected;
  };
  pills->select("subjects");
  pills->set_enabled("teachers", false);
  const Case cases[] = {
      {"resting", "school", false, {TOKENS.surface, TOKENS.text, TOKENS.border}},
      {"hovered", "school", true, {TOKENS.hover(), TOKENS.text, TOKENS.primary}},
      {"selected, also under the pointer", "subjects", true, {TOKENS.primary, TOKENS.on_primary(), TOKENS.primary}},
      {"disabled", "teachers", true, {TOKENS.surface, TOKENS.border, TOKENS.border}},
  };
  for (const auto& c : cases) EXPECT_EQ(pills->colors(c.tab, c.hover), c.expected) << c.what;
  pills->select("teachers");  // disabled and selected: disabled wins
  EXPECT_EQ(pills->colors("teachers", false), (TabColors{TOKENS.surface, TOKENS.border, TOKENS.border}));
  EXPECT_EQ(pills->colors("subjects", false).bg, TOKENS.surface);
  EXPECT_THROW(pills->colors("nope", false), std::out_of_range);

  // The navigation bar's own rule, for comparison.
  auto nav = tk::make<NavBar>(top, SUBTABS, nullptr);
  EXPECT_EQ(nav->colors("school", false), (TabColors{TOKENS.bg, TOKENS.text_muted, TOKENS.border}));

  // Painted on the labels; the pointer lights a pill and a click asks the owner to select it.
  const tk::Widget& school = pills->tab_widget("school");
  school.event_generate("<Enter>");
  EXPECT_EQ(school.cget_str("-bg"), TOKENS.hover());
  EXPECT_EQ(school.cget_str("-highlightbackground"), TOKENS.primary);
  school.event_generate("<Leave>");
  EXPECT_EQ(school.cget_str("-bg"), TOKENS.surface);
  school.event_generate("<Button-1>");
  pills->tab_widget("teachers").event_generate("<Button-1>");  // disabled: not asked
  EXPECT_EQ(chosen, (std::vector<std::string>{"school"}));
  EXPECT_EQ(pills->tab_widget("teachers").cget_str("-cursor"), "arrow");
}

TEST_F(KitTest, PillsAreSeparateBorderedTabsOfNaturalWidth) {
  auto pills = tk::make<PillTabs>(top, SUBTABS, nullptr);
  pills->widget().pack({.fill = tk::Fill::X});
  pills->set_label("school", "School");
  pills->set_label("subjects", "Subjects");
  in().update();
  const tk::Widget& a = pills->tab_widget("school");
  const tk::Widget& b = pills->tab_widget("subjects");
  EXPECT_EQ(a.x(), 0);
  EXPECT_EQ(b.x() - (a.x() + a.width()), 8);  // px(8), no divider
  EXPECT_EQ(pills->widget().children().size(), 3u);
  EXPECT_EQ(a.cget("-highlightthickness").to_int(), 1);
  EXPECT_EQ(a.cget("-padx").to_int(), 18);
  EXPECT_EQ(a.cget("-pady").to_int(), 9);
  EXPECT_EQ(a.cget_str("-font"), ui::theme::font("body_bold").name());
  EXPECT_EQ(a.width(), a.reqwidth());  // not stretched

  pills->set_dot("subjects", true);
  EXPECT_EQ(b.cget_str("-text"), "  Subjects  •");
  EXPECT_TRUE(pills->has_dot("subjects"));
  pills->set_dot("subjects", false);
  EXPECT_EQ(b.cget_str("-text"), "  Subjects");
  EXPECT_EQ(pills->label("teachers"), "");

  // The navigation bar: full-width tabs divided by one-pixel lines.
  auto nav = tk::make<NavBar>(top, SUBTABS, nullptr);
  nav->widget().pack({.fill = tk::Fill::X});
  in().update();
  EXPECT_EQ(nav->widget().children().size(), 5u);
  // A tab's focus ring takes one pixel of its padding, and shows nothing until the tab has the focus.
  const tk::Widget& school = nav->tab_widget("school");
  EXPECT_EQ(school.cget("-highlightthickness").to_int(), 1);
  EXPECT_EQ(school.cget_str("-highlightbackground"), school.cget_str("-bg"));
}

TEST_F(KitTest, APulseFlashesATabAndKeepsAPillsBorder) {
  auto pills = tk::make<PillTabs>(top, SUBTABS, nullptr, std::map<std::string, std::string>{{"subjects", "teal"}});
  pills->widget().pack({.fill = tk::Fill::X});
  in().update();
  const tk::Widget& tab = pills->tab_widget("subjects");
  pills->pulse("subjects", 2, 15);
  EXPECT_TRUE(pills->pulsing("subjects"));
  EXPECT_EQ(tab.cget_str("-bg"), ui::colors::blend(TOKENS.bg, TOKENS.teal, 0.3));  // tinted first
  EXPECT_EQ(tab.cget_str("-fg"), TOKENS.text);
  EXPECT_EQ(tab.cget_str("-highlightbackground"), TOKENS.border);
  std::vector<std::string> seen;
  gui_test::pump_until([&] {
    if (seen.empty() || seen.back() != tab.cget_str("-bg")) seen.push_back(tab.cget_str("-bg"));
    return !pills->pulsing("subjects");
  });
  EXPECT_EQ(tab.cget_str("-bg"), TOKENS.surface);
  // tinted, plain, tinted, plain
  EXPECT_EQ(seen.size(), 4u);

  // Selecting the tab ends a pulse at its next step; stop_pulse ends it at once.
  pills->pulse("school", 3, 15);
  pills->select("school");
  gui_test::pump_until([&] { return !pills->pulsing("school"); });
  EXPECT_EQ(pills->tab_widget("school").cget_str("-bg"), TOKENS.primary);
  pills->pulse("teachers");
  pills->set_dot("teachers", false);
  EXPECT_FALSE(pills->pulsing("teachers"));
  EXPECT_EQ(pills->tab_widget("teachers").cget_str("-bg"), TOKENS.surface);
}

}  // namespace pill_tabs_test
