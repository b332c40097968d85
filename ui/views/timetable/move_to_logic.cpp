/*
 * Decides what the move-to dialog offers, says and accepts, from the slot targets alone. status()
 * and accept() both go through target_of(), so the text shown and the answer given rest on the
 * same lookup.
 */
#include "ui/views/timetable/move_to_logic.hpp"

#include "core/i18n/i18n.hpp"

namespace ui::views::move_to_logic {

namespace me = core::manual_edit;

// Null entries are dropped along with the breaks, so period_options() can use each period without
// a check of its own.
Periods teaching_periods(const Periods& periods) {
  Periods out;
  for (const auto& p : periods)
    if (p && !p->is_break) out.push_back(p);
  return out;
}

widgets::ChoiceOptions day_options(const std::vector<std::string>& days) {
  widgets::ChoiceOptions out;
  for (const auto& day : days) out.push_back({day, core::i18n::t("day." + day)});
  return out;
}

widgets::ChoiceOptions period_options(const Periods& periods) {
  widgets::ChoiceOptions out;
  for (const auto& p : teaching_periods(periods))
    out.push_back({p->id, core::i18n::t("move_to.period_option", {{"label", p->label.empty() ? p->id : p->label},
                                                                  {"start", p->start_time},
                                                                  {"end", p->end_time}})});
  return out;
}

const me::Target* target_of(const Targets& targets, const std::optional<std::string>& day,
                            const std::optional<std::string>& period_id) {
  // A list without a choice is treated like a pair without a target: callers have just the null
  // result to test.
  if (!day || !period_id) return nullptr;
  return me::find_target(targets, *day, *period_id);
}

Status status(const Targets& targets, const Describe& describe, const std::optional<std::string>& day,
              const std::optional<std::string>& period_id) {
  const me::Target* target = target_of(targets, day, period_id);
  // Tested before is_droppable, so that the block's own slot gets the muted text and a disabled OK
  // whatever that function says of it.
  if (!target || target->kind == me::ORIGIN) return {core::i18n::t("move_to.same_place"), "text_muted", false};
  const bool droppable = me::is_droppable(target->kind);
  // An empty describe function would throw when called, so it gives an empty text instead.
  return {describe ? describe(*target) : std::string(), droppable ? "text" : "danger", droppable};
}

std::optional<SlotKey> accept(const Targets& targets, const std::optional<std::string>& day,
                              const std::optional<std::string>& period_id) {
  const me::Target* target = target_of(targets, day, period_id);
  if (!target || !me::is_droppable(target->kind)) return std::nullopt;
  // Both optionals hold a value here, because target_of() returns null if either is missing.
  return SlotKey{*day, *period_id};
}

}  // namespace ui::views::move_to_logic
