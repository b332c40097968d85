#pragma once
// What the delete-entity dialog and the blocked-slot reason dialog decide, without a display: how
// the replacement choice, the warning and the confirm button follow the selected mode, what
// confirming answers, and the reason dialog's prompt and answer.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ui::dialogs::delete_entity {

// The one mode the dialog knows: the references move to the replacement chosen.
inline constexpr std::string_view REASSIGN = "reassign";

// (mode key, label), shown in the order given.
using Modes = std::vector<std::pair<std::string, std::string>>;
// (identifier, label) of the entities that may take over the references; labels may repeat.
using Candidates = std::vector<std::pair<std::string, std::string>>;
// The warning about a replacement (the empty text when there is nothing to say).
using Warn = std::function<std::string(const std::string& id)>;
// (mode key, replacement identifier for "reassign", none otherwise).
using Answer = std::pair<std::string, std::optional<std::string>>;
// What confirming a mode (with the replacement chosen, none for other modes or an empty choice)
// removes, in a line shown under that mode; the empty text when there is nothing to say.
using Outcome = std::function<std::string(const std::string& mode, const std::optional<std::string>& replacement)>;
// Why confirming a mode (with the replacement chosen, none for other modes) would be refused, in
// the words the refusal uses; the empty text when the deletion can be made.
using Refuse = std::function<std::string(const std::string& mode, const std::optional<std::string>& replacement)>;

// How the dialog looks for a selection.
struct DeleteState {
  std::string choice_state;  // "readonly" while reassigning, else "disabled"
  std::string caution;
  bool ok_enabled = true;
  bool operator==(const DeleteState&) const = default;
};

// The state for the selected mode and the replacement chosen (none when the choice is empty or
// there is none). `warn` is called only while reassigning, with a non-empty identifier. A choice
// `refuse` gives a reason for keeps the confirm button off and shows that reason under the warning.
DeleteState refresh(std::string_view mode, const std::optional<std::string>& chosen, const Warn& warn,
                    const Refuse& refuse = {});

// The answer on confirming; none (the dialog stays open) while reassigning without a replacement.
std::optional<Answer> accept(std::string_view mode, const std::optional<std::string>& chosen);

// The reason dialog's prompt key for the number of slots concerned.
std::string_view reason_prompt_key(std::int64_t count);

// The reason confirmed: the entry's text without white space around it (the full Unicode set),
// cut to the longest text a workbook cell holds at a character boundary. Never none: an empty
// entry answers the empty text.
std::string reason_answer(std::string_view text);

}  // namespace ui::dialogs::delete_entity
