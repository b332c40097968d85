/*
 * Joins the dashboard view to the application: calls from the shell go down to the view, and the
 * view's requests go out to the app through the DashboardHost functions. The screen keeps a weak
 * reference and locks it for each call, so a call that comes after the view is gone does nothing.
 * The class is local, so outside code reaches it through make_dashboard_screen and dashboard_of.
 */
#include "ui/views/dashboard_screen.hpp"

#include "ui/shell/guide_host.hpp"
#include "ui/shell/navigation.hpp"
#include "ui/views/dashboard.hpp"
#include "ui/widgets/demos_panel.hpp"

namespace ui::views {

namespace {

class DashboardScreen : public app::Screen, public app::DemoListTarget, public DashboardHost {
 public:
  DashboardScreen(const tk::Widget& content, app::App& app) : app_(app) {
    auto view = tk::make<DashboardView>(content, app.project, *this);
    frame_ = view->widget();
    // The strong reference in `view` ends with the constructor, so this screen does not keep the
    // view alive.
    view_ = view;
  }
  // The lock is released on return, so the pointer is for immediate use and not for keeping.
  DashboardView* view() const { return view_.lock().get(); }

  // ---- Screen ----
  const tk::Widget& frame() const override { return frame_; }
  void on_show() override {
    if (auto view = view_.lock()) view->on_show();
  }
  void retranslate() override {
    if (auto view = view_.lock()) view->retranslate();
  }
  void focus_list() override {
    if (auto view = view_.lock()) view->demos().focus_list();
  }

  // ---- DashboardHost ----
  std::optional<std::string> current_tab() const override { return app_.current_tab(); }
  std::string needs_file_reason() const override { return app_.needs_file_reason(); }
  std::string solver_blocked_reason() const override { return app_.solver_blocked_reason(); }
  bool result_unseen() const override { return app_.result_unseen; }
  void run_solver() override { app_.run_solver(); }
  void stop_solver() override { app_.stop_solver(); }
  void select_tab(const std::string& tab) override { app_.select_tab(tab); }
  void show_shelf() override { app_.show_shelf(); }
  void show_import_audit() override { app_.show_import_audit(); }
  void show_in_matrix(const std::string& view, const std::string& key, const std::string& day,
                      const std::string& period_id) override {
    app_.show_in_matrix(view, key, day, period_id);
  }
  void show_entity(const std::string& subtab, const std::string& id) override { app_.show_entity(subtab, id); }
  void open_dialog() override { app_.files->open_dialog(); }
  void new_timetable() override { app_.files->new_timetable(); }
  void open_demo(const std::string& demo) override { app_.files->open_demo(demo); }
  DashboardGuide* guide() override { return app_.guide.get(); }
  // Appends to the solver's lists, so listeners registered earlier stay in place.
  void listen_solver(LogListener on_log, ProgressListener on_progress) override {
    app_.solver->on_log.push_back(std::move(on_log));
    app_.solver->on_progress.push_back(std::move(on_progress));
  }
  bool solver_stopping() const override { return app_.solver->stopping(); }
  bool solver_trial() const override { return app_.solver->trial(); }

 private:
  app::App& app_;
  tk::Widget frame_;
  std::weak_ptr<DashboardView> view_;
};

}  // namespace

std::unique_ptr<app::Screen> make_dashboard_screen(const tk::Widget& content, app::App& app) {
  return std::make_unique<DashboardScreen>(content, app);
}

// Gives nullptr for a null screen, for a screen of another kind and for a dashboard whose view is
// gone, so callers need one test.
DashboardView* dashboard_of(app::Screen* screen) {
  auto* dashboard = dynamic_cast<DashboardScreen*>(screen);
  return dashboard ? dashboard->view() : nullptr;
}

}  // namespace ui::views
