#pragma once
// The school setup area's decisions without a display: which pills may be picked, whether an edit
// key reaches the shown sub-view, and what each pill reads with the guide's done marks.
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace ui::views::school_setup {

// Whether the pill of `subtab` may be picked: every pill while a project is open, else only the
// import-audit page's.
bool pill_enabled(std::string_view subtab, bool project_open);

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

// What a pill reads: "setup.<id>" translated, wrapped in "guide.tab_done" when the id is marked.
std::string pill_label(std::string_view subtab, const std::set<std::string>& marks);

// The marks the guide gives, as a set; whether they differ from `current` (order and repeats do
// not count).
std::set<std::string> marks_of(const std::vector<std::string>& subtabs);
bool marks_change(const std::set<std::string>& current, const std::vector<std::string>& subtabs);

}  // namespace ui::views::school_setup
