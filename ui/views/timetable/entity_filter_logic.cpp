/*
 * Turns the school data into the labelled groups the filter dialog lists, and flattens such groups
 * into one list.
 */
#include "ui/views/timetable/entity_filter_logic.hpp"

#include "core/i18n/i18n.hpp"
#include "ui/matrix/view_logic.hpp"

namespace ui::views::entity_filter_logic {

namespace vm = ui::matrix::view_logic;

std::vector<Group> groups(const core::SchoolData& data, std::string_view view) {
  if (view != vm::BY_GRADE) return {Group{std::string(), vm::row_keys(data, view)}};
  std::vector<Group> out;
  for (const auto& section : data.sections) {
    const std::string label = "level." + std::string(core::to_text(section->level));
    const std::string text = section->short_name.empty()
                                 ? section->id
                                 : core::i18n::t("matrix.filter.grade_label",
                                                 {{"name", section->short_name}, {"id", section->id}});
    // Looked up again for each class, because adding a group may move the vector's elements and
    // leave an older pointer dangling. Classes of one level need not be adjacent: levels A, B, A
    // give two groups, the first with two entries.
    Group* group = nullptr;
    for (auto& g : out)
      if (g.first == label) group = &g;
    if (!group) group = &out.emplace_back(label, std::vector<Entry>{});
    group->second.emplace_back(section->id, text);
  }
  return out;
}

std::vector<Entry> entries(const std::vector<Group>& groups) {
  std::vector<Entry> out;
  for (const auto& g : groups) out.insert(out.end(), g.second.begin(), g.second.end());
  return out;
}

}  // namespace ui::views::entity_filter_logic
