#pragma once
// A catalog screen as a sub-view of the School setup area, with the main window behind its host:
// the screen's requests (a data edit done, the workbook changed on disk, the base lists file, a
// toast, the matrix, the export preview, a class on the grades screen) go to the window's own
// actions, and the area's requests (shown, status checks, selecting an entity, undo and redo, the
// language) go to the screen. The adapter of each catalog screen, in the screen's folder, is this
// or a class made from it:
//   SubviewFactory teachers_subview() { return catalog_subview<TeachersView>(...TEACHERS); }
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/views/catalog/catalog_base.hpp"
#include "ui/views/host/screen_host.hpp"
#include "ui/views/host/setup_subview.hpp"

namespace ui::views {

// Makes the screen in `body` with `host` as its window side (as a rule make_screen<T>).
using CatalogFactory =
    std::function<std::shared_ptr<CatalogView>(const tk::Widget& body, core::project::Project& project, CatalogDelegate& host)>;

class CatalogSubview : public SetupSubview, public CatalogDelegate {
 public:
  // `subtab` is the sub-tab the screen sits under: the screen is in view while the area shows it.
  CatalogSubview(const tk::Widget& body, ScreenHost& host, SetupArea& area, std::string subtab,
                 const CatalogFactory& make);
  // The screen's widgets go with the sub-view: the screen holds it as its host.
  ~CatalogSubview() override;
  CatalogSubview(const CatalogSubview&) = delete;
  CatalogSubview& operator=(const CatalogSubview&) = delete;

  // The screen; null once its frame is gone. The interpreter owns it.
  std::shared_ptr<CatalogView> screen() const { return screen_.lock(); }
  const std::string& subtab() const { return subtab_; }

  // ---- SetupSubview ----
  const tk::Widget& frame() const override { return frame_; }
  void retranslate() override;
  void on_show() override;
  bool prepare_step() override;
  bool made_current() const override { return made_open_; }
  std::vector<widgets::StatusBar::Check> status_checks() override;
  // Selects the entity's roster row; false when the sheet has no entity with that id.
  bool select_entity(const std::string& entity_id) override;
  // The project's last data edit taken back or done again, through the screen.
  bool undo() override;
  bool redo() override;
  std::string commit_pending() override;
  TypingGate* gate() override;

  // ---- CatalogDelegate ----
  bool in_view(std::string_view name) const override;
  void after_data_edit() override;
  void changed_outside() override;
  void download_base() override;
  void import_base(const std::string& sheet) override;
  void toast(const std::string& text, std::string_view level) override;
  void show_in_matrix(const std::string& view_key, const std::string& key, const std::string& day,
                      const std::string& period_id) override;
  bool show_export(const std::string& kind, const std::string& key) override;
  bool show_class(const std::string& section_id, const std::string& class_key) override;

 private:
  ScreenHost& host_;
  SetupArea& area_;
  std::string subtab_;
  tk::Widget frame_;
  std::weak_ptr<CatalogView> screen_;
  // Whether the screen was made on an open school (it read the school in its making).
  bool made_open_ = false;
  // The texts the screen was made with, until the first retranslation: one under the same texts
  // has nothing to change.
  std::optional<std::uint64_t> made_texts_;
};

// The sub-view table entry of the catalog screen T under `subtab`.
template <class T>
SubviewFactory catalog_subview(std::string subtab) {
  return [subtab = std::move(subtab)](const tk::Widget& body, ScreenHost& host, SetupArea& area) {
    const CatalogFactory make = [](const tk::Widget& parent, core::project::Project& project, CatalogDelegate& host) {
      return std::shared_ptr<CatalogView>(make_screen<T>(parent, project, host));
    };
    return std::unique_ptr<SetupSubview>(std::make_unique<CatalogSubview>(body, host, area, subtab, make));
  };
}

}  // namespace ui::views
