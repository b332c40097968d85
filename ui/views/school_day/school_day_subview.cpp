#include "ui/views/school_day/school_day_subview.hpp"

#include <memory>

#include "ui/views/host/navigation.hpp"
#include "ui/views/host/screen_host.hpp"
#include "ui/views/school_day/school_day.hpp"

namespace ui::views {

namespace {

// The window's side of the screen.
class SchoolDayWindow : public SchoolDayDelegate {
 public:
  explicit SchoolDayWindow(ScreenHost& host) : host_(host) {}

  // While another tab is in front, a change leaves the screen to its next showing.
  bool in_view() const override { return host_.current_tab() == navigation::SCHOOL_SETUP; }
  void refresh_status_checks() override { host_.refresh_status_checks(); }
  void changed_outside() override { host_.files().changed_outside(); }
  void after_data_edit() override { host_.after_data_edit(); }
  bool pass_gate() override { return host_.pass_gate(); }

 private:
  ScreenHost& host_;
};

// The screen with the window's side made before it, which it holds as its host.
class SchoolDaySubview final : private SchoolDayWindow, public SchoolDayView {
 public:
  SchoolDaySubview(const tk::Widget& body, ScreenHost& host)
      : SchoolDayWindow(host), SchoolDayView(body, host.project(), static_cast<SchoolDayDelegate&>(*this)) {}
};

}  // namespace

SubviewFactory school_day_subview() {
  return [](const tk::Widget& body, ScreenHost& host, SetupArea&) {
    return std::unique_ptr<SetupSubview>(std::make_unique<SchoolDaySubview>(body, host));
  };
}

}  // namespace ui::views
