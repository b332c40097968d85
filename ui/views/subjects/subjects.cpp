/*
 * Connects the subject catalog's widgets to the display-free rules in the subjects namespace. A
 * handler gathers the project's data, the blocked reason and the view's own state, asks a rule for
 * a plan or a route, and carries the answer out on the widgets or as an edit of the project.
 * refresh_center loads the class list and replaces _rows, _row_teacher and _without, which grid
 * clicks, the detail and the choosers read later, so these hold what the last refresh saw.
 * _focus_key names the row that the detail describes. The project's data can be null, and the
 * panel exists only after build_center.
 */
#include "ui/views/subjects/subjects.hpp"

#include <algorithm>

#include "core/i18n/i18n.hpp"
#include "core/project/app_config.hpp"
#include "ui/look/theme.hpp"
#include "ui/look/theme_layer.hpp"
#include "ui/views/catalog/color_picker.hpp"
#include "ui/views/subjects/subject_colors.hpp"
#include "ui/widgets/availability_grid.hpp"
#include "ui/widgets/message.hpp"
#include "ui/widgets/section_panel.hpp"
#include "ui/widgets/tooltip.hpp"
#include "ui/widgets/tab_stop.hpp"

namespace ui::views {

namespace cp = core::class_plan;
namespace sc = subject_colors;
namespace al = assign_list;
using core::i18n::t;
using core::i18n::tn;
using theme::px;
using theme::TOKENS;

namespace {

std::string stored_palette() {
  // The setting can be absent or of another type; what is not a string goes to palette_of as an
  // empty text, so a damaged setting does not throw here.
  const auto stored = core::app_config::get("subject_palette");
  return subjects::palette_of(stored.is_string() ? stored.get<std::string>() : std::string());
}

}  // namespace

// ---- roster ---------------------------------------------------------------------------------------

void SubjectsView::_fill_roster() {
  // Refreshed before the base class fills the roster, because row_cells reads its figures from
  // _roster; refresh_center takes the periods from it too.
  _roster = subjects::fill_roster(_project.data());
  CatalogView::_fill_roster();
}

CatalogView::FirstCell SubjectsView::first_cell(const Entity& entity) {
  const auto& subject = std::get<core::Ref<core::Subject>>(entity);
  return {subject->name, swatch_image(subjects::valid_color(subject->color_hex))};
}

std::vector<std::string> SubjectsView::row_cells(const Entity& entity) {
  return subjects::row_cells(_roster, *std::get<core::Ref<core::Subject>>(entity));
}

std::vector<widgets::StatusBar::Check> SubjectsView::status_checks() {
  const core::SchoolData* data = _project.data();
  return data ? subjects::status_checks(*data) : std::vector<widgets::StatusBar::Check>{};
}

void SubjectsView::build_search_tools(const tk::Widget& row) {
  colors_button_ = theme_layer::themed(row, "ttk::button", "info-outline");
  colors_button_.set_command([this] { recolor(); });
  colors_button_.pack({.side = tk::Side::Right, .padx = {px(6), 0}});
  theme::make_compact(colors_button_, {8, 3});
  _tips.push_back(widgets::attach(colors_button_, [] { return t("colors.tip"); }));
}

std::optional<core::catalog_rules::Problem> SubjectsView::_live_check(const Field& field) {
  auto problem = CatalogView::_live_check(field);
  // The base class's verdict is returned unchanged; this only adds a side effect. Typing an
  // abbreviation updates the text previewed in the colour picker, if the colour field has one.
  if (field.column == "abbreviation")
    if (const auto& picker = _widgets.at("color_hex").picker)
      picker->set_preview_text(subjects::abbreviation_preview(_vars.at("abbreviation").get()), "");
  return problem;
}

void SubjectsView::retranslate() {
  CatalogView::retranslate();
  // Before build_center there is no panel to retranslate. The centre's title, notes, tips and
  // demand texts are strings handed over by refresh_center, so it runs again to make them anew.
  if (panel()) {
    panel()->retranslate();
    if (!another_grade.is_null()) another_grade.configure("-text", t("classes.another_grade"));
    refresh_center();
  }
  if (!colors_button_.is_null()) colors_button_.configure("-text", t("colors.button"));
}

// ---- colours ----------------------------------------------------------------------------------------

std::optional<core::OrderedMap<std::string, std::string>> SubjectsView::new_fields() {
  const core::SchoolData* data = _project.data();
  return subjects::new_fields(data ? *data : core::SchoolData{}, stored_palette());
}

// Tells whether an edit was applied: a blocked view, a failed gate, a question backed out of or an
// empty set of new colours gives false.
bool SubjectsView::recolor() {
  // What is typed goes in first: the dialog counts the subjects as they stand.
  if (!blocked_reason().empty() || !_pass_gate()) return false;
  const core::SchoolData* data = _project.data();
  if (!data) return false;
  // Only the palette is remembered between uses; the scope starts at the subjects without a colour
  // and the variant at 0 again.
  const sc::ColorChoice start{stored_palette(), std::string(sc::ONLY_BARE), 0};
  const auto total = static_cast<std::int64_t>(data->subjects.size());
  const std::optional<sc::ColorChoice> choice = sc::ask(widget().toplevel(), start, subjects::bare_count(*data), total);
  if (!choice) return false;
  // Stored as soon as the dialog is confirmed, so the palette stays chosen for new subjects and
  // for the next dialog even when the second question is then cancelled.
  core::app_config::update({{"subject_palette", choice->palette}});
  // Recolouring all subjects overwrites colours already there, hence a second question; the
  // narrower scope goes ahead without one.
  if (choice->scope == sc::ALL) {
    const std::optional<std::string> answer = widgets::message::ask(
        widget().toplevel(), t("colors.confirm_title"), tn("colors.confirm_all", total),
        {{"cancel", t("dialog.cancel"), "secondary"}, {"go", t("colors.ok"), "primary"}}, std::string("cancel"));
    // A missing answer also differs from "go", so it counts as cancelling.
    if (answer != "go") return false;
  }
  // Read again: the questions ran events, and the project may have changed meanwhile.
  data = _project.data();
  // The blocked reason is asked for again along with the data, since either may have changed while
  // the questions stood open.
  if (!data || !blocked_reason().empty()) return false;
  const core::OrderedMap<std::string, std::string> colors = subjects::recolor_colors(*data, *choice);
  if (colors.empty()) return false;
  core::OrderedMap<std::string, core::FieldValue> values;
  for (const auto& [id, color] : colors) values.insert(id, core::FieldValue(color));
  // The new colours go in together: recolouring 12 subjects is one call of set_field_many and one
  // _apply, not 12 separate edits.
  return _apply(core::catalog_edits::set_field_many(*_project.result(), settings().SHEET, "color_hex", values,
                                                    _project.aliases()));
}

// ---- the centre -------------------------------------------------------------------------------------

tk::Widget SubjectsView::build_center(const tk::Widget& parent) {
  // Rows and keys of an earlier build would not match the new list, which stays empty until
  // refresh_center loads it.
  _row_teacher.clear();
  _without.clear();
  _teacher_in_detail = false;
  const tk::Widget& actions = center_panel()->actions();
  without_label_ = theme::make_label(actions, {.role = "small", .color = TOKENS.warning, .bg = TOKENS.surface},
                                     {{"-cursor", "hand2"}});
  // Packed to the right before demand_, so it holds the outer edge and demand_ lands on its left.
  without_label_.pack({.side = tk::Side::Right});
  without_label_.bind("<Button-1>", [this](const tk::Event&) { select_without_teacher(); });
  widgets::make_tab_stop(without_label_, TOKENS.surface, [this] { select_without_teacher(); });
  _tips.push_back(widgets::attach(without_label_, [this] { return without_tip(); }));
  demand_ = theme::make_label(actions, {.role = "small", .color = TOKENS.text_muted, .bg = TOKENS.surface});
  demand_.pack({.side = tk::Side::Right});
  _tips.push_back(widgets::attach(demand_, [this] { return demand_tip(); }));
  // One empty level, so that the label fitting and the tip have an entry to read until
  // refresh_center brings the real texts.
  _demand_texts = {subjects::DemandLevel{}};

  ClassPanel::Options options;
  options.on_open = [this](const std::string& key) { open_where(key); };
  options.foot = false;
  options.other_label = "classes.label_grade";
  tk::Widget made = build_panel(
      parent, [this](const std::map<std::string, bool>& changes) { _on_check(changes); },
      [this](const std::string& value) { _choose_other(value); }, "graduation-cap", [this] { return _other_tip(); },
      std::move(options));

  ClassDetail& detail = panel()->detail();
  another_grade = theme_layer::themed(detail.links(), "ttk::button", "primary-link", {{"-cursor", "hand2"}});
  another_grade.set_command([this] { _another_grade_menu(); });
  another_grade.pack({.side = tk::Side::Left, .padx = {0, px(12)}, .before = &detail.split_link()});
  // Packing sets where the link appears, but Tk's Tab key follows the stacking order. Lowering the
  // link below the split link makes the keyboard reach it first, as the eye does.
  another_grade.lower_below(detail.split_link());
  _tips.push_back(widgets::attach(another_grade, [] { return t("classes.another_grade_tip"); }));
  theme::make_compact(another_grade, {0, 0});
  // Off until build_detail finds a class whose teacher can be given another grade.
  widgets::set_hand_enabled(another_grade, false);
  return made;
}

void SubjectsView::refresh_center() {
  if (!panel()) return;
  const core::SchoolData* data = _project.data();
  const std::vector<std::string> ids = data ? class_entities() : std::vector<std::string>{};
  // One call works out the whole centre from the same data. Its parts are moved into the view
  // below, so a part already moved must not be read from `shown` again.
  subjects::Center shown = subjects::center(data, ids, blocked_reason(), _roster.periods);
  AssignList& list = panel()->list();
  list.set_enabled(shown.enabled, shown.reason);
  set_center_title(shown.title);
  _rows = std::move(shown.rows);
  _row_teacher = std::move(shown.row_teacher);
  _without = std::move(shown.without);
  list.set_elements(std::move(shown.elements));
  list.load(shown.states, shown.notes, shown.warnings, shown.quiet, shown.tips);
  _demand_texts = std::move(shown.demand_texts);
  // Comes after set_center_title, because the room left for these texts depends on the width of
  // the full title.
  _fit_demand();
  // No row can be in focus in an inactive centre. The key is dropped before refresh_detail, which
  // would otherwise plan the detail for a row of the earlier state.
  if (!shown.active) {
    _focus_key.reset();
    refresh_detail();
    return;
  }
  const std::vector<std::string> visible = list.model().visible();
  // A search, a filter or a change of the project can take the focused row out of sight, and then
  // the detail lets go of it. If the row is still visible but the list has its focus elsewhere,
  // the next line brings the list back to it.
  if (_focus_key && std::find(visible.begin(), visible.end(), *_focus_key) == visible.end()) _focus_key.reset();
  if (_focus_key && _focus_key != list.model().focused()) list.select_key(*_focus_key);
  refresh_detail();
}

void SubjectsView::_fit_demand() {
  // fit_level's answer is used as an index into _demand_texts, so an empty list must not get that
  // far; the labels and the header exist only once the centre is built.
  if (_demand_texts.empty() || demand_.is_null() || !center_panel()) return;
  const tk::Widget header = center_panel()->title_label().parent().parent();
  const tk::Font& small = theme::font("small");
  // Weighs the header's width against the title in its own font, a fixed allowance of px(28) +
  // px(12) and the texts in the small font, to choose one level for both labels.
  const std::size_t level = subjects::fit_level(
      _demand_texts, header.width(), px(28) + px(12), theme::font("h2").measure(center_title_full()),
      [&small](std::string_view text) { return small.measure(text); });
  const auto& [demand, missing] = _demand_texts[level];
  // A label is written only when its text differs, so refitting at an unchanged level leaves the
  // header's layout alone.
  if (demand_.cget_str("-text") != demand) demand_.configure("-text", demand);
  if (without_label_.cget_str("-text") != missing) without_label_.configure("-text", missing);
}

void SubjectsView::_fit_center_title() {
  // The labels share the header with the title, so they get their final texts before the base
  // class fits the title.
  _fit_demand();
  CatalogView::_fit_center_title();
}

std::string SubjectsView::demand_tip() const { return subjects::demand_tip(_demand_texts); }

std::string SubjectsView::without_tip() {
  const core::SchoolData* data = _project.data();
  return subjects::without_tip(data, data ? class_entities() : std::vector<std::string>{}, _without);
}

void SubjectsView::_unhide(const std::string& key) {
  AssignList& list = panel()->list();
  const std::vector<std::string> visible = list.model().visible();
  // A row already visible leaves the user's search and filter as they are.
  if (std::find(visible.begin(), visible.end(), key) != visible.end()) return;
  // Either the search or the filter may be hiding the row, so both are cleared. The filter's value
  // is held by the control and by the list's model, and both must be set before the refill, or the
  // control would show one filter while the rows follow another.
  list.search_var().set("");
  list.filter().set_value(std::string(al::ALL));
  list.model().set_filter(std::string(al::ALL));
  list.refill();
}

bool SubjectsView::select_without_teacher() {
  if (_without.empty() || !panel()) return false;
  // Takes the first such row, so repeated clicks stay on it until a refresh changes _without.
  const std::string key = _without.front();
  _unhide(key);
  panel()->list().select_key(key);
  return true;
}

// ---- the week grid ----------------------------------------------------------------------------------

widgets::availability_grid::Cells SubjectsView::_grid_cells() {
  const core::SchoolData* data = _project.data();
  const std::optional<Entity> entity = selected();
  if (!data || !entity) return {};
  // Without a names choice, or with another value in it, the cells are not given full names.
  const bool full = names_choice() && names_choice()->value() == catalog::FULL;
  return subjects::week_cells(data, catalog::entity_id(*entity), _week, full,
                              [this](const std::string& section) { return grade_text(section); });
}

void SubjectsView::refresh_highlight() {
  if (!availability) return;
  // Without a project an empty class list stands in for the targets, so the highlight is worked
  // out from no class at all.
  const Targets targets = _project.data() ? class_targets() : Targets(std::vector<cp::SchoolClass>{});
  availability->set_highlight(subjects::highlight(_week, targets));
}

void SubjectsView::cell_selected(const Slot& slot, int) {
  if (!panel()) return;
  // The row now in focus goes into the choice, so a click on the same cell can give a different
  // answer once the focus has moved.
  const std::optional<std::string> target =
      subjects::next_pick(_rows, _week, {slot.day, slot.period_id}, panel()->list().model().focused());
  if (!target) return;
  // The picked row may be filtered out of the list, so it is brought back into view before it is
  // selected.
  _unhide(*target);
  panel()->list().select_key(*target);
}

std::string SubjectsView::idle_detail() { return t("catalog.subjects.week_hint"); }

// ---- the class detail, ticks and picks ---------------------------------------------------------------

class_panel::Detail SubjectsView::build_detail() {
  using Kind = subjects::DetailPlan::Kind;
  // Both are reset first, and a branch below switches on just what it needs: the link stays off
  // outside the Grades case, and the chooser's tip speaks of grades outside the Teachers case.
  if (!another_grade.is_null()) widgets::set_hand_enabled(another_grade, false);
  _teacher_in_detail = false;
  const core::SchoolData* data = _project.data();
  const std::string tick = panel() && _focus_key ? panel()->list().model().state(*_focus_key) : std::string();
  const subjects::DetailPlan plan =
      subjects::plan_detail(data, !blocked_reason().empty(), data ? class_entities() : std::vector<std::string>{},
                            _rows, _focus_key, _row_teacher, tick);
  switch (plan.kind) {
    case Kind::Message:
      return {.message = plan.message};
    case Kind::GradeChooser:
      // The detail holds a chooser and no class. No grade is current, so the value is none and the
      // prompt asks for one.
      return {.title = plan.title,
              .other = _grade_options(plan.teacher, plan.subject, std::nullopt),
              .other_value = std::nullopt,
              .other_only = true,
              .other_prompt = t("classes.choose_grade")};
    case Kind::Teachers: {
      _teacher_in_detail = true;
      // The first target supplies the subject and the group for the chooser, so a plan of this
      // kind must carry at least one.
      const cp::SchoolClass& item = plan.targets.front();
      return class_detail(plan.title, plan.targets,
                          {.other = _split_teachers(item, item.subject_id, _other_group(item)),
                           .other_value = std::string(),
                           .legend = class_editing::load_legend(),
                           .other_label = "classes.label_teacher",
                           .other_icon = "user"});
    }
    case Kind::Grades: {
      const cp::SchoolClass& item = plan.targets.front();
      // The link is live only while _grade_choices still has a grade to offer for this teacher and
      // subject.
      if (!another_grade.is_null())
        widgets::set_hand_enabled(another_grade, !_grade_choices(plan.teacher, item.subject_id).empty());
      return class_detail(plan.title, plan.targets,
                          {.other = _grade_options(plan.teacher, item.subject_id, item.section_id),
                           .other_value = item.section_id});
    }
  }
  // The cases above all return; this covers the path past the switch.
  return {.message = plan.message};
}

void SubjectsView::_on_check(const std::map<std::string, bool>& changes) {
  using Action = subjects::CheckRoute::Action;
  const core::SchoolData* data = _project.data();
  const subjects::CheckRoute route = subjects::route_check(
      data ? class_entities() : std::vector<std::string>{}, !blocked_reason().empty(), changes, _row_teacher);
  // Focus only selects the row and edits nothing, while ApplyCenter puts one subject's tick
  // through for one teacher. With another action the tick changes no data here.
  if (route.action == Action::Focus) {
    panel()->list().select_key(route.key);
  } else if (route.action == Action::ApplyCenter) {
    core::OrderedMap<std::string, bool> ticks;
    ticks.insert(route.subject, route.ticked);
    apply_center(ticks, {route.teacher});
  }
}

void SubjectsView::_choose_other(const std::string& value) {
  using Action = subjects::OtherRoute::Action;
  // The value goes in as none when there is no project, which leaves it to the route to keep the
  // branches below from editing: Move and Give dereference the project's result.
  const subjects::OtherRoute route = subjects::route_other(_rows, _focus_key, _row_teacher,
                                                           _project.data() ? std::optional(value) : std::nullopt,
                                                           !blocked_reason().empty());
  switch (route.action) {
    case Action::Nothing:
      return;
    case Action::RefreshDetail:
      // Nothing was edited, so the detail is built again and the chooser returns to the value in
      // force.
      refresh_detail();
      return;
    case Action::GiveTeacher:
      _give_teacher(*route.item, route.value);
      return;
    case Action::Move:
      // Move changes a class that exists, so the route must carry its item; Give below has only a
      // teacher, a subject and a grade to start from.
      _take(route.teacher, route.subject, route.value,
            planned([&] { return cp::move(*_project.result(), _project.aliases(), *route.item, route.value); }));
      return;
    case Action::Give:
      _take(route.teacher, route.subject, route.value, planned([&] {
              return cp::give(*_project.result(), _project.aliases(), route.teacher, route.subject, route.value);
            }));
      return;
  }
}

void SubjectsView::open_where(const std::string& key) {
  if (!_project.data()) return;
  const std::optional<ClassRow> row = class_row(key);
  // The map can be empty, and so can the list under its first key; both are tested before the
  // first class is taken.
  if (!row || row->plan_classes.empty() || row->plan_classes.begin()->second.empty()) return;
  show_in_grades(row->plan_classes.begin()->second.front());
}

std::optional<std::string> SubjectsView::detail_teacher() {
  if (!_focus_key) return std::nullopt;
  const auto found = _row_teacher.find(*_focus_key);
  // A row without a teacher may be missing from the map or stand there with an empty id; both give
  // none.
  if (found == _row_teacher.end() || found->second.empty()) return std::nullopt;
  return found->second;
}

std::string SubjectsView::_other_tip() const {
  // One chooser offers teachers or grades in turn, so the tip follows the flag that build_detail
  // set last.
  return t(_teacher_in_detail ? "classes.teacher_tip" : "classes.grade_tip");
}

std::string SubjectsView::unticked_message() { return t("catalog.subjects.mark_to_teach"); }

}  // namespace ui::views
