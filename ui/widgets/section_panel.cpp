/*
 * Builds a bordered box from nested Tk frames: header, separator line and body are packed top to
 * bottom, and the body takes the height left over. Inside the header the pack order settles who
 * loses room when it is narrow: the icon comes first, then the buttons, and the texts last. Moving
 * the buttons later repacks only them and restores that order.
 */
#include "ui/widgets/section_panel.hpp"

#include "ui/look/icons.hpp"
#include "ui/look/theme.hpp"
#include "ui/widgets/elided.hpp"

namespace ui::widgets {

using theme::px;
using theme::TOKENS;

SectionPanel::SectionPanel(const tk::Widget& parent, std::string_view icon_name, const Options& options) {
  const std::string& surface = TOKENS.surface;
  // The outline is the highlight ring: one pixel at every scale, alike with and without focus.
  frame_ = tk::Widget::create(parent, "frame", {{"-bg", surface},
                                                {"-bd", 0},
                                                {"-highlightthickness", 1},
                                                {"-highlightbackground", TOKENS.border},
                                                {"-highlightcolor", TOKENS.border}});
  header_ = tk::Widget::create(frame_, "frame", {{"-bg", surface}, {"-padx", px(14)}, {"-pady", px(8)}});
  header_.pack({.side = tk::Side::Top, .fill = tk::Fill::X});
  if (!icon_name.empty()) {
    icon_ = icons::icon(icon_name, ICON_SIZE, options.icon_color.empty() ? TOKENS.primary : options.icon_color);
    tk::Widget::create(header_, "label", {{"-image", icon_->name()}, {"-bg", surface}, {"-bd", 0}})
        .pack({.side = tk::Side::Left, .padx = {0, px(10)}});
  }
  // The buttons are packed before the texts: a narrow header takes its room from the title, never
  // from the buttons.
  actions_ = tk::Widget::create(header_, "frame", {{"-bg", surface}});
  actions_.pack({.side = tk::Side::Right});
  texts_ = tk::Widget::create(header_, "frame", {{"-bg", surface}});
  const tk::Widget& texts = texts_;
  title_ = theme::make_label(texts, {.role = "h2", .color = {}, .bg = surface});
  subtitle_ = theme::make_label(texts, {.role = "small", .color = TOKENS.text_muted, .bg = surface});
  if (options.elide_title) {
    texts.pack({.side = tk::Side::Left, .fill = tk::Fill::X, .expand = true});
    elided::make(title_);
    elided::make(subtitle_);
    // The labels fill the whole row here, and Tk centres text in a label wider than it, so the
    // left anchor is needed.
    title_.configure("-anchor", "w");
    subtitle_.configure("-anchor", "w");
    title_.pack({.fill = tk::Fill::X});
    // Without the option the label is left unpacked but still exists, so callers may set its text
    // either way.
    if (options.subtitle) subtitle_.pack({.fill = tk::Fill::X});
  } else {
    texts.pack({.side = tk::Side::Left});
    title_.pack({.anchor = "w"});
    if (options.subtitle) subtitle_.pack({.anchor = "w"});
  }
  theme::make_line(frame_).pack({.side = tk::Side::Top, .fill = tk::Fill::X});
  body_ = tk::Widget::create(frame_, "frame", {{"-bg", surface}});
  body_.pack({.side = tk::Side::Top, .fill = tk::Fill::Both, .expand = true});
}

// The icon is packed earlier at the left, so the bottom strip spans the header right of the icon
// and the texts get the full width above it.
void SectionPanel::set_actions_below(bool below) {
  // The flag starts false, matching the constructor's packing at the right.
  if (below == actions_below_) return;
  actions_below_ = below;
  actions_.pack_forget();
  // Still packed before the texts, so that they keep their claim on the room.
  if (below)
    actions_.pack({.side = tk::Side::Bottom, .pady = {px(6), 0}, .anchor = "e", .before = &texts_});
  else
    actions_.pack({.side = tk::Side::Right, .before = &texts_});
}

}  // namespace ui::widgets
