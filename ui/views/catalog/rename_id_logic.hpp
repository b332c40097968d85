#pragma once
// The display-free side of the rename-identifier dialog: whether the typed identifier may be
// confirmed and what its hint says.
#include <functional>
#include <string>
#include <string_view>

namespace ui::views::rename_id {

// A proposed id -> the message of its problem, "" when it is acceptable.
using Problem = std::function<std::string(const std::string& id)>;

struct RenameCheck {
  std::string text;     // the entry's text without blanks around it
  std::string message;  // the hint: "" for the current id (the callback is then not asked)
  bool acceptable = false;
  bool operator==(const RenameCheck&) const = default;
};

// Judges the entry's text: acceptable when it is not empty, differs from `current` and the
// callback finds no problem with it.
RenameCheck check(std::string_view typed, const std::string& current, const Problem& problem);

}  // namespace ui::views::rename_id
