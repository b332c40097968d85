/*
 * Lets the user choose a colour from preset swatches or by typing a hex value, either in place or
 * in a popup opened from a small button. In both widgets `state_` is what drawing works from:
 * set() replaces it without telling the owner, while choose() is the user's way in and reports a
 * real change through the callback. Swatch clicks and the hex field both end in the picker's
 * choose(). Inside the popup that callback is the button's own choose(), which closes the popup
 * first, then stores and reports the colour. The popup also closes when the focus leaves it, and
 * hands the focus back if it still holds it.
 */
#include "ui/views/catalog/color_picker.hpp"

#include "platform/monitors.hpp"
#include "ui/widgets/placement.hpp"

#include <algorithm>
#include <chrono>

#include "core/i18n/i18n.hpp"

#include "ui/look/icons.hpp"
#include "ui/look/theme.hpp"
#include "ui/widgets/tab_stop.hpp"

namespace ui::views {

namespace cpk = color_picker;
using theme::px;
using theme::TOKENS;

namespace {

// Tk outlines a canvas rectangle by default, so a borderless one has to ask for width 0
// explicitly; leaving out the outline colour would not be enough.
void draw_rect(const tk::Canvas& c, const cpk::Rect& r) {
  if (r.width > 0)
    c.create_rectangle(r.x0, r.y0, r.x1, r.y1, {{"-fill", r.fill}, {"-outline", r.outline}, {"-width", r.width}});
  else
    c.create_rectangle(r.x0, r.y0, r.x1, r.y1, {{"-fill", r.fill}, {"-width", 0}});
}

void draw_text(const tk::Canvas& c, const cpk::Text& t) {
  c.create_text(t.x, t.y, t.text, {{"-font", theme::font(t.font).name()}, {"-fill", t.fill}});
}

// Reads the size the widget was given, not the size on screen. The constructors draw before the
// window is laid out, when the real width and height are not known yet.
int configured(const tk::Widget& w, std::string_view option) { return static_cast<int>(w.cget(option).to_int()); }

}  // namespace

// ---- the picker ---------------------------------------------------------------------------------

ColorPicker::ColorPicker(const tk::Widget& parent, ColorCallback on_change, std::string_view bg)
    : on_change_(std::move(on_change)), bg_(bg.empty() ? TOKENS.surface : std::string(bg)) {
  frame_ = tk::Widget::create(parent, "frame", {{"-bg", bg_}});
  const tk::Widget row = tk::Widget::create(frame_, "frame", {{"-bg", bg_}});
  row.pack({.anchor = "w"});
  // The size, the drawn swatches and the click lookup in on_swatch all use the same theme scale;
  // if one of them used another, clicks would land on the wrong colour.
  const auto [pw, ph] = cpk::palette_size(theme::scale());
  swatches_ = tk::Canvas::create(row, {{"-width", pw}, {"-height", ph}, {"-bg", bg_}, {"-bd", 0},
                                       {"-highlightthickness", 0}, {"-cursor", "hand2"}});
  swatches_.pack({.side = tk::Side::Left});
  swatches_.bind("<Button-1>", [this](const tk::Event& e) { on_swatch(e.x, e.y); });
  preview_ = tk::Canvas::create(row, {{"-width", px(46)}, {"-height", px(40)}, {"-bg", bg_}, {"-bd", 0},
                                      {"-highlightthickness", 0}});
  preview_.pack({.side = tk::Side::Left, .padx = {px(12), 0}});
  const tk::Widget column = tk::Widget::create(row, "frame", {{"-bg", bg_}});
  column.pack({.side = tk::Side::Left, .padx = {px(12), 0}});
  hex_var_ = tk::Variable::create(frame_);
  entry_ = tk::Entry::create(column, {{"-width", 10}, {"-textvariable", hex_var_.name()}});
  entry_.pack({.side = tk::Side::Top, .anchor = "w"});
  // Under the field, wrapped: a long hint is never cut at the edges of the picker. Its room is
  // kept whether it shows or not, so that what lies under the picker stays put when it comes.
  hint_room_ = tk::Widget::create(column, "frame", {{"-bg", bg_}, {"-bd", 0}, {"-highlightthickness", 0}});
  hint_room_.pack({.side = tk::Side::Top, .pady = {px(2), 0}, .anchor = "w"});
  hint_ = theme::make_label(hint_room_, {.role = "small", .color = TOKENS.danger, .bg = bg_},
                            {{"-wraplength", px(HINT_WRAP)}, {"-justify", "left"}, {"-anchor", "w"}});
  // Placed and not packed, because a placed child does not resize its parent. The room's size is
  // thus set by show_hint alone.
  hint_.place({.x = 0, .y = 0});
  // Showing the hint once and clearing it at once reserves its room from the start, since the room
  // keeps its largest size.
  show_hint(core::i18n::t("catalog.rule.hex"));
  show_hint("");
  entry_.bind("<Return>", [this](const tk::Event&) { commit_hex(); });
  // Return followed by leaving the field commits twice, but the second time the colour equals the
  // stored one and choose() reports nothing.
  entry_.bind("<FocusOut>", [this](const tk::Event&) { commit_hex(); });
  // Escape drops what was typed: the stored colour's text comes back, and leaving stores nothing.
  entry_.bind("<Escape>", [this](const tk::Event&) {
    hex_var_.set(state_.entry);
    show_hint("");
  });
  draw();
}

// Loads a value from the owner: the callback is not called, and text still being typed is replaced
// along with its hint.
void ColorPicker::set(const std::optional<std::string>& color, std::string text, std::string secondary) {
  state_.set(color, std::move(text), std::move(secondary));
  // state_.set comes first, because `entry` is the field text that belongs to the new colour.
  hex_var_.set(state_.entry);
  show_hint("");
  draw();
}

// Leaves the hex field and its hint alone, so the label can follow another field without
// disturbing what is being typed here.
void ColorPicker::set_preview_text(std::string text, std::string secondary) {
  state_.text = std::move(text);
  state_.secondary = std::move(secondary);
  draw();
}

// The swatches keep their look; clicks on them are turned away in on_swatch, and commit_hex makes
// the same test.
void ColorPicker::set_enabled(bool enabled) {
  state_.enabled = enabled;
  entry_.set_state(enabled ? "normal" : "disabled");
}

void ColorPicker::choose(const std::optional<std::string>& color) {
  if (color == state_.color) return;
  set(color, state_.text, state_.secondary);
  if (on_change_) {
    // Both the colour and the callback are copied to the stack, because the owner may destroy this
    // picker during the call and its members would go with it.
    const std::optional<std::string> chosen = state_.color;
    const ColorCallback call = on_change_;  // the picker may be gone when it returns
    call(chosen);
  }
}

bool ColorPicker::commit_hex() {
  if (!state_.enabled) return false;
  const cpk::HexInput input = cpk::read_hex(hex_var_.get());
  if (!input.valid) {
    // The faulty text stays in the field for correction, and the stored colour does not change.
    show_hint(input.hint);
    return false;
  }
  show_hint("");
  // No member may be used after this call, since the callback can end the picker's life. The
  // result is true even when the colour was already the stored one.
  choose(input.color);
  return true;
}

// `entry` is the text the last set() put in the field, so a difference means input that has not
// been stored.
bool ColorPicker::typed() const { return hex_var_.get() != state_.entry; }

// Checks the field and shows or clears the hint, but stores nothing and does not call the
// callback, unlike commit_hex.
cpk::HexInput ColorPicker::read_typed() {
  cpk::HexInput input = cpk::read_hex(hex_var_.get());
  show_hint(input.valid ? std::string() : input.hint);
  return input;
}

void ColorPicker::show_hint(const std::string& text) {
  // The text goes in first, because the requested size measured below depends on it.
  hint_.configure("-text", text);
  // The room grows to a hint larger than any before it, and never shrinks.
  const int width = std::max(configured(hint_room_, "-width"), hint_.reqwidth());
  // Width and height grow independently: a room of 150 by 30 given a hint of 120 by 45 becomes 150
  // by 45.
  const int height = std::max(configured(hint_room_, "-height"), hint_.reqheight());
  hint_room_.configure_changed({{"-width", width}, {"-height", height}});
}

void ColorPicker::on_swatch(double x, double y) {
  if (!state_.enabled) return;
  // A click that hits no swatch gives no index and is ignored.
  if (const auto index = cpk::palette_index(x, y, theme::scale())) choose(std::string(cpk::PRESETS[*index]));
}

void ColorPicker::draw() {
  swatches_.call("delete", {"all"});
  for (const cpk::Rect& r : cpk::swatches(state_.color, theme::scale())) draw_rect(swatches_, r);
  preview_.call("delete", {"all"});
  const int w = configured(preview_, "-width"), h = configured(preview_, "-height");
  draw_rect(preview_, cpk::preview_fill(state_.color, w, h));
  for (const cpk::Text& t : cpk::preview_texts(state_.color, state_.text, state_.secondary, w, h)) draw_text(preview_, t);
}

// ---- the button ---------------------------------------------------------------------------------

ColorButton::ColorButton(const tk::Widget& parent, ColorCallback on_change, std::string_view bg, bool avatar)
    : on_change_(std::move(on_change)), avatar_(avatar), bg_(bg.empty() ? TOKENS.surface : std::string(bg)) {
  frame_ = tk::Widget::create(parent, "frame", {{"-bg", bg_}});
  const int w = avatar_ ? px(cpk::AVATAR_SIZE) : px(46), h = avatar_ ? px(cpk::AVATAR_SIZE) : px(26);
  preview_ = tk::Canvas::create(frame_, {{"-width", w}, {"-height", h}, {"-bg", bg_}, {"-bd", 0},
                                         {"-highlightthickness", avatar_ ? 0 : 1}, {"-highlightbackground", TOKENS.border},
                                         {"-highlightcolor", TOKENS.border}, {"-cursor", "hand2"},
                                         {"-takefocus", 1}});
  preview_.pack({.anchor = "w"});
  preview_.bind("<Button-1>", [this](const tk::Event&) { open(); });
  // Reached by Tab like a button: a ring round it while it holds the focus, Space or Return opens it.
  widgets::ring_while_focused(frame_, preview_, bg_);
  for (const char* key : {"<Key-space>", "<Key-Return>", "<Key-KP_Enter>"})
    preview_.bind(key, tk::EventHandler([this](const tk::Event&) {
                    if (state_.enabled) open();
                    // Stops the key here, also while the button is disabled, so that bindings
                    // further along, such as those of the window, do not act on it as well.
                    return tk::Flow::Break;
                  }));
  draw();
}

// The popup's handlers and its picker's callback hold a pointer to this button, so the popup must
// not outlive it. It may already have gone with its parent window, hence the check.
ColorButton::~ColorButton() {
  if (popup_ && popup_->exists()) popup_->destroy();
}

// The default is for display; `state_.color` stays empty until a colour is really chosen.
std::string ColorButton::shown_color() const { return cpk::shown_color(state_.color, default_color); }

void ColorButton::set(const std::optional<std::string>& color, std::string text, std::string secondary) {
  state_.set(color, std::move(text), std::move(secondary));
  draw();
}

void ColorButton::set_preview_text(std::string text, std::string secondary) {
  state_.text = std::move(text);
  state_.secondary = std::move(secondary);
  draw();
}

void ColorButton::set_enabled(bool enabled) {
  state_.enabled = enabled;
  preview_.configure({{"-cursor", enabled ? "hand2" : ""}, {"-takefocus", enabled ? 1 : 0}});
  // An open popup would otherwise still let the user change a disabled button's colour.
  if (!enabled) close();
}

void ColorButton::draw() {
  preview_.call("delete", {"all"});
  const std::string fill = shown_color();
  const int w = configured(preview_, "-width"), h = configured(preview_, "-height");
  if (avatar_) {
    // Kept in a member because the canvas refers to a Tk image by name, and the image has to exist
    // for as long as it is shown.
    image_ = icons::avatar(cpk::drawable(fill), state_.text, cpk::AVATAR_SIZE);
    preview_.create_image(w / 2.0, h / 2.0, image_);
    return;
  }
  draw_rect(preview_, cpk::button_fill(fill, w, h));
  draw_text(preview_, cpk::button_text(fill, state_.text, w, h));
}

void ColorButton::open() {
  // A set `popup_` means the popup is already open, so a second click does not stack another one
  // on it.
  if (!state_.enabled || popup_) return;
  // Must be read before the popup exists and takes the focus, or close() would have nowhere to
  // return it to.
  previous_focus_ = frame_.interp().focus();
  tk::Toplevel popup = tk::Toplevel::create(frame_, {{"-bg", TOKENS.border}});
  popup.set_overrideredirect(true);
  popup_ = popup;
  const tk::Widget inner =
      tk::Widget::create(popup, "frame", {{"-bg", TOKENS.surface_alt}, {"-padx", px(8)}, {"-pady", px(8)}});
  inner.pack({.padx = 1, .pady = 1});
  auto picker = tk::make<ColorPicker>(inner, [this](const std::optional<std::string>& c) { choose(c); },
                                      TOKENS.surface_alt);
  // The picker first displays what the button shows, the default where nothing is set, and is then
  // given the stored colour, which may be none.
  picker->set(state_.color ? state_.color : default_color, state_.text, state_.secondary);
  picker->set_color_quietly(state_.color);
  picker->widget().pack();
  picker_ = picker;
  // Under the button, flipped above it or moved left where it would leave the work area.
  popup.interp().update_idletasks();
  // The anchor is in screen coordinates. The popup's requested size, used next, is right only
  // because the pending layout was run just before.
  const widgets::Box anchor{preview_.rootx(), preview_.rooty(), preview_.width(), preview_.height()};
  popup.set_geometry(widgets::geometry_text(widgets::place_popup(anchor, popup.reqwidth(), popup.reqheight(), 2,
                                                                 platform::monitors(popup.interp().display()))));
  popup.bind("<Escape>", [this](const tk::Event&) { close(); });
  // Bound before the wait below, during which the popup may already be closed; that is why
  // `popup_` is compared again before the focus is forced.
  popup.bind("<FocusOut>", [this](const tk::Event&) { on_popup_focus_out(); });
  // Focus can be forced into an override-redirect window only once it is shown.
  if (popup.wait_viewable(std::chrono::seconds(2)) && popup_ && *popup_ == popup) popup.focus_force();
}

bool ColorButton::focus_in_popup() const {
  if (!popup_) return false;
  const auto focus = frame_.interp().focus();
  const std::string& base = popup_->path();
  // The dot keeps a sibling with a longer name out: for a popup ".f.top1", the path
  // ".f.top1.entry" matches but ".f.top10" does not.
  return focus && (focus->path() == base || focus->path().rfind(base + ".", 0) == 0);
}

void ColorButton::on_popup_focus_out() {
  // Tk delivers the focus events of child widgets to their toplevel's bindings too, so moving from
  // the hex field to another widget in the popup arrives here and must not close it.
  if (popup_ && !focus_in_popup()) close();
}

void ColorButton::close() {
  if (!popup_) return;
  // The focus goes back to where it was (else to the button) while the popup still has it: once
  // the popup is gone the application may no longer hold the keyboard focus to give, and typing
  // would reach none of its fields.
  if (focus_in_popup()) {
    // The earlier widget may have been destroyed while the popup was open; the button's frame then
    // takes the focus.
    if (previous_focus_ && previous_focus_->exists())
      previous_focus_->focus_set();
    else if (frame_.exists())
      frame_.focus_set();
  }
  previous_focus_.reset();
  const tk::Toplevel popup = *popup_;
  // The members are cleared before the window is destroyed, so that a focus event raised by the
  // destruction finds no popup and does not enter close() a second time.
  popup_.reset();
  picker_.reset();
  popup.destroy();
}

void ColorButton::choose(const std::optional<std::string>& color) {
  // Closing first means the callback runs with the popup gone and the focus restored. `color`
  // stays valid, because the picker passes a copy on its own call stack and not its member.
  close();
  if (color == state_.color) return;
  set(color, state_.text, state_.secondary);
  if (on_change_) {
    const std::optional<std::string> chosen = state_.color;
    // Copied for the same reason as in the picker: the callback may destroy this button.
    const ColorCallback call = on_change_;
    call(chosen);
  }
}

}  // namespace ui::views
