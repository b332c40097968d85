/*
 * Puts the rules view into the main window as a screen and answers what that view asks of the
 * application. ConstraintsScreen builds the view, hands itself over as its RulesHost and forwards
 * both ways: screen calls and project changes go to the view while it lives, host calls go to the
 * App. The two functions at the end make the screen and get the view back from it.
 */
#include "ui/views/constraints_screen.hpp"

#include "ui/shell/navigation.hpp"
#include "ui/views/constraints.hpp"

namespace ui::views {

namespace {

// The interpreter owns the view; the screen holds it weakly (the main window takes the view down
// before this host and the project go).
class ConstraintsScreen : public app::Screen, public constraints_presenter::RulesHost {
 public:
  ConstraintsScreen(const tk::Widget& content, app::App& app) : app_(app) {
    auto view = tk::make<ConstraintsView>(content, app.project, *this);
    frame_ = view->widget();
    view_ = view;
    // The callback holds a bare this, so the subscription has to end with the screen; the
    // destructor sees to that.
    unsubscribe_ = app.project.subscribe([this](const core::project::Changes& changes) {
      if (auto v = view_.lock()) v->on_project(changes);
    });
  }
  ~ConstraintsScreen() override {
    if (unsubscribe_) unsubscribe_();
  }
  ConstraintsScreen(const ConstraintsScreen&) = delete;
  ConstraintsScreen& operator=(const ConstraintsScreen&) = delete;

  // Null once the view is gone. The pointer does not keep the view alive, so use it at once.
  ConstraintsView* view() const { return view_.lock().get(); }

  // ---- app::Screen ----
  const tk::Widget& frame() const override { return frame_; }
  void on_show() override {
    if (auto v = view_.lock()) v->on_show();
  }
  void retranslate() override {
    if (auto v = view_.lock()) v->retranslate();
  }
  bool handle_key(const std::string& key) override {
    auto v = view_.lock();
    // With the view gone the key counts as not handled.
    return v && v->handle_key(key);
  }

  // ---- RulesHost ----
  std::string needs_file_reason() const override { return app_.needs_file_reason(); }
  std::string solver_blocked_reason() const override { return app_.solver_blocked_reason(); }
  void after_data_edit() override { app_.after_data_edit(); }
  void changed_outside() override { app_.files->changed_outside(); }
  bool start_trial(std::function<void(const core::project::Solution*)> done) override {
    return app_.solver->start(std::move(done));
  }
  void stop_solver() override { app_.stop_solver(); }
  bool rules_in_view() const override {
    // With no current tab the optional is empty and compares unequal, which gives false.
    return app_.current_tab() == std::optional<std::string>(std::string(navigation::CONSTRAINTS));
  }

 private:
  app::App& app_;
  tk::Widget frame_;
  std::weak_ptr<ConstraintsView> view_;
  core::project::Unsubscribe unsubscribe_;
};

}  // namespace

std::unique_ptr<app::Screen> make_constraints_screen(const tk::Widget& content, app::App& app, std::string_view,
                                                     std::string_view) {
  return std::make_unique<ConstraintsScreen>(content, app);
}

ConstraintsView* constraints_view_of(app::Screen* screen) {
  // A null screen, or one of another type, gives a null pointer here.
  auto* rules = dynamic_cast<ConstraintsScreen*>(screen);
  return rules ? rules->view() : nullptr;
}

}  // namespace ui::views
