#pragma once
// The drag ghost of a lesson chip: a small borderless, topmost window in the chip's colour with its
// text, framed in the primary colour, that follows the pointer during a drag. Where the window
// system lets the pointer pass through it, the ghost stands under the pointer; otherwise beside it.
#include <optional>
#include <string>
#include <utility>

#include "ui/tk/widget.hpp"

namespace ui::matrix {

class GhostWindow {
 public:
  explicit GhostWindow(tk::Widget owner);
  ~GhostWindow();
  GhostWindow(const GhostWindow&) = delete;
  GhostWindow& operator=(const GhostWindow&) = delete;

  // Whether a ghost window exists.
  bool shown() const;
  // Shows a new ghost (an earlier one goes) of width × height pixels for the pointer at (x_root,
  // y_root); `anchor_width` is the width of one period of the chip.
  void show(const std::string& text, const std::string& color, int width, int height, int anchor_width,
            double x_root, double y_root);
  // Follows the pointer; nothing without a ghost.
  void move(double x_root, double y_root);
  // The ghost window's screen position; (0, 0) without a ghost.
  std::pair<int, int> position() const;
  // Destroys the ghost window, if any; the values of the last show stay.
  void hide();

  const std::optional<tk::Toplevel>& window() const { return window_; }
  std::pair<int, int> size{0, 0};
  std::pair<double, double> at{0.0, 0.0};  // the last pointer position given
  bool click_through = false;              // whether the last show made its window click-through
  std::string text;

 private:
  std::string geometry(double x_root, double y_root) const;
  static bool make_click_through(const tk::Toplevel& window, bool hidden);

  tk::Widget owner_;
  std::optional<tk::Toplevel> window_;
  int anchor_ = 0;
};

}  // namespace ui::matrix
