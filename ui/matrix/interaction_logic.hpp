#pragma once
// The display-free side of dragging a block in the timetable grid: the overlay kind the grid paints
// for each drop target, the grid rows that show a block's targets, the texts that name a block and
// say what dropping it on a target does, and the press, drag and drop state machine over small
// interfaces of the grid, the screen and a timer (the Tk side is ui/matrix/interaction).
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/project/project.hpp"
#include "core/school/models.hpp"
#include "core/solver/manual_edit.hpp"
#include "core/solver/problem.hpp"
#include "ui/matrix/layout.hpp"
#include "ui/matrix/view_logic.hpp"

namespace ui::matrix::interaction_logic {

using SlotKey = core::manual_edit::SlotKey;  // (day key, period id)

// The overlay kind of a target kind: a legal slot without reasons against it is "recommended", one
// with reasons "valid"; the block's own slot gets none; swap, replace and blocked keep their names.
std::optional<std::string> overlay_kind(std::string_view kind);
// The overlay kind of every start that gets one.
std::map<SlotKey, std::string> overlays(const core::manual_edit::Targets& targets);

// The grid rows of the block's teachers (teacher view), rooms (classroom view) or section (any
// other view), in grid order; empty for a block the problem does not know.
std::vector<int> rows_of(const core::problem::Problem& problem, const view_logic::GridModel& model,
                         std::string_view view, std::string_view block_id);

// Teacher id -> name and room id -> name.
struct Names {
  std::unordered_map<std::string, std::string> teachers;
  std::unordered_map<std::string, std::string> rooms;
};
Names names(const core::SchoolData& data);

// "Section · subject" of a block ("manual.block"); the block id itself when its lesson is unknown.
std::string block_label(const core::SchoolData& data, std::string_view block_id);

// The change of the quality figure with its sign and two decimals in the language's form: "+0.25",
// "-1.23", and "±0.00" for a change that rounds to nothing (never "-0.00").
std::string quality_text(double delta);

// The text of a rule's refusal with its entities named as the grid names them: teachers and rooms
// by name, sections by their row label, blocks as block_label gives them.
std::string violation_text(const core::SchoolData& data, const core::manual_edit::Violation& violation);
// The violation's parameters with those names in place of the identifiers, as violation_text
// renders its message_key with them.
core::Params violation_params(const core::SchoolData& data, const core::manual_edit::Violation& violation);

// What dropping the block on the target does, one or more lines.
std::string describe(const core::SchoolData& data, const core::manual_edit::Target& target);

// ---- the press, drag and drop state machine ----------------------------------------------------

// Design pixels the pointer must move along one axis before a press becomes a drag.
inline constexpr int DRAG_THRESHOLD = 4;
// Design pixels: the band inside each edge of the body canvas in which a drag scrolls the grid.
inline constexpr int SCROLL_EDGE = 28;
// Moves of the return animation and the milliseconds between two of them.
inline constexpr int RETURN_FRAMES = 6;
inline constexpr int RETURN_MS = 20;

inline constexpr std::string_view IDLE = "idle";
inline constexpr std::string_view PRESSED = "pressed";
inline constexpr std::string_view DRAGGING = "dragging";
inline constexpr std::string_view RETURNING = "returning";
inline constexpr std::string_view PREVIEW = "preview";

// The resource kind in whose scope the drop targets of a view are computed: section by grade,
// teacher by teacher, room by classroom. Throws std::out_of_range for any other view.
core::problem::ResourceKind scope(std::string_view view);

using Cell = view_logic::Cell;
using Point = std::pair<double, double>;

// A chip as the grid finds it under a cell: its record and the period id of its first cell.
struct Chip {
  view_logic::BadgeSpec badge;
  std::string start_period;
};

// The timetable grid widget as the interaction uses it. Canvas coordinates are those of the body
// canvas; screen coordinates are the pointer's.
class Grid {
 public:
  virtual ~Grid() = default;
  // False once the widget is gone.
  virtual bool exists() const = 0;
  virtual const layout::GridLayout& layout() const = 0;
  virtual std::optional<Cell> cell_at(double canvas_x, double canvas_y) const = 0;
  virtual std::optional<Chip> chip_at(const Cell& cell) const = 0;
  // Paints the overlays on the rows; the number of cells painted.
  virtual int show_targets(const std::vector<int>& rows, const std::map<SlotKey, std::string>& kinds) = 0;
  virtual void clear_targets() = 0;
  // Marks the cell that releasing the block now would use (none: no cell is marked).
  virtual void mark_drop(const std::optional<Cell>& cell) = 0;
  // Lets the body finish its pending drawing.
  virtual void update_idletasks() = 0;
  virtual void show_ghost(const view_logic::BadgeSpec& badge, double x_root, double y_root) = 0;
  virtual void move_ghost(double x_root, double y_root) = 0;
  virtual void hide_ghost() = 0;
  virtual bool ghost_shown() const = 0;
  // The last screen point at which the ghost was shown or moved.
  virtual Point ghost_at() const = 0;
  // The screen point of a canvas point at the current scroll position.
  virtual Point screen_point(double canvas_x, double canvas_y) const = 0;
  // The body's cell tooltip.
  virtual void schedule_tip(const std::string& text, int x_root, int y_root) = 0;
  virtual void hide_tip() = 0;
  // The body canvas: its screen position and size, window to canvas coordinates, the visible
  // fractions (first, last) of each axis, and scrolling by units.
  virtual std::pair<int, int> body_origin() const = 0;
  virtual std::pair<int, int> body_size() const = 0;
  virtual Point canvas_of(double window_x, double window_y) const = 0;
  virtual Point xview() const = 0;
  virtual Point yview() const = 0;
  virtual void xview_scroll(int units) = 0;
  virtual void yview_scroll(int units) = 0;
};

// What the interaction asks of the timetable screen.
class Screen {
 public:
  virtual ~Screen() = default;
  // The screen's grid; none while it has not built one.
  virtual Grid* grid() = 0;
  virtual std::string current_view() const = 0;
  // The grid model shown.
  virtual const view_logic::GridModel& model() const = 0;
  virtual void select_block(const std::optional<std::string>& block_id) = 0;
  // The screen point lies on the shelf of unplaced blocks.
  virtual bool over_shelf(int x_root, int y_root) = 0;
  // Takes the block off the timetable through the project; whether it was.
  virtual bool unassign(const std::string& block_id) = 0;
  // Tells the user why a drop moved nothing: the block as block_label names it, and the reason
  // (one or more lines).
  virtual void refused(const std::string& block, const std::string& reason) = 0;
};

// One pending call at a time.
class Timer {
 public:
  virtual ~Timer() = default;
  // Calls `fn` once, `ms` milliseconds from now.
  virtual void after(int ms, std::function<void()> fn) = 0;
};

// A pointer event of the body canvas: its position in the canvas window and on the screen.
struct Pointer {
  int x = 0, y = 0;
  int x_root = 0, y_root = 0;
};

// Turns presses, drags and releases on the grid and on the shelf into manual timetable edits. It
// never places or removes a block itself: targets come from core::manual_edit::targets and every
// edit is an action applied through the project. Whatever ends a gesture, an error included, leaves
// it idle with no ghost, overlays or tooltip.
class MatrixInteraction {
 public:
  MatrixInteraction(core::project::Project& project, Screen& screen, Timer& timer);
  virtual ~MatrixInteraction() = default;
  MatrixInteraction(const MatrixInteraction&) = delete;
  MatrixInteraction& operator=(const MatrixInteraction&) = delete;

