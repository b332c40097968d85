#pragma once
// The grades and classes screen of the school setup area: the roster of the sections (several may
// be selected) with their planned periods against the free periods of their week, the form and
// week of the inspected section, and in the centre the class plan of the selected sections, whose
// ticks add or remove a subject in all of them at once, above the detail of the focused classes
// with this screen's own teacher list. The decisions are in
// ui/views/grades_classes/grades_classes_logic (the assign-teachers dialog is assign_teachers); this
// side reads the screen and carries them out.
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "ui/views/class_editing/class_editing.hpp"
#include "ui/views/grades_classes/grades_classes_logic.hpp"

namespace ui::views {

class GradesClassesView : public ClassEditing {
 public:
  GradesClassesView(Key key, const tk::Widget& parent, core::project::Project& project, CatalogDelegate& host)
      : ClassEditing(key, parent, project, host, grades_classes::settings()) {}

  // The assign-teachers command of the search row's button and of the guide: proposes a teacher for
  // each section and subject whose classes have none, lets the user review them in the dialog and
  // writes the teachers chosen as one edit; true when something was written.
  bool assign_teachers();

  // The add menu's class plan entries (grades_classes_commands.cpp). The clipboard's plan rows with
  // their guessed columns, none (the user told) when it holds no rows; pasting them, true when new
  // classes were written; saving the example plan workbook, true when it was written.
  std::optional<dialogs::paste_rows::Paste> _plan_rows();
  bool paste_plan();
  bool save_plan_example();

  std::vector<widgets::StatusBar::Check> status_checks() override;
  void retranslate() override;

  // ---- widgets and state ----
  const tk::Widget& assign_button() const { return assign_button_; }
  const tk::Widget& plan_count() const { return plan_count_; }
  bool showing_others() const { return _show_others; }
  const grades_classes::Roster& roster() const { return roster_; }

 protected:
  // ---- CatalogView hooks ----
  void _fill_roster() override;
  std::vector<std::string> row_cells(const Entity& entity) override;
  std::vector<std::string> row_tags(const Entity& entity) override;
  std::optional<core::OrderedMap<std::string, std::string>> new_fields() override;
  void added() override;
  std::string new_id() override;
  std::string field_tooltip(const Field& field) override;
  std::set<Slot> locked_slots(const Entity& entity) override;
  void build_search_tools(const tk::Widget& row) override;
  tk::Widget build_center(const tk::Widget& parent) override;
  void refresh_center() override;
  // The generic entries, a separator, then pasting a class plan and saving its example workbook.
  void add_menu_items(const tk::Menu& menu) override;

  // ---- ClassEditing hooks ----
  class_panel::Detail build_detail() override;
  // Folds the other teachers back, then focuses the row.
  void on_class_focus(std::optional<std::string> key) override;

 private:
  // A tick from the class list (only its first entry counts): on adds the subject with its
  // suggested periods and teacher to every selected section without it, off removes the row's
  // classes (asking first when one is split); one edit either way.
  void _on_check(const std::map<std::string, bool>& changes);
  // A value picked in the detail's teacher list: OTHERS unfolds the list and opens it again once
  // the window is idle; a teacher who cannot teach the subject is asked about first.
  void _choose_teacher(const std::string& value);
  // The section the inspector shows, else the sheet's last; none without sections.
  core::Ref<core::Section> _template() const;

  grades_classes::Roster roster_;
  // The new section new_fields proposed last, until it is added.
  std::optional<grades_classes::NewSection> _adding;
  bool _show_others = false;
  tk::Widget plan_count_;
  tk::Widget assign_button_;
  tk::Timer reopen_;
  // Callbacks queued for later hold this and do nothing once the screen is gone.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace ui::views
