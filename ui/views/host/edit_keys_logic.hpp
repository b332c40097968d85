#pragma once
// Which edit keys reach a screen's own undo history: the rule every screen with an edit history
// follows, whatever holds the keyboard focus.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ui::views::edit_keys {

// The widget that holds the keyboard focus: its Tk class and, for a combobox, whether it is
// read-only.
struct Focus {
  std::string widget_class;
  bool readonly = false;
};

// The undo history a sub-view offers to the edit keys; a sub-view without one keeps the defaults.
class EditHistory {
 public:
  virtual ~EditHistory() = default;
  virtual bool undo() { return false; }
  virtual bool redo() { return false; }
};

// Whether an edit key typed with `focus` may reach the sub-view: only "undo" and "redo", and never
// while the focus is in a field being typed in (an entry, a text, a combobox that takes typing),
// where the key belongs to the field.
bool key_reaches_subview(std::string_view name, const std::optional<Focus>& focus);

// Carries out `name` on `history` when the key reaches it; true when the sub-view acted on it.
bool handle_key(std::string_view name, const std::optional<Focus>& focus, EditHistory& history);

// The order in which the pages `pages` (tabs or sub-tabs, in their own order) commit what is being
// typed in them before a command reads or replaces the document: the page `shown` first, then the
// others in order. A page not among `pages` is left out.
std::vector<std::string> commit_order(const std::optional<std::string>& shown, const std::vector<std::string>& pages);

}  // namespace ui::views::edit_keys
