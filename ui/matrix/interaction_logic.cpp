/*
 * Runs the press, drag and drop of a block as a state machine, and turns drop targets and
 * violations into overlay kinds and text. A press records the block and where it was grabbed;
 * enough movement computes the targets and starts the drag; the release applies the edit,
 * unassigns the block, or lets its ghost glide back. A click on a shelf chip shows the targets
 * without a drag. `targets`, `rows_` and `grab_` are shared by marking, tooltips and dropping, so
 * these agree on the same start slot. Every gesture ends by emptying the targets and rows and
 * going back to IDLE.
 */
#include "ui/matrix/interaction_logic.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <set>
#include <stdexcept>

#include "core/i18n/i18n.hpp"
#include "core/school/short_names.hpp"
#include "ui/look/palette.hpp"

namespace ui::matrix::interaction_logic {

namespace me = core::manual_edit;
namespace vm = view_logic;

// The overlay names are shifted against the target kinds: VALID paints as "recommended" and WORSE
// as "valid", while other kinds keep their own name. The block's present place gets no overlay.
std::optional<std::string> overlay_kind(std::string_view kind) {
  if (kind == me::ORIGIN) return std::nullopt;
  if (kind == me::VALID) return "recommended";
  if (kind == me::WORSE) return "valid";
  return std::string(kind);
}

std::map<SlotKey, std::string> overlays(const me::Targets& targets) {
  std::map<SlotKey, std::string> out;
  for (const auto& [start, target] : targets)
    if (auto kind = overlay_kind(target.kind)) out.insert_or_assign(start, std::move(*kind));
  return out;
}

std::vector<int> rows_of(const core::problem::Problem& problem, const vm::GridModel& model, std::string_view view,
                         std::string_view block_id) {
  const auto it = problem.index_of.find(std::string(block_id));
  // An unknown block, or an index outside the problem's blocks, has no rows, and so nowhere to
  // drop.
  if (it == problem.index_of.end() || it->second < 0 || static_cast<std::size_t>(it->second) >= problem.blocks.size())
    return {};
  const auto& block = problem.blocks[static_cast<std::size_t>(it->second)];
  const auto id_at = [](const std::vector<std::string>& ids, int index) -> std::optional<std::string> {
    if (index < 0 || static_cast<std::size_t>(index) >= ids.size()) return std::nullopt;
    return ids[static_cast<std::size_t>(index)];
  };
  // A set, since a block may name the same resource twice. In the teacher view a block with two
  // teachers yields both their rows, in the order of the model and not of the block.
  std::set<std::string> keys;
  if (view == vm::BY_TEACHER) {
    for (int t : block.teachers)
      if (auto id = id_at(problem.teacher_ids, t)) keys.insert(*id);
  } else if (view == vm::BY_CLASSROOM) {
    // A need whose room index lies outside the id list adds no key.
    for (const auto& need : block.rooms)
      if (auto id = id_at(problem.room_ids, need.room)) keys.insert(*id);
  } else if (auto id = id_at(problem.section_ids, block.section)) {
    keys.insert(*id);
  }
  std::vector<int> out;
  for (std::size_t i = 0; i < model.rows.size(); ++i)
    if (keys.count(model.rows[i].key)) out.push_back(static_cast<int>(i));
  return out;
}

Names names(const core::SchoolData& data) {
  Names out;
  for (const auto& t : data.teachers) out.teachers.insert_or_assign(t->id, t->name);
  for (const auto& r : data.rooms) out.rooms.insert_or_assign(r->id, r->name);
  return out;
}

std::string block_label(const core::SchoolData& data, std::string_view block_id) {
  // The lesson id is what stands before the last '#': "L7#2" gives "L7". An id without '#' gives
  // an empty lesson id, and when no lesson matches, the block id itself is the label.
  const auto hash = block_id.rfind('#');
  const std::string_view lesson_id = hash == std::string_view::npos ? std::string_view() : block_id.substr(0, hash);
  const core::Lesson* lesson = nullptr;
  for (const auto& l : data.lessons)
    if (l->id == lesson_id) {
      lesson = l.get();
      break;
    }
  if (!lesson) return std::string(block_id);
  // The raw ids stand in for a subject or section that the data does not hold.
  std::string subject = lesson->subject_id;
  for (const auto& s : data.subjects)
    if (s->id == lesson->subject_id) {
      subject = s->name;
      break;
    }
  std::string section = lesson->section_id;
  for (const auto& s : data.sections)
    if (s->id == lesson->section_id) {
      section = core::short_names::label(*s);
      break;
    }
  return core::i18n::t("manual.block", {{"section", section}, {"subject", subject}});
}

std::string quality_text(double delta) {
  char buffer[64];
  // The sign is always written, so 1.5 gives "+1.50", while 0.004 and -0.004 give "+0.00" and
  // "-0.00". The test below skips that first character to catch both.
  std::snprintf(buffer, sizeof buffer, "%+.2f", delta);
  // A change too small to show two decimals is no change either way.
  if (std::string_view(buffer + 1) == "0.00") return core::i18n::decimal("\u00b10.00");
  return core::i18n::decimal(buffer);
}

std::string violation_text(const core::SchoolData& data, const me::Violation& v) {
  return core::i18n::t(v.message_key, violation_params(data, v));
}

core::Params violation_params(const core::SchoolData& data, const me::Violation& v) {
  const Names n = names(data);
  // A section as the grid's rows name it.
  const auto section = [&](const std::string& id) {
    for (const auto& s : data.sections)
      if (s->id == id) return core::short_names::label(*s);
    return id;
  };
  const auto text = [&](const char* name) {
    const auto* value = v.params.find(name);
    return value && value->is_text() ? value->as_text() : std::string();
  };
  // These three start out empty so that a message naming them finds a value even when the
  // violation has none; the violation's own parameters then overwrite them.
  core::Params params{{"other_section", ""}, {"capacity", ""}, {"maximum", ""}};
  for (const auto& [name, value] : v.params) params.set(name, value);
  // The resource id carries no kind, so it is looked up as a teacher, then a room, then the
  // violation's own block, and is otherwise treated as a section. A teacher or room with an empty
  // name falls through to the later cases, which can end in the plain id.
  const std::string resource = text("resource");
  if (auto it = n.teachers.find(resource); it != n.teachers.end() && !it->second.empty())
    params.set("resource", it->second);
  else if (auto room = n.rooms.find(resource); room != n.rooms.end() && !room->second.empty())
    params.set("resource", room->second);
  else if (v.params.find("block") && text("block") == resource)
    params.set("resource", block_label(data, resource));
  else if (!resource.empty())
    params.set("resource", section(resource));
  if (v.params.find("block")) params.set("block", block_label(data, text("block")));
  if (v.params.find("other_section")) params.set("other_section", section(text("other_section")));
  return params;
}

std::string describe(const core::SchoolData& data, const me::Target& target) {
  std::vector<std::string> lines;
  if (target.kind == me::BLOCKED) {
    // A blocked target without a violation is described through a default one, so this branch does
    // not dereference an empty optional.
    const me::Violation none{};
    const me::Violation& v = target.violation ? *target.violation : none;
    lines.push_back(violation_text(data, v));
    if (v.blocking_block && !v.blocking_block->empty())
      lines.push_back(core::i18n::t("manual.target.blocked_by", {{"block", block_label(data, *v.blocking_block)}}));
  } else {
    const std::string other = block_label(data, target.other.value_or(""));
    if (target.kind == me::SWAP_TARGET) {
      lines.push_back(core::i18n::t("manual.target.swap", {{"block", other}}));
    } else if (target.kind == me::REPLACE_TARGET) {
      lines.push_back(core::i18n::t("manual.target.replace", {{"block", other}}));
    } else {
      lines.push_back(core::i18n::t(target.kind == me::VALID ? "manual.target.recommended" : "manual.target.valid"));
    }
    // Reasons and the quality change follow for every kind except a blocked one, which returns
    // only its violation and the block in the way.
    for (const auto& reason : target.reasons) lines.push_back(core::i18n::t("manual.reason." + reason));
    lines.push_back(core::i18n::t("manual.target.quality", {{"delta", quality_text(target.delta)}}));
  }
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i) out += '\n';
    out += lines[i];
  }
  return out;
}

