/*
 * Connects the export view to the window that hosts it. The window drives the adapter as a screen
 * and as an export target, and those calls go on to the view. The view calls back through the
 * delegate side, whose answers come from the host.
 */
#include "ui/views/export/export_screen.hpp"

#include "ui/views/export/export.hpp"
#include "ui/views/export/export_view_of.hpp"
#include "ui/views/host/navigation.hpp"
#include "ui/views/host/screen_host.hpp"

namespace ui::views {

namespace {

class ExportScreen : public Screen, public ExportTarget, public ExportDelegate {
 public:
  // host_ is set before the body runs, so the delegate methods can already answer while the view,
  // which receives *this, is being built.
  ExportScreen(const tk::Widget& content, ScreenHost& host) : host_(host) {
    view_ = tk::make<ExportView>(content, host.project(), host.exporter(), *this);
  }
  const tk::Widget& frame() const override { return view_->widget(); }
  void on_show() override { view_->on_show(); }
  void retranslate() override { view_->retranslate(); }
  bool show_entity(const std::string& kind, const std::string& key) override { return view_->show_entity(kind, key); }
  void settings_saved() override { view_->settings_saved(); }
  bool export_tab_current() const override { return host_.current_tab() == navigation::EXPORT; }
  void show_school() override { host_.show_school(); }
  bool settled() override { return host_.files().settled(); }
  ExportView* view() const { return view_.get(); }

 private:
  ScreenHost& host_;
  std::shared_ptr<ExportView> view_;
};

}  // namespace

ScreenFactory export_screen() {
  return [](const tk::Widget& content, ScreenHost& host, std::string_view, std::string_view) {
    return std::unique_ptr<Screen>(std::make_unique<ExportScreen>(content, host));
  };
}

ExportView* export_view_of(Screen* screen) {
  // A null pointer and a screen of another type both come out of the cast as nullptr.
  auto* exporter = dynamic_cast<ExportScreen*>(screen);
  return exporter ? exporter->view() : nullptr;
}

}  // namespace ui::views
