#include "ui/views/timetable/timetable_screen.hpp"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "ui/views/host/screen_host.hpp"
#include "ui/views/timetable/timetable.hpp"
#include "ui/views/timetable/timetable_logic.hpp"
#include "ui/views/timetable/timetable_view_of.hpp"

namespace ui::views {

namespace {

class TimetableScreen : public Screen, public MatrixTarget, public timetable_logic::Delegate {
 public:
  TimetableScreen(const tk::Widget& content, ScreenHost& host)
      : host_(host),
        view_(tk::make<TimetableView>(content, host.project(), *this, &host.solver(), host.screens_hear_the_open())) {}
  TimetableScreen(const TimetableScreen&) = delete;
  TimetableScreen& operator=(const TimetableScreen&) = delete;

  TimetableView& view() const { return *view_; }

  // ---- Screen
  const tk::Widget& frame() const override { return view_->widget(); }
  void on_show() override { view_->on_show(); }
  // "undo" and "redo"; false for other keys and while a text field has the keyboard focus.
  bool handle_key(const std::string& key) override { return view_->handle_key(key); }
  void retranslate() override { view_->retranslate(); }

  // ---- MatrixTarget
  void set_view(const std::string& view) override { view_->set_view(view); }
  void show_cell(const std::string& view, const std::string& key, const std::string& day,
                 const std::string& period_id) override {
    view_->show_cell(view, key, day, period_id);
  }

  // ---- timetable_logic::Delegate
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

}  // namespace

ScreenFactory timetable_screen() {
  // The screen keeps a log of what happens to the open school (the opening, each run, each edit):
  // it is made at the first change, so that its log misses none of them.
  return {[](const tk::Widget& content, ScreenHost& host, std::string_view, std::string_view) {
            return std::unique_ptr<Screen>(std::make_unique<TimetableScreen>(content, host));
          },
          ScreenFactory::Made::AT_FIRST_CHANGE};
}

TimetableView* timetable_view_of(Screen* screen) {
  auto* timetable = dynamic_cast<TimetableScreen*>(screen);
  return timetable ? &timetable->view() : nullptr;
}

}  // namespace ui::views
