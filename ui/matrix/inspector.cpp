#include "ui/matrix/inspector.hpp"

#include <memory>
#include <utility>

#include "ui/look/icons.hpp"
#include "ui/look/theme.hpp"
#include "ui/look/theme_layer.hpp"
#include "ui/widgets/click_once.hpp"

namespace ui::matrix {

namespace logic = inspector_logic;
using theme::px;
using theme::TOKENS;

using theme_layer::button_style;

Inspector::Inspector(const tk::Widget& parent, core::project::Project& project, std::function<void()> on_pin,
                     std::function<void()> on_unassign)
    : project_(project) {
  frame_ = tk::Widget::create(parent, "frame",
                              {{"-bg", TOKENS.surface},
                               {"-bd", 0},
                               {"-highlightthickness", 1},
                               {"-highlightbackground", TOKENS.border},
                               {"-highlightcolor", TOKENS.border},
                               {"-width", px(logic::WIDTH)}});
  frame_.pack_propagate(false);
  frame_.grid_propagate(false);
  const int wrap = px(logic::WRAP);

  tk::Widget header =
      tk::Widget::create(frame_, "frame", {{"-bg", TOKENS.surface}, {"-padx", px(12)}, {"-pady", px(8)}});
  header.pack({.side = tk::Side::Top, .fill = tk::Fill::X});
  icon_ = icons::icon("info", 18, TOKENS.primary);
  tk::Widget::create(header, "label", {{"-image", icon_.name()}, {"-bg", TOKENS.surface}, {"-bd", 0}})
      .pack({.side = tk::Side::Left, .padx = {0, px(8)}});
  bind_text(theme::make_label(header, {.role = "h2", .bg = TOKENS.surface}), "inspector.title")
      .pack({.side = tk::Side::Left});
  theme::make_line(frame_).pack({.side = tk::Side::Top, .fill = tk::Fill::X});

  // A short window scrolls the details rather than cutting their last rows.
  scroll_ = tk::make<widgets::ScrollFrame>(frame_, TOKENS.surface);
  scroll_->widget().pack({.side = tk::Side::Top, .fill = tk::Fill::Both, .expand = true});
  tk::Widget body =
      tk::Widget::create(scroll_->body(), "frame", {{"-bg", TOKENS.surface}, {"-padx", px(12)}, {"-pady", px(8)}});
  body.pack({.side = tk::Side::Top, .fill = tk::Fill::Both, .expand = true});
  empty_ = theme::make_label(body, {.color = TOKENS.text_muted, .bg = TOKENS.surface},
                             {{"-justify", "left"}, {"-wraplength", wrap}});
  // Inside the body's padding.
  body.bind("<Configure>", [this, wrap](const tk::Event& e) { theme::wrap_to(empty_, e.width - 2 * px(12), wrap); },
            tk::Bind::Add);
  details_ = tk::Widget::create(body, "frame", {{"-bg", TOKENS.surface}});
  for (auto field : logic::FIELDS) {
    const std::string key(field);
    tk::Widget caption =
        theme::make_label(details_, {.role = "small", .color = TOKENS.text_muted, .bg = TOKENS.surface}, {{"-anchor", "w"}});
    caption.pack({.pady = {px(4), 0}, .anchor = "w"});
    tk::Widget value = theme::make_label(details_, {.role = "body_bold", .bg = TOKENS.surface},
                                         {{"-anchor", "w"}, {"-justify", "left"}, {"-wraplength", wrap}});
    value.pack({.anchor = "w"});
    // A panel narrower than its design (its scroll bar shown) wraps the values at its own width:
    // a label wider than its room would show only its middle, its lines cut at both edges.
    theme::wrap_in(details_, value, wrap);
    names_.emplace(key, caption);
    values_.emplace(key, value);
  }
  bind_text(theme::make_label(details_, {.role = "small", .color = TOKENS.text_muted, .bg = TOKENS.surface}),
            "inspector.soft")
      .pack({.pady = {px(8), 0}, .anchor = "w"});
  notes_ = theme::make_label(details_, {.role = "small", .bg = TOKENS.surface},
                             {{"-justify", "left"}, {"-wraplength", wrap}});
  notes_.pack({.anchor = "w"});
  theme::wrap_in(details_, notes_, wrap);
  tk::Widget buttons = tk::Widget::create(details_, "frame", {{"-bg", TOKENS.surface}});
  buttons.pack({.pady = {px(12), 0}, .anchor = "w"});
  pin_button_ = tk::Widget::create(buttons, "ttk::button", {{"-style", button_style("primary-outline")}});
  pin_button_.set_command([f = std::move(on_pin)] {
    if (f) f();
  });
  widgets::once_per_click(pin_button_);
  pin_button_.pack({.side = tk::Side::Left, .padx = {0, px(8)}});
  unassign_button_ = tk::Widget::create(buttons, "ttk::button", {{"-style", button_style("info-outline")}});
  unassign_button_.set_command([f = std::move(on_unassign)] {
    if (f) f();
  });
  widgets::once_per_click(unassign_button_);
  unassign_button_.pack({.side = tk::Side::Left});
  // Side by side where the panel holds both whole, else one under the other (a scrolled panel is
  // narrower by its bar, a Spanish label wider).
  const auto lay_buttons = [this, buttons, beside_now = std::make_shared<bool>(true)] {
    if (!buttons.exists() || details_.width() <= 1) return;
    const int gap = px(8);
    const bool beside = pin_button_.reqwidth() + gap + unassign_button_.reqwidth() <= details_.width();
    if (beside == *beside_now) return;
    *beside_now = beside;
    if (beside) {
      pin_button_.pack({.side = tk::Side::Left, .padx = {0, gap}});
      unassign_button_.pack({.side = tk::Side::Left});
    } else {
      pin_button_.pack({.side = tk::Side::Top, .anchor = "w"});
      unassign_button_.pack({.side = tk::Side::Top, .pady = {px(6), 0}, .anchor = "w"});
    }
  };
  details_.bind("<Configure>", [lay_buttons](const tk::Event&) { lay_buttons(); }, tk::Bind::Add);
  for (const tk::Widget& button : {pin_button_, unassign_button_})
    button.bind("<Configure>", [lay_buttons](const tk::Event&) { lay_buttons(); }, tk::Bind::Add);
  retranslate();
}

void Inspector::show(const std::optional<view_logic::BadgeSpec>& badge, const std::optional<Where>& where) {
  const bool was_empty = !badge_ || !where_;
  badge_ = badge;
  where_ = where;
  // Empty before and after, with its text shown: nothing changes, and laying the panel out again
  // would only run every pending idle task here.
  if (was_empty && (!badge || !where) && empty_.managed() &&
      empty_.cget_str("-text") == logic::content(project_, badge_, where_).empty_text)
    return;
  retranslate();
}

std::optional<std::string> Inspector::block_id() const {
  if (!badge_) return std::nullopt;
  return badge_->block_id;
}

void Inspector::retranslate() {
  Translatable::retranslate();
  const logic::Content content = logic::content(project_, badge_, where_);
  if (content.empty) {
    details_.pack_forget();
    empty_.configure("-text", content.empty_text);
    if (!empty_.managed()) empty_.pack({.anchor = "w"});
    lay_out();
    return;
  }
  empty_.pack_forget();
  if (!details_.managed()) details_.pack({.fill = tk::Fill::Both, .expand = true});
  for (const auto& row : content.rows) {
    names_.at(row.key).configure("-text", row.caption);
    values_.at(row.key).configure("-text", row.value);
  }
  notes_.configure({{"-text", content.notes}, {"-fg", TOKENS.get(content.notes_color)}});
  pin_button_.configure("-text", content.pin.text);
  pin_button_.set_state(content.pin.enabled ? "normal" : "disabled");
  unassign_button_.configure("-text", content.unassign.text);
  unassign_button_.set_state(content.unassign.enabled ? "normal" : "disabled");
  lay_out();
}

void Inspector::lay_out() {
  // Until the panel is first mapped, its scroll frame lays it out at its first <Configure>, once the
  // loop gives it its size: laying it out before would only run every pending idle task here.
  if (!mapped_ && !(mapped_ = frame_.ismapped())) return;
  scroll_->refresh();
}

}  // namespace ui::matrix
