#include "ui/widgets/message.hpp"

#include <algorithm>

#include "ui/look/theme.hpp"
#include "ui/look/theme_layer.hpp"
#include "ui/widgets/elide.hpp"
#include "ui/widgets/placement.hpp"
#include "ui/widgets/scroll_frame.hpp"

namespace ui::widgets::message {

namespace {

// The gap between the message and the row of buttons, in pixels (not scaled).
constexpr int BUTTONS_GAP = 18;

}  // namespace

Question::Question(const tk::Widget& parent, const std::string& title, const std::string& message,
                   const std::vector<Button>& buttons, const std::optional<std::string>& default_answer,
                   const std::optional<platform::Monitor>& area)
    : Modal(parent, title) {
  scroll_ = tk::make<widgets::ScrollFrame>(body());
  scroll_->widget().pack({.fill = tk::Fill::X, .anchor = "w"});
  text_ = theme_layer::themed(scroll_->body(), "ttk::label", "", {{"-wraplength", theme::px(WRAP)}, {"-justify", "left"}});
  // A word wider than a line (a file's name, a path) breaks only after the marks that part it, as
  // Tk would break it at whatever letter the line ends.
  std::string font = text_.cget_str("-font");
  if (font.empty()) font = text_.interp().call({"ttk::style", "lookup", "TLabel", "-font"}).str();
  const tk::Font measured = tk::Font::named(text_.interp(), font.empty() ? std::string("TkDefaultFont") : font);
  text_.configure("-text", break_long_words(cut_lines(message), [&measured](std::string_view part) { return measured.measure(part); },
                                            theme::px(WRAP)));
  text_.pack({.anchor = "w"});
  tk::Widget row = theme_layer::themed(body(), "ttk::frame", "");
  row.pack({.fill = tk::Fill::X, .pady = {BUTTONS_GAP, 0}});
  // Without a default of the caller's, Return gives the answer that changes nothing: "cancel" where
  // there is one, else the first.
  const auto first_with = [&](const std::string& answer) {
    return std::find_if(buttons.begin(), buttons.end(), [&](const Button& b) { return b.answer == answer; });
  };
  auto preferred = default_answer ? first_with(*default_answer) : buttons.end();
  if (preferred == buttons.end()) preferred = first_with("cancel");
  if (preferred == buttons.end()) preferred = buttons.begin();
  // Packed against the right edge from the last to the first: the row reads in the given order.
  buttons_.resize(buttons.size());
  for (std::size_t i = buttons.size(); i-- > 0;) {
    const Button& b = buttons[i];
    tk::Widget button = theme_layer::themed(row, "ttk::button", b.style, {{"-text", b.label}});
    button.set_command([this, answer = b.answer] { choose(answer); });
    button.pack({.side = tk::Side::Right, .padx = {8, 0}});
    if (buttons.begin() + static_cast<std::ptrdiff_t>(i) == preferred) set_default(button);
    buttons_[i] = button;
  }
  fit(row, area);
}

Question::~Question() = default;

void Question::fit(const tk::Widget& row, const std::optional<platform::Monitor>& area) {
  tk::Interp& interp = widget().interp();
  interp.update_idletasks();
  const tk::Widget& owner = parent();
  const platform::Monitor work =
      area ? *area
           : monitor_near(platform::monitors(interp.display()),
                          Box{owner.rootx(), owner.rooty(), owner.width(), owner.height()});
  const int chrome = 2 * BODY_PADDING + BUTTONS_GAP + row.reqheight() + theme::px(FRAME_ALLOWANCE);
  const int natural = text_.reqheight();
  const std::optional<int> capped = scroll_height(natural, work.height(), chrome, theme::px(MIN_SCROLL_HEIGHT));
  // The bar takes its own width beside the message, which keeps its wrap.
  scroll_->canvas().configure({{"-width", text_.reqwidth()}, {"-height", capped.value_or(natural)}});
  scroll_->refresh();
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

}  // namespace ui::widgets::message
