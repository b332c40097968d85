// The header bar on screen: what set_file, set_seed and set_save_as show, where Save changes goes,
// what the clicks call, and what a change of language drops.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/i18n/i18n.hpp"
#include "tests/ui/kit_fixture.hpp"
#include "ui/look/icons.hpp"
#include "ui/widgets/header.hpp"

namespace header_test {

using gui_test::KitTest;
namespace tk = ui::tk;
using ui::theme::TOKENS;
using namespace ui::widgets;
using core::i18n::t;

std::vector<std::string> packed(const tk::Widget& frame) {
  std::vector<std::string> paths;
  for (const tk::Obj& o : frame.interp().call({"pack", "slaves", frame.path()}).to_list()) paths.push_back(o.str());
  return paths;
}

TEST_F(KitTest, HeaderShowsFileAndSaveChangesOnce) {
  int saves = 0, files = 0;
  top.set_geometry("1400x120");
  auto header = tk::make<Header>(top, Header::Callbacks{.on_file = [&] { ++files; }, .on_save = [&] { ++saves; }});
  header->widget().pack({.fill = tk::Fill::X});
  in().update();
  EXPECT_EQ(header->file_text(), t("header.no_file"));
  EXPECT_EQ(header->file_tip(), "");
  EXPECT_EQ(header->seed_text(), t("header.no_seed"));
  EXPECT_EQ(header->seed_tooltip(), "");
  EXPECT_FALSE(header->save_button().ismapped());

  header->set_file("plan.xlsx", true);
  header->set_file("plan.xlsx", true);
  in().update();
  EXPECT_EQ(header->file_text(), "plan.xlsx\u2022");
  const auto order = packed(header->widget());
  const auto at = [&](const tk::Widget& w) { return std::find(order.begin(), order.end(), w.path()) - order.begin(); };
  EXPECT_EQ(std::count(order.begin(), order.end(), header->save_button().path()), 1);
  EXPECT_EQ(at(header->save_button()), at(header->save_as_button) + 1);
  EXPECT_EQ(at(header->seed_chip->widget()), at(header->save_button()) + 1);
  header->save_button().call("invoke");
  EXPECT_EQ(saves, 1);

  // No name: the mark stays, Save changes goes.
  header->set_file(std::nullopt, true);
  EXPECT_EQ(header->file_text(), t("header.no_file") + "\u2022");
  const auto after = packed(header->widget());
  EXPECT_EQ(std::count(after.begin(), after.end(), header->save_button().path()), 0);

  // A name too wide for the chip is shortened and becomes the tip; a caller's tip lasts until the
  // language changes.
  const std::string wide(120, 'w');
  header->set_file(wide);
  EXPECT_NE(header->file_text(), wide);
  EXPECT_NE(header->file_text().find("\u2026"), std::string::npos);
  EXPECT_EQ(header->file_tip(), wide);
  header->set_file("plan.xlsx", false, "C:/schools/plan.xlsx");
  EXPECT_EQ(header->file_tip(), "C:/schools/plan.xlsx");
  header->retranslate();
  EXPECT_EQ(header->file_tip(), "");
  EXPECT_EQ(header->file_text(), "plan.xlsx");

  // Any part of the file chip calls on_file.
  in().update();
  header->file_chip->parts().back().event_generate("<Button-1>", {.x = 1, .y = 1});
  EXPECT_EQ(files, 1);

  header->set_save_as(false);
  EXPECT_TRUE(header->save_as_button.instate("disabled"));
  EXPECT_FALSE(header->new_button.instate("disabled"));
}

TEST_F(KitTest, HeaderSeedChipByLock) {
  int seeds = 0;
  top.set_geometry("1400x120");
  auto header = tk::make<Header>(top, Header::Callbacks{.on_seed = [&] { ++seeds; }});
  header->widget().pack({.fill = tk::Fill::X});
  header->set_seed(0, false);
  EXPECT_EQ(header->seed_text(), t("header.seed", {{"seed", std::int64_t{0}}}));
  EXPECT_EQ(header->seed_tooltip(), t("header.seed_unlocked_tip"));
  EXPECT_EQ(header->seed_label().cget_str("-fg"), TOKENS.text_muted);
  EXPECT_EQ(header->seed_chip->widget().cget_str("-highlightbackground"), TOKENS.border);

  header->set_seed(20261011, true);
  EXPECT_EQ(header->seed_label().cget_str("-fg"), "#22C55E");
  EXPECT_EQ(header->seed_chip->widget().cget_str("-highlightbackground"), "#22C55E");
  EXPECT_EQ(header->seed_tooltip(), t("header.seed_locked_tip"));
  // The lock icon stays in the success colour whatever the state.
  header->set_seed(20261011, false);
  EXPECT_EQ(header->seed_chip->parts().front().cget_str("-image"), ui::icons::icon("lock", 16, TOKENS.success).name());
  in().update();
  header->seed_chip->widget().event_generate("<Button-1>", {.x = 1, .y = 1});
  EXPECT_EQ(seeds, 1);
}

}  // namespace header_test
