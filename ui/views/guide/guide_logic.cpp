/*
 * Builds the start dialog's cards, turns a chosen value into the answer and picks a card's colour
 * roles, keeping no state.
 */
#include "ui/views/guide/guide_logic.hpp"

#include "core/guide/guide.hpp"

namespace ui::views::guide {

std::vector<Card> cards() {
  std::vector<Card> out;
  for (const std::string_view value : {core::guide::HERE, core::guide::EXCEL, NO_THANKS}) {
    const std::string v(value);
    // "none" gives the keys guide.start.none and guide.start.none_phrase.
    out.push_back(Card{v, "guide.start." + v, "guide.start." + v + "_phrase"});
  }
  return out;
}

std::optional<std::string> choose(std::string_view value) {
  if (value == NO_THANKS) return std::nullopt;
  return std::string(value);
}

OptionLook option_look(bool inside) {
  return inside ? OptionLook{"hover", "primary"} : OptionLook{"surface", "border"};
}

}  // namespace ui::views::guide
