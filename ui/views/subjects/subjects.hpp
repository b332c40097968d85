#pragma once
// The subjects screen: the roster of the subjects sheet with a colours button beside its search,
// the centre pane of the selected subject's teachers and their classes (with the demand line and
// the classes still without teacher in its header) above the class detail, and the inspector with
// the subject's form and a view-only week of its lessons. Everything it decides comes from
// ui/views/subjects/subjects_logic (the colours dialog is subject_colors); this side builds the
// widgets and carries those answers out.
//
// Made with make_screen<SubjectsView>(parent, project, host).
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/views/class_editing/class_editing.hpp"
#include "ui/views/subjects/subjects_logic.hpp"

namespace ui::widgets {
class Tooltip;
}

namespace ui::views {

class SubjectsView : public ClassEditing {
 public:
  SubjectsView(Key key, const tk::Widget& parent, core::project::Project& project, CatalogDelegate& host)
      : ClassEditing(key, parent, project, host, subjects::settings()) {}

  std::vector<widgets::StatusBar::Check> status_checks() override;
  void retranslate() override;

  // The colours button: asks for a palette, a scope and a variant, remembers the palette and writes
  // the new colours as one edit; true when colours were written.
  bool recolor();
  // A click on the without label: focuses the first class without teacher, showing it first when
  // the list's search or filter hides it; false when there is none.
  bool select_without_teacher();

  const tk::Widget& colors_button() const { return colors_button_; }
  const tk::Widget& demand_label() const { return demand_; }
  const tk::Widget& without_label() const { return without_label_; }
  const tk::Widget& another_grade_link() const { return another_grade; }
  const std::vector<subjects::DemandLevel>& demand_texts() const { return _demand_texts; }
  const std::vector<std::string>& without() const { return _without; }
  const std::map<std::string, std::string>& row_teacher() const { return _row_teacher; }
  bool teacher_in_detail() const { return _teacher_in_detail; }
  std::string demand_tip() const;
  std::string without_tip();

  // The centre handlers, open to tests and the benchmark.
  void _on_check(const std::map<std::string, bool>& changes);
  void _choose_other(const std::string& value);
  void open_where(const std::string& key);
  void cell_selected(const Slot& slot, int part) override;
  using ClassEditing::give_in;

 protected:
  FirstCell first_cell(const Entity& entity) override;
  std::vector<std::string> row_cells(const Entity& entity) override;
  std::optional<core::OrderedMap<std::string, std::string>> new_fields() override;
  tk::Widget build_center(const tk::Widget& parent) override;
  void refresh_center() override;
  void _fill_roster() override;
  widgets::availability_grid::Cells _grid_cells() override;
  void refresh_highlight() override;
  std::string idle_detail() override;
  std::optional<core::catalog_rules::Problem> _live_check(const Field& field) override;
  void build_search_tools(const tk::Widget& row) override;
  void _fit_center_title() override;

  class_panel::Detail build_detail() override;
  std::optional<std::string> detail_teacher() override;
  std::string unticked_message() override;

 private:
  // Chooses the demand line's level for the header's width and shows it.
  void _fit_demand();
  std::string _other_tip() const;
  // Empties the list's search and shows every row when `key` is hidden.
  void _unhide(const std::string& key);

  subjects::Roster _roster;
  std::map<std::string, std::string> _row_teacher;
  std::vector<std::string> _without;
  bool _teacher_in_detail = false;
  std::vector<subjects::DemandLevel> _demand_texts;
  tk::Widget colors_button_, demand_, without_label_;
  std::vector<std::shared_ptr<widgets::Tooltip>> _tips;
};

}  // namespace ui::views
