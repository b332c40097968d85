/*
 * Shows two lists, day and period, with a status line that follows the pair picked, and returns
 * the slot confirmed. Each new choice runs refresh(), which asks move_to_logic for the text, the
 * colour and whether OK is enabled. accept() asks the same logic again before it stores a result
 * and closes the dialog. ask() wraps the whole exchange, or leaves it to the responder when one is
 * set.
 */
#include "ui/views/timetable/move_to.hpp"

#include <utility>

#include "core/i18n/i18n.hpp"
#include "ui/look/theme.hpp"
#include "ui/look/theme_layer.hpp"

namespace ui::views::move_to {

namespace logic = move_to_logic;
using theme::px;
using theme::TOKENS;

using theme_layer::button_style;

// Targets and describe are taken by value and kept, since refresh() and accept() need them for as
// long as the dialog is open.
MoveToDialog::MoveToDialog(const tk::Widget& parent, std::string_view title, const std::vector<std::string>& days,
                           const Periods& periods, Targets targets, Describe describe,
                           const std::optional<SlotKey>& current)
    : Modal(parent, title), targets_(std::move(targets)), describe_(std::move(describe)) {
  tk::Widget form = tk::Widget::create(body(), "ttk::frame");
  form.pack({.fill = tk::Fill::X});
  tk::Widget::create(form, "ttk::label", {{"-text", core::i18n::t("move_to.day")}})
      .grid({.row = 0, .column = 0, .sticky = "w", .padx = {0, 12}});
  tk::Widget::create(form, "ttk::label", {{"-text", core::i18n::t("move_to.period")}})
      .grid({.row = 0, .column = 1, .sticky = "w"});
  // The lists start on the block's present slot if it has one; without one they are given no
  // initial value.
  std::optional<std::string> day;
  std::optional<std::string> period;
  if (current) {
    day = current->first;
    period = current->second;
  }
  // The callback reaches both lists, the status line and the OK button, some of which are made
  // further down, so the first refresh waits for the end of the constructor.
  day_ = tk::make<widgets::Choice>(form, logic::day_options(days), day, 16, [this] { refresh(); });
  day_->widget().grid({.row = 1, .column = 0, .sticky = "w", .padx = {0, 12}, .pady = {4, 0}});
  period_ = tk::make<widgets::Choice>(form, logic::period_options(periods), period, 26, [this] { refresh(); });
  period_->widget().grid({.row = 1, .column = 1, .sticky = "w", .pady = {4, 0}});

  status_ = tk::Widget::create(body(), "ttk::label", {{"-wraplength", px(420)}, {"-justify", "left"}});
  status_.pack({.fill = tk::Fill::X, .pady = {14, 0}, .anchor = "w"});

  tk::Widget actions = tk::Widget::create(body(), "ttk::frame");
  actions.pack({.fill = tk::Fill::X, .pady = {18, 0}});
  tk::Widget cancel = tk::Widget::create(
      actions, "ttk::button", {{"-text", core::i18n::t("dialog.cancel")}, {"-style", button_style("secondary")}});
  cancel.set_command([this] { destroy(); });
  cancel.pack({.side = tk::Side::Right});
  ok_ = tk::Widget::create(actions, "ttk::button",
                           {{"-text", core::i18n::t("move_to.confirm")}, {"-style", button_style("primary")}});
  ok_.set_command([this] { accept(); });
  ok_.pack({.side = tk::Side::Right, .padx = {0, 8}});
  // Return calls accept() directly and so bypasses the disabled state of the OK button; the check
  // inside accept() is what keeps a blocked slot from being confirmed.
  widget().bind("<Return>", [this](const tk::Event&) { accept(); });
  refresh();
}

std::pair<std::optional<std::string>, std::optional<std::string>> MoveToDialog::chosen() const {
  return {day_->value(), period_->value()};
}

void MoveToDialog::refresh() {
  const auto [day, period] = chosen();
  const logic::Status s = logic::status(targets_, describe_, day, period);
  status_.configure({{"-text", s.text}, {"-foreground", TOKENS.get(s.color)}});
  ok_.set_state(s.ok_enabled ? "normal" : "disabled");
}

// When the pair is not droppable nothing happens and the dialog stays open for another choice.
void MoveToDialog::accept() {
  const auto [day, period] = chosen();
  if (auto answer = logic::accept(targets_, day, period)) {
    result_ = std::move(answer);
    destroy();
  }
}

std::optional<SlotKey> ask(const tk::Widget& parent, std::string_view title, const std::vector<std::string>& days,
                           const Periods& periods, const Targets& targets, const Describe& describe,
                           const std::optional<SlotKey>& current) {
  if (responder) return responder(targets);
  auto dialog = tk::make<MoveToDialog>(parent, title, days, periods, targets, describe, current);
  dialog->show();
  return dialog->result();
}

}  // namespace ui::views::move_to
