#pragma once
// The classrooms screen: the catalog of the rooms sheet, with each room's type, capacity, shared
// badge and how full its week is (an over-full room in the warning colour); an inspector with the
// room's form, week grid and occupancy sentence; and a centre pane listing the classes held in the
// selected room, where a class brought from elsewhere can be sent back (unticked) and further
// classes brought in through the bring-class picker (bring_class). The figures and texts come from
// ui/views/classrooms/classrooms_logic; this class executes them.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/views/class_editing/class_editing.hpp"
#include "ui/views/classrooms/classrooms_logic.hpp"

namespace ui::views {

class ClassroomsView : public ClassEditing {
 public:
  ClassroomsView(Key key, const tk::Widget& parent, core::project::Project& project, CatalogDelegate& host)
      : ClassEditing(key, parent, project, host, classrooms::settings()) {}

  std::vector<widgets::StatusBar::Check> status_checks() override;
  void retranslate() override;

  // Moves a class of the plan held elsewhere into the selected room, through the picker; true
  // when one was moved.
  bool bring_class();
  // Opens the class of a row in the grades screen (the list's double click).
  void open_where(const std::string& key);
  // The detail's grade link: open_where for the focused row.
  void _go_to_grade();

  const classrooms::Occupancies& occupancy() const { return _occupancy; }
  const std::string& occupancy_text() const { return _occupancy_text; }
  const tk::Widget& usage() const { return usage_; }
  const tk::Widget& bring_button() const { return bring_button_; }

 protected:
  // ---- the catalog's hooks ----
  FirstCell first_cell(const Entity& entity) override;
  std::vector<std::string> row_cells(const Entity& entity) override;
  std::vector<std::string> row_tags(const Entity& entity) override;
  std::string cell_tooltip(const std::string& row, const std::string& column) override;
  std::optional<core::OrderedMap<std::string, std::string>> new_fields() override;
  void refresh_extra(const Entity* entity) override;
  std::string idle_detail() override;
  std::string reassign_warning(const std::string& old_id, const std::string& new_id) override;
  void _fill_roster() override;
  tk::Widget build_center(const tk::Widget& parent) override;
  void refresh_center() override;

  // ---- the class editor's hooks ----
  class_panel::Detail build_detail() override;
  std::string unticked_message() override;

 private:
  void _load_classes(const std::string& room_id);
  void _on_check(const std::map<std::string, bool>& changes);
  void _choose_teacher(const std::string& value);

  // The figures of the latest roster fill, and the sentence of the room in the inspector.
  classrooms::Occupancies _occupancy;
  std::string _occupancy_text;
  tk::Widget usage_;
  tk::Widget bring_button_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

// Makes the screen in `parent` (the setup area's body).
std::shared_ptr<ClassroomsView> make_classrooms(const tk::Widget& parent, core::project::Project& project,
                                                CatalogDelegate& host);

}  // namespace ui::views
