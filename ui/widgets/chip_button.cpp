/*
 * Builds one clickable button out of a bordered frame and the labels packed into it. The
 * constructor makes the frame and wires it for pointer and keys; each icon or text added later
 * goes through the same packing, recording and wiring, so the mouse acts alike on frame and
 * labels. Clicks and keys meet in one method that checks the enabled state before calling the
 * command. The event handlers capture this object's address, so it has to stay in place for as
 * long as its widgets can receive events.
 */
#include "ui/widgets/chip_button.hpp"

#include <algorithm>

#include "ui/look/icons.hpp"
#include "ui/look/theme.hpp"

namespace ui::widgets {

using theme::px;
using theme::TOKENS;

ChipButton::ChipButton(const tk::Widget& parent, std::function<void()> command, const Options& options)
    : bg_(options.bg.empty() ? TOKENS.surface : options.bg), hover_bg_(TOKENS.hover()), command_(std::move(command)) {
  const std::string& border = options.border_color.empty() ? TOKENS.border : options.border_color;
  frame_ = tk::Widget::create(parent, "frame", {{"-bg", bg_},
                                                {"-bd", 0},
                                                {"-highlightthickness", 1},
                                                {"-highlightbackground", border},
                                                {"-highlightcolor", TOKENS.text},
                                                {"-padx", px(10)},
                                                {"-pady", px(6)},
                                                {"-cursor", "hand2"},
                                                {"-takefocus", 1}});
  // The frame itself reacts too: on its border and in the spacing around the parts.
  wire(frame_);
  // The keys are bound on the frame alone, since it is the part made a Tab stop; the labels get
  // pointer bindings only.
  for (const char* key : {"<Key-space>", "<Key-Return>", "<Key-KP_Enter>"})
    frame_.bind(key, tk::EventHandler([this](const tk::Event&) {
                  run();
                  // Break ends Tk's handling of this key press, so bindings further along the
                  // frame's tag list do not see it.
                  return tk::Flow::Break;
                }));
}

tk::Widget ChipButton::add_icon(std::string_view name, std::string_view color, int size) {
  tk::Photo image = icons::icon(name, size, color);
  // Keeps the image handle for the chip's lifetime, because the label refers to the image only by
  // name.
  images_.push_back(image);
  tk::Widget label = tk::Widget::create(frame_, "label",
                                        {{"-image", image.name()},
                                         {"-bg", bg_},
                                         {"-bd", 0},
                                         {"-highlightthickness", 0},
                                         {"-cursor", enabled_ ? "hand2" : ""}});
  return add(label);
}

tk::Widget ChipButton::add_text(std::string_view text, std::string_view role, std::string_view color) {
  tk::Widget label = theme::make_label(frame_, {.role = std::string(role), .color = std::string(color), .bg = bg_},
                                       {{"-text", text}, {"-cursor", enabled_ ? "hand2" : ""}});
  return add(label);
}

void ChipButton::set_border(std::string_view color) {
  frame_.configure("-highlightbackground", color);
}

void ChipButton::set_enabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  const char* cursor = enabled ? "hand2" : "";
  frame_.configure({{"-cursor", cursor}, {"-takefocus", enabled ? 1 : 0}});
  for (const tk::Widget& part : parts_) part.configure("-cursor", cursor);
  if (enabled) return;
  // Entering a disabled chip paints nothing, but it may already be lit when it is disabled, so the
  // hover colour is taken off here.
  paint(bg_);
  tk::Interp& in = frame_.interp();
  if (const std::optional<tk::Widget> focus = in.focus(); focus && *focus == frame_) {
    const std::string next = in.call({"tk_focusNext", frame_.path()}).str();
    // tk_focusNext comes back to the frame itself when no other widget takes the focus; the
    // toplevel then receives it, so the disabled chip does not keep it.
    in.call({"focus", next.empty() || next == frame_.path() ? frame_.toplevel().path() : next});
  }
}

void ChipButton::run() const {
  if (enabled_ && command_) command_();
}

tk::Widget ChipButton::add(const tk::Widget& label) {
  // The gap depends on the parts recorded so far, so packing comes before the push: three parts
  // get left gaps of 0, px(6) and px(6).
  label.pack({.side = tk::Side::Left, .padx = {parts_.empty() ? 0 : px(6), 0}});
  parts_.push_back(label);
  wire(label);
  return label;
}

void ChipButton::wire(const tk::Widget& widget) {
  // Bind::Add keeps handlers already bound to the widget for the same event.
  widget.bind("<Enter>", [this](const tk::Event&) {
    if (enabled_) paint(hover_bg_);
  }, tk::Bind::Add);
  widget.bind("<Leave>", [this](const tk::Event&) { on_leave(); }, tk::Bind::Add);
  widget.bind("<Button-1>", [this](const tk::Event&) { run(); }, tk::Bind::Add);
}

void ChipButton::paint(const std::string& color) {
  frame_.configure("-bg", color);
  for (const tk::Widget& part : parts_) part.configure("-bg", color);
}

void ChipButton::on_leave() {
  // The pointer's position now, not the event's: moving between the chip's own widgets gives a
  // leave of one and an enter of the other, and the chip stays lit.
  auto [x, y] = frame_.pointerxy();
  std::optional<tk::Widget> under = frame_.interp().containing(x, y);
  if (under && (*under == frame_ || std::find(parts_.begin(), parts_.end(), *under) != parts_.end())) return;
  paint(bg_);
}

}  // namespace ui::widgets
