/*
 * Draws on Tk what the toast model decides. Public calls go to the model, which calls back through
 * the private surface methods to draw, remove and time the toast. At most one frame is tracked,
 * and drawing does not remove the one before it, so the model calls remove() ahead of each
 * drawing.
 */
#include "ui/widgets/toast.hpp"

#include <utility>

#include "ui/look/theme.hpp"
#include "ui/look/theme_layer.hpp"
#include "ui/widgets/elide.hpp"

namespace ui::widgets {

using theme::px;
using theme::TOKENS;

namespace {

// The toast's text as its label wraps it at `wrap` pixels: a word wider than a line (a file's
// name) broken only after the marks that part it.
std::string wrapped(const std::string& text, int wrap) {
  const tk::Font font = theme::font("body");
  return break_long_words(text, [&font](std::string_view part) { return font.measure(part); }, wrap);
}

}  // namespace

Toast::Toast(const tk::Widget& root) : root_(root), model_(*this) {}

Toast::~Toast() {
  // The timer callbacks capture this, so none may stay pending after the object is gone.
  for (auto& [id, timer] : timers_) timer.cancel();
  // The frame is a child of the root and may already have been destroyed with it.
  if (frame_ && frame_->exists()) frame_->destroy();
}

tk::Widget Toast::outer(const std::string& accent) {
  // The outline is one device pixel, not scaled.
  tk::Widget frame = tk::Widget::create(root_, "frame", {{"-bg", TOKENS.surface_alt},
                                                         {"-bd", 0},
                                                         {"-highlightthickness", 1},
                                                         {"-highlightbackground", accent},
                                                         {"-highlightcolor", accent}});
  // Packed before the content, so the accent strip takes the left edge over the full height.
  tk::Widget::create(frame, "frame", {{"-bg", accent}, {"-width", px(4)}})
      .pack({.side = tk::Side::Left, .fill = tk::Fill::Y});
  return frame;
}

void Toast::place(const tk::Widget& frame) {
  // The relative position 1.0, 1.0 is the root's bottom-right corner; the negative offsets move
  // the toast inwards from it, and Tk keeps it there when the window is resized.
  frame.place({.x = -px(TOAST_RIGHT), .y = -px(TOAST_BOTTOM), .relx = 1.0, .rely = 1.0, .anchor = "se"});
  frame.raise();
  frame_ = frame;
}

void Toast::draw_toast(const std::string& text, const std::string& accent) {
  tk::Widget frame = outer(accent);
  theme::make_label(frame, {.role = "body", .color = {}, .bg = TOKENS.surface_alt},
                    {{"-text", wrapped(text, px(380))}, {"-padx", px(14)}, {"-pady", px(10)}, {"-wraplength", px(380)}, {"-justify", "left"}})
      .pack({.side = tk::Side::Left});
  place(frame);
}

void Toast::draw_offer(const OfferPage& page) {
  tk::Widget frame = outer(page.accent);
  tk::Widget body = tk::Widget::create(frame, "frame", {{"-bg", TOKENS.surface_alt}, {"-padx", px(14)}, {"-pady", px(10)}});
  body.pack({.side = tk::Side::Left});
  theme::make_label(body, {.role = "body", .color = {}, .bg = TOKENS.surface_alt},
                    {{"-text", wrapped(page.text, px(400))}, {"-wraplength", px(400)}, {"-justify", "left"}})
      .pack({.anchor = "w"});
  tk::Widget row = tk::Widget::create(body, "frame", {{"-bg", TOKENS.surface_alt}});
  row.pack({.pady = {px(8), 0}, .anchor = "w"});
  actions_.clear();
  for (std::size_t i = 0; i < page.labels.size(); ++i) {
    tk::Widget button = theme_layer::themed(row, "ttk::button", "primary-outline", {{"-text", page.labels[i]}});
    button.pack({.side = tk::Side::Left, .padx = {0, px(8)}});
    // Only the index is captured: labels come one per action in the same order, so the model can
    // look up the command at the click.
    button.set_command([this, i] { model_.click(i); });
    // Two actions with the same label share one entry, which holds the later button; both buttons
    // still work.
    actions_[page.labels[i]] = button;
  }
  tk::Widget close = theme_layer::themed(row, "ttk::button", "secondary-link", {{"-text", page.close}});
  close.pack({.side = tk::Side::Left});
  close.set_command([this] { model_.hide(); });
  place(frame);
}

void Toast::remove() {
  actions_.clear();
  if (!frame_) return;
  if (frame_->exists()) frame_->destroy();
  frame_.reset();
}

std::uint64_t Toast::after(int ms, std::function<void()> fn) {
  const std::uint64_t id = next_timer_++;
  timers_[id] = root_.interp().after(ms, [this, id, fn = std::move(fn)] {
    // The entry goes before fn runs: when fn is the model's hide(), it cancels this same id, and
    // cancel() then finds nothing to do.
    timers_.erase(id);
    fn();
  });
  return id;
}

void Toast::cancel(std::uint64_t job) {
  auto it = timers_.find(job);
  if (it == timers_.end()) return;
  it->second.cancel();
  timers_.erase(it);
}

}  // namespace ui::widgets