// ---- the press, drag and drop state machine ----------------------------------------------------

core::problem::ResourceKind scope(std::string_view view) {
  if (view == vm::BY_GRADE) return core::problem::SECTION;
  if (view == vm::BY_TEACHER) return core::problem::TEACHER;
  if (view == vm::BY_CLASSROOM) return core::problem::ROOM;
  throw std::out_of_range("unknown view: " + std::string(view));
}

// Ends the gesture when an error leaves the scope it guards.
class MatrixInteraction::EndOnError {
 public:
  explicit EndOnError(MatrixInteraction& owner) : owner_(owner) {}
  ~EndOnError() {
    // Compares with the count taken at construction instead of testing for zero, so a guard
    // created while another error is already unwinding does not end the gesture on a normal exit.
    if (std::uncaught_exceptions() > errors_) owner_.abandon();
  }
  EndOnError(const EndOnError&) = delete;
  EndOnError& operator=(const EndOnError&) = delete;

 private:
  MatrixInteraction& owner_;
  int errors_ = std::uncaught_exceptions();
};

MatrixInteraction::MatrixInteraction(core::project::Project& project, Screen& screen, Timer& timer)
    : project_(project), screen_(screen), timer_(timer) {}

bool MatrixInteraction::can_drag() const {
  if (!project_.can_edit()) return false;
  const std::string view = screen_.current_view();
  return std::find(enabled_views.begin(), enabled_views.end(), view) != enabled_views.end();
}

