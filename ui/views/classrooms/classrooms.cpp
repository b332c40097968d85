/*
 * Fills the classrooms screen: a roster of rooms, and for the chosen room a centre list of its
 * classes with a detail beside it. A roster fill computes the occupancy map that the cells, tags
 * and tooltips read; refresh_center rebuilds _rows and the list, then the detail of the focused
 * row. Edits from the list, the teacher picker and the bring button go through checks for data,
 * selection and a blocked reason before a change is written. A write can reload the screen, so the
 * handlers hold classes and keys as values across it.
 */
#include "ui/views/classrooms/classrooms.hpp"

#include <utility>

#include "core/i18n/i18n.hpp"
#include "ui/look/theme.hpp"
#include "ui/look/theme_layer.hpp"
#include "ui/views/classrooms/bring_class.hpp"
#include "ui/widgets/message.hpp"
#include "ui/widgets/section_panel.hpp"
#include "ui/widgets/tooltip.hpp"
#include "ui/widgets/tab_stop.hpp"

namespace ui::views {

namespace crm = classrooms;
namespace cp = core::class_plan;
namespace bring = bring_class;
using core::i18n::t;
using theme::px;
using theme::TOKENS;

namespace {

// Throws std::bad_variant_access for an entity that is not a room, so the callbacks below rely on
// this screen being handed rooms only.
const core::Room& room_entity(const Entity& entity) { return *std::get<core::Ref<core::Room>>(entity); }

}  // namespace

std::shared_ptr<ClassroomsView> make_classrooms(const tk::Widget& parent, core::project::Project& project,
                                                CatalogDelegate& host) {
  return make_screen<ClassroomsView>(parent, project, host);
}

// ---- the roster and the inspector ---------------------------------------------------------------------

void ClassroomsView::_fill_roster() {
  // Once per fill: every cell, tag, tooltip and the inspector's sentence read this map.
  _occupancy = crm::fill_roster(_project.data(), _project.placements());
  // Runs after the map is replaced, so whatever the base fill asks of row_cells or row_tags is
  // answered from the current placements.
  ClassEditing::_fill_roster();
}

CatalogView::FirstCell ClassroomsView::first_cell(const Entity& entity) { return {room_entity(entity).name}; }

std::vector<std::string> ClassroomsView::row_cells(const Entity& entity) {
  return crm::row_cells(_occupancy, room_entity(entity));
}

std::vector<std::string> ClassroomsView::row_tags(const Entity& entity) {
  return crm::row_tags(_occupancy, room_entity(entity));
}

std::string ClassroomsView::cell_tooltip(const std::string& row, const std::string& column) {
  if (auto tip = crm::cell_tooltip(_project.data(), _occupancy, row, column)) return *tip;
  return ClassEditing::cell_tooltip(row, column);
}

std::optional<core::OrderedMap<std::string, std::string>> ClassroomsView::new_fields() { return crm::new_fields(); }

void ClassroomsView::refresh_extra(const Entity* entity) {
  // Keeps the sentence for idle_detail, which combines it with the base class's text. Without an
  // entity a null room is passed on, so the sentence is replaced then too and does not stay on the
  // previous room.
  _occupancy_text = crm::occupancy_sentence(_occupancy, entity ? &room_entity(*entity) : nullptr);
}

std::string ClassroomsView::idle_detail() { return crm::idle_detail(_occupancy_text, ClassEditing::idle_detail()); }

std::vector<widgets::StatusBar::Check> ClassroomsView::status_checks() {
  const core::SchoolData* data = _project.data();
  return data ? crm::status_checks(*data, _project.placements()) : std::vector<widgets::StatusBar::Check>{};
}

std::string ClassroomsView::reassign_warning(const std::string& old_id, const std::string& new_id) {
  const core::SchoolData* data = _project.data();
  return data ? crm::reassign_warning(*data, old_id, new_id) : std::string();
}

// May run before the panel exists, in which case only the base class's texts are renewed. The
// usage label is created on the first call that finds the centre panel, and the null test keeps
// later calls from adding a second one. The closing refresh_center rewrites the list, title and
// usage text in the new language.
void ClassroomsView::retranslate() {
  ClassEditing::retranslate();
  if (!panel()) return;
  // The usage label sits in the centre panel's header, which exists once the screen is built.
  if (usage_.is_null() && center_panel()) {
    usage_ = theme::make_label(center_panel()->actions(),
                               {.role = "small", .color = TOKENS.text_muted, .bg = TOKENS.surface});
    usage_.pack({.side = tk::Side::Right});
    widgets::attach(usage_, [] { return t("catalog.classrooms.usage_tip"); });
  }
  panel()->retranslate();
  bring_button_.configure("-text", t("catalog.classrooms.bring"));
  refresh_center();
}

// ---- the centre ---------------------------------------------------------------------------------------

tk::Widget ClassroomsView::build_center(const tk::Widget& parent) {
  // Each callback below tests this weak pointer before it touches the view, since a widget's
  // callback may still fire when the view is gone.
  const std::weak_ptr<int> alive = alive_;
  ClassPanel::Options options{
      .on_open = [alive, this](const std::string& key) {
        if (!alive.expired()) open_where(key);
      },
      .foot = false,
      .info_label = "classes.label_grade",
      .info = [alive, this] {
        if (!alive.expired()) _go_to_grade();
      }};
  tk::Widget center = build_panel(
      parent,
      [alive, this](const std::map<std::string, bool>& changes) {
        if (!alive.expired()) _on_check(changes);
      },
      [alive, this](const std::string& value) {
        if (!alive.expired()) _choose_teacher(value);
      },
      "user", [] { return t("classes.teacher_tip"); }, std::move(options));
  ClassDetail& detail = panel()->detail();
  bring_button_ = tk::Widget::create(detail.links(), "ttk::button", {{"-style", theme_layer::button_style("primary-link")}, {"-cursor", "hand2"}});
  bring_button_.set_command([alive, this] {
    if (!alive.expired()) bring_class();
  });
  bring_button_.pack({.side = tk::Side::Left, .padx = {0, px(12)}, .before = &detail.split_link()});
  // Packing order sets only the position on screen. Tk's Tab traversal follows the stacking order,
  // so the button is also lowered below the split link to be reached before it.
  bring_button_.lower_below(detail.split_link());
  theme_layer::match_parent_colour(bring_button_);
  widgets::attach(bring_button_, [] { return t("catalog.classrooms.bring_tip"); });
  theme::make_compact(bring_button_, {0, 0});
  return center;
}

// Brings the whole centre in line with the project and the selected room. The order matters: _rows
// is replaced before refresh_detail, which looks up the focused row in it, and the list's elements
// are set before their states are loaded. The focus is settled last, against the rows the list now
// shows.
void ClassroomsView::refresh_center() {
  if (!panel()) return;
  const core::SchoolData* data = _project.data();
  const std::vector<std::string> entities = data ? class_entities() : std::vector<std::string>{};
  const std::string reason = blocked_reason();
  AssignList& list = panel()->list();
  const crm::Pane pane = crm::room_pane(data, _project.placements(), entities, reason,
                                        data ? crm::default_texts(*data) : crm::ClassTexts{});
  list.set_enabled(pane.enabled, pane.reason);
  set_center_title(pane.title);
  // Bringing needs a room to bring the class to and a screen that is not blocked. The button is
  // created after the panel, hence the null test.
  if (!bring_button_.is_null()) widgets::set_hand_enabled(bring_button_, !entities.empty() && reason.empty());
  if (!pane.active) {
    // With no active room the rows, the usage text and the focus go together; a focus key left
    // behind would name a row that is no longer listed.
    _rows.clear();
    list.set_elements({});
    list.load({});
    if (!usage_.is_null()) usage_.configure("-text", "");
    _focus_key.reset();
    refresh_detail();
    return;
  }
  _rows = pane.rows;
  list.set_elements(pane.elements);
  list.load(pane.states, pane.notes, pane.warnings, {}, pane.tips, pane.locked);
  if (!usage_.is_null()) usage_.configure("-text", pane.usage);
  const std::vector<std::string> visible = list.model().visible();
  // The focus survives a reload only while its row is visible. If the key is still listed but the
  // list has lost its own focus, the row is selected again below, so that list and detail show the
  // same class.
  if (_focus_key && std::find(visible.begin(), visible.end(), *_focus_key) == visible.end()) _focus_key.reset();
  if (_focus_key && list.model().focused() != _focus_key) list.select_key(_focus_key);
  refresh_detail();
}

// Yields either a message alone or the full detail. The message covers no data, a blocked screen,
// no room, and a focus that class_targets answers with text. Otherwise the first target decides
// the grade, the teacher options and the current teacher.
class_panel::Detail ClassroomsView::build_detail() {
  const core::SchoolData* data = _project.data();
  const std::vector<std::string> entities = data ? class_entities() : std::vector<std::string>{};
  if (!data || !blocked_reason().empty() || entities.empty()) return {.message = t("classes.select_row")};
  const Targets targets = class_targets();
  if (const auto* message = std::get_if<std::string>(&targets)) return {.message = *message};
  const cp::SchoolClass item = std::get<std::vector<cp::SchoolClass>>(targets).front();
  const std::optional<ClassRow> row = class_row(_focus_key);
  const std::string grade = grade_label(item.section_id);
  class_editing::DetailExtras extras{.other = class_editing::detail_teachers(*data, item, _other_group(item),
                                                                            teacher_loads()),
                                     .other_value = item.teacher_id,
                                     .legend = class_editing::load_legend(),
                                     .info = grade};
  return class_detail(t("classes.title", {{"subject", row ? row->label : std::string()}, {"grade", grade}}),
                      std::get<std::vector<cp::SchoolClass>>(targets), extras);
}

std::string ClassroomsView::unticked_message() { return t("classes.select_row"); }

void ClassroomsView::_on_check(const std::map<std::string, bool>& changes) {
  const core::SchoolData* data = _project.data();
  const auto* result = _project.result();
  if (!data || !result || changes.empty() || !blocked_reason().empty()) return;
  // One row is handled per call: the first in the map's key order. The emptiness test above must
  // come before this access.
  const auto& [key, ticked] = *changes.begin();
  const std::vector<std::string> entities = class_entities();
  std::optional<cp::Change> change;
  try {
    // Works out the change without writing it. A GroupsError is reported through not_changed, and
    // the handler returns with the project untouched.
    change = crm::untick_change(*result, _project.aliases(), _rows, entities, key, ticked);
  } catch (const cp::GroupsError& error) {
    not_changed(error);
    return;
  }
  apply_class_change(change);
}

void ClassroomsView::_choose_teacher(const std::string& value) {
  const Targets targets = class_targets();
  const auto* items = std::get_if<std::vector<cp::SchoolClass>>(&targets);
  if (!items || items->empty() || !blocked_reason().empty()) return;
  // The separator is an entry of the picker but no teacher. Rebuilding the detail puts the current
  // teacher back as the shown value, and no edit is made.
  if (value == class_editing::SEPARATOR_VALUE) {
    refresh_detail();
    return;
  }
  // A value: the list is replaced when the edit reloads the screen.
  const cp::SchoolClass item = items->front();
  _give_teacher(item, value);
}

// ---- bringing a class ---------------------------------------------------------------------------------

bool ClassroomsView::bring_class() {
  // What is typed goes in first: the dialog offers the classes as they stand, and a commit while
  // it is open would leave its answer to data that is gone.
  if (!_project.data() || !_pass_gate()) return false;
  // Read only after the gate, because committing typed input can replace the data and a pointer
  // taken earlier could then dangle.
  const core::SchoolData* data = _project.data();
  if (!data) return false;
  const std::vector<std::string> entities = class_entities();
  if (entities.empty() || !blocked_reason().empty()) return false;
  const std::string target = entities.front();
  const std::optional<std::string> key =
      bring::ask(widget().toplevel(), bring::title(*data, target), bring::bring_offers(*data, target));
  if (!key || key->empty()) return false;
  // The dialog holds the input while it is open; should the project still have changed, the answer
  // belongs to data that is gone.
  if (_project.data() != data || !_project.result()) return false;
  // The dialog returns just a key, so the class is looked up afresh; a key that matches no class
  // ends the command without a change.
  const std::optional<cp::SchoolClass> item = cp::find(*data, *key);
  if (!item) return false;
  // Kept as a separate string for use after the write, when the class should appear among this
  // room's rows and is selected by this key.
  const std::string moved = item->key();
  std::optional<cp::Change> change;
  try {
    change = cp::set_room(*_project.result(), _project.aliases(), *item, target);
  } catch (const cp::GroupsError& error) {
    not_changed(error);
    return false;
  }
  // The list is touched only when the change went through; otherwise the selection stays as it was
  // and the caller gets false.
  if (!apply_class_change(change)) return false;
  if (panel()) panel()->list().select_key(moved);
  return true;
}

// ---- the way to the grades screen ---------------------------------------------------------------------

void ClassroomsView::open_where(const std::string& key) {
  if (!_project.data()) return;
  // class_row returns the row by value, so the class handed to show_in_grades stays valid even if
  // leaving this screen rebuilds _rows.
  const std::optional<ClassRow> row = class_row(key);
  if (!row || row->plan_classes.empty()) return;
  // A row maps each section to its classes; the first class of the first section is taken to stand
  // for the row. The tests for an empty map and an empty list guard begin and front.
  const std::vector<cp::SchoolClass>& items = row->plan_classes.begin()->second;
  if (items.empty()) return;
  show_in_grades(items.front());
}

void ClassroomsView::_go_to_grade() {
  // Follows the focused row, whose grade the detail displays as its info text; without a focus the
  // link does nothing.
  if (_focus_key && !_focus_key->empty()) open_where(*_focus_key);
}

}  // namespace ui::views
