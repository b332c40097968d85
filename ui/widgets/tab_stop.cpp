#include "ui/widgets/tab_stop.hpp"

#include <algorithm>
#include <string>

#include "ui/look/theme.hpp"

namespace ui::widgets {

void make_tab_stop(const tk::Widget& label, std::string_view bg, std::function<void()> command) {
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
                 return tk::Flow::Break;
               }));
}

void ring_while_focused(const tk::Widget& frame, const tk::Widget& holder, std::string_view bg) {
  // Tk draws a frame's ring in its -highlightcolor while a widget inside it holds the focus too.
  frame.configure({{"-highlightthickness", 1}, {"-highlightbackground", bg}, {"-highlightcolor", theme::TOKENS.text}});
  const std::string rest(bg);
  holder.bind("<FocusIn>", [frame](const tk::Event&) {
    if (frame.exists()) frame.configure("-highlightbackground", theme::TOKENS.text);
  }, tk::Bind::Add);
  holder.bind("<FocusOut>", [frame, rest](const tk::Event&) {
    if (frame.exists()) frame.configure("-highlightbackground", rest);
  }, tk::Bind::Add);
}

void set_hand_enabled(const tk::Widget& button, bool enabled) {
  button.configure_changed({{"-state", enabled ? "normal" : "disabled"}, {"-cursor", enabled ? "hand2" : ""}});
}

}  // namespace ui::widgets
