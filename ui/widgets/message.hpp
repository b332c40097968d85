#pragma once
// The program's message boxes: `ask` puts a question with a row of buttons and returns the answer
// key of the button pressed; `inform` shows a message with one button. Callers pass texts already
// translated and answer keys of their own choosing ("cancel", "discard", "save").
//
// A message box is never taller than the work area it opens on: a message of many lines shows its
// first lines and "…and N more" (message_logic), and a message still too tall scrolls between its
// title and its buttons, which stay in sight.
//
// The `responder` hook: every dialog of the program keeps such a hook beside its opening function,
// unset by default. When set, the opening function returns the hook's answer and builds no window.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/monitors.hpp"
#include "ui/widgets/message_logic.hpp"
#include "ui/widgets/modal.hpp"

namespace ui::widgets {
class ScrollFrame;
}

namespace ui::widgets::message {

// The wrap width of the message, in design pixels.
inline constexpr int WRAP = 420;

// One button: the answer it gives, its text, and a style keyword of the theme layer ("primary",
// "secondary", "danger-outline").
struct Button {
  std::string answer;
  std::string label;
  std::string style;
};

// (title, message, the answer keys in the order given) -> the answer to return.
using Responder = std::function<std::optional<std::string>(const std::string& title, const std::string& message,
                                                           const std::vector<std::string>& answers)>;
inline Responder responder;

// Asks the question and blocks until it is answered; the key of the button pressed, or nothing when
// the window was closed by Escape or its close control. The buttons read from left to right in the
// order given, right-aligned; the one whose answer is `default_answer` (without one, or with an
// answer no button gives: "cancel" if a button gives it, else the first) takes the focus and Return
// chooses it.
std::optional<std::string> ask(const tk::Widget& parent, const std::string& title, const std::string& message,
                               const std::vector<Button>& buttons,
                               const std::optional<std::string>& default_answer = std::nullopt);

// Shows the message with one primary button labelled `button` (the caller passes the translation
// of "dialog.ok"): `ask` with the one answer "ok", which is also the default.
void inform(const tk::Widget& parent, const std::string& title, const std::string& message, std::string_view button);

// The question window behind `ask`. `area`: the work area whose height bounds the window; none
// for the work area of the display the parent is on.
class Question : public widgets::Modal {
 public:
  Question(const tk::Widget& parent, const std::string& title, const std::string& message,
           const std::vector<Button>& buttons, const std::optional<std::string>& default_answer,
           const std::optional<platform::Monitor>& area = std::nullopt);
  ~Question() override;
  // The answer chosen, nothing until a button is pressed.
  const std::optional<std::string>& answer() const { return answer_; }
  // The message as shown, the frame that scrolls it, and the buttons in the order given.
  const tk::Widget& text() const { return text_; }
  const widgets::ScrollFrame& scroll() const { return *scroll_; }
  const std::vector<tk::Widget>& buttons() const { return buttons_; }

 private:
  void choose(const std::string& value);
  // Sizes the message's frame: the message's own size, or as tall as the work area allows.
  void fit(const tk::Widget& row, const std::optional<platform::Monitor>& area);
  std::optional<std::string> answer_;
  std::shared_ptr<widgets::ScrollFrame> scroll_;
  tk::Widget text_;
  std::vector<tk::Widget> buttons_;
};

}  // namespace ui::widgets::message
