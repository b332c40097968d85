#pragma once
// The guide's two dialogs: the start dialog asks how to be guided (entering the data in the
// program, filling in the base lists workbook and importing it, or no guide) and the end dialog
// says the guide is complete. Each opening function has its own hook that, when set, answers in
// place of the window.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "ui/views/guide/guide_logic.hpp"
#include "ui/widgets/modal.hpp"

namespace ui::views::guide {

// Set: ask_start returns its answer unchanged and builds no window.
using StartResponder = std::function<std::optional<std::string>()>;
inline StartResponder start_responder;
// Set: show_end calls it once and builds no window.
using EndResponder = std::function<void()>;
inline EndResponder end_responder;

// The guide mode chosen, or none (no guide, Escape, the window closed).
std::optional<std::string> ask_start(const tk::Widget& parent);
// Tells that the guide is complete and what it came to; returns when the window is gone.
void show_end(const tk::Widget& parent, const EndNote& note);

// One clickable card of the start dialog: a plain focusable frame with a title and a phrase. A
// press on any of the three, or Return, keypad Enter or space while it has the focus, chooses it.
// Made with tk::make<OptionCard>(...).
class OptionCard : public tk::Object {
 public:
  OptionCard(const tk::Widget& parent, const std::string& title, const std::string& phrase,
             std::function<void()> command);
  const tk::Widget& widget() const { return frame_; }
  // Highlighted or plain; the last of enter, leave, focus in and focus out decides.
  void hover(bool inside) const;

  tk::Widget title_label, phrase_label;
  // Where the pointer pressed the card that chose it; none when a key chose it.
  const std::optional<std::pair<int, int>>& pressed_at() const { return pressed_at_; }

 private:
  tk::Widget frame_;
  std::function<void()> command_;
  std::optional<std::pair<int, int>> pressed_at_;
};

class StartDialog : public widgets::Modal {
 public:
  explicit StartDialog(const tk::Widget& parent);
  // The mode chosen; none until a mode card is chosen.
  const std::optional<std::string>& choice() const { return choice_; }
  // The cards by value ("here", "excel", "none").
  const std::map<std::string, std::shared_ptr<OptionCard>>& options() const { return options_; }
  // Chooses a card's value and closes the dialog.
  void choose(const std::string& value);
  // Where the pointer pressed the card chosen; none when a key chose it or none was chosen.
  std::optional<std::pair<int, int>> pressed_at() const { return pressed_at_; }

 private:
  std::optional<std::string> choice_;
  std::optional<std::pair<int, int>> pressed_at_;
  std::map<std::string, std::shared_ptr<OptionCard>> options_;
};

class EndDialog : public widgets::Modal {
 public:
  EndDialog(const tk::Widget& parent, const EndNote& note);
  tk::Widget heading_label;
  tk::Widget text_label;
  tk::Widget close_button;
};

}  // namespace ui::views::guide
