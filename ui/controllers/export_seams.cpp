/*
 * Builds the set of callbacks through which the export logic reaches the window. Each dialog and
 * timer callback holds its own copy of the root handle, so the set may outlive this call, while
 * the toast is held by reference only.
 */
#include "ui/controllers/export_seams.hpp"

#include "ui/widgets/message.hpp"

namespace ui::export_seams {

export_controller::Seams make(const tk::Widget& root, widgets::Toast& toast) {
  namespace message = widgets::message;
  // `workbook_path` and `now` stay unset, which leaves the controller on its defaults for both.
  export_controller::Seams host;
  // Timers of the root: they go with the window, never to run on a closed one.
  host.after = [root](int ms, std::function<void()> fn) {
    if (root.exists()) root.after(ms, std::move(fn));
  };
  host.ask = [root](const std::string& title, const std::string& text, const std::vector<export_controller::Button>& buttons,
                    const std::optional<std::string>& default_answer) {
    std::vector<message::Button> list;
    for (const auto& b : buttons) list.push_back({b.answer, b.label, b.style});
    return message::ask(root, title, text, list, default_answer);
  };
  host.inform = [root](const std::string& title, const std::string& text, const std::string& button) {
    message::inform(root, title, text, button);
  };
  host.toast = [&toast](const std::string& text, const std::string& level) { toast.show(text, level); };
  return host;
}

}  // namespace ui::export_seams
