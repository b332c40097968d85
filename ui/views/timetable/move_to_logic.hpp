#pragma once
// The move-to dialog without its window: the days and teaching periods it offers, what it says
// about the slot picked (text, colour role, whether OK is enabled) and the answer confirming
// gives. Display-free; ui/views/timetable/move_to is the dialog.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/school/models.hpp"
#include "core/solver/manual_edit.hpp"
#include "ui/widgets/choice_logic.hpp"

namespace ui::views::move_to_logic {

using SlotKey = core::manual_edit::SlotKey;  // (day key, period id)
using Targets = core::manual_edit::Targets;
using Describe = std::function<std::string(const core::manual_edit::Target&)>;
using Periods = std::vector<core::Ref<core::Period>>;

// The periods that are not breaks, in the given order.
Periods teaching_periods(const Periods& periods);
// (day key, translated day name) for every day, in order.
widgets::ChoiceOptions day_options(const std::vector<std::string>& days);
// (period id, "move_to.period_option" with the label, or the id for an empty label, and the times)
// for every teaching period.
widgets::ChoiceOptions period_options(const Periods& periods);

// What the status line shows for the slot picked.
struct Status {
  std::string text;
  std::string color;  // a colour role of the palette: "text_muted", "text" or "danger"
  bool ok_enabled = false;
  bool operator==(const Status&) const = default;
};

// The slot's target, or null when either choice is missing or the targets lack the pair.
const core::manual_edit::Target* target_of(const Targets& targets, const std::optional<std::string>& day,
                                           const std::optional<std::string>& period_id);
// The block's own slot (or a pair without target): the same-place text, muted, OK disabled; a
// droppable slot: its description in the text colour, OK enabled; a blocked one: in danger, disabled.
Status status(const Targets& targets, const Describe& describe, const std::optional<std::string>& day,
              const std::optional<std::string>& period_id);
// The pair picked when it is droppable; none otherwise (confirming then does nothing).
std::optional<SlotKey> accept(const Targets& targets, const std::optional<std::string>& day,
                              const std::optional<std::string>& period_id);

}  // namespace ui::views::move_to_logic
