#pragma once
// A class screen for the tests and the benchmark, standing in for the real class screens: a
// catalog of the sections (several may be selected) with a week grid, whose centre lists one row
// per subject taught in the selected sections, each row holding that subject's classes per section
// (keyed by section id), or, with `by_class`, one row per class keyed by the class's key. The detail
// shows the focused row's classes with the teachers as the other list; the teacher choice and the
// ticks are recorded, not applied; the detail is about `teacher_in_detail`. Commands of
// ClassEditing are opened to the tests.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/catalog/class_plan.hpp"
#include "core/i18n/i18n.hpp"
#include "ui/views/class_editing/class_editing.hpp"

namespace class_host {

namespace catalog = ui::views::catalog;

// The window side: records the toasts and the classes it is asked to show in the grades screen.
class Host : public catalog::CatalogDelegate {
 public:
  bool in_view(std::string_view) const override { return shown; }
  void after_data_edit() override { ++edits; }
  void changed_outside() override {}
  void download_base() override {}
  void import_base(const std::string&) override {}
  void toast(const std::string& text, std::string_view level) override { toasts.push_back(std::string(level) + ": " + text); }
  void show_in_matrix(const std::string&, const std::string&, const std::string&, const std::string&) override {}
  bool show_export(const std::string&, const std::string&) override { return false; }
  bool show_class(const std::string& section_id, const std::string& class_key) override {
    shown_classes.push_back(section_id + " " + class_key);
    return true;
  }
  bool shown = true;
  int edits = 0;
  std::vector<std::string> toasts;
  std::vector<std::string> shown_classes;
};

class Screen : public ui::views::ClassEditing {
 public:
  Screen(Key key, const ui::tk::Widget& parent, core::project::Project& project, catalog::CatalogDelegate& host)
      : ClassEditing(key, parent, project, host, settings()) {}

  static const catalog::CatalogSettings& settings() {
    static const catalog::CatalogSettings s{.SHEET = "sections",
                                            .NAME = "class_host",
                                            .COLUMNS = {{"grade_name", 80}},
                                            .FIELDS = {{.column = "grade_name"}},
                                            .HAS_AVAILABILITY = true,
                                            .CENTER = true,
                                            .MULTI = true};
    return s;
  }

  using ClassEditing::_another_grade_menu;
  using ClassEditing::_give_teacher;
  using ClassEditing::_rows;
  using ClassEditing::_take;
  using ClassEditing::another_grade;
  using ClassEditing::apply_center;
  using ClassEditing::give_in;
  using ClassEditing::grade_label;
  using ClassEditing::grade_menu;
  using ClassEditing::grade_name_of;
  using ClassEditing::open_split;
  using ClassEditing::apply_class_change;
  using ClassEditing::cell_selected;
  using ClassEditing::choose_form;
  using ClassEditing::choose_room;
  using ClassEditing::class_targets;
  using ClassEditing::each_class;
  using ClassEditing::refresh_detail;
  using ClassEditing::set_periods;
  using ClassEditing::show_in_grades;
  using ClassEditing::step_doubles;
  using ClassEditing::step_periods;
  using ui::views::CatalogView::_load_inspector;
  using ui::views::CatalogView::undo;

  std::vector<std::string> picked_teachers;
  int details = 0;
  bool by_class = false;
  std::optional<std::string> teacher_in_detail;

 protected:
  std::optional<std::string> detail_teacher() override { return teacher_in_detail; }

  ui::views::class_panel::Detail build_detail() override {
    ++details;
    const Targets targets = class_targets();
    if (const auto* message = std::get_if<std::string>(&targets)) return {.message = *message};
    const auto& list = std::get<std::vector<core::class_plan::SchoolClass>>(targets);
    const core::SchoolData& data = *_project.data();
    const core::catalog_stats::Counts loads = teacher_loads();
    ui::views::class_editing::DetailExtras extras{.legend = ui::views::class_editing::load_legend()};
    for (const auto& teacher : data.teachers) extras.other.push_back(ui::views::class_editing::teacher_option(*teacher, loads));
    bool same = true;
    for (const auto& item : list) same = same && item.teacher_id == list.front().teacher_id;
    if (same) extras.other_value = list.front().teacher_id;
    const auto row = class_row(_focus_key);
    return class_detail(row ? row->label : std::string(), list, extras);
  }

  ui::tk::Widget build_center(const ui::tk::Widget& parent) override {
    return build_panel(
        parent, [](const std::map<std::string, bool>&) {},
        [this](const std::string& teacher) { picked_teachers.push_back(teacher); }, "user",
        [] { return std::string(); });
  }

  void refresh_center() override {
    std::vector<ClassRow> rows;
    const core::SchoolData* data = _project.data();
    const std::vector<std::string> ids = selected_ids();
    if (data) {
      std::map<std::string, std::size_t> at;
      for (const auto& item : core::class_plan::classes(*data)) {
        if (std::find(ids.begin(), ids.end(), item.section_id) == ids.end()) continue;
        const std::string key =
            by_class ? item.key() : std::string(ui::views::class_editing::SUBJECT) + item.subject_id;
        auto found = at.find(key);
        if (found == at.end()) {
          found = at.emplace(key, rows.size()).first;
          const std::string label = by_class ? subject_name(item.subject_id) + " " + item.section_id : subject_name(item.subject_id);
          rows.push_back({.key = key, .label = label, .subject_id = item.subject_id});
        }
        rows[found->second].plan_classes[item.section_id].push_back(item);
      }
    }
    _rows = rows;
    if (!class_row(_focus_key)) _focus_key.reset();
    std::vector<ui::views::assign_list::Element> elements;
    std::map<std::string, std::string> states;
    for (const ClassRow& row : _rows) {
      elements.push_back({.key = row.key, .label = row.label});
      states[row.key] = std::string(ui::views::assign_list::ON);
    }
    panel()->list().set_elements(elements);
    panel()->list().load(states);
    refresh_detail();
  }
};

}  // namespace class_host
