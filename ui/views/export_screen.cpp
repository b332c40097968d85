/*
 * Lets the export view run as a screen of the application window. Calls from the window pass to
 * the view, while the view's questions about the current tab and its request for the school form
 * pass back to the application. The factory makes the screen, and export_view_of() gets the view
 * back out of it.
 */
#include "ui/views/export_screen.hpp"

#include "ui/views/export.hpp"

namespace ui::views {

namespace {

class ExportScreen : public app::Screen, public app::ExportTarget, public ExportViewHost {
 public:
  ExportScreen(const tk::Widget& content, app::App& app) : app_(app) {
    // app.exporter is dereferenced here, so it must be set before this screen is made.
    view_ = tk::make<ExportView>(content, app.project, *app.exporter, *this);
  }
  const tk::Widget& frame() const override { return view_->widget(); }
  void on_show() override { view_->on_show(); }
  void retranslate() override { view_->retranslate(); }
  bool show_entity(const std::string& kind, const std::string& key) override { return view_->show_entity(kind, key); }
  void settings_saved() override { view_->settings_saved(); }
  bool export_tab_current() const override { return app_.current_tab() == navigation::EXPORT; }
  void show_school() override { app_.show_school(); }
  ExportView* view() const { return view_.get(); }

 private:
  app::App& app_;
  std::shared_ptr<ExportView> view_;
};

}  // namespace

// The two unnamed parameters are part of the factory's signature; this screen needs neither.
std::unique_ptr<app::Screen> make_export_screen(const tk::Widget& content, app::App& app, std::string_view,
                                                std::string_view) {
  return std::make_unique<ExportScreen>(content, app);
}

ExportView* export_view_of(app::Screen* screen) {
  auto* exporter = dynamic_cast<ExportScreen*>(screen);
  // The pointer is borrowed: the screen shares ownership of the view and the caller must not
  // delete it.
  return exporter ? exporter->view() : nullptr;
}

}  // namespace ui::views
