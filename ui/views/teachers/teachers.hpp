#pragma once
// The teachers screen of the school setup area: the roster of the teachers (several may be
// selected) with an avatar, the planned load against the contract and a warning colour where they
// differ; the form and week of the inspected teacher; and in the centre what the selected teachers
// teach. With one teacher: its classes, each of which it can leave, and the subjects it can take,
// above the detail of the focused class, whose grade list moves the class (or gives the subject) to
// another section. With several: the subjects, ticked when all of them can teach one, whose ticks
// change what they all teach. The decisions are in ui/views/teachers/teachers_logic; this side
// reads the screen and carries them out.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ui/views/class_editing/class_editing.hpp"
#include "ui/views/teachers/teachers_logic.hpp"

namespace ui::views {

class TeachersView : public ClassEditing {
 public:
  TeachersView(Key key, const tk::Widget& parent, core::project::Project& project, CatalogDelegate& host)
      : ClassEditing(key, parent, project, host, teachers::settings()) {}

  std::vector<widgets::StatusBar::Check> status_checks() override;
  void retranslate() override;

  // ---- the centre's commands (the class panel's callbacks) ----
  // A tick of a row (only the first entry counts): the subject for all selected teachers, or, for a
  // class row of the one selected teacher, that teacher leaving the class.
  void _on_check(const std::map<std::string, bool>& changes);
  // Takes the teacher off the class after asking, every time; true when written.
  bool _leave(const std::string& teacher_id, const core::class_plan::SchoolClass& item);
  // The grade picked in the detail: the focused class moves there, or the focused subject is given
  // there, through the hand-over that asks before taking a class from another teacher.
  void _choose_grade(const std::string& grade);
  // The subjects of these rows taken from every selected teacher.
  void _remove_all(const std::vector<std::string>& keys);
  // Shows where the row is taught in the grades screen: a class row's class, or the first section
  // where a selected teacher teaches the row's subject.
  void open_where(const std::string& key);

  // ---- widgets and state ----
  const tk::Widget& plan_count() const { return plan_count_; }
  const tk::Widget& another_grade_link() const { return another_grade; }
  const teachers::Roster& roster() const { return roster_; }

 protected:
  // ---- CatalogView hooks ----
  FirstCell first_cell(const Entity& entity) override;
  std::vector<std::string> row_cells(const Entity& entity) override;
  std::vector<std::string> row_tags(const Entity& entity) override;
  std::optional<core::OrderedMap<std::string, std::string>> new_fields() override;
  std::string field_tooltip(const Field& field) override;
  std::pair<std::string, std::string> field_hint(const Field& field, const Entity* entity) override;
  std::optional<std::string> default_color(const Entity& entity) override;
  std::string reassign_warning(const std::string& old_id, const std::string& new_id) override;
  void _fill_roster() override;
  tk::Widget build_center(const tk::Widget& parent) override;
  void refresh_center() override;

  // ---- ClassEditing hooks ----
  class_panel::Detail build_detail() override;
  std::optional<std::string> detail_teacher() override;
  std::string unticked_message() override;

 private:
  teachers::Roster roster_;
  tk::Widget plan_count_;
  // Callbacks handed to widgets hold this and do nothing once the screen is gone.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace ui::views