std::vector<int> MatrixInteraction::rows_of(std::string_view block_id) const {
  const core::constraints::ScheduleState* state = project_.state();
  if (!state) return {};
  return interaction_logic::rows_of(state->problem(), screen_.model(), screen_.current_view(), block_id);
}

// Fills the targets and rows for a block and paints them, but leaves the gesture's state to the
// callers, which set it only after this succeeds. The local `state` below is the schedule and
// hides the member of that name.
int MatrixInteraction::compute(const std::string& id) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point t0 = Clock::now();
  Grid* g = grid();
  core::constraints::ScheduleState* state = project_.state();
  if (!g || !state) throw std::logic_error("drop targets need a grid and a schedule state");
  block_id = id;
  // The query lifts the block and puts it (and anything else it moved) back, also on an error.
  targets = me::targets(*state, id, scope(screen_.current_view()));
  const Clock::time_point t1 = Clock::now();
  rows_ = rows_of(id);
  const int count = g->show_targets(rows_, overlays(targets));
  // Tk puts redrawing off until it is idle; forcing it here shows the overlays at once and counts
  // the painting in `last_paint_ms`.
  g->update_idletasks();
  const Clock::time_point t2 = Clock::now();
  const auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
  last_targets_ms = ms(t1 - t0);
  last_paint_ms = ms(t2 - t1);
  last_compute_ms = ms(t2 - t0);
  return count;
}

std::string MatrixInteraction::block_label(std::string_view id) const {
  const core::SchoolData* data = project_.data();
  return data ? interaction_logic::block_label(*data, id) : std::string(id);
}

std::string MatrixInteraction::describe(const me::Target& target) const {
  static const core::SchoolData none;
  const core::SchoolData* data = project_.data();
  return interaction_logic::describe(data ? *data : none, target);
}

