#include "ui/widgets/elide.hpp"

#include "core/base/text.hpp"

namespace ui::widgets {

std::string elide_left(std::string_view text, const Measure& measure, int width, std::string_view ellipsis) {
  if (measure(text) <= width) return std::string(text);
  std::u32string rest = core::text::decode(text);
  std::size_t cut = 0;
  auto candidate = [&] { return std::string(ellipsis) + core::text::encode(std::u32string_view(rest).substr(cut)); };
  while (cut < rest.size() && measure(candidate()) > width) ++cut;
  return candidate();
}

std::string elide_right(std::string_view text, const Measure& measure, int width, std::string_view ellipsis) {
  if (measure(text) <= width) return std::string(text);
  std::u32string rest = core::text::decode(text);
  while (!rest.empty() && measure(core::text::encode(rest) + std::string(ellipsis)) > width) rest.pop_back();
  return core::text::rstrip(core::text::encode(rest)) + std::string(ellipsis);
}

}  // namespace ui::widgets
