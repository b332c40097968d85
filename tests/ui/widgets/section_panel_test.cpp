// Section panels on a real display.
#include <gtest/gtest.h>

#include "tests/ui/kit_fixture.hpp"
#include "ui/look/icons.hpp"
#include "ui/widgets/section_panel.hpp"

namespace section_panel_test {

using gui_test::KitTest;
namespace tk = ui::tk;
using ui::theme::TOKENS;
using ui::widgets::SectionPanel;

// Builds section panels in three variants and reads back their colours, fonts, icon and geometry
// from Tk. Labels and action buttons are filled in through the panel's accessors after
// construction, and positions are read only once Tk has laid the panel out.
TEST_F(KitTest, SectionPanelHasAHeaderALineAndABody) {
  auto panel = tk::make<SectionPanel>(top, "lock");
  panel->widget().pack({.fill = tk::Fill::Both, .expand = true});
  panel->title_label().configure("-text", "Fixed rules");
  panel->subtitle_label().configure("-text", "Always kept");
  tk::Widget::create(panel->actions(), "button", {{"-text", "Edit"}}).pack({.side = tk::Side::Right});
  // Tk computes sizes and maps widgets while handling pending events; without this the x, width
  // and ismapped checks below would see the state before layout.
  in().update();
  EXPECT_EQ(panel->widget().cget("-highlightthickness").to_int(), 1);
  EXPECT_EQ(panel->widget().cget_str("-highlightbackground"), TOKENS.border);
  EXPECT_EQ(panel->title_label().cget_str("-font"), ui::theme::font("h2").name());
  EXPECT_EQ(panel->subtitle_label().cget_str("-fg"), TOKENS.text_muted);
  EXPECT_TRUE(panel->subtitle_label().ismapped());
  // Stops the test here if there is no icon, since the next line dereferences it.
  ASSERT_TRUE(panel->icon());
  EXPECT_EQ(*panel->icon(), ui::icons::icon("lock", 24, TOKENS.primary));
  // The title column starts after px(14) of padding, the icon and px(10).
  EXPECT_EQ(panel->title_label().parent().x(), 14 + 24 + 10);
  EXPECT_EQ(panel->actions().x() + panel->actions().width(), panel->header().width() - 14);
  EXPECT_GT(panel->body().y(), panel->header().y() + panel->header().height());  // the line between them

  auto plain = tk::make<SectionPanel>(top, "", SectionPanel::Options{.subtitle = false, .icon_color = ""});
  plain->widget().pack({.fill = tk::Fill::X});
  // The subtitle label exists even when switched off, so setting its text is valid; it just is not
  // mapped.
  plain->subtitle_label().configure("-text", "never shown");
  in().update();
  EXPECT_FALSE(plain->icon());
  // With no icon, its 24 pixels and the gap of 10 go too: the title starts at 14 instead of 48.
  EXPECT_EQ(plain->title_label().parent().x(), 14);
  EXPECT_FALSE(plain->subtitle_label().ismapped());

  auto tinted = tk::make<SectionPanel>(top, "play", SectionPanel::Options{.subtitle = true, .icon_color = TOKENS.teal});
  EXPECT_EQ(*tinted->icon(), ui::icons::icon("play", 24, TOKENS.teal));
}

}  // namespace section_panel_test
