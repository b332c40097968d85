#include "ui/views/school/address_labels.hpp"

#include <algorithm>

#include "core/base/text.hpp"
#include "core/i18n/i18n.hpp"
#include "ui/look/theme.hpp"
#include "ui/look/theme_layer.hpp"

namespace ui::views::address_labels {

using core::i18n::t;
using theme::px;

AddressLabelsDialog::AddressLabelsDialog(const tk::Widget& parent, const Texts& current)
    : Modal(parent, t("school.custom.title")) {
  tk::Widget rows = tk::Widget::create(body(), "ttk::frame");
  rows.pack({.fill = tk::Fill::X});
  rows.grid_columnconfigure(1, {.weight = 1});
  const Texts captions{t("school.custom.level", {{"number", std::int64_t{1}}}),
                       t("school.custom.level", {{"number", std::int64_t{2}}}),
                       t("school.custom.level", {{"number", std::int64_t{3}}}), t("school.custom.code")};
  const std::size_t count = std::min(captions.size(), current.size());
  for (std::size_t r = 0; r < count; ++r) {
    const int row = static_cast<int>(r);
    tk::Widget::create(rows, "ttk::label", {{"-text", captions[r]}})
        .grid({.row = row, .column = 0, .sticky = "w", .padx = {0, px(12)}, .pady = px(3)});
    tk::Variable var = tk::Variable::create(rows, current[r]);
    tk::Widget entry = theme_layer::themed(rows, "ttk::entry", "", {{"-textvariable", var.name()}, {"-width", 28}});
    entry.grid({.row = row, .column = 1, .sticky = "ew"});
    if (r == 0) focus_on_show(entry);
    vars_.push_back(var);
    entries_.push_back(entry);
  }
  tk::Widget hint = theme_layer::themed(body(), "ttk::label", "secondary",
                                        {{"-text", t("school.custom.hint")}, {"-wraplength", px(360)}, {"-justify", "left"}});
  hint.pack({.pady = {px(10), 0}, .anchor = "w"});
  tk::Widget actions = tk::Widget::create(body(), "ttk::frame");
  actions.pack({.fill = tk::Fill::X, .pady = {px(16), 0}});
  tk::Widget cancel = theme_layer::themed(actions, "ttk::button", "secondary", {{"-text", t("dialog.cancel")}});
  cancel.set_command([this] { destroy(); });
  cancel.pack({.side = tk::Side::Right});
  ok_ = theme_layer::themed(actions, "ttk::button", "primary", {{"-text", t("school.custom.ok")}});
  ok_.set_command([this] { accept(); });
  ok_.pack({.side = tk::Side::Right, .padx = {0, px(8)}});
  widget().bind("<Return>", [this](const tk::Event&) { accept(); });
}

void AddressLabelsDialog::accept() {
  Texts texts;
  for (const auto& var : vars_) texts.push_back(core::text::strip(var.get()));
  result_ = std::move(texts);
  destroy();
}

std::optional<Texts> ask(const tk::Widget& parent, const Texts& current) {
  if (responder) return responder(current);
  auto dialog = tk::make<AddressLabelsDialog>(parent, current);
  dialog->show();
  return dialog->result();
}

}  // namespace ui::views::address_labels
