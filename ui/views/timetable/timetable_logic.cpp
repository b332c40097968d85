/*
 * Decides what the timetable screen shows and does, and carries it out through a Surface for the
 * widgets, a Delegate for the rest of the program and the Project for the data. Project changes
 * enter at on_project, which drops outdated models, then redraws through reload, marks the grid
 * stale for on_show, or takes the short path of after_edit. Models are kept per view in built_,
 * and build_ahead fills them one step per turn. Edits are sent to the project, and their log
 * lines, shelf and grid follow from the change it reports. Selection runs through select_block, so
 * grid and inspector stay in step.
 */
#include "ui/views/timetable/timetable_logic.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include "core/base/numbers.hpp"
#include "core/base/scoped_flag.hpp"
#include "core/catalog/class_plan.hpp"
#include "core/i18n/i18n.hpp"
#include "core/school/short_names.hpp"
#include "core/solver/timetable_view.hpp"
#include "ui/look/palette.hpp"
#include "ui/matrix/interaction_logic.hpp"
#include "ui/views/host/timetable_state_logic.hpp"

namespace ui::views::timetable_logic {

namespace vm = ui::matrix::view_logic;
namespace pj = core::project;

namespace {

bool has(const pj::Changes& changes, std::string_view kind) { return changes.count(kind) > 0; }

// Guards the entry points that take a view by name: visible_keys throws for a name outside
// vm::VIEWS, so such a name must not reach view_.
bool is_view(std::string_view view) {
  for (auto v : vm::VIEWS)
    if (v == view) return true;
  return false;
}

// Takes the part after the last point, undoing the "day." prefix that log parameters carry:
// "day.mon" gives "mon", and a key without a point comes back whole.
std::string day_after_point(const std::string& day_key) {
  const auto dot = day_key.rfind('.');
  return dot == std::string::npos ? day_key : day_key.substr(dot + 1);
}

// A model without rows, for a view that shows no grid.
std::shared_ptr<const GridModel> empty_model(const std::string& view) {
  auto model = std::make_shared<GridModel>();
  model->view = view;
  return model;
}

// Null both for a missing name and for a value that is not text, so callers need one test. The
// pointer leads into the params and must not outlive them.
const std::string* text_param(const core::Params& params, std::string_view name) {
  const core::ParamValue* value = params.find(name);
  return value && value->is_text() ? &value->as_text() : nullptr;
}

}  // namespace

// A view that is neither the teachers' nor the classrooms' gets the grade title, an unknown name
// included.
std::string_view title_key(std::string_view view) {
  if (view == vm::BY_TEACHER) return "matrix.col_teacher";
  if (view == vm::BY_CLASSROOM) return "matrix.col_room";
  return "matrix.col_grade";
}

core::problem::ResourceKind interaction_scope(std::string_view view) {
  return ui::matrix::interaction_logic::scope(view);
}

// Pinning and the edits that move a block have separate states: a pinned block can still be
// unpinned but neither moved nor unassigned. With editable and pinned both true, "unpin" is normal
// while "move_to" and "unassign" are disabled. The rows that only show or open something stay
// normal even when nothing can be edited. The rows holding just true are separators, which
// open_menu leaves out of its answer.
std::vector<MenuRow> menu_rows(bool editable, bool pinned) {
  const std::string on = editable ? "normal" : "disabled";
  const std::string movable = editable && !pinned ? "normal" : "disabled";
  return {
      {false, pinned ? "unpin" : "pin", on, MenuCommand::TOGGLE_PIN, "L"},
      {false, "move_to", movable, MenuCommand::MOVE, ""},
      {false, "unassign", movable, MenuCommand::UNASSIGN, core::i18n::t("matrix.menu.key_delete")},
      {true},
      {false, "show_teacher", "normal", MenuCommand::SHOW_TEACHER, ""},
      {false, "show_room", "normal", MenuCommand::SHOW_ROOM, ""},
      {true},
      {false, "edit_lesson", "normal", MenuCommand::EDIT_LESSON, ""},
  };
}

// model_ is built from view_, so view_ has to be declared before it in the class. Starting with an
// empty model rather than null lets selected_badge read model_ before the first reload.
TimetablePresenter::TimetablePresenter(pj::Project& project, Delegate& host, Surface& surface)
    : project_(project), host_(host), surface_(surface), model_(empty_model(view_)) {
  reset_visible();
  remember_periods();
}

// Adds and overwrites but removes nothing, so a period deleted by a data change keeps its last
// label for the log lines that still name it. on_project empties the map when the file changes.
// Breaks are left out.
void TimetablePresenter::remember_periods() {
  if (const core::SchoolData* data = project_.data())
    for (const auto& p : data->periods)
      if (!p->is_break) period_labels_[p->id] = p->label.empty() ? p->id : p->label;
}

// Gives each view an entry without a value, which means all rows. visible_keys relies on the entry
// being there and throws when it finds none.
void TimetablePresenter::reset_visible() {
  visible_.clear();
  for (auto v : vm::VIEWS) visible_.emplace_back(std::string(v), std::nullopt);
}

// An empty name stands for the current view throughout the methods that take an optional view.
std::string TimetablePresenter::view_or_current(std::string_view view) const {
  return view.empty() ? view_ : std::string(view);
}

void TimetablePresenter::write(LogLine line) { surface_.log(line); }

// ---- views and rebuilds ----------------------------------------------------------------------

void TimetablePresenter::set_view(std::string_view view) {
  // Leaves early for the view already shown, so that setting it again neither cancels a drag nor
  // reloads.
  if (!is_view(view) || view == view_) return;
  surface_.set_switch(view);
  on_view_selected(view);
}

// Goes on even when the view is unchanged, because show_cell may have just lifted a filter and
// needs the reload. The shelf is left as it is, since its items come from the school and the state
// and not from the view.
void TimetablePresenter::on_view_selected(std::string_view view) {
  if (is_view(view)) view_ = std::string(view);
  surface_.cancel_interaction();
  reload(false);
}

GridModel TimetablePresenter::build_model() const { return build_model(view_); }

// Needs an open project, as the school is dereferenced unchecked. Gaps are worked out for the
// teacher view alone and stay empty while there is no state.
GridModel TimetablePresenter::build_model(const std::string& view) const {
  const core::SchoolData& data = *project_.data();
  std::vector<core::timetable_view::TeacherGap> gaps;
  if (view == vm::BY_TEACHER && project_.state()) gaps = core::timetable_view::teacher_gaps(*project_.state());
  return vm::build_model(data, project_.placements(), view, visible_keys(view), gaps);
}

// A model counts as current only if the view, the chosen rows, the school, the state and the
// placements all match. School and state are compared by address, which cannot tell an object
// changed in place, so on_project also clears built_. The result points into built_ and is to be
// used before that list changes.
const TimetablePresenter::BuiltModel* TimetablePresenter::find_built(const std::string& view,
                                                                     const std::vector<core::Ref<core::Placement>>& placements) const {
  const Visible& visible = visible_keys(view);
  for (const auto& b : built_)
    if (b.model->view == view && b.visible == visible && b.data == project_.data() && b.state == project_.state() &&
        b.placements == placements)
      return &b;
  return nullptr;
}

// The reference lasts only as long as something holds the model, and the next rebuild of the same
// view drops it from built_. Code that keeps a model takes shared_view_model instead.
const GridModel& TimetablePresenter::view_model(std::string_view view) { return *shared_view_model(view); }

std::shared_ptr<const GridModel> TimetablePresenter::shared_view_model(std::string_view view) {
  const std::string target = view_or_current(view);
  auto placements = project_.placements();
  if (const BuiltModel* b = find_built(target, placements)) return b->model;
  // The outdated model of this view goes before the new one is added, so built_ holds at most one
  // per view. If model_ still shares the old one, it lives on until model_ is replaced.
  std::erase_if(built_, [&target](const BuiltModel& b) { return b.model->view == target; });
  return built_
      .emplace_back(BuiltModel{visible_keys(target), project_.data(), project_.state(), std::move(placements),
                               std::make_shared<const GridModel>(build_model(target))})
      .model;
}

// Does one piece of work per turn and queues itself again, so the event loop is never held for all
// views at once. Missing models come first, one each turn, then the pictures. True means a further
// turn was queued, false that nothing is left to do for now. The opening test is repeated each
// turn because the school may have been closed since the turn was queued.
bool TimetablePresenter::build_ahead() {
  if (area_ != Area::GRID || !project_.is_open() || !project_.state()) return false;
  const auto placements = project_.placements();
  for (auto v : vm::VIEWS) {
    const std::string view(v);
    if (find_built(view, placements)) continue;
    view_model(view);
    surface_.later([this] { build_ahead(); });
    return true;
  }
  // Every view has its model: then their chips' pictures and texts, the current view's first.
  const bool in_front = host_.current_tab() == std::optional<std::string>(std::string(MATRIX_TAB));
  // The current view leads the order, so it is prepared before the test below can end the work for
  // the others.
  std::vector<std::string> order{view_};
  for (auto v : vm::VIEWS)
    if (v != view_) order.emplace_back(v);
  for (const auto& view : order) {
    BuiltModel* built = find_built(view, placements);
    if (!built || built->prepared) continue;
    // Pictures of the other views wait until the timetable tab is in front, unless a new solution
    // arrived behind another tab and set ahead_behind_. Nothing is queued here; on_show starts the
    // work again.
    if (view != view_ && !in_front && !ahead_behind_) return false;
    // A false answer means the view is not finished, so the same view is taken up again on the
    // next turn. The flag is stored with the model, and a rebuilt model therefore has to be
    // prepared anew.
    built->prepared = surface_.prepare(built->model);
    if (built->prepared) continue;
    surface_.later([this] { build_ahead(); });
    return true;
  }
  return false;
}

// The conditions under which reload reaches its grid part, and the two must stay alike: on_project
// puts off the drawing of a hidden school only if this is true, and otherwise lets reload show the
// empty message at once.
bool TimetablePresenter::grid_to_draw() const {
  if (!project_.is_open() || !project_.state()) return false;
  const core::SchoolData& data = *project_.data();
  return !data.lessons.empty() && !data.ordered_periods().empty();
}

// Dereferences school and state, so callers make sure of both first, as reload and on_show do.
void TimetablePresenter::refill_shelf() {
  shelf_stale_ = false;
  namespace sl = ui::matrix::shelf_logic;
  // A school whose lessons make no block at all has nothing to place, rather than every block placed.
  surface_.set_shelf_items(sl::shelf_items(*project_.data(), core::timetable_view::shelf(*project_.state())),
                           project_.total_blocks() == 0 ? sl::Held::NOTHING : sl::Held::UNPLACED);
}

// Clears stale_ first, so a reload still queued by on_project finds nothing to do. The filter text
// is set before the early returns, because the toolbar shows it over an empty area too. With shelf
// false, a shelf waiting to be refilled goes on waiting unless an edit or a later showing fills
// it.
void TimetablePresenter::reload(bool shelf) {
  stale_ = false;
  if (shelf) shelf_stale_ = false;
  const auto [key, count] = filter_text();
  surface_.set_filter_text(key, count);
  if (!project_.is_open() || !project_.state()) {
    model_ = empty_model(view_);
    area_ = Area::EMPTY;
    // An open project without a state and no project at all are told apart here: the first gets
    // the message about errors and an unknown shelf, the second the message about a missing file
    // and a shelf with nothing to hold.
    empty_key_ = project_.is_open() ? "matrix.empty_errors" : "matrix.empty_no_file";
    surface_.show_empty(empty_key_);
    surface_.set_shelf_items({}, project_.is_open() ? ui::matrix::shelf_logic::Held::UNKNOWN
                                                    : ui::matrix::shelf_logic::Held::NOTHING);
    return;
  }
  const core::SchoolData& data = *project_.data();
  // Lessons and periods are both needed for a grid; with either missing the school is treated as
  // new.
  if (data.lessons.empty() || data.ordered_periods().empty()) {
    model_ = empty_model(view_);
    area_ = Area::EMPTY;
    empty_key_ = "matrix.empty_new";
    surface_.show_empty(empty_key_);
    surface_.set_shelf_items({}, ui::matrix::shelf_logic::Held::NOTHING);
    return;
  }
  // area_ says what shows now. has_grid_, set a few lines below, says that a grid has been made,
  // and the empty paths above do not clear it.
  model_ = shared_view_model();
  area_ = Area::GRID;
  empty_key_.clear();
  // A last_height_ of 0 means that no usable height has come in yet, so the grid is shown without
  // one and fitted by a later fit_height.
  surface_.show_grid(*model_, last_height_ != 0 ? std::optional<int>(grid_height(last_height_)) : std::nullopt);
  has_grid_ = true;
  // A shelf another tab hides is filled when the timetable shows next: the run or the edit that
  // usually comes first changes it again.
  if (shelf && host_.current_tab() != std::optional<std::string>(std::string(MATRIX_TAB)))
    shelf_stale_ = true;
  else if (shelf)
    refill_shelf();
  // Has to come after has_grid_ is set, since fit_grid does nothing without it.
  if (last_height_ != 0) fit_grid(last_height_);
  surface_.redraw_selection();
  // The other views' models are built on later turns, so that a switch finds its model ready.
  surface_.later([this] { build_ahead(); });
}

bool TimetablePresenter::show_cell(std::string_view view, const std::string& key, const std::string& day,
                                   const std::string& period_id) {
  // Without a grid there is nothing to highlight. An unknown view is refused before the filters
  // and the switch are touched.
  if (!has_grid_ || !project_.is_open() || !is_view(view)) return false;
  // A filter that hides the wanted row is lifted completely rather than widened by one row. With
  // rows a and b chosen, asking for c shows all rows, while asking for a keeps the choice.
  for (auto& [name, entry] : visible_)
    if (name == view && entry && !entry->count(key)) entry.reset();
  // The switch is told only of a real change, but on_view_selected runs in either case: its reload
  // brings back the row a lifted filter had hidden, and highlight then finds the cell.
  if (view != view_) surface_.set_switch(view);
  on_view_selected(view);
  return surface_.highlight(key, day, period_id);
}

// ---- project changes -------------------------------------------------------------------------

void TimetablePresenter::on_project(const pj::Changes& changes) {
  // Handles the narrowest case first and returns. After it, a file, data or solution change
  // redraws the grid or marks it stale, and a change of placements without any of these takes the
  // lighter path of after_edit.
  if (pj::only_audit_kept(changes)) {
    // The audit before a run changed nothing: every grid stands as built and drawn, while the
    // selection and the log take the run's start as they take a new timetable.
    surface_.cancel_interaction();
    select_block(std::nullopt);
    summarize(false);
    refresh_run_button();
    return;
  }
  // Only the unsaved flag, the meta, the activity log, a save (under another name too: the school
  // and timetable in force stay the very same) or a run starting or ending leave every grid as it was.
  const bool same_school_saved = pj::saved_as_same_school(changes);
  // The kinds listed leave the models valid; anything else, placements included, clears them. A
  // new kind of change therefore costs a rebuild until it is added here, and never leaves an
  // outdated grid.
  for (const auto& change : changes)
    if (change != pj::DIRTY && change != pj::META && change != pj::ACTIVITY && change != pj::SAVED &&
        change != pj::SOLVER && !(change == pj::FILE && same_school_saved)) {
      built_.clear();
      break;
    }
  // Labels of the former file are dropped before the new ones are read, or a period id used in
  // both could bring up the wrong name. A data change keeps them, so deleted periods can still be
  // named.
  if (has(changes, pj::FILE)) period_labels_.clear();
  if (has(changes, pj::FILE) || has(changes, pj::DATA)) remember_periods();
  bool filtered = false;
  if (has(changes, pj::FILE)) {
    // Must be read before reset_visible wipes the choices. It decides further down whether a file
    // saved under another name needs its grid drawn again with all rows.
    for (const auto& entry : visible_) filtered = filtered || entry.second.has_value();
    reset_visible();
    surface_.clear_log();
    // The lists belong to lines of the log just cleared, so no click can ask for them any more.
    displaced_.clear();
    // The grid and the inspector let the selection go below, once the grid is what it will be.
    selected_.reset();
    run_reported_ = false;
    if (project_.is_open()) {
      // A file the work went on in by other means than an opening is told as the activity tells it:
      // created, saved under another name, restored, recovered.
      static constexpr std::array<std::string_view, 5> TOLD{"activity.file_created", "activity.file_saved_as",
                                                            "activity.copy_saved", "activity.backup_restored",
                                                            "activity.work_recovered"};
      // Only the latest activity counts. If it is one of the kinds above and names a file, it is
      // repeated in the log; otherwise the demo's name is used, then the path. A project with none
      // of the three gets no line.
      const auto& done = project_.activity();
      const core::ParamValue* file = done.empty() ? nullptr : done.back().params.find("file");
      if (file && std::find(TOLD.begin(), TOLD.end(), done.back().key) != TOLD.end())
        write({done.back().key, "OK", {{"file", *file}}});
      else if (project_.demo())
        write({"log.demo_loaded", "OK", {{"name_key", "demos." + *project_.demo() + ".name"}}});
      else if (const auto path = project_.path())
        write({"activity.file_loaded", "OK", {{"file", path->filename().string()}}});
    }
  }
  // In all three cases the conflicts are taken down again at the end, as the baseline from which
  // after_edit tells new ones.
  if (has(changes, pj::FILE) || has(changes, pj::DATA) || has(changes, pj::SOLUTION)) {
    surface_.cancel_interaction();
    const bool data_edit = has(changes, pj::DATA) && !has(changes, pj::FILE);
    // Saved under another name with the school unchanged: the grid already shows it, unless a
    // choice of rows was just put back to all of them.
    const bool same_school = same_school_saved && !filtered;
    // A new timetable or an edit while another tab shows is drawn when the grid is shown next.
    const bool hidden = host_.current_tab() != std::optional<std::string>(std::string(MATRIX_TAB));
    // Withdraws the leave to prepare hidden views, which was given for the former school's
    // solution. Saving the same school under another name keeps it.
    if (has(changes, pj::FILE) && !same_school_saved) ahead_behind_ = false;
    if (hidden && !has(changes, pj::FILE)) {
      stale_ = true;
      // A new timetable is likely to be looked at next: its grids are built ahead meanwhile.
      if (has(changes, pj::SOLUTION) && !has(changes, pj::DATA)) {
        // Lets build_ahead prepare the other views although the timetable tab is not in front.
        ahead_behind_ = true;
        surface_.later([this] { build_ahead(); });
      }
    } else if (hidden && grid_to_draw()) {
      // A school opened while another tab shows is drawn on a turn of its own after the opening,
      // or at the timetable's showing if that comes first: the tab in front is drawn first.
      stale_ = true;
      // The flag is tested when the turn comes, because a showing of the timetable in between has
      // already reloaded and cleared it.
      surface_.later([this] {
        if (stale_) reload();
      });
    } else if (!same_school) {
      // Reached with the tab in front, or behind another tab when there is no grid to draw. An
      // empty message costs little and is shown at once.
      reload();
    }
    // The selection is cleared through select_block, so the grid's outline and the inspector go
    // with it and no command sees a block the display no longer marks.
    select_block(std::nullopt);
    summarize(data_edit);
    if (has(changes, pj::DATA) && project_.is_open()) log_displaced();
    conflicts_ = conflict_days();
  } else if (has(changes, pj::PLACEMENTS)) {
    after_edit();
  }
  // A drag started before the run must not end in a drop while the solver is working.
  if (has(changes, pj::SOLVER) && project_.solving()) surface_.cancel_interaction();
  refresh_run_button();
}

// Writes the summary unless a data edit left the counts as they were. If placed, total and
// displaced were 40, 42 and 0 before and after the edit, nothing is logged; at 39, 42 and 1 the
// summary is written. The counts are stored either way, so the next edit compares with the latest
// ones. A new file or solution is logged even with equal counts.
void TimetablePresenter::summarize(bool data_edit) {
  std::vector<std::int64_t> triple;
  if (project_.is_open())
    triple = {project_.placed_blocks(), project_.total_blocks(), static_cast<std::int64_t>(project_.displaced().size())};
  if (!(data_edit && triple == summary_)) log_summary();
  summary_ = triple;
}

void TimetablePresenter::on_show() {
  // A stale grid gets the full reload; the shelf is refilled by itself only if the grid is up to
  // date. The tests on project and state are what refill_shelf needs, since the school may have
  // been closed since the flag was set.
  if (stale_)
    reload();
  else if (shelf_stale_ && project_.is_open() && project_.state())
    refill_shelf();
  // What a school opened behind another tab left for the timetable's showing.
  surface_.later([this] { build_ahead(); });
}

// A conflict is known by its kind, its teacher or section id and its day, without the number of
// gaps. A teacher going from 3 to 4 gaps on one day is therefore no new conflict for after_edit.
ConflictDays TimetablePresenter::conflict_days() const {
  ConflictDays out;
  if (!project_.state()) return out;
  for (const auto& c : project_.state()->conflicts()) out.emplace(c.kind, c.teacher_id, c.day);
  return out;
}

// For changes of placements alone. The model is applied to the grid that already stands instead of
// showing a new one, so the view and its rows stay. A state must exist, as the shelf and the
// conflicts read it unchecked.
void TimetablePresenter::after_edit() {
  model_ = shared_view_model();
  if (has_grid_) surface_.apply_model(*model_);
  refill_shelf();
  if (project_.last_edit()) log_action(*project_.last_edit(), project_.last_edit_undone());
  ConflictDays now = conflict_days();
  // Compared with the conflicts from before the edit, which is why conflicts_ is replaced only
  // after this loop. Conflicts that were already there are not logged again.
  for (const auto& c : project_.state()->conflicts())
    if (!conflicts_.count({c.kind, c.teacher_id, c.day})) write(conflict_line(c));
  conflicts_ = std::move(now);
  // An edit may take the selected block off the timetable; without a position the selection is
  // dropped. Otherwise the inspector still has to show the new place.
  if (selected_ && !project_.snapshot(*selected_))
    select_block(std::nullopt);
  else
    surface_.refresh_inspector();
  refresh_history();
}

// ---- log lines -------------------------------------------------------------------------------

std::string TimetablePresenter::teacher_name(const std::string& teacher_id) const {
  // Falls back to the id if no school is open or the entry is gone, so a log line always has
  // something to print. The lookups of subjects, sections and periods below do the same.
  if (const core::SchoolData* data = project_.data())
    for (const auto& t : data->teachers)
      if (t->id == teacher_id) return t->name;
  return teacher_id;
}

std::string TimetablePresenter::subject_name(const std::string& subject_id) const {
  if (const core::SchoolData* data = project_.data())
    for (const auto& s : data->subjects)
      if (s->id == subject_id) return s->name;
  return subject_id;
}

std::string TimetablePresenter::grade_name(const std::string& section_id) const {
  if (const core::SchoolData* data = project_.data())
    for (const auto& s : data->sections)
      if (s->id == section_id) return core::short_names::label(*s);
  return section_id;
}

// Looks in the present school first, then among the remembered labels, and gives the id last. A
// deleted period that was labelled "7th" is still called "7th" in the lines about the lessons it
// displaced.
std::string TimetablePresenter::period_label(const std::string& period_id) const {
  if (const core::SchoolData* data = project_.data())
    for (const auto& p : data->periods)
      if (p->id == period_id) return p->label.empty() ? p->id : p->label;
  const auto known = period_labels_.find(period_id);
  return known != period_labels_.end() ? known->second : period_id;
}

std::string TimetablePresenter::block_label(const std::string& block_id) const {
  if (const core::SchoolData* data = project_.data()) return ui::matrix::interaction_logic::block_label(*data, block_id);
  return block_id;
}

// Section conflicts lead to the grade view and look up the period of the gap now. Teacher
// conflicts leave the period empty, and follow_log finds it at the click, from the timetable as it
// then stands.
Target TimetablePresenter::gap_target(const std::string& key, const std::string& day, std::string_view log_key) const {
  if (log_key == "solver.log.section_conflict") {
    std::string period;
    if (project_.state()) period = core::timetable_view::section_gap_period(*project_.state(), key, day);
    return {std::string(vm::BY_GRADE), key, day, period};
  }
  return {std::string(vm::BY_TEACHER), key, day, ""};
}

// The field teacher_id holds a section's id when the kind is GAPS_SECTION, hence the two ways of
// naming it at the end. The key is set first because gap_target chooses the view by it.
LogLine TimetablePresenter::conflict_line(const core::constraints::GapConflict& conflict) const {
  LogLine line{"solver.log." + conflict.kind, "CONFLICT"};
  line.target = gap_target(conflict.teacher_id, conflict.day, line.key);
  line.params.set("day_key", "day." + conflict.day);
  line.params.set("count", conflict.gaps);
  line.params.set("gaps", conflict.gaps);
  line.params.set("maximum", conflict.maximum);
  if (conflict.kind == core::constraints::GAPS_SECTION)
    line.params.set("section", grade_name(conflict.teacher_id));
  else
    line.params.set("teacher", teacher_name(conflict.teacher_id));
  return line;
}

void TimetablePresenter::on_solver_log(const core::solver::SolverEvent& event) {
  // The solver's own lines have told the result, so the next log_summary leaves the conflicts out.
  if (event.key == "solver.log.finished") run_reported_ = true;
  LogLine line{event.key, event.level};
  bool conflict = false;
  for (auto k : CONFLICT_KEYS) conflict = conflict || k == event.key;
  if (conflict) {
    // The target takes ids straight from the event, because line.params will hold names, which
    // show_cell could not find. A missing or empty teacher gives way to the section.
    std::string entity;
    const std::string* teacher = text_param(event.params, "teacher");
    if (teacher && !teacher->empty())
      entity = *teacher;
    else if (const std::string* section = text_param(event.params, "section"))
      entity = *section;
    const std::string* day_key = text_param(event.params, "day_key");
    line.target = gap_target(entity, day_key ? day_after_point(*day_key) : std::string(), event.key);
  }
  // Ids given as text are turned into names; values of other types pass unchanged. The block's id
  // is copied here like the rest and replaced by a readable name after the loop.
  for (const auto& [name, value] : event.params) {
    if (name == "teacher" && value.is_text())
      line.params.set(name, teacher_name(value.as_text()));
    else if (name == "section" && value.is_text())
      line.params.set(name, grade_name(value.as_text()));
    else if (name == "subject" && value.is_text())
      line.params.set(name, subject_name(value.as_text()));
    else if (name == "period" && value.is_text())
      line.params.set(name, period_label(value.as_text()));
    else
      line.params.set(name, value);
  }
  // A block is named as the grid names it, by its section and subject, never by its id.
  if (const std::string* block = text_param(event.params, "block")) {
    const std::string* section = text_param(event.params, "section");
    const std::string* subject = text_param(event.params, "subject");
    if (section && subject && !section->empty() && !subject->empty())
      line.params.set("block", core::i18n::t("manual.block", {{"section", grade_name(*section)},
                                                              {"subject", subject_name(*subject)}}));
    else
      line.params.set("block", block_label(*block));
  }
  write(std::move(line));
}

void TimetablePresenter::on_solver_progress(const std::optional<SolverProgress>& progress) {
  // No progress clears the bar and also forgets the report of a run, so it cannot silence the
  // conflicts of a later, unrelated summary.
  if (!progress) {
    run_reported_ = false;
    surface_.set_progress(0.0, "");
  } else {
    surface_.set_progress(progress->fraction, progress_text(*progress, host_.stopping()));
  }
  refresh_run_button();
}

// Gives one line for a lesson that no longer exists, otherwise two: which block lost its place,
// and why. The first carries a target that leads to the place it had.
std::vector<LogLine> TimetablePresenter::displaced_lines(const core::Placement& placement,
                                                         const std::optional<core::constraints::Violation>& violation) const {
  const core::SchoolData* data = project_.data();
  const std::string& block_id = placement.block_id;
  // A block id is the lesson's id, a '#' and a suffix: "L12#2" gives "L12". An id without '#'
  // stays whole, because substr with npos takes everything.
  const std::string lesson_id = block_id.substr(0, block_id.rfind('#'));
  const auto lesson = data ? core::class_plan::lesson_of(*data, lesson_id) : nullptr;
  const core::Params where{{"day_key", "day." + placement.day}, {"period", period_label(placement.period_id)}};
  // A class deleted leaves nothing to name but the place its lesson had.
  if (!lesson) return {{"log.displaced_deleted", "CONFLICT", where}};
  // From here on the school is known to be there, since a lesson was found in it; the reasons
  // below dereference it without asking again.
  LogLine line{"log.displaced", "CONFLICT", where,
               Target{std::string(vm::BY_GRADE), lesson->section_id, placement.day, placement.period_id}};
  line.params.set("block", block_label(block_id));
  LogLine reason{"", "CONFLICT"};
  // The first reason that holds is used, so the order matters. A stated violation comes before the
  // guesses from the school: the day is gone, the period is gone or became a break, the block no
  // longer exists. The last branch is what remains when none of these applies.
  if (violation) {
    reason.key = violation->message_key;
    reason.params = ui::matrix::interaction_logic::violation_params(*data, *violation);
  } else if (std::find(data->config.school_days.begin(), data->config.school_days.end(), placement.day) ==
             data->config.school_days.end()) {
    reason = {"log.displaced_why.day_gone", "CONFLICT", {{"day_key", "day." + placement.day}}};
  } else if (const auto period = std::find_if(data->periods.begin(), data->periods.end(),
                                              [&](const auto& p) { return p->id == placement.period_id; });
             period == data->periods.end() || (*period)->is_break) {
    reason = {"log.displaced_why.period_gone", "CONFLICT", {{"period", period_label(placement.period_id)}}};
  } else if (const auto* state = project_.state(); state && !state->problem().index_of.count(block_id)) {
    reason = {"log.displaced_why.fewer_blocks", "CONFLICT"};
  } else {
    reason = {"log.displaced_why.twice", "CONFLICT"};
  }
  return {std::move(line), std::move(reason)};
}

void TimetablePresenter::log_displaced() {
  std::vector<LogLine> lines;
  for (const auto& [placement, violation] : project_.last_displaced())
    for (LogLine& line : displaced_lines(*placement, violation)) lines.push_back(std::move(line));
  // Counted from the placements and not from the lines, as one placement can give two lines.
  const auto count = static_cast<std::int64_t>(project_.last_displaced().size());
  if (count > DISPLACED_LISTED) {
    // Many at once: one line, whose click lists them, and only them.
    // Blocks of classes the change deleted went with them: the line says so rather than that they
    // no longer fit.
    const auto deleted = static_cast<std::int64_t>(std::count_if(lines.begin(), lines.end(), [](const LogLine& line) {
      return line.key == "log.displaced_deleted";
    }));
    // The number grows with each list and is not reset when on_project clears displaced_, so a key
    // is not used for two lists.
    std::string key = std::to_string(++displaced_lists_);
    // The lines are moved away here, so the deleted ones had to be counted before.
    displaced_.insert_or_assign(key, std::move(lines));
    // With 40 displaced blocks, none deleted gives the plain headline, 40 deleted the one for
    // deleted classes, and 5 deleted the mixed one, the only one that also carries the number
    // deleted.
    const std::string headline = deleted == 0       ? "log.displaced_many"
                                 : deleted == count ? "log.displaced_many_deleted"
                                                    : "log.displaced_many_mixed";
    core::Params params{{"count", count}};
    if (deleted > 0 && deleted < count) params.set("deleted", deleted);
    write({headline, "CONFLICT", std::move(params), Target{std::string(DISPLACED_LIST), key, "", ""}});
    return;
  }
  for (const LogLine& line : lines) write(line);
}

void TimetablePresenter::log_summary() {
  // Closed projects and schools without a state write nothing, so summarize can call this without
  // checks.
  if (!project_.is_open() || !project_.state()) return;
  const std::int64_t placed = project_.placed_blocks();
  const std::int64_t total = project_.total_blocks();
  if (!project_.has_timetable()) {
    write({"log.no_timetable", "INFO"});
    return;
  }
  const double percent = core::numbers::share_percent_one(placed, total);
  const std::string level = placed == total ? "OK" : "WARN";
  // If blocks and periods are equal in number, as when every block lasts one period, the period
  // figures would only repeat the others. A total of 30 blocks covering 36 periods gets the longer
  // line.
  if (project_.total_periods() == total)
    write({"log.coverage", level, {{"placed", placed}, {"total", total}, {"percent", percent}}});
  else
    write({"log.coverage_periods",
           level,
           {{"placed", placed},
            {"total", total},
            {"periods", project_.placed_periods()},
            {"total_periods", project_.total_periods()},
            {"percent", percent}}});
  if (!project_.displaced().empty())
    write({"log.stale_placements", "WARN", {{"count", static_cast<std::int64_t>(project_.displaced().size())}}});
  if (placed < total) write({"log.unassigned", "WARN", {{"count", total - placed}}});
  // Works once: the run's own lines already told its conflicts, so they are skipped here and the
  // flag is cleared for the next summary.
  if (run_reported_) {
    run_reported_ = false;
    return;
  }
  const auto conflicts = project_.state()->conflicts();
  for (const auto& c : conflicts) write(conflict_line(c));
  if (conflicts.empty()) write({"log.no_conflicts", "OK"});
}

// The line is named after the first change of the action; an action without changes writes
// nothing.
void TimetablePresenter::log_action(const core::history::Action& action, bool undone) {
  if (action.changes.empty()) return;
  const core::history::Change& first = action.changes.front();
  // An undo is told by the project, a redo only by redoing_, which redo() holds while the project
  // carries it out. Both lines name just the block and the kind of action.
  if (undone || redoing_) {
    write({undone ? "manual.log.undo" : "manual.log.redo",
           "MANUAL",
           {{"block", block_label(first.block_id)}, {"kind_key", "manual.kind." + action.kind}}});
    return;
  }
  // For these kinds a position before the edit is either the same as the one after or not there to
  // tell, so only the place after it is given.
  const bool position_after_only = action.kind == "pin" || action.kind == "unpin" || action.kind == "place";
  core::Params params{{"block", block_label(first.block_id)}};
  if (first.before && !position_after_only) {
    params.set("from_day_key", "day." + first.before->day);
    params.set("from_period", period_label(first.before->period_id));
  }
  if (first.after) {
    params.set("to_day_key", "day." + first.after->day);
    params.set("to_period", period_label(first.after->period_id));
  }
  // In a swap or a replacement the second change belongs to the other block. The size test covers
  // an action with a single change.
  if ((action.kind == "swap" || action.kind == "replace") && action.changes.size() > 1)
    params.set("other", block_label(action.changes[1].block_id));
  write({"manual.log." + action.kind, "MANUAL", std::move(params)});
}

void TimetablePresenter::follow_log(const Target& target) {
  // A click on the headline for many displaced blocks writes the stored list into the log; a list
  // that is gone writes nothing.
  if (target.view == DISPLACED_LIST) {
    if (const auto list = displaced_.find(target.key); list != displaced_.end())
      for (const LogLine& line : list->second) write(line);
    return;
  }
  std::string period = target.period_id;
  // Teacher targets come without a period. The first gap of that teacher on that day is taken, so
  // the click lands on the gap itself.
  if (period.empty() && project_.state())
    for (const auto& g : core::timetable_view::teacher_gaps(*project_.state()))
      if (g.teacher_id == target.key && g.day == target.day) {
        period = g.period_id;
        break;
      }
  // The gap may have been closed by an edit since the line was written; the first period then at
  // least brings up the right row and day.
  if (period.empty() && project_.is_open()) {
    const auto periods = project_.data()->ordered_periods();
    if (!periods.empty()) period = periods.front()->id;
  }
  show_cell(target.view, target.key, target.day, period);
}

// ---- selection and history -------------------------------------------------------------------

void TimetablePresenter::select_block(const std::optional<std::string>& block_id) {
  // Set before the surface hears of it, so selected_badge and inspector_place already answer for
  // the new block while the display is refreshed. No id clears the marks, as the related set then
  // stays empty.
  selected_ = block_id;
  if (has_grid_) {
    std::set<std::string> related;
    if (block_id && project_.data())
      related = core::timetable_view::related_blocks(*project_.data(), project_.placements(), *block_id);
    surface_.select(block_id, related);
  }
  surface_.refresh_inspector();
}

// Looks only among the badges of the current model, so a block can be selected and still have none
// in this view. The inspector then has no place to show and open_menu empties the menu.
std::optional<vm::BadgeSpec> TimetablePresenter::selected_badge() const {
  if (!selected_) return std::nullopt;
  for (const auto& [cell, badge] : model_->badges)
    if (badge.block_id == *selected_) return badge;
  return std::nullopt;
}

// The drag is ended first, because it began on the timetable that is about to change. The result
// tells whether there was a step to undo.
bool TimetablePresenter::undo() {
  surface_.cancel_interaction();
  return project_.undo().has_value();
}

bool TimetablePresenter::redo() {
  surface_.cancel_interaction();
  // Marks the redo for log_action. The guard takes the mark back on every way out, so a later edit
  // is not logged as a redo.
  const core::ScopedFlag guard(redoing_);
  return project_.redo().has_value();
}

// Steps in the history are not enough: both buttons go off while the project cannot be edited.
void TimetablePresenter::refresh_history() {
  const bool editable = project_.can_edit();
  surface_.set_history(editable && project_.history().can_undo(), editable && project_.history().can_redo());
}

std::optional<ui::matrix::inspector_logic::Where> TimetablePresenter::inspector_place() const {
  const auto badge = selected_badge();
  if (!badge || !project_.is_open()) return std::nullopt;
  const auto position = project_.snapshot(badge->block_id);
  if (!position) return std::nullopt;
  const auto periods = project_.data()->ordered_periods();
  for (std::size_t i = 0; i < periods.size(); ++i) {
    if (periods[i]->id != position->period_id) continue;
    // The span counts as at least 1, which keeps the subtraction below from wrapping. A block of
    // span 2 at index 2 runs from the start of the third period to the end of the fourth, and one
    // reaching past the last period ends with it.
    const std::size_t span = static_cast<std::size_t>(std::max<std::int64_t>(badge->span, 1));
    const std::size_t last = std::min(i + span - 1, periods.size() - 1);
    return ui::matrix::inspector_logic::Where{position->day, periods[i]->start_time, periods[last]->end_time};
  }
  return std::nullopt;
}

// ---- editing commands ------------------------------------------------------------------------

namespace {

// Holds the project by reference, so the function may only be used while the project lives; here
// it is passed on within one call.
core::manual_edit::SnapshotOf snapshot_of(const pj::Project& project) {
  return [&project](const std::string& block_id) { return project.snapshot(block_id); };
}

}  // namespace

// False if nothing is selected, editing is closed, no action results or the project does not apply
// it. The grid is not touched here; it follows from the change the project reports.
bool TimetablePresenter::toggle_pin() {
  if (!selected_ || !project_.can_edit()) return false;
  const auto action = core::manual_edit::pin_action(*selected_, snapshot_of(project_));
  return action && project_.apply_edit(*action).applied();
}

// The refusal goes to the log and to a toast with the same words. An empty block name is ruled out
// before the search, since an empty string is found in any reason and would always pick the
// wording without a name.
void TimetablePresenter::drop_refused(const std::string& block, const std::string& reason) {
  // A reason that names the block already ("… is pinned") is not preceded by its name again.
  const bool named = !block.empty() && reason.find(block) != std::string::npos;
  const std::string key = named ? "manual.drop.refused_named" : "manual.drop.refused";
  write({key, "WARN", {{"block", block}, {"reason", reason}}});
  host_.toast(core::i18n::t(key, {{"block", block}, {"reason", reason}}), "WARN");
}

// Takes any block, selected or not, and leaves it to the project to refuse the edit;
// unassign_selected asks about editing first.
bool TimetablePresenter::unassign(const std::string& block_id) {
  const auto action = core::manual_edit::unassign_action(block_id, snapshot_of(project_));
  return action && project_.apply_edit(*action).applied();
}

bool TimetablePresenter::unassign_selected() {
  if (!selected_ || !project_.can_edit()) return false;
  return unassign(*selected_);
}

bool TimetablePresenter::move_selected() {
  namespace me = core::manual_edit;
  // The targets offered are those of the document once what is typed elsewhere went in (a commit
  // that refreshes the timetable may leave no block selected).
  if (!selected_ || !project_.can_edit() || !project_.pass_gate() || !selected_) return false;
  // A copy, because the edit below reports back through on_project, which may clear or replace
  // selected_.
  const std::string block = *selected_;
  const auto position = project_.snapshot(block);
  // Unplaced and pinned blocks cannot be moved from here. Editing is asked about again, as passing
  // the gate may have changed the project.
  if (!position || position->pinned || !project_.can_edit()) return false;
  const core::SchoolData& data = *project_.data();
  const me::SlotKey home{position->day, position->period_id};
  MoveRequest request{core::i18n::t("move_to.title", {{"block", block_label(block)}}), data.config.school_days,
                      data.ordered_periods(), me::targets(*project_.state(), block, interaction_scope(view_)), home};
  const auto answer = surface_.ask_move(request);
  // Cancelling the dialog leaves timetable, selection and log as they were.
  if (!answer) return false;
  // The answer is dropped as a dragged chip would be: the interaction ends, the action for the
  // chosen target goes through the project, and the moved block stays selected.
  surface_.cancel_interaction();
  // The answer is looked up among the very targets that were offered, so a slot outside them does
  // nothing.
  const me::Target* target = me::find_target(request.targets, answer->first, answer->second);
  if (!target) return false;
  const auto action = me::drop_action(block, answer->first, answer->second, *target, snapshot_of(project_), home);
  if (!action || !project_.apply_edit(*action).applied()) return false;
  select_block(block);
  return true;
}

// Goes from the block to its entry in the problem, from there to its section and lesson, and then
// to the class of that section whose rows contain the lesson. Each index is checked before use,
// and a break anywhere in this chain returns false without opening anything.
bool TimetablePresenter::edit_selected_class() {
  const core::SchoolData* data = project_.data();
  if (!selected_ || !project_.state() || !data) return false;
  const core::problem::Problem& problem = project_.state()->problem();
  const auto it = problem.index_of.find(*selected_);
  if (it == problem.index_of.end() || it->second < 0 || static_cast<std::size_t>(it->second) >= problem.blocks.size())
    return false;
  const core::problem::BlockInfo& info = problem.blocks[static_cast<std::size_t>(it->second)];
  if (info.section < 0 || static_cast<std::size_t>(info.section) >= problem.section_ids.size()) return false;
  const std::string section = problem.section_ids[static_cast<std::size_t>(info.section)];
  for (const auto& item : core::class_plan::of_grade(*data, section)) {
    const auto rows = item.rows();
    if (std::find(rows.begin(), rows.end(), info.lesson_id) != rows.end()) return host_.show_class(section, item.key());
  }
  return false;
}

bool TimetablePresenter::show_selected_in(std::string_view view) {
  if (!selected_ || !project_.state()) return false;
  // Copied because the block is selected again after show_cell has switched and reloaded the view.
  const std::string block = *selected_;
  const auto position = project_.snapshot(block);
  if (!position) return false;
  const core::problem::Problem& problem = project_.state()->problem();
  const auto it = problem.index_of.find(block);
  if (it == problem.index_of.end() || it->second < 0 || static_cast<std::size_t>(it->second) >= problem.blocks.size())
    return false;
  const core::problem::BlockInfo& info = problem.blocks[static_cast<std::size_t>(it->second)];
  std::string key;
  if (view == vm::BY_TEACHER) {
    // A lesson whose teacher is still to be chosen has no teacher row to show.
    if (info.teachers.empty()) return false;
    // With several teachers the first one's row is shown.
    const int teacher = info.teachers.front();
    if (teacher < 0 || static_cast<std::size_t>(teacher) >= problem.teacher_ids.size()) return false;
    key = problem.teacher_ids[static_cast<std::size_t>(teacher)];
    if (key.empty() || key == core::ANY_TEACHER) return false;
  } else {
    // Any view other than the teachers' is taken as the one for rooms; a block without a room has
    // no row there.
    key = info.room_id;
    if (key.empty()) return false;
  }
  const bool shown = show_cell(view, key, position->day, position->period_id);
  // Done even if the cell was not found, so that the block stays selected in the view now showing.
  select_block(block);
  return shown;
}

std::vector<std::pair<std::string, std::string>> TimetablePresenter::open_menu(int x_root, int y_root) {
  const auto badge = selected_badge();
  if (!badge) {
    // Without a badge the menu is emptied, so no rows of an earlier block stay in it.
    surface_.fill_menu({}, -1, -1);
    return {};
  }
  const auto rows = menu_rows(project_.can_edit(), badge->pinned);
  surface_.fill_menu(rows, x_root, y_root);
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& row : rows)
    if (!row.separator) out.emplace_back(row.key, row.state);
  return out;
}

