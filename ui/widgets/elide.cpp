#include "ui/widgets/elide.hpp"

#include <utility>

#include "core/base/text.hpp"
#include "ui/widgets/header_logic.hpp"

namespace ui::widgets {

namespace {

// The largest count in [0, n] for which `fits` holds, given that it holds for every count below one
// for which it holds (a text's width does not shrink as code points are added); 0 when none does.
// Measures about log2(n) candidates instead of one per removed code point.
template <typename Fits>
std::size_t longest_fitting(std::size_t n, const Fits& fits) {
  std::size_t lo = 0, hi = n;  // fits(lo) is taken as true, fits(hi + 1) as false
  while (lo < hi) {
    const std::size_t mid = lo + (hi - lo + 1) / 2;
    if (fits(mid))
      lo = mid;
    else
      hi = mid - 1;
  }
  return lo;
}

}  // namespace

std::string elide_left(std::string_view text, const Measure& measure, int width, std::string_view ellipsis) {
  if (measure(text) <= width) return std::string(text);
  const std::u32string rest = core::text::decode(text);
  auto candidate = [&](std::size_t kept) {
    return std::string(ellipsis) + core::text::encode(std::u32string_view(rest).substr(rest.size() - kept));
  };
  const std::size_t kept =
      longest_fitting(rest.size(), [&](std::size_t k) { return measure(candidate(k)) <= width; });
  return candidate(kept);
}

std::string elide_right(std::string_view text, const Measure& measure, int width, std::string_view ellipsis) {
  if (measure(text) <= width) return std::string(text);
  const std::u32string rest = core::text::decode(text);
  auto prefix = [&](std::size_t kept) { return core::text::encode(std::u32string_view(rest).substr(0, kept)); };
  const std::size_t kept =
      longest_fitting(rest.size(), [&](std::size_t k) { return measure(prefix(k) + std::string(ellipsis)) <= width; });
  return core::text::rstrip(prefix(kept)) + std::string(ellipsis);
}

namespace {

// The text's parts, each ending after one of `marks` (the last part after none).
std::vector<std::string> parts_after(std::string_view text, std::string_view marks) {
  std::vector<std::string> parts;
  std::string part;
  for (char c : text) {
    part += c;
    if (marks.find(c) != std::string_view::npos) parts.push_back(std::exchange(part, {}));
  }
  if (!part.empty() || parts.empty()) parts.push_back(part);
  return parts;
}

// The parts on lines of at most `width`, as many a line as fit; a part wider than a line alone
// shortened in its middle.
std::vector<std::string> lines_of(const std::vector<std::string>& parts, const Measure& measure, int width) {
  std::vector<std::string> lines;
  for (const std::string& p : parts) {
    if (!lines.empty() && measure(lines.back() + p) <= width)
      lines.back() += p;
    else
      lines.push_back(p);
  }
  for (std::string& line : lines)
    if (measure(line) > width) line = header::fit(line, measure, width);
  return lines;
}

bool is_break(char c) { return c == ' ' || c == '\t' || c == '\n'; }

}  // namespace

std::string break_long_words(std::string_view text, const Measure& measure, int width) {
  std::string out;
  std::size_t at = 0;
  while (at < text.size()) {
    if (is_break(text[at])) {
      out += text[at++];
      continue;
    }
    std::size_t end = at;
    while (end < text.size() && !is_break(text[end])) ++end;
    const std::string_view word = text.substr(at, end - at);
    at = end;
    if (width <= 0 || measure(word) <= width) {
      out += word;
      continue;
    }
    const auto lines = lines_of(parts_after(word, "/\\._-"), measure, width);
    for (std::size_t i = 0; i < lines.size(); ++i) out += (i ? "\n" : "") + lines[i];
  }
  return out;
}

std::vector<std::string> path_lines(std::string_view path, const Measure& measure, int width) {
  return lines_of(parts_after(path, "/\\"), measure, width);
}

}  // namespace ui::widgets
