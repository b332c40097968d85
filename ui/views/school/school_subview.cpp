#include "ui/views/school/school_subview.hpp"

#include <memory>
#include <string>
#include <string_view>

#include "ui/views/host/navigation.hpp"
#include "ui/views/host/screen_host.hpp"
#include "ui/views/school/school.hpp"

namespace ui::views {

namespace {

// The window's side of the form.
class SchoolWindow : public SchoolDelegate {
 public:
  explicit SchoolWindow(ScreenHost& host) : host_(host) {}

  // While another tab is in front, a run's start or end leaves the form to its next showing.
  bool in_view() const override { return host_.current_tab() == navigation::SCHOOL_SETUP; }
  void show_periods() override { host_.show_periods(); }
  void changed_outside() override { host_.files().changed_outside(); }
  void after_data_edit() override { host_.after_data_edit(); }
  void toast(const std::string& text, std::string_view level) override { host_.toast(text, level); }
  bool pass_gate() override { return host_.pass_gate(); }

 private:
  ScreenHost& host_;
};

// The form with the window's side made before it, which it holds as its host.
class SchoolSubview final : private SchoolWindow, public SchoolView {
 public:
  SchoolSubview(const tk::Widget& body, ScreenHost& host)
      : SchoolWindow(host), SchoolView(body, host.project(), static_cast<SchoolDelegate&>(*this)) {}
};

}  // namespace

SubviewFactory school_subview() {
  return [](const tk::Widget& body, ScreenHost& host, SetupArea&) {
    return std::unique_ptr<SetupSubview>(std::make_unique<SchoolSubview>(body, host));
  };
}

}  // namespace ui::views
