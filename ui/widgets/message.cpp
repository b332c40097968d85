#include "ui/widgets/message.hpp"

#include <algorithm>
#include <iterator>

#include "ui/look/theme.hpp"
#include "ui/look/theme_layer.hpp"

namespace ui::dialogs::message {

Question::Question(const tk::Widget& parent, const std::string& title, const std::string& message,
                   const std::vector<Button>& buttons, const std::optional<std::string>& default_answer)
    : Modal(parent, title) {
  theme_layer::themed(body(), "ttk::label", "",
                      {{"-text", message}, {"-wraplength", theme::px(WRAP)}, {"-justify", "left"}})
      .pack({.anchor = "w"});
  tk::Widget row = theme_layer::themed(body(), "ttk::frame", "");
  row.pack({.fill = tk::Fill::X, .pady = {18, 0}});
  // Without a default of the caller's, Return gives the answer that changes nothing: "cancel" where
  // there is one, else the first.
  const auto first_with = [&](const std::string& answer) {
    return std::find_if(buttons.begin(), buttons.end(), [&](const Button& b) { return b.answer == answer; });
  };
  auto preferred = default_answer ? first_with(*default_answer) : buttons.end();
  if (preferred == buttons.end()) preferred = first_with("cancel");
  if (preferred == buttons.end()) preferred = buttons.begin();
  // Packed against the right edge from the last to the first: the row reads in the given order.
  for (auto it = buttons.rbegin(); it != buttons.rend(); ++it) {
    tk::Widget button = theme_layer::themed(row, "ttk::button", it->style, {{"-text", it->label}});
    button.set_command([this, answer = it->answer] { choose(answer); });
    button.pack({.side = tk::Side::Right, .padx = {8, 0}});
    if (std::next(it).base() == preferred) set_default(button);
  }
}

void Question::choose(const std::string& value) {
  answer_ = value;
  destroy();
}

std::optional<std::string> ask(const tk::Widget& parent, const std::string& title, const std::string& message,
                               const std::vector<Button>& buttons, const std::optional<std::string>& default_answer) {
  if (responder) {
    std::vector<std::string> answers;
    answers.reserve(buttons.size());
    for (const Button& b : buttons) answers.push_back(b.answer);
    return responder(title, message, answers);
  }
  auto dialog = tk::make<Question>(parent, title, message, buttons, default_answer);
  dialog->show();
  return dialog->answer();
}

void inform(const tk::Widget& parent, const std::string& title, const std::string& message, std::string_view button) {
  ask(parent, title, message, {Button{"ok", std::string(button), "primary"}}, std::string("ok"));
}

}  // namespace ui::dialogs::message
