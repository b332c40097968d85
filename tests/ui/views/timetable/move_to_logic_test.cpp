/*
 * Checks the decisions behind the move-to dialog without a display: status turns the picked day
 * and period into a text, a colour and whether OK may be pressed, accept turns the same picks into
 * a slot or nothing, and the option builders fill the two lists. The fixture's describe function
 * echoes a target's kind, so a status text shows which target was found.
 */
#include "ui/views/timetable/move_to_logic.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "core/i18n/i18n.hpp"

namespace ui::views::move_to_logic {
namespace move_to_logic_test {

namespace me = core::manual_edit;

core::Ref<core::Period> period(const char* id, const char* label, bool is_break = false) {
  return std::make_shared<const core::Period>(core::Period{id, 1, label, "08:00", "08:45", is_break});
}

class MoveToLogicTest : public ::testing::Test {
 protected:
  void SetUp() override { core::i18n::set_language("en"); }

  const Targets targets{
      {{"mon", "P1"}, me::Target{"origin"}},
      {{"mon", "P2"}, me::Target{"valid"}},
      {{"mon", "P3"}, me::Target{"worse", -0.5, {"same_day"}}},
      {{"tue", "P1"}, me::Target{"swap", 0.0, {}, "L2#1"}},
      {{"tue", "P2"}, me::Target{"replace", 0.0, {}, "L2#1"}},
      {{"tue", "P3"}, me::Target{"blocked"}},
  };
  const Describe describe = [](const me::Target& t) { return "about " + t.kind; };
};

TEST_F(MoveToLogicTest, StatusOfTheSlotPicked) {
  const std::string same = core::i18n::t("move_to.same_place");
  struct Case {
    std::optional<std::string> day, period;
    Status expected;
  };
  // Four picks end in the same muted text: the origin, a pair that has no target, and either half
  // left unpicked. A blocked target differs, since it keeps its own description and turns to the
  // danger colour.
  const Case cases[] = {
      {"mon", "P1", {same, "text_muted", false}},  // the block's own slot
      {"wed", "P1", {same, "text_muted", false}},  // a pair without target
      {std::nullopt, "P1", {same, "text_muted", false}},
      {"mon", std::nullopt, {same, "text_muted", false}},
      {"mon", "P2", {"about valid", "text", true}},
      {"mon", "P3", {"about worse", "text", true}},
      {"tue", "P1", {"about swap", "text", true}},
      {"tue", "P2", {"about replace", "text", true}},
      {"tue", "P3", {"about blocked", "danger", false}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(status(targets, describe, c.day, c.period), c.expected)
        << c.day.value_or("-") << "/" << c.period.value_or("-");
}

TEST_F(MoveToLogicTest, ConfirmingAcceptsOnlyDroppableSlots) {
  // A slot that is worse, or taken by a block to swap with, may still be confirmed. The origin and
  // a blocked slot have targets and are refused all the same, so finding a target is not enough.
  EXPECT_EQ(accept(targets, "mon", "P3"), (std::optional<SlotKey>(SlotKey{"mon", "P3"})));
  EXPECT_EQ(accept(targets, "tue", "P1"), (std::optional<SlotKey>(SlotKey{"tue", "P1"})));
  EXPECT_EQ(accept(targets, "mon", "P1"), std::nullopt);
  EXPECT_EQ(accept(targets, "tue", "P3"), std::nullopt);
  EXPECT_EQ(accept(targets, "wed", "P1"), std::nullopt);
  EXPECT_EQ(accept(targets, std::nullopt, "P2"), std::nullopt);
}

TEST_F(MoveToLogicTest, OffersTeachingPeriodsOnly) {
  // P2 has an empty label, so its option falls back on the id; the recess between the two is left
  // out.
  const Periods periods{period("P1", "First"), period("R", "Recess", true), period("P2", "")};
  const auto options = period_options(periods);
  ASSERT_EQ(options.size(), 2u);
  EXPECT_EQ(options[0].value, "P1");
  EXPECT_EQ(options[0].label, core::i18n::t("move_to.period_option",
                                            {{"label", "First"}, {"start", "08:00"}, {"end", "08:45"}}));
  EXPECT_EQ(options[1].label, core::i18n::t("move_to.period_option",
                                            {{"label", "P2"}, {"start", "08:00"}, {"end", "08:45"}}));
  EXPECT_EQ(day_options({"mon", "tue"}),
            (widgets::ChoiceOptions{{"mon", "Monday"}, {"tue", "Tuesday"}}));
}

}  // namespace move_to_logic_test
}  // namespace ui::views::move_to_logic
