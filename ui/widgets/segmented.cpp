#include "ui/widgets/segmented.hpp"

#include <stdexcept>

#include "ui/look/theme.hpp"

namespace ui::widgets {

using theme::px;
using theme::TOKENS;

Segmented::Segmented(const tk::Widget& parent, ChoiceOptions options, const std::optional<std::string>& value,
                     std::function<void()> on_change, std::string role)
    : on_change_(std::move(on_change)), role_(std::move(role)), model_(std::move(options), value) {
  // The frame's colour shows as a one-pixel border around the buttons and between them.
  frame_ = tk::Widget::create(parent, "frame", {{"-bg", TOKENS.border}, {"-padx", 1}, {"-pady", 1}});
  build();
  paint();
}

const tk::Widget& Segmented::button(const std::string& value) const {
  for (const auto& [v, w] : buttons_)
    if (v == value) return w;
  throw std::out_of_range("no button for the value \"" + value + "\"");
}

void Segmented::build() {
  for (auto& [value, label] : buttons_) label.destroy();
  buttons_.clear();
  for (const ChoiceOption& option : model_.options()) {
    // Reached by Tab like a button, with a ring while it holds the focus (drawn in room taken from
    // its padding, so that it is as large as without one); Space and Return choose it.
    tk::Widget label = theme::make_label(frame_, {.role = role_, .color = {}, .bg = TOKENS.surface_alt},
                                         {{"-text", option.label}, {"-padx", px(10) - 1}, {"-pady", px(3) - 1}});
    label.configure({{"-disabledforeground", TOKENS.text_muted},
                     {"-highlightthickness", 1},
                     {"-highlightcolor", TOKENS.text},
                     {"-highlightbackground", TOKENS.surface_alt}});
    label.pack({.side = tk::Side::Left, .padx = {buttons_.empty() ? 0 : 1, 0}});
    label.bind("<Button-1>", [this, value = option.value](const tk::Event&) { click(value); });
    for (const char* key : {"<Key-space>", "<Key-Return>", "<Key-KP_Enter>"})
      label.bind(key, tk::EventHandler([this, value = option.value](const tk::Event&) {
                   click(value);
                   return tk::Flow::Break;
                 }));
    buttons_.emplace_back(option.value, label);
  }
}

void Segmented::paint() {
  for (const auto& [value, label] : buttons_) {
    const SegmentedModel::Look look = model_.look(value);
    label.configure_changed({{"-bg", look.bg},
                             {"-highlightbackground", look.bg},
                             {"-fg", look.fg},
                             {"-state", look.state},
                             {"-cursor", look.cursor},
                             {"-takefocus", look.state == "disabled" ? 0 : 1}});
  }
}

void Segmented::set_value(const std::optional<std::string>& value) {
  model_.set_value(value);
  paint();
}

void Segmented::clear() {
  model_.clear();
  paint();
}

void Segmented::set_options(ChoiceOptions options, const std::optional<std::string>& value) {
  if (model_.set_options(options, value)) {
    build();
  } else {
    // Same values in the same order: only the texts change, the buttons (and what owners attached
    // to them) stay.
    for (std::size_t i = 0; i < options.size(); ++i) buttons_[i].second.configure("-text", options[i].label);
  }
  paint();
}

void Segmented::set_enabled(const std::string& value, bool enabled) {
  model_.set_enabled(value, enabled);
  paint();
}

void Segmented::set_all_enabled(bool enabled, const std::set<std::string>& except_for) {
  model_.set_all_enabled(enabled, except_for);
  paint();
}

void Segmented::click(const std::string& value) {
  if (!model_.click(value)) return;
  paint();
  // Last: the callback may rebuild or destroy the control.
  if (on_change_) on_change_();
}

}  // namespace ui::widgets
