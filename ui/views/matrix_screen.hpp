#pragma once
// The timetable screen in the main window: the matrix tab's screen and routing target, reading the
// run state from the window and its solver controller.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "ui/shell/app.hpp"
#include "ui/views/matrix.hpp"
#include "ui/views/matrix_presenter.hpp"

namespace ui::views {

class MatrixScreen : public app::Screen, public app::MatrixTarget, public matrix_presenter::Host {
 public:
  MatrixScreen(const tk::Widget& content, app::App& app);
  MatrixScreen(const MatrixScreen&) = delete;
  MatrixScreen& operator=(const MatrixScreen&) = delete;

  MatrixView& view() const { return *view_; }

  // ---- Screen
  const tk::Widget& frame() const override { return view_->widget(); }
  void on_show() override { view_->on_show(); }
  // "undo" and "redo"; false for other keys and while a text field has the keyboard focus.
  bool handle_key(const std::string& key) override;
  void retranslate() override { view_->retranslate(); }

  // ---- MatrixTarget
  void set_view(const std::string& view) override { view_->set_view(view); }
  void show_cell(const std::string& view, const std::string& key, const std::string& day,
                 const std::string& period_id) override {
    view_->show_cell(view, key, day, period_id);
  }

  // ---- matrix_presenter::Host
  std::string solver_blocked_reason() override { return app_.solver_blocked_reason(); }
  void run_solver() override { app_.run_solver(); }
  void stop_solver() override { app_.stop_solver(); }
  bool stopping() override { return app_.solver->stopping(); }
  std::optional<std::string> current_tab() override { return app_.current_tab(); }

 private:
  app::App& app_;
  std::shared_ptr<MatrixView> view_;
};

// The screen table's factory of the matrix tab.
std::unique_ptr<app::Screen> make_matrix_screen(const tk::Widget& content, app::App& app, std::string_view tab,
                                                std::string_view icon);

}  // namespace ui::views
