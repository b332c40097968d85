#include "ui/views/host/edit_keys_logic.hpp"

namespace ui::views::edit_keys {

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

}  // namespace ui::views::edit_keys
