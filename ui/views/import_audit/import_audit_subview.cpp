/*
 * Adapts the import-audit page to the setup area's sub-view interface and answers the page's own
 * requests. Calls from the area reach the page through a weak pointer and do nothing once the page
 * is gone. Calls from the page go on to the screen host, for file work, navigation and the solver,
 * or to the area when the page asks whether it is in view.
 */
#include "ui/views/import_audit/import_audit_subview.hpp"

#include <memory>
#include <string>

#include "ui/views/host/navigation.hpp"
#include "ui/views/host/screen_host.hpp"
#include "ui/views/import_audit/import_audit.hpp"

namespace ui::views {

namespace {

// The page as a sub-view, with the main window behind its host. The interpreter owns the page; the
// sub-view holds it weakly.
class ImportAuditSubview : public SetupSubview, public ImportAuditDelegate {
 public:
  ImportAuditSubview(const tk::Widget& body, ScreenHost& host, SetupArea& area) : host_(host), area_(area) {
    auto page = tk::make<ImportAuditView>(body, host.project(), *this);
    frame_ = page->widget();
    page_ = page;
  }

  // ---- SetupSubview ----
  const tk::Widget& frame() const override { return frame_; }
  void retranslate() override {
    if (auto page = page_.lock()) page->retranslate();
  }
  void on_show() override {
    if (auto page = page_.lock()) page->on_show();
  }
  // Returns true only when a pending redraw was carried out by this call; a page that is gone or
  // has nothing pending gives false.
  bool prepare_step() override {
    auto page = page_.lock();
    if (!page || !page->redraw_pending()) return false;
    page->on_show();
    return true;
  }

  // ---- ImportAuditDelegate ----
  bool audit_page_in_view() const override { return area_.showing(navigation::IMPORT_AUDIT); }
  void download_template() override { host_.files().download_template(); }
  void open_dialog() override { host_.files().open_dialog(); }
  void download_base() override { host_.files().download_base(); }
  void import_base() override { host_.files().import_base(); }
  void save() override { host_.files().save(); }
  void changed_outside() override { host_.files().changed_outside(); }
  void show_entity(const std::string& subtab, const std::string& id) override { host_.show_entity(subtab, id); }
  bool pass_gate() override { return host_.pass_gate(); }
  // The matrix tab is selected before the solver is started, so the run begins with that tab
  // already chosen.
  void generate() override {
    host_.select_tab(std::string(navigation::MATRIX));
    host_.run_solver();
  }

 private:
  // Both are plain references, so the host and the area must outlive this sub-view.
  ScreenHost& host_;
  SetupArea& area_;
  tk::Widget frame_;
  std::weak_ptr<ImportAuditView> page_;
};

}  // namespace

SubviewFactory import_audit_subview() {
  return [](const tk::Widget& body, ScreenHost& host, SetupArea& area) {
    return std::unique_ptr<SetupSubview>(std::make_unique<ImportAuditSubview>(body, host, area));
  };
}

}  // namespace ui::views
