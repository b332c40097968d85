#include "ui/widgets/tab_stop.hpp"

#include <algorithm>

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

}  // namespace ui::widgets
