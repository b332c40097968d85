#include "ui/widgets/step_card.hpp"

#include <algorithm>

#include "ui/look/icons.hpp"
#include "ui/look/theme.hpp"
#include "ui/look/theme_layer.hpp"
#include "ui/widgets/elided.hpp"
#include "ui/widgets/tooltip.hpp"

namespace ui::widgets {

using theme::px;
using theme::TOKENS;

StepCard::StepCard(const tk::Widget& parent, int number, std::function<void()> command) : command_(std::move(command)) {
  const std::string& alt = TOKENS.surface_alt;
  card_ = tk::Widget::create(parent, "frame", {{"-bg", alt},
                                               {"-bd", 0},
                                               {"-highlightthickness", 1},  // the ring never scales
                                               {"-highlightbackground", TOKENS.border},
                                               {"-highlightcolor", TOKENS.text},
                                               {"-padx", px(12)},
                                               {"-pady", px(5)},
                                               {"-cursor", "hand2"},
                                               {"-takefocus", 1}});
  // Reached by Tab like a button: its ring turns the focus colour while it holds the focus, and
  // Space or Return runs the step.
  for (const char* key : {"<Key-space>", "<Key-Return>", "<Key-KP_Enter>"})
    card_.bind(key, tk::EventHandler([this](const tk::Event&) {
                 invoke();
                 return tk::Flow::Break;
               }));
  texts_ = tk::Widget::create(card_, "frame", {{"-bg", alt}});
  texts_.pack({.side = tk::Side::Left, .fill = tk::Fill::X, .expand = true});
  head_ = tk::Widget::create(texts_, "frame", {{"-bg", alt}});
  head_.pack({.side = tk::Side::Top, .fill = tk::Fill::X});
  number_label = theme::make_label(head_, {.role = "body_bold", .bg = alt}, {{"-text", std::to_string(number)}});
  number_label.pack({.side = tk::Side::Left, .padx = {0, px(6)}});
  title_label = theme::make_label(head_, {.role = "body_bold", .bg = alt}, {{"-anchor", "w"}});
  elided::make(title_label, false);
  title_label.pack({.side = tk::Side::Left, .fill = tk::Fill::X, .expand = true});
  status_ = tk::Widget::create(texts_, "frame", {{"-bg", alt}});
  status_.pack({.side = tk::Side::Top, .fill = tk::Fill::X, .pady = {px(2), 0}});
  icon_ = icons::icon(step_card::icon_name(step_card::PENDING), 16, TOKENS.text_muted);
  icon_label = tk::Widget::create(status_, "label", {{"-image", icon_.name()}, {"-bg", alt}, {"-bd", 0}});
  icon_label.pack({.side = tk::Side::Left, .padx = {0, px(6)}});
  subtitle_label =
      theme::make_label(status_, {.role = "small", .bg = alt}, {{"-anchor", "w"}, {"-justify", "left"}});
  elided::make(subtitle_label, false);
  subtitle_label.pack({.side = tk::Side::Left, .fill = tk::Fill::X, .expand = true});

  link = theme_layer::themed(head_, "ttk::button", link_style_, {{"-cursor", "hand2"}});
  link.set_command([this] { invoke_link(); });
  theme::make_compact(link, {8, 0});
  // The compact forms of both looks of the link are set up now: a style made when the link first
  // turns green (a run's end) would re-style every widget of the window.
  if (theme_layer::StyleEngine* engine = theme_layer::StyleEngine::instance())
    for (const char* look : {"info-outline", "success-outline"})
      theme::compact_style(link.interp(), engine->style(look, "TButton"), {8, 0});
  attach(link, [this] { return tooltip_text(); });
  progress = tk::make<ProgressBar>(status_, 110, 8, TOKENS.primary, TOKENS.border);
  stop_button = theme_layer::themed(card_, "ttk::button", "danger-outline");
  stop_button.set_command([this] {
    if (stop_command_) stop_command_();
  });
  theme::make_compact(stop_button, {8, 0});

  parts_ = {card_, texts_, head_, number_label, title_label, status_, icon_label, subtitle_label};
  for (const tk::Widget& part : parts_) {
    part.bind("<Button-1>", [this](const tk::Event&) { invoke(); }, tk::Bind::Add);
    part.bind("<Enter>", [this](const tk::Event&) { set_hover(true); }, tk::Bind::Add);
    part.bind("<Leave>", [this](const tk::Event&) { on_leave(); }, tk::Bind::Add);
    attach(part, [this] { return tooltip_text(); });
  }
  paint();
}

void StepCard::invoke() {
  if (enabled_ && !running_ && command_) command_();
}

void StepCard::invoke_link() {
  if (enabled_ && link_command_ && link_shown()) link_command_();
}

std::string StepCard::tooltip_text() const {
  std::string text = enabled_ ? tip : reason_;
  // A title or status cut short shows whole above the tip.
  if (elided::cut(title_label) || elided::cut(subtitle_label)) {
    const std::string whole = elided::full_text(title_label) + "\n" + elided::full_text(subtitle_label);
    text = text.empty() ? whole : whole + "\n\n" + text;
  }
  return text;
}

void StepCard::set_enabled(bool enabled, std::string reason) {
  reason_ = std::move(reason);
  if (enabled == enabled_) return;
  enabled_ = enabled;
  paint();
}

void StepCard::set_state(std::string_view state, std::string_view text) {
  state_ = std::string(state);
  elided::set_text(subtitle_label, std::string(text));
  paint();
}

void StepCard::set_link(std::string_view text, std::function<void()> command, bool generate) {
  const std::string style = generate ? "success-outline" : "info-outline";
  if (style != link_style_) {
    link_style_ = style;
    link.configure("-style", theme_layer::StyleEngine::instance()->style(style, "TButton"));
    theme::make_compact(link, {8, 0});  // the new style drops the compact one
  }
  link_command_ = std::move(command);
  link.configure("-text", text);
  // The title keeps clear of the link that lies over the head's right end, and the head is as tall
  // as the link, whose borders are never clipped. The link is placed from the head's top in whole
  // pixels: centred by the placer, a link as tall as the head lands a pixel low when that height is
  // odd and loses its bottom border.
  const int taller = text.empty() ? 0 : std::max(0, link.reqheight() - title_label.reqheight());
  if (!text.empty())
    link.place({.y = std::max(0, title_label.reqheight() - link.reqheight()) / 2, .relx = 1.0, .rely = 0.0, .anchor = "ne"});
  else if (link_shown())
    link.place_forget();
  title_label.pack({.side = tk::Side::Left, .fill = tk::Fill::X, .expand = true,
                    .padx = {0, text.empty() ? 0 : link.reqwidth() + px(6)},
                    .pady = {taller / 2, taller - taller / 2}});
}

void StepCard::set_running(bool running, double fraction, std::string_view text, std::function<void()> on_stop,
                           bool stop_enabled) {
  if (running) {
    progress->set_fraction(fraction);
    elided::set_text(subtitle_label, std::string(text));
    stop_command_ = std::move(on_stop);
    stop_button.set_state(stop_enabled ? "normal" : "disabled");
  }
  if (running == running_) return;
  running_ = running;
  if (running) {
    icon_label.pack_forget();
    progress->widget().pack({.side = tk::Side::Left, .padx = {0, px(8)}, .before = &subtitle_label});
    link.place_forget();
    stop_button.place({.x = 0, .y = 0, .relx = 1.0, .anchor = "ne"});
  } else {
    progress->widget().pack_forget();
    stop_button.place_forget();
    icon_label.pack({.side = tk::Side::Left, .padx = {0, px(6)}, .before = &subtitle_label});
  }
  paint();
}

bool StepCard::link_shown() const {
  return link.managed();
}

void StepCard::set_hover(bool hover) {
  if (hover == hover_) return;
  hover_ = hover;
  paint();
}

void StepCard::on_leave() {
  // Where the pointer is now: moving between the card's own widgets (or onto its link) keeps the hover.
  const auto [x, y] = card_.pointerxy();
  const std::optional<tk::Widget> under = card_.interp().containing(x, y);
  if (under && (*under == link || std::find(parts_.begin(), parts_.end(), *under) != parts_.end())) return;
  set_hover(false);
}

void StepCard::paint() {
  const step_card::Look l = look();
  icon_ = icons::icon(l.icon, 16, l.icon_color);
  icon_label.configure("-image", icon_.name());
  card_.configure({{"-highlightbackground", l.ring}, {"-takefocus", enabled_ && !running_ ? 1 : 0}});
  for (const tk::Widget& part : parts_) part.configure({{"-bg", l.background}, {"-cursor", l.cursor}});
  for (const tk::Widget* label : {&number_label, &title_label, &subtitle_label}) label->configure("-fg", l.text);
  link.set_state(l.link_state);
}

}  // namespace ui::widgets
