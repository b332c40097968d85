/*
 * Paints a school day as a time-axis picture on a Tk canvas and answers the pointer over it.
 * show() gathers its arguments into one State, sets the hint and calls draw(); draw() has
 * day_preview::layout() compute the picture from that State, the canvas size and the two fonts,
 * then creates its items on the emptied canvas. The result stays in drawn_, where clicks and
 * pointer moves are looked up, so they match what was last painted. A size change comes back to
 * draw() through fit_ with the State unchanged.
 */
#include "ui/views/school_day/day_preview.hpp"

#include <algorithm>
#include <utility>

#include "core/i18n/i18n.hpp"
#include "ui/look/relayout_host.hpp"
#include "ui/look/theme.hpp"

namespace ui::views {

using theme::px;
using theme::TOKENS;


namespace {

// A label whose wrap length follows its width.
// Wraps the label's text inside its own edges: its width less its padding, border and ring. A wrap
// one pixel wider is not taken: a line that then just fits widens the label's request by as much,
// which can shrink the column it shares with others by a pixel again, and so on for ever.
void wrap_preview_label(const tk::Widget& label) {
  label.bind("<Configure>", [label](const tk::Event& e) {
    const int edge = label.pixels(label.cget("-padx")) + label.pixels(label.cget("-bd")) +
                     label.pixels(label.cget("-highlightthickness"));
    // The event gives the full width, so the edge comes off both sides: 300 wide with padding 2
    // and border 1 leaves 294. The floor of 1 matters because Tk takes a wrap length of 0 as no
    // wrapping.
    const int wrap = std::max(1, e.width - 2 * edge);
    const int now = label.pixels(label.cget("-wraplength"));
    // With 293 set, a new 294 is skipped while 292 or 295 is taken.
    if (wrap != now + 1) label.configure("-wraplength", wrap);
  });
}

}  // namespace

DayPreview::DayPreview(const tk::Widget& parent, std::function<void(int)> on_pick) : on_pick_(std::move(on_pick)) {
  frame_ = tk::Widget::create(parent, "frame", {{"-bg", TOKENS.surface}});
  title = theme::make_label(frame_, {.role = "body_bold", .bg = TOKENS.surface}, {{"-anchor", "w"}});
  title.pack({.fill = tk::Fill::X, .pady = {0, px(4)}});
  const theme::LabelOptions note{.role = "small", .color = TOKENS.text_muted, .bg = TOKENS.surface};
  // Not packed yet: show() puts it in or takes it out by the number of columns.
  hint = theme::make_label(frame_, note, {{"-anchor", "w"}, {"-justify", "left"}});
  wrap_preview_label(hint);
  foot = theme::make_label(frame_, note, {{"-anchor", "w"}, {"-justify", "left"}});
  // Packed before the canvas because Tk's packer hands out space in packing order: when the height
  // runs short, the canvas gives way and the foot keeps its place.
  foot.pack({.side = tk::Side::Bottom, .fill = tk::Fill::X, .pady = {px(4), 0}});
  wrap_preview_label(foot);
  canvas = tk::Canvas::create(frame_, {{"-bg", TOKENS.surface_alt},
                                       {"-bd", 0},
                                       {"-highlightthickness", 1},
                                       {"-highlightbackground", TOKENS.border},
                                       {"-highlightcolor", TOKENS.border},
                                       {"-height", px(200)}});
  canvas.pack({.fill = tk::Fill::Both, .expand = true});

  small_ = theme::font("small");
  bold_ = theme::font("small_bold");
  small_loaded_ = small_.load();
  bold_loaded_ = bold_.load();

  tip_ = std::make_unique<widgets::Tooltip>(canvas);
  // This callback and the handlers below capture this, so the object must stay at its address
  // while the canvas can send events.
  fit_ = std::make_unique<relayout::Relayout>(
      relayout::widget_host(canvas), "school_day.preview", [this] { draw(); },
      [this] { return relayout::Size{canvas.width(), canvas.height()}; });
  canvas.bind("<Configure>", [request = fit_->requester()](const tk::Event&) { request(); }, tk::Bind::Add);
  canvas.bind("<Button-1>", [this](const tk::Event& e) { on_click(e); });
  canvas.bind("<Motion>", [this](const tk::Event& e) { on_motion(e); });
  canvas.bind("<Leave>", [this](const tk::Event&) { tip_->hide(); });
}

void DayPreview::show(const std::vector<Draft>& rows, const std::vector<Level>& levels, const std::vector<int>& problems,
                      const day_preview::ClosedMap& closed, std::optional<int> selected, std::optional<Level> focus,
                      const core::school_day::RecessMap& recess) {
  // Built afresh and moved in whole, so nothing of the previous call survives: leaving out the
  // selection clears an earlier one.
  day_preview::State next;
  next.rows = rows;
  next.columns.clear();
  for (Level level : levels) next.columns.emplace_back(level);
  if (next.columns.empty()) next.columns.emplace_back();
  next.problems = std::set<int>(problems.begin(), problems.end());
  next.closed = closed;
  next.selected = selected;
  next.focus = focus;
  for (const auto& [level, ids] : recess) next.recess[level] = std::set<std::string>(ids.begin(), ids.end());
  state_ = std::move(next);

  if (state_.columns.size() > 1) {
    hint.configure("-text", core::i18n::t("school_day.preview.levels_hint"));
    // Placed by name after the title; a plain pack would append it behind the canvas.
    if (!hint.managed()) hint.pack({.fill = tk::Fill::X, .pady = {0, px(4)}, .after = &title});
  } else if (hint.managed()) {
    hint.pack_forget();
  }
  draw();
}

void DayPreview::draw() {
  ++draw_count_;
  canvas.delete_all();
  const day_preview::Metrics small{small_.metrics().linespace, [this](std::string_view s) { return small_.measure(s); }};
  const day_preview::Metrics bold{bold_.metrics().linespace, [this](std::string_view s) { return bold_.measure(s); }};
  // Until the canvas has been given a size Tk reports a width of 1, for which layout() returns an
  // empty picture.
  drawn_ = day_preview::layout(state_, canvas.width(), canvas.height(), small, bold, [](double v) { return px(v); });

  tk::ItemBatch batch(canvas);
  const std::string small_name = small_.name(), bold_name = bold_.name();
  for (const day_preview::Item& item : drawn_.items) {
    batch.item(item.type);
    for (double c : item.coords) batch.at(c);
    // Items carry names of theme colours, which are looked up here.
    if (!item.fill.empty()) batch.option("-fill", TOKENS.get(item.fill));
    if (item.type == "text") {
      batch.option_value("-text", tk::Obj(item.text));
      batch.option("-font", item.font == "small_bold" ? bold_name : small_name);
      if (!item.anchor.empty()) batch.option("-anchor", item.anchor);
      if (!item.justify.empty()) batch.option("-justify", item.justify);
      if (item.wrap != 0) batch.option_value("-width", tk::Obj(item.wrap));
    } else {
      // The corner mark of a closed period names no outline, and an empty colour makes Tk draw
      // none.
      batch.option("-outline", item.outline.empty() ? std::string() : TOKENS.get(item.outline));
      if (item.width) batch.option_value("-width", tk::Obj(item.width));
    }
    batch.create();
  }
  foot.configure("-text", drawn_.foot);
}

void DayPreview::on_click(const tk::Event& e) {
  // Event coordinates serve directly as canvas coordinates, which holds as long as the canvas is
  // not scrolled. The row handed on is an index into the rows given to show().
  const auto hit = day_preview::at(drawn_.boxes, e.x, e.y);
  if (hit && on_pick_) on_pick_(hit->first);
}

void DayPreview::on_motion(const tk::Event& e) {
  const auto text = day_preview::hover(state_, drawn_, e.x, e.y);
  if (text)
    tip_->schedule(*text, e.x_root, e.y_root);
  else
    tip_->hide();
}

}  // namespace ui::views