bool TimetablePresenter::run_menu(MenuCommand command) {
  switch (command) {
    case MenuCommand::TOGGLE_PIN:
      return toggle_pin();
    case MenuCommand::MOVE:
      return move_selected();
    case MenuCommand::UNASSIGN:
      return unassign_selected();
    case MenuCommand::SHOW_TEACHER:
      return show_selected_in(vm::BY_TEACHER);
    case MenuCommand::SHOW_ROOM:
      return show_selected_in(vm::BY_CLASSROOM);
    case MenuCommand::EDIT_LESSON:
      return edit_selected_class();
    case MenuCommand::NONE:
      break;
  }
  return false;
}

// The block is selected before the menu opens, as the menu and its commands work on the selection.
// A click beside the blocks clears the selection and opens nothing.
void TimetablePresenter::on_right_click(const std::optional<std::string>& block_id, int x_root, int y_root) {
  surface_.cancel_interaction();
  select_block(block_id);
  if (block_id) open_menu(x_root, y_root);
}

// Keys are left alone while a text widget has the focus, where undo or delete belong to the text.
// True means the command did something, not just that its name is known.
bool TimetablePresenter::handle_key(std::string_view name) {
  const std::string focus = surface_.focus_class();
  for (auto text_class : TEXT_CLASSES)
    if (focus == text_class) return false;
  if (name == "pin") return toggle_pin();
  if (name == "unassign") return unassign_selected();
  if (name == "undo") return undo();
  if (name == "redo") return redo();
  return false;
}

