#include "ui/widgets/status_bar.hpp"

#include "ui/look/icons.hpp"
#include "ui/look/theme.hpp"

namespace ui::widgets {

using theme::px;
using theme::TOKENS;

StatusBar::StatusBar(const tk::Widget& parent) {
  frame_ = tk::Widget::create(parent, "frame", {{"-bg", TOKENS.surface}, {"-bd", 0}, {"-highlightthickness", 0}});
  theme::make_line(frame_).pack({.side = tk::Side::Top, .fill = tk::Fill::X});
  tk::Widget inner = tk::Widget::create(frame_, "frame", {{"-bg", TOKENS.surface}, {"-padx", px(14)}, {"-pady", px(6)}});
  inner.pack({.side = tk::Side::Top, .fill = tk::Fill::X});
  checks_frame_ = tk::Widget::create(inner, "frame", {{"-bg", TOKENS.surface}});
  checks_frame_.pack({.side = tk::Side::Left});
  state_label_ = theme::make_label(inner, {.role = "body", .color = {}, .bg = TOKENS.surface});
  state_label_.pack({.side = tk::Side::Right});
  const int size = px(10);
  dot_ = tk::Canvas::create(inner, {{"-width", size},
                                    {"-height", size},
                                    {"-bg", TOKENS.surface},
                                    {"-bd", 0},
                                    {"-highlightthickness", 0}});
  dot_item_ = dot_.create_oval(0, 0, size - 1, size - 1, {{"-width", 0}});
  dot_.pack({.side = tk::Side::Right, .padx = {px(14), px(6)}});
  saved_label_ = theme::make_label(inner, {.role = "body", .color = TOKENS.text_muted, .bg = TOKENS.surface});
  saved_label_.pack({.side = tk::Side::Right});
  retranslate();
}

void StatusBar::set_checks(std::vector<Check> checks) {
  checks_ = std::move(checks);
  render_checks();
}

void StatusBar::set_last_saved(const std::optional<core::date_format::DateTime>& when, bool has_file) {
  last_saved_ = when;
  has_file_ = has_file;
  render_saved();
}

void StatusBar::set_state(std::string_view state) {
  state_ = std::string(state);
  render_state();
}

std::string StatusBar::dot_color() const { return dot_.itemcget(static_cast<int>(dot_item_), "-fill").str(); }

void StatusBar::retranslate() {
  Translatable::retranslate();
  render_checks();
  render_saved();
  render_state();
}

void StatusBar::render_checks() {
  for (const tk::Widget& child : checks_frame_.children()) child.destroy();
  for (std::size_t i = 0; i < checks_.size(); ++i) {
    if (i > 0) theme::make_line(checks_frame_, true).pack({.side = tk::Side::Left, .fill = tk::Fill::Y, .padx = px(12)});
    const status_bar::CheckResult result = checks_[i]();
    const tk::Photo image = result.ok ? icons::icon("check-circle", 16, TOKENS.success)
                                      : icons::icon("alert-triangle", 16, TOKENS.warning);
    tk::Widget::create(checks_frame_, "label", {{"-image", image.name()}, {"-bg", TOKENS.surface}, {"-bd", 0}})
        .pack({.side = tk::Side::Left, .padx = {0, px(6)}});
    theme::make_label(checks_frame_, {.role = "body", .color = {}, .bg = TOKENS.surface}, {{"-text", result.text}})
        .pack({.side = tk::Side::Left});
  }
}

void StatusBar::render_saved() { saved_label_.configure("-text", status_bar::saved_text(last_saved_, has_file_)); }

void StatusBar::render_state() {
  // The text first: a value that is no state still gets its (bracketed) text before the colour fails.
  state_label_.configure("-text", status_bar::state_text(state_));
  dot_.itemconfigure(static_cast<int>(dot_item_), {{"-fill", status_bar::state_color(state_)}});
}

}  // namespace ui::widgets
