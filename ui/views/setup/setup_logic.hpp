#pragma once
// The school setup area's decisions without a display: which pills may be picked and what each
// pill reads with the guide's done marks (the edit keys' rule is ui/views/host/edit_keys_logic).
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace ui::views::setup {

// Whether the pill of `subtab` may be picked: every pill while a project is open, else only the
// import-audit page's.
bool pill_enabled(std::string_view subtab, bool project_open);

// What a pill reads: "setup.<id>" translated, wrapped in "guide.tab_done" when the id is marked.
std::string pill_label(std::string_view subtab, const std::set<std::string>& marks);

// The marks the guide gives, as a set; whether they differ from `current` (order and repeats do
// not count).
std::set<std::string> marks_of(const std::vector<std::string>& subtabs);
bool marks_change(const std::set<std::string>& current, const std::vector<std::string>& subtabs);

}  // namespace ui::views::setup