std::string TimetablePresenter::describe(const core::manual_edit::Target& target) const {
  const core::SchoolData* data = project_.data();
  return data ? ui::matrix::interaction_logic::describe(*data, target) : std::string();
}

// ---- run control -----------------------------------------------------------------------------

RunControl TimetablePresenter::run_control() {
  const std::string reason = host_.solver_blocked_reason();
  RunControl out;
  if (project_.solving()) {
    // While solving, the button stops the run and goes off once a stop has been asked for. The
    // hint is filled in below in this case too, but marked as not shown.
    out = {"solver_ui.stop", "danger", !host_.stopping(), false, "", ""};
  } else {
    // Without a project, or with no timetable yet, the button offers a first run; after that it
    // offers another.
    const bool first = !project_.is_open() || project_.timetable_status() == pj::TIMETABLE_NONE;
    out.text_key = first ? "matrix.toolbar.run" : "matrix.toolbar.run_again";
    out.style = first ? "success" : "success-outline";
    out.enabled = reason.empty();
    out.hint_shown = true;
  }
  out.hint = project_.is_open() ? reason : std::string();
  // What to enter first reads in a few words beside the button, the whole sentence in its tip.
  if (const auto whole = ui::views::timetable_state::first_to_enter(project_); whole && *whole == out.hint) {
    // The whole sentence goes to the tip before the short form overwrites it. If there is no short
    // form, the hint keeps the sentence.
    out.hint_tip = out.hint;
    out.hint = ui::views::timetable_state::first_to_enter_short(project_).value_or(out.hint);
  }
  return out;
}

