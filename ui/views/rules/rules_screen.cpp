#include "ui/views/rules/rules_screen.hpp"

#include <cstdint>
#include <optional>
#include <utility>

#include "core/i18n/i18n.hpp"
#include "ui/views/host/navigation.hpp"
#include "ui/views/host/screen_host.hpp"
#include "ui/views/rules/rules.hpp"
#include "ui/views/rules/rules_view_of.hpp"

namespace ui::views {

namespace {

// The interpreter owns the view; the screen holds it weakly (the main window takes the view down
// before this host and the project go).
class RulesScreen : public Screen, public PendingEditTarget, public rules_logic::RulesDelegate {
 public:
  RulesScreen(const tk::Widget& content, ScreenHost& host)
      : host_(host), made_open_(host.project().is_open()), made_texts_(core::i18n::texts_revision()) {
    auto view = tk::make<RulesView>(content, host.project(), *this);
    frame_ = view->widget();
    view_ = view;
    unsubscribe_ = host.project().subscribe([this](const core::project::Changes& changes) {
      if (auto v = view_.lock()) v->on_project(changes);
    });
  }
  ~RulesScreen() override {
    if (unsubscribe_) unsubscribe_();
  }
  RulesScreen(const RulesScreen&) = delete;
  RulesScreen& operator=(const RulesScreen&) = delete;

  RulesView* view() const { return view_.lock().get(); }

  // ---- Screen ----
  const tk::Widget& frame() const override { return frame_; }
  void on_show() override {
    if (auto v = view_.lock()) v->on_show();
  }
  bool made_current() const override { return made_open_; }
  // The view was worded in its making: a first retranslation under the same texts changes nothing.
  void retranslate() override {
    if (const std::optional<std::uint64_t> made = std::exchange(made_texts_, std::nullopt);
        made && *made == core::i18n::texts_revision())
      return;
    if (auto v = view_.lock()) v->retranslate();
  }
  bool handle_key(const std::string& key) override {
    auto v = view_.lock();
    return v && v->handle_key(key);
  }

  // ---- PendingEditTarget ----
  std::string commit_pending() override {
    auto v = view_.lock();
    return v ? v->commit_pending() : std::string();
  }

  // ---- RulesDelegate ----
  std::string needs_file_reason() const override { return host_.needs_file_reason(); }
  std::string solver_blocked_reason() const override { return host_.solver_blocked_reason(); }
  void after_data_edit() override { host_.after_data_edit(); }
  void changed_outside() override { host_.files().changed_outside(); }
  bool start_trial(std::function<void(const core::project::Solution*)> done) override {
    return host_.solver().start(std::move(done));
  }
  void stop_solver() override { host_.stop_solver(); }
  bool rules_in_view() const override {
    return host_.current_tab() == std::optional<std::string>(std::string(navigation::CONSTRAINTS));
  }
  bool pass_gate() override { return host_.pass_gate(); }

 private:
  ScreenHost& host_;
  tk::Widget frame_;
  std::weak_ptr<RulesView> view_;
  core::project::Unsubscribe unsubscribe_;
  // Whether the view was made on an open school (it read the school in its making).
  bool made_open_ = false;
  // The texts the view was worded with, until the first retranslation.
  std::optional<std::uint64_t> made_texts_;
};

}  // namespace

ScreenFactory rules_screen() {
  return [](const tk::Widget& content, ScreenHost& host, std::string_view, std::string_view) {
    return std::unique_ptr<Screen>(std::make_unique<RulesScreen>(content, host));
  };
}

RulesView* rules_view_of(Screen* screen) {
  auto* rules = dynamic_cast<RulesScreen*>(screen);
  return rules ? rules->view() : nullptr;
}

}  // namespace ui::views
