/*
 * Checks the decisions behind the delete and reason dialogs without a display. One function turns
 * the chosen mode and replacement into the state of the choice, the caution text and the confirm
 * button, asking optional warning and refusal callbacks. Another turns a confirmed choice into the
 * answer, and the rest pick the reason prompt and tidy the typed reason. The callbacks record
 * their calls, because when they are asked matters as much as what they say.
 */
#include "ui/dialogs/delete_entity_logic.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/xlsx/workbook.hpp"

namespace ui::dialogs::delete_entity {
namespace delete_entity_logic_test {

TEST(DeleteEntityLogic, TheChoiceWarningAndConfirmFollowTheMode) {
  std::vector<std::string> warned;
  // Records each id it is asked about, so a case can also show that nobody was asked.
  const Warn warn = [&](const std::string& id) {
    warned.push_back(id);
    return "about " + id;
  };
  struct Case {
    const char* mode;
    std::optional<std::string> chosen;
    DeleteState expected;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      // Reassigning with the first of three candidates chosen.
      {"reassign", "T2", {"readonly", "about T2", true}, {"T2"}},
      // Another mode: the choice is disabled and keeps its pick, no warning, confirm on.
      {"cascade", "T2", {"disabled", "", true}, {}},
      {"clear", std::nullopt, {"disabled", "", true}, {}},
      // Reassigning without a replacement (no candidates): confirm off, nobody asked.
      {"reassign", std::nullopt, {"readonly", "", false}, {}},
      {"reassign", "", {"readonly", "", false}, {}},
  };
  for (const Case& c : cases) {
    // The list is shared by all cases, so it is emptied before each one to hold that case's calls
    // alone.
    warned.clear();
    EXPECT_EQ(refresh(c.mode, c.chosen, warn), c.expected) << c.mode;
    EXPECT_EQ(warned, c.calls) << c.mode;
  }
  // Without a warning function the line stays empty.
  EXPECT_EQ(refresh("reassign", "T2", {}), (DeleteState{"readonly", "", true}));
  // A warning function with nothing to say gives the same empty line as having no function.
  EXPECT_EQ(refresh("reassign", "T2", [](const std::string&) { return std::string(); }).caution, "");
}

// A way the deletion would refuse keeps confirm off and says why, beside the replacement's warning;
// a reassignment is judged only once a replacement is chosen.
TEST(DeleteEntityLogic, AWayTheDeletionWouldRefuseCannotBeConfirmed) {
  std::vector<std::pair<std::string, std::string>> asked;
  // An empty result means the deletion is allowed, and any other text is the reason against it. A
  // missing replacement is recorded as "-", which tells it apart from an id.
  const Refuse refuse = [&](const std::string& mode, const std::optional<std::string>& to) {
    asked.emplace_back(mode, to.value_or("-"));
    return mode == "clear" || to == "T3" ? "no, because " + mode + " " + to.value_or("-") : std::string();
  };
  // T3 is both warned about and refused, so one case can check that the two texts are joined by a
  // line break with the warning first. T2 gets neither.
  const Warn warn = [](const std::string& id) { return id == "T3" ? "about T3" : ""; };
  struct Case {
    const char* mode;
    std::optional<std::string> chosen;
    DeleteState expected;
    std::vector<std::pair<std::string, std::string>> calls;
  };
  // Clear and cascade are judged without a replacement even while T3 is still chosen, so their
  // calls show "-". The mode decides what is passed on, not the pick left in the disabled choice.
  const Case cases[] = {
      {"reassign", "T2", {"readonly", "", true}, {{"reassign", "T2"}}},
      {"reassign", "T3", {"readonly", "about T3\nno, because reassign T3", false}, {{"reassign", "T3"}}},
      {"reassign", std::nullopt, {"readonly", "", false}, {}},
      {"clear", "T3", {"disabled", "no, because clear -", false}, {{"clear", "-"}}},
      {"cascade", "T3", {"disabled", "", true}, {{"cascade", "-"}}},
  };
  for (const Case& c : cases) {
    asked.clear();
    EXPECT_EQ(refresh(c.mode, c.chosen, warn, refuse), c.expected) << c.mode << " " << c.chosen.value_or("-");
    EXPECT_EQ(asked, c.calls) << c.mode;
  }
}

TEST(DeleteEntityLogic, ConfirmingAnswersTheModeAndOnlyAReassignmentCarriesAnId) {
  // Only reassign passes the id on. Cascade drops the T3 it was given, so a stale pick cannot
  // reach the deletion.
  EXPECT_EQ(accept("reassign", "T3"), (std::optional<Answer>(Answer{"reassign", "T3"})));
  EXPECT_EQ(accept("cascade", "T3"), (std::optional<Answer>(Answer{"cascade", std::nullopt})));
  EXPECT_EQ(accept("clear", std::nullopt), (std::optional<Answer>(Answer{"clear", std::nullopt})));
  // Without a replacement, whether absent or empty, a reassignment gives no answer at all.
  EXPECT_EQ(accept("reassign", std::nullopt), std::nullopt);
  EXPECT_EQ(accept("reassign", ""), std::nullopt);
}

TEST(DeleteEntityLogic, ReasonPromptAndAnswer) {
  // The singular prompt also serves for 0, and the plural one starts at 2.
  EXPECT_EQ(reason_prompt_key(0), "availability.reason_prompt");
  EXPECT_EQ(reason_prompt_key(1), "availability.reason_prompt");
  EXPECT_EQ(reason_prompt_key(2), "availability.reason_prompt_many");
  EXPECT_EQ(reason_prompt_key(40), "availability.reason_prompt_many");

  struct Case {
    const char* text;
    const char* expected;
  };
  // Trimming covers Unicode spaces such as the no-break space and the ideographic space, not just
  // ASCII ones. Spaces inside the text stay as typed, and a text of spaces alone becomes empty.
  const Case cases[] = {
      {"  a b  ", "a b"},
      {"", ""},
      {"   ", ""},
      {"\u00A0holiday\u00A0\t", "holiday"},
      {"\u3000staff  meeting\n", "staff  meeting"},
  };
  for (const Case& c : cases) EXPECT_EQ(reason_answer(c.text), c.expected) << c.text;
}

TEST(DeleteEntityLogic, AReasonBeyondACellIsCutAtACharacterBoundary) {
  const std::size_t limit = core::xlsx::MAX_CELL_TEXT;
  EXPECT_EQ(reason_answer(std::string(limit, 'a')), std::string(limit, 'a'));
  // The text is trimmed before it is cut. Cut first, the leading space would use up one unit and
  // the answer would be one letter short.
  EXPECT_EQ(reason_answer(" " + std::string(limit + 10, 'a') + " "), std::string(limit, 'a'));
  // A character outside the basic plane takes two units: it never straddles the limit.
  const std::string emoji = "\U0001F600";
  // The emoji needs two units but only one is left, so it is dropped whole. The b after it is not
  // pulled up into the free unit.
  const std::string answer = reason_answer(std::string(limit - 1, 'a') + emoji + "b");
  EXPECT_EQ(answer, std::string(limit - 1, 'a'));
  // Here the emoji fills the last two units exactly and the b is cut. Length is counted in UTF-16
  // units, so this answer has more bytes than the limit: the emoji takes four in UTF-8.
  const std::string fits = reason_answer(std::string(limit - 2, 'a') + emoji + "b");
  EXPECT_EQ(fits, std::string(limit - 2, 'a') + emoji);
}

}  // namespace delete_entity_logic_test
}  // namespace ui::dialogs::delete_entity
