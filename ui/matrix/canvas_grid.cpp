/*
 * Draws a timetable on four canvases, where the body's scroll reports move the headers and the
 * bars. Each view has a page, its own left and body canvas with their drawing state; the members
 * hold the page at work and swap_page trades them with one kept in pages_. draw_page turns model
 * and layout into canvas items and leaves what is out of view in pending_, which timer slices or
 * the turns of prepare draw later. set_model brings a whole model and apply_model redraws changed
 * cells. Code that needs all rows drawn calls finish_drawing first.
 */
#include "ui/matrix/canvas_grid.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <functional>
#include <iterator>
#include <utility>

#include "core/i18n/i18n.hpp"
#include "ui/look/colors.hpp"
#include "ui/look/icons.hpp"
#include "ui/look/relayout_host.hpp"
#include "ui/look/theme.hpp"
#include "ui/widgets/tab_stop.hpp"

namespace ui::matrix {

namespace cgl = canvas_grid_logic;
namespace vm = view_logic;
using theme::px;
using theme::TOKENS;

// Puts the model behind a shared pointer, so that pages, drawings and comparisons can hold one
// model without copying it.
MatrixGrid::MatrixGrid(const tk::Widget& parent, std::vector<std::string> days, Periods periods, vm::GridModel model,
                       std::string title_key, std::string detail_key, double zoom,
                       std::optional<double> available_height)
    : MatrixGrid(parent, std::move(days), std::move(periods), std::make_shared<const vm::GridModel>(std::move(model)),
                 std::move(title_key), std::move(detail_key), zoom, available_height) {}

// The order of the steps matters: the layout gives the canvases their sizes, the canvases carry
// the painter, the tips and the bindings, and the first drawing comes last. px returns whole
// numbers, so asking it for 1000 keeps three decimals of the scale: 1250 gives 1.25, where px(1)
// would give 1.
MatrixGrid::MatrixGrid(const tk::Widget& parent, std::vector<std::string> days, Periods periods,
                       std::shared_ptr<const vm::GridModel> model, std::string title_key, std::string detail_key,
                       double zoom, std::optional<double> available_height)
    : days_(std::move(days)),
      periods_(std::move(periods)),
      model_(std::move(model)),
      title_key_(std::move(title_key)),
      detail_key_(std::move(detail_key)),
      scale_(px(1000) / 1000.0),
      zoom_(zoom) {
  frame_ = tk::Widget::create(parent, "frame", {{"-bg", TOKENS.bg},
                                                {"-bd", 0},
                                                {"-highlightthickness", 1},
                                                {"-highlightbackground", TOKENS.border},
                                                {"-highlightcolor", TOKENS.border}});
  layout_ = std::make_unique<layout::GridLayout>(make_layout());
  // The tips look periods up by id; with a duplicate id the later period stays in the map.
  for (const auto& p : periods_) period_by_id_.insert_or_assign(p->id, p);
  const auto make_canvas = [this](int width, int height) {
    return tk::Canvas::create(frame_, {{"-bg", TOKENS.bg},
                                       {"-bd", 0},
                                       {"-highlightthickness", 0},
                                       {"-width", width},
                                       {"-height", height}});
  };
  // Corner and top exist once for the grid, while left and body are made per view by
  // make_canvases.
  corner = make_canvas(layout_->left_width, layout_->header_height);
  top = make_canvas(1, layout_->header_height);
  make_canvases(left, body);
  // The bar hands its arguments on to the body as they come. The body then reports its new view
  // through its scroll command, and that report moves the bar and the top header, so the three
  // follow one source.
  hbar_ = tk::make<widgets::FlatScrollbar>(frame_, "horizontal", tk::ArgsCommand([this](std::span<const tk::Obj> args) {
                                             body.call("xview", args);
                                           }));
  vbar_ = tk::make<widgets::FlatScrollbar>(frame_, "vertical", tk::ArgsCommand([this](std::span<const tk::Obj> args) {
                                             // The rows about to come into view may still be
                                             // pending, so they are drawn before the body moves.
                                             before_scroll();
                                             body.call("yview", args);
                                           }));
  corner.grid({.row = 0, .column = 0, .sticky = "nsew"});
  top.grid({.row = 0, .column = 1, .sticky = "nsew"});
  left.grid({.row = 1, .column = 0, .sticky = "nsew"});
  body.grid({.row = 1, .column = 1, .sticky = "nsew"});
  vbar_->widget().grid({.row = 1, .column = 2, .sticky = "ns"});
  hbar_->widget().grid({.row = 2, .column = 1, .sticky = "ew"});
  frame_.grid_rowconfigure(1, {.weight = 1});
  frame_.grid_columnconfigure(1, {.weight = 1});
  painter_ = std::make_unique<matrix::subject_badge::BadgePainter>(body, layout_->badge_radius);

  const auto wheel = [this](bool horizontal) {
    return tk::EventHandler([this, horizontal](const tk::Event& e) {
      on_wheel(e, horizontal);
      return tk::Flow::Continue;
    });
  };
  for (const tk::Canvas* c : {&body, &left}) {
    c->bind_wheel(wheel(false));
    c->bind("<Shift-MouseWheel>", wheel(true));
    // X11 reports a wheel turn as a press of button 4 or 5 without a delta. A copy of the event
    // gets the delta of one notch, 120 or -120, and takes the same way through on_wheel; Break
    // ends the event's handling there.
    for (const auto& [sequence, delta] : {std::pair{"<Shift-Button-4>", 120}, std::pair{"<Shift-Button-5>", -120}})
      c->bind(sequence, tk::EventHandler([this, delta = delta](const tk::Event& e) {
                tk::Event turned = e;
                turned.delta = delta;
                on_wheel(turned, true);
                return tk::Flow::Break;
              }));
  }
  // The day and period header has nothing to scroll vertically, so a plain wheel turn over it
  // moves the grid sideways.
  top.bind_wheel(wheel(true));
  tooltip_ = std::make_unique<widgets::Tooltip>(top);
  top.bind("<Motion>", [this](const tk::Event& e) { on_header_motion(e); });
  top.bind("<Leave>", [this](const tk::Event&) { tooltip_->hide(); });
  cell_tooltip_ = std::make_unique<widgets::Tooltip>(body);
  row_tooltip_ = std::make_unique<widgets::Tooltip>(left);
  left.bind("<Motion>", [this](const tk::Event& e) { on_left_motion(e); });
  left.bind("<Leave>", [this](const tk::Event&) { row_tooltip_->hide(); });
  body.bind("<Motion>", [this](const tk::Event& e) { on_body_motion(e); });
  body.bind("<Leave>", [this](const tk::Event&) { cell_tooltip_->hide(); });
  // The body is a Tab stop (every page's, see make_canvases): while it holds the focus the grid's
  // ring turns the focus colour, and the timetable's keys act on the block selected in it.
  widgets::ring_while_focused(frame_, body, TOKENS.border);

  ghost_ = std::make_unique<GhostWindow>(frame_);
  stretch_ = std::make_unique<relayout::Relayout>(
      relayout::widget_host(frame_), "matrix.columns", [this] { restretch(); },
      [this] { return relayout::Size{body.width()}; });
  body.bind("<Configure>", [this](const tk::Event& e) {
    // Another page's canvas (it serves every page's binding) is not laid out for.
    if (e.widget != body.path()) return;
    // From here on the body's own size counts instead of the one carried over from the page shown
    // before (see laid_out).
    size_known_ = true;
    // A taller body shows rows that the slices may not have reached yet.
    if (drawing() && e.height > view_bands().front().second) finish_drawing();
    // Columns depend on the width alone, so a change of height asks for no new layout. Neither
    // does a report of the width already laid out for.
    if (e.width != laid_for_) stretch_->request();
  }, tk::Bind::Add);
  // The row height can be fitted only now: the fitting reads the header height from the first
  // layout and the bar's height from hbar_. The layout is then made again with that row height.
  if (available_height) {
    row_height_ = fitted_row_height(*available_height);
    layout_ = std::make_unique<layout::GridLayout>(make_layout());
  }
  draw();
}

// Makes the left and body canvas of one page, not yet placed in the frame. The scroll handlers
// keep the path of the canvas they were made for and compare it with body's at the time of the
// call, because swap_page puts other canvases into the members.
void MatrixGrid::make_canvases(tk::Canvas& left_canvas, tk::Canvas& body_canvas) {
  const auto make_canvas = [this](int width) {
    return tk::Canvas::create(frame_, {{"-bg", TOKENS.bg},
                                       {"-bd", 0},
                                       {"-highlightthickness", 0},
                                       {"-width", width},
                                       {"-height", 1}});
  };
  left_canvas = make_canvas(layout_->left_width);
  body_canvas = make_canvas(1);
  body_canvas.configure("-takefocus", 1);
  // A page's scroll reports move the bars and the headers while it shows.
  const std::string path = body_canvas.path();
  body_canvas.set_command(tk::ArgsCommand([this, path](std::span<const tk::Obj> args) {
                            if (args.size() < 2 || path != body.path()) return;
                            hbar_->set(args[0].str(), args[1].str());
                            // The top header has the body's total width as its scroll region, so
                            // the same fraction puts both at the same column.
                            top.xview_moveto(args[0].to_double());
                            keep_day_names_in_sight();
                          }),
                          "-xscrollcommand");
  body_canvas.set_command(tk::ArgsCommand([this, path](std::span<const tk::Obj> args) {
                            if (args.size() < 2 || path != body.path()) return;
                            vbar_->set(args[0].str(), args[1].str());
                            // Left and body share their total height in the same way, which keeps
                            // the row titles beside their rows.
                            left.yview_moveto(args[0].to_double());
                          }),
                          "-yscrollcommand");
  // Its window is made now, not at its first mapping: events sent to it in the turn that shows it
  // reach it.
  left_canvas.window_id();
  body_canvas.window_id();
  // The first pair made is the grid's own; its paths are kept because the constructor's bindings
  // go on those two canvases.
  if (first_body_.empty()) {
    first_left_ = left_canvas.path();
    first_body_ = body_canvas.path();
    return;
  }
  // The bindings made on the first page's canvases (the grid's own and its users') serve this
  // page's events too: that page's path comes right after this canvas's own in its binding tags.
  for (const auto& [canvas, first] : {std::pair{&left_canvas, &first_left_}, std::pair{&body_canvas, &first_body_}}) {
    // Tk's tags for a new canvas are its path, Canvas, its toplevel and all. The first page's path
    // goes in second place, so this canvas's own bindings run first, then the grid's, then those
    // of the class.
    std::vector<std::string> tags = canvas->bindtags();
    tags.insert(tags.begin() + 1, *first);
    canvas->set_bindtags(tags);
  }
}

// Tells whether the body's size can be believed. show_page clears size_known_ for the page that
// comes, and until its Configure event or its mapping the size of the page before stands in.
bool MatrixGrid::laid_out() const { return size_known_ || body.ismapped(); }

// The width to lay columns out for, with 0 for unknown. Tk reports a width of 1 for a widget it
// has not sized yet, so 1 counts as unknown too.
int MatrixGrid::body_width() const {
  if (!laid_out()) return shown_width_;
  if (body.is_null() || !body.exists()) return 0;
  return body.width() > 1 ? body.width() : 0;
}

// Takes the larger of the real height and the requested one, so that the rows counted as in view
// cover at least what the body asks for.
int MatrixGrid::body_height() const {
  return std::max(laid_out() ? body.height() : shown_height_, body.reqheight());
}

// Besides building the layout it records the width used in laid_for_, even if the caller then
// drops the result. restretch and the Configure handler compare against that record.
layout::GridLayout MatrixGrid::make_layout() {
  const int width = body_width();
  laid_for_ = width;
  return layout::GridLayout(days_, periods_, static_cast<int>(model_->rows.size()),
                            {.scale = scale_, .zoom = zoom_, .row_height = row_height_, .available_width = width});
}

// Names a cell by its row and its column's index, so the tag can be built again later to find or
// delete the cell's items. The index comes from layout_, so tags match only what was drawn on the
// same columns. A cell without a column gets the number of columns as its index.
tk::Tag MatrixGrid::cell_tag(const Cell& cell) const {
  const layout::Column* column = layout_->find_column(cell.day, cell.period_id);
  return tk::Tag("cell", cell.row, column ? column->index : layout_->columns.size());
}

// Gives block ids numbers in the order they are first met, 0 for the first and 1 for the second,
// and returns the same number for an id it has seen. The map's size is read before the insertion,
// so the numbers have no gap.
tk::Tag MatrixGrid::block_tag(const std::string& block_id) {
  auto it = block_index_.find(block_id);
  if (it == block_index_.end()) it = block_index_.emplace(block_id, static_cast<long long>(block_index_.size())).first;
  return tk::Tag("block", it->second);
}

// A spec carries a name with no, one or two numbers. A second number requires a first, which is
// read here without a check.
tk::Tag MatrixGrid::tag_of(const cgl::TagSpec& spec) const {
  if (spec.second) return tk::Tag(spec.name, *spec.first, *spec.second);
  if (spec.first) return tk::Tag(spec.name, *spec.first);
  return tk::Tag(spec.name);
}

// The reference is to a member, so after swap_page it stands for the other page's canvas.
tk::Canvas& MatrixGrid::canvas_of(cgl::Canvas which) {
  switch (which) {
    case cgl::Canvas::Corner: return corner;
    case cgl::Canvas::Top: return top;
    case cgl::Canvas::Left: return left;
    case cgl::Canvas::Body: break;
  }
  return body;
}

// A batch is made for one canvas at its first use and keeps drawing there. That is why swap_page
// has to move the left and body batches along with their canvases.
tk::ItemBatch& MatrixGrid::batch_of(cgl::Canvas which) {
  auto it = batches_.find(which);
  if (it == batches_.end()) it = batches_.emplace(which, tk::ItemBatch(canvas_of(which))).first;
  return it->second;
}

// Loads a role's font at its first use and keeps the loaded font beside its name, so that later
// items need just a lookup.
const std::string& MatrixGrid::font_name(const std::string& role) {
  auto it = fonts_.find(role);
  if (it == fonts_.end()) {
    const tk::Font font = theme::font(role);
    it = fonts_.emplace(role, LoadedFont{font.name(), font.load()}).first;
  }
  return it->second.name;
}

// Option names, colours, fonts and tag lists go in as shared values, never as script text.
void MatrixGrid::execute(std::span<const cgl::Item> items) {
  // One vector serves the whole run; it is cleared per item and keeps its memory.
  std::vector<tk::Tag> tags;
  for (const auto& item : items) {
    // Coordinates, options and tags gather on the batch until create ends the item, so an item has
    // to be completed before the next one starts on the same canvas.
    tk::ItemBatch& batch = batch_of(item.canvas).item(item.type);
    for (double c : item.coords) batch.at(c);
    for (const auto& [name, value] : item.options) {
      // Texts vary from item to item and take a call of their own, apart from the colours, widths
      // and fonts that repeat.
      if (name == "-text")
        batch.option_value(name, value);
      else
        batch.option(name, value);
    }
    if (!item.font_role.empty()) batch.option("-font", font_name(item.font_role));
    tags.clear();
    for (const auto& t : item.tags) tags.push_back(tag_of(t));
    batch.tags(tags).create();
  }
}

// Each raise lifts a layer above everything else on the body, so the last tag in the list ends up
// topmost.
void MatrixGrid::raise_tags(const std::vector<std::string_view>& tags) {
  for (auto tag : tags) body.raise_item(tk::Tag(tag));
}

namespace {

// A grid with more chips than this draws those out of view, with the hatches and markers of their
// rows, in slices of about SLICE_MS each.
constexpr std::size_t SLICED_ABOVE = 400;
// The clock is read between groups of items, so a slice can run somewhat over this.
constexpr int SLICE_MS = 12;
// A page shown again redraws its changed cells alone up to this many; more are drawn afresh (each
// cell's items are found through the whole canvas).
constexpr std::size_t UPDATED_CELLS = 96;

// The lowest and highest y of an item's coordinates.
std::pair<double, double> y_span(const cgl::Item& item) {
  // Coordinates alternate x and y, so the odd positions are the y values: 10, 80, 50, 40 gives 40
  // and 80. An item without coordinates gives 0 and 0.
  double low = 0, high = 0;
  for (std::size_t i = 1; i < item.coords.size(); i += 2) {
    low = i == 1 ? item.coords[i] : std::min(low, item.coords[i]);
    high = i == 1 ? item.coords[i] : std::max(high, item.coords[i]);
  }
  return {low, high};
}

// What the painter draws of a chip, its tags aside.
matrix::subject_badge::BadgePainter::Badge painted(const vm::BadgeSpec& spec) {
  // Both prepare and draw_badge describe a chip through this function, so a picture prepared ahead
  // is made from the same values as the one drawn later.
  matrix::subject_badge::BadgePainter::Badge badge{spec.text, spec.secondary, spec.color, spec.secondary_short};
  if (spec.split) {
    badge.split_text = spec.split->text;
    badge.split_color = spec.split->color;
  }
  badge.pinned = spec.pinned;
  badge.beside = spec.beside;
  badge.near = spec.near;
  return badge;
}

}  // namespace

// Two stretches count as in view: the topmost rows, where set_model leaves the view after drawing,
// and the rows where the view stood when the drawing began. With rows 40 high, 11 rows in view and
// top row 20 they are 0 to 440 and 800 to 1240.
std::vector<std::pair<double, double>> MatrixGrid::view_bands() const {
  const double height = layout_->row_height > 0 ? layout_->row_height : 1;
  return {{0.0, view_rows_ * height}, {view_top_row_ * height, (view_top_row_ + view_rows_) * height}};
}

// Draws the items that touch a band and moves the others to pending_, both in their given order,
// since creation order decides what lies on top. Corner and top items are always drawn at once.
// With view_rows_ at 0 both bands are empty, so everything on left and body waits.
void MatrixGrid::execute_in_view(std::vector<cgl::Item> items) {
  const auto bands = view_bands();
  std::vector<cgl::Item> now;
  for (auto& item : items) {
    bool shown = item.canvas == cgl::Canvas::Corner || item.canvas == cgl::Canvas::Top;
    const auto [low, high] = y_span(item);
    for (const auto& [y0, y1] : bands) shown = shown || (high >= y0 && low < y1);
    (shown ? now : pending_.items).push_back(std::move(item));
  }
  execute(now);
}

// Draws the shown page afresh, headers included; in a large grid the rest follows on the timer.
void MatrixGrid::draw() { draw_page(false); }

// Clears and draws the page that the members hold at the moment. With ahead set it leaves corner
// and top alone, as they belong to the page in sight, draws no row yet and starts no timer: the
// caller goes on with draw_pending in its own turns.
void MatrixGrid::draw_page(bool ahead) {
  if (!ahead) {
    ++draw_count_;
    slice_timer_.cancel();
  }
  // What an earlier drawing still had to do belongs to items that are cleared below; kept, it
  // would appear on top of the new page.
  pending_ = {};
  std::vector<Cell> starts;
  for (const auto& [cell, badge] : model_->badges) starts.push_back(cell);
  // Sorting makes the drawing order depend on the cells and not on how the model lists its badges.
  std::sort(starts.begin(), starts.end());
  const bool sliced = ahead || starts.size() > SLICED_ABOVE;
  const auto& g = *layout_;
  // One scroll unit across is the width of the first column. Without columns it is 1.
  const int step = g.columns.empty() ? 1 : g.columns.front().width;
  // The row height is a divisor below, so a height of 0 is replaced by 1.
  const double height = g.row_height > 0 ? g.row_height : 1;
  // A page drawn ahead has no rows in view: all of it comes in the slices.
  view_top_row_ = ahead ? 0 : static_cast<int>(std::floor(std::max(0.0, body.canvasy(0)) / height));
  // One row more than fits, because a view that starts inside a row touches an extra one: a body
  // 400 high with rows of 40 shows 10 rows, or parts of 11. The position and size are read before
  // the canvases are cleared and given new scroll regions.
  view_rows_ = ahead ? 0 : static_cast<int>(std::ceil(body_height() / height)) + 1;
  for (tk::Canvas* c : {&corner, &top, &left, &body})
    if (!ahead || c == &left || c == &body) c->delete_all();
  painter_->begin_draw();
  owner_.clear();
  // The language is kept with the drawing, as its break labels and reasons are in that language. A
  // page shown again keeps its drawing only if this still matches.
  page_drawn_ = true;
  page_language_ = core::i18n::current_language();
  // Remembers what the shared corner and top headers were drawn for, so that showing another page
  // can tell whether they still fit.
  if (!ahead) headers_for_ = std::make_unique<layout::GridLayout>(g);
  body.configure({{"-scrollregion", tk::Obj::list_of(std::vector<int>{0, 0, g.total_width, g.total_height})},
                  {"-xscrollincrement", step},
                  {"-yscrollincrement", g.row_height}});
  if (!ahead)
    top.configure({{"-scrollregion", tk::Obj::list_of(std::vector<int>{0, 0, g.total_width, g.header_height})},
                   {"-xscrollincrement", step}});
  left.configure({{"-scrollregion", tk::Obj::list_of(std::vector<int>{0, 0, g.left_width, g.total_height})},
                  {"-yscrollincrement", g.row_height}});
  const int edge = std::max(2, px(2));
  const cgl::Colors colors = cgl::theme_colors();
  // Measures text in a role's font. font_name is called for its loading alone, its result is
  // dropped, and the font object is then kept for the many titles to come.
  const auto measure = [&](std::string_view role, std::string_view text) {
    font_name(std::string(role));
    auto it = measured_.find(std::string(role));
    if (it == measured_.end()) it = measured_.emplace(std::string(role), theme::font(role)).first;
    return it->second.measure(text);
  };
  // Finding the font role for a title takes measuring, so the answer is kept per title and title
  // width; another width asks again.
  const auto role_of = [&](std::string_view title) {
    const auto key = std::make_pair(std::string(title), g.title_width);
    auto kept = title_roles_.find(key);
    if (kept != title_roles_.end()) return kept->second;
    const std::string role = cgl::title_role(title, g.title_width, px(8), measure);
    return title_roles_.emplace(key, role).first->second;
  };
  // A title too wide for its column goes on two lines where a row is high enough for them.
  const bool two_lines = g.row_height >= 2 * theme::font("small_bold").metrics().linespace;
  const auto text_of = [&](std::string_view title) {
    if (!two_lines) return std::string(title);
    const auto key = std::make_pair(std::string(title), g.title_width);
    auto kept = title_texts_.find(key);
    if (kept != title_texts_.end()) return kept->second;
    return title_texts_.emplace(key, cgl::title_lines(title, g.title_width, px(8), measure)).first->second;
  };
  // Grid and header items go into one list, so that row titles on the left are sliced by the same
  // rule as the lines of the body.
  std::vector<cgl::Item> items = cgl::grid_items(g, *model_, colors, edge);
  std::vector<cgl::Item> headers = cgl::header_items(g, *model_, colors, edge, role_of, text_of);
  items.insert(items.end(), std::make_move_iterator(headers.begin()), std::make_move_iterator(headers.end()));
  // The corner and top headers are the shown page's.
  if (ahead)
    std::erase_if(items, [](const cgl::Item& item) { return item.canvas == cgl::Canvas::Corner || item.canvas == cgl::Canvas::Top; });
  if (sliced)
    execute_in_view(std::move(items));
  else
    execute(items);
  // The title and day texts are set by tag, so the header items have to exist by now.
  if (!ahead) retranslate();
  // draw_hatch asks this set which closed cells show their reason, so it is filled before the
  // first hatch.
  reason_cells_ = cgl::reason_cells(*model_);
  // A small grid is drawn in one go. The layers are put in their order at the end, whatever order
  // the items were made in.
  if (!sliced) {
    for (const auto& cell : model_->unavailable) draw_hatch(cell);
    for (const auto& [cell, over] : model_->markers) draw_marker(cell);
    for (const auto& cell : starts) draw_badge(cell);
    raise_tags({cgl::LAYERS.begin(), cgl::LAYERS.end()});
    return;
  }
  // The hatches and markers of the rows out of view come first on the timers, before any chip.
  for (const auto& cell : model_->unavailable) {
    if (row_in_view(cell.row))
      draw_hatch(cell);
    else
      pending_.marks.push_back({cell, false});
  }
  for (const auto& [cell, over] : model_->markers) {
    if (row_in_view(cell.row))
      draw_marker(cell);
    else
      pending_.marks.push_back({cell, true});
  }
  // Who owns which cell is known at once, whatever is still to be drawn.
  for (const auto& cell : starts) {
    // A badge on a day or period that the layout lacks has no place and owns no cell.
    const vm::BadgeSpec* spec = model_->badges.find(cell);
    if (!spec || !layout_->find_column(cell.day, cell.period_id)) continue;
    for (const auto& covered : cgl::covered(*layout_, cell, spec->span)) owner_.insert_or_assign(covered, cell.period_id);
  }
  for (const auto& cell : starts) {
    if (row_in_view(cell.row))
      draw_badge(cell);
    else
      pending_.cells.push_back(cell);
  }
  raise_tags({cgl::LAYERS.begin(), cgl::LAYERS.end()});
  // A page drawn ahead gets no timer, since a timer's slice would draw on whichever page the
  // members hold when it fires.
  if (!ahead && drawing()) slice_later();
}

// The same two bands as view_bands, counted in rows: with 11 rows in view and top row 20 these are
// rows 0 to 10 and 20 to 30.
bool MatrixGrid::row_in_view(int row) const {
  return row < view_rows_ || (row >= view_top_row_ && row < view_top_row_ + view_rows_);
}

// With whole set the time limit is ignored and nothing remains, so no further slice is asked for.
void MatrixGrid::draw_slice(bool whole) {
  draw_pending(whole, std::chrono::steady_clock::now() + std::chrono::milliseconds(SLICE_MS));
  if (drawing()) slice_later();
}

// A delay of 0 gives control back to the event loop between slices, so input is served while a
// large grid fills. Cancelling first keeps it at one timer however often this is called.
void MatrixGrid::slice_later() {
  slice_timer_.cancel();
  slice_timer_ = body.interp().after(0, [this] { draw_slice(false); }, body.path());
}

// Takes over a page that was drawn ahead and is now in sight. view_rows_ at 0 marks a page none of
// whose rows was drawn at once; those in view are drawn before the timer gets the rest.
void MatrixGrid::go_on_in_sight() {
  headers_in_step();
  if (!drawing()) return;
  if (view_rows_ == 0) draw_rows_in_view();
  slice_later();
}

// Draws from pending_ until the time is up, or to the end with whole set. The three lists are
// worked in order, and their next positions let a later call go on where this one stopped. Time is
// checked after drawing, so even a call with no time left makes some progress and repeated calls
// come to an end.
void MatrixGrid::draw_pending(bool whole, std::chrono::steady_clock::time_point until) {
  using Clock = std::chrono::steady_clock;
  // Reading the clock after each item would cost time of its own, so it is read once per eight.
  constexpr std::size_t CHECK_EVERY = 8;
  std::size_t drawn = 0;
  bool out_of_time = false;
  // The lines and row titles out of view first; with the last of them the layers are put back in
  // their order, and the titles' edge above the titles' backgrounds.
  while (pending_.items_next < pending_.items.size() && !out_of_time) {
    // Twenty items go in groups up to 8, 16 and 20; the smaller of the two ends keeps the last
    // group inside the list.
    const std::size_t end = whole ? pending_.items.size() : std::min(pending_.items.size(), pending_.items_next + CHECK_EVERY);
    execute(std::span<const cgl::Item>(pending_.items.data() + pending_.items_next, end - pending_.items_next));
    pending_.items_next = end;
    if (pending_.items_next == pending_.items.size()) {
      raise_tags({cgl::LAYERS.begin(), cgl::LAYERS.end()});
      left.raise_item(tk::Tag("row_header_edge"));
    }
    out_of_time = !whole && Clock::now() >= until;
  }
  while (pending_.marks_next < pending_.marks.size() && !out_of_time) {
    const auto& [cell, marker] = pending_.marks[pending_.marks_next++];
    if (marker)
      draw_marker(cell);
    else
      draw_hatch(cell);
    // With the last of them, every layer drawn so far is put back in its order, as if they had
    // been drawn at once; the chips still to come go above.
    if (pending_.marks_next == pending_.marks.size()) raise_tags({cgl::LAYERS.begin(), cgl::LAYERS.end()});
    // The count runs on from the marks into the chips, so the clock is read after every eighth of
    // both together.
    out_of_time = !whole && ++drawn % CHECK_EVERY == 0 && Clock::now() >= until;
  }
  while (pending_.cells_next < pending_.cells.size() && !out_of_time) {
    draw_badge(pending_.cells[pending_.cells_next++]);
    out_of_time = !whole && ++drawn % CHECK_EVERY == 0 && Clock::now() >= until;
  }
  // The marks drawn since (selection, highlight, targets) stay above the new chips, in their order.
  body.call("raise", {"highlight||related||selection||target"});
  // With all three lists done, their memory and positions are given up together, and the next
  // drawing starts from zero.
  if (!drawing()) pending_ = {};
}

// Draws everything still pending before it returns. Callers use it before they scroll, count or
// replace items, which would otherwise meet a half drawn page; with nothing pending it costs
// nothing.
void MatrixGrid::finish_drawing() {
  if (!drawing()) return;
  slice_timer_.cancel();
  draw_slice(true);
}

// Puts the title and day names of the current language on header items that are already drawn.
// day_names_ keeps the full names and day_labels_ what fits the day's columns, so it runs again
// when either the language or the layout changes.
void MatrixGrid::retranslate() {
  corner.itemconfigure(tk::Tag("title"), {{"-text", core::i18n::t(title_key_)}});
  // A day too narrow for its name shows it cut, with the whole name in the tip of its band.
  const tk::Font font = theme::font("body_bold");
  const auto measure = [&font](std::string_view text) { return font.measure(text); };
  const std::string ellipsis = core::i18n::t("format.ellipsis");
  day_names_.clear();
  day_labels_.clear();
  for (std::size_t i = 0; i < layout_->day_spans.size(); ++i) {
    const auto& span = layout_->day_spans[i];
    day_names_.push_back(core::i18n::t("day_header." + span.day));
    // Leaves a margin inside the day's band: where px(8) is 8, a band 100 wide offers 92 to the
    // name.
    day_labels_.push_back(cgl::reason_label(day_names_.back(), span.width - px(8), measure, ellipsis));
    top.itemconfigure(tk::Tag("day", static_cast<long long>(i)), {{"-text", day_labels_.back()}});
  }
  // The labels just set ignore scrolling; this gives them their final place and cut for the
  // current view.
  keep_day_names_in_sight();
}

// Returns the full name of the day under the pointer, but only if the header shows it cut; a name
// shown whole or a point beyond the days gives an empty text and so no tip. A day's left edge
// belongs to it and its right edge to the next day.
std::string MatrixGrid::day_tooltip(double canvas_x) const {
  for (std::size_t i = 0; i < layout_->day_spans.size() && i < day_labels_.size(); ++i) {
    const auto& span = layout_->day_spans[i];
    if (canvas_x >= span.x && canvas_x < span.x + span.width) {
      const std::string& shown = i < day_shown_.size() ? day_shown_[i] : day_labels_[i];
      return shown == day_names_[i] ? std::string() : day_names_[i];
    }
  }
  return {};
}

void MatrixGrid::keep_day_names_in_sight() {
  // Scroll reports lead here too, so it has to cope with a time when there is no layout or the
  // header is gone.
  if (!layout_ || !top.exists()) return;
  // A day's name stands over the middle of the part of its columns in view (kept whole inside its
  // columns): a day scrolled half out of view keeps its name over the periods that show, cut with
  // the ellipsis where that part is narrower than the name.
  const double view_left = top.canvasx(0);
  const double view_right = view_left + std::max(1, top.width());
  const tk::Font font = theme::font("body_bold");
  const auto measure = [&font](std::string_view text) { return font.measure(text); };
  const std::string ellipsis = core::i18n::t("format.ellipsis");
  const double y = layout_->day_header_height / 2.0;
  day_shown_.resize(layout_->day_spans.size());
  for (std::size_t i = 0; i < layout_->day_spans.size(); ++i) {
    const auto& span = layout_->day_spans[i];
    // The lists are filled by retranslate and can be shorter than the current layout's days; the
    // name is then looked up directly.
    const std::string name = i < day_names_.size() ? day_names_[i] : core::i18n::t("day_header." + span.day);
    const std::string label = i < day_labels_.size() ? day_labels_[i] : name;
    const cgl::DayLabel shown = cgl::day_label_in_view(name, label, span.x, double(span.x) + span.width, view_left,
                                                       view_right, px(8), measure, ellipsis);
    // This runs on each scroll report, so the text is sent to Tk only when it differs from what
    // stands there. The position is set each time.
    if (shown.text != day_shown_[i])
      top.itemconfigure(tk::Tag("day", static_cast<long long>(i)), {{"-text", shown.text}});
    day_shown_[i] = shown.text;
    top.coords(tk::Tag("day", static_cast<long long>(i)), {shown.x, y});
  }
}

// Draws the hatch of an unavailable cell and, where there is one, its text. All of it carries the
// cell's tag, so deleting the cell removes hatch and text together.
void MatrixGrid::draw_hatch(const Cell& cell) {
  if (!layout_->find_column(cell.day, cell.period_id)) return;
  const layout::Box b = layout_->cell_box(cell.row, cell.day, cell.period_id);
  const tk::Tag tag = cell_tag(cell);
  painter_->draw_hatch({b.x0, b.y0, b.x1, b.y1}, {tk::Tag("hatch"), tag});
  std::string text;
  bool whole_only = false;
  // A closed slot shows its reason once, in its topmost cell and only where it fits whole; the
  // other cells keep the hatch, with the reason in their tip.
  if (auto c = model_->closed.find(cell); c != model_->closed.end() && reason_cells_.count(cell)) {
    text = c->second.second;
    whole_only = true;
  }
  // The break label takes the place of a closing reason and may be shortened. With room for 54
  // pixels and a text of 70, a break label is cut with the ellipsis, while a reason is left out.
  if (model_->recess.count(cell)) {
    text = core::i18n::t("matrix.break_label");
    whole_only = false;
  }
  if (text.empty()) return;
  const std::string& font = font_name("small");
  const tk::Font measured = theme::font("small");
  const int room = b.x1 - b.x0 - px(6);
  if (whole_only && measured.measure(text) > room) return;
  const std::string label = cgl::reason_label(text, room, [&measured](std::string_view s) { return measured.measure(s); },
                                              core::i18n::t("format.ellipsis"));
  // The item is built over three statements on the same batch; nothing else may use the body's
  // batch before create.
  body_batch().item("text").at((b.x0 + b.x1) / 2.0).at((b.y0 + b.y1) / 2.0).option("-font", font);
  body_batch().option("-fill", TOKENS.text_muted).option_value("-text", label);
  body_batch().tags({tk::Tag("hatch"), tk::Tag("closed_reason"), tag}).create();
}

// Puts a dot in the middle of the cell, in the danger colour if the model's flag for the cell is
// set and in the warning colour otherwise. Its radius does not fall below 2 pixels on small
// scales.
void MatrixGrid::draw_marker(const Cell& cell) {
  if (!layout_->find_column(cell.day, cell.period_id)) return;
  const layout::Box b = layout_->cell_box(cell.row, cell.day, cell.period_id);
  const double r = std::max(2, px(4)), cx = (b.x0 + b.x1) / 2.0, cy = (b.y0 + b.y1) / 2.0;
  const auto it = model_->markers.find(cell);
  const bool over = it != model_->markers.end() && it->second;
  body_batch().item("oval").at(cx - r).at(cy - r).at(cx + r).at(cy + r);
  body_batch().option("-fill", over ? TOKENS.danger : TOKENS.warning).option("-width", "0");
  body_batch().tags({tk::Tag("marker"), cell_tag(cell)}).create();
}

// Draws the chip that starts at this cell; a cell where none starts is left alone. The chip
// carries the tags of all the cells it covers, so deleting any one of them removes the whole chip.
// owner_ maps each covered cell to the start: a chip over P1 and P2 is found from P2 through P1.
void MatrixGrid::draw_badge(const Cell& start) {
  const vm::BadgeSpec* spec = model_->badges.find(start);
  if (!spec || !layout_->find_column(start.day, start.period_id)) return;
  std::vector<tk::Tag> tags;
  for (const auto& cell : cgl::covered(*layout_, start, spec->span)) {
    tags.push_back(cell_tag(cell));
    owner_.insert_or_assign(cell, start.period_id);
  }
  tags.push_back(block_tag(spec->block_id));
  // The layer's name joins the cell and block tags, so raise_tags can order shapes, texts and
  // overlays separately while the cell still finds all of them.
  const auto with = [&tags](std::string_view layer) {
    std::vector<tk::Tag> out{tk::Tag(layer)};
    out.insert(out.end(), tags.begin(), tags.end());
    return out;
  };
  const layout::Box b = layout_->badge_box(start.row, start.day, start.period_id, static_cast<int>(spec->span));
  matrix::subject_badge::BadgePainter::Badge badge = painted(*spec);
  badge.shape_tags = with("badge");
  badge.text_tags = with("badge_text");
  badge.overlay_tags = with("overlay");
  painter_->draw_badge({b.x0, b.y0, b.x1, b.y1}, badge);
}

// Gets a model ready before it is shown, within the time given: first the chips' pictures, then
// the page itself. Returns true when nothing is left to do; on false the caller calls again with
// the same model to go on.
bool MatrixGrid::prepare(const std::shared_ptr<const vm::GridModel>& model, std::chrono::milliseconds budget) {
  using Clock = std::chrono::steady_clock;
  const auto until = Clock::now() + budget;
  // The last model is held weakly, so preparing does not keep it alive. Another model, or one that
  // has gone meanwhile, starts the count again from the first badge.
  if (prepared_.lock() != model) {
    prepared_ = model;
    prepared_next_ = 0;
  }
  const auto& badges = model->badges;
  while (prepared_next_ < badges.size()) {
    const auto& [cell, spec] = *(badges.begin() + static_cast<std::ptrdiff_t>(prepared_next_++));
    if (!layout_->find_column(cell.day, cell.period_id)) continue;
    // The chip's size on any row: the grid keeps its columns and row height from view to view.
    const layout::Box b = layout_->badge_box(0, cell.day, cell.period_id, static_cast<int>(spec.span));
    const bool made = painter_->prepare({b.x0, b.y0, b.x1, b.y1}, painted(spec));
    // Making a picture is the costly part, so the clock is read after each one made, and otherwise
    // after every 16 badges.
    if ((made || prepared_next_ % 16 == 0) && Clock::now() >= until) break;
  }
  return prepared_next_ >= badges.size() && draw_ahead(model, until);
}

// Computes the layout that set_model would make for this model, without touching the members. The
// two must agree: set_model keeps a page drawn ahead only if its layout equals the new one. Once a
// height is known the rows are fitted to this model's own number of rows.
MatrixGrid::AheadLayout MatrixGrid::ahead_layout(const vm::GridModel& model) const {
  const double row_height = available_ ? fitted_row_height(*available_, model.rows.size()) : row_height_;
  const int width = body_width();
  return {row_height, width,
          layout::GridLayout(days_, periods_, static_cast<int>(model.rows.size()),
                             {.scale = scale_, .zoom = zoom_, .row_height = row_height, .available_width = width})};
}

// Draws the page of a view that is not shown, on its unmapped canvases. True means there is
// nothing more to do, false that the page needs further turns.
bool MatrixGrid::draw_ahead(const std::shared_ptr<const vm::GridModel>& model, std::chrono::steady_clock::time_point until) {
  if (model->view == model_->view) return draw_shown_ahead(model, until);
  // A grid not laid out yet knows no width to draw for.
  if (!laid_out() || body.width() <= 1) return true;
  auto found = pages_.find(model->view);
  if (found == pages_.end()) {
    Page page;
    make_canvases(page.left, page.body);
    found = pages_.emplace(model->view, std::move(page)).first;
  }
  Page& page = found->second;
  const AheadLayout ahead = ahead_layout(*model);
  const layout::GridLayout& next = ahead.layout;
  // The page's drawing is usable only for the same language and an equal layout; otherwise it
  // starts afresh.
  const bool on_layout = page.drawn && page.language == core::i18n::current_language() && page.layout && *page.layout == next;
  const bool pending = page.pending.left();
  // Drawn for the model already, or showing it needs a few of its cells redrawn at most.
  if (on_layout && !pending && (page.model == model || *page.model == *model)) return true;
  if (on_layout && !pending && page.model->rows == model->rows && page.model->unavailable == model->unavailable &&
      page.model->closed == model->closed && page.model->recess == model->recess) {
    const auto dirty = cgl::dirty_cells(*page.model, *model, next);
    if (dirty && dirty->size() <= UPDATED_CELLS) return true;
  }
  // The drawing methods work on the members, so the hidden page takes their place for this turn.
  // It is traded back below, and the painter, which swap_page leaves alone, is pointed at the
  // right body both times.
  swap_page(page);
  painter_->set_canvas(body);
  // After the swap model_ is the hidden page's. A drawing begun for this very model goes on from
  // its pending lists; anything else is begun again. row_height_ stays untouched, as it belongs to
  // the shown page.
  if (!(on_layout && pending && model_ == model)) {
    model_ = model;
    layout_ = std::make_unique<layout::GridLayout>(next);
    laid_for_ = ahead.width;
    draw_page(true);
  }
  draw_pending(false, until);
  // Asked before the swap back, since drawing() must speak of the hidden page and not of the shown
  // one.
  const bool done = !drawing();
  swap_page(page);
  painter_->set_canvas(body);
  return done;
}

// The same for the view the grid already holds, while the grid itself is out of sight. No swap is
// needed, so the members, the row height among them, are changed directly.
bool MatrixGrid::draw_shown_ahead(const std::shared_ptr<const vm::GridModel>& model,
                                  std::chrono::steady_clock::time_point until) {
  if (!laid_out() || body.width() <= 1) return true;
  // In sight, the shown view is drawn when it is set; one drawn ahead and shown since without
  // being set again goes on in sight.
  if (body.viewable()) {
    // A waiting timer already carries the drawing on; without one it is started here.
    if (!slice_timer_.pending()) go_on_in_sight();
    return true;
  }
  const AheadLayout ahead = ahead_layout(*model);
  const layout::GridLayout& next = ahead.layout;
  const bool on_layout = page_drawn_ && page_language_ == core::i18n::current_language() && layout_ && *layout_ == next;
  const bool pending = pending_.left();
  if (on_layout && !pending && (model_ == model || *model_ == *model)) return true;
  const bool same = on_layout && pending && model_ == model;
  // A drawing begun in sight goes on in its own slices; one begun here, in these turns.
  if (same && slice_timer_.pending()) return false;
  if (!same) {
    // A slice still waiting would go on with the old model's drawing.
    slice_timer_.cancel();
    model_ = model;
    row_height_ = ahead.row_height;
    layout_ = std::make_unique<layout::GridLayout>(next);
    laid_for_ = ahead.width;
    highlighted_.reset();
    draw_page(true);
    // The headers are this page's: drawn for its new layout, so that its showing only maps them.
    headers_in_step();
  }
  draw_pending(false, until);
  return !drawing();
}

void MatrixGrid::set_model(std::vector<std::string> days, Periods periods, vm::GridModel model, std::string title_key,
                           std::string detail_key, std::optional<double> available_height) {
  set_model(std::move(days), std::move(periods), std::make_shared<const vm::GridModel>(std::move(model)),
            std::move(title_key), std::move(detail_key), available_height);
}

// Shows a model in one of three ways: equal content keeps the drawing and drops the marks, a page
// that still fits is kept with its changed cells redrawn, and anything else is drawn afresh. In
// each case the selection is drawn again, the horizontal position stays and the view goes to the
// top.
void MatrixGrid::set_model(std::vector<std::string> days, Periods periods, std::shared_ptr<const vm::GridModel> model,
                           std::string title_key, std::string detail_key,
                           std::optional<double> available_height) {
  // Read before show_page, which puts another canvas in body's place.
  const double x = body.xview().first;
  // Periods are compared by content, so a new list of equal periods does not count as a change.
  const bool same_periods = std::equal(periods.begin(), periods.end(), periods_.begin(), periods_.end(),
                                       [](const auto& a, const auto& b) { return *a == *b; });
  const bool same_frame = days == days_ && same_periods && detail_key == detail_key_;
  // The pages of the other views were drawn for the days and periods the grid had.
  if (!same_frame)
    for (auto& [view, page] : pages_) page.drawn = false;
  // After show_page model_ is what that view's page was last drawn for, and the steps below
  // compare the new model with it.
  const bool switched = model->view != model_->view;
  if (switched) show_page(model->view);
  const bool same_all = !switched && same_frame && (model == model_ || *model == *model_) && title_key == title_key_;
  bool shown_again = false;
  if (same_all) {
    highlighted_.reset();
    body.delete_items(tk::Tag("highlight"));
    clear_targets();
    // Drawn ahead out of sight (see draw_shown_ahead): its rows in view now, the headers and their
    // texts for its layout and language, the rest on the slices.
    if (!headers_for_ || !cgl::same_headers(*headers_for_, *layout_)) draw_headers();
    retranslate();
    go_on_in_sight();
    shown_again = true;
  } else {
    // Keeps hold of the model behind the present drawing, which update_page needs after model_ has
    // moved on.
    const std::shared_ptr<const vm::GridModel> drawn = model_;
    days_ = std::move(days);
    periods_ = std::move(periods);
    model_ = std::move(model);
    title_key_ = std::move(title_key);
    detail_key_ = std::move(detail_key);
    period_by_id_.clear();
    for (const auto& p : periods_) period_by_id_.insert_or_assign(p->id, p);
    highlighted_.reset();
    target_rows_.clear();
    // The height is remembered as well, so that ahead_layout can fit the rows of other models to
    // it. Without a height the rows stay as they are.
    if (available_height) {
      available_ = *available_height;
      row_height_ = fitted_row_height(*available_height);
    }
    // Built after the assignments above, as it reads the days, periods, model and row height from
    // the members.
    auto next = std::make_unique<layout::GridLayout>(make_layout());
    // A page shown again keeps its drawing when it was drawn on this geometry in this language;
    // the marks of its last showing go (the selection comes back below).
    // A page drawn ahead whose slices are not done yet has no rows drawn at once: it shows for its
    // model alone, its rows in view drawn now.
    const bool ahead = drawing() && view_rows_ == 0;
    // The order of the tests matters: update_page redraws cells on the page, so it is asked last,
    // when language and layout are known to fit.
    const bool kept = switched && page_drawn_ && page_language_ == core::i18n::current_language() && *next == *layout_ &&
                      (ahead ? drawn == model_ || *drawn == *model_ : update_page(*drawn));
    if (kept) {
      shown_again = true;
      if (ahead) draw_rows_in_view();
      body.call("delete", {"highlight||related||selection||target||drop"});
      drop_mark_.reset();
      if (!headers_for_ || !cgl::same_headers(*headers_for_, *layout_)) draw_headers();
      retranslate();
      if (drawing()) slice_later();
    } else {
      layout_ = std::move(next);
      draw();
    }
  }
  // Either the drawing was cleared or the marks were deleted, so the frames of the selection are
  // made again from the kept id.
  select(selected_);
  body.xview_moveto(x);
  body.yview_moveto(0.0);
  if (shown_again) {
    // A canvas whose view and size stay as they were reports no scrolling: the bars and the
    // titles are set to its view here.
    const auto [x0, x1] = body.xview();
    const auto [y0, y1] = body.yview();
    hbar_->set(x0, x1);
    vbar_->set(y0, y1);
    top.xview_moveto(x0);
    left.yview_moveto(y0);
    keep_day_names_in_sight();
  }
}

// Trades the shown page for the one of this view and puts its canvases in the same grid cells. It
// draws nothing: set_model then decides whether the page's old drawing can stay.
void MatrixGrid::show_page(const std::string& view) {
  // The page shown next takes the place, and until its canvas reports it the size, of this one.
  shown_width_ = body_width();
  shown_height_ = std::max(laid_out() ? body.height() : shown_height_, 1);
  size_known_ = false;
  slice_timer_.cancel();
  // The map node is taken out and reused: the page in it is swapped with the shown one, and the
  // node goes back under the view that is now hidden.
  auto node = pages_.extract(view);
  if (node.empty()) {
    Page page;
    make_canvases(page.left, page.body);
    // A new page gets an empty model with its view's name and a copy of the present layout, so
    // that code reading either finds one. It is not marked as drawn, so set_model draws it.
    auto model = std::make_shared<vm::GridModel>();
    model->view = view;
    page.model = std::move(model);
    page.layout = std::make_unique<layout::GridLayout>(*layout_);
    page.laid_for = laid_for_;
    pages_.emplace(view, std::move(page));
    node = pages_.extract(view);
  }
  const std::string shown = model_->view;
  // The focus on the page that goes moves to the page that comes.
  const std::optional<tk::Widget> focus = body.interp().focus();
  const bool focused = focus && focus->path() == body.path();
  swap_page(node.mapped());
  node.key() = shown;
  Page& hidden = node.mapped();
  // Taken out of the frame, the canvases keep their items, which is what makes a return to this
  // view quick.
  hidden.left.grid_forget();
  hidden.body.grid_forget();
  pages_.insert(std::move(node));
  left.grid({.row = 1, .column = 0, .sticky = "nsew"});
  body.grid({.row = 1, .column = 1, .sticky = "nsew"});
  painter_->set_canvas(body);
  // Given after the new body has its place in the frame.
  if (focused) body.interp().call({"focus", body.path()});
}

// Exchanges all state that belongs to a page. A new member that describes one page's drawing has
// to be added here, or it would stay behind and describe the wrong canvas. The painter is not
// included; callers set its canvas themselves.
void MatrixGrid::swap_page(Page& page) {
  std::swap(left, page.left);
  std::swap(body, page.body);
  std::swap(model_, page.model);
  std::swap(layout_, page.layout);
  std::swap(laid_for_, page.laid_for);
  std::swap(page_drawn_, page.drawn);
  std::swap(page_language_, page.language);
  std::swap(reason_cells_, page.reason_cells);
  std::swap(owner_, page.owner);
  std::swap(pending_, page.pending);
  std::swap(view_top_row_, page.view_top_row);
  std::swap(view_rows_, page.view_rows);
  // Corner and top batches belong to the grid and stay. A side that has no batch yet simply gives
  // none.
  for (const cgl::Canvas which : {cgl::Canvas::Left, cgl::Canvas::Body}) {
    auto mine = batches_.extract(which);
    auto theirs = page.batches.extract(which);
    if (!mine.empty()) page.batches.insert(std::move(mine));
    if (!theirs.empty()) batches_.insert(std::move(theirs));
  }
}

// Brings a kept page from the model it was drawn for to model_, which is already the new one.
// False means the page has to be drawn afresh; true means it now shows model_, chips still pending
// included.
bool MatrixGrid::update_page(const vm::GridModel& drawn) {
  if (&drawn == model_.get() || drawn == *model_) return true;
  // Only chips and markers are redrawn cell by cell: rows, closures and breaks stay as drawn.
  if (drawn.rows != model_->rows || drawn.unavailable != model_->unavailable || drawn.closed != model_->closed ||
      drawn.recess != model_->recess)
    return false;
  const auto dirty = cgl::dirty_cells(drawn, *model_, *layout_);
  if (!dirty || dirty->size() > UPDATED_CELLS) return false;
  if (drawing()) {
    // The slices still to come draw the drawn model's chips: they are drawn first.
    const std::shared_ptr<const vm::GridModel> now = model_;
    // draw_badge looks chips up in model_, so the old model goes back in while the pending ones
    // are drawn, and the new one returns afterwards.
    model_ = std::make_shared<const vm::GridModel>(drawn);
    finish_drawing();
    model_ = now;
  }
  redraw_cells(*dirty);
  raise_tags({cgl::LAYERS.begin(), cgl::LAYERS.end()});
  return true;
}

// Draws at once the rows a page drawn ahead shows first, taking the view to stand at the top, and
// leaves the others pending. The view's rows are set first, because execute_in_view and
// row_in_view go by them.
void MatrixGrid::draw_rows_in_view() {
  const double height = layout_->row_height > 0 ? layout_->row_height : 1;
  view_top_row_ = 0;
  view_rows_ = static_cast<int>(std::ceil(body_height() / height)) + 1;
  // The part not yet drawn is taken out and the list emptied, since execute_in_view puts the items
  // out of view back into that same list.
  std::vector<cgl::Item> items(pending_.items.begin() + static_cast<std::ptrdiff_t>(pending_.items_next), pending_.items.end());
  pending_.items.clear();
  pending_.items_next = 0;
  execute_in_view(std::move(items));
  std::vector<std::pair<Cell, bool>> marks(pending_.marks.begin() + static_cast<std::ptrdiff_t>(pending_.marks_next),
                                           pending_.marks.end());
  pending_.marks.clear();
  pending_.marks_next = 0;
  for (auto& mark : marks) {
    if (!row_in_view(mark.first.row))
      pending_.marks.push_back(std::move(mark));
    else if (mark.second)
      draw_marker(mark.first);
    else
      draw_hatch(mark.first);
  }
  std::vector<Cell> chips(pending_.cells.begin() + static_cast<std::ptrdiff_t>(pending_.cells_next), pending_.cells.end());
  pending_.cells.clear();
  pending_.cells_next = 0;
  for (auto& cell : chips) {
    if (row_in_view(cell.row))
      draw_badge(cell);
    else
      pending_.cells.push_back(std::move(cell));
  }
  raise_tags({cgl::LAYERS.begin(), cgl::LAYERS.end()});
  left.raise_item(tk::Tag("row_header_edge"));
}

// Deletes all the cells before drawing any: a chip carries the tags of every cell it covers, so a
// later deletion could take a new chip away. Chips are drawn from their start cells, so the set
// has to hold the start of each chip it touches.
void MatrixGrid::redraw_cells(const std::set<Cell>& cells) {
  for (const auto& cell : cells) {
    body.delete_items(cell_tag(cell));
    owner_.erase(cell);
  }
  for (const auto& cell : cells) {
    if (model_->unavailable.count(cell)) draw_hatch(cell);
    if (model_->markers.count(cell)) draw_marker(cell);
  }
  for (const auto& cell : cells)
    if (model_->badges.contains(cell)) draw_badge(cell);
}

// Draws the corner and top headers for the present layout without their texts; callers follow with
// retranslate. An empty model is enough, because the row titles, the only part for the left
// canvas, are dropped.
void MatrixGrid::draw_headers() {
  const auto& g = *layout_;
  const int step = g.columns.empty() ? 1 : g.columns.front().width;
  for (tk::Canvas* c : {&corner, &top}) c->delete_all();
  top.configure({{"-scrollregion", tk::Obj::list_of(std::vector<int>{0, 0, g.total_width, g.header_height})},
                 {"-xscrollincrement", step}});
  std::vector<cgl::Item> items =
      cgl::header_items(g, vm::GridModel{}, cgl::theme_colors(), std::max(2, px(2)), [](std::string_view) { return std::string(); });
  std::erase_if(items, [](const cgl::Item& item) { return item.canvas == cgl::Canvas::Left; });
  execute(items);
  headers_for_ = std::make_unique<layout::GridLayout>(g);
}

// Redraws the shared headers if they were made for another layout. The cleared header is then
// moved to the body's horizontal position, as the body itself did not scroll and reports nothing.
void MatrixGrid::headers_in_step() {
  if (headers_for_ && cgl::same_headers(*headers_for_, *layout_)) return;
  draw_headers();
  retranslate();
  top.xview_moveto(body.xview().first);
}

int MatrixGrid::apply_model(vm::GridModel model) { return apply_model(std::make_shared<const vm::GridModel>(std::move(model))); }

// Changes the shown model with as little redrawing as possible. Returns the number of cells
// redrawn, or -1 if the difference cannot be told in cells and the whole model was set instead.
int MatrixGrid::apply_model(std::shared_ptr<const vm::GridModel> model) {
  // Pending chips would be looked up in the new model later and drawn a second time over cells
  // redrawn here.
  finish_drawing();
  const auto dirty = cgl::dirty_cells(*model_, *model, *layout_);
  if (!dirty) {
    set_model(days_, periods_, std::move(model), title_key_, detail_key_);
    return -1;
  }
  model_ = std::move(model);
  redraw_cells(*dirty);
  select(selected_);
  // The redrawn chips lie on top of everything, so the upper layers are lifted over them again.
  raise_tags({cgl::TOP_LAYERS.begin(), cgl::TOP_LAYERS.end()});
  return static_cast<int>(dirty->size());
}

// The start cells of the block's chips in cell order; a block can have chips in several rows.
std::vector<MatrixGrid::Cell> MatrixGrid::cells_of(const std::string& block_id) const {
  std::vector<Cell> out;
  for (const auto& [cell, badge] : model_->badges)
    if (badge.block_id == block_id) out.push_back(cell);
  std::sort(out.begin(), out.end());
  return out;
}

// Replaces the selection's frames: solid for the block itself, dashed for the blocks in related_.
// An id without chips in the model draws nothing but stays selected, so its frame appears with a
// later model that has it.
void MatrixGrid::select(const std::optional<std::string>& block_id) {
  body.delete_items(tk::Tag("selection"));
  body.delete_items(tk::Tag("related"));
  selected_ = block_id;
  if (!block_id) return;
  const int w = std::max(2, px(2));
  for (const auto& [cell, badge] : model_->badges) {
    if (!related_.count(badge.block_id) || badge.block_id == *block_id) continue;
    if (!layout_->find_column(cell.day, cell.period_id)) continue;
    const layout::Box b = layout_->cell_box(cell.row, cell.day, cell.period_id, static_cast<int>(badge.span));
    body.create_rectangle(b.x0 + 2, b.y0 + 2, b.x1 - 2, b.y1 - 2,
                          {{"-outline", TOKENS.accent}, {"-width", w}, {"-dash", tk::Obj::list({4, 3})}, {"-fill", ""}},
                          {tk::Tag("related")});
  }
  for (const auto& cell : cells_of(*block_id)) {
    if (!layout_->find_column(cell.day, cell.period_id)) continue;
    const layout::Box b =
        layout_->cell_box(cell.row, cell.day, cell.period_id, static_cast<int>(model_->badges.find(cell)->span));
    body.create_rectangle(b.x0 + 1, b.y0 + 1, b.x1 - 1, b.y1 - 1, {{"-outline", TOKENS.text}, {"-width", w}, {"-fill", ""}},
                          {tk::Tag("selection")});
  }
}

// Marks the cells where something can go, in the rows given and by the kind given per day and
// period, and returns the plan's count. target_rows_ also switches the body's tips over to
// target_text.
int MatrixGrid::show_targets(const std::vector<int>& rows,
                             const std::map<std::pair<std::string, std::string>, std::string>& kinds) {
  body.delete_items(tk::Tag("target"));
  target_rows_ = rows;
  const int s = cgl::icon_size(layout_->row_height, scale_);
  const auto plan = cgl::target_items(*layout_, rows, kinds, px(s + 2), std::max(2, px(2)), std::max(2, px(3)));
  std::map<std::string, tk::Photo> icons;
  for (const auto& [name, token] : std::vector<std::pair<std::string, std::string>>{
           {"check", "success"}, {"swap", "primary"}, {"replace", "caution"}, {"lock", "danger"}})
    icons.emplace(name, icons::icon(name, s, colors::text_color_for(TOKENS.get(token))));
  // Canvas items know a picture by its name alone, so the photos are held here beyond this call.
  target_icons_.clear();
  for (const auto& [name, photo] : icons) target_icons_.push_back(photo);
  std::vector<cgl::Item> shapes;
  // Shapes gather until an image comes and are drawn before it, so each picture lies above the
  // shapes listed ahead of it. Images are made apart because they need the photo; their first
  // option holds its name.
  for (const auto& item : plan.items) {
    if (item.type != "image") {
      shapes.push_back(item);
      continue;
    }
    execute(shapes);
    shapes.clear();
    body.create_image(item.coords[0], item.coords[1], icons.at(item.options[0].second), {}, {tk::Tag("target")});
  }
  execute(shapes);
  return plan.count;
}

void MatrixGrid::clear_targets() {
  body.delete_items(tk::Tag("target"));
  target_rows_.clear();
  mark_drop(std::nullopt);
}

// Moves the one drop frame to this cell, or removes it for no cell or a cell without a column.
// Asked again for the cell already marked it does nothing, so repeated calls during a drag cause
// no redrawing.
void MatrixGrid::mark_drop(const std::optional<Cell>& cell) {
  if (cell == drop_mark_) return;
  body.delete_items(tk::Tag("drop"));
  drop_mark_.reset();
  if (!cell || !layout_->find_column(cell->day, cell->period_id)) return;
  const layout::Box b = layout_->cell_box(cell->row, cell->day, cell->period_id);
  const int w = std::max(3, px(3));
  body.create_rectangle(b.x0 + 1, b.y0 + 1, b.x1 - 1, b.y1 - 1,
                        {{"-outline", TOKENS.primary}, {"-width", w}, {"-fill", ""}}, {tk::Tag("drop")});
  drop_mark_ = cell;
}

// Frames one cell and scrolls it into view, returning false and leaving no frame if the row or the
// column does not exist. Fractions are given only for the directions in which the view has to
// move.
bool MatrixGrid::highlight(const std::string& key, const std::string& day, const std::string& period_id) {
  body.delete_items(tk::Tag("highlight"));
  const auto row = model_->first_row(key);
  if (!row || !layout_->find_column(day, period_id)) {
    highlighted_.reset();
    return false;
  }
  const layout::Box b = layout_->cell_box(*row, day, period_id);
  const auto [fx, fy] = cgl::highlight_fractions(*layout_, b);
  // A view moved to rows the slices may not have reached yet shows them whole.
  if (fy && drawing()) {
    const double height = layout_->row_height > 0 ? layout_->row_height : 1;
    // Turns the fraction back into the row that will be topmost: 0.5 of a height of 1200 with rows
    // of 40 is row 15. Views starting at row 0 or at the drawn top row are complete already.
    const int top_row = static_cast<int>(std::floor(*fy * layout_->total_height / height));
    if (top_row != 0 && top_row != view_top_row_) before_scroll();
  }
  body.create_rectangle(b.x0 + 1, b.y0 + 1, b.x1 - 1, b.y1 - 1,
                        {{"-outline", TOKENS.primary}, {"-width", std::max(2, px(2))}, {"-fill", ""}},
                        {tk::Tag("highlight")});
  // Kept so that restretch can draw the frame again after a new layout.
  highlighted_ = Cell{*row, day, period_id};
  if (fx) body.xview_moveto(*fx);
  if (fy) body.yview_moveto(*fy);
  return true;
}

// The ghost takes the size the chip has in this layout; a chip without a colour gets the neutral
// one.
void MatrixGrid::show_ghost(const vm::BadgeSpec& badge, double x_root, double y_root) {
  const auto [w, h] = cgl::ghost_size(*layout_, badge.span);
  const std::string color = badge.color && !badge.color->empty() ? *badge.color : TOKENS.neutral();
  ghost_->show(badge.text, color, w, h, layout_->period_width, x_root, y_root);
}

// Takes the scrolled distance off the canvas position and adds the body's place on the screen:
// with the body at 300 and scrolled by 200, canvas x 500 is screen x 600.
std::pair<double, double> MatrixGrid::screen_point(double canvas_x, double canvas_y) const {
  return {body.rootx() + canvas_x - body.canvasx(0), body.rooty() + canvas_y - body.canvasy(0)};
}

std::optional<MatrixGrid::Cell> MatrixGrid::cell_at(double x, double y) const {
  return cgl::cell_at(*layout_, model_->rows.size(), x, y);
}

const vm::BadgeSpec* MatrixGrid::badge_at(const Cell& cell) const { return cgl::badge_at(*model_, owner_, cell); }

std::string MatrixGrid::cell_tooltip(const Cell& cell) const {
  return cgl::cell_tooltip(*model_, owner_, *layout_, period_by_id_, cell);
}

std::string MatrixGrid::period_tooltip(const layout::Column& column) const {
  auto it = period_by_id_.find(column.period_id);
  return it == period_by_id_.end() ? std::string() : cgl::period_tooltip(*it->second);
}

// Counts after finishing the drawing, as items still pending would be missed.
int MatrixGrid::items_in_cell(const Cell& cell) {
  finish_drawing();
  return static_cast<int>(body.find_withtag(cell_tag(cell)).size());
}

void MatrixGrid::redraw_cell(const Cell& cell) {
  finish_drawing();
  // For a cell in the middle of a chip the owner names the chip's start, and the work covers all
  // of the chip's cells: asked for P2 of a chip over P1 and P2, both are cleared and the chip is
  // drawn again from P1.
  auto o = owner_.find(cell);
  const std::string start = o != owner_.end() ? o->second : cell.period_id;
  const vm::BadgeSpec* spec = model_->badges.find(Cell{cell.row, cell.day, start});
  std::vector<Cell> cells = cgl::covered(*layout_, Cell{cell.row, cell.day, start}, spec ? spec->span : 1);
  // The cell asked for may lie outside the span found from its owner; it is then added, so it is
  // cleared in any case.
  if (std::find(cells.begin(), cells.end(), cell) == cells.end()) cells.push_back(cell);
  for (const auto& c : cells) {
    body.delete_items(cell_tag(c));
    owner_.erase(c);
  }
  for (const auto& c : cells)
    if (model_->unavailable.count(c)) draw_hatch(c);
  for (const auto& c : cells)
    if (model_->badges.contains(c)) draw_badge(c);
}

// Remembers the height for models still to come, then fits the present rows to it.
void MatrixGrid::fit_rows(double available_height) {
  available_ = available_height;
  set_row_height(fitted_row_height(available_height));
}

double MatrixGrid::fitted_row_height(double available_height) const {
  return fitted_row_height(available_height, model_->rows.size());
}

double MatrixGrid::fitted_row_height(double available_height, std::size_t rows) const {
  // The configured height is read, not the height on the screen, so this works before the bar is
  // mapped.
  const int bar = static_cast<int>(hbar_->widget().cget("-height").to_int());
  return cgl::fit_row_height(available_height, rows, layout_->header_height, bar, scale_, zoom_);
}

// Setting the present height again returns at once, which spares a full redraw.
void MatrixGrid::set_row_height(double design_pixels) {
  if (design_pixels == row_height_) return;
  row_height_ = design_pixels;
  layout_ = std::make_unique<layout::GridLayout>(make_layout());
  draw();
}

// Runs when stretch_ answers a request from the Configure handler. Columns are laid out for the
// new width and, if that changes the layout, the grid is drawn again with its selection, highlight
// and horizontal position.
void MatrixGrid::restretch() {
  if (body.width() == laid_for_) {
    headers_in_step();
    return;
  }
  const double x = body.xview().first;
  // Copied first, because the calls below write these members again.
  const auto highlighted = highlighted_;
  const auto targets = target_rows_;
  const auto selected = selected_;
  auto next = std::make_unique<layout::GridLayout>(make_layout());
  // A new width that changes no column (a grid wider than its body) records the width only.
  if (*next == *layout_) {
    headers_in_step();
    return;
  }
  layout_ = std::move(next);
  draw();
  select(selected);
  // The model is the same as before the drawing, so the kept row still points at the right entry.
  if (highlighted) highlight(model_->rows[static_cast<std::size_t>(highlighted->row)].key, highlighted->day, highlighted->period_id);
  // Set after highlight, whose own sideways scroll is undone by it.
  body.xview_moveto(x);
  // The kinds of the targets are not kept here, so the owner is asked to show them again.
  if (!targets.empty() && on_relayout) on_relayout();
}

// Scrolls by whole columns or rows. Shift turns a vertical wheel sideways, and a delta too small
// for one step does nothing.
void MatrixGrid::on_wheel(const tk::Event& event, bool horizontal) {
  const int n = cgl::wheel_steps(event.delta);
  if (n == 0) return;
  // What the pointer was over moves away under it: its tip goes.
  for (widgets::Tooltip* tip : {tooltip_.get(), cell_tooltip_.get(), row_tooltip_.get()}) tip->hide();
  if (horizontal || (event.state & tk::SHIFT_MASK)) {
    body.xview_scroll(n, "units");
  } else {
    // Needed for vertical moves alone: the rows already drawn reach across all columns, so a
    // sideways move uncovers nothing pending.
    before_scroll();
    body.yview_scroll(n, "units");
  }
}

void MatrixGrid::before_scroll() {
  // Rows drawn at once are whole across; any other row may still wait for its slice.
  finish_drawing();
}

// Chooses the tip by what is going on: while targets show, only their rows give a tip; otherwise a
// break column gives its period's and a cell its own. An empty text hides the tip.
void MatrixGrid::on_body_motion(const tk::Event& event) {
  const double x = body.canvasx(event.x), y = body.canvasy(event.y);
  const auto cell = cell_at(x, y);
  const layout::Column* column = layout_->column_at(x);
  std::string text;
  if (!target_rows_.empty() && target_text) {
    if (cell && std::find(target_rows_.begin(), target_rows_.end(), cell->row) != target_rows_.end())
      text = target_text(cell->row, cell->day, cell->period_id);
  } else if (column && column->is_recess) {
    text = period_tooltip(*column);
  } else if (cell) {
    text = cell_tooltip(*cell);
  }
  if (text.empty())
    cell_tooltip_->hide();
  else
    cell_tooltip_->schedule(text, event.x_root, event.y_root);
}

// The upper band holds the day names and the part below the periods. The height is compared as it
// comes, since this header scrolls only sideways.
void MatrixGrid::on_header_motion(const tk::Event& event) {
  const bool day_band = event.y < layout_->day_header_height;
  const layout::Column* column = day_band ? nullptr : layout_->column_at(top.canvasx(event.x));
  const std::string text = column ? period_tooltip(*column) : day_band ? day_tooltip(top.canvasx(event.x)) : std::string();
  if (text.empty())
    tooltip_->hide();
  else
    tooltip_->schedule(text, event.x_root, event.y_root);
}

void MatrixGrid::on_left_motion(const tk::Event& event) {
  // Canvas coordinates take the scrolling into account: y 130 with rows of 40 is row 3. Rounding
  // down gives a point above the first row -1 and not 0.
  const int row = static_cast<int>(std::floor(left.canvasy(event.y) / layout_->row_height));
  const std::string text = row_tooltip(row);
  if (text.empty())
    row_tooltip_->hide();
  else
    row_tooltip_->schedule(text, event.x_root, event.y_root);
}

}  // namespace ui::matrix
