#pragma once
// The main window's step-by-step guide: the guide controller with the window as its host, its
// strip on the window's root packed directly above the screens, its dialogs over the window and
// its idle calls on the window's interpreter. It is also what the dashboard's guide links offer.
#include <memory>

#include "ui/controllers/guide_controller.hpp"
#include "ui/tk/tk.hpp"
#include "ui/views/host/screen_host.hpp"

namespace ui::views {
class GuideStrip;
}

namespace ui::app {
class App;
}

namespace ui::window_guide {

class WindowGuide final : public guide_controller::GuideHost, public views::GuideOffer {
 public:
  // The strip is packed into the window's root before `content`, the frame of the stacked screens.
  WindowGuide(app::App& app, const tk::Widget& content);
  ~WindowGuide() override;
  WindowGuide(const WindowGuide&) = delete;
  WindowGuide& operator=(const WindowGuide&) = delete;

  guide_controller::GuideController& controller() { return *controller_; }
  // The strip widget; null once the window is gone.
  views::GuideStrip* strip() const;

  // ---- views::GuideOffer ----
  bool offer() override { return controller_->offer(); }

  // ---- guide_controller::GuideHost ----
  core::project::Project& project() override;
  file_actions::FileActions& files() override;
  void toast(const std::string& text, std::string_view level) override;
  std::optional<std::string> ask(const std::string& title, const std::string& message,
                                 const std::vector<file_actions::Button>& buttons,
                                 const std::string& default_answer) override;
  std::optional<std::string> ask_start() override;
  void show_end(const views::guide::EndNote& note) override;
  Cancel after_idle(std::function<void()> fn, int delay_ms) override;
  bool grab_held() override;
  void select_tab(const std::string& tab) override;
  std::optional<std::string> current_tab() override;
  bool has_setup() override;
  void select_subtab(const std::string& subtab) override;
  void set_marks(const std::vector<std::string>& subtabs) override;
  void assign_teachers() override;
  void show_import_audit() override;
  bool run_solver() override;
  std::string solver_blocked_reason() override;
  std::optional<int> root_height() override;
  int screen_height() override;

  // The school setup screen was made: it takes the marks set before.
  void setup_made();

 private:
  class Strip;
  app::App& app_;
  tk::Widget content_;
  Strip* strip_ = nullptr;  // owned by the controller
  std::vector<std::string> marks_;
  std::unique_ptr<guide_controller::GuideController> controller_;
};

}  // namespace ui::window_guide
