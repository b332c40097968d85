/*
 * Maps each teacher id to a display colour, using the stored one or a palette entry picked by list
 * position.
 */
#include "core/school/teacher_colors.hpp"

#include "core/base/numbers.hpp"

namespace core::teacher_colors {

std::string default_color(std::int64_t index) {
  return std::string(PALETTE[static_cast<std::size_t>(numbers::floor_mod(index, std::int64_t{16}))]);
}

OrderedMap<std::string, std::string> colors(const std::vector<Ref<Teacher>>& teachers) {
  OrderedMap<std::string, std::string> out;
  for (std::size_t i = 0; i < teachers.size(); ++i) {
    const Teacher& t = *teachers[i];
    // The position counts teachers with their own colour too, so they use up a default.
    out.insert_or_assign(t.id, t.color_hex && !t.color_hex->empty() ? *t.color_hex
                                                                    : default_color(static_cast<std::int64_t>(i)));
  }
  return out;
}

}  // namespace core::teacher_colors
