#include "ui/views/help/help_screen.hpp"

#include <optional>
#include <string>

#include "core/i18n/i18n.hpp"
#include "ui/views/help/help.hpp"
#include "ui/views/help/help_view_of.hpp"
#include "ui/views/host/screen_host.hpp"

namespace ui::views {

namespace {

class HelpScreen : public Screen, public HelpSearchTarget {
 public:
  HelpScreen(const tk::Widget& content, ScreenHost& host) : made_in_(core::i18n::current_language()) {
    view_ = tk::make<HelpView>(content, [&host] { host.open_settings(); });
  }
  const tk::Widget& frame() const override { return view_->widget(); }
  void retranslate() override {
    // The view was put together in the language it was made in: the first call in that same
    // language (the window's, once the screen is made) would only build the same page again.
    const bool as_made = made_in_ && *made_in_ == core::i18n::current_language();
    made_in_.reset();
    if (!as_made) view_->retranslate();
  }
  void focus_search() override { view_->focus_search(); }
  HelpView* view() const { return view_.get(); }

 private:
  // The language the view was made in, until the first call to retranslate.
  std::optional<std::string> made_in_;
  std::shared_ptr<HelpView> view_;
};

}  // namespace

ScreenFactory help_screen() {
  return [](const tk::Widget& content, ScreenHost& host, std::string_view, std::string_view) {
    return std::unique_ptr<Screen>(std::make_unique<HelpScreen>(content, host));
  };
}

HelpView* help_view_of(Screen* screen) {
  auto* help = dynamic_cast<HelpScreen*>(screen);
  return help ? help->view() : nullptr;
}

}  // namespace ui::views
