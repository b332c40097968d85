/*
 * Shows the import-audit page in the main window and serves as the object the page calls back.
 * Calls from the window go through a weak pointer to the page and do nothing once it is gone.
 * Calls from the page go the other way, to the app's file actions, tabs and solver.
 */
#include "ui/views/import_audit_screen.hpp"

#include <memory>

#include "ui/shell/navigation.hpp"
#include "ui/views/import_audit.hpp"

namespace ui::views {

namespace {

// The page's host over the main window. The interpreter owns the page; the screen holds it weakly
// (the main window takes the page down before its project and this host go).
class ImportAuditScreen : public app::Screen, public ImportAuditHost {
 public:
  // app_ is bound before the page receives *this, so a host call made while the page is being
  // built can already use it; frame_ and page_ are filled only afterwards. The local shared
  // pointer ends with the constructor, so it does not keep the page alive.
  ImportAuditScreen(const tk::Widget& content, app::App& app) : app_(app) {
    auto page = tk::make<ImportAuditView>(content, app.project, *this);
    frame_ = page->widget();
    page_ = page;
  }
  ImportAuditScreen(const ImportAuditScreen&) = delete;
  ImportAuditScreen& operator=(const ImportAuditScreen&) = delete;

  // ---- app::Screen ----
  const tk::Widget& frame() const override { return frame_; }
  void retranslate() override {
    if (auto page = page_.lock()) page->retranslate();
  }
  void on_show() override {
    if (auto page = page_.lock()) page->on_show();
  }

  // ---- ImportAuditHost ----
  bool audit_page_in_view() const override { return app_.current_tab() == navigation::SCHOOL_SETUP; }
  void download_template() override { app_.files->download_template(); }
  void open_dialog() override { app_.files->open_dialog(); }
  void download_base() override { app_.files->download_base(); }
  void import_base() override { app_.files->import_base(); }
  void save() override { app_.files->save(); }
  void changed_outside() override { app_.files->changed_outside(); }
  void show_entity(const std::string& subtab, const std::string& id) override { app_.show_entity(subtab, id); }
  void generate() override {
    // The tab is switched first, so the run starts with the matrix tab already asked for.
    app_.select_tab(std::string(navigation::MATRIX));
    app_.run_solver();
  }

 private:
  app::App& app_;
  tk::Widget frame_;
  std::weak_ptr<ImportAuditView> page_;
};

}  // namespace

app::ScreenFactory import_audit_screen() {
  return [](const tk::Widget& content, app::App& app, std::string_view, std::string_view) {
    return std::unique_ptr<app::Screen>(std::make_unique<ImportAuditScreen>(content, app));
  };
}

}  // namespace ui::views
