#pragma once
// The class editor shared by the classrooms, subjects, teachers and grades screens: a catalog
// screen that lists, in its centre pane, the classes of the selected entities above the class
// detail, keeps the rows and the focused row, builds the detail of the focused classes, carries out
// the detail's commands as one class-plan change each, asks before lessons leave the timetable,
// and keeps the inspector's week grid glowing on the focused class.
//
// A screen derives from ClassEditing (never straight from CatalogView), supplies build_detail, and
// builds its centre with build_panel. The chain is screen -> ClassEditing ->
// CatalogView: where ClassEditing replaces a hook of the base, a screen may replace it once more.
// The decisions live in class_editing_logic; this side reads the screen and executes them.
//
// Writing an edit reloads the screen synchronously: `_rows` and `_week` are replaced in the middle
// of a command, so the commands copy what they need first and hold no reference across `_apply`.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ui/views/catalog/catalog_base.hpp"
#include "ui/views/class_editing/class_editing_logic.hpp"
#include "ui/views/class_editing/class_panel.hpp"

namespace ui::views {

class ClassEditing : public CatalogView {
 public:
  using ClassRow = class_editing::ClassRow;
  using Targets = class_editing::Targets;

  // Focuses the class row of `key` in the centre list (and so the detail follows); false when the
  // screen has no centre or no shown row has the key.
  bool focus_class_row(const std::string& key);
  const std::vector<ClassRow>& rows() const { return _rows; }
  const std::optional<std::string>& focus_key() const { return _focus_key; }
  // The class panel of the centre pane; null before build_panel.
  ClassPanel* panel() const { return panel_.get(); }
  // The number being typed in the class detail first, then the form's fields.
  std::string commit_pending() override;

 protected:
  using CatalogView::CatalogView;

  // ---- hooks ----
  // What the class detail shows for the focused row (as a rule through class_detail).
  virtual class_panel::Detail build_detail() = 0;
  // The teacher the detail is about; none by default.
  virtual std::optional<std::string> detail_teacher();
  // Shown instead of the detail when the focused row holds no class.
  virtual std::string unticked_message();
  // The list's focus handler: closes a typed number first (it goes to the classes it was typed
  // for), then records the key and refreshes the detail.
  virtual void on_class_focus(std::optional<std::string> key);

  // ---- the base's hooks, replaced ----
  bool apply_center(const core::OrderedMap<std::string, bool>& changes, const std::vector<std::string>& ids) override;
  void refresh_highlight() override;
  void cell_selected(const Slot& slot, int part) override;

  // ---- the centre ----
  // Builds the class panel in `parent` with the detail's callbacks wired to this screen's members
  // and `other` as the teacher or grade handler; clears the rows and the focus. The screen's
  // build_center returns the result.
  tk::Widget build_panel(const tk::Widget& parent, std::function<void(const std::map<std::string, bool>&)> on_change,
                         std::function<void(const std::string&)> other, std::string other_icon,
                         std::function<std::string()> other_tip, ClassPanel::Options options = {});

  // ---- lookups ----
  // The ids of the selected entities whose classes the centre shows: the selected ids that the
  // screen's sheet holds, in selection order.
  std::vector<std::string> class_entities() const;
  std::string grade_name_of(const std::string& section_id) const;
  std::string subject_name(const std::string& subject_id) const;
  std::string _teacher_of(const std::string& teacher_id) const;
  std::optional<ClassRow> class_row(const std::optional<std::string>& key) const;
  std::optional<std::string> partner_of(const std::optional<std::string>& key) const;
  Targets class_targets();
  class_panel::Detail class_detail(const std::string& title, const std::vector<core::class_plan::SchoolClass>& targets,
                                   const class_editing::DetailExtras& extras = {}) const;
  core::catalog_stats::Counts teacher_loads() const;
  // A new, empty writer over the project's workbook; null while no project is open.
  std::unique_ptr<core::class_plan::Writer> class_writer() const;

  // ---- the write path ----
  bool apply_class_change(const std::optional<core::class_plan::Change>& change, bool asked = false);
  core::class_plan::Leaving leaving(const core::class_plan::Change& change) const;
  bool confirm_leaving(const std::set<std::string>& removed, const std::set<std::string>& shelved = {});
  // The question with a cancel button and `ok`; true only for `ok`.
  bool ask(const std::string& title, const std::string& text, const std::string& ok);
  // Whether the last question asked was answered with anything but going on.
  bool declined_ = false;
  bool each_class(const std::function<void(const core::class_plan::SchoolClass&, core::class_plan::Writer&)>& operation);
  // Says why a class edit was refused (nothing was written) and shows the detail as the workbook has it.
  void not_changed(const core::UserError& error);
  // The change `plan` returns; none, after saying why, when the plan refuses it with a GroupsError.
  std::optional<core::class_plan::Change> planned(const std::function<std::optional<core::class_plan::Change>()>& plan);

