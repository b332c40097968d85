#pragma once
// The timetable screen in the main window: the screen and routing target of the "matrix" tab,
// reading the run state from the window and its solver controller.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "ui/views/host/screen_host.hpp"
#include "ui/views/timetable/timetable.hpp"
#include "ui/views/timetable/timetable_logic.hpp"

namespace ui::views {

class TimetableScreen : public Screen, public MatrixTarget, public timetable_logic::Host {
 public:
  TimetableScreen(const tk::Widget& content, ScreenHost& host);
  TimetableScreen(const TimetableScreen&) = delete;
  TimetableScreen& operator=(const TimetableScreen&) = delete;

  TimetableView& view() const { return *view_; }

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

  // ---- timetable_logic::Host
  std::string solver_blocked_reason() override { return host_.solver_blocked_reason(); }
  void run_solver() override { host_.run_solver(); }
  void stop_solver() override { host_.stop_solver(); }
  bool stopping() override { return host_.solver().stopping(); }
  std::optional<std::string> current_tab() override { return host_.current_tab(); }
  bool show_class(const std::string& section_id, const std::string& class_key) override {
    return host_.show_class(section_id, class_key);
  }
  void toast(const std::string& text, std::string_view level) override { host_.toast(text, level); }

 private:
  ScreenHost& host_;
  std::shared_ptr<TimetableView> view_;
};

// The factory of the "matrix" entry of the screen table.
std::unique_ptr<Screen> make_timetable_screen(const tk::Widget& content, ScreenHost& host, std::string_view tab,
                                              std::string_view icon);

}  // namespace ui::views