  // The screen's grid, read anew at every use.
  Grid* grid() const { return screen_.grid(); }
  // The project can be edited and the current view is one of `enabled_views`.
  bool can_drag() const;
  // The grid rows of the block's entities in the current view, in grid order.
  std::vector<int> rows_of(std::string_view block_id) const;
  // Asks for the block's targets, paints them on its rows and lets the body redraw; the number of
  // overlay cells painted. Needs a grid and a schedule state (std::logic_error otherwise).
  int compute(const std::string& block_id);
  std::string block_label(std::string_view block_id) const;
  std::string describe(const core::manual_edit::Target& target) const;

  // Button 1 pressed, moved and released on the body canvas.
  void on_press(const Pointer& pointer);
  void on_motion(const Pointer& pointer) { pointer_moved(pointer.x_root, pointer.y_root); }
  void on_release(const Pointer& pointer) { pointer_released(pointer.x_root, pointer.y_root); }
  // A press on a shelf chip.
  void press_chip(const std::string& block_id, const view_logic::BadgeSpec& badge, int x_root, int y_root);
  // Shows the block's targets as a preview; the number of overlays, 0 when refused.
  int click_chip(const std::string& block_id);
  // Motion with the button held and its release, from the grid or from the shelf.
  void pointer_moved(int x_root, int y_root);
  void pointer_released(int x_root, int y_root);
  // Drops `block_id` on the start slot; true when the project applied the edit, else `refusal`
  // says why (empty for the block's own slot, where nothing is to be done).
  bool drop(const SlotKey& where);
  // The cell of the block's rows that releasing it with the pointer at this screen point uses: the
  // cell under the pointer when it is on one of them, else the cell in the pointer's column of the
  // nearest of them that the body shows whole (the slot is the column's: a block keeps its rows).
  // None off the body, off the grid's cells and while no row of the block shows.
  std::optional<Cell> drop_cell(int x_root, int y_root) const;
  // Abandons a press, a drag or a preview; a return animation runs to its end.
  void cancel();
  // The start slot the block gets when dropped with the pointer over this cell.
  std::optional<SlotKey> start_of(int row, const std::string& day, const std::string& period_id) const;
  // What dropping over this cell does; empty off the block's rows and on its own slot.
  std::string target_text(int row, const std::string& day, const std::string& period_id) const;

