#pragma once
// The drag-and-drop interaction of the timetable grid on Tk: the grid widget and a Tk timer behind
// the interfaces of the display-free state machine (ui/matrix/interaction_logic), and `attach`,
// which binds button 1 on the grid's body and Escape on its toplevel to the interaction.
#include <memory>

#include "ui/matrix/canvas_grid.hpp"
#include "ui/matrix/interaction_logic.hpp"
#include "ui/tk/interp.hpp"
#include "ui/tk/widget.hpp"

namespace ui::matrix {

// The grid widget as the interaction uses it; reports no grid once the widget is gone.
class GridPort : public interaction_logic::Grid {
 public:
  explicit GridPort(std::weak_ptr<MatrixGrid> grid) : grid_(std::move(grid)) {}

  bool exists() const override;
  const layout::GridLayout& layout() const override { return g().grid_layout(); }
  std::optional<interaction_logic::Cell> cell_at(double canvas_x, double canvas_y) const override {
    return g().cell_at(canvas_x, canvas_y);
  }
  std::optional<interaction_logic::Chip> chip_at(const interaction_logic::Cell& cell) const override;
  int show_targets(const std::vector<int>& rows,
                   const std::map<interaction_logic::SlotKey, std::string>& kinds) override {
    return g().show_targets(rows, kinds);
  }
  void clear_targets() override { g().clear_targets(); }
  void mark_drop(const std::optional<interaction_logic::Cell>& cell) override { g().mark_drop(cell); }
  void update_idletasks() override;
  void show_ghost(const view_logic::BadgeSpec& badge, double x_root, double y_root) override {
    g().show_ghost(badge, x_root, y_root);
  }
  void move_ghost(double x_root, double y_root) override { g().move_ghost(x_root, y_root); }
  void hide_ghost() override { g().hide_ghost(); }
  bool ghost_shown() const override { return g().ghost_shown(); }
  interaction_logic::Point ghost_at() const override { return g().ghost().at; }
  interaction_logic::Point screen_point(double canvas_x, double canvas_y) const override {
    return g().screen_point(canvas_x, canvas_y);
  }
  void schedule_tip(const std::string& text, int x_root, int y_root) override {
    g().cell_tip().schedule(text, x_root, y_root);
  }
  void hide_tip() override { g().cell_tip().hide(); }
  std::pair<int, int> body_origin() const override { return {g().body.rootx(), g().body.rooty()}; }
  std::pair<int, int> body_size() const override { return {g().body.width(), g().body.height()}; }
  interaction_logic::Point canvas_of(double window_x, double window_y) const override {
    return {g().body.canvasx(window_x), g().body.canvasy(window_y)};
  }
  interaction_logic::Point xview() const override { return g().body.xview(); }
  interaction_logic::Point yview() const override { return g().body.yview(); }
  void xview_scroll(int units) override { g().body.xview_scroll(units, "units"); }
  void yview_scroll(int units) override { g().body.yview_scroll(units, "units"); }

 private:
  // The grid; std::logic_error once it is gone.
  MatrixGrid& g() const;
  std::weak_ptr<MatrixGrid> grid_;
};

// A Tk `after` of a widget that outlives the grid (the screen's frame); a call still pending goes
// with this object.
class TkTimer : public interaction_logic::Timer {
 public:
  explicit TkTimer(tk::Widget owner) : owner_(std::move(owner)) {}
  ~TkTimer() override { pending_.cancel(); }
  TkTimer(const TkTimer&) = delete;
  TkTimer& operator=(const TkTimer&) = delete;
  void after(int ms, std::function<void()> fn) override;

 private:
  tk::Widget owner_;
  tk::Timer pending_;
};

class MatrixInteraction : public interaction_logic::MatrixInteraction {
 public:
  // `timer_owner`: the widget whose timer runs the return animation.
  MatrixInteraction(core::project::Project& project, interaction_logic::Screen& screen, tk::Widget timer_owner);
  ~MatrixInteraction() override;

  // Binds "<ButtonPress-1>", "<B1-Motion>" and "<ButtonRelease-1>" of the grid's body and
  // "<Escape>" of its toplevel, each added to the bindings there, and gives the grid the texts of
  // the targets under the pointer. The bindings do nothing once this object is gone.
  void attach(MatrixGrid& grid);

 private:
  TkTimer timer_;
  std::shared_ptr<MatrixInteraction*> self_;
};

}  // namespace ui::matrix
