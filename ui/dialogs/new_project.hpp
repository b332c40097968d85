#pragma once
// The language question asked before a template workbook is written: a small modal dialog with a
// read-only choice of the catalogue languages, the interface language preselected.
//
// The `responder` hook, unset by default, answers in place of the dialog when set (tests).
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "ui/widgets/inputs.hpp"
#include "ui/widgets/modal.hpp"

namespace ui::dialogs::new_project {

// The wrap width of the hint, in design pixels.
inline constexpr int HINT_WRAP = 380;

// () -> the language code to answer, or none.
using Responder = std::function<std::optional<std::string>()>;
inline Responder responder;

// The chosen catalogue language code, or none when the dialog was cancelled or closed.
std::optional<std::string> ask_language(const tk::Widget& parent, const std::string& title);

class LanguageDialog : public widgets::Modal {
 public:
  LanguageDialog(const tk::Widget& parent, const std::string& title);
  // The code chosen with Continue; none until then.
  const std::optional<std::string>& language() const { return language_; }
  const widgets::Choice& choice() const { return *choice_; }

 private:
  void accept();

  std::shared_ptr<widgets::Choice> choice_;
  std::optional<std::string> language_;
};

}  // namespace ui::dialogs::new_project
