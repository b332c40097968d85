/*
 * Asks for a language in a modal window and gives back its code. ask_language builds and shows the
 * dialog, then reads language(), which is filled only on the way through accept.
 */
#include "ui/dialogs/new_project.hpp"

#include "core/i18n/i18n.hpp"
#include "ui/look/theme.hpp"
#include "ui/look/theme_layer.hpp"

namespace ui::dialogs::new_project {

using core::i18n::t;

LanguageDialog::LanguageDialog(const tk::Widget& parent, const std::string& title) : Modal(parent, title) {
  theme_layer::themed(body(), "ttk::label", "",
                      {{"-text", t("file.template_language")}, {"-font", theme::font("body_bold").name()}})
      .pack({.anchor = "w"});
  widgets::ChoiceOptions options;
  // The code is the option's value and the name is what the user sees, so value() later gives a
  // code.
  for (const auto& [code, name] : core::i18n::available_languages()) options.push_back({code, name});
  // Starts on the interface language, so pressing Continue without touching the choice answers
  // with that one.
  choice_ = tk::make<widgets::Choice>(body(), options, core::i18n::current_language(), 24);
  choice_->widget().pack({.pady = {6, 4}, .anchor = "w"});
  theme_layer::themed(body(), "ttk::label", "secondary",
                      {{"-text", t("file.template_language_hint")},
                       {"-wraplength", theme::px(HINT_WRAP)},
                       {"-justify", "left"}})
      .pack({.anchor = "w"});
  tk::Widget row = theme_layer::themed(body(), "ttk::frame", "");
  row.pack({.fill = tk::Fill::X, .pady = {18, 0}});
  tk::Widget cancel = theme_layer::themed(row, "ttk::button", "secondary", {{"-text", t("dialog.cancel")}});
  cancel.set_command([this] { destroy(); });
  // Packed to the right ahead of Continue, which therefore lands on its left.
  cancel.pack({.side = tk::Side::Right});
  tk::Widget go = theme_layer::themed(row, "ttk::button", "primary", {{"-text", t("dialog.continue")}});
  go.set_command([this] { accept(); });
  set_default(go);
  go.pack({.side = tk::Side::Right, .padx = {0, 8}});
}

// The one place that sets language_: Cancel or closing the window leaves it unset. The value is
// taken from the choice before destroy() removes the widgets.
void LanguageDialog::accept() {
  language_ = choice_->value();
  destroy();
}

std::optional<std::string> ask_language(const tk::Widget& parent, const std::string& title) {
  if (responder) return responder();
  auto dialog = tk::make<LanguageDialog>(parent, title);
  dialog->show();
  return dialog->language();
}

}  // namespace ui::dialogs::new_project
