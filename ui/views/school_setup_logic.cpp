#include "ui/views/school_setup_logic.hpp"

#include "core/i18n/i18n.hpp"
#include "ui/shell/navigation.hpp"

namespace ui::views::school_setup {

bool pill_enabled(std::string_view subtab, bool project_open) {
  return project_open || subtab == navigation::IMPORT_AUDIT;
}

bool key_reaches_subview(std::string_view name, const std::optional<Focus>& focus) {
  if (name != "undo" && name != "redo") return false;
  if (!focus) return true;
  const std::string& cls = focus->widget_class;
  if (cls == "Entry" || cls == "TEntry" || cls == "Text") return false;
  // A combobox that takes typing is a text field too: its own undo would be lost to the project's.
  if (cls == "TCombobox" && !focus->readonly) return false;
  return true;
}

bool handle_key(std::string_view name, const std::optional<Focus>& focus, EditHistory& history) {
  if (!key_reaches_subview(name, focus)) return false;
  return name == "undo" ? history.undo() : history.redo();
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
  return marks_of(subtabs) != current;
}

}  // namespace ui::views::school_setup
