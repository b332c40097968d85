/*
 * Supplies the section-specific parts of the class editing screen: roster cells, new sections, the
 * class list in the centre and the edits made there. Decisions and texts come from the
 * grades_classes functions, and this class applies them to widgets and to the project.
 * refresh_center() stores the rows and the focus that build_detail() reads, so the centre is
 * refreshed before the detail. Ticks go through a class writer and apply_class_change(), teacher
 * choices through each_class(), and a question the user declines ends the edit first.
 */
#include "ui/views/grades_classes/grades_classes.hpp"

#include <utility>

#include "core/i18n/i18n.hpp"
#include "ui/look/theme.hpp"
#include "ui/look/theme_layer.hpp"
#include "ui/views/class_editing/class_panel.hpp"
#include "ui/views/class_editing/pick_list.hpp"
#include "ui/widgets/message.hpp"
#include "ui/widgets/section_panel.hpp"
#include "ui/widgets/tooltip.hpp"

namespace ui::views {

namespace gc = grades_classes;
namespace cp = core::class_plan;
using core::i18n::t;
using theme::px;
using theme::TOKENS;

namespace {

// The entity must hold a section that is not null: std::get throws for another kind, and the
// reference is dereferenced unchecked.
const core::Section& section_of(const Entity& entity) { return *std::get<core::Ref<core::Section>>(entity); }

}  // namespace

// ---- the roster --------------------------------------------------------------------------------------

void GradesClassesView::_fill_roster() {
  // The stored roster is renewed before the base class fills the list, because row_cells() and
  // row_tags() read from it.
  roster_ = gc::fill_roster(_project.data());
  ClassEditing::_fill_roster();
}

std::vector<std::string> GradesClassesView::row_cells(const Entity& entity) {
  return gc::row_cells(roster_, section_of(entity));
}

std::vector<std::string> GradesClassesView::row_tags(const Entity& entity) {
  return gc::row_tags(roster_, section_of(entity));
}

std::vector<widgets::StatusBar::Check> GradesClassesView::status_checks() {
  const core::SchoolData* data = _project.data();
  return data ? gc::status_checks(*data) : std::vector<widgets::StatusBar::Check>{};
}

// ---- new sections ------------------------------------------------------------------------------------

core::Ref<core::Section> GradesClassesView::_template() const {
  const std::optional<Entity> shown = selected();
  // With nothing selected an empty reference is passed, and template_section() decides what to
  // start from.
  return gc::template_section(_project.data(),
                              shown ? std::get<core::Ref<core::Section>>(*shown) : core::Ref<core::Section>());
}

std::optional<core::OrderedMap<std::string, std::string>> GradesClassesView::new_fields() {
  const core::SchoolData* data = _project.data();
  if (!data) return std::nullopt;
  const core::Ref<core::Section> tmpl = _template();
  // The proposal stays in _adding until added() runs, which needs it for the note about the
  // homeroom.
  _adding = gc::new_section(*data, tmpl.get());
  // No proposal means there is no room to offer: the user is told, and the empty return gives the
  // caller no fields to add.
  if (!_adding) {
    widgets::message::inform(widget().toplevel(), t("catalog.grades_classes.add"),
                             t("catalog.grades_classes.need_room"), t("dialog.ok"));
    return std::nullopt;
  }
  return _adding->fields;
}

void GradesClassesView::added() {
  const core::SchoolData* data = _project.data();
  if (!data || !_adding) return;
  // A homeroom that other sections have already is said, so that it can be changed at once.
  if (const std::string note = gc::shared_homeroom_note(*data, *_adding); !note.empty()) _host.toast(note, "WARN");
  // The proposal is used once; a later call without a new one returns at the check above.
  _adding.reset();
}

std::string GradesClassesView::new_id() {
  const core::excel_io::LoadResult* result = _project.result();
  // Without a loaded result there is nothing to derive a section id from, so the base class
  // supplies one.
  if (!result) return ClassEditing::new_id();
  const core::Ref<core::Section> tmpl = _template();
  return gc::new_id(*result, result->data, tmpl.get());
}

std::string GradesClassesView::field_tooltip(const Field& field) { return gc::field_tooltip(field); }

std::set<Slot> GradesClassesView::locked_slots(const Entity& entity) {
  const core::SchoolData* data = _project.data();
  return data ? gc::locked_slots(*data, section_of(entity)) : std::set<Slot>{};
}

// ---- the search row --------------------------------------------------------------------------------

void GradesClassesView::build_search_tools(const tk::Widget& row) {
  // The button is made without a text; retranslate() sets it, in the current language.
  assign_button_ = theme_layer::themed(row, "ttk::button", "info-outline");
  // The command holds a weak reference and tests it before touching the view, because the widget
  // may call back after the view has gone.
  const std::weak_ptr<int> alive = alive_;
  assign_button_.set_command([alive, this] {
    if (!alive.expired()) assign_teachers();
  });
  assign_button_.pack({.side = tk::Side::Right, .padx = {px(6), 0}});
  theme::make_compact(assign_button_, {8, 3});
  widgets::attach(assign_button_, [] { return t("assign_teachers.tip"); });
}

// ---- the centre --------------------------------------------------------------------------------------

tk::Widget GradesClassesView::build_center(const tk::Widget& parent) {
  // A newly built centre starts with the other teachers folded away.
  _show_others = false;
  plan_count_ = theme::make_label(center_panel()->actions(),
                                  {.role = "small", .color = TOKENS.text_muted, .bg = TOKENS.surface});
  plan_count_.pack({.side = tk::Side::Right});
  widgets::attach(plan_count_, [] { return t("catalog.grades_classes.foot_tip"); });
  const std::weak_ptr<int> alive = alive_;
  return build_panel(
      parent,
      [alive, this](const std::map<std::string, bool>& changes) {
        if (!alive.expired()) _on_check(changes);
      },
      [alive, this](const std::string& value) {
        if (!alive.expired()) _choose_teacher(value);
      },
      "user", [] { return t("classes.teacher_tip"); }, ClassPanel::Options{.foot = false});
}

void GradesClassesView::refresh_center() {
  ClassPanel* center = panel();
  if (center == nullptr) return;
  const core::SchoolData* data = _project.data();
  const std::vector<std::string> grades = class_entities();
  const gc::Center shown =
      gc::center(data, grades, blocked_reason(), data ? gc::class_texts(*data) : gc::ClassTexts{});
  AssignList& list = center->list();
  list.set_enabled(shown.enabled, shown.reason);
  set_center_title(shown.title);
  // The rows are kept for build_detail() and for the choice of focus after a tick, so they must
  // match what the list shows.
  _rows = shown.rows;
  // The elements are set before load(), which brings the states and notes that belong to them.
  list.set_elements(shown.elements);
  list.load(shown.states, shown.notes, shown.warnings, {}, shown.tips);
  plan_count_.configure({{"-text", shown.label}});
  if (!shown.active) {
    // An inactive centre has no focused class; dropping the key keeps the detail from describing
    // an earlier one.
    _focus_key.reset();
    refresh_detail();
    return;
  }
  // The old focus is checked against the rows now visible, so the key stored next is the one that
  // keep_focus() settled on, which may be none.
  const catalog::Focus focus = catalog::keep_focus(_focus_key, list.model().visible(), list.model().focused());
  _focus_key = focus.key;
  // Selecting reports the focus, which refreshes the detail once more.
  if (focus.select) list.select_key(*focus.key);
  refresh_detail();
}

void GradesClassesView::on_class_focus(std::optional<std::string> key) {
  // Unfolding the other teachers counts for one class only, so moving the focus folds them again
  // before the base class handles the move.
  _show_others = false;
  ClassEditing::on_class_focus(std::move(key));
}

class_panel::Detail GradesClassesView::build_detail() {
  return gc::detail(_project.data(), class_entities(), _rows, _focus_key, blocked_reason(), _show_others,
                    teacher_loads());
}

void GradesClassesView::retranslate() {
  ClassEditing::retranslate();
  if (ClassPanel* center = panel()) {
    center->retranslate();
    refresh_center();
  }
  // The button is null until build_search_tools() has run, and a language change may come before
  // that.
  if (!assign_button_.is_null()) assign_button_.configure({{"-text", t("assign_teachers.button")}});
}

// ---- ticks and the teacher choice ----------------------------------------------------------------------

void GradesClassesView::_on_check(const std::map<std::string, bool>& changes) {
  const core::SchoolData* data = _project.data();
  const core::excel_io::LoadResult* result = _project.result();
  // Nothing is edited without data and a load result, while editing is blocked, or when no box
  // changed.
  if (!data || !result || !blocked_reason().empty() || changes.empty()) return;
  // Values: the edit reloads the screen and replaces the rows.
  const std::string key = changes.begin()->first;
  const bool ticked = changes.begin()->second;
  const std::optional<ClassRow> row = class_row(key);
  if (!row) return;
  const std::unique_ptr<cp::Writer> writer = class_writer();
  if (!writer) return;
  const std::vector<std::string> grades = class_entities();
  if (ticked) {
    gc::tick_on(*result, _project.aliases(), grades, *row, *writer);
    // The focus is set before the change is applied, because the reload runs refresh_center(),
    // which tries to keep this key.
    _focus_key = key;
    const bool applied = apply_class_change(writer->change());
    // _rows is read after the change, so it holds the reloaded rows. The number of sections and
    // whether the change was applied also decide where the focus goes.
    const std::optional<std::string> target = gc::focus_after_tick(_rows, key, grades.size(), applied);
    if (target && panel()) panel()->list().select_key(*target);
    return;
  }
  const std::vector<cp::SchoolClass> items = gc::tick_off_items(*row);
  // Only some removals lead to a question. Declining returns before tick_off(), so the writer is
  // dropped with nothing in it.
  if (const auto question = gc::split_question(*data, *row, items))
    if (!ask(question->title, question->text, question->ok)) return;
  gc::tick_off(*result, _project.aliases(), items, *writer);
  apply_class_change(writer->change());
}

void GradesClassesView::_choose_teacher(const std::string& value) {
  // The pick list also carries two entries that are not teachers. They are handled first, so that
  // neither can reach set_teacher() as an id.
  if (value == gc::OTHERS) {
    _show_others = true;
    refresh_detail();
    // The pick list closed on the choice: it opens again, unfolded, once the detail is redrawn.
    if (ClassPanel* center = panel()) {
      const std::weak_ptr<int> alive = alive_;
      // A reopening still waiting from an earlier choice is cancelled, so at most one is pending.
      reopen_.cancel();
      reopen_ = center->detail().other().widget().after_idle([alive, this] {
        // The token is tested first, because panel() may be called only while the view exists. The
        // list is then fetched again, since the detail may have been rebuilt before the idle call,
        // and it opens only if it is on screen.
        if (alive.expired() || panel() == nullptr) return;
        PickList& list = panel()->detail().other();
        if (list.widget().exists() && list.widget().ismapped()) list.open();
      });
    }
    return;
  }
  if (value == gc::OTHERS_SEPARATOR) {
    // The separator chooses nothing; the redraw puts the current teacher back in the pick list.
    refresh_detail();
    return;
  }
  const Targets targets = class_targets();
  const auto* list = std::get_if<std::vector<cp::SchoolClass>>(&targets);
  const core::SchoolData* data = _project.data();
  // The targets may hold something other than a list of classes. An empty list is refused too,
  // because front() is read next.
  if (!list || list->empty() || !data) return;
  // The subject of the first class stands for the whole selection in the capability question.
  const std::string subject = list->front().subject_id;
  if (gc::asks_capability(*data, value, subject)) {
    const gc::Question question = gc::capability_question(*data, value, subject);
    if (!ask(question.title, question.text, question.ok)) {
      // The pick list already shows the declined teacher, so the detail is redrawn to show the
      // stored one.
      refresh_detail();
      return;
    }
  }
  try {
    each_class([&value](const cp::SchoolClass& item, cp::Writer& writer) {
      cp::set_teacher(writer.result, writer.aliases, item, value, true, &writer);
    });
  } catch (const cp::GroupsError& error) {
    // One teacher for both groups of a split class: nothing was written.
    widgets::message::inform(widget().toplevel(), t("classes.not_changed_title"), t(error.message_key, error.params),
                             t("dialog.ok"));
  }
  // The redraw runs after success and after the caught error alike, so the pick list shows what is
  // really stored.
  refresh_detail();
}

}  // namespace ui::views
