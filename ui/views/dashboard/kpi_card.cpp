/*
 * Builds one figure card out of Tk widgets and keeps its caption, link, accent and bar in step
 * with what it is given and how wide it is. The setters store what a later redraw needs, so a
 * resize can repeat the work without the caller. A new caption, a changed link or a new card width
 * leads to fit_caption, which asks choose_caption for a text and hands it to the eliding label.
 * The bar takes a path of its own, from set_progress or a resize of the bar to draw_bar.
 */
#include "ui/views/dashboard/kpi_card.hpp"

#include "ui/look/icons.hpp"
#include "ui/look/relayout_host.hpp"
#include "ui/look/theme.hpp"
#include "ui/views/dashboard/kpi_card_logic.hpp"
#include "ui/widgets/elided.hpp"
#include "ui/widgets/geometry.hpp"
#include "ui/widgets/tab_stop.hpp"
#include "ui/widgets/tooltip.hpp"

namespace ui::views {

using theme::px;
using theme::TOKENS;

KpiCard::KpiCard(const tk::Widget& parent, std::string icon_name, std::string accent)
    : icon_name_(std::move(icon_name)), accent_(std::move(accent)) {
  const std::string& surface = TOKENS.surface;
  card_ = tk::Widget::create(parent, "frame", {{"-bg", surface},
                                               {"-bd", 0},
                                               {"-highlightthickness", 1},
                                               {"-highlightbackground", TOKENS.border},
                                               {"-highlightcolor", TOKENS.border},
                                               {"-padx", px(14)},
                                               {"-pady", px(8)}});
  const tk::Widget head = tk::Widget::create(card_, "frame", {{"-bg", surface}});
  head.pack({.side = tk::Side::Top, .fill = tk::Fill::X});
  icon_box_ = tk::Widget::create(head, "frame", {{"-bg", TOKENS.surface_alt}, {"-padx", px(8)}, {"-pady", px(8)}});
  icon_box_.pack({.side = tk::Side::Left, .padx = {0, px(14)}, .anchor = "n"});
  icon_ = icons::icon(icon_name_, 28, accent_);
  icon_label_ = tk::Widget::create(icon_box_, "label", {{"-image", icon_.name()}, {"-bg", TOKENS.surface_alt}, {"-bd", 0}});
  icon_label_.pack();
  texts_ = tk::Widget::create(head, "frame", {{"-bg", surface}});
  texts_.pack({.side = tk::Side::Left, .fill = tk::Fill::X, .expand = true});
  title_label = theme::make_label(texts_, {.role = "body_bold", .color = TOKENS.text_muted, .bg = surface}, {{"-anchor", "w"}});
  title_label.pack({.fill = tk::Fill::X});
  value_label = theme::make_label(texts_, {.role = "kpi", .bg = surface}, {{"-anchor", "w"}});
  // A narrow card cuts its figure's words with an ellipsis, whole in its tip.
  widgets::elided::make(value_label);
  value_label.pack({.fill = tk::Fill::X});
  caption_row_ = tk::Widget::create(texts_, "frame", {{"-bg", surface}});
  caption_row_.pack({.fill = tk::Fill::X});
  caption_label = theme::make_label(caption_row_, {.role = "small", .color = TOKENS.text_muted, .bg = surface},
                                    {{"-anchor", "w"}, {"-justify", "left"}});
  // Cut with an ellipsis where even the short form is too long for one line and cannot be broken
  // onto more; the link keeps its room.
  widgets::elided::make(caption_label, false);
  caption_label.pack({.side = tk::Side::Left, .fill = tk::Fill::X, .expand = true});
  link_label = theme::make_label(caption_row_, {.role = "small", .color = TOKENS.primary, .bg = surface},
                                 {{"-cursor", "hand2"}});
  // The click and the tab stop both look up on_link_ when they fire, so set_link can swap the
  // command without binding again. An empty command does nothing.
  link_label.bind("<Button-1>", [this](const tk::Event&) {
    if (on_link_) on_link_();
  });
  widgets::make_tab_stop(link_label, surface, [this] {
    if (on_link_) on_link_();
  });
  // The bar is created here but not packed; it takes up no room until set_progress is given a
  // fraction.
  bar = tk::Canvas::create(card_, {{"-height", px(6)}, {"-bg", TOKENS.surface_alt}, {"-bd", 0}, {"-highlightthickness", 0}});
  bar_fill = bar.create_rectangle(0, 0, 0, 0, {{"-width", 0}, {"-fill", accent_}});
  bar.bind("<Configure>", [this](const tk::Event&) { draw_bar(); });

  // The size reported is the width alone. The number of caption lines changes the card's height,
  // which plays no part in the fit.
  caption_fit_ = std::make_unique<relayout::Relayout>(relayout::widget_host(card_), "kpi.caption",
                                                      [this] { fit_caption(); },
                                                      [this] { return relayout::Size{card_.width()}; });
  card_.bind("<Configure>", [request = caption_fit_->requester()](const tk::Event&) { request(); }, tk::Bind::Add);
  // The whole caption as a tip, while the short form or a cut one is shown.
  widgets::attach(caption_label, [this] { return caption() != whole_ ? whole_ : std::string(); });
}

void KpiCard::set_value(std::string_view text) { widgets::elided::set_text(value_label, std::string(text)); }

// The three texts are stored before fit_caption runs, because it reads them from the members, as
// does the tooltip.
void KpiCard::set_caption(std::string text, std::string_view color, std::string short_form, std::string separator) {
  whole_ = std::move(text);
  short_ = std::move(short_form);
  separator_ = std::move(separator);
  caption_label.configure("-fg", color.empty() ? std::string_view(TOKENS.text_muted) : color);
  fit_caption();
}

// Reads the label back, so the result can differ from the text passed to set_caption.
std::string KpiCard::caption() const { return caption_label.cget_str("-text"); }

// Example: a text column of 200 pixels, a link of 50 with a gap of 8, and a label padding and
// border of 1 each leave 200 - 58 - 4 = 138 pixels for the caption.
void KpiCard::fit_caption() {
  const tk::Font small = theme::font("small");
  // A link that is not packed takes no room, so the caption gets the whole column.
  const int link = link_label.managed() ? link_label.reqwidth() + px(8) : 0;
  // The room for the text inside the label's own padding and border, as the label cuts it.
  const int frame = 2 * static_cast<int>(caption_label.cget("-padx").to_int() + caption_label.cget("-bd").to_int() +
                                         caption_label.cget("-highlightthickness").to_int());
  const std::string chosen = kpi_card::choose_caption(
      whole_, short_, texts_.width() - link - frame, [&small](const std::string& text) { return small.measure(text); },
      separator_);
  widgets::elided::set_text(caption_label, chosen);
}

void KpiCard::set_accent(std::string_view accent) {
  if (accent == accent_) return;
  accent_ = std::string(accent);
  icon_ = icons::icon(icon_name_, 28, accent_);
  icon_label_.configure("-image", icon_.name());
  bar.itemconfigure(bar_fill, {{"-fill", accent_}});
}

// Ends with a new fit, since showing, hiding or rewording the link changes the room left for the
// caption.
void KpiCard::set_link(std::string_view text, std::function<void()> command) {
  on_link_ = std::move(command);
  link_label.configure("-text", text);
  if (!text.empty())
    link_label.pack({.side = tk::Side::Left, .padx = {px(8), 0}});
  else
    link_label.pack_forget();
  fit_caption();
}

void KpiCard::set_progress(std::optional<double> fraction) {
  if (!fraction) {
    bar.pack_forget();
    return;
  }
  // Stored as well as drawn: the bar's Configure event calls draw_bar again once the packed canvas
  // gets its real width.
  fraction_ = widgets::clamp_fraction(*fraction);
  bar.pack({.side = tk::Side::Bottom, .fill = tk::Fill::X, .pady = {px(8), 0}});
  draw_bar();
}

void KpiCard::draw_bar() {
  bar.coords(bar_fill, {0, 0, static_cast<double>(widgets::fill_width(bar.width(), fraction_)), static_cast<double>(bar.height())});
}

}  // namespace ui::views