  std::string_view state = IDLE;
  // Why the last drop moved nothing ("" when it did, or on the block's own slot).
  std::string refusal;
  // The block of the current or last gesture (kept when a gesture ends).
  std::optional<std::string> block_id;
  // The target of every start slot of `block_id`, while a gesture shows them.
  core::manual_edit::Targets targets;
  std::vector<std::string> enabled_views{std::string(view_logic::BY_GRADE), std::string(view_logic::BY_TEACHER),
                                         std::string(view_logic::BY_CLASSROOM)};
  // Milliseconds of the last computation: the rules, the painting (forced redraw included), both.
  double last_targets_ms = 0.0;
  double last_paint_ms = 0.0;
  double last_compute_ms = 0.0;

  // The gesture's own record.
  const std::vector<int>& rows() const { return rows_; }
  int grab() const { return grab_; }
  std::pair<int, int> press_point() const { return press_; }
  const std::optional<view_logic::BadgeSpec>& badge() const { return badge_; }
  bool from_shelf() const { return from_shelf_; }
  Point home() const { return home_xy_; }

 private:
  class EndOnError;
  // Ends the gesture: idle, no targets; then tooltip, ghost and overlays go (every one of them is
  // tried; the first error is passed on).
  void finish();
  // The same without passing errors on, for a gesture that an error is ending.
  void abandon() noexcept;
  void return_home();
  void step(int n, Point start, Point end);
  std::optional<Point> canvas_point(int x_root, int y_root) const;
  void autoscroll(int x_root, int y_root);

  core::project::Project& project_;
  Screen& screen_;
  Timer& timer_;
  std::vector<int> rows_;
  int grab_ = 0;
  bool scroll_armed_ = false;  // the drag may scroll the grid near its edges
  std::pair<int, int> press_{0, 0};
  std::optional<view_logic::BadgeSpec> badge_;
  bool from_shelf_ = false;
  Point home_xy_{0.0, 0.0};
};

}  // namespace ui::matrix::interaction_logic
