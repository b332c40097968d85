#pragma once
// The thin, flat scrollbar used in place of the stock ones: a canvas with a plain track and one
// thumb, no arrows. It speaks Tk's scrollbar protocol: the scrolled widget's -yscrollcommand (or
// -xscrollcommand) calls `set`, and the bar's command receives ("moveto", fraction) or
// ("scroll", ±1, "pages"), the arguments of the scrolled widget's yview (or xview).
// Made with tk::make<FlatScrollbar>(parent, ...).
#include <string_view>
#include <utility>

#include "ui/tk/tk.hpp"
#include "ui/widgets/geometry.hpp"

namespace ui::widgets {

class FlatScrollbar : public tk::Object {
 public:
  static constexpr int THICKNESS = 10;  // across the track, design pixels
  static constexpr int MIN_THUMB = 28;  // shortest thumb along the track, design pixels

  // `orient` "vertical", anything else makes a horizontal bar; `bg` empty: TOKENS.bg.
  explicit FlatScrollbar(const tk::Widget& parent, std::string_view orient = "vertical", tk::ArgsCommand command = {},
                         std::string_view bg = {});

  const tk::Canvas& widget() const { return canvas_; }
  bool vertical() const { return vertical_; }

  // Replaces the scroll command (a bar may be made without one and get it later).
  void set_command(tk::ArgsCommand command) { command_ = std::move(command); }
  // Wires a scrollable widget both ways: its -yscrollcommand (-xscrollcommand for a horizontal
  // bar) to `set`, and the bar's command to its yview (xview).
  void attach(const tk::Widget& scrolled);
  // A script value that calls `set` with the two fractions Tk appends, for a -yscrollcommand.
  tk::Obj set_script();

  // The visible part of the content as fractions; redraws only when the pair changed.
  void set(double first, double last);
  // The same with the texts Tk passes; throws tk::Error (keeping the old pair) when one is no number.
  void set(std::string_view first, std::string_view last);
  std::pair<double, double> get() const { return {first_, last_}; }
  // Whether part of the content lies outside the view.
  bool needed() const { return scroll_needed(first_, last_); }

  // The thumb's current span along the track, in pixels.
  ThumbSpan thumb() const;
  // Thumb colours: idle, and while the pointer is over the bar or a drag runs.
  const std::string& idle_color() const { return idle_; }
  const std::string& active_color() const { return active_; }
  // The thumb rectangle's canvas item.
  long long thumb_item() const { return thumb_; }

 private:
  int length() const;
  double position(const tk::Event& e) const { return vertical_ ? e.y : e.x; }
  void redraw();
  void on_press(const tk::Event& e);
  void on_drag(const tk::Event& e);
  void on_leave();

  bool vertical_;
  tk::ArgsCommand command_;
  double first_ = 0.0;
  double last_ = 1.0;
  std::string idle_;
  std::string active_;
  std::optional<double> drag_offset_;
  tk::Canvas canvas_;
  long long thumb_ = 0;
};

}  // namespace ui::widgets
