/*
 * Adapts the dashboard view to the screen host. Calls from the host (show, retranslate, focus,
 * read ahead, refresh steps) go down to the view through a weak pointer and do nothing once the
 * view is gone. Questions and commands from the view come back through the delegate methods, which
 * pass them to the host, its file actions or its solver. No dashboard state is kept here beyond
 * the frame and the two references.
 */
#include "ui/views/dashboard/dashboard_screen.hpp"

#include <utility>

#include "ui/views/dashboard/dashboard.hpp"
#include "ui/views/dashboard/dashboard_view_of.hpp"
#include "ui/views/dashboard/demos_panel.hpp"
#include "ui/views/host/navigation.hpp"
#include "ui/views/host/screen_host.hpp"

namespace ui::views {

namespace {

class DashboardScreen : public Screen, public DemoListTarget, public StepsTarget, public DashboardDelegate {
 public:
  // The view receives this object while it is still being built. host_ is already set by then, so
  // delegate calls can be answered, but view_ is still empty, so a refresh_steps() during
  // construction does nothing.
  DashboardScreen(const tk::Widget& content, ScreenHost& host) : host_(host) {
    auto view = tk::make<DashboardView>(content, host.project(), *this);
    frame_ = view->widget();
    view_ = view;
  }
  // The temporary lock ends with the call, so the raw pointer does not keep the view alive: use it
  // at once and check for null.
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
  // Without a view, the reader is not handed on and is destroyed with the parameter.
  void read_ahead(std::unique_ptr<core::demos::FiguresReader> started) override {
    if (auto view = view_.lock()) view->demos().read_ahead(std::move(started));
  }

  // ---- StepsTarget ----
  void refresh_steps() override {
    if (auto view = view_.lock()) view->refresh_steps();
  }

  // ---- DashboardDelegate ----
  std::optional<std::string> current_tab() const override { return host_.current_tab(); }
  std::string needs_file_reason() const override { return host_.needs_file_reason(); }
  std::string solver_blocked_reason() const override { return host_.solver_blocked_reason(); }
  bool result_unseen() const override { return host_.result_unseen(); }
  void run_solver() override { host_.run_solver(); }
  void stop_solver() override { host_.stop_solver(); }
  void select_tab(const std::string& tab) override { host_.select_tab(tab); }
  void show_shelf() override { host_.show_shelf(); }
  void show_import_audit() override { host_.show_import_audit(); }
  void show_in_matrix(const std::string& view, const std::string& key, const std::string& day,
                      const std::string& period_id) override {
    host_.show_in_matrix(view, key, day, period_id);
  }
  void show_entity(const std::string& subtab, const std::string& id) override { host_.show_entity(subtab, id); }
  void open_dialog() override { host_.files().open_dialog(); }
  void new_timetable() override { host_.files().new_timetable(); }
  void open_demo(const std::string& demo) override { host_.files().open_demo(demo); }
  GuideOffer* guide() override { return host_.guide(); }
  // Appends to the solver's listener lists, so listeners already there stay; calling twice
  // registers both callbacks twice.
  void listen_solver(LogListener on_log, ProgressListener on_progress) override {
    host_.solver().on_log.push_back(std::move(on_log));
    host_.solver().on_progress.push_back(std::move(on_progress));
  }
  bool solver_stopping() const override { return host_.solver().stopping(); }
  bool solver_trial() const override { return host_.solver().trial(); }

 private:
  // Held by reference, so the host must outlive this screen.
  ScreenHost& host_;
  tk::Widget frame_;
  std::weak_ptr<DashboardView> view_;
};

}  // namespace

ScreenFactory dashboard_screen() {
  return [](const tk::Widget& content, ScreenHost& host, std::string_view, std::string_view) {
    return std::unique_ptr<Screen>(std::make_unique<DashboardScreen>(content, host));
  };
}

// Gives null for a null screen, for a screen of another type and for a dashboard whose view has
// expired.
DashboardView* dashboard_view_of(Screen* screen) {
  auto* dashboard = dynamic_cast<DashboardScreen*>(screen);
  return dashboard ? dashboard->view() : nullptr;
}

}  // namespace ui::views
