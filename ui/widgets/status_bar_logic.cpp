#include "ui/widgets/status_bar_logic.hpp"

#include <stdexcept>

#include "core/i18n/i18n.hpp"
#include "ui/look/palette.hpp"

namespace ui::widgets::status_bar {

using palette::TOKENS;

std::string state_color(std::string_view state) {
  if (state == READY) return TOKENS.success;
  if (state == SOLVING) return TOKENS.primary;
  if (state == UNSAVED) return TOKENS.warning;
  if (state == NO_FILE) return TOKENS.border;
  throw std::out_of_range("unknown status bar state: " + std::string(state));
}

std::string state_text(std::string_view state) { return core::i18n::t("status." + std::string(state)); }

std::string saved_text(const std::optional<core::date_format::DateTime>& when, bool has_file) {
  if (!has_file) return {};
  if (!when) return core::i18n::t("status.never_saved");
  // A missing pattern comes back as its bracketed key, which holds no directive and stands as it is.
  const std::string stamp = core::date_format::format(core::i18n::t("format.datetime"), *when);
  return core::i18n::t("status.last_saved", {{"when", stamp}});
}

}  // namespace ui::widgets::status_bar
