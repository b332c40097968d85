/*
 * Builds a searchable, filterable list on one canvas and connects it to a model that holds the
 * rows and their rules. Mouse, key, search and filter events go to the model, which answers
 * through the host hooks: redraw, refresh the foot, resize the scroll region, or bring a row into
 * view. draw() then asks the model for drawing operations and replays them as canvas items, so no
 * row has a widget of its own. The constructor's order matters, since hooks and handlers use
 * members that are created step by step.
 */
#include "ui/views/class_editing/assign_list.hpp"

#include <algorithm>
#include <stdexcept>

#include "core/i18n/i18n.hpp"
#include "ui/look/icons.hpp"
#include "ui/look/theme.hpp"
#include "ui/look/theme_layer.hpp"
#include "ui/widgets/flat_scrollbar.hpp"

namespace ui::views {

namespace al = assign_list;
using core::i18n::t;
using theme::px;
using theme::TOKENS;

AssignList::AssignList(const tk::Widget& parent, al::Callbacks callbacks, Options options) {
  // Refused before any widget exists, so a bad option leaves nothing half built.
  for (const auto& [name, value] : options.frame)
    if (name == "-bg" || name == "-background") throw std::invalid_argument("the assign list's background is fixed");
  frame_ = tk::Widget::create(parent, "frame", {{"-bg", TOKENS.surface}});
  for (const auto& [name, value] : options.frame) frame_.configure(name, value);

  // The hooks capture `this` and may be called while the constructor is still running: draw()
  // returns while there is no canvas, and refresh_foot() while there is no count label.
  model_ = std::make_unique<al::ListModel>(
      std::move(callbacks), options.row_height,
      al::Host{[this] { draw(); }, [this] { refresh_foot(); },
               [this](int height) { canvas_.set_scrollregion(0, 0, 1, height); }, [this](const std::string& k) { see(k); }});
  model_->double_toggles = options.double_toggles;

  // draw() looks images up by the name in the operation with at(), which throws for an unknown
  // name, so an image the model can ask for needs an entry here.
  images_[std::string(al::ON)] = icons::icon("square-check", al::BOX, TOKENS.primary);
  images_[std::string(al::MIXED)] = icons::icon("square-minus", al::BOX, TOKENS.primary);
  images_[std::string(al::OFF)] = icons::icon("square", al::BOX, TOKENS.text_muted);
  images_["lock"] = icons::icon("lock", al::BOX, TOKENS.primary);
  images_["search"] = icons::icon("search", 16, TOKENS.text_muted);
  images_["warning"] = icons::icon("alert-triangle", 14, TOKENS.warning);

  top_ = tk::Widget::create(frame_, "frame", {{"-bg", TOKENS.surface}});
  // Created with empty labels; retranslate(), at the end of the constructor, fills them in.
  filter_ = tk::make<widgets::Segmented>(options.one_row_header ? top_ : frame_,
                                widgets::ChoiceOptions{{std::string(al::ALL), ""}, {std::string(al::ASSIGNED), ""}},
                                std::string(al::ALL), [this] { model_->set_filter(filter_->value().value_or("")); });
  if (options.one_row_header) {
    top_.pack({.side = tk::Side::Top, .fill = tk::Fill::X, .pady = {0, px(6)}});
    filter_->widget().pack({.side = tk::Side::Left, .padx = {0, px(8)}});
  } else {
    filter_->widget().pack({.side = tk::Side::Top, .pady = {0, px(6)}, .anchor = "w"});
    top_.pack({.side = tk::Side::Top, .fill = tk::Fill::X, .pady = {0, px(4)}});
  }
  const tk::Widget icon = tk::Widget::create(top_, "label", {{"-image", images_["search"].name()}, {"-bg", TOKENS.surface},
                                                             {"-bd", 0}});
  icon.pack({.side = tk::Side::Left, .padx = {0, px(6)}});
  search_var_ = tk::Variable::create(frame_);
  search_var_.on_write([this] { model_->set_search(search_var_.get()); });
  search_ = tk::Entry::create(top_, {{"-textvariable", search_var_.name()}});
  search_.pack({.side = tk::Side::Left, .fill = tk::Fill::X, .expand = true});
  tips_.push_back(widgets::attach(search_, [] { return t("assign.search_tip"); }));
  for (const auto& [value, button] : filter_->buttons()) {
    // Built from the option's value, so changing a filter value also changes the translation key
    // it needs.
    const std::string key = "assign.filter_" + value + "_tip";
    tips_.push_back(widgets::attach(button, [key] { return t(key); }));
  }

  body_ = tk::Widget::create(frame_, "frame", {{"-bg", TOKENS.surface}});
  body_.pack({.side = tk::Side::Top, .fill = tk::Fill::Both, .expand = true});
  // Asks for the height of four rows; the packing below lets the canvas grow beyond that.
  canvas_ = tk::Canvas::create(body_, {{"-bg", TOKENS.surface}, {"-bd", 0}, {"-highlightthickness", 0},
                                       {"-takefocus", 1}, {"-height", px(4 * options.row_height)}});
  auto bar = tk::make<widgets::FlatScrollbar>(body_, "vertical", tk::ArgsCommand{}, TOKENS.surface);
  bar->attach(canvas_);
  // Packed before the canvas: Tk hands out space in packing order, so the bar keeps its width when
  // the list gets narrow.
  bar->widget().pack({.side = tk::Side::Right, .fill = tk::Fill::Y});
  canvas_.pack({.side = tk::Side::Left, .fill = tk::Fill::Both, .expand = true});

  const tk::Canvas& c = canvas_;
  // Wraps a handler so that the event stops there and Tk's later bindings for the widget, its
  // class and its window do not run as well.
  const auto brk = [](auto fn) {
    return tk::EventHandler([fn](const tk::Event& e) {
      fn(e);
      return tk::Flow::Break;
    });
  };
  // Rows are laid out for the canvas width, so a new size needs a new drawing.
  c.bind("<Configure>", [this](const tk::Event&) { draw(); });
  c.bind("<Button-1>", brk([this](const tk::Event& e) {
           canvas_.focus_set();
           // Event positions are relative to the visible part, while rows lie in canvas
           // coordinates: scrolled down by 60 pixels, a click at 10 means 70.
           model_->click(e.x, canvas_.canvasy(e.y));
         }));
  // Tk runs the more specific binding for the second press, so a double click reaches the model as
  // one click() and then one double_click().
  c.bind("<Double-Button-1>", brk([this](const tk::Event& e) { model_->double_click(e.x, canvas_.canvasy(e.y)); }));
  // One unit a turn whatever the delta; X11 sends Button-4/5, which bind_wheel maps to ±120.
  c.bind_wheel([this](const tk::Event& e) {
    canvas_.yview_scroll(e.delta > 0 ? -1 : 1, "units");
    return tk::Flow::Continue;
  });
  c.bind("<Motion>", [this](const tk::Event& e) {
    // The width is at least 1 because an unmapped canvas can report less.
    const std::string text = model_->tip_text(canvas_.canvasy(e.y), std::max(1, canvas_.width()),
                                              [this](std::string_view r, std::string_view s) { return measure(r, s); });
    if (text.empty())
      tip_->hide();
    else
      tip_->schedule(text, e.x_root, e.y_root);
  });
  c.bind("<Leave>", [this](const tk::Event&) { tip_->hide(); });
  c.bind("<Up>", brk([this](const tk::Event&) { model_->move(-1); }));
  c.bind("<Down>", brk([this](const tk::Event&) { model_->move(1); }));
  c.bind("<Prior>", brk([this](const tk::Event&) { model_->move(-8); }));
  c.bind("<Next>", brk([this](const tk::Event&) { model_->move(8); }));
  c.bind("<Home>", brk([this](const tk::Event&) { model_->move_to(0); }));
  // The size is cast before the subtraction, so an empty list passes -1 and not a huge unsigned
  // number.
  c.bind("<End>", brk([this](const tk::Event&) { model_->move_to(static_cast<int>(model_->visible().size()) - 1); }));
  c.bind("<space>", brk([this](const tk::Event&) { model_->toggle(model_->focused()); }));
  // Added beside existing bindings for the same event. Both redraw because the focus ring, and the
  // rows' layout, depend on the focus.
  c.bind("<FocusIn>", [this](const tk::Event&) { draw(); }, tk::Bind::Add);
  c.bind("<FocusOut>", [this](const tk::Event&) { draw(); }, tk::Bind::Add);
  // Both cases are bound because Caps Lock or Shift changes the key's name. In the entry, stopping
  // the event also suppresses Tk's own Control-f, which moves the cursor.
  for (const tk::Widget* w : {static_cast<const tk::Widget*>(&canvas_), static_cast<const tk::Widget*>(&search_)})
    for (const char* seq : {"<Control-f>", "<Control-F>"})
      w->bind(seq, brk([this](const tk::Event&) { search_.focus_set(); }));
  search_.bind("<Down>", brk([this](const tk::Event&) { focus_list(); }));

  tip_ = std::make_unique<widgets::Tooltip>(canvas_);

  // Created even when it is not shown, because the count label, and in some modes the button, live
  // in it and are updated regardless.
  foot_ = tk::Widget::create(frame_, "frame", {{"-bg", TOKENS.surface}});
  if (options.foot) foot_.pack({.side = tk::Side::Top, .fill = tk::Fill::X, .pady = {px(6), 0}});
  if (options.remove_all == RemoveAll::Icon) {
    icon_button_ = true;
    images_["remove"] = icons::icon("list-x", 16, TOKENS.text);
    remove_all_button_ = theme_layer::themed(top_, "ttk::button", "secondary-outline",
                                             {{"-image", images_["remove"].name()}});
    // Placed ahead of the search entry in packing order, so that the expanding entry does not take
    // its room first.
    remove_all_button_.pack({.side = tk::Side::Right, .padx = {px(6), 0}, .before = &search_});
    tips_.push_back(widgets::attach(remove_all_button_, [] { return t("assign.remove_all_tip"); }));
  } else {
    // Exists in the remaining modes too, packed or not, so the code that sets its command and
    // state needs no special case.
    remove_all_button_ = theme_layer::themed(foot_, "ttk::button", "info-outline");
    if (options.remove_all == RemoveAll::Text) remove_all_button_.pack({.side = tk::Side::Right});
  }
  remove_all_button_.set_command([this] { model_->remove_all(); });
  theme::make_compact(remove_all_button_, {8, 2});
  // refresh_foot() takes this label as the sign that building is done, so the remove button has to
  // be created before it.
  count_ = theme::make_label(foot_, {.role = "small", .color = TOKENS.text_muted, .bg = TOKENS.surface});
  count_.pack({.side = tk::Side::Left});
  retranslate();
}

// Fonts are made on first use and cached by role, together with the result of load(), which is
// thus held as long as the cached font. Drawing and measuring share them, so widths match what is
// drawn.
const tk::Font& AssignList::font(std::string_view role) {
  auto it = fonts_.find(role);
  if (it == fonts_.end()) {
    const tk::Font f = theme::font(role);
    it = fonts_.emplace(std::string(role), LoadedFont{f, f.load()}).first;
  }
  return it->second.font;
}

int AssignList::measure(std::string_view role, std::string_view text) { return font(role).measure(text); }

// The reason goes to the model alone; the search entry and the filter are merely switched.
void AssignList::set_enabled(bool enabled, std::string reason) {
  search_.set_state(enabled ? "normal" : "disabled");
  filter_->set_all_enabled(enabled);
  model_->set_enabled(enabled, std::move(reason));
}

void AssignList::retranslate() {
  // Passing the current value back keeps the user's filter when the labels change.
  filter_->set_options({{std::string(al::ALL), t("assign.filter_all")}, {std::string(al::ASSIGNED), t("assign.filter_assigned")}},
                       filter_->value());
  if (!icon_button_) remove_all_button_.configure("-text", t("assign.remove_all"));
  refresh_foot();
}

void AssignList::refresh_foot() {
  if (count_.is_null()) return;  // still being built
  const al::Foot foot = model_->foot();
  count_.configure("-text", foot.count);
  remove_all_button_.set_state(foot.remove_enabled ? "normal" : "disabled");
}

void AssignList::see(const std::string& key) {
  const auto [top, bottom] = canvas_.yview();
  // Scrolls only when the model, given the visible part as fractions of the whole, returns a new
  // top.
  if (const auto to = model_->see_fraction(key, top, bottom)) canvas_.yview_moveto(*to);
}

// The canvas takes the keyboard first, so that the arrow keys then go to the list.
void AssignList::focus_list() {
  canvas_.focus_set();
  model_->focus_list();
}

// Redraws everything from the model: old items are deleted, then the operations are drawn in
// order, later ones above earlier ones. Does nothing before the canvas is created or after its
// window is gone, and such calls are not counted in `draws_`.
void AssignList::draw() {
  if (canvas_.is_null() || !canvas_.exists()) return;
  ++draws_;
  canvas_.call("delete", {"all"});
  const auto focus = canvas_.interp().focus();
  const bool has_focus = focus && focus->path() == canvas_.path();
  const auto ops = model_->layout_rows(std::max(1, canvas_.width()),
                                       [this](std::string_view r, std::string_view s) { return measure(r, s); },
                                       theme::scale(), has_focus);
  if (!batch_) batch_ = std::make_unique<tk::ItemBatch>(canvas_);
  tk::ItemBatch& b = *batch_;
  // Starts a rectangle and hands back the batch for its options; the item is finished by the
  // caller's create().
  const auto rect = [&](const al::Op& op) -> tk::ItemBatch& {
    b.item("rectangle");
    for (double c : op.coords) b.at(c);
    return b;
  };
  for (const al::Op& op : ops) {
    if (op.kind == "band") {
      rect(op).option("-fill", op.color).option("-width", "0").create();
    } else if (op.kind == "outline") {
      rect(op).option("-outline", op.color).option("-width", "1");
      if (op.dashed) b.option("-dash", "4 3");
      b.create();
    } else if (op.kind == "image") {
      // Anchored at its left edge, so the operation's y is the vertical middle of the image.
      b.item("image").at(op.coords[0]).at(op.coords[1]).option("-image", images_.at(op.image).name());
      b.option("-anchor", "w").create();
    } else {
      b.item("text").at(op.coords[0]).at(op.coords[1]).option_value("-text", tk::Obj(op.text));
      b.option("-anchor", op.anchor).option("-font", font(op.font).name()).option("-fill", op.color).create();
    }
  }
  // Holding the keyboard's focus: a one-pixel ring in the text colour round the whole list, whose
  // sides stay in view as it scrolls.
  if (has_focus) {
    // The ring ends at the lower of the window's bottom and the last item's. A canvas 200 high
    // with items down to 560 gets a ring to 559; with items down to 90 it ends at 199. With no
    // items bbox is empty, and the canvas height stands.
    double bottom = canvas_.height();
    if (const auto box = canvas_.call("bbox", {"all"}).to_list(); box.size() == 4)
      bottom = std::max(bottom, box[3].to_double());
    b.item("rectangle").at(0).at(0).at(canvas_.width() - 1).at(bottom - 1);
    b.option("-outline", TOKENS.text).option("-width", "1").create();
  }
}

}  // namespace ui::views