  // ---- the detail's commands ----
  void step_periods(int step);
  class_panel::PeriodsAnswer set_periods(std::int64_t periods);
  // The form for the focused classes; with `periods`, a number typed and not yet stored, that
  // number in that form in one change. False when no class can take that number in that form.
  bool choose_form(const std::string& form, std::optional<std::int64_t> periods = std::nullopt);
  void step_doubles(int step);
  void choose_room(const std::string& value);
  void refresh_detail();
  // Opens the class's section in the grades screen with the class focused.
  bool show_in_grades(const core::class_plan::SchoolClass& item);

  // ---- splitting a class ----
  // The split link: the split dialog for the one focused class, then SPLIT, SAVE or JOIN applied
  // as one change and the class's row focused again. Silent when no single class is focused, the
  // class cannot be split or editing is blocked.
  void open_split();
  std::vector<pick_list::PickOption> _split_teachers(const core::class_plan::SchoolClass& item,
                                                            const std::string& subject_id,
                                                            const std::string& other) const;
  std::vector<pick_list::PickOption> _split_rooms(const core::class_plan::SchoolClass& item, int group,
                                                         const core::class_plan::Groups& groups) const;
  std::optional<std::string> _first_room(const core::class_plan::SchoolClass& item,
                                         const core::class_plan::Groups& groups) const;
  // (notes, warning); see class_editing::_split_preview.
  std::pair<std::string, std::string> _split_preview(const core::class_plan::SchoolClass& item,
                                                     const core::class_plan::Groups& groups) const;
  core::class_plan::Groups _swapped(const core::class_plan::SchoolClass& item,
                                    const core::class_plan::Groups& groups) const;
  std::string row_tip(const core::class_plan::SchoolClass& item) const;

  // ---- handing classes between teachers by grade ----
  // The teacher with that id; null for none (or no project).
  core::Ref<core::Teacher> _teacher(const std::string& teacher_id) const;
  static class_editing::SectionOrder _section_order(const core::SchoolData& data);
  std::vector<core::class_plan::GradeChoice> _grade_choices(const std::string& teacher_id,
                                                            const std::string& subject_id) const;
  // The grade's display label (grade_name_of).
  std::string grade_label(const std::string& section_id) const;
  std::string _grade_label(const core::class_plan::GradeChoice& choice) const;
  std::vector<pick_list::PickOption> _grade_options(const std::string& teacher_id,
                                                             const std::string& subject_id,
                                                             const std::optional<std::string>& current) const;
  // The another-grade link's command: pops up the screen's one grade menu under the link, refilled
  // with the grades the detail's teacher may take; each entry calls give_in with its section.
  void _another_grade_menu();
  // Gives the detail's teacher the focused row's subject in the section `grade`.
  bool give_in(const std::string& grade);
  // Asks (replace or lost lessons) and applies a hand-over, then focuses the teacher's class there.
  bool _take(const std::string& teacher_id, const std::string& subject_id, const std::string& grade,
             const std::optional<core::class_plan::Change>& change);
  // The another-grade menu; a null widget until it is first opened.
  const tk::Menu& grade_menu() const { return grade_menu_; }

  // ---- centre ticks and classes left without teacher ----
  // (apply_center is declared with the base's hooks above.)
  std::vector<class_editing::Affected> _classes(const std::vector<std::string>& ids,
                                                const std::set<std::string>& subject_ids) const;
  // The "remove" question about lessons left without teacher; true only for "remove".
  bool _confirm_without_teacher(const std::vector<std::string>& ids, const std::set<std::string>& removed,
                                const std::vector<class_editing::Affected>& classes);
  std::string _other_group(const core::class_plan::SchoolClass& item) const;
  // Gives one class the teacher picked in the detail ("" for none), asking first when the teacher
  // cannot teach the subject yet.
  bool _give_teacher(const core::class_plan::SchoolClass& item, const std::string& teacher_id);

  // The rows of the centre, in display order, and the focused row's key; only on_class_focus
  // changes the key, and a refill clears it when its row is gone.
  std::vector<ClassRow> _rows;
  std::optional<std::string> _focus_key;
  // The subjects and teachers screens' "another grade" link; null elsewhere.
  tk::Widget another_grade;

 private:
  std::shared_ptr<ClassPanel> panel_;
  // The entities and the focused row the detail was last shown for.
  std::pair<std::vector<std::string>, std::optional<std::string>> detail_of_;
  tk::Menu grade_menu_;
  // Callbacks handed to widgets hold this and do nothing once the screen is gone.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace ui::views
