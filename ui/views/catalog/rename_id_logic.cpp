/*
 * Strips the text before comparing, so blanks typed around the current id do not make it new, and
 * the callback sees the stripped text.
 */
#include "ui/views/catalog/rename_id_logic.hpp"

#include "core/base/text.hpp"

namespace ui::views::rename_id {

RenameCheck check(std::string_view typed, const std::string& current, const Problem& problem) {
  RenameCheck out;
  out.text = core::text::strip(typed);
  if (out.text != current && problem) out.message = problem(out.text);
  out.acceptable = !out.text.empty() && out.text != current && out.message.empty();
  return out;
}

}  // namespace ui::views::rename_id
