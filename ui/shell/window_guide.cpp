/*
 * Connects the guide's controller to the real window: the controller calls this host, which passes
 * each request on to the app, its screens or a dialog. The controller is given a factory for the
 * strip; the host keeps a plain pointer to the strip it makes, while ownership passes to the
 * controller. The host also remembers the latest marks for the setup screen, because that screen
 * may be made after they were set; setup_made must then be called to hand them over.
 */
#include "ui/shell/window_guide.hpp"

#include "ui/look/theme.hpp"
#include "ui/shell/app.hpp"
#include "ui/views/guide/guide.hpp"
#include "ui/views/guide/guide_strip.hpp"
#include "ui/views/host/navigation.hpp"
#include "ui/widgets/message.hpp"
#include "ui/widgets/modal.hpp"

namespace ui::window_guide {

using theme::px;

// The strip widget on the window's root. The widget goes with this object, so that none of its
// presses reaches a controller that is gone.
class WindowGuide::Strip final : public guide_controller::StripPort {
 public:
  // The strip is held by a weak pointer, so this object does not keep it alive. That is why each
  // method locks the pointer first and does nothing, or answers false, once the strip is gone.
  Strip(const tk::Widget& root, const tk::Widget& content, guide_controller::gs::Callbacks callbacks)
      : content_(content), strip_(tk::make<views::GuideStrip>(root, std::move(callbacks))) {}
  ~Strip() override {
    if (auto strip = strip_.lock(); strip && strip->widget().exists()) strip->widget().destroy();
  }

  // The temporary lock ends with this call, so the caller gets a borrowed pointer that it must not
  // keep. It is null once the strip is gone.
  views::GuideStrip* widget() const { return strip_.lock().get(); }

  void show(const guide_controller::gs::StripView& view, bool folded) override {
    if (auto strip = strip_.lock()) strip->show(view, folded);
  }
  bool mapped() override {
    auto strip = strip_.lock();
    return strip && strip->widget().exists() && strip->widget().ismapped();
  }
  void pack_before_content() override {
    auto strip = strip_.lock();
    // Both widgets must still exist, since Tk raises an error when asked to pack a missing window
    // or to pack before one.
    if (!strip || !strip->widget().exists() || !content_.exists()) return;
    strip->widget().pack({.side = tk::Side::Top,
                          .fill = tk::Fill::X,
                          .padx = {px(12), px(12)},
                          .pady = {px(6), 0},
                          .before = &content_});
    // Tab follows the stacking order: the strip, over the screen, before the screen's controls.
    strip->widget().lower_below(content_);
  }
  void forget() override {
    auto strip = strip_.lock();
    // Tests managed rather than mapped: a strip packed in a window that is not on screen is
    // unmapped but still has to be taken out of the layout.
    if (strip && strip->widget().exists() && strip->widget().managed()) strip->widget().pack_forget();
  }

