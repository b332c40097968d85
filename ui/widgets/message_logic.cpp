/*
 * Counts lines and compares pixel heights; only the closing line needs the translations.
 */
#include "ui/widgets/message_logic.hpp"

#include <algorithm>
#include <cstdint>

#include "core/i18n/i18n.hpp"

namespace ui::widgets::message {

std::string cut_lines(std::string_view message, int max_lines) {
  const std::size_t keep = static_cast<std::size_t>(std::max(max_lines, 2)) - 1;
  // The end of each line but the last, up to one past what the box keeps.
  std::size_t lines = 1;
  std::size_t cut = std::string_view::npos;
  for (std::size_t i = 0; i < message.size(); ++i) {
    if (message[i] != '\n') continue;
    if (lines == keep) cut = i;
    ++lines;
  }
  // With max_lines 20, keep is 19: 20 lines return whole, while 21 are cut after the 19th and the
  // closing line reports 2.
  if (lines <= keep + 1) return std::string(message);
  const auto hidden = static_cast<std::int64_t>(lines - keep);
  return std::string(message.substr(0, cut)) + "\n" + core::i18n::tn("dialog.more", hidden);
}

std::optional<int> scroll_height(int natural, int work_height, int chrome, int floor) {
  const int room = work_height - chrome;
  if (natural <= room) return std::nullopt;
  // Room is negative when chrome exceeds the work height; the floor then decides.
  return std::max(room, floor);
}

}  // namespace ui::widgets::message
