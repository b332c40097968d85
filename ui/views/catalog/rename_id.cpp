/*
 * Runs the rename dialog around one judgement, rename_id::check(), which is repeated on each write
 * to the entry's variable and once more on confirming. The result drives the hint and the confirm
 * button, and the answer is stored just before the window is destroyed. Cancelling destroys the
 * window without storing one, so ask() then returns none.
 */
#include "ui/views/catalog/rename_id.hpp"

#include "core/i18n/i18n.hpp"
#include "ui/look/theme.hpp"
#include "ui/look/theme_layer.hpp"

namespace ui::views::rename_id {

using core::i18n::t;
using theme::px;
using theme::TOKENS;
using theme_layer::button_style;

RenameDialog::RenameDialog(const tk::Widget& parent, const std::string& current, Problem problem)
    : Modal(parent, t("catalog.rename.title")), current_(current), problem_(std::move(problem)) {
  tk::Widget::create(body(), "ttk::label",
                     {{"-text", t("catalog.rename.prompt", {{"id", current}})}, {"-justify", "left"},
                      {"-wraplength", px(320)}})
      .pack({.anchor = "w"});
  var_ = tk::Variable::create(widget(), current);
  entry_ = tk::Entry::create(body(), {{"-textvariable", var_.name()}, {"-width", 32}});
  entry_.pack({.fill = tk::Fill::X, .pady = {px(8), px(2)}});
  entry_.call("selection", {"range", 0, "end"});
  entry_.focus_set();
  // The base dialog focuses its window once shown; hand the focus on to the entry right after.
  widget().bind("<Map>", [entry = entry_](const tk::Event&) {
    entry.interp().after_idle(
        [entry] {
          // The idle call runs later, when the dialog may already be closed.
          if (entry.exists()) entry.focus_set();
        },
        entry.path());
  });
  hint_ = theme_layer::themed(body(), "ttk::label", "danger",
                              {{"-text", ""}, {"-wraplength", px(320)}, {"-justify", "left"}});
  hint_.pack({.anchor = "w"});
  tk::Widget row = tk::Widget::create(body(), "ttk::frame");
  row.pack({.fill = tk::Fill::X, .pady = {px(14), 0}});
  accept_ = tk::Widget::create(row, "ttk::button",
                               {{"-text", t("catalog.rename.confirm")}, {"-style", button_style("primary")}});
  accept_.set_command([this] { choose(); });
  accept_.pack({.side = tk::Side::Right, .padx = {px(8), 0}});
  cancel_ = tk::Widget::create(row, "ttk::button", {{"-text", t("dialog.cancel")}, {"-style", button_style("secondary")}});
  cancel_.set_command([this] { destroy(); });
  cancel_.pack({.side = tk::Side::Right});
  // Attached only now because check() writes to the hint and the confirm button, which have to
  // exist first.
  var_.on_write([this] { check(); });
  // On the window itself, so that Return confirms wherever the focus is in the dialog.
  widget().bind("<Return>", [this](const tk::Event&) { choose(); });
  // Sets the first state: the entry still holds the current id, so the confirm button starts
  // disabled.
  check();
}

bool RenameDialog::check() {
  // Qualified because the member check() hides the free function of the same name.
  const RenameCheck result = rename_id::check(var_.get(), current_, problem_);
  hint_.configure("-text", result.message);
  accept_.set_state(result.acceptable ? "normal" : "disabled");
  return result.acceptable;
}

void RenameDialog::choose() {
  // Return gets here even while the confirm button is disabled, so the entry is judged again.
  if (!check()) return;
  answer_ = rename_id::check(var_.get(), current_, problem_).text;
  destroy();
}

std::optional<std::string> ask(const tk::Widget& parent, const std::string& current, Problem problem) {
  if (responder) return responder(current);
  // The local handle keeps the dialog object after its window is gone, so the answer can still be
  // read.
  auto dialog = tk::make<RenameDialog>(parent, current, std::move(problem));
  dialog->show();
  return dialog->answer();
}

}  // namespace ui::views::rename_id
