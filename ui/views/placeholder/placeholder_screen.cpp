/*
 * Wraps the same placeholder page in two shapes, a main-window screen and a setup sub-view, and
 * supplies a factory for each. The wrappers own the page by value and differ in the prefix of the
 * title key.
 */
#include "ui/views/placeholder/placeholder_screen.hpp"

#include <memory>
#include <string>
#include <utility>

#include "ui/views/placeholder/placeholder.hpp"
#include "ui/views/placeholder/placeholder_subview.hpp"

namespace ui::views {

namespace {

// A tab still waiting for its screen.
class PlaceholderScreen : public Screen {
 public:
  // The tab's id becomes the title key: "matrix" gives "nav.matrix". Both views are copied into
  // strings, so the caller's text need not outlive the call.
  PlaceholderScreen(const tk::Widget& content, std::string_view tab, std::string_view icon)
      : page_(content, "nav." + std::string(tab), std::string(icon)) {}
  const tk::Widget& frame() const override { return page_.widget(); }
  void retranslate() override { page_.retranslate(); }

 private:
  PlaceholderView page_;
};

// A sub-tab still waiting for its screen.
class PlaceholderSubview : public SetupSubview {
 public:
  PlaceholderSubview(const tk::Widget& body, const std::string& subtab, const std::string& icon)
      : page_(body, "setup." + subtab, icon) {}
  const tk::Widget& frame() const override { return page_.widget(); }
  void retranslate() override { page_.retranslate(); }

 private:
  PlaceholderView page_;
};

}  // namespace

// The factory holds no state; the tab and icon arrive with each call, so one factory serves any
// number of tabs.
ScreenFactory placeholder_screen() {
  return [](const tk::Widget& content, ScreenHost&, std::string_view tab, std::string_view icon) {
    return std::unique_ptr<Screen>(std::make_unique<PlaceholderScreen>(content, tab, icon));
  };
}

SubviewFactory placeholder_subview(std::string subtab, std::string icon) {
  // Here the factory is given no names when it is called, so it carries its own copies. They are
  // passed on without being moved out, which lets the same factory be called again.
  return [subtab = std::move(subtab), icon = std::move(icon)](const tk::Widget& body, ScreenHost&, SetupArea&) {
    return std::unique_ptr<SetupSubview>(std::make_unique<PlaceholderSubview>(body, subtab, icon));
  };
}

}  // namespace ui::views
