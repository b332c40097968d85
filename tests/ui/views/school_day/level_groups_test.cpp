// The level-groups dialog on a real display: built but not shown, its rows preselected from the
// current grouping (a number beyond the options shows the first), OK's grouping; shown and closed
// by Escape from a timer; and the responder hook.
#include "ui/views/school_day/level_groups.hpp"

#include <gtest/gtest.h>

#include "core/i18n/i18n.hpp"
#include "tests/ui/kit_fixture.hpp"
#include "ui/widgets/inputs.hpp"

namespace level_groups_test {

using gui_test::KitTest;
namespace tk = ui::tk;
namespace lg = ui::views::level_groups;
using core::Level;

class LevelGroupsDialogTest : public KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    core::i18n::set_language("en");
  }
  void TearDown() override {
    lg::responder = nullptr;
    KitTest::TearDown();
  }
};

TEST_F(LevelGroupsDialogTest, RowsStartInTheirGroupsAndOkGivesTheGrouping) {
  const lg::Levels levels{Level::PRIMARY, Level::LOWER_SECONDARY, Level::UPPER_SECONDARY};
  auto dialog = tk::make<lg::LevelGroupsDialog>(top, levels, lg::Grouping{{Level::LOWER_SECONDARY}, {Level::PRIMARY}});
  ASSERT_EQ(dialog->choices.size(), 3u);
  EXPECT_EQ(dialog->choices[0].second->value(), "2");
  EXPECT_EQ(dialog->choices[1].second->value(), "1");
  EXPECT_EQ(dialog->choices[2].second->value(), "1");  // not named: group 1
  EXPECT_EQ(dialog->choices[0].second->widget().call("get").str(),
            core::i18n::t("school_day.groups.group", {{"number", std::int64_t{2}}}));
  dialog->choices[2].second->set_value("3");
  dialog->ok.call("invoke");
  EXPECT_EQ(dialog->result(), (lg::Grouping{{Level::LOWER_SECONDARY}, {Level::PRIMARY}, {Level::UPPER_SECONDARY}}));

  // More groups than levels: the number is not offered, the first is shown; no level, no group.
  auto one = tk::make<lg::LevelGroupsDialog>(top, lg::Levels{Level::PRIMARY},
                                             lg::Grouping{{Level::PREPRIMARY}, {Level::PRIMARY}});
  EXPECT_EQ(one->choices[0].second->value(), "1");
  one->destroy();
  auto none = tk::make<lg::LevelGroupsDialog>(top, lg::Levels{}, lg::Grouping{});
  none->accept();
  EXPECT_EQ(none->result(), lg::Grouping{});
}

TEST_F(LevelGroupsDialogTest, EscapeGivesNothingAndTheResponderAnswersAlone) {
  gui_test::when_shown([](const tk::Toplevel& window) {
    ASSERT_TRUE(gui_test::focus_for_keys(window));
    window.event_generate("<Key-Escape>");
  });
  EXPECT_FALSE(lg::ask(top, {Level::PRIMARY, Level::LOWER_SECONDARY}, {{Level::PRIMARY, Level::LOWER_SECONDARY}}));
  lg::Levels offered;
  lg::responder = [&](const lg::Levels& levels, const lg::Grouping&) {
    offered = levels;
    return std::optional<lg::Grouping>(lg::Grouping{{Level::PRIMARY}});
  };
  EXPECT_EQ(lg::ask(top, {Level::PRIMARY}, {}), (lg::Grouping{{Level::PRIMARY}}));
  EXPECT_EQ(offered, lg::Levels{Level::PRIMARY});
}

}  // namespace level_groups_test
