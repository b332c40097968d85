#include "core/exporter/packages.hpp"

#include <array>

#include "core/text.hpp"

namespace core::exporter::packages {

namespace {

bool invalid(char32_t c) {
  if (c < 0x20) return true;
  switch (c) {
    case U'<': case U'>': case U':': case U'"': case U'/': case U'\\': case U'|': case U'?': case U'*':
      return true;
    default:
      return false;
  }
}

bool reserved(const std::string& head) {
  static const std::array<std::string_view, 4> fixed{"CON", "PRN", "AUX", "NUL"};
  for (std::string_view name : fixed)
    if (head == name) return true;
  if (head.size() == 4 && (head.starts_with("COM") || head.starts_with("LPT")) && head[3] >= '1' && head[3] <= '9')
    return true;
  return false;
}

void strip_dots_and_blanks(std::u32string& s) {
  while (!s.empty() && (s.back() == U'.' || s.back() == U' ')) s.pop_back();
}

}  // namespace

std::string sanitize(std::string_view name) {
  std::u32string s = text::decode(name);
  for (char32_t& c : s)
    if (invalid(c)) c = U'_';
  s = text::decode(text::strip(text::encode(s)));
  strip_dots_and_blanks(s);

  std::u32string collapsed;
  for (char32_t c : s) {
    const char32_t out = text::is_space(c) ? U'_' : c;
    if (out == U'_' && !collapsed.empty() && collapsed.back() == U'_') continue;
    collapsed.push_back(out);
  }
  std::size_t first = collapsed.find_first_not_of(U'_');
  if (first == std::u32string::npos) return "_";
  collapsed = collapsed.substr(first, collapsed.find_last_not_of(U'_') - first + 1);

  const std::size_t dot = collapsed.find(U'.');
  if (reserved(text::upper(text::encode(collapsed.substr(0, dot))))) collapsed.insert(collapsed.begin(), U'_');
  if (collapsed.size() > MAX_NAME) collapsed.resize(MAX_NAME);
  strip_dots_and_blanks(collapsed);
  if (collapsed.empty()) return "_";
  return text::encode(collapsed);
}

}  // namespace core::exporter::packages
