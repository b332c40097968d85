/*
 * Carries the questions of the file commands to the real widgets and dialogs, with the main
 * window's widget as parent. Each call hands its arguments on and returns the widget's answer
 * untouched, so the decisions stay with the flows that ask. Only the file dialog requests and the
 * question buttons are converted first, because both sides declare types of their own for them.
 */
#include "ui/controllers/file_actions_port.hpp"

#include "ui/dialogs/base_file.hpp"
#include "ui/dialogs/new_project.hpp"
#include "ui/widgets/file_dialog.hpp"
#include "ui/widgets/message.hpp"

namespace ui::file_actions {

namespace {

// A field added to FileRequest must be copied here too, or the dialog opens without it. The empty
// strings that stand for no folder or no name pass through as they are.
widgets::file_dialog::Request request_of(const FileRequest& request) {
  widgets::file_dialog::Request out;
  out.title = request.title;
  for (const FileType& type : request.types) out.types.push_back({type.label, type.pattern});
  out.default_extension = request.default_extension;
  out.initial_dir = request.initial_dir;
  out.initial_file = request.initial_file;
  return out;
}

}  // namespace

std::optional<std::string> TkPort::ask(const std::string& title, const std::string& message,
                                       const std::vector<Button>& buttons,
                                       const std::optional<std::string>& default_answer) {
  std::vector<widgets::message::Button> shown;
  // Buttons keep the caller's order, and their answer strings are what comes back, so the flows
  // can compare the result with their own constants.
  for (const Button& b : buttons) shown.push_back({b.answer, b.label, b.style});
  return widgets::message::ask(root_, title, message, shown, default_answer);
}

void TkPort::inform(const std::string& title, const std::string& message, const std::string& button) {
  widgets::message::inform(root_, title, message, button);
}

std::string TkPort::ask_open(const FileRequest& request) {
  return widgets::file_dialog::ask_open(root_, request_of(request));
}

std::string TkPort::ask_save(const FileRequest& request) {
  return widgets::file_dialog::ask_save(root_, request_of(request));
}

std::optional<std::string> TkPort::ask_language(const std::string& title) {
  return dialogs::new_project::ask_language(root_, title);
}

std::optional<bool> TkPort::ask_download(bool can_include) {
  return dialogs::base_file::ask_download(root_, can_include);
}

std::optional<core::base_file::ImportPlan> TkPort::ask_import(const core::base_file::ImportPlan& plan,
                                                              const std::string& file_name,
                                                              const dialogs::base_file::Replan& replan,
                                                              const std::optional<std::string>& first) {
  return dialogs::base_file::ask_import(root_, plan, file_name, replan, first);
}

// The callback is moved into the timer, so whatever it captures must still be alive when the delay
// ends.
void TkPort::after(int ms, std::function<void()> fn) { root_.after(ms, std::move(fn)); }

}  // namespace ui::file_actions
