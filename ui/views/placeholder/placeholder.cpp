/*
 * Builds a centred card with an icon, a title and a notice, from the plain values that present()
 * returns. The constructor creates the widgets once; a language change asks present() again with
 * the stored key and rewrites the two texts.
 */
#include "ui/views/placeholder/placeholder.hpp"

#include <utility>

#include "ui/look/icons.hpp"
#include "ui/look/theme.hpp"
#include "ui/views/placeholder/placeholder_logic.hpp"

namespace ui::views {

namespace presenter = placeholder_logic;
using theme::px;

PlaceholderView::PlaceholderView(const tk::Widget& parent, std::string title_key, std::string icon_name)
    : title_key_(std::move(title_key)), icon_name_(std::move(icon_name)) {
  // Read from the members, because both parameters have already been moved from.
  const presenter::PlaceholderPage page = presenter::present(title_key_, icon_name_);
  page_ = tk::Widget::create(parent, "frame", {{"-bg", page.page_color}, {"-bd", 0}, {"-highlightthickness", 0}});
  card_ = theme::make_panel(page_, page.card_color);
  card_.place({.relx = presenter::CARD_RELX, .rely = presenter::CARD_RELY, .anchor = "center"});
  tk::Widget inner = tk::Widget::create(
      card_, "frame",
      {{"-bg", page.card_color}, {"-padx", px(presenter::CARD_PADX)}, {"-pady", px(presenter::CARD_PADY)}});
  inner.pack();
  icon_ = icons::icon(page.icon_name, presenter::ICON_SIZE, page.icon_color);
  tk::Widget::create(inner, "label", {{"-image", icon_.name()}, {"-bg", page.card_color}, {"-bd", 0}}).pack();
  title_ = theme::make_label(inner, {.role = "h1", .color = {}, .bg = page.card_color});
  title_.pack({.pady = {px(presenter::TITLE_SPACE_ABOVE), px(presenter::TITLE_SPACE_BELOW)}});
  notice_ = theme::make_label(inner, {.role = "body", .color = page.notice_color, .bg = page.card_color});
  notice_.pack();
  // The labels were made without text; this is where they first get it.
  title_.configure("-text", page.title);
  notice_.configure("-text", page.notice);
}

void PlaceholderView::retranslate() {
  Translatable::retranslate();
  const presenter::PlaceholderPage page = presenter::present(title_key_, icon_name_);
  // Once the labels are destroyed, configuring them would be a Tcl error, so a late language
  // change stops here. Colours and icon do not depend on the language and are left alone.
  if (!title_.exists()) return;
  title_.configure("-text", page.title);
  notice_.configure("-text", page.notice);
}

}  // namespace ui::views
