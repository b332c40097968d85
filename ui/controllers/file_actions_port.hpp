#pragma once
// The program's side of the file commands' port: the message dialogs, the desktop's file dialogs,
// the main window's toast and the language question, all over the main window.
#include "ui/controllers/file_actions.hpp"
#include "ui/tk/tk.hpp"
#include "ui/widgets/toast.hpp"

namespace ui::file_actions {

class TkPort : public Port {
 public:
  // `root` parents every dialog; `toast` must outlive the port.
  TkPort(const tk::Widget& root, widgets::Toast& toast) : root_(root), toast_(toast) {}

  std::optional<std::string> ask(const std::string& title, const std::string& message,
                                 const std::vector<Button>& buttons,
                                 const std::optional<std::string>& default_answer) override;
  void inform(const std::string& title, const std::string& message, const std::string& button) override;
  std::string ask_open(const FileRequest& request) override;
  std::string ask_save(const FileRequest& request) override;
  void toast(const std::string& text, std::string_view level) override { toast_.show(text, level); }
  std::optional<std::string> ask_language(const std::string& title) override;
  std::optional<bool> ask_download(bool can_include) override;
  std::optional<core::base_file::ImportPlan> ask_import(const core::base_file::ImportPlan& plan,
                                                        const std::string& file_name,
                                                        const dialogs::base_file::Replan& replan,
                                                        const std::optional<std::string>& first) override;
  void after(int ms, std::function<void()> fn) override;
  // On a thread of its own while the window repaints; the user's input waits until it is done.
  void run_aside(const std::function<void()>& work) override { root_.interp().run_aside(work); }
  std::shared_ptr<void> hold_input() override { return root_.interp().hold_input(); }

 private:
  tk::Widget root_;
  widgets::Toast& toast_;
};

}  // namespace ui::file_actions
