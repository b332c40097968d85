/*
 * Carries out on the widgets what the functions in `tm` decide from plain data for the teachers
 * screen. A centre refresh reads the project, fills the list, settles the focused row and rebuilds
 * the detail from it. A tick, a grade pick or a removal goes the other way: from a panel callback
 * through a routing or planning step to an edit of the project. `_rows` and `_focus_key` link both
 * directions, so they have to match what the list shows. `roster_` holds the figures behind the
 * roster's cells and tags and must be filled before those are asked for.
 */
#include "ui/views/teachers/teachers.hpp"

#include <utility>

#include "core/i18n/i18n.hpp"
#include "ui/look/icons.hpp"
#include "ui/look/theme.hpp"
#include "ui/look/theme_layer.hpp"
#include "ui/widgets/section_panel.hpp"
#include "ui/widgets/tooltip.hpp"
#include "ui/widgets/tab_stop.hpp"

namespace ui::views {

namespace tm = teachers;
namespace cp = core::class_plan;
using core::i18n::t;
using theme::px;
using theme::TOKENS;

namespace {

// Entity is a variant, so std::get throws std::bad_variant_access for any other kind. The result
// refers to the entity's own teacher and is not a copy.
const core::Teacher& teacher_of(const Entity& entity) { return *std::get<core::Ref<core::Teacher>>(entity); }

}  // namespace

// ---- the roster and the inspector -------------------------------------------------------------------

void TeachersView::_fill_roster() {
  // The figures come first: the row hooks below read roster_, so rows built during the base fill
  // would otherwise show the previous ones.
  roster_ = tm::fill_roster(_project.data());
  ClassEditing::_fill_roster();
}

CatalogView::FirstCell TeachersView::first_cell(const Entity& entity) {
  const core::Teacher& teacher = teacher_of(entity);
  const std::string color = tm::avatar_color(roster_, teacher.id).value_or(TOKENS.neutral());
  std::string letters = tm::avatar_letters(teacher.abbreviation);
  // An avatar that exists already is returned as an image. Otherwise the cell carries a closure
  // owning its colour and letters, since it runs after this function has returned and its locals
  // are gone.
  if (auto drawn = icons::avatar_if_drawn(color, letters, tm::AVATAR_SIZE)) return {teacher.name, std::move(drawn)};
  // A new avatar takes a few milliseconds to draw: the roster draws those of the rows in view first.
  return {.text = teacher.name,
          .draw = [color, letters = std::move(letters)] { return icons::avatar(color, letters, tm::AVATAR_SIZE); },
          .draw_width = px(tm::AVATAR_SIZE)};
}

std::vector<std::string> TeachersView::row_cells(const Entity& entity) {
  return tm::row_cells(roster_, teacher_of(entity));
}

std::vector<std::string> TeachersView::row_tags(const Entity& entity) {
  return tm::row_tags(roster_, teacher_of(entity));
}

std::optional<core::OrderedMap<std::string, std::string>> TeachersView::new_fields() { return tm::new_fields(); }

std::string TeachersView::field_tooltip(const Field& field) { return tm::field_tooltip(field); }

// A null `entity` is passed on as a null teacher; teacher_of must not be called for it.
std::pair<std::string, std::string> TeachersView::field_hint(const Field& field, const Entity* entity) {
  return tm::field_hint(field, _project.data(), entity ? &teacher_of(*entity) : nullptr, roster_.load);
}

std::optional<std::string> TeachersView::default_color(const Entity& entity) {
  const core::SchoolData* data = _project.data();
  return tm::default_color(data ? data->teachers : std::vector<core::Ref<core::Teacher>>{}, teacher_of(entity).id);
}

std::string TeachersView::reassign_warning(const std::string& old_id, const std::string& new_id) {
  const core::excel_io::LoadResult* result = _project.result();
  if (!result) return {};
  return tm::reassign_warning(result->data, *result, _project.placements(), roster_.load, old_id, new_id);
}

std::vector<widgets::StatusBar::Check> TeachersView::status_checks() {
  const core::SchoolData* data = _project.data();
  return data ? tm::status_checks(*data) : std::vector<widgets::StatusBar::Check>{};
}

void TeachersView::retranslate() {
  ClassEditing::retranslate();
  // Until build_center has run there is no panel, and another_grade is created after it, so one
  // check covers both. The refresh at the end renews the texts that were already resolved into
  // rows, title and plan count.
  if (ClassPanel* center = panel()) {
    center->retranslate();
    another_grade.configure({{"-text", t("classes.another_grade")}});
    refresh_center();
  }
}

// ---- the centre -------------------------------------------------------------------------------------

tk::Widget TeachersView::build_center(const tk::Widget& parent) {
  plan_count_ = theme::make_label(center_panel()->actions(),
                                  {.role = "small", .color = TOKENS.text_muted, .bg = TOKENS.surface});
  plan_count_.pack({.side = tk::Side::Right});
  widgets::attach(plan_count_, [] { return t("catalog.teachers.foot_tip"); });
  // Each callback tests this weak reference before touching `this`. Capturing the shared pointer
  // instead would keep the counter alive from inside the widgets, and the test would then pass
  // even after the view was destroyed.
  const std::weak_ptr<int> alive = alive_;
  ClassPanel::Options options{
      .on_open = [alive, this](const std::string& key) {
        if (!alive.expired()) open_where(key);
      },
      .on_remove_all = [alive, this](const std::vector<std::string>& keys) {
        if (!alive.expired()) _remove_all(keys);
      },
      .remove_all = AssignList::RemoveAll::Icon,
      .foot = false,
      .other_label = "classes.label_grade",
  };
  tk::Widget made = build_panel(
      parent,
      [alive, this](const std::map<std::string, bool>& changes) {
        if (!alive.expired()) _on_check(changes);
      },
      [alive, this](const std::string& grade) {
        if (!alive.expired()) _choose_grade(grade);
      },
      "graduation-cap", [] { return t("classes.grade_tip"); }, std::move(options));
  // panel() is dereferenced unchecked because build_panel has just run; this part has to stay
  // after it.
  ClassDetail& detail = panel()->detail();
  another_grade = tk::Widget::create(detail.links(), "ttk::button",
                                     {{"-style", theme_layer::button_style("primary-link")}, {"-cursor", "hand2"}});
  another_grade.pack({.side = tk::Side::Left, .padx = {0, px(12)}, .before = &detail.split_link()});
  // Packing puts the link left of the split link, but Tk's keyboard traversal follows the stacking
  // order, where a new widget comes last. Lowering it below the split link makes Tab reach it
  // first, as the eye does.
  another_grade.lower_below(detail.split_link());
  theme_layer::match_parent_colour(another_grade);
  theme::make_compact(another_grade, {0, 0});
  another_grade.set_command([alive, this] {
    if (!alive.expired()) _another_grade_menu();
  });
  widgets::attach(another_grade, [] { return t("classes.another_grade_tip"); });
  return made;
}

// No teacher or several give none: the detail belongs to exactly one.
std::optional<std::string> TeachersView::detail_teacher() {
  const std::vector<std::string> ids = class_entities();
  if (ids.size() == 1) return ids.front();
  return std::nullopt;
}

std::string TeachersView::unticked_message() { return t("classes.mark_to_teach"); }

void TeachersView::refresh_center() {
  ClassPanel* center = panel();
  if (center == nullptr) return;
  const tm::Center shown = tm::center(_project.data(), class_entities(), blocked_reason());
  AssignList& list = center->list();
  list.set_enabled(shown.enabled, shown.reason);
  set_center_title(shown.title);
  // Replaced together with the list's elements, because ticks and removals arrive as row keys and
  // are resolved against _rows.
  _rows = shown.rows;
  list.set_elements(shown.elements);
  list.load(shown.states, shown.notes, {}, shown.quiet, shown.tips);
  plan_count_.configure({{"-text", shown.label}});
  // With nothing to show, the old focus is dropped before the detail is rebuilt, so that it can't
  // describe a row that is gone.
  if (!shown.active) {
    _focus_key.reset();
    refresh_detail();
    return;
  }
  const catalog::Focus focus = catalog::keep_focus(_focus_key, list.model().visible(), list.model().focused());
  // Stored before select_key below, since the detail refresh which that call sets off reads
  // _focus_key.
  _focus_key = focus.key;
  // Selecting reports the focus, which refreshes the detail once more.
  if (focus.select) list.select_key(*focus.key);
  refresh_detail();
}

class_panel::Detail TeachersView::build_detail() {
  const core::SchoolData* data = _project.data();
  const std::optional<ClassRow> row = class_row(_focus_key);
  const std::vector<std::string> ids = data ? class_entities() : std::vector<std::string>{};
  const ClassPanel* center = panel();
  const std::string state = row && center ? center->list().model().state(row->key) : std::string();
  const tm::DetailPlan plan =
      tm::detail_plan(data, blocked_reason(), ids, row, state, [this] { return class_targets(); });
  // build_center creates the link only after the panel, so a detail built in between has no link
  // to enable yet.
  if (!another_grade.is_null()) widgets::set_hand_enabled(another_grade, plan.another_grade);
  // The cases below use ids.front(), row and plan.item unchecked. They rely on detail_plan
  // returning SUBJECT_ROW only with a teacher and a row, and CLASS_ROW only with a teacher and an
  // item.
  switch (plan.kind) {
    case tm::DetailPlan::MESSAGE:
      return {.message = plan.message};
    case tm::DetailPlan::SUBJECT_ROW:
      return {.title = plan.title,
              .other = _grade_options(ids.front(), row->subject_id, std::nullopt),
              .other_value = std::nullopt,
              .other_only = true,
              .other_prompt = t("classes.choose_grade")};
    case tm::DetailPlan::CLASS_ROW:
      break;
  }
  const cp::SchoolClass& item = *plan.item;
  class_editing::DetailExtras extras;
  extras.other = _grade_options(ids.front(), item.subject_id, item.section_id);
  extras.other_value = item.section_id;
  return class_detail(plan.title, {item}, extras);
}

// ---- the centre's commands --------------------------------------------------------------------------

void TeachersView::_on_check(const std::map<std::string, bool>& changes) {
  const std::vector<std::string> ids = _project.data() ? class_entities() : std::vector<std::string>{};
  if (ids.empty() || !blocked_reason().empty()) return;
  // Values: the tick's edit reloads the screen and replaces the rows.
  const tm::CheckRoute route = tm::route_check(ids, _rows, changes);
  // A route holding neither alternative changes nothing. A centre tick applies to the whole
  // selection: with two teachers selected, unticking one subject sends {subject: false} for both.
  if (const auto* tick = std::get_if<tm::CenterTick>(&route)) {
    apply_center(core::OrderedMap<std::string, bool>{{tick->subject_id, tick->ticked}}, ids);
  } else if (const auto* leave = std::get_if<tm::Leave>(&route)) {
    const tm::Leave copy = *leave;
    _leave(copy.teacher_id, copy.item);
  }
}

bool TeachersView::_leave(const std::string& teacher_id, const cp::SchoolClass& item) {
  // What is typed in the form goes in first, so that the question names the teacher as typed; a
  // value refused there stays open with its note and nothing else changes.
  if (!commit_pending().empty()) return false;
  // Fetched only after the pending fields are committed, because that can edit the project and a
  // plan made earlier would describe the state before it.
  const core::excel_io::LoadResult* result = _project.result();
  if (!result) return false;
  // The empty teacher id stands for no teacher. This only plans the change; nothing is written
  // until the question below is confirmed.
  const std::optional<cp::Change> change = cp::set_teacher(*result, _project.aliases(), item, "");
  if (!change) return false;
  const cp::Leaving lost = leaving(*change);
  // The lessons that would lose their place are named in the question only if there are some, else
  // `placed` stays empty.
  const std::string placed =
      lost.removed.empty() && lost.shelved.empty() ? std::string()
                                                   : class_editing::leaving_text(result->data, lost.removed, lost.shelved);
  const std::string question = tm::leave_question(result->data, teacher_id, item, placed);
  if (!ask(t("catalog.teachers.without_title"), question, t("catalog.teachers.without_ok"))) return false;
  return apply_class_change(change, true);
}

void TeachersView::_choose_grade(const std::string& grade) {
  const std::vector<std::string> ids = _project.data() ? class_entities() : std::vector<std::string>{};
  const std::optional<ClassRow> row = class_row(_focus_key);
  if (ids.size() != 1 || !row || grade.empty() || !blocked_reason().empty()) return;
  const core::excel_io::LoadResult* result = _project.result();
  if (!result) return;
  const std::string teacher = ids.front();
  std::optional<cp::Change> change;
  // Whether this teacher already has a class in the row decides between the two edits. With a
  // class in 7A, picking 7B moves it and picking 7A returns without an edit; without a class,
  // picking 7B gives the subject there.
  if (const auto* mine = row->plan_classes.find(teacher); mine && !mine->empty()) {
    const cp::SchoolClass item = mine->front();
    if (item.section_id == grade) return;
    change = planned([&] { return cp::move(*result, _project.aliases(), item, grade); });
  } else {
    change = planned([&] { return cp::give(*result, _project.aliases(), teacher, row->subject_id, grade); });
  }
  _take(teacher, row->subject_id, grade, change);
}

void TeachersView::_remove_all(const std::vector<std::string>& keys) {
  const std::vector<std::string> subjects = tm::remove_all_subjects(_rows, keys);
  if (subjects.empty()) return;
  core::OrderedMap<std::string, bool> changes;
  // Everything goes into one map and one apply_center call: rows of two subjects become {first:
  // false, second: false}, and a repeated subject stays a single entry.
  for (const std::string& subject : subjects) changes.insert_or_assign(subject, false);
  apply_center(changes, class_entities());
}

void TeachersView::open_where(const std::string& key) {
  const core::SchoolData* data = _project.data();
  const std::optional<ClassRow> row = class_row(key);
  if (!data || !row) return;
  // A row with planned classes shows the first class of its first entry and stops there, even if
  // that entry is empty; the search through the sections serves only rows without any.
  if (!row->plan_classes.empty()) {
    const auto& classes = row->plan_classes.begin()->second;
    if (!classes.empty()) show_in_grades(cp::SchoolClass(classes.front()));
    return;
  }
  // No class row of the grades screen is focused on this path: an empty key matches none.
  if (const auto section = tm::first_section_teaching(*data, class_entities(), row->subject_id))
    _host.show_class(*section, "");
}

}  // namespace ui::views