void MatrixInteraction::on_press(const Pointer& pointer) {
  // While the ghost glides back a press is ignored, since the animation still owns the ghost and
  // the state.
  if (state == RETURNING) return;
  EndOnError guard(*this);
  Grid* g = grid();
  std::optional<Cell> cell;
  std::optional<Chip> chip;
  if (g) {
    const auto [cx, cy] = g->canvas_of(pointer.x, pointer.y);
    cell = g->cell_at(cx, cy);
    if (cell) chip = g->chip_at(*cell);
  }
  if (state == PREVIEW) cancel();
  // Selection comes before the drag checks, so a pinned chip or a read-only project still allows
  // selecting; a press on an empty cell clears the selection.
  screen_.select_block(chip ? std::optional<std::string>(chip->badge.block_id) : std::nullopt);
  if (!chip || !can_drag() || chip->badge.pinned) return;
  g = grid();
  if (!g) return;
  const layout::GridLayout& lay = g->layout();
  // How many columns into the block it was grabbed. A block starting in column 4 and pressed in
  // column 6 gives 2, and `start_of` later subtracts this from the column under the pointer.
  grab_ = lay.column(cell->day, cell->period_id).index - lay.column(cell->day, chip->start_period).index;
  press_ = {pointer.x_root, pointer.y_root};
  badge_ = chip->badge;
  block_id = chip->badge.block_id;
  from_shelf_ = false;
  const layout::Box box = lay.cell_box(cell->row, cell->day, chip->start_period);
  // The centre of the block's first cell in canvas coordinates, kept because the return animation
  // needs it after the pointer has moved on.
  home_xy_ = {box.x0 + lay.period_width / 2.0, (box.y0 + box.y1) / 2.0};
  state = PRESSED;
}

void MatrixInteraction::press_chip(const std::string& id, const vm::BadgeSpec& badge, int x_root, int y_root) {
  if (state == RETURNING || state == DRAGGING || !can_drag() || !grid()) return;
  EndOnError guard(*this);
  if (state == PREVIEW) cancel();
  screen_.select_block(std::nullopt);
  // A shelf chip has no columns on the grid, so the cell under the pointer is itself the start
  // slot.
  grab_ = 0;
  press_ = {x_root, y_root};
  badge_ = badge;
  block_id = id;
  from_shelf_ = true;
  state = PRESSED;
}

int MatrixInteraction::click_chip(const std::string& id) {
  if (!can_drag() || !grid()) return 0;
  EndOnError guard(*this);
  const int count = compute(id);
  state = PREVIEW;
  return count;
}

void MatrixInteraction::pointer_moved(int x_root, int y_root) {
  EndOnError guard(*this);
  if (state == PRESSED) {
    const int limit = ui::palette::px(DRAG_THRESHOLD);
    // Each axis is tested on its own: with a scaled limit of 5, a move of (4, 4) is still a click
    // and one of (5, 0) starts the drag.
    if (std::abs(x_root - press_.first) < limit && std::abs(y_root - press_.second) < limit) return;
    if (!grid() || !block_id) {
      finish();
      return;
    }
    // Must come before the state changes: the marking below relies on the rows and targets it
    // fills, and if it throws, no drag has begun.
    compute(*block_id);
    state = DRAGGING;
    // A drag that starts on the grid may scroll it at once; one from the shelf only once it has
    // been over the grid away from its edges, so that crossing the bottom edge on the way in does
    // not scroll the block's own row out of sight.
    scroll_armed_ = !from_shelf_;
  }
  if (state != DRAGGING) return;
  Grid* g = grid();
  if (!g) return;
  if (g->ghost_shown())
    g->move_ghost(x_root, y_root);
  else if (badge_)
    g->show_ghost(*badge_, x_root, y_root);
  const std::optional<Cell> cell = drop_cell(x_root, y_root);
  g->mark_drop(cell && start_of(cell->row, cell->day, cell->period_id) ? cell : std::nullopt);
  // Outside the grid's body the ghost still follows the pointer, but there is no tooltip and no
  // scrolling.
  if (!canvas_point(x_root, y_root)) {
    g->hide_tip();
    return;
  }
  const std::string text = cell ? target_text(cell->row, cell->day, cell->period_id) : std::string();
  if (text.empty())
    g->hide_tip();
  else
    g->schedule_tip(text, x_root, y_root);
  autoscroll(x_root, y_root);
}

