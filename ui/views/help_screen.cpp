/*
 * Wraps a HelpView as a window screen and search target, forwarding calls to the view it holds.
 */
#include "ui/views/help_screen.hpp"

#include "ui/views/help.hpp"

namespace ui::views {

namespace {

class HelpScreen : public app::Screen, public app::HelpSearchTarget {
 public:
  HelpScreen(const tk::Widget& content, app::App& app) {
    // The callback keeps `app` by reference, so the app must outlive any call the view makes to
    // it.
    view_ = tk::make<HelpView>(content, [&app] { app.open_settings(); });
  }
  const tk::Widget& frame() const override { return view_->widget(); }
  void retranslate() override { view_->retranslate(); }
  void focus_search() override { view_->focus_search(); }
  HelpView* view() const { return view_.get(); }

 private:
  std::shared_ptr<HelpView> view_;
};

}  // namespace

std::unique_ptr<app::Screen> make_help_screen(const tk::Widget& content, app::App& app, std::string_view,
                                              std::string_view) {
  return std::make_unique<HelpScreen>(content, app);
}

HelpView* help_view_of(app::Screen* screen) {
  // A null `screen` casts to null as well, so callers need not check it first.
  auto* help = dynamic_cast<HelpScreen*>(screen);
  return help ? help->view() : nullptr;
}

}  // namespace ui::views
