#pragma once
// The guide's start and end dialogs without the display: the start dialog's three cards with their
// catalogue keys, what choosing a card answers, how a card looks under the pointer, and what the end
// dialog tells.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ui::views::guide {

// The value of the start dialog's third card: no guide. Never handed back.
inline constexpr std::string_view NO_THANKS = "none";
// Design pixels: the mascot's height in both dialogs, and the wrap length of a card's phrase and of
// the end dialog's text (the start dialog's note wraps at TEXT_WIDTH + 28).
inline constexpr int TAVI_HEIGHT = 140;
inline constexpr int TEXT_WIDTH = 380;
inline constexpr int NOTE_WIDTH = TEXT_WIDTH + 28;

struct Card {
  std::string value;  // a guide mode, or NO_THANKS
  std::string title_key;
  std::string phrase_key;
  bool operator==(const Card&) const = default;
};
// The start dialog's cards, in order: the two guide modes, then NO_THANKS.
std::vector<Card> cards();

// What choosing a card answers: the mode, or none for NO_THANKS.
std::optional<std::string> choose(std::string_view value);

// A card's fill and unfocused ring (colour roles), highlighted or plain.
struct OptionLook {
  std::string fill;
  std::string ring;
  bool operator==(const OptionLook&) const = default;
};
OptionLook option_look(bool inside);

// What the end dialog tells: its title, its heading and its text, and whether the guide's work came
// to a timetable (the mascot celebrates only then).
struct EndNote {
  std::string title;
  std::string heading;
  std::string text;
  bool built = false;
  bool operator==(const EndNote&) const = default;
};

}  // namespace ui::views::guide
