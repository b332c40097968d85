#pragma once
// The display-free side of a catalog screen's edit path: what committing one form field does (refuse,
// change nothing, rename the entity, or write a value), the values a typed text must not repeat,
// the hint line under a field, the problem of a proposed identifier and the lines of the question
// asked before an identifier that other rows refer to is changed.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/ordered_map.hpp"
#include "core/catalog/catalog_rules.hpp"
#include "core/school/models.hpp"
#include "ui/views/catalog/catalog_logic.hpp"

namespace ui::views::catalog_commands {

using catalog::Field;
using core::catalog_rules::Problem;

// What a field commit does.
enum class CommitKind { Refuse, NoChange, Rename, Set };
struct CommitDecision {
  CommitKind kind = CommitKind::NoChange;
  core::FieldValue value{};  // Set: the value written (none clears the cell)
  std::string text{};        // Rename: the new identifier
  bool restore = false;      // Refuse: the field shows the stored value again, the problem under it;
                             // NoChange: the typed text stores as the value held, which the field shows
  bool operator==(const CommitDecision&) const = default;
};

// What a commit is decided from. `typed`: the entry's text (TEXT and INTEGER fields); `problem`:
// the live check of that text; `picked`: the colour a colour widget gave, or the value of the
// option a choice holds (none or "" for no value).
struct CommitInput {
  std::string_view sheet;
  const Field* field = nullptr;
  core::FieldValue stored{};
  std::string typed{};
  std::optional<Problem> problem{};
  std::optional<std::string> picked{};
};

// Typed fields: the text the stored value shows as changes nothing; else an error refuses (a
// warning does not) and the value is what `parse` gives for the text. Colour fields: the colour as `parse` stores it. Choices: the picked value, none for "".
// A value equal to the stored one, or the field's default (parsed) on an empty cell, changes
// nothing; the key column renames; anything else sets the value.
CommitDecision decide_commit(const CommitInput& in);

// Whether `column` is the key column of `sheet`.
bool is_key_column(std::string_view sheet, std::string_view column);

// The values a typed text of `column` must not repeat: for the key column the sheet's ids without
// every one equal to `selected_id`; for "abbreviation" the other entities' abbreviations (empty
// ones included), in entity order; nothing for other columns.
std::vector<std::string> others(std::string_view sheet, std::string_view column,
                                const std::optional<std::string>& selected_id, const std::vector<std::string>& ids,
                                const std::vector<catalog::Entity>& entities);

// The hint under a field: a problem's message in `danger` (errors) or `warning`, else the field's
// standing hint (text and colour).
struct Hint {
  std::string text;
  std::string color;
  bool operator==(const Hint&) const = default;
};
Hint hint_of(const std::optional<Problem>& problem, const std::pair<std::string, std::string>& standing);

// The most characters of the user's own text (an identifier, an abbreviation) a problem's message
// repeats; a longer text is shown as its first characters and an ellipsis.
inline constexpr std::size_t QUOTED_MOST = 24;

// `problem` with the texts it quotes ("value", "other", "shown") cut to QUOTED_MOST characters.
Problem quoted_short(Problem problem);

// Every problem a typed text of `column` can raise, each with the longest parameters it takes (a
// quoted text of QUOTED_MOST characters): the room the form keeps for the field's problem is the
// room the longest of them needs.
std::vector<Problem> possible_problems(std::string_view sheet, std::string_view column);

// The message of the error a proposed identifier raises in the key column of `sheet` (the other
// rows' ids compared, those equal to `selected_id` left out), "" when it is acceptable; warnings
// do not count.
std::string id_problem(std::string_view sheet, std::string_view text, const std::vector<std::string>& ids,
                       const std::optional<std::string>& selected_id);

// The lines of the rename question: "catalog.rename.intro" (old, new), then one counted line
// "catalog.rename.rows" per referring sheet in the order given, named by `titles` (the sheet's
// title in the user's workbook; its key when the title is unknown).
std::vector<std::string> rename_lines(const std::string& old_id, const std::string& new_id,
                                      const core::OrderedMap<std::string, std::int64_t>& counts,
                                      const core::OrderedMap<std::string, std::string>& titles);

}  // namespace ui::views::catalog_commands
