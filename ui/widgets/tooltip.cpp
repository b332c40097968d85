#include "ui/widgets/tooltip.hpp"

#include <map>
#include <string>
#include <vector>

#include "platform/monitors.hpp"
#include "ui/look/theme.hpp"
#include "ui/widgets/elide.hpp"
#include "ui/widgets/placement.hpp"
#include "ui/widgets/window_path_logic.hpp"

namespace ui::widgets {

using theme::px;
using theme::TOKENS;

namespace {
// The living tips by their owners' paths, the last made for each.
std::map<std::string, std::vector<const Tooltip*>>& tips_by_owner() {
  static std::map<std::string, std::vector<const Tooltip*>> tips;
  return tips;
}
}  // namespace

Tooltip::Tooltip(const tk::Widget& owner, int delay_ms) : owner_(owner), delay_(delay_ms) {
  tips_by_owner()[owner_.path()].push_back(this);
}

Tooltip::~Tooltip() {
  job_.cancel();
  watch_.cancel();
  if (window_) window_->destroy();
  auto& tips = tips_by_owner();
  if (auto it = tips.find(owner_.path()); it != tips.end()) {
    std::erase(it->second, this);
    if (it->second.empty()) tips.erase(it);
  }
}

const Tooltip* Tooltip::of(const tk::Widget& owner) {
  const auto& tips = tips_by_owner();
  const auto it = tips.find(owner.path());
  return it == tips.end() || it->second.empty() ? nullptr : it->second.back();
}

void Tooltip::schedule(const std::string& text, int x_root, int y_root) {
  if (text == text_ && (window_ || job_.pending())) return;
  hide();
  text_ = text;
  job_ = owner_.after(delay_, [this, x_root, y_root] { show(x_root, y_root); });
}

void Tooltip::hide() {
  job_.cancel();
  watch_.cancel();
  if (window_) {
    window_->destroy();
    window_.reset();
  }
  text_.clear();
}

void Tooltip::show(int x_root, int y_root) {
  job_ = {};
  if (!owner_.exists() || text_.empty()) return;
  if (wanted_ && !wanted_()) {
    text_.clear();
    return;
  }
  tk::Toplevel window = tk::Toplevel::create(owner_, {{"-bg", TOKENS.border}});
  window.set_overrideredirect(true);
  window.set_topmost(true);
  // A word wider than the tip's line (a file's name, a path) breaks only after the marks that part it.
  const tk::Font font = theme::font("small");
  const std::string text =
      break_long_words(text_, [&font](std::string_view part) { return font.measure(part); }, px(TOOLTIP_WRAP));
  const tk::Widget label = theme::make_label(window, {.role = "small", .color = {}, .bg = TOKENS.surface_alt},
                                            {{"-text", text}, {"-padx", px(8)}, {"-pady", px(4)},
                                             {"-wraplength", px(TOOLTIP_WRAP)}, {"-justify", "left"}});
  label.pack({.padx = 1, .pady = 1});
  // Inside the work area of the pointer's display (the label knows its size at once; 1 pixel of
  // border on each side).
  const auto place = widgets::place_tip(x_root, y_root, label.reqwidth() + 2, label.reqheight() + 2, px(12), px(16),
                                        platform::monitors(owner_.interp().display()));
  window.set_geometry(widgets::geometry_text(place));
  window_ = window;
  if (wanted_) watch_ = owner_.after(TOOLTIP_WATCH_MS, [this] { watch(); });
}

void Tooltip::watch() {
  watch_ = {};
  if (!window_) return;
  if (!owner_.exists() || !wanted_()) {
    hide();
    return;
  }
  watch_ = owner_.after(TOOLTIP_WATCH_MS, [this] { watch(); });
}

namespace {

// Whether the pointer came onto the widget and has not moved over it since.
struct Hover {
  bool entered = false;
};

// Whether another window than the one holding `widget` has the grab (a drop-down list is open).
bool grabbed_away(const tk::Widget& widget) {
  const std::optional<tk::Widget> grab = widget.interp().grab_current();
  return grab && !path_within(widget.path(), grab->path());
}

// Whether the pointer is over `widget` or a widget inside it.
bool pointer_on(const tk::Widget& widget, int x, int y) {
  const std::optional<tk::Widget> under = widget.interp().containing(x, y);
  return under && path_within(under->path(), widget.path());
}

}  // namespace

std::shared_ptr<Tooltip> attach(const tk::Widget& widget, std::function<std::string()> text, int delay_ms) {
  auto tip = std::make_shared<Tooltip>(widget, delay_ms);
  auto hover = std::make_shared<Hover>();
  // Where the pointer was when the tip came up: once it has moved off the widget, the tip goes
  // even when no crossing event told (a list that had the grab closed over another widget).
  auto at = std::make_shared<std::optional<std::pair<int, int>>>();
  tip->set_watch([widget, at] {
    if (!widget.exists() || grabbed_away(widget)) return false;
    const std::pair<int, int> now = widget.pointerxy();
    if (!*at) *at = now;
    return now == **at || pointer_on(widget, now.first, now.second);
  });
  // The tip waits for the pointer to move over the widget: a widget that slides under a resting
  // pointer (the layout changed around it) gets the crossing event alone, and shows no tip.
  widget.bind("<Enter>", [hover](const tk::Event&) { hover->entered = true; }, tk::Bind::Add);
  widget.bind("<Motion>", [tip, hover, at, text = std::move(text)](const tk::Event& e) {
    if (!hover->entered) return;
    hover->entered = false;
    at->reset();
    const std::string shown = text();
    if (!shown.empty()) tip->schedule(shown, e.x_root, e.y_root);
  }, tk::Bind::Add);
  // A click (which opens a list or a menu) or a key takes over from the tip until the pointer
  // comes onto the widget again.
  for (const char* sequence : {"<Leave>", "<ButtonPress>", "<KeyPress>"})
    widget.bind(sequence, [tip, hover](const tk::Event&) {
      hover->entered = false;
      tip->hide();
    }, tk::Bind::Add);
  return tip;
}

RowTips::RowTips(const tk::Treeview& tree, int delay_ms) : tree_(tree), tip_(tree, delay_ms) {
  tree_.bind("<Motion>", [this](const tk::Event& e) { on_motion(e); });
  tree_.bind("<Leave>", [this](const tk::Event&) { tip_.hide(); });
  // The wheel moves other rows under the pointer: the tip of the row it was over goes with it.
  tree_.bind_wheel(
      [this](const tk::Event&) {
        tip_.hide();
        return tk::Flow::Continue;
      },
      tk::Bind::Add);
}

void RowTips::set(const std::string& item, std::string text) { texts_.insert_or_assign(item, std::move(text)); }

std::string RowTips::text_of(const std::string& item) const {
  const auto it = texts_.find(item);
  return it == texts_.end() ? std::string() : it->second;
}

void RowTips::on_motion(const tk::Event& e) {
  const std::string item = tree_.identify_row(e.y);
  const auto it = item.empty() ? texts_.end() : texts_.find(item);
  if (it == texts_.end()) {
    tip_.hide();
    return;
  }
  tip_.schedule(it->second, e.x_root, e.y_root);
}

std::string elide_left(std::string_view text, const tk::Font& font, int width, std::string_view ellipsis) {
  return elide_left(text, [&font](std::string_view s) { return font.measure(s); }, width, ellipsis);
}

std::string elide_right(std::string_view text, const tk::Font& font, int width, std::string_view ellipsis) {
  return elide_right(text, [&font](std::string_view s) { return font.measure(s); }, width, ellipsis);
}

}  // namespace ui::widgets
