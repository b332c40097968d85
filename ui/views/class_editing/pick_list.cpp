/*
 * Draws a field showing one choice and, on a press or key, a popup list to choose from. Texts, row
 * positions and geometry come from the pick_list functions and model_, while the code here turns
 * them into widgets, bindings, grab and focus. Pointer and keys both steer hot_, the highlighted
 * row, and a pick from either goes through choose, which closes the popup, updates the model,
 * redraws the field and then tells the owner. A set popup_ means the list is open; steps that may
 * run after closing check it first.
 */
#include "ui/views/class_editing/pick_list.hpp"

#include <algorithm>
#include <chrono>

#include "core/i18n/i18n.hpp"
#include "ui/look/icons.hpp"
#include "ui/look/theme.hpp"

namespace ui::views {

namespace pl = pick_list;
using theme::px;
using theme::TOKENS;

namespace {

// The state must be one that has an icon, since the result is used unchecked; open asks state_icon
// before calling this.
tk::Photo state_image(std::string_view state, int size) {
  const auto spec = pl::state_icon(state);
  return icons::icon(spec->name, size, TOKENS.get(spec->role));
}

widgets::Measure measure_of(std::string_view role) {
  // The font is held inside the returned function, which can therefore outlive this call.
  return [font = theme::font(role)](std::string_view s) { return font.measure(s); };
}

}  // namespace

PickList::PickList(const tk::Widget& parent, std::function<void()> on_change, std::function<std::string()> tip)
    : on_change_(std::move(on_change)), tip_(std::move(tip)) {
  // The focus ring is one pixel at every scale.
  frame_ = tk::Widget::create(parent, "frame",
                              {{"-bg", TOKENS.surface_alt}, {"-highlightthickness", 1},
                               {"-highlightbackground", TOKENS.border}, {"-highlightcolor", TOKENS.primary},
                               {"-takefocus", 1}, {"-cursor", "hand2"}});
  chevron_ = icons::icon("chevron-down", 16, TOKENS.text_muted);
  mark_ = tk::Widget::create(frame_, "label", {{"-bg", TOKENS.surface_alt}, {"-bd", 0}});
  mark_.pack({.side = tk::Side::Left, .padx = {px(6), 0}});
  text_ = theme::make_label(frame_, {.role = "body", .bg = TOKENS.surface_alt},
                            {{"-anchor", "w"}, {"-padx", px(6)}, {"-pady", px(4)}});
  text_.pack({.side = tk::Side::Left, .fill = tk::Fill::X, .expand = true});
  arrow_ = tk::Widget::create(frame_, "label", {{"-image", chevron_.name()}, {"-bg", TOKENS.surface_alt}, {"-bd", 0}});
  arrow_.pack({.side = tk::Side::Right, .padx = {0, px(6)}});

  // The labels cover most of the frame, and Tk sends pointer events to the widget under the
  // pointer, so each part needs the same bindings.
  for (const tk::Widget* w : {&frame_, &mark_, &text_, &arrow_}) {
    w->bind("<Button-1>", [this](const tk::Event&) { toggle(); });
    w->bind("<Enter>", [this](const tk::Event& e) { enter(e); }, tk::Bind::Add);
    w->bind("<Leave>", [this](const tk::Event&) { field_tip_->hide(); }, tk::Bind::Add);
  }
  // Bound on the frame alone, as it is the part that takes the keyboard focus.
  for (const char* key : {"<space>", "<Return>", "<Down>"})
    frame_.bind(key, tk::EventHandler([this](const tk::Event&) {
                  open();
                  return tk::Flow::Break;
                }));
  // The text is cut to the label's width, so every change of size needs a new fit.
  frame_.bind("<Configure>", [this](const tk::Event&) { show(); });
  // Owned by the text: its window belongs to the label that shows the choice (cut or not).
  field_tip_ = std::make_unique<widgets::Tooltip>(text_, widgets::TOOLTIP_QUICK_MS);
}

// Does not call on_change_, so an owner can fill the field without being told of its own change.
void PickList::set_options(pl::Options options, const Value& value, std::string text) {
  model_.set_options(std::move(options), value, std::move(text));
  show();
}

void PickList::set_enabled(bool enabled) {
  // The state it has already: the field was drawn for it by the last show.
  if (enabled == model_.enabled()) return;
  model_.set_enabled(enabled);
  frame_.configure({{"-cursor", enabled ? "hand2" : ""}, {"-takefocus", enabled ? 1 : 0}});
  // An open list would otherwise still offer its rows for a disabled field.
  if (!enabled) close();
  show();
}

bool PickList::choose(const Value& value) {
  // A refused value changes nothing and leaves the popup open, so a press on such a row does not
  // lose the list.
  if (!model_.can_choose(value)) return false;
  // Closed before the owner hears of the choice, so that its handler runs with the grab and the
  // focus already handed back.
  close();
  model_.choose(value);
  show();
  if (on_change_) {
    const std::function<void()> call = on_change_;  // the owner may rebuild the field meanwhile
    call();
  }
  // The handler may have replaced the items, and value can refer into them, as it does from click
  // and choose_hot; nothing is read after the call.
  return true;
}

void PickList::toggle() {
  if (popup_)
    close();
  else
    open();
}

void PickList::show() {
  const pl::FieldDisplay d = model_.display();
  if (d.mark) {
    mark_image_ = icons::icon(d.mark->name, pl::ICON_SIZE, TOKENS.get(d.mark->role));
    mark_.configure_changed({{"-image", mark_image_->name()}});
    // Once unpacked, the mark would come back behind the text in the packing order; naming the
    // text as its successor puts it at the left again.
    if (!mark_.managed()) mark_.pack({.side = tk::Side::Left, .padx = {px(6), 0}, .before = &text_});
  } else {
    // The label lets go of the image before its handle is dropped.
    mark_.configure_changed({{"-image", ""}});
    mark_image_.reset();
    if (mark_.managed()) mark_.pack_forget();
  }
  const std::string fitted = pl::fit_text(d.text, measure_of("body"), text_.width(), theme::scale(),
                                          core::i18n::t("format.ellipsis"));
  text_.configure_changed({{"-text", fitted}, {"-fg", TOKENS.get(d.colour)}});
}

void PickList::enter(const tk::Event& e) {
  // The model gets the text as the label shows it, possibly cut. The owner's tip is asked for at
  // each entry, so it follows the current record and language.
  const std::string text = model_.tip(text_.cget_str("-text"), tip_ ? tip_() : std::string());
  if (!text.empty()) field_tip_->schedule(text, e.x_root, e.y_root);
}

// ---- the popup ----------------------------------------------------------------------------------

void PickList::open() {
  // A second call while the list is open does nothing, so there is at most one popup.
  if (!model_.enabled() || rows() == 0 || popup_) return;
  field_tip_->hide();
  const double scale = theme::scale();
  const int row = pl::row_height(scale);
  const tk::Font body = theme::font("body");
  int widest = 0;
  // Every label is measured, including those reached only by scrolling, so the width does not
  // depend on the scroll position.
  for (const PickOption& o : model_.items()) widest = std::max(widest, body.measure(o.label));
  const int width = pl::popup_width(widest, frame_.width(), scale);
  const int shown = pl::visible_rows(rows());

  // Withdrawn until placed: a new override-redirect window is mapped at the screen's corner by
  // the layout pass that tells its height.
  tk::Toplevel popup = tk::Toplevel::create(frame_, {{"-bg", TOKENS.border}});
  popup.withdraw();
  popup.set_overrideredirect(true);
  popup.set_topmost(true);
  // Set before the layout pass below, so that anything closing the field meanwhile finds the
  // popup.
  popup_ = popup;
  const tk::Widget inner = tk::Widget::create(popup, "frame", {{"-bg", TOKENS.surface_alt}});
  // The one-pixel gap lets the popup's border colour show as an outline. The canvas is therefore
  // two pixels narrower: a width of 200 leaves 198.
  inner.pack({.fill = tk::Fill::Both, .expand = true, .padx = 1, .pady = 1});
  list_ = tk::Canvas::create(inner, {{"-bg", TOKENS.surface_alt}, {"-bd", 0}, {"-highlightthickness", 0},
                                     {"-width", width - 2}, {"-height", shown * row}});
  // The region spans all rows while the canvas is only as high as the visible ones: with 20 rows
  // of 24 pixels and 8 visible, 192 pixels look onto 480.
  list_.set_scrollregion(0, 0, width, rows() * row);
  list_.pack({.fill = tk::Fill::Both, .expand = true});
  legend_frame_.reset();
  if (!legend.empty()) {
    const tk::Widget frame = tk::Widget::create(inner, "frame", {{"-bg", TOKENS.surface_alt}});
    frame.pack({.fill = tk::Fill::X});
    tk::Widget::create(frame, "frame", {{"-bg", TOKENS.border}, {"-height", 1}}).pack({.fill = tk::Fill::X});
    for (const auto& [state, text] : legend) {
      const tk::Widget line = tk::Widget::create(frame, "frame", {{"-bg", TOKENS.surface_alt}});
      line.pack({.fill = tk::Fill::X, .padx = px(pl::PAD), .pady = {px(3), 0}});
      // A line longer than the popup is wide wraps under its mark rather than being cut.
      int room = width - 2 - 2 * px(pl::PAD);
      if (pl::state_icon(state)) {
        const tk::Photo image = state_image(state, pl::LEGEND_ICON_SIZE);
        tk::Widget::create(line, "label", {{"-image", image.name()}, {"-bg", TOKENS.surface_alt}, {"-bd", 0}})
            .pack({.side = tk::Side::Left, .padx = {0, px(4)}, .anchor = "n"});
        // The text gets what the mark and its gap leave: from 182 pixels, a 12-pixel mark and a
        // gap of 4 leave 166.
        room -= image.width() + px(4);
      }
      // Tk stops wrapping at a length of zero or less, so the lower bound keeps a narrow popup's
      // legend wrapped.
      theme::make_label(line, {.role = "small", .color = TOKENS.get(pl::state_colour(state)), .bg = TOKENS.surface_alt},
                        {{"-text", text}, {"-wraplength", std::max(room, px(40))}, {"-justify", "left"}})
          .pack({.side = tk::Side::Left});
    }
    tk::Widget::create(frame, "frame", {{"-bg", TOKENS.surface_alt}, {"-height", px(4)}}).pack({.fill = tk::Fill::X});
    legend_frame_ = frame;
  }
  list_tip_ = std::make_unique<widgets::Tooltip>(list_, widgets::TOOLTIP_QUICK_MS);
  // Starts on the current value, so the arrow keys move on from there.
  hot_ = pl::index_of(model_.items(), model_.value());
  draw_list();
  // Works out the layout, legend included, without which the requested height below would not be
  // the real one.
  frame_.interp().update_idletasks();
  // The layout pass can run handlers that close the list or destroy the window.
  if (!popup_ || !popup.exists()) return;

  const int height = popup.reqheight();
  const tk::Widget top = frame_.toplevel();
  // The field and its window are given in screen coordinates, because the popup is placed on the
  // screen and not inside the window.
  const pl::Point at = pl::popup_origin({frame_.rootx(), frame_.rooty(), frame_.width(), frame_.height()}, height,
                                        {top.rootx(), top.rooty(), top.width(), top.height()}, frame_.screenheight());
  // Gives a text such as "200x260+40+120". A negative x turns into "+-5", which Tk reads as a
  // place beyond the left edge.
  popup.set_geometry(std::to_string(width) + "x" + std::to_string(height) + "+" + std::to_string(at.x) + "+" +
                     std::to_string(at.y));
  popup.deiconify();

  list_.bind("<Motion>", [this](const tk::Event& e) { hover(e); });
  list_.bind("<Leave>", [this](const tk::Event&) {
    if (list_tip_) list_tip_->hide();
  });
  // Stopping the event here keeps it from going on to the popup's own press handler, which would
  // run after the choice has closed the list.
  list_.bind("<Button-1>", tk::EventHandler([this](const tk::Event& e) {
               click(e);
               return tk::Flow::Break;
             }));
  // Both wheel forms, stopped here so that the window's own wheel handling leaves them alone.
  list_.bind_wheel([this](const tk::Event& e) {
    list_.yview_scroll(e.delta > 0 ? -1 : 1);
    return tk::Flow::Break;
  });
  // Under the grab, Tk reports presses on the application's other windows to the popup, which is
  // how a press elsewhere closes the list.
  popup.bind("<Button-1>", [this](const tk::Event& e) { outside(e); }, tk::Bind::Add);
  popup.bind("<Up>", tk::EventHandler([this](const tk::Event&) {
               move(-1);
               return tk::Flow::Break;
             }));
  popup.bind("<Down>", tk::EventHandler([this](const tk::Event&) {
               move(1);
               return tk::Flow::Break;
             }));
  popup.bind("<Return>", tk::EventHandler([this](const tk::Event&) {
               choose_hot();
               return tk::Flow::Break;
             }));
  popup.bind("<Escape>", tk::EventHandler([this](const tk::Event&) {
               close();
               return tk::Flow::Break;
             }));
  // Focus is also lost for a moment while it moves between windows of the application, so the
  // check waits 10 ms until it has settled.
  popup.bind("<FocusOut>", [this](const tk::Event&) { frame_.after(10, [this] { focus_gone(); }); });

  // The grab waits until the window is on screen, which the focus needs too (as long as a dialog's
  // grab waits: a loaded display may take a while to map it).
  previous_grab_ = frame_.interp().grab_current();
  try {
    popup.grab_set();
  } catch (const tk::Error&) {
    // Without the grab the popup still works by pointer and keys; presses elsewhere do not close it.
  }
  // Events handled while the grab was waiting may have closed the list.
  if (!popup_ || !popup.exists()) return;
  popup.focus_set();
  see(hot_);
}

void PickList::close() {
  if (!popup_) return;
  const tk::Toplevel popup = *popup_;
  // Cleared first, so that events set off by the steps below find the list closed and a nested
  // close returns at once.
  popup_.reset();
  try {
    popup.grab_release();
  } catch (const tk::Error&) {
  }
  // The tooltip belongs to the canvas, so it goes before the popup takes the canvas with it.
  list_tip_.reset();
  legend_frame_.reset();
  // The focus moves to the field while the popup still has it: once the popup is gone the
  // application may no longer hold the keyboard focus to give.
  if (frame_.exists()) frame_.focus_set();
  if (popup.exists()) popup.destroy();
  if (previous_grab_) {
    // The earlier holder may have been destroyed while the list was open.
    if (previous_grab_->exists()) {
      try {
        previous_grab_->grab_set(std::chrono::milliseconds(0));
      } catch (const tk::Error&) {
      }
    }
    previous_grab_.reset();
  }
}

void PickList::focus_gone() {
  // No focus at all means that another application has it. A move within this one leaves the list
  // open, and the list may already have closed during the delay.
  if (popup_ && !frame_.interp().focus()) close();
}

void PickList::draw_list() {
  if (!popup_ || !list_.exists()) return;
  list_.delete_all();
  const int width = static_cast<int>(list_.cget("-width").to_int());
  // Dropped only after the canvas items that showed these images are deleted.
  images_.clear();
  const auto items =
      pl::draw_items(model_.items(), hot_, model_.value(), width, theme::scale(), measure_of("small_bold"));
  using Kind = pl::CanvasItem::Kind;
  // Tk paints later canvas items over earlier ones, so the order handed over is also the stacking
  // order and must be kept.
  for (const pl::CanvasItem& item : items) {
    switch (item.kind) {
      case Kind::Line:
        list_.create_line(item.coords, {{"-fill", TOKENS.get(item.colour)}});
        break;
      case Kind::Rect:
        // A width of zero removes the outline Tk draws around a rectangle by default.
        list_.create_rectangle(item.coords[0], item.coords[1], item.coords[2], item.coords[3],
                               {{"-fill", TOKENS.get(item.colour)}, {"-width", 0}});
        break;
      case Kind::Image: {
        const tk::Photo image = icons::icon(item.icon->name, pl::ICON_SIZE, TOKENS.get(item.icon->role));
        // The handle is kept for as long as the canvas shows the image, that is until the next
        // drawing.
        images_.push_back(image);
        list_.create_image(item.coords[0], item.coords[1], image, {{"-anchor", item.anchor}});
        break;
      }
      case Kind::Text:
        list_.create_text(item.coords[0], item.coords[1], item.text,
                          {{"-anchor", item.anchor}, {"-fill", TOKENS.get(item.colour)},
                           {"-font", theme::font(item.font).name()}});
        break;
    }
  }
}

void PickList::hover(const tk::Event& e) {
  // canvasy adds the scrolled distance: with rows of 24 pixels and 48 scrolled away, a pointer at
  // 10 stands at 58, in row 2 counted from 0.
  const int index = pl::row_at(list_.canvasy(e.y), pl::row_height(theme::scale()), rows());
  // Motion events come far more often than the row changes, so the list is redrawn only when
  // another row becomes hot.
  if (index != hot_) {
    hot_ = index;
    draw_list();
  }
  const std::string tip = index >= 0 ? model_.items()[static_cast<std::size_t>(index)].tip : std::string();
  if (!list_tip_) return;
  if (tip.empty())
    list_tip_->hide();
  else
    list_tip_->schedule(tip, e.x_root, e.y_root);
}

void PickList::click(const tk::Event& e) {
  const int index = pl::row_at(list_.canvasy(e.y), pl::row_height(theme::scale()), rows());
  // A press that hits no row gives a negative index and leaves the list open.
  if (index >= 0) choose(model_.items()[static_cast<std::size_t>(index)].value);
}

void PickList::outside(const tk::Event& e) {
  if (!popup_) return;
  const tk::Toplevel& p = *popup_;
  // Presses on the popup's own parts, such as the legend, arrive here too, so the screen position
  // decides.
  if (pl::is_outside({p.rootx(), p.rooty(), p.width(), p.height()}, e.x_root, e.y_root)) close();
}

void PickList::move(int step) {
  // The pointer sets the same hot_, so the arrows go on from the row last hovered.
  hot_ = pl::move(hot_, step, model_.items());
  draw_list();
  see(hot_);
}

void PickList::choose_hot() {
  // hot_ is negative while no row is hot, and set_options may have shortened the list since it was
  // set.
  if (hot_ >= 0 && hot_ < rows()) choose(model_.items()[static_cast<std::size_t>(hot_)].value);
}

void PickList::see(int index) {
  if (!popup_) return;
  // Without a fraction the list keeps its scroll position.
  if (const auto fraction = pl::see_fraction(index, rows())) list_.yview_moveto(*fraction);
}

}  // namespace ui::views
