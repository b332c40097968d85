/*
 * Decides whether undo and redo go to a sub-view's history or stay with the focused field, and
 * orders pages for committing typed values.
 */
#include "ui/views/host/edit_keys_logic.hpp"

#include <algorithm>

namespace ui::views::edit_keys {

bool key_reaches_subview(std::string_view name, const std::optional<Focus>& focus) {
  if (name != "undo" && name != "redo") return false;
  // With no focused widget there is no field to claim the key.
  if (!focus) return true;
  const std::string& cls = focus->widget_class;
  if (cls == "Entry" || cls == "TEntry" || cls == "Text") return false;
  // A combobox that takes typing is a text field too: its own undo would be lost to the project's.
  if (cls == "TCombobox" && !focus->readonly) return false;
  return true;
}

bool handle_key(std::string_view name, const std::optional<Focus>& focus, EditHistory& history) {
  if (!key_reaches_subview(name, focus)) return false;
  // The check above let only two names through, so anything but "undo" is "redo" here.
  return name == "undo" ? history.undo() : history.redo();
}

std::vector<std::string> commit_order(const std::optional<std::string>& shown, const std::vector<std::string>& pages) {
  std::vector<std::string> out;
  out.reserve(pages.size());
  if (shown && std::find(pages.begin(), pages.end(), *shown) != pages.end()) out.push_back(*shown);
  // With `shown` "b" and pages a, b, c the result is b, a, c; an unknown `shown` matches nothing,
  // leaving a, b, c.
  for (const std::string& page : pages)
    if (!shown || page != *shown) out.push_back(page);
  return out;
}

}  // namespace ui::views::edit_keys
