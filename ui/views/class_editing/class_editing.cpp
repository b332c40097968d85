/*
 * Turns what the user does to classes in a catalogue screen into edits of the project, and keeps
 * the centre list, the detail and the availability grid on the same row. A focus change sets
 * _focus_key, from which class_targets finds the classes that the detail shows and the commands
 * change. Most commands collect their edits in one plan change and pass it to apply_class_change,
 * which asks, writes and reports through a port. The lookups hand the current project data to
 * functions of class_editing and give an empty or plain answer without a project. Applying can
 * reload the screen, so values needed afterwards are copied first and project pointers fetched
 * again.
 */
#include "ui/views/class_editing/class_editing.hpp"

#include <algorithm>
#include <utility>

#include "core/i18n/i18n.hpp"
#include "ui/look/theme.hpp"
#include "ui/views/class_editing/split_class.hpp"
#include "ui/widgets/availability_grid.hpp"
#include "ui/widgets/message.hpp"
#include "ui/widgets/popup_menu.hpp"

namespace ui::views {

namespace class_plan = core::class_plan;
namespace ag = widgets::availability_grid;
using core::i18n::t;

// ---- hooks ----------------------------------------------------------------------------------------

std::optional<std::string> ClassEditing::detail_teacher() { return std::nullopt; }

std::string ClassEditing::unticked_message() { return class_editing::default_unticked_message(); }

void ClassEditing::on_class_focus(std::optional<std::string> key) {
  // A number still being typed belongs to the row it was typed on: Tk delivers the entry's focus
  // loss only after the list has reported the new row, so it is committed here, first.
  if (panel_ && panel_->detail().periods_editor()) panel_->detail().close_periods(true);
  // Set only after the commit above: set_periods finds its classes through _focus_key, so in the
  // other order a number typed for the old row would be written to the new row's classes.
  _focus_key = std::move(key);
  refresh_detail();
}

// A refused number is answered with the detail's notice text, and CatalogView's own pending work
// is then not tried. With no editor open, or once the number is taken, the base class decides.
std::string ClassEditing::commit_pending() {
  // Refused, the number stays open to correct or to drop with Escape, as the refusal tells.
  if (panel_ && panel_->detail().periods_editor() && !panel_->detail().close_periods(true, true))
    return panel_->detail().notice_text();
  return CatalogView::commit_pending();
}

// Writes the ticks of the centre list for all the given ids at once. False means that nothing was
// written: no project, nothing to change, a blocked screen, a refused question or no edits to
// make.
bool ClassEditing::apply_center(const core::OrderedMap<std::string, bool>& changes, const std::vector<std::string>& ids) {
  const core::SchoolData* data = _project.data();
  const auto* result = _project.result();
  if (!data || !result || changes.empty() || ids.empty() || !blocked_reason().empty()) return false;
  // Only an unticked subject can leave classes without a teacher, so only those are looked up and
  // asked about. Changes of one subject to true and another to false put just the second one here;
  // ticks alone run without a question.
  std::set<std::string> removed;
  for (const auto& [subject, ticked] : changes)
    if (!ticked) removed.insert(subject);
  const std::vector<class_editing::Affected> affected =
      removed.empty() ? std::vector<class_editing::Affected>{} : _classes(ids, removed);
  if (!affected.empty() && !_confirm_without_teacher(ids, removed, affected)) return false;
  // The question may have let the project change: the edits are made from what stands now.
  if (_project.result() != result) return false;
  std::vector<class_plan::RawEdit> edits = class_editing::center_edits(*result, _project.aliases(), changes, ids, affected);
  if (edits.empty()) return false;
  return _apply(std::move(edits), std::nullopt, {});
}

void ClassEditing::refresh_highlight() {
  if (!availability) return;
  // Without a project the targets are an empty list, so the call below still runs and replaces the
  // highlight of the data shown before.
  const Targets targets = _project.data() ? class_targets() : Targets(std::vector<class_plan::SchoolClass>{});
  const std::size_t entities = class_entities().size();
  // The first highlight of a load is computed before the new week replaces the old one: slots the
  // grid does not show are left out.
  const ag::GridModel& grid = availability->model();
  const std::vector<std::string>& days = grid.days();
  std::set<std::string> periods;
  for (const auto& period : grid.periods()) periods.insert(period->id);
  // Both the day and the period have to be in the grid; a slot with a known day but an unknown
  // period is left out too.
  const auto shown = [&days, &periods](const core::entity_week::Slot& slot) {
    return std::find(days.begin(), days.end(), slot.first) != days.end() && periods.count(slot.second) > 0;
  };
  availability->set_highlight(class_editing::highlight_cells(_week, targets, entities, shown));
}

// Goes from a cell of the week to its row in the centre list. A cell for which pick_row finds no
// row leaves the focus as it is.
void ClassEditing::cell_selected(const Slot& slot, int part) {
  if (!panel_) return;
  const std::optional<std::string> key = class_editing::pick_row(_rows, _week, {slot.day, slot.period_id}, part);
  if (!key) return;
  AssignList& list = panel_->list();
  const std::vector<std::string> visible = list.model().visible();
  // select_key passes over a row that is not shown, so the search and the filter are cleared when
  // they hide the wanted one. A visible row leaves both as the user set them.
  if (std::find(visible.begin(), visible.end(), *key) == visible.end()) {
    list.search_var().set("");
    // The filter value is held by the control and by the model; both are set, so that the control
    // shows what the rows are filtered by.
    list.filter().set_value(std::string(assign_list::ALL));
    list.model().set_filter(std::string(assign_list::ALL));
    list.refill();
  }
  list.select_key(*key);
}

// ---- the centre -------------------------------------------------------------------------------------

tk::Widget ClassEditing::build_panel(const tk::Widget& parent,
                                     std::function<void(const std::map<std::string, bool>&)> on_change,
                                     std::function<void(const std::string&)> other, std::string other_icon,
                                     std::function<std::string()> other_tip, ClassPanel::Options options) {
  // The rows and the focus belong to the panel built before. Left in place, class_targets could
  // answer for a row that the new list has not focused.
  _rows.clear();
  _focus_key.reset();
  // The members are called unqualified, so that a screen's own version of a hook runs, and only
  // while the screen exists.
  const std::weak_ptr<int> alive = alive_;
  class_panel::Callbacks callbacks;
  callbacks.gate = _host.gate();
  callbacks.periods = [alive, this](int step) {
    if (!alive.expired()) step_periods(step);
  };
  callbacks.periods_to = [alive, this](int periods) {
    // Once the screen is gone the number counts as taken, so the editor has nothing to refuse or
    // keep open.
    return alive.expired() ? class_panel::PeriodsAnswer::TAKEN : set_periods(periods);
  };
  callbacks.form = [alive, this](const std::string& form, std::optional<int> periods) {
    // A vanished screen answers true, the same as a form that was accepted.
    return alive.expired() || choose_form(form, periods);
  };
  callbacks.doubles = [alive, this](int step) {
    if (!alive.expired()) step_doubles(step);
  };
  callbacks.room = [alive, this](const std::string& value) {
    if (!alive.expired()) choose_room(value);
  };
  callbacks.split = [alive, this] {
    if (!alive.expired()) open_split();
  };
  callbacks.other = [alive, other = std::move(other)](const std::string& value) {
    if (!alive.expired() && other) other(value);
  };
  auto focus = [alive, this](const std::optional<std::string>& key) {
    if (!alive.expired()) on_class_focus(key);
  };
  auto change = [alive, on_change = std::move(on_change)](const std::map<std::string, bool>& ticks) {
    if (!alive.expired() && on_change) on_change(ticks);
  };
  panel_ = tk::make<ClassPanel>(parent, std::move(change), std::move(focus), std::move(callbacks),
                                std::move(other_icon), std::move(other_tip), std::move(options));
  return panel_->widget();
}

// Tells whether the row really has the focus now. The list ignores a key it does not show, so the
// focus is read back instead of taken for granted.
bool ClassEditing::focus_class_row(const std::string& key) {
  if (!panel_) return false;
  panel_->list().select_key(key);
  return panel_->list().model().focused() == key;
}

// ---- lookups --------------------------------------------------------------------------------------

std::vector<std::string> ClassEditing::class_entities() const {
  return class_editing::class_entities(_project.data(), settings().SHEET, selected_ids());
}

std::string ClassEditing::grade_name_of(const std::string& section_id) const {
  return class_editing::grade_name_of(_project.data(), section_id);
}

std::string ClassEditing::subject_name(const std::string& subject_id) const {
  return class_editing::subject_name(_project.data(), subject_id);
}

std::string ClassEditing::_teacher_of(const std::string& teacher_id) const {
  return class_editing::teacher_of(_project.data(), teacher_id);
}

std::optional<ClassEditing::ClassRow> ClassEditing::class_row(const std::optional<std::string>& key) const {
  return class_editing::class_row(_rows, key);
}

std::optional<std::string> ClassEditing::partner_of(const std::optional<std::string>& key) const {
  return class_editing::partner_of(_rows, key);
}

// Worked out anew from the rows and the focus at each call. The answer does not have to be a list
// of classes; the commands below go on only when it is one and do nothing otherwise.
ClassEditing::Targets ClassEditing::class_targets() {
  return class_editing::class_targets(_project.data(), _rows, _focus_key, [this] { return unticked_message(); });
}

class_panel::Detail ClassEditing::class_detail(const std::string& title,
                                               const std::vector<class_plan::SchoolClass>& targets,
                                               const class_editing::DetailExtras& extras) const {
  const core::SchoolData* data = _project.data();
  // With no project or no classes the detail carries just the title and the message, and the
  // function that reads the school data is not called.
  if (!data || targets.empty()) return class_panel::Detail{.title = title, .message = extras.message};
  return class_editing::class_detail(*data, title, targets, extras);
}

core::catalog_stats::Counts ClassEditing::teacher_loads() const {
  const core::SchoolData* data = _project.data();
  return data ? core::catalog_stats::teacher_load(*data) : core::catalog_stats::Counts{};
}

// Made new for each command, because it has to start from the result that stands now: a writer
// kept over an applied change would plan on the old one. Null without a result, which the callers
// test.
std::unique_ptr<class_plan::Writer> ClassEditing::class_writer() const {
  const auto* result = _project.result();
  return result ? std::make_unique<class_plan::Writer>(*result, _project.aliases()) : nullptr;
}

// ---- the write path -------------------------------------------------------------------------------

class_plan::Leaving ClassEditing::leaving(const class_plan::Change& change) const {
  const core::SchoolData* data = _project.data();
  if (!data) return {};
  // A set of block ids, so a block with several displaced placements is counted once.
  std::set<std::string> displaced;
  for (const auto& placement : _project.displaced()) displaced.insert(placement->block_id);
  return class_plan::leaving(*data, change, displaced);
}

// The common end of the commands that change a class. Callers pass asked as true when the user has
// already settled this change, as _take does after its own question and open_split after the
// dialog. No change or no project gives false, with nothing asked or written.
bool ClassEditing::apply_class_change(const std::optional<class_plan::Change>& change, bool asked) {
  const core::SchoolData* data = _project.data();
  if (!change || !data) return false;
  class_editing::ProjectView project{*data, {}};
  for (const auto& placement : _project.displaced()) project.displaced.insert(placement->block_id);
  // The port is all that the planning side sees of the screen: it can ask, write, show a toast and
  // flash cells, and each goes through this object.
  class_editing::ApplyPort port{
      .ask = [this](const std::string& title, const std::string& text, const std::string& ok) { return ask(title, text, ok); },
      .apply = [this](std::vector<class_plan::RawEdit> edits, std::set<std::string> late) {
        return _apply(std::move(edits), std::nullopt, std::move(late));
      },
      .toast = [this](const std::string& text) { _host.toast(text, "OK"); }};
  // Without a grid the flash hook stays empty. With one, the hook holds its own copy of the
  // handle, so it does not read the member again while the change is applied.
  if (availability)
    port.flash = [grid = availability](std::vector<ag::FlashCell> cells) { grid->flash(std::move(cells)); };
  return class_editing::apply_class_change(project, _week, change, asked, port);
}

bool ClassEditing::confirm_leaving(const std::set<std::string>& removed, const std::set<std::string>& shelved) {
  const core::SchoolData* data = _project.data();
  if (!data) return false;
  return ask(t("classes.lose_title"), class_editing::leaving_text(*data, removed, shelved), t("classes.lose_ok"));
}

// Any answer but go counts as a refusal. It is also kept in declined_, from which set_periods
// learns that a change failed because the user said no.
bool ClassEditing::ask(const std::string& title, const std::string& text, const std::string& ok) {
  const bool go = widgets::message::ask(widget().toplevel(), title, text,
                                        {{"cancel", t("dialog.cancel"), "secondary"}, {"go", ok, "primary"}},
                                        "cancel") == "go";
  declined_ = !go;
  return go;
}

// Runs one operation on every target class with a single writer, so three classes stepped together
// become one change, with one question at most from here and one write. An exception from the
// operation leaves before apply_class_change is reached, so nothing is written; choose_room relies
// on that.
bool ClassEditing::each_class(const std::function<void(const class_plan::SchoolClass&, class_plan::Writer&)>& operation) {
  const Targets targets = class_targets();
  const auto* list = std::get_if<std::vector<class_plan::SchoolClass>>(&targets);
  if (!list || block_code() != catalog_inspector::Block::None) return false;
  const std::unique_ptr<class_plan::Writer> writer = class_writer();
  if (!writer) return false;
  for (const class_plan::SchoolClass& item : *list) operation(item, *writer);
  return apply_class_change(writer->change(), false);
}

void ClassEditing::not_changed(const core::UserError& error) {
  widgets::message::inform(widget().toplevel(), t("classes.not_changed_title"), t(error.message_key, error.params),
                           t("dialog.ok"));
  // The control that asked may still show the refused value; building the detail again puts the
  // stored one back.
  refresh_detail();
}

// Turns a GroupsError into a message and no change, so the callers handle a refused plan like an
// empty one. Other exceptions pass through.
std::optional<class_plan::Change> ClassEditing::planned(
    const std::function<std::optional<class_plan::Change>()>& plan) {
  try {
    return plan();
  } catch (const class_plan::GroupsError& error) {
    not_changed(error);
    return std::nullopt;
  }
}

// ---- the detail's commands --------------------------------------------------------------------------

void ClassEditing::step_periods(int step) {
  // Each class is stepped from its own number of periods, so targets with different numbers are
  // not forced to a common one.
  each_class([step](const class_plan::SchoolClass& item, class_plan::Writer& writer) {
    class_plan::set_periods(writer.result, writer.aliases, item, class_editing::stepped_periods(item, step), &writer);
  });
}

// Tells the periods editor what became of a typed number. It does the work of each_class itself,
// because it has to tell an empty change from one that was not applied.
class_panel::PeriodsAnswer ClassEditing::set_periods(std::int64_t periods) {
  using class_panel::PeriodsAnswer;
  const Targets targets = class_targets();
  const auto* list = std::get_if<std::vector<class_plan::SchoolClass>>(&targets);
  // Without classes to change or on a blocked screen there is nothing to correct in the number, so
  // the editor is told it was taken although nothing is written.
  if (!list || block_code() != catalog_inspector::Block::None) return PeriodsAnswer::TAKEN;
  const std::unique_ptr<class_plan::Writer> writer = class_writer();
  if (!writer) return PeriodsAnswer::TAKEN;
  for (const class_plan::SchoolClass& item : *list) class_plan::set_periods(writer->result, writer->aliases, item, periods, writer.get());
  const std::optional<class_plan::Change> change = writer->change();
  // No class gave an edit for this number, so the editor hears that it cannot be had, before any
  // question is asked.
  if (!change) return PeriodsAnswer::NOT_POSSIBLE;
  // The flag may still hold the answer to an earlier command's question. Cleared here, it is true
  // below only if the user said no to this change; a failure without a refusal ends as TAKEN.
  declined_ = false;
  if (!apply_class_change(change, false) && declined_) return PeriodsAnswer::DECLINED;
  return PeriodsAnswer::TAKEN;
}

// With a typed number the result tells whether the form fits it; without one it is true. False
// needs a class that was reached and no class with a shape: if one of two classes has a shape, the
// answer is true.
bool ClassEditing::choose_form(const std::string& form, std::optional<std::int64_t> periods) {
  bool reached = false, shaped = false;
  each_class([&form, &periods, &reached, &shaped](const class_plan::SchoolClass& item, class_plan::Writer& writer) {
    reached = true;
    if (!periods) {
      class_plan::set_form(writer.result, writer.aliases, item, form, std::nullopt, &writer);
      return;
    }
    // The number typed first, then the form on it: the shape the two steps would give, written at once.
    class_plan::SchoolClass typed = item;
    // Only the copy carries the typed number, to find the shape. reshape gets the class as it is
    // stored, since that is the one to be changed.
    typed.periods = *periods;
    if (const auto shape = class_plan::form_shape(typed, form)) {
      class_plan::reshape(writer.result, writer.aliases, item, shape->first, shape->second, &writer);
      shaped = true;
    }
  });
  // Done whatever came of the change, so a form that was refused or did not fit is replaced by the
  // stored one.
  refresh_detail();
  return !periods || !reached || shaped;
}

void ClassEditing::step_doubles(int step) {
  each_class([step](const class_plan::SchoolClass& item, class_plan::Writer& writer) {
    // The periods stay and only the doubles move: a class of 5 periods with 2 doubles and a step
    // of -1 is handed on as 5 and 1.
    class_plan::reshape(writer.result, writer.aliases, item, item.periods, item.doubles + step, &writer);
  });
}

void ClassEditing::choose_room(const std::string& value) {
  // The entry for the default room means no room of its own, which the plan takes as an empty
  // optional and not as a room with that name.
  const std::optional<std::string> room =
      value == class_editing::ROOM_DEFAULT ? std::nullopt : std::optional<std::string>(value);
  try {
    each_class([&room](const class_plan::SchoolClass& item, class_plan::Writer& writer) {
      class_plan::set_room(writer.result, writer.aliases, item, room, &writer);
    });
  } catch (const class_plan::GroupsError& error) {
    // Nothing was written: the Room list goes back to the workbook's room.
    not_changed(error);
    // not_changed has already built the detail again, so the refresh below is not needed on this
    // path.
    return;
  }
  refresh_detail();
}

// Brings the partner mark, the detail and the grid's highlight in line with the focused row.
// Callers use it after a focus change and also after a refused command, to put the stored values
// back.
void ClassEditing::refresh_detail() {
  if (!panel_) return;
  // A number still typed for the classes shown before (kept off, or no number) is never handed to
  // others: the detail of other classes drops it, their stored number unharmed.
  std::pair<std::vector<std::string>, std::optional<std::string>> shown{class_entities(), _focus_key};
  // When the same entities and the same row are shown again, the pair is equal and a number being
  // typed survives the refresh.
  if (shown != detail_of_ && panel_->detail().periods_editor()) panel_->detail().drop_typed();
  detail_of_ = std::move(shown);
  panel_->list().set_partner(partner_of(_focus_key));
  panel_->detail().show(build_detail());
  refresh_highlight();
}

bool ClassEditing::show_in_grades(const class_plan::SchoolClass& item) {
  // Values: the screen may be reloaded or hidden on the way.
  const std::string section = item.section_id;
  const std::string key = item.key();
  return _host.show_class(section, key);
}

// ---- splitting a class ------------------------------------------------------------------------------

void ClassEditing::open_split() {
  // Opens the split dialog for exactly one class and carries out its answer: join the groups,
  // split the class or edit its groups. Several classes, a blocked screen or a class without a
  // starting division end it before the dialog.
  const Targets targets = class_targets();
  const auto* list = std::get_if<std::vector<class_plan::SchoolClass>>(&targets);
  if (!list || list->size() != 1 || block_code() != catalog_inspector::Block::None) return;
  // Values: the screen reloads while the change is applied, and when what is typed goes in first.
  const class_plan::SchoolClass item = list->front();
  // The gate can put typed input into the project first, so the school data is fetched after it
  // and not before.
  if (!_pass_gate()) return;
  const core::SchoolData* data = _project.data();
  if (!data) return;
  const std::optional<class_plan::Groups> start = class_editing::split_start(*data, item);
  if (!start) return;
  split_class_logic::SplitModel model = class_editing::split_model(*data, item, *start);
  // The dialog is modal: the project cannot change while these run.
  model.teachers = [this, item](const std::string& subject, const std::string& other) {
    return _split_teachers(item, subject, other);
  };
  model.rooms = [this, item](int group, const class_plan::Groups& groups) { return _split_rooms(item, group, groups); };
  model.preview = [this, item](const class_plan::Groups& groups) { return _split_preview(item, groups); };
  model.swap = [this, item](const class_plan::Groups& groups) { return _swapped(item, groups); };
  const split_class::Answer answer = split_class::ask(widget().toplevel(), std::move(model));
  const auto& [action, groups] = answer;
  const std::vector<std::string> rows = item.rows();
  // The key to focus afterwards is built from the first of the class's rows; first_row stands in
  // when the list of rows is empty.
  const std::string first = rows.empty() ? item.first_row : rows.front();
  if (action && *action == split_class::JOIN) {
    if (!ask(t("split.join_title"), class_editing::join_text(*data, item, *start), t("split.join"))) return;
    // Fetched after the question, so the join is planned on the result that stands once the user
    // has answered.
    const auto* result = _project.result();
    if (!result) return;
    // After a join the class is focused by its row alone, without a group number.
    if (apply_class_change(class_plan::join(*result, _project.aliases(), item), false)) focus_class_row(first);
    return;
  }
  // Without an action the dialog was left unanswered, and without groups there is nothing to plan.
  if (!action || !groups) return;
  const auto* result = _project.result();
  if (!result) return;
  std::optional<class_plan::Change> change;
  try {
    change = *action == split_class::SPLIT ? class_plan::split(*result, _project.aliases(), item, *groups)
                                           : class_plan::edit_groups(*result, _project.aliases(), item, *groups);
  } catch (const class_plan::GroupsError& error) {
    // The preview refuses such groups first; should the plan still refuse them, say why.
    widgets::message::inform(widget().toplevel(), t("classes.not_changed_title"), t(error.message_key, error.params),
                             t("dialog.ok"));
    return;
  }
  // A split starts from a class without the new groups, so the focus goes to group 1; an edit
  // stays on the group it was opened from. The key joins row and group: row R7 with group 2 gives
  // R7/2.
  const int group = *action == split_class::SPLIT ? class_plan::GROUP_1 : item.group;
  // The user settled the change in the dialog, so it goes in as asked. The focus moves only if it
  // was applied, since the key may not exist otherwise.
  if (apply_class_change(change, true)) focus_class_row(first + "/" + std::to_string(group));
}

// The load of each teacher is counted at the call, so the options reflect the project as it stands
// when the dialog asks for them.
std::vector<pick_list::PickOption> ClassEditing::_split_teachers(const class_plan::SchoolClass& item,
                                                                 const std::string& subject_id,
                                                                 const std::string& other) const {
  const core::SchoolData* data = _project.data();
  if (!data) return {};
  return class_editing::_split_teachers(*data, item, subject_id, other, teacher_loads());
}

std::vector<pick_list::PickOption> ClassEditing::_split_rooms(const class_plan::SchoolClass& item, int group,
                                                              const class_plan::Groups& groups) const {
  const core::SchoolData* data = _project.data();
  return data ? class_editing::_split_rooms(*data, item, group, groups) : std::vector<pick_list::PickOption>{};
}

std::optional<std::string> ClassEditing::_first_room(const class_plan::SchoolClass& item,
                                                     const class_plan::Groups& groups) const {
  const core::SchoolData* data = _project.data();
  return data ? class_editing::_first_room(*data, item, groups) : std::nullopt;
}

// Reads the project's result instead of the school data and adds the blocks already displaced.
// Without a result both texts are empty.
std::pair<std::string, std::string> ClassEditing::_split_preview(const class_plan::SchoolClass& item,
                                                                 const class_plan::Groups& groups) const {
  const auto* result = _project.result();
  if (!result) return {};
  class_editing::SplitSource source{*result, _project.aliases()};
  for (const auto& placement : _project.displaced()) source.displaced.insert(placement->block_id);
  return class_editing::_split_preview(source, item, groups);
}

class_plan::Groups ClassEditing::_swapped(const class_plan::SchoolClass& item, const class_plan::Groups& groups) const {
  const core::SchoolData* data = _project.data();
  // Without a project the groups come back as they were given, so the dialog keeps what it shows.
  return data ? class_editing::_swapped(*data, item, groups) : groups;
}

std::string ClassEditing::row_tip(const class_plan::SchoolClass& item) const {
  const core::SchoolData* data = _project.data();
  return data ? class_editing::row_tip(*data, item) : std::string();
}

// ---- handing classes between teachers by grade ------------------------------------------------------

core::Ref<core::Teacher> ClassEditing::_teacher(const std::string& teacher_id) const {
  const core::SchoolData* data = _project.data();
  return data ? class_editing::_teacher(*data, teacher_id) : nullptr;
}

class_editing::SectionOrder ClassEditing::_section_order(const core::SchoolData& data) {
  return class_editing::_section_order(data);
}

std::vector<class_plan::GradeChoice> ClassEditing::_grade_choices(const std::string& teacher_id,
                                                                  const std::string& subject_id) const {
  const core::SchoolData* data = _project.data();
  return data ? class_editing::_grade_choices(*data, teacher_id, subject_id) : std::vector<class_plan::GradeChoice>{};
}

std::string ClassEditing::grade_label(const std::string& section_id) const { return grade_name_of(section_id); }

std::string ClassEditing::_grade_label(const class_plan::GradeChoice& choice) const {
  const core::SchoolData* data = _project.data();
  // Without a project to name the grade, the section id serves as the label.
  return data ? class_editing::_grade_label(*data, choice) : choice.section_id;
}

std::vector<pick_list::PickOption> ClassEditing::_grade_options(const std::string& teacher_id,
                                                                const std::string& subject_id,
                                                                const std::optional<std::string>& current) const {
  const core::SchoolData* data = _project.data();
  if (!data) return {};
  return class_editing::_grade_options(*data, teacher_id, subject_id, current);
}

// Offers the grades in which the detail's teacher could take the focused row's subject, in a menu
// under the button. It needs both a teacher and a focused row.
void ClassEditing::_another_grade_menu() {
  const std::optional<std::string> teacher = detail_teacher();
  const std::optional<ClassRow> item = class_row(_focus_key);
  if (!teacher || teacher->empty() || !item) return;
  // One menu for the screen's life, emptied (its callbacks released) and refilled at each opening.
  if (grade_menu_.is_null() || !grade_menu_.exists())
    grade_menu_ = tk::Menu::create(widget(), {{"-tearoff", 0},
                                              {"-bg", theme::TOKENS.surface_alt},
                                              {"-fg", theme::TOKENS.text},
                                              {"-activebackground", theme::TOKENS.hover()},
                                              {"-activeforeground", theme::TOKENS.text},
                                              {"-bd", 0},
                                              {"-font", theme::font("body").name()}});
  grade_menu_.delete_all();
  const std::weak_ptr<int> alive = alive_;
  // Each command holds its own copy of the section id, because the choices are gone by the time
  // the user picks one.
  for (const class_plan::GradeChoice& choice : _grade_choices(*teacher, item->subject_id))
    grade_menu_.add_command(_grade_label(choice), [alive, this, section = choice.section_id] {
      if (!alive.expired()) give_in(section);
    });
  // With no grade to offer, no empty menu is opened.
  if (grade_menu_.entry_count() == 0) return;
  // The menu is placed by the button's position on the screen, which can only be read while the
  // button exists.
  if (another_grade.is_null() || !another_grade.exists()) return;
  // A school of many sections lists more than a screen's height: the menu goes on in columns.
  widgets::popup_menu(grade_menu_, another_grade.rootx(), another_grade.rooty() + another_grade.height());
}

// Gives the detail's teacher the focused subject in one more grade. A blocked screen, no teacher
// or no focused row gives false; a plan refused with a GroupsError is told by planned and reaches
// _take as no change.
bool ClassEditing::give_in(const std::string& grade) {
  const std::optional<std::string> teacher = detail_teacher();
  const std::optional<ClassRow> item = class_row(_focus_key);
  if (!teacher || teacher->empty() || !item || !blocked_reason().empty()) return false;
  const auto* result = _project.result();
  if (!result) return false;
  std::optional<class_plan::SchoolClass> like;
  // The teacher's first class in this row is handed to the plan as a model for the new one; a
  // teacher with no class there passes null.
  if (const auto* classes = item->plan_classes.find(*teacher); classes && !classes->empty()) like = classes->front();
  // Copies: the row and the teacher belong to state a reload replaces.
  const std::string teacher_id = *teacher;
  const std::string subject_id = item->subject_id;
  return _take(teacher_id, subject_id, grade, planned([&] {
                 return class_plan::give(*result, _project.aliases(), teacher_id, subject_id, grade,
                                         like ? &*like : nullptr);
               }));
}

// Asks if the change calls for a question, applies it and focuses the class that the teacher has
// gained. True means the change was applied, even when that class is not found afterwards.
bool ClassEditing::_take(const std::string& teacher_id, const std::string& subject_id, const std::string& grade,
                         const std::optional<class_plan::Change>& change) {
  const core::SchoolData* data = _project.data();
  if (!change || !data) return false;
  const class_plan::Leaving gone = leaving(*change);
  if (const auto question = class_editing::take_question(*data, *change, teacher_id, grade, gone))
    if (!ask(question->title, question->text, question->ok)) {
      // The refused choice may still stand in the detail; this puts the stored state back.
      refresh_detail();
      return false;
    }
  // Copies: the arguments may refer to state the reload replaces.
  const std::string teacher = teacher_id, subject = subject_id, section = grade;
  if (!apply_class_change(change, true)) return false;
  // The data is fetched again, since the pointer from before the change may no longer be the
  // project's.
  const core::SchoolData* after = _project.data();
  if (!after) return true;
  // The new class is looked for by subject and section, as its key is not known before the change
  // is applied; the first match is focused.
  for (const class_plan::SchoolClass& item : class_plan::of_teacher(*after, teacher))
    if (item.subject_id == subject && item.section_id == section) {
      if (panel_) panel_->list().select_key(item.key());
      break;
    }
  return true;
}

// ---- centre ticks and classes left without teacher ----------------------------------------------------

std::vector<class_editing::Affected> ClassEditing::_classes(const std::vector<std::string>& ids,
                                                            const std::set<std::string>& subject_ids) const {
  const core::SchoolData* data = _project.data();
  return data ? class_editing::_classes(*data, ids, subject_ids) : std::vector<class_editing::Affected>{};
}

// Puts its question directly and not through ask, so declined_ keeps its value. Anything but the
// remove answer, or a missing project, counts as no, and apply_center then writes nothing.
bool ClassEditing::_confirm_without_teacher(const std::vector<std::string>& ids, const std::set<std::string>& removed,
                                            const std::vector<class_editing::Affected>& classes) {
  const core::SchoolData* data = _project.data();
  if (!data) return false;
  // The ids of the blocks that have a placement, so that without_text can tell placed lessons from
  // the others; several placements of a block count once.
  std::set<std::string> placed;
  for (const auto& placement : _project.placements()) placed.insert(placement->block_id);
  const std::string text = class_editing::without_text(*data, ids, removed, classes, placed).text();
  return widgets::message::ask(widget().toplevel(), t("catalog.teachers.without_title"), text,
                               {{"cancel", t("dialog.cancel"), "secondary"},
                                {"remove", t("catalog.teachers.without_ok"), "primary"}},
                               "cancel") == "remove";
}

std::string ClassEditing::_other_group(const class_plan::SchoolClass& item) const {
  const core::SchoolData* data = _project.data();
  return data ? class_editing::_other_group(*data, item) : std::string();
}

// Hands one class to another teacher. Choosing the teacher it already has does nothing and asks
// nothing.
bool ClassEditing::_give_teacher(const class_plan::SchoolClass& item, const std::string& teacher_id) {
  if (teacher_id == item.teacher_id) return false;
  const core::SchoolData* data = _project.data();
  if (!data) return false;
  // Asked before the change is planned, so a no leaves nothing to undo; the refresh then takes the
  // picked teacher out of the detail again.
  if (const auto question = class_editing::capability_question(*data, item, teacher_id))
    if (!ask(question->title, question->text, question->ok)) {
      refresh_detail();
      return false;
    }
  // Fetched only now, because the question above may have been open for a while.
  const auto* result = _project.result();
  if (!result) return false;
  const std::optional<class_plan::Change> change =
      planned([&] { return class_plan::set_teacher(*result, _project.aliases(), item, teacher_id); });
  const bool applied = apply_class_change(change, false);
  // Runs whether or not the change was applied, so the detail shows the teacher that is stored and
  // not the one that was picked.
  refresh_detail();
  return applied;
}

}  // namespace ui::views
