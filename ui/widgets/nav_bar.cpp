/*
 * Draws the tabs as Tk labels and keeps what each one shows in maps keyed by tab id. `paint` sets
 * a tab's colours, icon, cursor and focusability: it asks the colour rule and configures the
 * label, so a change of selection, enabling, hover or pulse ends in a call to it. Text and width
 * go through `set_label` instead. A click or key only calls `on_select_`; the highlight moves when
 * `select` is called.
 */
#include "ui/widgets/nav_bar.hpp"

#include <algorithm>

#include "ui/look/colors.hpp"
#include "ui/look/icons.hpp"
#include "ui/look/theme.hpp"

namespace ui::widgets {

using theme::px;
using theme::TOKENS;

NavBar::NavBar(const tk::Widget& parent, Tabs tabs, OnSelect on_select, std::map<std::string, std::string> colors)
    : NavBar(parent, std::move(tabs), std::move(on_select), std::move(colors), NavBarLayout{}, &NavBar::nav_colors) {}

// `paint` runs inside this constructor, so the colour rule gets a bar that holds only the tabs
// built so far and whose derived part does not exist yet.
NavBar::NavBar(const tk::Widget& parent, Tabs tabs, OnSelect on_select, std::map<std::string, std::string> colors,
               NavBarLayout layout, ColorRule rule)
    : layout_(std::move(layout)), rule_(std::move(rule)), on_select_(std::move(on_select)), icon_colors_(std::move(colors)) {
  frame_ = tk::Widget::create(parent, "frame", {{"-bg", TOKENS.bg}, {"-bd", 0}, {"-highlightthickness", 0}});
  for (const auto& [tab, icon] : tabs) icons_[tab] = icon;
  const tk::Font font = theme::font(layout_.font_role);
  for (std::size_t i = 0; i < tabs.size(); ++i) {
    const std::string& tab = tabs[i].first;
    if (i > 0 && layout_.separators)
      tk::Widget::create(frame_, "frame", {{"-bg", TOKENS.border}, {"-width", 1}})
          .pack({.side = tk::Side::Left, .fill = tk::Fill::Y, .pady = px(8)});
    // Reached by Tab: a ring in the focus colour while the tab holds the focus (a bordered tab's
    // own ring, an unbordered tab's drawn in room taken from its padding), Space or Return selects it.
    tk::Widget label = tk::Widget::create(frame_, "label", {{"-compound", "left"},
                                                            {"-font", font.name()},
                                                            {"-bd", 0},
                                                            {"-highlightthickness", 1},
                                                            {"-padx", px(layout_.pad_x) - (layout_.bordered ? 0 : 1)},
                                                            {"-pady", px(layout_.pad_y) - (layout_.bordered ? 0 : 1)}});
    // Break ends the handling of the key here, so a Return bound on the window around the bar does
    // not run as well.
    for (const char* key : {"<Key-space>", "<Key-Return>", "<Key-KP_Enter>"})
      label.bind(key, tk::EventHandler([this, tab](const tk::Event&) {
                   click(tab);
                   return tk::Flow::Break;
                 }));
    label.pack({.side = tk::Side::Left,
                .fill = layout_.expand ? tk::Fill::X : tk::Fill::Neither,
                .expand = layout_.expand,
                .padx = {i > 0 ? px(layout_.gap) : 0, 0}});
    label.bind("<Button-1>", [this, tab](const tk::Event&) { click(tab); });
    label.bind("<Enter>", [this, tab](const tk::Event&) { paint(tab, true); });
    label.bind("<Leave>", [this, tab](const tk::Event&) { paint(tab); });
    buttons_[tab] = label;
    enabled_[tab] = true;
    paint(tab);
  }
}

// Disabled is tested before selected: `select` accepts a disabled tab, which is then drawn in the
// disabled colours.
TabColors NavBar::nav_colors(const NavBar& bar, const std::string& tab, bool hover) {
  if (!bar.enabled_.at(tab)) return {TOKENS.bg, TOKENS.border, TOKENS.border};
  if (bar.selected_ == tab) return {TOKENS.primary, TOKENS.on_primary(), TOKENS.primary};
  if (hover) return {TOKENS.hover(), TOKENS.text, TOKENS.primary};
  return {TOKENS.bg, TOKENS.text_muted, TOKENS.border};
}

std::string NavBar::icon_color(const std::string& tab, const std::string& text) const {
  auto own = icon_colors_.find(tab);
  if (own != icon_colors_.end() && enabled_.at(tab) && selected_ != tab) return TOKENS.get(own->second);
  return text;
}

void NavBar::paint(const std::string& tab, bool hover, bool tinted) {
  TabColors c = colors(tab, hover);
  if (tinted) {
    auto own = icon_colors_.find(tab);
    c.bg = colors::blend(TOKENS.bg, own != icon_colors_.end() ? TOKENS.get(own->second) : TOKENS.primary, 0.3);
    c.fg = TOKENS.text;
  }
  tk::Photo image = icons::icon(icons_.at(tab), layout_.icon_size, icon_color(tab, c.fg));
  // The label knows the image only by its name, so the handle is held here until the next paint
  // replaces it.
  images_[tab] = image;
  buttons_.at(tab).configure({{"-bg", c.bg},
                              {"-fg", c.fg},
                              {"-image", image.name()},
                              {"-cursor", enabled_.at(tab) ? "hand2" : "arrow"},
                              {"-takefocus", enabled_.at(tab) ? 1 : 0},
                              {"-highlightbackground", layout_.bordered ? c.border : c.bg},
                              {"-highlightcolor", TOKENS.text}});
}

void NavBar::select(const std::string& tab) {
  std::optional<std::string> previous = selected_;
  // Set before the old tab is repainted: the colour rule compares with `selected_` and would
  // otherwise draw the old tab as still selected.
  selected_ = tab;
  if (previous) paint(*previous);
  paint(tab);
}

void NavBar::set_enabled(const std::string& tab, bool enabled) {
  enabled_.at(tab) = enabled;
  paint(tab);
}

void NavBar::click(const std::string& tab) {
  if (enabled_.at(tab) && on_select_) on_select_(tab);
}

void NavBar::set_label(const std::string& tab, const std::string& text, const std::string& widest) {
  labels_[tab] = text;
  // An empty `widest` keeps the one given before, which lets `set_dot` call this with the text
  // alone.
  if (!widest.empty()) widest_[tab] = widest;
  const tk::Widget& label = buttons_.at(tab);
  // The width its widest text asks for (a label that shows an image takes its width in pixels,
  // inside its padding, border and ring).
  const auto width_of = [&](const std::string& shown) {
    label.configure({{"-width", 0}, {"-text", "  " + shown + (layout_.dot_room ? layout_.dot : std::string())}});
    return label.reqwidth();
  };
  int room = width_of(text);
  if (const auto it = widest_.find(tab); it != widest_.end()) room = std::max(room, width_of(it->second));
  // `reqwidth` counts padding, border and ring on both sides, `-width` does not: with a padding of
  // 12, no border and a ring of 1, `chrome` is 26, so a room of 120 becomes a `-width` of 94.
  const int chrome = 2 * (label.pixels(label.cget("-padx")) + label.pixels(label.cget("-bd")) +
                          label.pixels(label.cget("-highlightthickness")));
  label.configure({{"-text", "  " + text + (dots_.count(tab) ? layout_.dot : std::string())}, {"-width", room - chrome}});
}

std::string NavBar::label(const std::string& tab) const {
  auto it = labels_.find(tab);
  return it == labels_.end() ? std::string() : it->second;
}

void NavBar::set_dot(const std::string& tab, bool shown) {
  if (shown) {
    dots_.insert(tab);
  } else {
    dots_.erase(tab);
    stop_pulse(tab);
  }
  set_label(tab, label(tab));
}

void NavBar::pulse(const std::string& tab, int times, int step_ms) {
  stop_pulse(tab);
  // Two steps make one flash, tinted on an even count left and plain on an odd one: 3 times gives
  // 6 steps, tinted at 6, 4 and 2, and at 330 ms each the closing repaint comes after 1980 ms.
  pulses_[tab] = Pulse{times * 2, {}};
  // The step length is kept in the timer's closure.
  struct Step {
    NavBar* bar;
    std::string tab;
    int ms;
    void operator()() const {
      auto it = bar->pulses_.find(tab);
      if (it == bar->pulses_.end() || !bar->frame_.exists()) return;
      // A selection made during the pulse is noticed at the next step, so `pulsing` may stay true
      // for up to one step length.
      if (it->second.steps <= 0 || bar->selected_ == tab) {
        bar->pulses_.erase(it);
        bar->paint(tab);
        return;
      }
      bar->paint(tab, false, it->second.steps % 2 == 0);
      it->second.steps -= 1;
      it->second.timer = bar->frame_.after(ms, *this);
    }
  };
  Step{this, tab, step_ms}();
}

void NavBar::stop_pulse(const std::string& tab) {
  if (auto it = pulses_.find(tab); it != pulses_.end()) {
    it->second.timer.cancel();
    pulses_.erase(it);
  }
  // Restores the normal colours if the pulse stopped on a tinted step; an id without a tab is
  // passed over.
  if (buttons_.count(tab)) paint(tab);
}

}  // namespace ui::widgets
