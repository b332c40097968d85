// How much of a long message a message box shows, and when the rest of it scrolls.
#include "ui/widgets/message_logic.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

#include "core/i18n/i18n.hpp"

// A named namespace: the batched build joins test files whose helpers would meet.
namespace message_logic_test {

namespace message = ui::widgets::message;
using core::i18n::tn;

TEST(MessageLogic, LongMessagesKeepTheirFirstLinesAndCountTheRest) {
  core::i18n::set_language("en");
  struct Case {
    std::string text;
    int max_lines;
    std::string shown;
  };
  const Case cases[] = {
      {"", 3, ""},
      {"a\nb", 3, "a\nb"},
      {"a\nb\nc", 3, "a\nb\nc"},  // exactly as many as allowed: whole
      {"a\nb\nc\nd", 3, "a\nb\n" + tn("dialog.more", 2)},
      {"a\n\nc\nd\ne", 1, "a\n" + tn("dialog.more", 4)},  // below 2 counts as 2; empty lines count
      {"a\nb\nc\n", 3, "a\nb\n" + tn("dialog.more", 2)},  // a closing line feed ends an empty line
  };
  for (const Case& c : cases) EXPECT_EQ(message::cut_lines(c.text, c.max_lines), c.shown) << c.text;
  EXPECT_EQ(tn("dialog.more", 581), "…and 581 more");

  std::string many;
  for (int i = 1; i <= 600; ++i) many += (i > 1 ? "\n" : "") + std::to_string(i);
  const std::string cut = message::cut_lines(many);
  EXPECT_EQ(std::count(cut.begin(), cut.end(), '\n'), message::MAX_LINES - 1);
  EXPECT_EQ(cut.substr(cut.rfind('\n') + 1), tn("dialog.more", 600 - (message::MAX_LINES - 1)));
}

TEST(MessageLogic, AMessageScrollsOnlyWhenTallerThanTheRoomLeft) {
  struct Case {
    int natural, work, chrome, floor;
    std::optional<int> height;
  };
  const Case cases[] = {
      {300, 680, 200, 60, std::nullopt},
      {480, 680, 200, 60, std::nullopt},  // exactly the room
      {481, 680, 200, 60, 480},
      {6700, 680, 200, 60, 480},
      {500, 100, 200, 60, 60},  // no room at all: the floor
  };
  for (const Case& c : cases)
    EXPECT_EQ(message::scroll_height(c.natural, c.work, c.chrome, c.floor), c.height) << c.natural << " in " << c.work;
}

}  // namespace message_logic_test