void MatrixInteraction::pointer_released(int x_root, int y_root) {
  EndOnError guard(*this);
  if (state == PRESSED) {
    // A grid chip was selected on the press; a shelf chip shows its targets.
    state = IDLE;
    // The state is already IDLE, so if `click_chip` declines, the gesture is simply over;
    // otherwise it moves on to PREVIEW.
    if (from_shelf_ && block_id) click_chip(*block_id);
    return;
  }
  if (state != DRAGGING) return;
  if (screen_.over_shelf(x_root, y_root)) {
    // The gesture ends before the block is unassigned, so the overlays are gone when the screen
    // changes the schedule. A shelf chip released over the shelf has nothing to unassign.
    const std::string id = block_id.value_or("");
    const bool from_grid = !from_shelf_;
    finish();
    if (from_grid && !id.empty()) screen_.unassign(id);
    return;
  }
  // The cell the drag marked is the one the release uses.
  const std::optional<Cell> cell = drop_cell(x_root, y_root);
  const std::optional<SlotKey> slot = cell ? start_of(cell->row, cell->day, cell->period_id) : std::nullopt;
  // Taken before the drop, so the message names the block as it was labelled before any edit.
  const std::string label = block_label(block_id.value_or(""));
  refusal.clear();
  if (slot && drop(*slot)) return;
  // Over the grid, a drop that moves nothing says why; a release elsewhere just ends the drag.
  if (!slot && canvas_point(x_root, y_root))
    refusal = core::i18n::t(cell ? "manual.drop.no_start" : "manual.drop.no_row");
  if (!refusal.empty()) screen_.refused(label, refusal);
  // A drop the project refused has ended the gesture already: the ghost just goes.
  if (state == DRAGGING) return_home();
}

// Off the block's rows, the pointer's column is kept and the nearest of its rows is used. With
// rows 2 and 9 and the pointer on row 4, the distances are 2 and 5, so row 2 is chosen. Without
// rows, or outside the body, there is no cell.
std::optional<Cell> MatrixInteraction::drop_cell(int x_root, int y_root) const {
  const Grid* g = grid();
  const std::optional<Point> point = canvas_point(x_root, y_root);
  if (!g || !point || rows_.empty()) return std::nullopt;
  const std::optional<Cell> under = g->cell_at(point->first, point->second);
  if (!under) return std::nullopt;
  if (std::find(rows_.begin(), rows_.end(), under->row) != rows_.end()) return under;
  // The rows the body shows whole, from its top to its bottom edge in canvas coordinates.
  const auto [width, height] = g->body_size();
  const double top = g->canvas_of(0, 0).second, bottom = g->canvas_of(0, height).second;
  const layout::GridLayout& lay = g->layout();
  std::optional<Cell> best;
  int distance = 0;
  for (int row : rows_) {
    const layout::Box box = lay.cell_box(row, under->day, under->period_id);
    // A row cut off by the top or bottom edge is passed over, so a drop does not land on a row the
    // user cannot fully see.
    if (box.y0 < top || box.y1 > bottom) continue;
    const int d = std::abs(row - under->row);
    // The strict comparison keeps the earlier row on a tie, which is the upper one because
    // `rows_of` lists them in ascending order.
    if (!best || d < distance) {
      best = Cell{row, under->day, under->period_id};
      distance = d;
    }
  }
  return best;
}

