#include "ui/widgets/elided.hpp"

#include <memory>
#include <string_view>
#include <unordered_map>

#include "core/i18n/i18n.hpp"
#include "ui/widgets/header_logic.hpp"
#include "ui/widgets/tooltip.hpp"

namespace ui::widgets::elided {

namespace {

struct State {
  tk::Widget label;
  std::string text;
  bool cut = false;
  Cut where = Cut::End;
};

// By widget path. The label's bindings hold the state: it goes with the label, and a new widget
// under the same path finds the entry expired.
std::unordered_map<std::string, std::weak_ptr<State>>& registry() {
  static std::unordered_map<std::string, std::weak_ptr<State>> states;
  return states;
}

std::shared_ptr<State> state_of(const tk::Widget& label) {
  auto& states = registry();
  const auto it = states.find(label.path());
  if (it == states.end()) return nullptr;
  auto state = it->second.lock();
  if (!state) states.erase(it);
  return state;
}

int option_int(const tk::Widget& w, std::string_view option) {
  try {
    return static_cast<int>(w.cget(option).to_int());
  } catch (const tk::Error&) {
    return 0;
  }
}

void fit(State& s) {
  const tk::Widget& label = s.label;
  if (!label.exists()) return;
  // The room for the text inside the label's own padding, border and focus ring.
  const int frame = 2 * (option_int(label, "-padx") + option_int(label, "-bd") + option_int(label, "-highlightthickness"));
  const int room = label.width() - frame;
  std::string shown = s.text;
  // Not placed yet (width 1): the whole text, fitted once the label has its size.
  if (label.width() > 1 && s.text.find('\n') == std::string::npos) {
    const tk::Font font = tk::Font::named(label.interp(), label.cget_str("-font"));
    shown = s.where == Cut::Middle
                ? header::fit(s.text, [&font](std::string_view part) { return font.measure(part); }, room)
                : elide_right(s.text, font, room, core::i18n::t("format.ellipsis"));
  }
  s.cut = shown != s.text;
  if (label.cget_str("-text") != shown) label.configure("-text", shown);
}

}  // namespace

void make(const tk::Widget& label, bool tip, Cut where) {
  if (state_of(label)) return;
  auto state = std::make_shared<State>(State{label, label.cget_str("-text"), false, where});
  registry()[label.path()] = state;
  // A width of one character: the label's place, not its text, sets how wide it is.
  label.configure("-width", 1);
  label.bind("<Configure>", [state](const tk::Event&) { fit(*state); }, tk::Bind::Add);
  if (tip)
    attach(label, [weak = std::weak_ptr<State>(state)] {
    const auto s = weak.lock();
    return s && s->cut ? s->text : std::string();
  });
  fit(*state);
}

bool eliding(const tk::Widget& label) { return label.exists() && state_of(label) != nullptr; }

void set_text(const tk::Widget& label, const std::string& text) {
  const auto state = state_of(label);
  if (!state) {
    label.configure("-text", text);
    return;
  }
  state->text = text;
  fit(*state);
}

bool cut(const tk::Widget& label) {
  const auto state = state_of(label);
  return state && state->cut;
}

std::string full_text(const tk::Widget& label) {
  const auto state = state_of(label);
  return state ? state->text : label.cget_str("-text");
}

void refit(const tk::Widget& label) {
  if (const auto state = state_of(label)) fit(*state);
}

}  // namespace ui::widgets::elided
