/*
 * Marks keyboard focus with a one-pixel highlight ring, and a button's readiness with its state
 * and cursor. The functions share no state; the focus handling runs later from Tk bindings, which
 * therefore capture what they need by value.
 */
#include "ui/widgets/tab_stop.hpp"

#include <algorithm>
#include <string>

#include "ui/look/theme.hpp"

namespace ui::widgets {

void make_tab_stop(const tk::Widget& label, std::string_view bg, std::function<void()> command) {
  // Takes from the padding the pixel that the ring adds: 4 becomes 3, while 0 stays 0. A second
  // call on the same label would take another pixel.
  const auto less = [&](const char* option) {
    return std::max(0, static_cast<int>(label.pixels(label.cget(option))) - 1);
  };
  label.configure({{"-takefocus", 1},
                   {"-highlightthickness", 1},
                   {"-highlightcolor", theme::TOKENS.text},
                   {"-highlightbackground", bg},
                   {"-padx", less("-padx")},
                   {"-pady", less("-pady")}});
  for (const char* key : {"<Key-space>", "<Key-Return>", "<Key-KP_Enter>"})
    label.bind(key, tk::EventHandler([command](const tk::Event&) {
                 if (command) command();
                 // Break keeps the key from the label's later bind tags.
                 return tk::Flow::Break;
               }));
}

void ring_while_focused(const tk::Widget& frame, const tk::Widget& holder, std::string_view bg) {
  // A frame draws its ring in -highlightcolor while the focus is anywhere inside it, else in
  // -highlightbackground: both follow the holder.
  if (frame.cget("-highlightthickness").to_int() == 0) frame.configure("-highlightthickness", 1);
  const auto paint = [frame](const std::string& color) {
    // The holder's binding may still fire once the frame is destroyed.
    if (frame.exists()) frame.configure({{"-highlightbackground", color}, {"-highlightcolor", color}});
  };
  paint(std::string(bg));
  holder.bind("<FocusIn>", [paint](const tk::Event&) { paint(theme::TOKENS.text); }, tk::Bind::Add);
  // The colour is copied because the view's characters need not outlast this call.
  holder.bind("<FocusOut>", [paint, rest = std::string(bg)](const tk::Event&) { paint(rest); }, tk::Bind::Add);
}

void set_hand_enabled(const tk::Widget& button, bool enabled) {
  button.configure_changed({{"-state", enabled ? "normal" : "disabled"}, {"-cursor", enabled ? "hand2" : ""}});
}

}  // namespace ui::widgets
