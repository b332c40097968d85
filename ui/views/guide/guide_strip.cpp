#include "ui/views/guide/guide_strip.hpp"

#include <algorithm>
#include <stdexcept>

#include "core/i18n/i18n.hpp"
#include "ui/look/icons.hpp"
#include "ui/look/tavi.hpp"
#include "ui/look/theme.hpp"
#include "ui/look/theme_layer.hpp"
#include "ui/widgets/click_once.hpp"
#include "ui/widgets/tab_stop.hpp"

namespace ui::views {

namespace gs = guide_strip;
using core::i18n::t;
using theme::px;
using theme::TOKENS;

GuideStrip::GuideStrip(const tk::Widget& parent, Callbacks callbacks) : callbacks_(std::move(callbacks)) {
  gs::require_complete(callbacks_);
  const std::string bg = TOKENS.guide();
  frame_ = tk::Widget::create(parent, "frame", {{"-bg", bg},
                                                {"-highlightthickness", 1},  // the outline never scales
                                                {"-highlightbackground", TOKENS.teal},
                                                {"-highlightcolor", TOKENS.teal},
                                                {"-padx", px(10)},
                                                {"-pady", px(4)}});
  const auto open = [this](const tk::Event&) { open_from_line(); };
  // A click on the mascot opens the folded strip too; the folded line beside it is the link that
  // shows the hand and that Tab reaches.
  tavi_label = tk::Widget::create(frame_, "label", {{"-bg", bg}, {"-bd", 0}});
  tavi_label.bind("<Button-1>", open);
  text_column = tk::Widget::create(frame_, "frame", {{"-bg", bg}});
  buttons = tk::Widget::create(frame_, "frame", {{"-bg", bg}});
  head = tk::Widget::create(text_column, "frame", {{"-bg", bg}});
  counter_label = theme::make_label(head, {.role = "small_bold", .color = TOKENS.teal, .bg = bg});
  name_label = theme::make_label(head, {.role = "body_bold", .bg = bg});
  // Reached by Tab: a ring round the dots while they hold the focus, Left and Right go to the step
  // before or after.
  dots_ring = tk::Widget::create(head, "frame", {{"-bg", bg}, {"-bd", 0}});
  dots = tk::Canvas::create(dots_ring, {{"-bg", bg},
                                        {"-bd", 0},
                                        {"-highlightthickness", 0},
                                        {"-takefocus", 1},
                                        {"-height", px(gs::DOT_CURRENT + 2)},
                                        {"-width", 1}});
  dots.pack();
  widgets::ring_while_focused(dots_ring, dots, bg);
  // The dots first: the step's counter and name, whose widths change from step to step, come after
  // them, so that the dots stay in place.
  dots_ring.pack({.side = tk::Side::Left, .padx = {0, px(12)}});
  counter_label.pack({.side = tk::Side::Left});
  name_label.pack({.side = tk::Side::Left, .padx = {px(8), 0}});
  dot_tip_ = std::make_unique<widgets::Tooltip>(dots, widgets::TOOLTIP_QUICK_MS);
  dots.bind("<Button-1>", [this](const tk::Event& e) { on_dot_click(e); });
  dots.bind("<Motion>", [this](const tk::Event& e) { on_dot_motion(e); });
  dots.bind("<Leave>", [this](const tk::Event&) { leave_dots(); }, tk::Bind::Add);
  dots.bind("<Left>", [this](const tk::Event&) { step_dots(-1); });
  dots.bind("<Right>", [this](const tk::Event&) { step_dots(1); });

  text_label = theme::make_label(text_column, {.role = "body", .bg = bg}, {{"-anchor", "w"}, {"-justify", "left"}});
  // What the step lacks (or its note) stands over the step's actions and the buttons, whose row
  // leaves room above it: the text column keeps its two lines for the step's text, however narrow
  // the actions leave it.
  missing_row = tk::Widget::create(buttons, "frame", {{"-bg", bg}});
  missing_icon = tk::Widget::create(missing_row, "label", {{"-bg", bg}, {"-bd", 0}});
  missing_icon.pack({.side = tk::Side::Left, .padx = {0, px(4)}});
  missing_label = theme::make_label(missing_row, {.role = "small_bold", .color = TOKENS.warning, .bg = bg},
                                    {{"-anchor", "w"}, {"-justify", "left"}});
  missing_label.pack({.side = tk::Side::Left, .fill = tk::Fill::X});
  line_label = theme::make_label(text_column, {.role = "body", .bg = bg}, {{"-anchor", "w"}, {"-cursor", "hand2"}});
  line_label.bind("<Button-1>", open);
  widgets::make_tab_stop(line_label, bg, [this] { open_from_line(); });
  line_missing = theme::make_label(text_column, {.role = "small_bold", .color = TOKENS.warning, .bg = bg},
                                   {{"-anchor", "w"}, {"-cursor", "hand2"}});
  line_missing.bind("<Button-1>", open);
  widgets::make_tab_stop(line_missing, bg, [this] { open_from_line(); });

  step_buttons = tk::Widget::create(buttons, "frame", {{"-bg", bg}});
  step_buttons.pack({.side = tk::Side::Left});
  step_buttons.bind("<Configure>", [this](const tk::Event&) { wrap(); }, tk::Bind::Add);
  back_button = theme_layer::themed(buttons, "ttk::button", "secondary-outline");
  next_button = theme_layer::themed(buttons, "ttk::button", "info");
  exit_button = theme_layer::themed(buttons, "ttk::button", "secondary-outline");
  fold_button = theme_layer::themed(buttons, "ttk::button", "secondary-outline");
  once_per_gesture(back_button, callbacks_.back);
  once_per_gesture(next_button, callbacks_.next);
  once_per_gesture(exit_button, callbacks_.exit);
  once_per_gesture(fold_button, [this] { callbacks_.fold(!folded_); });
  for (const tk::Widget* b : {&back_button, &next_button, &exit_button, &fold_button}) {
    theme::make_compact(*b, {8, 3});
    b->pack({.side = tk::Side::Left, .padx = {px(6), 0}});
  }
  next_tip_ = widgets::attach(next_button, [this] { return view_ ? view_->next_tip : std::string(); });
  widgets::attach(fold_button, [this] { return t(gs::fold_tip_key(folded_)); }, widgets::TOOLTIP_QUICK_MS);
  text_column.bind("<Configure>", [this](const tk::Event&) { wrap(); }, tk::Bind::Add);
}

void GuideStrip::once_per_gesture(const tk::Widget& button, std::function<void()> action) {
  // The action changes the strip (another step, a fold) or hides it: the rest of a double click
  // goes to none of what then comes under the pointer, the button itself included.
  button.set_command([this, button, action = std::move(action)] {
    const std::optional<std::pair<int, int>> pressed = pressed_at_;
    pressed_at_.reset();
    const tk::Widget top = button.toplevel();
    const std::function<void()> run = action;  // the strip may be gone when it returns
    run();
    if (pressed) widgets::hold_gesture(top, pressed->first, pressed->second);
  });
  button.bind("<ButtonPress-1>", [this](const tk::Event& e) { pressed_at_ = std::pair{e.x_root, e.y_root}; },
              tk::Bind::Add);
  // A press that ends off the button invokes nothing: a key's invoking later is no click's.
  button.bind("<ButtonRelease-1>", [this, button](const tk::Event&) {
    release_job_ = button.after_idle([this] { pressed_at_.reset(); });
  }, tk::Bind::Add);
}

const tk::Widget& GuideStrip::button(std::string_view name) const {
  if (name == gs::STEP_BUTTONS) return step_buttons;
  if (name == gs::BACK) return back_button;
  if (name == gs::NEXT) return next_button;
  if (name == gs::EXIT) return exit_button;
  if (name == gs::FOLD) return fold_button;
  throw std::logic_error("no guide strip button " + std::string(name));
}

const tk::Widget& GuideStrip::row(std::string_view name) const {
  if (name == gs::ROW_HEAD) return head;
  if (name == gs::ROW_TEXT) return text_label;
  if (name == gs::ROW_EXTRA) return missing_row;
  if (name == gs::ROW_LINE) return line_label;
  if (name == gs::ROW_LINE_MISSING) return line_missing;
  throw std::logic_error("no guide strip row " + std::string(name));
}

void GuideStrip::show(const StripView& view, bool folded) {
  view_ = view;
  folded_ = folded;
  const gs::ShowPlan plan = gs::plan_show(view, folded);

  // The mascot leftmost, the buttons rightmost, the text column between them.
  // Every pose in one frame: the mascot as wide whatever the step, so that the dots after it stay put.
  tavi_photo_ = tavi::image(plan.pose, plan.mascot_height, tavi::TOP, true);
  tavi_label.configure("-image", tavi_photo_ ? tk::Obj(tavi_photo_->name()) : tk::Obj(""));
  tavi_label.pack_forget();
  text_column.pack_forget();
  buttons.pack_forget();
  if (tavi_photo_) tavi_label.pack({.side = tk::Side::Left, .padx = {0, px(10)}, .anchor = "center"});
  // At the strip's foot: what the step lacks stands over them in the room the strip keeps above
  // them, so that they stay where they are whether or not a step shows it.
  buttons.pack({.side = tk::Side::Right, .padx = {px(10), 0}, .anchor = "s"});
  text_column.pack({.side = tk::Side::Left, .fill = tk::Fill::Both, .expand = true});

  for (const std::string_view name : {gs::ROW_HEAD, gs::ROW_TEXT, gs::ROW_EXTRA, gs::ROW_LINE, gs::ROW_LINE_MISSING})
    row(name).pack_forget();
  if (folded) {
    line_label.configure("-text", plan.line_text);
    line_missing.configure("-text", view.missing);
  } else {
    counter_label.configure("-text", view.counter);
    name_label.configure("-text", view.name);
    draw_dots(view.dots);
    text_label.configure("-text", view.text);
    if (plan.extra) {
      const std::string color = TOKENS.get(plan.extra->color);
      missing_photo_ = icons::icon(plan.extra->icon, gs::ICON_SIZE, color);
      missing_icon.configure("-image", missing_photo_.name());
      missing_label.configure({{"-text", plan.extra->text}, {"-fg", color}});
    }
  }
  for (const std::string_view name : plan.rows) {
    if (name == gs::ROW_HEAD)
      head.pack({.side = tk::Side::Top, .fill = tk::Fill::X, .anchor = "w"});
    else if (name == gs::ROW_EXTRA)
      continue;  // packed with the button row below
    else if (name == gs::ROW_LINE)
      line_label.pack({.side = tk::Side::Left});
    else if (name == gs::ROW_LINE_MISSING)
      line_missing.pack({.side = tk::Side::Left, .padx = {px(12), 0}});
    else
      row(name).pack({.side = tk::Side::Top, .fill = tk::Fill::X, .pady = {px(2), 0}, .anchor = "w"});
  }

  // The actions of the last call go (one of them may be running its own command now); their
  // tooltips go with their bindings.
  for (const tk::Widget& child : step_buttons.children()) child.destroy();
  action_widgets_.clear();
  for (const Action& action : plan.actions) action_widgets_.insert_or_assign(action.id, make_action(action));
  // A frame whose last child leaves keeps the size it had: without actions it asks for no room,
  // so that the text column gets back the width of the last step's actions.
  if (plan.actions.empty()) step_buttons.configure({{"-width", 1}, {"-height", 1}});

  back_button.configure("-text", plan.back_text);
  back_button.set_state(plan.back_enabled ? "normal" : "disabled");
  // As wide on the last step, where it finishes, as on the others, so that Back left of it holds still.
  {
    std::string font_name = next_button.interp().call({"ttk::style", "lookup", next_button.cget_str("-style"), "-font"}).str();
    if (font_name.empty()) font_name = "TkDefaultFont";
    const tk::Font font = tk::Font::named(next_button.interp(), font_name);
    int widest = font.measure(plan.next_text);
    for (const char* key : {"guide.next", "guide.finish"}) widest = std::max(widest, font.measure(t(key)));
    const int digit = std::max(1, font.measure("0"));
    next_button.configure({{"-text", plan.next_text}, {"-width", -((widest + digit - 1) / digit)}});
  }
  next_button.set_state(plan.next_enabled ? "normal" : "disabled");
  exit_button.configure("-text", plan.exit_text);
  fold_photo_ = icons::icon(plan.fold_icon, gs::ICON_SIZE, TOKENS.text);
  fold_button.configure("-image", fold_photo_.name());

  // The button row in the plan's order, the others out of it, packed from the right edge inward
  // after what the step lacks: each button keeps its place whatever the width of that lack or of
  // the step's actions left of them.
  for (const std::string_view name : {gs::STEP_BUTTONS, gs::BACK, gs::NEXT, gs::EXIT, gs::FOLD})
    button(name).pack_forget();
  if (std::find(plan.rows.begin(), plan.rows.end(), gs::ROW_EXTRA) != plan.rows.end())
    missing_row.pack({.side = tk::Side::Top, .pady = {0, px(2)}, .anchor = "w"});
  for (auto name = plan.buttons.rbegin(); name != plan.buttons.rend(); ++name)
    button(*name).pack({.side = tk::Side::Right, .padx = {std::next(name) == plan.buttons.rend() ? 0 : px(6), 0}});
  wrap();
}

tk::Widget GuideStrip::make_action(const Action& action) {
  const std::string id = action.id;
  tk::Widget widget;
  if (action.link) {
    widget = theme::make_label(step_buttons, {.role = "small_bold", .color = TOKENS.teal, .bg = TOKENS.guide()},
                               {{"-text", action.text}, {"-cursor", "hand2"}});
    widget.bind("<Button-1>", [this, id](const tk::Event&) { callbacks_.action(id); });
    widgets::make_tab_stop(widget, TOKENS.guide(), [this, id] { callbacks_.action(id); });
    widget.pack({.side = tk::Side::Left, .padx = {px(10), 0}});
  } else {
    widget = theme_layer::themed(step_buttons, "ttk::button", action.style, {{"-text", action.text}});
    widget.set_state(action.enabled ? "normal" : "disabled");
    widget.set_command([this, id] { callbacks_.action(id); });
    theme::make_compact(widget, {8, 3});
    widget.pack({.side = tk::Side::Left, .padx = {px(6), 0}});
  }
  if (!action.tip.empty()) widgets::attach(widget, [tip = action.tip] { return tip; });
  return widget;
}

void GuideStrip::open_from_line() {
  if (folded_) callbacks_.fold(false);
}

void GuideStrip::wrap() {
  // What the step lacks wraps to the row of the actions and buttons under it (that row's width
  // leaves the lack out, so that the two never push each other).
  int row = 0;
  for (const std::string& path : buttons.interp().call({"pack", "slaves", buttons.path()}).to_strings()) {
    if (path == missing_row.path()) continue;
    const tk::Widget part(buttons.interp(), path);
    row += part.reqwidth() + part.pack_padding("-padx");
  }
  const int icon = missing_icon.reqwidth() + missing_icon.pack_padding("-padx");
  missing_label.configure("-wraplength", gs::extra_wrap_length(row - icon, theme::scale()));
  const auto length = gs::text_wrap_length(text_column.width(), theme::scale());
  if (!length) return;
  text_label.configure("-wraplength", *length);
  keep_height();
}

void GuideStrip::keep_height() {
  // The open strip keeps room for its head and two lines of the step's text under it, and for two
  // lines of what the step lacks over its buttons, whatever the step shows: the screen under it
  // stays where it is from step to step. A step that needs more lines still shows them whole.
  if (folded_) {
    text_column.pack_propagate(true);
    return;
  }
  const int pad = px(2);
  int head_height = dots.reqheight();
  for (const tk::Widget* w : {&counter_label, &name_label}) head_height = std::max(head_height, w->reqheight());
  const auto frame = [](const tk::Widget& label) {
    return 2 * static_cast<int>(label.cget("-pady").to_int() + label.cget("-bd").to_int() +
                                label.cget("-highlightthickness").to_int());
  };
  const int text_line = theme::font("body").metrics().linespace;
  const int extra_lines = std::max(2 * theme::font("small_bold").metrics().linespace + frame(missing_label),
                                   px(gs::ICON_SIZE) + frame(missing_icon));
  int button_height = 0;
  for (const tk::Widget* b : {&back_button, &next_button, &exit_button, &fold_button})
    button_height = std::max(button_height, b->reqheight());
  // (The text keeps a pad above it, what the step lacks one under it.)
  const int reserve =
      std::max(head_height + pad + 2 * text_line + frame(text_label), extra_lines + pad + button_height);
  int needed = head_height;
  if (text_label.managed()) needed += text_label.reqheight() + pad;
  text_column.configure("-height", std::max(reserve, needed));
  text_column.pack_propagate(false);
}

void GuideStrip::draw_dots(const std::vector<gs::Dot>& list) {
  dots.delete_all();
  const gs::DotLayout layout = gs::layout_dots(list, theme::scale());
  for (const gs::DotItem& item : layout.items) {
    const std::vector<tk::Tag> tags{tk::Tag("dot", static_cast<long long>(item.dot))};
    if (item.oval) {
      const auto& c = item.coords;
      const std::string fill = TOKENS.get(item.fill), outline = TOKENS.get(item.outline);
      if (item.width > 0)
        dots.create_oval(c[0], c[1], c[2], c[3], {{"-fill", fill}, {"-outline", outline}, {"-width", item.width}}, tags);
      else
        dots.create_oval(c[0], c[1], c[2], c[3], {{"-fill", fill}, {"-outline", outline}}, tags);
    } else {
      dots.create_line(item.coords, {{"-fill", TOKENS.get(item.fill)}, {"-width", item.width}}, tags);
    }
  }
  dot_spans_ = layout.spans;
  dot_list_ = list;
  dots.configure({{"-width", layout.width}, {"-cursor", "hand2"}});
}

void GuideStrip::on_dot_click(const tk::Event& e) {
  const auto at = gs::dot_at(dot_spans_, e.x);
  if (!at) return;
  dot_tip_->hide();
  const std::string key = dot_list_[*at].key;  // the jump redraws the dots
  callbacks_.jump(key);
}

void GuideStrip::on_dot_motion(const tk::Event& e) {
  const auto at = gs::dot_at(dot_spans_, e.x);
  const auto cmd = hover_.on_motion(at ? std::optional(dot_list_[*at].key) : std::nullopt);
  if (cmd.hide) dot_tip_->hide();
  if (cmd.schedule) dot_tip_->schedule(dot_list_[*at].tip, e.x_root, e.y_root);
}

void GuideStrip::step_dots(int by) {
  const auto current = std::find_if(dot_list_.begin(), dot_list_.end(),
                                    [](const gs::Dot& dot) { return dot.state == gs::CURRENT; });
  if (current == dot_list_.end()) return;
  const auto at = (current - dot_list_.begin()) + by;
  if (at < 0 || at >= static_cast<std::ptrdiff_t>(dot_list_.size())) return;
  const std::string key = dot_list_[static_cast<std::size_t>(at)].key;  // the jump redraws the dots
  callbacks_.jump(key);
}

void GuideStrip::leave_dots() {
  hover_.on_leave();
  dot_tip_->hide();
}

}  // namespace ui::views