bool MatrixInteraction::drop(const SlotKey& where) {
  refusal.clear();
  if (!block_id) return false;
  const me::Target* found = me::find_target(targets, where.first, where.second);
  if (!found || !me::is_droppable(found->kind)) {
    // The block's own place leaves the refusal empty, so the caller reports nothing and only sends
    // the ghost home.
    if (!found)
      refusal = core::i18n::t("manual.drop.no_start");
    else if (found->kind != me::ORIGIN)
      refusal = describe(*found);
    return false;
  }
  EndOnError guard(*this);
  // Copies: ending the gesture below empties the targets.
  const me::Target target = *found;
  const std::string id = *block_id;
  const me::SnapshotOf snapshot = [this](const std::string& block) { return project_.snapshot(block); };
  me::Home home;
  // A block without a snapshot leaves `home` empty. Snapshots are read here, before the edit,
  // because they describe the state the action starts from.
  if (const auto now = project_.snapshot(id)) home = SlotKey{now->day, now->period_id};
  const std::optional<core::history::Action> action =
      me::drop_action(id, where.first, where.second, target, snapshot, home);
  // Ends the gesture before the project changes, so no overlay of the old schedule outlives it.
  // The IDLE state also tells `pointer_released` to skip the return animation if the edit is then
  // refused.
  finish();
  if (!action) return false;
  // Held at the gate, the drop changed nothing and says nothing: the gate told why already.
  const core::project::EditOutcome outcome = project_.apply_edit(*action);
  if (!outcome.applied()) {
    static const core::SchoolData none;
    const core::SchoolData* data = project_.data();
    for (const me::Violation& v : outcome.refused)
      refusal += (refusal.empty() ? "" : "\n") + violation_text(data ? *data : none, v);
    return false;
  }
  screen_.select_block(id);
  return true;
}

void MatrixInteraction::cancel() {
  // RETURNING is left out: Escape during the glide changes nothing, and the animation ends the
  // gesture itself.
  if (state == PRESSED || state == DRAGGING || state == PREVIEW) finish();
}

std::optional<SlotKey> MatrixInteraction::start_of(int row, const std::string& day,
                                                   const std::string& period_id) const {
  if (std::find(rows_.begin(), rows_.end(), row) == rows_.end()) return std::nullopt;
  if (grab_ == 0) return SlotKey{day, period_id};
  const Grid* g = grid();
  if (!g) return std::nullopt;
  const layout::GridLayout& lay = g->layout();
  const layout::Column* column = lay.find_column(day, period_id);
  if (!column) return std::nullopt;
  const int index = column->index - grab_;
  if (index < 0 || static_cast<std::size_t>(index) >= lay.columns.size()) return std::nullopt;
  const layout::Column& start = lay.columns[static_cast<std::size_t>(index)];
  // A block may not start on another day than the one pointed at. If columns 0 to 5 were the first
  // day, a grab of 2 with the pointer on column 7 would give column 5, which is rejected.
  if (start.day != day) return std::nullopt;
  return SlotKey{day, start.period_id};
}

std::string MatrixInteraction::target_text(int row, const std::string& day, const std::string& period_id) const {
  const std::optional<SlotKey> slot = start_of(row, day, period_id);
  if (!slot) return {};
  const me::Target* target = me::find_target(targets, slot->first, slot->second);
  if (!target || target->kind == me::ORIGIN) return {};
  return describe(*target);
}

void MatrixInteraction::finish() {
  // The state is reset before the grid is touched, so a failing grid call cannot leave the gesture
  // running. `block_id` and `badge_` keep their last values, which is why the state, not these,
  // tells whether a gesture is on.
  state = IDLE;
  targets.clear();
  rows_.clear();
  Grid* g = grid();
  if (!g) return;
  std::exception_ptr first;
  // Each cleanup runs even if an earlier one threw; the first error is passed on once all have
  // been tried.
  const auto attempt = [&first](const std::function<void()>& fn) {
    try {
      fn();
    } catch (...) {
      if (!first) first = std::current_exception();
    }
  };
  attempt([g] { g->hide_tip(); });
  attempt([g] { g->mark_drop(std::nullopt); });
  attempt([g] { g->hide_ghost(); });
  attempt([g] { g->clear_targets(); });
  if (first) std::rethrow_exception(first);
}

