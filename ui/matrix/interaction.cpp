/*
 * Connects the display-free drag state machine to Tk: mouse and Escape events become calls on it,
 * and what it asks of the grid and the timer becomes widget calls. The event handlers hold a weak
 * pointer to a shared slot with the interaction's address, so an event that comes after its
 * destruction finds the slot expired and does nothing. The grid is held weakly too and locked anew
 * for each call.
 */
#include "ui/matrix/interaction.hpp"

#include <stdexcept>

namespace ui::matrix {

namespace il = interaction_logic;

// The shared pointer taken here ends with the call, so the returned reference lasts only as long
// as another owner keeps the grid.
MatrixGrid& GridPort::g() const {
  const std::shared_ptr<MatrixGrid> grid = grid_.lock();
  if (!grid) throw std::logic_error("the timetable grid is gone");
  return *grid;
}

bool GridPort::exists() const {
  const std::shared_ptr<MatrixGrid> grid = grid_.lock();
  return grid && grid->widget().exists();
}

std::optional<il::Chip> GridPort::chip_at(const il::Cell& cell) const {
  const MatrixGrid& grid = g();
  const view_logic::BadgeSpec* badge = grid.badge_at(cell);
  if (!badge) return std::nullopt;
  // The chip's start cell is on the pressed cell's row and day.
  for (const auto& start : grid.cells_of(badge->block_id))
    if (start.row == cell.row && start.day == cell.day) return il::Chip{*badge, start.period_id};
  return std::nullopt;
}

void GridPort::update_idletasks() { g().body.interp().update_idletasks(); }

void TkTimer::after(int ms, std::function<void()> fn) {
  // At most one call is pending: a new request replaces the one still waiting.
  pending_.cancel();
  pending_ = owner_.after(ms, std::move(fn));
}

// The base receives a reference to `timer_` before that member is constructed, so the base
// constructor may store it but must not call it.
MatrixInteraction::MatrixInteraction(core::project::Project& project, il::Screen& screen, tk::Widget timer_owner)
    : il::MatrixInteraction(project, screen, timer_), timer_(std::move(timer_owner)),
      self_(std::make_shared<MatrixInteraction*>(this)) {}

MatrixInteraction::~MatrixInteraction() = default;

void MatrixInteraction::attach(MatrixGrid& grid) {
  const std::weak_ptr<MatrixInteraction*> self = self_;
  const auto pointer = [](const tk::Event& e) { return il::Pointer{e.x, e.y, e.x_root, e.y_root}; };
  tk::Interp* in = &grid.body.interp();
  grid.body.bind("<ButtonPress-1>", [self, pointer, in](const tk::Event& e) {
    // A click on the grid gives it the keyboard, wherever the focus was (the shelf's search): the
    // timetable's keys then act on the block the click selects.
    if (const tk::Widget pressed(*in, e.widget); pressed.exists()) pressed.focus_set();
    if (auto s = self.lock()) (*s)->on_press(pointer(e));
  }, tk::Bind::Add);
  grid.body.bind("<B1-Motion>", [self, pointer](const tk::Event& e) {
    if (auto s = self.lock()) (*s)->on_motion(pointer(e));
  }, tk::Bind::Add);
  grid.body.bind("<ButtonRelease-1>", [self, pointer](const tk::Event& e) {
    if (auto s = self.lock()) (*s)->on_release(pointer(e));
  }, tk::Bind::Add);
  grid.target_text = [self](int row, const std::string& day, const std::string& period_id) {
    const auto s = self.lock();
    return s ? (*s)->target_text(row, day, period_id) : std::string();
  };
  grid.widget().toplevel().bind("<Escape>", [self](const tk::Event&) {
    if (auto s = self.lock()) (*s)->cancel();
  }, tk::Bind::Add);
}

}  // namespace ui::matrix
