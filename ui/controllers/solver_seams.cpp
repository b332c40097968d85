/*
 * Builds the set of callbacks through which the controller reaches the interface. The window
 * handle is copied into each lambda that needs it, while the toast is captured by reference and so
 * must stay at the same address.
 */
#include "ui/controllers/solver_seams.hpp"

#include "core/solver/solver.hpp"
#include "ui/widgets/message.hpp"

namespace ui::solver_seams {

namespace message = widgets::message;

solver_controller::Seams make(const tk::Widget& root, widgets::Toast& toast) {
  solver_controller::Seams s;
  s.after = [root](int ms, std::function<void()> fn) {
    // Once the window is gone, the callback is dropped without running.
    if (root.exists()) root.after(ms, std::move(fn));
  };
  s.clock = core::solver::monotonic_seconds;
  s.ask = [root](const solver_controller::Question& q) {
    std::vector<message::Button> buttons;
    for (const auto& c : q.choices) buttons.push_back({c.answer, c.label, c.style});
    return message::ask(root, q.title, q.message, buttons, q.default_answer);
  };
  s.inform = [root](const std::string& title, const std::string& text, const std::string& button) {
    message::inform(root, title, text, button);
  };
  s.toast = [&toast](const std::string& text, const std::string& level) { toast.show(text, level); };
  s.report = [root](std::exception_ptr error) { root.interp().report(std::move(error)); };
  return s;
}

}  // namespace ui::solver_seams
