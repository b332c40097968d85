/*
 * Translates between a grouping and one group number per level: `preselected` goes from groups to
 * numbers, `grouping` goes back, and `options` lists the numbers to pick from.
 */
#include "ui/views/school_day/level_groups_logic.hpp"

#include <algorithm>
#include <cstdint>

#include "core/base/text.hpp"
#include "core/i18n/i18n.hpp"

namespace ui::views::level_groups {

std::vector<std::pair<std::string, std::string>> options(std::size_t levels) {
  std::vector<std::pair<std::string, std::string>> out;
  for (std::size_t n = 1; n <= levels; ++n)
    out.emplace_back(std::to_string(n), core::i18n::t("school_day.groups.group", {{"number", static_cast<std::int64_t>(n)}}));
  return out;
}

std::vector<int> preselected(const Levels& levels, const Grouping& current) {
  std::vector<int> out;
  for (core::Level level : levels) {
    int number = 1;
    // The search goes on after a match, which is why the later of two groups naming a level wins.
    for (std::size_t g = 0; g < current.size(); ++g)
      if (std::find(current[g].begin(), current[g].end(), level) != current[g].end()) number = static_cast<int>(g) + 1;
    out.push_back(number);
  }
  return out;
}

Grouping grouping(const Levels& levels, const std::vector<std::optional<std::string>>& values) {
  // (number, its levels) in the order the numbers are first met, then sorted by number.
  std::vector<std::pair<std::int64_t, Levels>> groups;
  for (std::size_t i = 0; i < levels.size() && i < values.size(); ++i) {
    const auto number = values[i] ? core::text::parse_int(*values[i]) : std::nullopt;
    if (!number) continue;
    auto it = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == *number; });
    if (it == groups.end()) {
      groups.emplace_back(*number, Levels{});
      // Taken afresh because `emplace_back` may move the storage and invalidate `it`.
      it = groups.end() - 1;
    }
    it->second.push_back(levels[i]);
  }
  // Levels A, B, C with 3, 1, 3 are collected as (3: A, C), (1: B) and come out as {B}, {A, C}.
  // The numbers are then dropped, so gaps close up: `preselected` would give B 1, and A and C 2.
  std::stable_sort(groups.begin(), groups.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  Grouping out;
  for (auto& [number, group] : groups) out.push_back(std::move(group));
  return out;
}

}  // namespace ui::views::level_groups
