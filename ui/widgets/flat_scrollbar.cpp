/*
 * Draws a scrollbar as one rectangle on a canvas and turns pointer events into scroll commands.
 * The scrolled widget reports its visible fractions through `set`, which stores them and redraws
 * the thumb. Presses and drags do not move the thumb themselves: they call the command, and the
 * thumb follows when the widget reports its new view. A drag lasts while `drag_offset_` holds a
 * value.
 */
#include "ui/widgets/flat_scrollbar.hpp"

#include "ui/look/colors.hpp"
#include "ui/look/theme.hpp"

namespace ui::widgets {

using theme::px;
using theme::TOKENS;

FlatScrollbar::FlatScrollbar(const tk::Widget& parent, std::string_view orient, tk::ArgsCommand command,
                             std::string_view bg)
    : vertical_(orient == "vertical"),
      command_(std::move(command)),
      idle_(colors::blend(TOKENS.border, TOKENS.text_muted, 0.35)),
      active_(TOKENS.text_muted) {
  // Along the track only one pixel is asked for; the real length comes from the parent's layout,
  // and <Configure> redraws the thumb for it.
  canvas_ = tk::Canvas::create(parent, {{"-bg", bg.empty() ? std::string_view(TOKENS.bg) : bg},
                                        {"-bd", 0},
                                        {"-highlightthickness", 0},
                                        {"-width", vertical_ ? px(THICKNESS) : 1},
                                        {"-height", vertical_ ? 1 : px(THICKNESS)}});
  thumb_ = canvas_.create_rectangle(0, 0, 0, 0, {{"-width", 0}, {"-fill", idle_}});
  canvas_.bind("<Configure>", [this](const tk::Event&) { redraw(); });
  canvas_.bind("<ButtonPress-1>", [this](const tk::Event& e) { on_press(e); });
  canvas_.bind("<B1-Motion>", [this](const tk::Event& e) { on_drag(e); });
  canvas_.bind("<ButtonRelease-1>", [this](const tk::Event&) { drag_offset_.reset(); });
  canvas_.bind("<Enter>", [this](const tk::Event&) { canvas_.itemconfigure(thumb_, {{"-fill", active_}}); });
  canvas_.bind("<Leave>", [this](const tk::Event&) { on_leave(); });
}

void FlatScrollbar::attach(const tk::Widget& scrolled) {
  const char* view = vertical_ ? "yview" : "xview";
  scrolled.configure(vertical_ ? "-yscrollcommand" : "-xscrollcommand", set_script());
  // The widget handle is captured by value and `view` points to a literal, so both outlive this
  // call.
  set_command([scrolled, view](std::span<const tk::Obj> args) { scrolled.call(view, args); });
}

tk::Obj FlatScrollbar::set_script() {
  return canvas_.interp().command(
      tk::ArgsCommand([this](std::span<const tk::Obj> args) {
        if (args.size() != 2) throw tk::Error("a scrollbar's set takes two fractions");
        set(args[0].str(), args[1].str());
      }),
      canvas_.path());
}

void FlatScrollbar::set(double first, double last) {
  if (first == first_ && last == last_) return;
  first_ = first;
  last_ = last;
  redraw();
}

void FlatScrollbar::set(std::string_view first, std::string_view last) {
  // Both texts are converted before either is stored, so a bad second one cannot leave half a new
  // pair.
  const double a = tk::Obj(first).to_double();
  const double b = tk::Obj(last).to_double();
  set(a, b);
}

int FlatScrollbar::length() const { return vertical_ ? canvas_.height() : canvas_.width(); }

ThumbSpan FlatScrollbar::thumb() const { return thumb_span(first_, last_, length(), px(MIN_THUMB)); }

void FlatScrollbar::redraw() {
  if (!needed()) {
    // Collapsed rather than deleted, so `thumb_` still names an item for colour changes and later
    // redraws.
    canvas_.coords(thumb_, {0, 0, 0, 0});
    return;
  }
  const ThumbSpan span = thumb();
  // The gap is across the track only; along it the thumb is drawn to the same ends that presses
  // are tested against.
  const int pad = px(2);
  if (vertical_)
    canvas_.coords(thumb_, {static_cast<double>(pad), span.start, static_cast<double>(canvas_.width() - pad), span.end});
  else
    canvas_.coords(thumb_, {span.start, static_cast<double>(pad), span.end, static_cast<double>(canvas_.height() - pad)});
}

void FlatScrollbar::on_press(const tk::Event& e) {
  if (!needed() || !command_) return;
  const ThumbSpan span = thumb();
  const double p = position(e);
  switch (press_action(span, p)) {
    case PressAction::Drag:
      // Keeps the grabbed point under the pointer: a press at 50 on a thumb starting at 40 stores
      // 10, and moving to 70 on a 200-pixel track asks for (70 − 10) / 200 = 0.3.
      drag_offset_ = p - span.start;
      break;
    case PressAction::PageBack:
      command_(std::vector<tk::Obj>{"scroll", -1, "pages"});
      break;
    case PressAction::PageForward:
      command_(std::vector<tk::Obj>{"scroll", 1, "pages"});
      break;
  }
}

void FlatScrollbar::on_drag(const tk::Event& e) {
  if (!drag_offset_ || !command_) return;
  const int track = length();
  // drag_fraction divides by the track's length, so a zero length must not reach it.
  if (track > 0) command_(std::vector<tk::Obj>{"moveto", drag_fraction(position(e), *drag_offset_, track)});
}

void FlatScrollbar::on_leave() {
  if (!drag_offset_) canvas_.itemconfigure(thumb_, {{"-fill", idle_}});
}

}  // namespace ui::widgets
