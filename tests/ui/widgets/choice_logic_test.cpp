// The state of the segmented control and of the choice input (no display).
#include <gtest/gtest.h>

#include "ui/look/palette.hpp"
#include "ui/widgets/choice_logic.hpp"

// A named namespace: the batched build joins test files whose helpers would meet.
namespace choice_logic_test {

using namespace ui::widgets;
using ui::palette::TOKENS;

// Shared by the SegmentedModel tests. The order counts: "grade" comes first, so it is the value
// expected wherever the selection falls back.
const ChoiceOptions VIEWS = {{"grade", "By grade"}, {"teacher", "By teacher"}, {"room", "By room"}};

TEST(SegmentedModel, SelectionFallsBackToTheFirstOption) {
  struct Case {
    ChoiceOptions options;
    std::optional<std::string> value;
    std::optional<std::string> selected;
  };
  const Case cases[] = {
      {VIEWS, "teacher", "teacher"},
      {VIEWS, std::nullopt, "grade"},
      {VIEWS, "nope", "grade"},
      {{}, "teacher", std::nullopt},
      {{}, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    // Each case goes through the constructor and then through set_value, because both must fall
    // back alike: "nope" matches no option and gives "grade", while an empty option list has
    // nothing to fall back to and gives no value.
    SegmentedModel m(c.options, c.value);
    EXPECT_EQ(m.value(), c.selected) << c.value.value_or("(none)");
    m.set_value(c.value);
    EXPECT_EQ(m.value(), c.selected) << c.value.value_or("(none)");
  }
}

TEST(SegmentedModel, ClicksChangeOnlyToAnotherEnabledValue) {
  SegmentedModel m(VIEWS);
  EXPECT_FALSE(m.click("grade"));  // already selected
  m.set_enabled("room", false);
  EXPECT_FALSE(m.click("room"));  // disabled
  EXPECT_EQ(m.value(), "grade");
  EXPECT_TRUE(m.click("teacher"));
  EXPECT_EQ(m.value(), "teacher");
  // Disabling the selected value leaves it selected.
  m.set_enabled("teacher", false);
  EXPECT_EQ(m.value(), "teacher");
  // After clear nothing is selected although options exist, so the click on "grade", refused at
  // the start of this test as already selected, now counts as a change.
  m.clear();
  EXPECT_EQ(m.value(), std::nullopt);
  EXPECT_TRUE(m.click("grade"));
}

TEST(SegmentedModel, ButtonsLookByTheirState) {
  SegmentedModel m(VIEWS, "teacher");
  m.set_enabled("room", false);
  using Look = SegmentedModel::Look;
  // The selected button has no hand cursor, since a click on it changes nothing; an enabled button
  // that is not selected gets "hand2".
  EXPECT_EQ(m.look("teacher"), (Look{TOKENS.primary, TOKENS.on_primary(), "normal", ""}));
  EXPECT_EQ(m.look("grade"), (Look{TOKENS.surface_alt, TOKENS.text, "normal", "hand2"}));
  EXPECT_EQ(m.look("room"), (Look{TOKENS.surface_alt, TOKENS.text, "disabled", ""}));
  m.set_enabled("teacher", false);
  // Selected and disabled together make a look of their own: the background is neither the primary
  // colour nor that of the other disabled button, so the selection can still be told.
  EXPECT_EQ(m.look("teacher"), (Look{TOKENS.border, TOKENS.text, "disabled", ""}));
  m.clear();
  EXPECT_EQ(m.look("grade").cursor, "hand2");
}

TEST(SegmentedModel, NewOptionsRelabelOrRebuildAndKeepWhatTheyCan) {
  SegmentedModel m(VIEWS, "room");
  m.set_enabled("room", false);
  m.set_enabled("future", false);  // remembered for an option that comes later
  // The result tells whether the set of buttons changed. Here the three values stay the same and
  // in order, so new labels suffice and it is false; below, values come or go and it is true.
  EXPECT_FALSE(m.set_options({{"grade", "Por grado"}, {"teacher", "Por docente"}, {"room", "Por aula"}}));
  EXPECT_EQ(m.value(), "room");
  EXPECT_TRUE(m.set_options({{"room", "Room"}, {"future", "Future"}}));
  EXPECT_EQ(m.value(), "room");
  EXPECT_FALSE(m.enabled("future"));
  EXPECT_TRUE(m.set_options({{"a", "A"}, {"b", "B"}}));
  EXPECT_EQ(m.value(), "a");  // the selection is gone: the first option
  // A value passed with the options wins over the kept selection: "a" is selected and still
  // offered, yet "b" is taken.
  m.set_options({{"a", "A"}, {"b", "B"}}, "b");
  EXPECT_EQ(m.value(), "b");
  m.set_options({}, "b");
  EXPECT_EQ(m.value(), std::nullopt);
}

TEST(SegmentedModel, LockingAllAndUnlockingRestoresTheEarlierStates) {
  SegmentedModel m(VIEWS);
  m.set_enabled("teacher", false);
  // Taken before the lock, because afterwards disabled_values() holds all three and the earlier
  // state could not be told from it.
  const std::set<std::string> before = m.disabled_values();
  m.set_all_enabled(false, {"grade"});  // every button, whatever except_for holds
  EXPECT_EQ(m.disabled_values(), (std::set<std::string>{"grade", "room", "teacher"}));
  // When enabling, the second argument names the values that stay disabled: with {"teacher"},
  // "grade" and "room" come back and "teacher" does not.
  m.set_all_enabled(true, before);
  EXPECT_EQ(m.disabled_values(), before);
  EXPECT_TRUE(m.enabled("grade"));
  EXPECT_FALSE(m.enabled("teacher"));
}

TEST(ChoiceModel, ValuesBehindLabelsAlsoWhenLabelsRepeat) {
  const ChoiceOptions twins = {{"t1", "Ana Pérez"}, {"t2", "Ana Pérez"}, {"t3", "Luis"}};
  ChoiceModel m(twins);
  EXPECT_EQ(m.value(), "t1");
  m.set_value("t2");
  EXPECT_EQ(m.index(), 1);
  EXPECT_EQ(m.value(), "t2");  // the second "Ana Pérez", not the first with that label
  m.pick(1);
  EXPECT_EQ(m.value(), "t2");
  // Three options have indexes 0 to 2, so 7 leaves nothing selected instead of falling back to the
  // first as an unknown value does.
  m.pick(7);
  EXPECT_EQ(m.value(), std::nullopt);

  struct Case {
    ChoiceOptions options;
    std::optional<std::string> value;
    std::optional<std::string> selected;
  };
  const Case cases[] = {
      {twins, "t3", "t3"},
      {twins, "nope", "t1"},
      {{{"x", "A"}, {"x", "B"}}, "x", "x"},
      {{}, "t1", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ChoiceModel(c.options, c.value).value(), c.selected) << c.value.value_or("-");

  // New options never keep the earlier selection unless asked for.
  ChoiceModel n(twins, "t3");
  // "t3" is still among the options, yet the selection returns to "t1"; SegmentedModel would have
  // kept it.
  n.set_options(twins);
  EXPECT_EQ(n.value(), "t1");
  n.set_options({}, "t1");
  EXPECT_EQ(n.value(), std::nullopt);
  EXPECT_EQ(n.index(), -1);
  EXPECT_EQ(ChoiceModel({{"x", "A"}, {"y", "B"}}).labels(), (std::vector<std::string>{"A", "B"}));
}

}  // namespace choice_logic_test
