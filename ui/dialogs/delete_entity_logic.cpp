/*
 * Works out the dialogs' state and answers from plain strings and callbacks, without touching a
 * widget or keeping anything between calls. The dialog calls refresh on each change of the
 * selection and accept on confirming, and both apply the same condition: reassigning needs a
 * non-empty replacement.
 */
#include "ui/dialogs/delete_entity_logic.hpp"

#include "core/base/text.hpp"
#include "core/xlsx/workbook.hpp"

namespace ui::dialogs::delete_entity {

DeleteState refresh(std::string_view mode, const std::optional<std::string>& chosen, const Warn& warn,
                    const Refuse& refuse) {
  const bool reassigning = mode == REASSIGN;
  const bool has_id = reassigning && chosen && !chosen->empty();
  DeleteState state;
  state.choice_state = reassigning ? "readonly" : "disabled";
  if (has_id && warn) state.caution = warn(*chosen);
  state.ok_enabled = !reassigning || has_id;
  if (state.ok_enabled && refuse) {
    // Asked only once the mode could otherwise be confirmed, so it never gets "reassign" without a
    // replacement.
    const std::string reason = refuse(std::string(mode), has_id ? chosen : std::nullopt);
    if (!reason.empty()) {
      // A warning "A" and a reason "B" show as two lines, "A" above "B"; a reason alone gets no
      // blank line before it.
      state.caution = state.caution.empty() ? reason : state.caution + "\n" + reason;
      state.ok_enabled = false;
    }
  }
  return state;
}

std::optional<Answer> accept(std::string_view mode, const std::optional<std::string>& chosen) {
  if (mode != REASSIGN) return Answer{std::string(mode), std::nullopt};
  if (!chosen || chosen->empty()) return std::nullopt;
  return Answer{std::string(mode), chosen};
}

std::string_view reason_prompt_key(std::int64_t count) {
  return count > 1 ? "availability.reason_prompt_many" : "availability.reason_prompt";
}

std::string reason_answer(std::string_view text) {
  const std::string stripped = core::text::strip(text);
  // The reason ends up in a workbook cell: a longer text would make the edit that writes it fail.
  const std::u32string points = core::text::decode(stripped);
  std::size_t units = 0;
  std::size_t kept = 0;
  // The limit is counted in UTF-16 units, where a code point from 0x10000 up takes two. With a
  // limit of 5, three such characters keep two: they use 4 units, and the third would need 6.
  for (; kept < points.size(); ++kept) {
    const std::size_t width = points[kept] >= 0x10000 ? 2 : 1;
    if (units + width > core::xlsx::MAX_CELL_TEXT) break;
    units += width;
  }
  if (kept < points.size()) return core::text::encode(std::u32string_view(points).substr(0, kept));
  return stripped;
}

}  // namespace ui::dialogs::delete_entity