// Called from the guard's destructor during unwinding, where a second escaping exception would
// terminate the program.
void MatrixInteraction::abandon() noexcept {
  try {
    finish();
  } catch (...) {
    // The error that ended the gesture is the one passed on.
  }
}

void MatrixInteraction::return_home() {
  Grid* g = grid();
  if (!g) {
    finish();
    return;
  }
  g->clear_targets();
  // A shelf chip has no place on the grid to glide to, and without a ghost there is nothing to
  // move.
  if (from_shelf_ || !g->ghost_shown()) {
    finish();
    return;
  }
  state = RETURNING;
  // Both ends are fixed once in screen coordinates and handed from frame to frame, so every frame
  // moves along the same straight line.
  const Point start = g->ghost_at();
  const Point end = g->screen_point(home_xy_.first, home_xy_.second);
  step(1, start, end);
}

void MatrixInteraction::step(int n, Point start, Point end) {
  // A timer call that arrives after the gesture has ended in some other way stops here.
  if (state != RETURNING) return;
  Grid* g = grid();
  if (!g || !g->exists()) {
    // Nothing is left to animate; the gesture must not stay stuck in its return.
    state = IDLE;
    targets.clear();
    rows_.clear();
    return;
  }
  // Frames count from 1, so the last one has f = 1 and puts the ghost exactly on its place; one
  // more call then ends the gesture. With 4 frames, f runs 0.25, 0.5, 0.75, 1 and the fifth call
  // finishes.
  if (n > RETURN_FRAMES) {
    finish();
    return;
  }
  const double f = static_cast<double>(n) / RETURN_FRAMES;
  g->move_ghost(start.first + (end.first - start.first) * f, start.second + (end.second - start.second) * f);
  timer_.after(RETURN_MS, [this, n, start, end] { step(n + 1, start, end); });
}

std::optional<Point> MatrixInteraction::canvas_point(int x_root, int y_root) const {
  const Grid* g = grid();
  if (!g) return std::nullopt;
  const auto [bx, by] = g->body_origin();
  const auto [width, height] = g->body_size();
  const int x = x_root - bx, y = y_root - by;
  // The far edges are excluded: a body 400 wide accepts x from 0 to 399.
  if (x < 0 || x >= width || y < 0 || y >= height) return std::nullopt;
  return g->canvas_of(x, y);
}

void MatrixInteraction::autoscroll(int x_root, int y_root) {
  Grid* g = grid();
  if (!g) return;
  const int edge = ui::palette::px(SCROLL_EDGE);
  const auto [bx, by] = g->body_origin();
  const auto [width, height] = g->body_size();
  const int x = x_root - bx, y = y_root - by;
  if (!scroll_armed_) {
    // With a width of 400 and an edge of 20, x from 20 to 380 counts as inside. A body no wider
    // than two edges has no such middle, so all of it counts; otherwise a shelf drag could not arm
    // scrolling there. Both axes must be inside at the same moment.
    const bool inner_x = width <= 2 * edge ? x >= 0 && x < width : x >= edge && x <= width - edge;
    const bool inner_y = height <= 2 * edge ? y >= 0 && y < height : y >= edge && y <= height - edge;
    if (!inner_x || !inner_y) return;
    scroll_armed_ = true;
  }
  // The view fractions run from 0 to 1 and stop the scrolling at the ends of the content. The axes
  // are handled separately, so a pointer in a corner scrolls both ways, by one unit for each move.
  const auto [x0, x1] = g->xview();
  const auto [y0, y1] = g->yview();
  if (x < edge && x0 > 0.0)
    g->xview_scroll(-1);
  else if (x > width - edge && x1 < 1.0)
    g->xview_scroll(1);
  if (y < edge && y0 > 0.0)
    g->yview_scroll(-1);
  else if (y > height - edge && y1 < 1.0)
    g->yview_scroll(1);
}

}  // namespace ui::matrix::interaction_logic
