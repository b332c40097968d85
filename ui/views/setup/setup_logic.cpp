/*
 * Display-free decisions for the setup area's pills; the view asks marks_change first, so that
 * marks equal to the ones it holds relabel nothing.
 */
#include "ui/views/setup/setup_logic.hpp"

#include "core/i18n/i18n.hpp"
#include "ui/views/host/navigation.hpp"

namespace ui::views::setup {

bool pill_enabled(std::string_view subtab, bool project_open) {
  return project_open || subtab == navigation::IMPORT_AUDIT;
}

std::string pill_label(std::string_view subtab, const std::set<std::string>& marks) {
  const std::string label = core::i18n::t("setup." + std::string(subtab));
  if (!marks.count(std::string(subtab))) return label;
  return core::i18n::t("guide.tab_done", {{"name", label}});
}

std::set<std::string> marks_of(const std::vector<std::string>& subtabs) {
  return std::set<std::string>(subtabs.begin(), subtabs.end());
}

bool marks_change(const std::set<std::string>& current, const std::vector<std::string>& subtabs) {
  // Compared as sets: the list a, b, a against a current a, b reports no change.
  return marks_of(subtabs) != current;
}

}  // namespace ui::views::setup