void TimetablePresenter::refresh_run_button() {
  refresh_history();
  // The panel's button and the toolbar's are one command: one state, one reason.
  const RunControl control = run_control();
  surface_.set_ungenerated(ungenerated(), control);
  surface_.set_run_control(control);
}

// Gives no key while something blocks the run, for which run_control already supplies the reason.
std::string TimetablePresenter::run_tooltip_key() {
  if (project_.solving()) return "solver_ui.tooltip_stop";
  if (!host_.solver_blocked_reason().empty()) return {};
  return "solver_ui.tooltip_run";
}

// The reason is asked for again instead of trusting the button's state, so a call by another way
// cannot start a blocked run.
void TimetablePresenter::on_run_solver() {
  if (project_.solving())
    host_.stop_solver();
  else if (host_.solver_blocked_reason().empty())
    host_.run_solver();
}

// True for a school with lessons and a state but no timetable, and not during a run, when the
// panel would offer what is already under way.
bool TimetablePresenter::ungenerated() const {
  return project_.is_open() && project_.state() && !project_.solving() &&
         project_.timetable_status() == pj::TIMETABLE_NONE && !project_.data()->lessons.empty();
}

// ---- fitting ---------------------------------------------------------------------------------

Fit TimetablePresenter::fit_height(int height) {
  Fit fit;
  // Heights below the minimum are ignored and last_height_ keeps the last usable one; the empty
  // Fit tells the caller that nothing was fitted.
  if (height < ui::palette::px(MIN_HEIGHT)) return fit;
  last_height_ = height;
  const bool compact = height < ui::palette::px(COMPACT_BELOW);
  // The flag serves as the index: entry 0 holds the roomy values and entry 1 the compact ones.
  fit.bottom_height = ui::palette::px(BOTTOM_HEIGHT[compact]);
  fit.shelf_rows = SHELF_ROWS[compact];
  fit.log_lines = LOG_LINES[compact];
  // compact_ has no value at first, so the first usable height applies a mode in any case; later
  // only a change does. This must come before fit_grid, which reads compact_ for the height of the
  // bottom strip.
  if (compact_ != compact) {
    compact_ = compact;
    fit.mode_changed_to = compact;
    surface_.apply_mode(compact, fit.bottom_height, fit.shelf_rows, fit.log_lines);
  }
  fit.grid_height = fit_grid(height);
  return fit;
}

