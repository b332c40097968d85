/*
 * Tries the whole caption, then the short form, then fills lines with the short form's parts.
 */
#include "ui/views/dashboard/kpi_card_logic.hpp"

#include <vector>

namespace ui::views::kpi_card {

std::string choose_caption(const std::string& whole, const std::string& short_form, int width,
                           const std::function<int(const std::string&)>& measure, const std::string& separator) {
  if (short_form.empty() || width <= 1 || measure(whole) <= width) return whole;
  if (separator.empty() || measure(short_form) <= width) return short_form;
  std::vector<std::string> parts;
  for (std::size_t at = 0;;) {
    const std::size_t next = short_form.find(separator, at);
    parts.push_back(short_form.substr(at, next == std::string::npos ? std::string::npos : next - at));
    if (next == std::string::npos) break;
    at = next + separator.size();
  }
  std::string out, line;
  for (const std::string& part : parts) {
    // Example with one unit a character, width 10 and "aaaa, bbbb, cc" split at ", ": "aaaa, bbbb"
    // measures 10 and stays, ", cc" would make 14, so "cc" starts the next line.
    if (!line.empty() && measure(line + separator + part) > width) {
      out += line + "\n";
      line.clear();
    }
    if (!line.empty()) line += separator;
    line += part;
  }
  return out + line;
}

}  // namespace ui::views::kpi_card
