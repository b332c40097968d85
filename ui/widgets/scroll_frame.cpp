#include "ui/widgets/scroll_frame.hpp"

#include <algorithm>
#include <string>
#include <unordered_map>

#include "core/base/logging.hpp"
#include "ui/look/relayout.hpp"
#include "ui/look/theme.hpp"

namespace ui::widgets {

namespace {

// The live scroll frames by path (a frame leaves when its object goes).
std::unordered_map<std::string, ScrollFrame*>& registry() {
  static std::unordered_map<std::string, ScrollFrame*> frames;
  return frames;
}

// The scrolling areas that joined the routing without being scroll frames, by path.
std::unordered_map<std::string, std::function<void(int)>>& areas() {
  static std::unordered_map<std::string, std::function<void(int)>> routed;
  return routed;
}

// Kept on the root window: whether its interpreter's "all" tag carries the wheel handler (bound
// once and never removed), and whether the stepping controls' class bindings were replaced.
struct WheelBinding {
  bool bound = false;
  bool classes = false;
  bool focus = false;
  bool content = false;
};

}  // namespace

void ScrollFrame::install_wheel_routing(tk::Interp& interp) {
  auto& wheel = interp.attribute<WheelBinding>(".");
  if (!wheel.bound) {
    interp.bind_wheel("all", [](const tk::Event& e) {
      on_wheel(e);
      return tk::Flow::Continue;
    }, tk::Bind::Add);
    wheel.bound = true;
  }
  if (!wheel.focus) {
    // The focus coming to a widget (Tab reaching it) scrolls it into sight in every scroll frame
    // that holds it, the innermost first.
    interp.bind("all", "<FocusIn>", [](const tk::Event& e) {
      for (std::string path = e.widget;;) {
        if (auto it = registry().find(path); it != registry().end()) it->second->show_focus(e.widget);
        const auto dot = path.rfind('.');
        if (dot == 0 || dot == std::string::npos) break;
        path.resize(dot);
      }
      return tk::Flow::Continue;
    }, tk::Bind::Add);
    wheel.focus = true;
  }
  if (!wheel.content) {
    // A widget inside a scroll frame that changes its place or size (a label wrapped anew, a row of
    // buttons stacked) may change what the content asks for, which the canvas holding it never
    // tells: the frame lays out again once the change is done. Else the content stays as tall as
    // before, the packer squeezes its last widgets and unmaps the ones it has no room for, and
    // those are out of sight and out of Tab's reach whatever the scroll.
    interp.bind("all", "<Configure>", [](const tk::Event& e) {
      for (std::string path = e.widget;;) {
        const auto dot = path.rfind('.');
        if (dot == 0 || dot == std::string::npos) break;
        path.resize(dot);
        if (auto it = registry().find(path); it != registry().end()) it->second->content_changed(e.widget);
      }
      return tk::Flow::Continue;
    }, tk::Bind::Add);
    wheel.content = true;
  }
  if (wheel.classes) return;
  // Tk's own class bindings would step the value; these leave it and let the event go on to the
  // application-wide routing, as over any other widget.
  for (std::string_view cls : WHEEL_STEPPED)
    interp.bind_wheel(cls, [](const tk::Event&) { return tk::Flow::Continue; });
  wheel.classes = true;
}

void ScrollFrame::route_wheel(const tk::Widget& area, std::function<void(int delta)> scroll) {
  install_wheel_routing(area.interp());
  areas()[area.path()] = std::move(scroll);
  const std::string path = area.path();
  area.bind("<Destroy>", [path](const tk::Event& e) {
    if (e.widget == path) areas().erase(path);
    return tk::Flow::Continue;
  }, tk::Bind::Add);
}

ScrollFrame::ScrollFrame(const tk::Widget& parent, std::string_view bg) {
  const std::string color(bg.empty() ? std::string_view(theme::TOKENS.bg) : bg);
  frame_ = tk::Widget::create(parent, "frame", {{"-bg", color}, {"-bd", 0}, {"-highlightthickness", 0}});
  canvas_ = tk::Canvas::create(frame_, {{"-bg", color}, {"-bd", 0}, {"-highlightthickness", 0}});
  bar_ = tk::make<FlatScrollbar>(frame_, "vertical", tk::ArgsCommand{}, color);
  bar_->attach(canvas_);
  canvas_.pack({.side = tk::Side::Left, .fill = tk::Fill::Both, .expand = true});
  body_ = tk::Widget::create(canvas_, "frame", {{"-bg", color}, {"-bd", 0}, {"-highlightthickness", 0}});
  window_ = canvas_.create_window(0, 0, body_, {{"-anchor", "nw"}});
  body_.bind("<Configure>", [this](const tk::Event&) { layout(); });
  canvas_.bind("<Configure>", [this](const tk::Event&) { layout(); });
  // An unmapped canvas does not place its windows: content that grew while the frame was hidden
  // (a page that does not show) is laid out again when the frame shows, at the same size or not.
  canvas_.bind("<Map>", [this](const tk::Event&) { layout(); });
  install_wheel_routing(frame_.interp());
  registry()[frame_.path()] = this;
}

ScrollFrame::~ScrollFrame() {
  relayout_.cancel();
  auto it = registry().find(frame_.path());
  if (it != registry().end() && it->second == this) registry().erase(it);
}

void ScrollFrame::content_changed(const std::string& path) {
  // The body's own size is the frame's doing (its binding lays out at once).
  if (path == body_.path() || relayout_.pending() || !body_.exists()) return;
  if (path.size() <= body_.path().size() || path.compare(0, body_.path().size(), body_.path()) != 0 ||
      path[body_.path().size()] != '.')
    return;
  relayout_ = body_.after_idle([this] {
    if (body_.exists() && body_.reqheight() != laid_height_) layout();
  });
}

void ScrollFrame::refresh() {
  body_.interp().update_idletasks();
  layout();
}

bool ScrollFrame::contains(const tk::Widget& widget) const {
  if (widget.is_null()) return false;
  const std::string& p = widget.path();
  const std::string& own = frame_.path();
  return p == own || (p.size() > own.size() && p.compare(0, own.size(), own) == 0 && p[own.size()] == '.');
}

void ScrollFrame::show_focus(const std::string& path) {
  const tk::Widget focus(body_.interp(), path);
  if (!bar_shown_ || !focus.exists() || !contains(focus) || path == body_.path()) return;
  const int tall = body_.height();
  const int room = canvas_.height();
  if (tall <= room || room <= 1) return;
  const int top = focus.rooty() - body_.rooty();
  const int bottom = top + focus.height();
  const int shown = static_cast<int>(canvas_.canvasy(0));
  if (top < shown)
    canvas_.yview_moveto(static_cast<double>(top) / tall);
  else if (bottom > shown + room)
    canvas_.yview_moveto(static_cast<double>(std::min(top, bottom - room)) / tall);
}

void ScrollFrame::scroll_wheel(int delta) {
  if (!bar_shown_) return;
  if (const int units = wheel_units(delta)) canvas_.yview_scroll(units, "units");
}

void ScrollFrame::layout() {
  const int w = canvas_.width();
  const int h = canvas_.height();
  const int req = body_.reqheight();
  laid_height_ = req;
  const int tall = std::max(h, req);
  // Content shorter than the view fills it; taller content is shown at the height it asks for,
  // which the canvas then follows by itself as it changes (and the body's size events lay out
  // again).
  canvas_.itemconfigure(window_, {{"-width", w}, {"-height", req > h ? 0 : h}});
  canvas_.set_scrollregion(0, 0, w, tall);
  const bool need = req > h;
  const std::pair<int, int> size{frame_.width(), frame_.height()};
  const BarFlipGuard::Decision d = guard_.decide(need, bar_shown_, size);
  if (d.warn) {
    relayout::tripped().push_back("scroll_frame.bar");
    core::logging::get("ui.widgets.scroll_frame")
        ->warn("Layout loop cut: the scrollbar kept appearing and disappearing at ({}, {})", size.first, size.second);
  }
  if (!d.change) return;
  bar_shown_ = need;
  if (need) {
    bar_->widget().pack({.side = tk::Side::Right, .fill = tk::Fill::Y, .before = &canvas_});
  } else {
    bar_->widget().pack_forget();
    canvas_.yview_moveto(0);
  }
}

void ScrollFrame::on_wheel(const tk::Event& e) {
  tk::Interp* interp = tk::Interp::instance();
  if (!interp || (registry().empty() && areas().empty())) return;
  std::optional<tk::Widget> under;
  try {
    under = interp->containing(e.x_root, e.y_root);
  } catch (const tk::Error&) {
    return;
  }
  if (!under) return;
  // The innermost scroll frame or routed area that holds the widget decides; a scroll frame whose
  // content fits (no bar) leaves the wheel to the area around it.
  ScrollFrame* frame = nullptr;
  const std::function<void(int)>* area = nullptr;
  for (std::string path = under->path(); !frame && !area;) {
    if (auto it = registry().find(path); it != registry().end() && it->second->bar_shown()) frame = it->second;
    if (auto it = areas().find(path); !frame && it != areas().end()) area = &it->second;
    const auto dot = path.rfind('.');
    if (dot == 0 || dot == std::string::npos) break;
    path.resize(dot);
  }
  if (!frame && !area) return;
  const std::string cls = under->winfo_class();
  if (std::find(SELF_SCROLLING.begin(), SELF_SCROLLING.end(), cls) != SELF_SCROLLING.end()) return;
  if (frame)
    frame->scroll_wheel(e.delta);
  else
    (*area)(e.delta);
}

}  // namespace ui::widgets