// What is left for the grid after two pads, the toolbar, the bottom strip and two gaps. With
// scaled sizes of, say, 10 for the pad, 40 for the toolbar, 200 for the strip and 5 for the gap, a
// height of 800 leaves 530.
int TimetablePresenter::grid_height(int height) {
  const bool compact = compact_.value_or(false);
  return height - 2 * ui::palette::px(PAD) - surface_.toolbar_height() - ui::palette::px(BOTTOM_HEIGHT[compact]) -
         2 * ui::palette::px(GAP);
}

std::optional<int> TimetablePresenter::fit_grid(int height) {
  // Before the first grid there is nothing to fit; reload does it later from last_height_.
  if (!has_grid_) return std::nullopt;
  const int available = grid_height(height);
  surface_.fit_rows(available);
  return available;
}

// ---- visible rows ----------------------------------------------------------------------------

const Visible& TimetablePresenter::visible_keys(std::string_view view) const {
  // No value means all rows, while an empty set means that none is chosen. The reference leads
  // into visible_, so reset_visible changes what it refers to.
  const std::string target = view_or_current(view);
  for (const auto& [name, entry] : visible_)
    if (name == target) return entry;
  throw std::out_of_range("unknown view: " + target);
}

void TimetablePresenter::set_visible_keys(const Visible& keys, std::string_view view) {
  const std::string target = view_or_current(view);
  std::set<std::string> known;
  if (project_.is_open())
    for (const auto& [id, label] : vm::row_keys(*project_.data(), target)) known.insert(id);
  bool all = !keys.has_value();
  if (keys) {
    // A choice that covers every known row is stored as no choice, so rows added later show as
    // well. With rows a, b and c, choosing all three clears the filter and choosing a and b keeps
    // it. Ids the school does not know make no difference to this test, and without a project it
    // always clears.
    all = true;
    for (const auto& id : known) all = all && keys->count(id) > 0;
  }
  for (auto& [name, entry] : visible_)
    if (name == target) {
      if (all)
        entry.reset();
      else
        entry = *keys;
    }
  // Another view needs no reload: find_built compares the chosen rows and will not reuse its old
  // model.
  if (target == view_) reload(false);
}

std::pair<std::string, std::optional<std::int64_t>> TimetablePresenter::filter_text() const {
  const std::string noun = view_ == vm::BY_TEACHER ? "teachers" : view_ == vm::BY_CLASSROOM ? "rooms" : "grades";
  const Visible& entry = visible_keys();
  // Without a choice there is no count. Otherwise it is the size of the stored set, so 3 chosen
  // teachers give the "some" key with 3.
  if (!entry) return {"matrix.toolbar.all_" + noun, std::nullopt};
  return {"matrix.toolbar.some_" + noun, static_cast<std::int64_t>(entry->size())};
}

}  // namespace ui::views::timetable_logic