 private:
  tk::Widget content_;
  std::weak_ptr<views::GuideStrip> strip_;
};

WindowGuide::WindowGuide(app::App& app, const tk::Widget& content) : app_(app), content_(content) {
  // The factory captures this object and reads app_ and content_, so both are set before the
  // controller is built, and the WindowGuide must stay at the same address while the controller
  // can call it.
  controller_ = std::make_unique<guide_controller::GuideController>(
      *this, [this](guide_controller::gs::Callbacks callbacks) -> std::unique_ptr<guide_controller::StripPort> {
        auto strip = std::make_unique<Strip>(app_.root, content_, std::move(callbacks));
        // The pointer is noted before ownership leaves with the return. It is valid only as long
        // as the controller keeps that strip.
        strip_ = strip.get();
        return strip;
      });
}

WindowGuide::~WindowGuide() = default;

views::GuideStrip* WindowGuide::strip() const { return strip_ ? strip_->widget() : nullptr; }

core::project::Project& WindowGuide::project() { return app_.project; }
file_actions::FileActions& WindowGuide::files() { return *app_.files; }

void WindowGuide::toast(const std::string& text, std::string_view level) { app_.toast->show(text, level); }

std::optional<std::string> WindowGuide::ask(const std::string& title, const std::string& message,
                                            const std::vector<file_actions::Button>& buttons,
                                            const std::string& default_answer) {
  std::vector<widgets::message::Button> shown;
  // The dialog has a button type of its own, so each button is rebuilt field by field in the same
  // order. The answer that comes back is therefore one the caller can compare with its own.
  for (const auto& b : buttons) shown.push_back({b.answer, b.label, b.style});
  return widgets::message::ask(app_.root, title, message, shown, default_answer);
}

std::optional<std::string> WindowGuide::ask_start() { return views::guide::ask_start(app_.root); }
void WindowGuide::show_end(const views::guide::EndNote& note) { views::guide::show_end(app_.root, note); }

guide_controller::GuideHost::Cancel WindowGuide::after_idle(std::function<void()> fn, int delay_ms) {
  tk::Interp& interp = app_.root.interp();
  // Tied to the root: the call is dropped with the window.
  tk::Timer timer = delay_ms > 0 ? interp.after(delay_ms, std::move(fn), app_.root.path())
                                 : interp.after_idle(std::move(fn), app_.root.path());
  // The closure owns a copy of the timer, so the caller can cancel after this function has
  // returned. It is mutable because cancelling changes that copy.
  return [timer]() mutable { timer.cancel(); };
}

bool WindowGuide::grab_held() { return widgets::input_grabbed(app_.root.interp()); }

void WindowGuide::select_tab(const std::string& tab) { app_.select_tab(tab); }
std::optional<std::string> WindowGuide::current_tab() { return app_.current_tab(); }

// A school setup screen still to be made counts: it takes the marks when it is made.
bool WindowGuide::has_setup() {
  app::Screen* made = app_.made_view(views::navigation::SCHOOL_SETUP);
  // False only for a screen that has been made and does not offer the guide's interface.
  return made == nullptr || views::target_of<views::SetupGuideTarget>(made) != nullptr;
}

void WindowGuide::select_subtab(const std::string& subtab) {
  if (auto* setup = views::target_of<views::SetupTarget>(app_.view(views::navigation::SCHOOL_SETUP)))
    setup->select_subtab(subtab);
}

void WindowGuide::set_marks(const std::vector<std::string>& subtabs) {
  // Stored before the screen is looked up, so the marks are kept even when there is no screen to
  // take them yet. Each call replaces the whole list, and an empty one is passed on too.
  marks_ = subtabs;
  if (auto* setup = views::target_of<views::SetupGuideTarget>(app_.made_view(views::navigation::SCHOOL_SETUP)))
    setup->set_marks(subtabs);
}

void WindowGuide::setup_made() {
  if (auto* setup = views::target_of<views::SetupGuideTarget>(app_.made_view(views::navigation::SCHOOL_SETUP)))
    setup->set_marks(marks_);
}

void WindowGuide::assign_teachers() {
  // The setup tab is brought to the front first, so that the step acts on the screen the user is
  // looking at. A screen without the guide's interface is still shown, but nothing more happens.
  app_.select_tab(std::string(views::navigation::SCHOOL_SETUP));
  if (auto* setup = views::target_of<views::SetupGuideTarget>(app_.view(views::navigation::SCHOOL_SETUP)))
    setup->assign_teachers();
}

void WindowGuide::show_import_audit() { app_.show_import_audit(); }
bool WindowGuide::run_solver() { return app_.run_solver(); }
std::string WindowGuide::solver_blocked_reason() { return app_.solver_blocked_reason(); }

std::optional<int> WindowGuide::root_height() {
  // Tk reports a height of 1 for a window that has not been laid out yet, so an unmapped root
  // gives no value instead of a misleading one. Existence is tested first because Tk cannot be
  // asked about a destroyed window.
  if (!app_.root.exists() || !app_.root.ismapped()) return std::nullopt;
  return app_.root.height();
}

int WindowGuide::screen_height() { return app_.root.screenheight(); }

}  // namespace ui::window_guide
