#pragma once
// A frame for content that may be taller than its space: the content goes into `body`, shown in a
// canvas at the full visible width (never scrolling sideways), with a thin vertical bar at the
// right edge only while the content is taller than the view. A widget inside that gets the focus
// (Tab reaching it) is scrolled into sight. The content keeps the height it asks for, also when a
// widget inside changes it, so that every widget of it is mapped and Tab reaches each.
//
// One application-wide wheel handler (bound by the first scroll frame of the interpreter, or by
// install_wheel_routing) gives each wheel event to the innermost scrolling area under the pointer (a
// scroll frame, or an area that joined with route_wheel), unless the widget under the pointer
// scrolls itself (texts, trees, lists). Drop-down fields and spinboxes never change their value by
// the wheel, focused or not: over one, the wheel scrolls the area around it like over a label, so
// that a turn of the wheel never changes a value (a value changes by a click or by keys).
// A bar that keeps appearing and disappearing (showing it narrows the content, which shortens
// it...) is stopped after BarFlipGuard::MAX_FLIPS changes per frame size, with one warning and the
// entry "scroll_frame.bar" in relayout::tripped().
//
// Made with tk::make<ScrollFrame>(parent, ...).
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "ui/tk/tk.hpp"
#include "ui/widgets/flat_scrollbar.hpp"
#include "ui/widgets/geometry.hpp"

namespace ui::widgets {

class ScrollFrame : public tk::Object {
 public:
  // Tk classes of widgets that handle the wheel themselves.
  static constexpr std::array<std::string_view, 3> SELF_SCROLLING = {"Text", "Treeview", "Listbox"};
  // Tk classes whose own wheel bindings step their value; install_wheel_routing takes those steps
  // away.
  static constexpr std::array<std::string_view, 2> WHEEL_STEPPED = {"TCombobox", "TSpinbox"};

  // Puts the wheel routing in place for the interpreter (once; later calls do nothing): the
  // application-wide handler, and the class bindings of WHEEL_STEPPED replaced by ones that hand
  // every wheel event on to the routing.
  static void install_wheel_routing(tk::Interp& interp);
  // Lets a scrolling area that is not a scroll frame (a canvas that shows a frame of rows) take the
  // wheel events over every widget inside it: `scroll` receives the wheel's delta (120 per notch,
  // positive toward the start). A nearer scroll frame or area inside it decides first. The area
  // leaves the routing when its widget is destroyed.
  static void route_wheel(const tk::Widget& area, std::function<void(int delta)> scroll);

  // `bg` empty: TOKENS.bg.
  explicit ScrollFrame(const tk::Widget& parent, std::string_view bg = {});
  ~ScrollFrame() override;

  const tk::Widget& widget() const { return frame_; }
  // The content area: callers create their widgets inside it.
  const tk::Widget& body() const { return body_; }
  // The viewport (callers may move its view, e.g. to the top after new content).
  const tk::Canvas& canvas() const { return canvas_; }
  const FlatScrollbar& bar() const { return *bar_; }

  // Lays out at once after the caller changed the content, without waiting for a size event.
  void refresh();
  // New content at the same size gets a new allowance of bar changes.
  void new_content() { guard_.new_content(); }
  bool bar_shown() const { return bar_shown_; }
  // Whether `widget` is this frame or lies inside it.
  bool contains(const tk::Widget& widget) const;
  // Scrolls by the wheel's delta (120 per notch; positive toward the start), only while the bar shows.
  void scroll_wheel(int delta);

 private:
  void layout();
  // A widget of `path` inside the frame changed its place or size: lays out again at idle when the
  // content now asks for another height.
  void content_changed(const std::string& path);
  // Scrolls the widget of `path` inside, which has just got the focus, into sight (its top first,
  // when taller than the view).
  void show_focus(const std::string& path);
  static void on_wheel(const tk::Event& e);

  tk::Widget frame_;
  tk::Canvas canvas_;
  std::shared_ptr<FlatScrollbar> bar_;
  tk::Widget body_;
  long long window_ = 0;
  bool bar_shown_ = false;
  // The content's requested height at the last layout.
  int laid_height_ = -1;
  tk::Timer relayout_;
  BarFlipGuard guard_;
};

}  // namespace ui::widgets
