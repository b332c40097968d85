/*
 * Turns a title key and an icon name into the texts and colours of the placeholder page. Texts are
 * looked up at each call, so calling again after a language change gives the new words.
 */
#include "ui/views/placeholder/placeholder_logic.hpp"

#include "core/i18n/i18n.hpp"
#include "ui/look/palette.hpp"

namespace ui::views::placeholder_logic {

PlaceholderPage present(std::string_view title_key, std::string_view icon_name) {
  const palette::Tokens& tokens = palette::TOKENS;
  return PlaceholderPage{
      .title = core::i18n::t(title_key),
      .notice = core::i18n::t(NOTICE_KEY),
      .icon_name = std::string(icon_name),
      .icon_color = tokens.primary,
      .page_color = tokens.bg,
      .card_color = tokens.surface,
      .notice_color = tokens.text_muted,
  };
}

}  // namespace ui::views::placeholder_logic
